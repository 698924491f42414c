/*
 * Runs web applications inside the program, with one tab set per application id. openPage finds or
 * creates the tab set, loads the address where needed and brings it to the front, while reloadPage
 * only acts on a set that exists. Windows opened by a page come back through the view's window
 * factory as further tabs with the same id. Each new view is announced to the browser, so its
 * Reload request reaches whoever listens to appMenuAction. Downloads from all sets arrive at one
 * shared panel through the default profile.
 */
#include "extras/windows/WebViewBrowser.h"

#include "extras/windows/AppUrlPolicy.h"
#include "extras/windows/DownloadPanel.h"
#include "extras/windows/WebView.h"
#include "foundation/Log.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/VBoxLayout.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWebEngineProfile>


namespace {

// Stands in for an empty id, so addresses typed by hand share one tab set.
const char kDefaultId[] = "default";

} // namespace

// ---- CWebTabs -----------------------------------------------------------------------

CWebTabs::CWebTabs(CWebView* main, QWidget* parent)
    : QTabWidget(parent)
    , m_main(main)
{
    setDocumentMode(true);
    setTabBarAutoHide(true);
    setTabsClosable(true);
    addTab(main, QString());
    adopt(main);
    // The application's own page stays.
    tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    // The style decides which side carries the close button, so both sides are cleared.
    tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(this, &QTabWidget::tabCloseRequested, this, &CWebTabs::closeTab);
}

CWebView* CWebTabs::viewAt(int index) const
{
    // Gives null for an index out of range, which closeTab relies on.
    return qobject_cast<CWebView*>(widget(index));
}

// Ties a view to this tab set: its window requests, its title and its page's wish to close. It
// needs the view to be in a tab already only when those signals arrive, not when it is called.
void CWebTabs::adopt(CWebView* view)
{
    view->setWindowFactory([this](QWebEnginePage::WebWindowType type) { return addWindowTab(type); });
    connect(view, &QWebEngineView::titleChanged, this, [this, view](const QString& title) {
        // The index is looked up on every signal because closing a tab shifts those after it; -1
        // means the view has left the tabs.
        const int index = indexOf(view);
        if (index >= 0)
            setTabText(index, title.left(20));
    });
    connect(view->page(), &QWebEnginePage::windowCloseRequested, this, [this, view] {
        const int index = indexOf(view);
        // Index 0 is the application's own page, which a script may not close.
        if (index > 0)
            closeTab(index);
    });
}

CWebView* CWebTabs::addWindowTab(QWebEnginePage::WebWindowType type)
{
    auto* view = new CWebView;
    // With the application's id copied over, Reload in an opened window names the same application
    // as Reload in its main page.
    view->setProperty("id", m_main->property("id"));
    const int index = addTab(view, QStringLiteral("新窗口"));
    adopt(view);
    // Just the background type leaves the current tab in front; other types switch to the new one.
    if (type != QWebEnginePage::WebBrowserBackgroundTab)
        setCurrentIndex(index);
    // Lets CWebViewBrowser connect the view's appMenuAction before the engine receives the view.
    emit viewCreated(view);
    return view;
}

void CWebTabs::closeTab(int index)
{
    CWebView* view = viewAt(index);
    if (!view || view == m_main)
        return;
    removeTab(index);
    // removeTab takes the page out without deleting it. Deletion is deferred because this can run
    // inside a signal of the view's own page, as with windowCloseRequested.
    view->deleteLater();
}

// ---- CWebViewBrowser ----------------------------------------------------------------

CWebViewBrowser::CWebViewBrowser(QWidget* parent)
    : CFrame(parent)
{
    setObjectName(QStringLiteral("CWebViewBrowser"));
    // Inside another window it is a pane, not a window of its own.
    if (parent)
        setWindowFlags(Qt::WindowFlags());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new CVBoxLayout(this);
    m_header->setFixedHeight(65);
    auto* addressRow = new CHBoxLayout(m_header);
    addressRow->setFixedHeight(30);
    auto* go = new CPushButton(addressRow);
    go->setText(QStringLiteral("go"));
    go->setFixedHeight(30);
    connect(go, &QPushButton::clicked, this, &CWebViewBrowser::onClicked);
    addressRow->addWidget(go);
    addressRow->addSpacing(10);
    m_urlEdit = new QTextEdit(addressRow);
    m_urlEdit->setAcceptRichText(false);
    m_urlEdit->installEventFilter(this);
    addressRow->addWidget(m_urlEdit, 1);
    m_header->addStretch(1);
    m_header->addWidget(addressRow);
    column->addWidget(m_header);

    m_content = new CHBoxLayout(this);
    column->addWidget(m_content, 1);

    m_downloadPanel = new CBrowserDownLoadPanel(this);
}

