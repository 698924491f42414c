#include "extras/windows/WebBrowserPane.h"

#include "foundation/gui/WebEnginePlugin.h"

#include <QCoreApplication>

#include <unistd.h>

const char kWebViewPluginFile[] = "libvelta_webview.so";

namespace {

WebBrowserPaneFactory& paneFactory()
{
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
    return paneFactory() ? paneFactory()(parent, std::move(onAction)) : nullptr;
}

bool webEngineAvailable()
{
    return geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        || QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
}
