// The web view plug-in (libvelta_webview.so): the application centre's
// in-process browser on Qt WebEngine, loaded at its first use.
#include "extras/windows/WebViewBrowser.h"
#include "foundation/PluginLoader.h"

VELTA_PLUGIN_VERSION

extern "C" __attribute__((visibility("default"))) void velta_plugin_init()
{
    registerWebBrowserPane();
}
