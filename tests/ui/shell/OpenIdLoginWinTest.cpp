// The OpenID Connect login window on a virtual X display against the
// identity-provider peer: the provider's page in the "Tervan登录验证" window
// (a picture goes to gallery/), signing in there ends in the single sign-on
// with the account from the user information while nothing reaches the
// redirect host; a failed exchange shows the reason, closes the page and
// forgets the provider's session; without the provider's settings the window
// says so; a certificate the browser does not trust keeps the page from
// loading.
//
// The browser trusts the test CA through an NSS database in a private home
// folder made before the web engine starts.
#include "tests/support/SkipOrFail.h"
#include "tests/ui/shell/IdpPeer.h"
#include "tests/ui/shell/ShellTestEnvironment.h"

#include "network/UiNotify.h"
#include "network/http/HttpSettings.h"
#include "ui/shell/LoginEditBox.h"
#include "ui/shell/oidc/LoginWinTRVN.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

namespace {

// Before the application object exists.
const bool g_sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

const char kSecret[] = "Q7wErTy2uIoP4aSdFgH6jKlZ8xCvBnM0qWeRtY1u";

class OpenIdLoginWinTest : public ShellWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        home = new QTemporaryDir;
        trusted = new IdpPeer;
        untrusted = new IdpPeer;
        if (!home->isValid() || !trusted->start(true) || !untrusted->start()) {
            problem = "peers: " + trusted->errorText() + untrusted->errorText();
            return;
        }
        const QString certutil = QStandardPaths::findExecutable(QStringLiteral("certutil"));
        if (certutil.isEmpty()) {
            problem = QStringLiteral("certutil (Debian package libnss3-tools) is missing");
            return;
        }
        const QString db = home->filePath(QStringLiteral(".pki/nssdb"));
        QDir().mkpath(db);
        const QString sqlDb = QStringLiteral("sql:") + db;
        QProcess make;
        make.start(certutil, {"-N", "-d", sqlDb, "--empty-password"});
        QProcess add;
        if (make.waitForFinished(30000) && make.exitCode() == 0) {
            add.start(certutil, {"-A", "-d", sqlDb, "-n", "velta-test-idp", "-t", "C,,", "-i", trusted->caFile()});
            add.waitForFinished(30000);
        }
        if (make.exitCode() != 0 || add.exitCode() != 0) {
            problem = QStringLiteral("certutil failed: ") + QString::fromLocal8Bit(make.readAllStandardError() + add.readAllStandardError());
            return;
        }
        // The web engine finds its trust under this home folder.
        qputenv("HOME", home->path().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete trusted;
        delete untrusted;
        delete home;
    }

    void SetUp() override
    {
        ShellWindowTest::SetUp();
        // The program's redirect port is 82: below 1024, only root may listen.
        if (trusted->errorText() == QLatin1String(IdpPeer::kNoSinkPort) && geteuid() != 0)
            VELTA_SKIP_OR_FAIL_IN_CI("needs root for the redirect host's port 82 (" << problem.toStdString() << ")");
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ASSERT_FALSE(trusted->sinkHost().isEmpty());
        environment(QStringLiteral("Tervan"));
        setWindowControls(&controls);
        CHttpSettings::setCaFile(trusted->caFile());
        config.providerHost = trusted->host();
        config.redirectHost = trusted->sinkHost();
        config.clientSecret = QString::fromLatin1(kSecret);
        setPeer({});
    }
    void TearDown() override
    {
        // The web engine lets go of the profile's files a little after the
        // profile is gone.
        const QString storage = root.filePath(QStringLiteral("data/webengine"));
        EXPECT_TRUE(QTest::qWaitFor([&storage] { return QDir(storage).removeRecursively(); }, 20000));
        setWindowControls(nullptr);
        CHttpSettings::reset();
        ShellWindowTest::TearDown();
    }

    void setPeer(QJsonObject settings)
    {
        settings.insert(QStringLiteral("clientSecret"), QString::fromLatin1(kSecret));
        ASSERT_TRUE(trusted->setConfig(settings));
    }

    // Shows the window and waits for the provider's sign-in page.
    // The web engine's first page takes minutes on a loaded machine.
    static bool waitForSignInPage(CLoginWinTRVN& window)
    {
        return QTest::qWaitFor(
            [&window] {
                return window.webView() && window.webView()->url().path() == QLatin1String("/authorize")
                    && window.webView()->title() == QStringLiteral("统一身份认证");
            },
            120000);
    }

