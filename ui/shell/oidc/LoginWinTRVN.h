#pragma once
// The login window of the project that signs in through an OpenID Connect
// identity provider: no name or password, only the login button. Each show
// opens the provider's page in an embedded browser window; the redirect with
// the authorisation code never leaves the machine, the code is exchanged for
// the account and the messaging login follows as a single sign-on.

#include "ui/shell/LoginWin.h"
#include "ui/shell/oidc/CustomWebEngine.h"
#include "ui/shell/oidc/OpenIdFlow.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWebEngineProfile;

class CLoginWinTRVN : public CLoginWin
{
    Q_OBJECT

public:
    static constexpr int kOpenDelayMs = 10;
    static constexpr int kPageSize = 800;

    CLoginWinTRVN(const OpenIdConfig& config, bool logoutMode, const QString& startText, QWidget* parent = nullptr,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~CLoginWinTRVN() override;

    // Brings the page window to the front, or builds the authorisation
    // address and opens it (blank when the discovery failed). Without the
    // provider's settings it opens nothing and says so.
    void openLoginPage();

    // The page window and its view while it exists (tests).
    QWidget* loginPage() const { return m_loginPage; }
    CustomWebEngineView* webView() const { return m_webView; }
    QWebEngineProfile* profile() const { return m_profile; }
    const COpenIdFlow& openIdRecord() const { return m_flow; }
    // "Tervan": the page window's title prefix and the single-sign-on name.
    QString projectWord() const { return m_projectWord; }

public slots:
    void setLoginState(bool loggingIn) override;
    bool onLoginBtnCliced(bool checked = false) override;
    void autoLoginOnFirstShow() override;
    // Any address the view reaches; only the redirect itself is acted on.
    void onUrlChanged(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void hideAccountWidgets();
    void ensureProfile();
    void closeLoginPage();

    COpenIdFlow m_flow;
    QString m_projectWord = QStringLiteral("Tervan");
    QPointer<QWidget> m_loginPage;
    QPointer<CustomWebEngineView> m_webView;
    QWebEngineProfile* m_profile = nullptr;
    CRedirectHostBlocker* m_blocker = nullptr;
    QList<QPointer<QWidget>> m_closedPages;
    bool m_exchanging = false;
};

// The factory for the login windows of that project (see createLoginWindow).
void registerOpenIdLoginWindow(std::function<OpenIdConfig()> config);
// The same with the settings of setOpenIdConfigSource: what the plug-in
// libvelta_openid.so does when it is loaded.
void registerOpenIdLoginWindowFromSource();
