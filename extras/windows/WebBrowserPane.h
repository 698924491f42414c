#pragma once

#include <QString>

#include <functional>

class QWidget;

// The entries of a page's own menu that the application centre acts on.
enum class WebPageAction
{
    Reload,
};

// The in-process browser of the application centre. It needs the web
// engine, so it lives in the web view plug-in (libvelta_webview.so), which
// is loaded at the first application opened in the program's own view.
class IWebBrowserPane
{
public:
    virtual ~IWebBrowserPane() = default;
    virtual QWidget* widget() = 0;
    // Shows the views of that id (made and loaded on the first call); false,
    // with nothing opened, for an address that is not a web address.
    virtual bool openPage(const QString& url, const QString& id) = 0;
    // The view of that id loads url (empty: its own address again); false
    // when no view has that id or url is no web address.
    virtual bool reloadPage(const QString& id, const QString& url) = 0;
    // Whether views of that id are open.
    virtual bool hasViews(const QString& id) const = 0;
    // Where the pages' downloads go unless the user picks a folder.
    virtual void setDownloadFolder(const QString& folder) = 0;
};

using WebPageActionHandler = std::function<void(const QString& id, WebPageAction action)>;
using WebBrowserPaneFactory = std::function<IWebBrowserPane*(QWidget* parent, WebPageActionHandler onAction)>;

// Put in place by the plug-in (or by a program or test that links the web
// view library); an empty factory takes it away again.
void setWebBrowserPaneFactory(WebBrowserPaneFactory factory);
// A new pane, the plug-in loaded for it when no factory is in place yet;
// null when the plug-in is missing or broken (the reason is logged).
IWebBrowserPane* createWebBrowserPane(QWidget* parent, WebPageActionHandler onAction);
// The file name of the plug-in.
extern const char kWebViewPluginFile[];

// Whether web views can run in this process: the engine refuses to start as
// root with its sandbox on, and ends the whole program then.
bool webEngineAvailable();