    static void approve(CLoginWinTRVN& window)
    {
        window.webView()->page()->runJavaScript(QStringLiteral("document.getElementById('approve').click();"));
    }

    OpenIdConfig config;
    static QTemporaryDir* home;
    static IdpPeer* trusted;
    static IdpPeer* untrusted;
    static QString problem;
};

QTemporaryDir* OpenIdLoginWinTest::home = nullptr;
IdpPeer* OpenIdLoginWinTest::trusted = nullptr;
IdpPeer* OpenIdLoginWinTest::untrusted = nullptr;
QString OpenIdLoginWinTest::problem;

TEST_F(OpenIdLoginWinTest, SignsInAtTheProviderAndLogsInWithItsAccount)
{
    auto window = std::make_unique<CLoginWinTRVN>(config, false, QString());
    window->show();
    ASSERT_TRUE(waitForSignInPage(*window));
    const QString gallery = QStringLiteral(VELTA_BINARY_DIR "/gallery");
    QDir().mkpath(gallery);
    EXPECT_TRUE(window->grab().save(gallery + QStringLiteral("/shell_oidc_login_window.png")));
    QWidget* page = window->loginPage();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Tervan登录验证"));
    EXPECT_EQ(page->size(), QSize(800, 800));
    EXPECT_FALSE(window->userNameBox()->isVisible());
    EXPECT_FALSE(window->isLoggingIn());
    // The profile is the window's own, kept under the data root.
    EXPECT_FALSE(window->profile()->isOffTheRecord());
    EXPECT_TRUE(window->profile()->persistentStoragePath().startsWith(root.path()));
    EXPECT_FALSE(window->webView()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));

    // The picture of the page, once the sign-in form is painted.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->isVisible(); }, 10000));
    QImage picture;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            picture = QGuiApplication::primaryScreen()->grabWindow(page->winId()).toImage();
            // The provider's blue band across the top of the page.
            return !picture.isNull() && picture.pixelColor(400, 40).blue() > 150 && picture.pixelColor(400, 40).red() < 100;
        },
        20000));
    // Xvfb has no window manager to draw the title bar: a strip above the
    // page shows the window's title instead.
    QImage framed(picture.width(), picture.height() + 30, QImage::Format_RGB32);
    framed.fill(QColor(0xe4, 0xe7, 0xeb));
    {
        QPainter painter(&framed);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(QRect(10, 0, framed.width() - 20, 30), Qt::AlignVCenter | Qt::AlignLeft, page->windowTitle());
        painter.drawImage(0, 30, picture);
    }
    EXPECT_TRUE(framed.save(gallery + QStringLiteral("/shell_oidc_login_page.png")));

    approve(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls.accountFake.count("ssoLogin") == 1; }, 30000));
    EXPECT_EQ(controls.accountFake.lastArgs("ssoLogin").value(0), QStringLiteral("Tervan"));
    EXPECT_EQ(controls.accountFake.ssoToken, QStringLiteral("b"));
    EXPECT_TRUE(window->isLoggingIn());
    EXPECT_EQ(window->loginPage(), nullptr);
    EXPECT_TRUE(shownMessages().empty());
    // The redirect was handled here: the redirect host saw nothing.
    EXPECT_TRUE(trusted->sinkHits().isEmpty());

    // The server refuses: idle again, without a logout.
    window->notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"登录失败", L"账号已停用", nullptr);
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("logout"), 0);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages().front().text, QStringLiteral("账号已停用"));

    // Closing the login window takes the page window with it.
    window->clickLogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->loginPage() != nullptr; }, 30000));
    QPointer<QWidget> second = window->loginPage();
    window->close();
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 10000));
}

