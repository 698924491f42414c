// The OpenID Connect exchange against the identity-provider peer on
// 127.0.0.1 (HTTPS, a CA made for the test): the authorisation address and
// its PKCE challenge, the redirect test, the exchange table with the
// provider's own checks of the client credentials and the verifier, an
// untrusted certificate, and a log that holds no secret.
#include "ui/shell/oidc/OpenIdFlow.h"
#include "foundation/Log.h"
#include "network/http/HttpClient.h"
#include "network/http/HttpSettings.h"
#include "tests/support/FilesText.h"
#include "tests/ui/shell/IdpPeer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// Given both to the flow's settings and to the peer, so the provider's check of the credentials
// passes unless a row replaces the peer's copy. Letters and digits look the same plain or
// percent-encoded, so the log search at the end would find the secret in either form.
const char kSecret[] = "Q7gUjIc1nHwT5cLxCoW1kTyT9oLgApD4hFeNlU8g"; // 40 letters and digits

// Each test gets a new fixture object with its own peer and settings. The CA file is the
// exception: it is set for the whole process, which is why TearDown resets it.
class OpenIdFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works against a
        // peer that did not start. The peer's host and CA file are read only after this.
        ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
        CHttpSettings::setCaFile(peer.caFile());
        config.providerHost = peer.host();
        config.redirectHost = QStringLiteral("127.0.0.1");
        config.clientSecret = QString::fromLatin1(kSecret);
        setPeer({});
    }
    void TearDown() override { CHttpSettings::reset(); }

    void setPeer(QJsonObject extra)
    {
        // Overwrites a clientSecret in extra. A test that needs the peer to hold another secret
        // must call peer.setConfig itself, as ExchangeTable does.
        extra.insert(QStringLiteral("clientSecret"), QString::fromLatin1(kSecret));
        ASSERT_TRUE(peer.setConfig(extra));
    }

    // Signs in at the provider as the browser would and returns the redirect
    // it sends back (code and state of this authorisation address).
    QUrl signIn(COpenIdFlow& flow)
    {
        // Building the address also draws the state, nonce and verifier kept in flow. The redirect
        // made here therefore belongs to this flow, and only until it builds another address.
        const QString address = flow.buildAuthorizationUrl();
        // The checks here are EXPECT because ASSERT needs a function that returns void. A failed
        // step marks the test as failed, and a redirect is still returned.
        EXPECT_FALSE(address.isEmpty());
        CHttpClient client;
        std::wstring page;
        EXPECT_EQ(client.get(address.toStdWString(), page), 0);
        // No form is posted: the code is read straight from the input field of the page. The
        // pattern needs name directly before value and at least one character in the value.
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("name=\"code\" value=\"([^\"]+)\"")).match(QString::fromStdWString(page));
        EXPECT_TRUE(match.hasMatch());
        QUrl redirect(flow.redirectUri());
        redirect.setQuery(QStringLiteral("code=%1&state=%2").arg(match.captured(1), flow.state()));
        return redirect;
    }

    IdpPeer peer;
    OpenIdConfig config;
};

