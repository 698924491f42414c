/*
 * Holds the factory that makes browser panes and loads the web view plug-in when none is set.
 */
#include "extras/windows/WebBrowserPane.h"

#include "foundation/gui/WebEnginePlugin.h"

#include <QCoreApplication>

#include <unistd.h>

const char kWebViewPluginFile[] = "libvelta_webview.so";

namespace {

WebBrowserPaneFactory& paneFactory()
{
    // Built on first use, so a factory can be set even during static initialisation.
    static WebBrowserPaneFactory factory;
    return factory;
}

} // namespace

void setWebBrowserPaneFactory(WebBrowserPaneFactory factory)
{
    paneFactory() = std::move(factory);
}

IWebBrowserPane* createWebBrowserPane(QWidget* parent, WebPageActionHandler onAction)
{
    if (!paneFactory())
        loadWebEnginePlugin(QString::fromLatin1(kWebViewPluginFile));
    // Loading should have set the factory; if it is still empty there is no engine, and the next
    // call tries again.
    if (!paneFactory())
        return nullptr;
    // Linked into the program, the engine came without the plug-in's load.
    ensureGlShareContext();
    IWebBrowserPane* pane = paneFactory()(parent, std::move(onAction));
    if (pane)
        hostGlContent(pane->widget());
    return pane;
}

bool webEngineAvailable()
{
    // Any user but root passes at once; root needs a non-empty variable or the command-line
    // switch.
    return geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        || QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
}
