#pragma once

#include <functional>
// The OpenID Connect exchange of the single-sign-on login: the provider's
// discovery document, the authorisation address with PKCE (S256), the code
// exchanged for an access token and the user-information request that names
// the account. Every request is synchronous on the caller's thread, through
// the program's HTTP client (certificate checks always on).
//
// Nothing secret reaches the log: not the client secret, the code, the code
// verifier, the access token or a credentials header.

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The deployment's settings of the exchange.
struct OpenIdConfig
{
    QString providerHost;   // host of the identity provider, optionally ":port"
    QString redirectHost;   // host of the registered redirect address
    QString clientSecret;   // never compiled in; sent only in the token request
    // Providers that read the token request's parameters only from the
    // address: they then travel as its query instead of the form body.
    bool tokenInQuery = false;
    // The web engine's remote-debugging port; 0: off. Honoured by debug
    // builds only, and then only on the loopback address.
    int remoteDebugPort = 0;
};

// Outcome of one redirect: "error_code" "0" on success ("1" before the
// user-information request, "2" a failed user-information request, "3" an
// unusable reply), "error_msg" the reason to show, "openid" the account.
struct OpenIdResult
{
    QString errorCode;
    QString errorMsg;
    QString openid;
};

class COpenIdFlow
{
public:
    static constexpr const char* kClientId = "dvcpky-ihoofyfk";
    static constexpr const char* kRedirectPath = "/vadodizi/oauth2redirect.html";
    static constexpr int kRedirectPort = 82;
    static constexpr int kMaxScopes = 100;

    explicit COpenIdFlow(const OpenIdConfig& config);

    // "https://<provider>/.well-known/openid-configuration"
    QString discoveryUrl() const;
    // "http://<redirect host>:82/vadodizi/oauth2redirect.html"
    QString redirectUri() const;
    // True only for the redirect address itself: same scheme, host, port and
    // path. An address that merely mentions the path (in its query, on
    // another host) is not the redirect.
    bool isRedirect(const QUrl& url) const;
    // True when the address goes to the redirect host's origin at all.
    bool isRedirectOrigin(const QUrl& url) const;

    // The provider's host, the redirect host and the client secret are all
    // set: without them no sign-in can work.
    bool isConfigured() const;

    // Fetches the discovery document and builds the authorisation address
    // with new state, nonce and code verifier. Empty when the settings are
    // incomplete or the discovery fails (no reply, or a reply that names no
    // authorisation endpoint).
    QString buildAuthorizationUrl();

    // The code of a redirect exchanged for the account (see OpenIdResult).
    // A redirect is answered once: its state is spent by the exchange.
    OpenIdResult exchangeRedirect(const QUrl& redirect);
    // The access token for a code; empty on any failure.
    QString requestToken(const QString& code);
    OpenIdResult requestUserInfo(const QString& accessToken);

    const QString& state() const { return m_state; }
    const QString& nonce() const { return m_nonce; }
    const QString& codeVerifier() const { return m_codeVerifier; }
    const QJsonObject& discovery() const { return m_discovery; }

    // base64url(SHA-256(verifier)) without padding.
    static QString codeChallenge(const QString& verifier);
    // 43 characters of base64url over 32 random bytes.
    static QString newCodeVerifier();
    // A random UUID as 32 lower-case hexadecimal digits.
    static QString newHexId();

private:
    QString member(const char* name) const;

    OpenIdConfig m_config;
    QString m_state;
    QString m_nonce;
    QString m_codeVerifier;
    QJsonObject m_discovery;
};

// Where the login window of the OpenID Connect plug-in reads its settings:
// the program sets it at start (from the deployment's settings, read when
// the window is made); unset, the settings are empty.
void setOpenIdConfigSource(std::function<OpenIdConfig()> source);
OpenIdConfig openIdConfigFromSource();
