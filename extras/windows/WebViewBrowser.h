#pragma once

#include "extras/windows/WebBrowserPane.h"
#include "ui/kit/Frame.h"

#include <QTabWidget>
#include <QWebEnginePage>

class CBrowserDownLoadPanel;
class CHBoxLayout;
class CVBoxLayout;
class CWebView;
class QTextEdit;

// The views of one application: its own page first, and as further tabs the
// windows its pages open. The tab bar shows only while there are several.
class CWebTabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit CWebTabs(CWebView* main, QWidget* parent = nullptr);

    CWebView* mainView() const { return m_main; }
    CWebView* viewAt(int index) const;
    // A new tab for a window a page of this application asks for.
    CWebView* addWindowTab(QWebEnginePage::WebWindowType type);
    void closeTab(int index);

signals:
    void viewCreated(CWebView* view);

private:
    void adopt(CWebView* view);

    CWebView* m_main;
};

// The in-process browser: one set of views per opened application, keyed
// by application id ("default" for addresses typed in its address row), and
// the floating panel of the downloads its pages start.
class CWebViewBrowser : public CFrame, public IWebBrowserPane
{
    Q_OBJECT

public:
    explicit CWebViewBrowser(QWidget* parent = nullptr);
    ~CWebViewBrowser() override;

    // Shows the views of that id (empty: the default ones), made and loaded
    // on the first call; an open id is shown again without reloading. False,
    // with nothing opened, for an address that is not a web address.
    bool openPage(const QString& url, const QString& id) override;
    // The view of that id loads url, or its own address again when url is
    // empty; false when no view has that id or url is no web address.
    bool reloadPage(const QString& id, const QString& url) override;
    QWidget* widget() override { return this; }
    bool hasViews(const QString& id) const override { return tabs(id) != nullptr; }
    void setDownloadFolder(const QString& folder) override;

    // Whether web views can run in this process: the engine refuses to
    // start as root with its sandbox on, and ends the whole program then.
    static bool engineAvailable();

    CWebView* view(const QString& id) const;
    CWebTabs* tabs(const QString& id) const;
    CWebView* currentView() const { return m_curView; }
    CBrowserDownLoadPanel* downloadPanel() const { return m_downloadPanel; }
    QWidget* header() const;
    QTextEdit* addressEdit() const { return m_urlEdit; }

signals:
    void appMenuAction(const QString& id, QWebEnginePage::WebAction action);

public slots:
    void onClicked(bool checked = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWebTabs* createTabs(const QString& id);
    void watchView(CWebView* view);

    QTextEdit* m_urlEdit = nullptr;
    CVBoxLayout* m_header = nullptr;
    CHBoxLayout* m_content = nullptr;
    CBrowserDownLoadPanel* m_downloadPanel = nullptr;
    CWebView* m_curView = nullptr;
};

// Puts the in-process browser in place as the application centre's pane
// (see setWebBrowserPaneFactory): what the web view plug-in does when it is
// loaded, and what tests that link this library do.
void registerWebBrowserPane();
