/*
 * Logs in through a browser page at the identity provider instead of a name and password. Showing
 * the window or pressing its button leads to openLoginPage, which makes the web profile once and a
 * page whenever none is open. The view, its page and the request blocker all report addresses to
 * onUrlChanged, which exchanges the redirect for an openid, closes the page and starts the login
 * or shows the error. All pages share the one profile and must be deleted before it. The functions
 * at the end register how such a window is made.
 */
#include "ui/shell/oidc/LoginWinTRVN.h"

#include "foundation/GlobalConfig.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "network/controller/api/IWindowControls.h"
#include "network/http/HttpSettings.h"
#include "ui/shell/oidc/CustomWebEngine.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

const char kLoginWinTRVNTag[] = "LoginWinTRVN";

IAccountControl& account()
{
    return windowControls().account();
}

// A private folder (0700) under the user's data root.
QString privateFolder(const QString& path)
{
    // An empty result means the folder could not be made; ensureProfile then keeps the sign-in in
    // memory.
    if (!QDir().mkpath(path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

CLoginWinTRVN::CLoginWinTRVN(const OpenIdConfig& config, bool logoutMode, const QString& startText,
    QWidget* parent, Qt::WindowFlags flags)
    : CLoginWin(logoutMode, startText, parent, flags)
    , m_flow(config)
{
    // The base version is named and the widgets are hidden by hand, which together do what this
    // class's own setLoginState does.
    CLoginWin::setLoginState(false);
    hideAccountWidgets();
    // Read by the web engine when it starts, so before any view exists.
    if (config.remoteDebugPort > 0 && config.remoteDebugPort < 65536) {
#ifdef NDEBUG
        writeErrorLogQ(QString::fromLatin1(kLoginWinTRVNTag), QStringLiteral("remote debugging of the login page is off in this build"));
#else
        // Bound to the loopback address, so the debugging port is not offered to other machines.
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + QByteArray::number(config.remoteDebugPort));
#endif
    }
}

CLoginWinTRVN::~CLoginWinTRVN()
{
    // Pages go before the profile they use.
    delete m_loginPage.data();
    // A closed page that the event loop has already deleted has left a null pointer here, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& page : m_closedPages)
        delete page.data();
    // The profile has no parent, so it is deleted by hand; the blocker is its child and goes with
    // it.
    delete m_profile;
}

void CLoginWinTRVN::hideAccountWidgets()
{
    setForgetHidden(true);
    setRegisterHidden(true);
    setAutoLoginHidden(true);
    setUserNameHidden(true);
    setPasswordHidden(true);
}

void CLoginWinTRVN::setLoginState(bool loggingIn)
{
    CLoginWin::setLoginState(loggingIn);
    // Hidden again after each change of state, so that nothing the base class does to these
    // widgets then can bring them back.
    hideAccountWidgets();
}

void CLoginWinTRVN::showEvent(QShowEvent* event)
{
    CLoginWin::showEvent(event);
    // An idle window opens the page; a login on its way is not cancelled.
    QTimer::singleShot(kOpenDelayMs, this, [this] {
        // The state is read when the timer fires, not when the window is shown, so a login begun
        // during the delay counts.
        if (!isLoggingIn())
            clickLogin();
    });
}

void CLoginWinTRVN::closeEvent(QCloseEvent* event)
{
    closeLoginPage();
    CLoginWin::closeEvent(event);
}

void CLoginWinTRVN::autoLoginOnFirstShow()
{
    CLocalEnvironment* environment = account().localEnvironment();
    if (!environment)
        return;
    // Only the picture of the first remembered account is shown; no login starts here, and an
    // empty list changes nothing.
    const std::list<CRememberedUser> accounts = environment->globalConfig().users();
    if (!accounts.empty())
        showAvatar(accounts.front().uid);
}

bool CLoginWinTRVN::onLoginBtnCliced(bool)
{
    // A press during a login puts the window back to idle and opens no page; the next press opens
    // one.
    if (isLoggingIn()) {
        setLoginState(false);
        return true;
    }
    openLoginPage();
    return true;
}

void CLoginWinTRVN::ensureProfile()
{
    // Kept for the window's whole life: a page opened later finds the cookies of the earlier one,
    // unless a failed exchange deleted them.
    if (m_profile)
        return;
    QString root;
    if (CLocalEnvironment* environment = account().localEnvironment())
        root = QString::fromStdWString(environment->paths().rootDir);
    const QString storage = root.isEmpty() ? QString() : privateFolder(QDir(root).filePath(QStringLiteral("webengine/openid")));
    if (storage.isEmpty()) {
        // Without a data folder nothing of the sign-in is kept on disk.
        m_profile = new QWebEngineProfile();
        writeErrorLogQ(QString::fromLatin1(kLoginWinTRVNTag), QStringLiteral("no data folder for the login page: nothing is kept"));
    } else {
        // A profile with a name is stored on disk, whereas the nameless one above lives in memory
        // only.
        m_profile = new QWebEngineProfile(QStringLiteral("openid"));
        m_profile->setPersistentStoragePath(storage);
        m_profile->setCachePath(privateFolder(QDir(storage).filePath(QStringLiteral("cache"))));
    }
    // The lambda holds its own copy of the flow and so does not depend on this window's member.
    const COpenIdFlow matcher = m_flow;
    m_blocker = new CRedirectHostBlocker([matcher](const QUrl& url) { return matcher.isRedirectOrigin(url); }, m_profile);
    // The blocker stops everything for the redirect's origin, but onUrlChanged tests isRedirect
    // again, so another address there is blocked without ending the sign-in.
    connect(m_blocker, &CRedirectHostBlocker::redirectBlocked, this, &CLoginWinTRVN::onUrlChanged);
    m_profile->setUrlRequestInterceptor(m_blocker);
}

void CLoginWinTRVN::openLoginPage()
{
    if (m_loginPage) {
        m_loginPage->show();
        // Only the minimized bit is cleared: a page that was maximized and then minimized comes
        // back maximized.
        m_loginPage->setWindowState((m_loginPage->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        m_loginPage->raise();
        m_loginPage->activateWindow();
        return;
    }
    if (!m_flow.isConfigured()) {
        // No sign-in can work: say so instead of opening an empty page.
        writeErrorLogQ(QString::fromLatin1(kLoginWinTRVNTag),
            QStringLiteral("the identity provider is not configured ([oidc] providerHost, redirectHost, clientSecret)"));
        showMessage(QStringLiteral("错误提示:"), QStringLiteral("未配置统一身份认证，请联系管理员"), this);
        return;
    }

    // The provider's certificate is checked against the same trust as every
    // other HTTPS request of the program.
    if (CHttpSettings::caFile().isEmpty()) {
        // A CA file that is already set is kept; the configured one only fills the gap.
        if (CLocalEnvironment* environment = account().localEnvironment()) {
            const std::wstring caFile = environment->globalConfig().caFile();
            if (!caFile.empty())
                CHttpSettings::setCaFile(QString::fromStdWString(caFile));
        }
    }
    const QString address = m_flow.buildAuthorizationUrl();

    ensureProfile();
    m_loginPage = new QWidget(nullptr, Qt::Window);
    m_loginPage->setObjectName(QStringLiteral("OpenIdLoginPage"));
    auto* layout = new QVBoxLayout(m_loginPage);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new CustomWebEngineView(m_loginPage);
    const COpenIdFlow matcher = m_flow;
    auto* page = new CustomWebEnginePage(m_profile, [matcher](const QUrl& url) { return matcher.isRedirect(url); }, m_webView);
    m_webView->setPage(page);
    layout->addWidget(m_webView);

    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);

    connect(m_webView, &QWebEngineView::urlChanged, this, &CLoginWinTRVN::onUrlChanged);
    connect(page, &CustomWebEnginePage::redirectReached, this, &CLoginWinTRVN::onUrlChanged);
    if (!address.isEmpty())
        m_webView->load(QUrl::fromUserInput(address));

    m_loginPage->setWindowTitle(m_projectWord + QStringLiteral("登录验证"));
    m_loginPage->resize(kPageSize, kPageSize);
    m_loginPage->show();
    // Centred after show, when the frame can be measured. With an available area of 1920 by 1040
    // starting at 0,0 and a frame of 800 by 640, the top left corner goes to about 560,200.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_loginPage->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_loginPage->move(frame.topLeft());
    }
}

void CLoginWinTRVN::closeLoginPage()
{
    if (!m_loginPage)
        return;
    // The members are cleared before close, so a report or a second call arriving meanwhile finds
    // no open page.
    QWidget* page = m_loginPage;
    m_loginPage = nullptr;
    m_webView = nullptr;
    page->close();
    // Deletion is deferred because this can run inside a signal of the page's own view. The list
    // lets the destructor delete the page before the profile if the event loop has not done so by
    // then.
    m_closedPages.append(page);
    page->deleteLater();
}

void CLoginWinTRVN::onUrlChanged(const QUrl& url)
{
    // The view reports every address it moves to, so ordinary steps of the sign-in end here.
    if (!m_flow.isRedirect(url))
        return;
    // One exchange at a time, and only for the page that is open: every
    // exchange closes the page, so a second report of the same redirect (the
    // browser may give more than one) finds none. A later page answers its
    // own redirect even when it is the same address.
    if (m_exchanging || !m_loginPage)
        return;
    m_exchanging = true;
    const OpenIdResult result = m_flow.exchangeRedirect(url);
    m_exchanging = false;

    if (result.errorCode != QLatin1String("0")) {
        // The next attempt starts with a new sign-in at the provider.
        if (m_profile)
            m_profile->cookieStore()->deleteAllCookies();
        closeLoginPage();
        showMessage(QStringLiteral("错误提示:"), result.errorMsg, this);
        setLoginState(false);
    } else {
        // Set before show below: if the window was hidden, showing it starts the timer of
        // showEvent, which would open a new page for an idle window.
        setLoginState(true);
        closeLoginPage();
        account().ssoLogin(m_projectWord, result.openid);
    }
    show();
    raise();
    activateWindow();
}

void registerOpenIdLoginWindow(std::function<OpenIdConfig()> config)
{
    setOpenIdLoginWindowFactory([config](bool logoutMode, const QString& startText, QWidget* parent,
                                    Qt::WindowFlags flags) -> CLoginWin* {
        // The settings are asked for each time a window is made, not at registration; an empty
        // function gives a default OpenIdConfig.
        return new CLoginWinTRVN(config ? config() : OpenIdConfig(), logoutMode, startText, parent, flags);
    });
}

void registerOpenIdLoginWindowFromSource()
{
    registerOpenIdLoginWindow([] { return openIdConfigFromSource(); });
}