TEST(OpenIdPkceTest, ChallengeOfTheKnownVerifierAndNewVerifiers)
{
    // The example verifier and challenge of the PKCE standard.
    EXPECT_EQ(COpenIdFlow::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString a = COpenIdFlow::newCodeVerifier();
    const QString b = COpenIdFlow::newCodeVerifier();
    EXPECT_NE(a, b);
    // 43 characters is what 32 bytes give in base64url without padding: 256 bits at 6 bits a
    // character is 42.7, rounded up. It is also the shortest verifier PKCE allows.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(COpenIdFlow::newHexId()).hasMatch());
}

TEST(OpenIdRedirectTest, OnlyTheRedirectAddressItselfMatches)
{
    OpenIdConfig config;
    config.redirectHost = QStringLiteral("sso.example.cn");
    const COpenIdFlow flow(config);
    EXPECT_EQ(flow.redirectUri(), QStringLiteral("http://sso.example.cn:82/vadodizi/oauth2redirect.html"));
    const struct
    {
        const char* url;
        // Needs the origin and the exact path. The query plays no part, but the case of the path
        // does, so OAuth2redirect.html does not match.
        bool redirect;
        // Compares scheme, host and port and leaves the path out, so /x/vadodizi/... still counts.
        // An address without a port means 80 for http and fails against 82; a longer host that
        // merely begins with the right one fails too.
        bool origin;
    } rows[] = {
        {"http://sso.example.cn:82/vadodizi/oauth2redirect.html?code=c&state=s", true, true},
        {"http://SSO.example.cn:82/vadodizi/oauth2redirect.html", true, true},
        {"https://idp.example.cn/login?next=vadodizi/oauth2redirect.html", false, false},
        {"https://idp.example.cn/vadodizi/oauth2redirect.html", false, false},
        {"https://sso.example.cn:82/vadodizi/oauth2redirect.html", false, false},
        {"http://sso.example.cn/vadodizi/oauth2redirect.html", false, false},
        {"http://sso.example.cn:82/vadodizi/OAuth2redirect.html", false, true},
        {"http://sso.example.cn:82/x/vadodizi/oauth2redirect.html", false, true},
        {"http://sso.example.cn.evil.cn:82/vadodizi/oauth2redirect.html", false, false},
    };
    for (const auto& row : rows) {
        // QUrl turns the host into lower case when it parses and leaves the path as written, in
        // line with the SSO row matching and the OAuth2 row not.
        const QUrl url(QString::fromLatin1(row.url));
        EXPECT_EQ(flow.isRedirect(url), row.redirect) << row.url;
        EXPECT_EQ(flow.isRedirectOrigin(url), row.origin) << row.url;
    }
}

TEST_F(OpenIdFlowTest, AuthorisationAddressHasItsPartsInOrderAndNewValuesEachTime)
{
    QJsonArray scopes;
    // More scopes than the flow sends: of s0 to s149 the first 100 are expected, so the last one
    // in the address is s99.
    for (int i = 0; i < 150; ++i)
        scopes.append(QStringLiteral("s%1").arg(i));
    setPeer({{"responseTypes", QJsonArray{"code id_token", "code"}}, {"scopes", scopes}});

    COpenIdFlow flow(config);
    const QString address = flow.buildAuthorizationUrl();
    const QString base = QStringLiteral("https://%1/authorize?").arg(peer.host());
    ASSERT_TRUE(address.startsWith(base)) << address.toStdString();
    // Splitting before decoding is sound because a & inside a value would be percent-encoded. The
    // positions in parts are those of the key list checked below.
    const QStringList parts = address.mid(base.size()).split(QLatin1Char('&'));
    QStringList keys;
    for (const QString& part : parts)
        keys << part.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(keys,
        QStringList({"redirect_uri", "client_id", "response_type", "state", "nonce", "code_challenge", "scope",
            "code_challenge_method"}));
    // Takes everything after the first =, so a value that held a further = would still be compared
    // whole.
    auto value = [&parts](int i) { return parts.at(i).section(QLatin1Char('='), 1); };
    EXPECT_EQ(value(0), QStringLiteral("http%3A%2F%2F127.0.0.1%3A82%2Fvadodizi%2Foauth2redirect.html"));
    EXPECT_EQ(value(1), QStringLiteral("dvcpky-ihoofyfk"));
    EXPECT_EQ(value(2), QStringLiteral("code%20id_token")); // the first entry, encoded
    EXPECT_EQ(value(3), flow.state());
    EXPECT_EQ(value(4), flow.nonce());
    // The address carries only the challenge. The verifier stays in the flow until the token
    // request, where the provider compares the two.
    EXPECT_EQ(value(5), COpenIdFlow::codeChallenge(flow.codeVerifier()));
    const QStringList sentScopes = QUrl::fromPercentEncoding(value(6).toLatin1()).split(QLatin1Char(' '));
    ASSERT_EQ(sentScopes.size(), COpenIdFlow::kMaxScopes);
    EXPECT_EQ(sentScopes.last(), QStringLiteral("s99"));
    // Checked on the raw value, since the decoded list above cannot show whether the spaces had
    // been encoded.
    EXPECT_FALSE(value(6).contains(QLatin1Char(' ')));
    EXPECT_EQ(value(7), QStringLiteral("S256"));
    EXPECT_EQ(flow.discovery().value("token_endpoint").toString(), QStringLiteral("https://%1/token").arg(peer.host()));

    // A second address: state, nonce and verifier are all drawn again.
    const QString state = flow.state();
    const QString nonce = flow.nonce();
    const QString verifier = flow.codeVerifier();
    EXPECT_FALSE(flow.buildAuthorizationUrl().isEmpty());
    EXPECT_NE(flow.state(), state);
    EXPECT_NE(flow.nonce(), nonce);
    EXPECT_NE(flow.codeVerifier(), verifier);

    // Missing list members give empty parts.
    setPeer({{"responseTypes", QJsonValue()}, {"scopes", QJsonValue()}});
    const QString bare = flow.buildAuthorizationUrl();
    // The next key is part of the searched text, which proves that nothing stands between
    // response_type= and the following &.
    EXPECT_TRUE(bare.contains(QStringLiteral("&response_type=&state="))) << bare.toStdString();
    EXPECT_TRUE(bare.contains(QStringLiteral("&scope=&code_challenge_method=S256"))) << bare.toStdString();
}

TEST_F(OpenIdFlowTest, NoAddressWithoutTrustOrSettings)
{
    // The provider's certificate is signed by a CA this client does not trust.
    IdpPeer other;
    ASSERT_TRUE(other.start()) << other.errorText().toStdString();
    CHttpSettings::setCaFile(other.caFile());
    COpenIdFlow untrusted(config);
    EXPECT_TRUE(untrusted.buildAuthorizationUrl().isEmpty());
    EXPECT_TRUE(untrusted.discovery().isEmpty());
    EXPECT_TRUE(peer.requests().isEmpty()); // the handshake failed: no request was read
    // Trust is restored before the next cases, so that an empty address there comes from the
    // missing setting and not from a failed handshake.
    CHttpSettings::setCaFile(peer.caFile());

    // Goes through the three settings by pointer to member and blanks one at a time in a copy;
    // config itself stays complete for the flow further down.
    for (QString OpenIdConfig::*field : {&OpenIdConfig::providerHost, &OpenIdConfig::redirectHost, &OpenIdConfig::clientSecret}) {
        OpenIdConfig incomplete = config;
        incomplete.*field = QString();
        COpenIdFlow flow(incomplete);
        EXPECT_TRUE(flow.buildAuthorizationUrl().isEmpty());
    }
    // Still no request at all: a missing setting is noticed before the provider is asked for its
    // discovery document.
    EXPECT_TRUE(peer.requests().isEmpty());

    // The provider answers, but with an error page instead of its document.
    setPeer({{"discovery", QJsonObject{{"status", 404}, {"body", "<html>not found</html>"}}}});
    COpenIdFlow flow(config);
    EXPECT_TRUE(flow.buildAuthorizationUrl().isEmpty());
    EXPECT_TRUE(flow.discovery().isEmpty());
    // One request shows that the provider was reached this time and that the error page was not
    // followed by a second try.
    EXPECT_EQ(peer.requests(QStringLiteral("/.well-known/openid-configuration")).size(), 1);
}

TEST_F(OpenIdFlowTest, ExchangeTable)
{
    enum class Redirect { Good, NoCode, ForeignState };
    const struct
    {
        const char* name;
        QJsonObject peer;
        Redirect redirect;
        // "0" is success, "1" a failure before a token is held, "2" a user information request
        // that got no answer, and "3" an answer that is an error or has no usable sub.
        const char* code;
        const char* message;
        // The part of sub after its single bar. "tervan|" gives an empty openid and still
        // succeeds, while "ab" and "a|b|c" are refused because they do not have exactly one bar.
        const char* openid;
        // False where the redirect itself is refused, before any token request. A row whose reply
        // is dropped still has true, because the peer records the request.
        bool tokenAsked;
    } rows[] = {
        {"good", {}, Redirect::Good, "0", "", "b", true},
        {"empty second part", {{"sub", "tervan|"}}, Redirect::Good, "0", "", "", true},
        {"error instead of code", {}, Redirect::NoCode, "1", "获取code失败", "", false},
        {"foreign state", {}, Redirect::ForeignState, "1", "获取code失败", "", false},
        {"provider refuses the code", {{"token", QJsonObject{{"status", 400}, {"body", R"({"error":"invalid_grant"})"}}}},
            Redirect::Good, "1", "获取token失败", "", true},
        {"token request fails", {{"token", QJsonObject{{"drop", true}}}}, Redirect::Good, "1", "获取token失败", "", true},
        {"token reply without token", {{"token", QJsonObject{{"body", "{}"}}}}, Redirect::Good, "1", "获取token失败", "", true},
        {"other client secret", {{"clientSecret", "A234567890123456789012345678901234567890"}}, Redirect::Good, "1",
            "获取token失败", "", true},
        {"user information fails", {{"userinfo", QJsonObject{{"drop", true}}}}, Redirect::Good, "2", "获取openid失败", "",
            true},
        {"user information error text",
            {{"userinfo", QJsonObject{{"status", 401}, {"body", R"({"error":"invalid_token","error_description":"令牌已过期"})"}}}},
            Redirect::Good, "3", "令牌已过期", "", true},
        {"user information error word", {{"userinfo", QJsonObject{{"status", 401}, {"body", R"({"error":"invalid_token"})"}}}},
            Redirect::Good, "3", "invalid_token", "", true},
        {"sub without bar", {{"sub", "ab"}}, Redirect::Good, "3", "openid数据不正确", "", true},
        {"sub with two bars", {{"sub", "a|b|c"}}, Redirect::Good, "3", "openid数据不正确", "", true},
        {"user information not JSON", {{"userinfo", QJsonObject{{"body", "<html>"}}}}, Redirect::Good, "3",
            "openid数据不正确", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject settings = row.peer;
        // Keeps the row's own secret if it has one. The flow always uses kSecret, so that row
        // makes the two sides disagree.
        settings.insert(QStringLiteral("clientSecret"),
            row.peer.contains("clientSecret") ? row.peer.value("clientSecret") : QJsonValue(QString::fromLatin1(kSecret)));
        ASSERT_TRUE(peer.setConfig(settings));
        // All rows share one peer, so the count of token requests below holds for this row only
        // after clearing.
        peer.clearRequests();

        COpenIdFlow flow(config);
        QUrl redirect = signIn(flow);
        // Each bad redirect has one fault: NoCode keeps the right state, and ForeignState keeps
        // the real code. The refusal can then come only from the part under test.
        if (row.redirect == Redirect::NoCode)
            redirect.setQuery(QStringLiteral("error=access_denied&state=") + flow.state());
        else if (row.redirect == Redirect::ForeignState)
            redirect.setQuery(QStringLiteral("code=") + QUrlQuery(redirect).queryItemValue("code") + QStringLiteral("&state=") + COpenIdFlow::newHexId());
        const OpenIdResult result = flow.exchangeRedirect(redirect);
        EXPECT_EQ(result.errorCode, QString::fromLatin1(row.code));
        EXPECT_EQ(result.errorMsg, QString::fromUtf8(row.message));
        EXPECT_EQ(result.openid, QString::fromLatin1(row.openid));

        const QList<QJsonObject> tokenRequests = peer.requests(QStringLiteral("/token"));
        // Exactly one request also means that a failed token request is not repeated. The check is
        // fatal because first() below must not be called on an empty list.
        ASSERT_EQ(tokenRequests.size(), row.tokenAsked ? 1 : 0);
        if (row.tokenAsked && !row.peer.contains("clientSecret")) {
            // The provider found the credentials, the code, the redirect
            // address and the verifier right, all in a form body.
            EXPECT_EQ(tokenRequests.first().value("problems").toArray(), QJsonArray());
            EXPECT_TRUE(tokenRequests.first().value("query").toString().isEmpty());
        }
    }
}

TEST_F(OpenIdFlowTest, TokenParametersInTheAddressWhenTheProviderWantsThem)
{
    // Set before the flow is built from config. The same parameters then travel in the query with
    // an empty body, the reverse of what ExchangeTable checks.
    config.tokenInQuery = true;
    COpenIdFlow flow(config);
    const OpenIdResult result = flow.exchangeRedirect(signIn(flow));
    EXPECT_EQ(result.errorCode, QStringLiteral("0"));
    EXPECT_EQ(result.openid, QStringLiteral("b"));
    const QList<QJsonObject> tokenRequests = peer.requests(QStringLiteral("/token"));
    ASSERT_EQ(tokenRequests.size(), 1);
    EXPECT_EQ(tokenRequests.first().value("problems").toArray(), QJsonArray());
    EXPECT_TRUE(tokenRequests.first().value("body").toString().isEmpty());
    EXPECT_TRUE(tokenRequests.first().value("query").toString().startsWith("code="));
}

TEST_F(OpenIdFlowTest, ARedirectIsAnsweredOnceAndTheLogHoldsNoSecret)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    // The log folder belongs to the whole process. It is put back before the next fatal check, so
    // an early return cannot leave later tests logging into a deleted folder.
    const std::wstring before = processLevelLog().logDir();
    processLevelLog().setLogDir(logs.path().toStdWString());

    COpenIdFlow flow(config);
    const QUrl redirect = signIn(flow);
    const QString verifier = flow.codeVerifier();
    EXPECT_EQ(flow.exchangeRedirect(redirect).errorCode, QStringLiteral("0"));
    // The same redirect a second time is refused like one without a code. The single /userinfo
    // request counted below shows that it went no further.
    EXPECT_EQ(flow.exchangeRedirect(redirect).errorMsg, QStringLiteral("获取code失败"));
    // Log lines still waiting must be in the files before these are read, or a secret among them
    // would be missed.
    flushLogs();
    processLevelLog().setLogDir(before);

    const QList<QJsonObject> userInfo = peer.requests(QStringLiteral("/userinfo"));
    ASSERT_EQ(userInfo.size(), 1);
    const QString token = userInfo.first().value("authorization").toString().mid(int(strlen("Bearer ")));
    // An empty token would make the search below fail for no reason, since every string contains
    // the empty one.
    ASSERT_FALSE(token.isEmpty());
    const QString code = QUrlQuery(redirect).queryItemValue(QStringLiteral("code"));
    // The form the client id and secret take in an HTTP Basic header, where a search for the plain
    // secret would not find them.
    const QString basic = QString::fromLatin1(QByteArray("dvcpky-ihoofyfk:").append(kSecret).toBase64());

    QString logged;
    ASSERT_TRUE(readEveryFileUnder(logs.path(), logged));
    // The tags show that the steps of the sign-in were really logged; without them, an empty log
    // would pass the search for secrets.
    for (const char* tag : {"openidauth", "openid-code", "openid-token", "getopenid"})
        EXPECT_TRUE(logged.contains(QLatin1String(tag))) << tag;
    for (const QString& secret : {QString::fromLatin1(kSecret), token, code, verifier, basic})
        EXPECT_FALSE(logged.contains(secret)) << secret.toStdString();
}

} // namespace