CWebViewBrowser::~CWebViewBrowser()
{
    // Deleted here, while the other children still exist, and not later by the base class;
    // deletion also detaches it from its parent, so it is not deleted twice.
    delete m_downloadPanel;
}

QWidget* CWebViewBrowser::header() const
{
    return m_header;
}

bool CWebViewBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_urlEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onClicked(false);
            // Swallows the key, since the text edit would otherwise insert a line break into the
            // address.
            return true;
        }
    }
    return CFrame::eventFilter(watched, event);
}

void CWebViewBrowser::onClicked(bool)
{
    const QString text = m_urlEdit->toPlainText().trimmed();
    if (!text.isEmpty())
        openPage(text, QString());
}

void CWebViewBrowser::watchView(CWebView* view)
{
    connect(view, &CWebView::appMenuAction, this, &CWebViewBrowser::appMenuAction);
}

CWebTabs* CWebViewBrowser::createTabs(const QString& id)
{
    // Every view shares the default profile: one connection serves them all.
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, m_downloadPanel,
        &CBrowserDownLoadPanel::onDownloadRequested, Qt::UniqueConnection);
    auto* main = new CWebView;
    // Must be set before a menu can open: the Reload entry reads it from the view, and
    // addWindowTab copies it to later tabs.
    main->setProperty("id", id);
    auto* tabs = new CWebTabs(main, m_content);
    tabs->setProperty("id", id);
    watchView(main);
    connect(tabs, &CWebTabs::viewCreated, this, &CWebViewBrowser::watchView);
    m_content->addWidget(tabs, 1);
    return tabs;
}

CWebTabs* CWebViewBrowser::tabs(const QString& id) const
{
    // The cast gives null both for an unknown id and for a widget that is not a tab set.
    return qobject_cast<CWebTabs*>(m_content->widgetById(id.isEmpty() ? QString::fromLatin1(kDefaultId) : id));
}

CWebView* CWebViewBrowser::view(const QString& id) const
{
    CWebTabs* found = tabs(id);
    return found ? found->mainView() : nullptr;
}

bool CWebViewBrowser::engineAvailable()
{
    return webEngineAvailable();
}

void CWebViewBrowser::setDownloadFolder(const QString& folder)
{
    m_downloadPanel->setProperty("DefaultDownladPath", folder);
}

void registerWebBrowserPane()
{
    setWebBrowserPaneFactory([](QWidget* parent, WebPageActionHandler onAction) -> IWebBrowserPane* {
        auto* browser = new CWebViewBrowser(parent);
        // As a pane it gets its addresses from the caller, so the address row is hidden.
        browser->header()->hide();
        QObject::connect(browser, &CWebViewBrowser::appMenuAction, browser,
            [onAction](const QString& id, QWebEnginePage::WebAction action) {
                // Other engine actions are dropped, and an empty handler is allowed.
                if (action == QWebEnginePage::Reload && onAction)
                    onAction(id, WebPageAction::Reload);
            });
        return browser;
    });
}

bool CWebViewBrowser::openPage(const QString& url, const QString& id)
{
    const QString key = id.isEmpty() ? QString::fromLatin1(kDefaultId) : id;
    CWebTabs* found = tabs(key);
    // The address is checked only if it is about to be loaded. For an open id such as "42" the url
    // is ignored and the existing tabs are shown; the default set loads each new address and so
    // checks it every time.
    if (!found || key == QLatin1String(kDefaultId)) {
        if (!isWebAppUrl(url)) {
            writeAppUrlRefusal(url);
            return false;
        }
    }
    if (!found) {
        // Has to come before createTabs, because creating the first view starts the engine.
        if (!engineAvailable()) {
            writeLogQ(QStringLiteral("网页"), QStringLiteral("以 root 运行且未关闭沙箱：不打开内置网页"));
            return false;
        }
        found = createTabs(key);
        found->mainView()->loadUrl(QUrl(url));
    } else if (key == QLatin1String(kDefaultId)) {
        found->mainView()->loadUrl(QUrl(url));
    }
    m_content->showWidget(found);
    // This is the application's main page even when another of its tabs is in front.
    m_curView = found->mainView();
    return true;
}

bool CWebViewBrowser::reloadPage(const QString& id, const QString& url)
{
    CWebView* target = view(id);
    if (!target)
        return false;
    if (url.isEmpty()) {
        // Loads the address last passed to loadUrl, not the one the page has since moved to.
        target->loadUrl(QUrl(target->currentUrl()));
        return true;
    }
    if (!isWebAppUrl(url)) {
        writeAppUrlRefusal(url);
        return false;
    }
    target->loadUrl(QUrl(url));
    return true;
}
