/*
 * Decides where an application opens and switches one content box between the start page, the
 * in-process browser pane, notices for the default browser and an embedded foreign window. openApp
 * makes that choice, and the pane is created only when an application first needs it. Separately,
 * the channel delivers announcements from another process; one with the expected browser name can
 * lead to that browser's window being taken into the box. Refusals are explained on the start
 * page.
 */
#include "extras/windows/ZUBrowserManager.h"

#include "extras/windows/AppUrlPolicy.h"
#include "extras/windows/BrowserChannel.h"
#include "extras/windows/DefaultBrowserWin.h"
#include "extras/windows/X11Windows.h"
#include "foundation/Log.h"
#include "ui/kit/VBoxLayout.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWindow>

CZUBrowserManager::CZUBrowserManager(QWidget* parent, const QString& channelName)
    : CWidget(parent)
{
    setObjectName(QStringLiteral("CZUBrowserManager"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_contentBox = new CVBoxLayout(this);
    m_layout->addWidget(m_contentBox);

    m_startPage = new CBrowserStartPage(m_contentBox);
    m_contentBox->addWidget(m_startPage, 1);

    m_channel = new CBrowserChannel(this);
    connect(m_channel, &CBrowserChannel::announced, this, [this](const QByteArray& text) {
        handleAnnouncement(text);
    });
    // Listening starts after the signal is connected, so an early announcement is not lost.
    m_channel->listen(channelName.isEmpty() ? CBrowserChannel::defaultName() : channelName);
}

CZUBrowserManager::~CZUBrowserManager() = default;

bool CZUBrowserManager::ensureWebBrowser()
{
    if (m_webBrowser)
        return true;
    // The handler is kept by the pane and may be called while this object is going away; the
    // guarded pointer turns such a call into nothing.
    QPointer<CZUBrowserManager> self(this);
    IWebBrowserPane* pane = createWebBrowserPane(m_contentBox, [self](const QString& id, WebPageAction action) {
        if (self)
            emit self->appMenuAction(id, action);
    });
    if (!pane)
        return false;
    m_webBrowser = pane;
    QWidget* widget = pane->widget();
    // Stays hidden until openApp shows it, so creating it does not disturb the current page.
    widget->hide();
    m_contentBox->addWidget(widget, 1);
    // Passes on a folder that was set before the pane existed.
    if (!m_downloadFolder.isEmpty())
        pane->setDownloadFolder(m_downloadFolder);
    return true;
}

CDefaultBrowserWin* CZUBrowserManager::notice(const QString& id) const
{
    return qobject_cast<CDefaultBrowserWin*>(m_contentBox->widgetById(id));
}

bool CZUBrowserManager::openApp(const BrowserAppInfo& info, bool inDefaultBrowser)
{
    m_appInfo = info;
    // Finds widgets placed directly in the box, such as an earlier notice, and shows them whatever
    // inDefaultBrowser says. In-process views sit inside the pane and are found again by openPage.
    // An empty id is not looked up.
    if (!info.id.isEmpty() && m_contentBox->widgetById(info.id)) {
        m_contentBox->showWidgetById(info.id);
        return true;
    }
    if (!inDefaultBrowser) {
        if (!isWebAppUrl(info.url)) {
            writeAppUrlRefusal(info.url);
            showStartPage(QStringLiteral("该应用的地址不是网页地址，无法打开"));
            return false;
        }
        // An id that already has views is let through, as the engine is running for it. The check
        // comes before ensureWebBrowser so that the pane is not created in vain.
        if (!(m_webBrowser && m_webBrowser->hasViews(info.id)) && !webEngineAvailable()) {
            showStartPage(QStringLiteral("以管理员身份运行时无法打开内置网页"));
            return false;
        }
        if (!ensureWebBrowser()) {
            showStartPage(QStringLiteral("未安装内置网页组件（%1），无法在此打开该应用").arg(
                QString::fromLatin1(kWebViewPluginFile)));
            return false;
        }
        m_contentBox->showWidget(m_webBrowser->widget());
        m_webBrowser->openPage(info.url, info.id);
        return true;
    }
    auto* notice = new CDefaultBrowserWin(info.url, m_contentBox);
    notice->setProperty("id", info.id);
    // Any other kind of address leaves the notice with the text it was built with.
    if (isWebAppUrl(info.url) || info.url.isEmpty())
        notice->setText(QStringLiteral("%1已在默认浏览器中打开").arg(info.appName));
    connect(notice, &CDefaultBrowserWin::openAppByDefalutBrowser, this, &CZUBrowserManager::openAppByDefalutBrowser);
    m_contentBox->addWidget(notice, 1);
    m_contentBox->showWidget(notice);
    return true;
}

bool CZUBrowserManager::reloadApp(const QString& id, const QString& url)
{
    // Does not create the pane: without one there is nothing to reload and the result is false.
    return m_webBrowser && m_webBrowser->reloadPage(id, url);
}

void CZUBrowserManager::showStartPage(const QString& message)
{
    m_startPage->setMessage(message);
    m_contentBox->showWidget(m_startPage);
}

void CZUBrowserManager::setDefaultDownloadPath(const std::wstring& folder)
{
    const QString path = QString::fromStdWString(folder);
    setProperty("DefaultDownladPath", path);
    // Remembered for a pane made later; an existing one is told at once.
    m_downloadFolder = path;
    if (m_webBrowser)
        m_webBrowser->setDownloadFolder(path);
}

bool CZUBrowserManager::handleAnnouncement(const QByteArray& text)
{
    const BrowserAppInfo info = BrowserAppInfo::fromJson(text);
    // Announcements under a different browser name are ignored. With the right name the result is
    // true whatever the action, even if no window gets embedded.
    if (info.browserTitile != m_browserName)
        return false;
    if (info.action == BroserStarted)
        embedBrowserWindow(info.browserTitile);
    return true;
}

void CZUBrowserManager::embedBrowserWindow(const QString& title)
{
    if (title.isEmpty())
        return;
    const quintptr handle = findTopLevelWindow(title);
    if (!handle)
        return;
    // Never one of this program's own windows.
    for (QWindow* own : QGuiApplication::allWindows()) {
        // handle() is tested first because winId() would create a native window for one that has
        // none yet.
        if (own->handle() && own->winId() == handle)
            return;
    }
    m_browserWindow = handle;
    QWindow* foreign = QWindow::fromWinId(static_cast<WId>(handle));
    if (!foreign)
        return;
    foreign->setObjectName(QStringLiteral("browserWindow"));
    m_foreignWindow = foreign;
    // A second announcement replaces the earlier container. Its deletion waits for the event loop,
    // so it is not destroyed in the middle of this call.
    if (m_browserContainer)
        m_browserContainer->deleteLater();
    // The container takes ownership of the foreign QWindow, so no separate delete is needed.
    // addWidget below places it in the content box.
    QWidget* container = QWidget::createWindowContainer(foreign, this, Qt::SubWindow);
    container->setObjectName(QStringLiteral("browserContainer"));
    m_browserContainer = container;
    // Leaves 1 px free at the left, right and bottom and nothing at the top.
    m_contentBox->setContentsMargins(1, 0, 1, 1);
    m_contentBox->addWidget(container, 1);
    m_startPage->hide();
    container->show();
    writeLogQ(QStringLiteral("浏览器"), QStringLiteral("已嵌入浏览器窗口：") + title);
}