TEST_F(OpenIdLoginWinTest, FailedExchangeShowsWhyAndTheNextPageSignsInAfresh)
{
    setPeer({{"sub", "no-bar"}});
    auto window = std::make_unique<CLoginWinTRVN>(config, false, QString());
    window->show();
    ASSERT_TRUE(waitForSignInPage(*window));
    QSignalSpy removed(window->profile()->cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    approve(*window);
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownMessages().empty(); }, 30000));
    EXPECT_EQ(shownMessages().front().title, QStringLiteral("错误提示:"));
    EXPECT_EQ(shownMessages().front().text, QStringLiteral("openid数据不正确"));
    EXPECT_EQ(window->loginPage(), nullptr);
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("ssoLogin"), 0);
    EXPECT_TRUE(trusted->sinkHits().isEmpty());
    // The sign-in at the provider was carried by its cookie, now forgotten.
    const QList<QJsonObject> approvals = trusted->requests(QStringLiteral("/approve"));
    ASSERT_FALSE(approvals.isEmpty());
    EXPECT_TRUE(approvals.last().value("cookie").toString().contains("idp_session"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() > 0; }, 20000));

    trusted->clearRequests();
    window->clickLogin();
    ASSERT_TRUE(waitForSignInPage(*window));
    const QList<QJsonObject> pages = trusted->requests(QStringLiteral("/authorize"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().value("cookie").toString(), QString());
}

TEST_F(OpenIdLoginWinTest, TheProjectGetsThisWindowOnceTheProgramRegisteredIt)
{
    // No plug-in lies beside the test program: the password window says
    // what is missing.
    std::unique_ptr<CLoginWin> before(createLoginWindow(false, QString()));
    EXPECT_EQ(qobject_cast<CLoginWinTRVN*>(before.get()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownMessages().empty(); }, 5000));
    EXPECT_EQ(shownMessages().back().text,
        QStringLiteral("未安装统一身份认证组件（libvelta_openid.so），无法打开统一身份认证登录页面"));
    // What the plug-in does when it is loaded, with the settings the program gives.
    setOpenIdConfigSource([this] { return config; });
    registerOpenIdLoginWindowFromSource();
    std::unique_ptr<CLoginWin> window(createLoginWindow(false, QString()));
    setOpenIdLoginWindowFactory({});
    setOpenIdConfigSource({});
    auto* openId = qobject_cast<CLoginWinTRVN*>(window.get());
    ASSERT_NE(openId, nullptr);
    EXPECT_EQ(openId->projectWord(), QStringLiteral("Tervan"));
    EXPECT_FALSE(openId->isLoggingIn());
    EXPECT_EQ(openId->loginPage(), nullptr); // nothing opens before the window shows
}

TEST_F(OpenIdLoginWinTest, EveryPageAnswersItsOwnRedirectEvenWhenItLooksLikeTheLastOne)
{
    // A provider that refuses without naming the state sends the very same
    // address each time: the second refusal is shown as well.
    auto window = std::make_unique<CLoginWinTRVN>(config, false, QString());
    const QUrl refusal(COpenIdFlow(config).redirectUri() + QStringLiteral("?error=access_denied"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        window->openLoginPage();
        ASSERT_NE(window->loginPage(), nullptr);
        window->onUrlChanged(refusal);
        ASSERT_EQ(shownMessages().size(), static_cast<size_t>(attempt));
        EXPECT_EQ(shownMessages().back().text, QStringLiteral("获取code失败"));
        EXPECT_EQ(window->loginPage(), nullptr);
    }
}

TEST_F(OpenIdLoginWinTest, WithoutTheProvidersSettingsTheWindowSaysSo)
{
    config.clientSecret.clear();
    trusted->clearRequests();
    auto window = std::make_unique<CLoginWinTRVN>(config, false, QString());
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownMessages().empty(); }, 20000));
    EXPECT_EQ(shownMessages().front().title, QStringLiteral("错误提示:"));
    EXPECT_EQ(shownMessages().front().text, QStringLiteral("未配置统一身份认证，请联系管理员"));
    EXPECT_EQ(window->loginPage(), nullptr);
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_TRUE(trusted->requests().isEmpty());
}

TEST_F(OpenIdLoginWinTest, PageWithAnUntrustedCertificateDoesNotLoad)
{
    // The HTTP client trusts this provider (so the address is built); the
    // browser does not.
    CHttpSettings::setCaFile(untrusted->caFile());
    config.providerHost = untrusted->host();
    auto window = std::make_unique<CLoginWinTRVN>(config, false, QString());
    window->openLoginPage();
    ASSERT_NE(window->webView(), nullptr);
    auto* page = qobject_cast<CustomWebEnginePage*>(window->webView()->page());
    ASSERT_NE(page, nullptr);
    QSignalSpy refused(page, &CustomWebEnginePage::certificateRefused);
    QSignalSpy loaded(window->webView(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 30000));
    EXPECT_FALSE(loaded.first().first().toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }, 10000));
    EXPECT_TRUE(untrusted->requests(QStringLiteral("/authorize")).isEmpty());
}

} // namespace
