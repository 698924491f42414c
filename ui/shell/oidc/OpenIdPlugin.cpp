// The OpenID Connect login plug-in (libvelta_openid.so): the login window
// with the provider's page on Qt WebEngine, loaded when the deployment signs
// in that way.
#include "ui/shell/oidc/LoginWinTRVN.h"
#include "foundation/PluginLoader.h"

VELTA_PLUGIN_VERSION

extern "C" __attribute__((visibility("default"))) void velta_plugin_init()
{
    registerOpenIdLoginWindowFromSource();
}
