/*
 * Signs a user in through an OpenID Connect provider with three blocking HTTP requests: discovery,
 * token and user information. buildAuthorizationUrl has to run first, because it stores the
 * discovery document and a new state and code verifier. exchangeRedirect then checks the returned
 * state and passes the code to requestToken and the token to requestUserInfo, both of which take
 * their endpoints from that stored document. Failures come back as empty strings or as an
 * OpenIdResult with a code other than "0". The functions at the end hold one settings source that
 * the whole library shares.
 */
#include "ui/shell/oidc/OpenIdFlow.h"

#include "foundation/Log.h"
#include "network/http/HttpClient.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrlQuery>
#include <QUuid>

#include <array>

namespace {

// Meant for single parameter values, not whole addresses, since "/" and ":" are encoded too. A
// scope list "openid profile" becomes "openid%20profile". The encoded form is plain ASCII, so the
// Latin-1 conversion loses nothing.
QString percentEncoded(const QString& text)
{
    // Only RFC 3986's unreserved characters stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QJsonObject parseObject(const QString& text)
{
    // Malformed text, or JSON whose top level is not an object, gives an empty object. Callers
    // therefore see a bad reply as missing members and need no separate parse check.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The provider's "error_description", or else its "error"; empty when the
// reply carries neither.
QString providerError(const QJsonObject& reply)
{
    // The detour through QVariant also turns a numeric value into text; QJsonValue::toString alone
    // would give an empty string for it.
    const QString description = reply.value(QLatin1String("error_description")).toVariant().toString();
    if (!description.isEmpty())
        return description;
    return reply.value(QLatin1String("error")).toVariant().toString();
}

// The address without its query: what a log line may say of an endpoint.
QString endpointForLog(const QString& url)
{
    // The fragment and any user name and password in the address are dropped along with the query.
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Leaves openid empty, so a failed result never carries an account.
OpenIdResult failure(const char* code, const QString& message)
{
    return OpenIdResult{QString::fromLatin1(code), message, QString()};
}

} // namespace

COpenIdFlow::COpenIdFlow(const OpenIdConfig& config)
    : m_config(config)
{
}

QString COpenIdFlow::discoveryUrl() const
{
    return QStringLiteral("https://") + m_config.providerHost + QStringLiteral("/.well-known/openid-configuration");
}

QString COpenIdFlow::redirectUri() const
{
    // The authorisation address, the token request and the redirect check all use this one string.
    // The provider compares the redirect_uri of the first two, so they must stay identical.
    return QStringLiteral("http://%1:%2%3").arg(m_config.redirectHost).arg(kRedirectPort).arg(QLatin1String(kRedirectPath));
}

bool COpenIdFlow::isRedirectOrigin(const QUrl& url) const
{
    if (m_config.redirectHost.isEmpty() || !url.isValid())
        return false;
    const QUrl redirect(redirectUri());
    // An address without a port counts as port 80. As the redirect address names port 82, the same
    // host without a port does not match.
    return url.scheme().compare(redirect.scheme(), Qt::CaseInsensitive) == 0 && url.host() == redirect.host()
        && url.port(80) == redirect.port(80);
}

bool COpenIdFlow::isRedirect(const QUrl& url) const
{
    // The query takes no part in the comparison, so the code and state appended by the provider do
    // not matter. The path must match exactly, including case.
    return isRedirectOrigin(url) && url.path() == QLatin1String(kRedirectPath);
}

bool COpenIdFlow::isConfigured() const
{
    return !m_config.providerHost.isEmpty() && !m_config.redirectHost.isEmpty() && !m_config.clientSecret.isEmpty();
}

// A member that is missing or not a string reads as empty; the request methods take an empty
// endpoint as a failure.
QString COpenIdFlow::member(const char* name) const
{
    return m_discovery.value(QLatin1String(name)).toString();
}

QString COpenIdFlow::buildAuthorizationUrl()
{
    // Every address gets its own state, nonce and verifier: a redirect
    // answers only the latest one.
    m_state = newHexId();
    m_nonce = newHexId();
    m_codeVerifier = newCodeVerifier();
    // Dropped before anything can fail, so that a failed attempt leaves no endpoints of an earlier
    // document for the token request. The new state above likewise already rules out redirects to
    // an older address.
    m_discovery = QJsonObject();
    if (!isConfigured()) {
        writeErrorLogQ(QStringLiteral("openidauth"), QStringLiteral("身份认证服务未配置(providerHost, redirectHost, clientSecret)"));
        return QString();
    }

    CHttpClient client;
    std::wstring reply;
    const int rc = client.get(discoveryUrl().toStdWString(), reply);
    if (rc != 0) {
        writeErrorLogQ(QStringLiteral("openidauth"),
            QStringLiteral("获取认证配置失败(%1): %2").arg(rc).arg(discoveryUrl()));
        return QString();
    }
    m_discovery = parseObject(QString::fromStdWString(reply));
    if (member("authorization_endpoint").isEmpty()) {
        // An error page or a document of something else: there is nothing
        // to sign in at.
        writeErrorLogQ(QStringLiteral("openidauth"),
            QStringLiteral("认证配置无效(无authorization_endpoint): %1").arg(discoveryUrl()));
        // A document without an authorisation endpoint is discarded whole, so its other endpoints
        // cannot be used later either.
        m_discovery = QJsonObject();
        return QString();
    }

    // A list that is missing or of another type counts as empty. The address is then still built,
    // with an empty response type or scope.
    auto listMember = [this](const char* name) {
        const QJsonValue value = m_discovery.value(QLatin1String(name));
        return value.isArray() ? value.toArray() : QJsonArray();
    };
    const QJsonArray responseTypes = listMember("response_types_supported");
    // The provider's first listed type is used: ["code", "id_token"] gives "code".
    const QString responseType = responseTypes.isEmpty() ? QString() : responseTypes.first().toString();
    QStringList scopes;
    // Asks for the scopes the provider lists, in its order, up to the limit: of 120 listed scopes
    // the first 100 are sent.
    for (const QJsonValue& scope : listMember("scopes_supported")) {
        if (scopes.size() >= kMaxScopes)
            break;
        scopes << scope.toString();
    }

    QString url = member("authorization_endpoint");
    url += QStringLiteral("?redirect_uri=") + percentEncoded(redirectUri());
    url += QStringLiteral("&client_id=") + QLatin1String(kClientId);
    url += QStringLiteral("&response_type=") + percentEncoded(responseType);
    // State, nonce and challenge go in without encoding because hexadecimal and base64url text
    // holds only unreserved characters.
    url += QStringLiteral("&state=") + m_state;
    url += QStringLiteral("&nonce=") + m_nonce;
    // Only the hash of the verifier goes through the browser. The verifier itself follows in the
    // token request, where the provider can match the two.
    url += QStringLiteral("&code_challenge=") + codeChallenge(m_codeVerifier);
    url += QStringLiteral("&scope=") + percentEncoded(scopes.join(QLatin1Char(' ')));
    url += QStringLiteral("&code_challenge_method=S256");
    writeLogQ(QStringLiteral("openidauth"), url);
    return url;
}

OpenIdResult COpenIdFlow::exchangeRedirect(const QUrl& redirect)
{
    const QUrlQuery query(redirect);
    QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // The test for an empty state matters: once the state is spent, a redirect without a state
    // parameter would otherwise compare equal, empty to empty.
    const bool stateMatches
        = !m_state.isEmpty() && query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == m_state;
    writeLogQ(QStringLiteral("openid-code"),
        QStringLiteral("redirect: code %1, state %2")
            .arg(code.isEmpty() ? QStringLiteral("absent") : QStringLiteral("present"),
                stateMatches ? QStringLiteral("matches") : QStringLiteral("differs")));
    // A wrong state is treated like a missing code, so both end in the same failure below and no
    // request is sent.
    if (!stateMatches)
        code.clear();
    // A redirect is answered once; a replay of it finds no state.
    m_state.clear();
    if (code.isEmpty())
        return failure("1", QStringLiteral("获取code失败"));

    const QString accessToken = requestToken(code);
    if (accessToken.isEmpty())
        return failure("1", QStringLiteral("获取token失败"));
    return requestUserInfo(accessToken);
}

QString COpenIdFlow::requestToken(const QString& code)
{
    const QString endpoint = member("token_endpoint");
    QString parameters = QStringLiteral("code=") + percentEncoded(code);
    parameters += QStringLiteral("&grant_type=authorization_code");
    parameters += QStringLiteral("&redirect_uri=") + percentEncoded(redirectUri());
    parameters += QStringLiteral("&code_verifier=") + m_codeVerifier;

    // With tokenInQuery the parameters follow the endpoint after "?" and the body stays empty;
    // otherwise the endpoint is used as it is and the parameters form the body. The form content
    // type is sent only in the second case.
    const QString url = m_config.tokenInQuery ? endpoint + QLatin1Char('?') + parameters : endpoint;
    const QString body = m_config.tokenInQuery ? QString() : parameters;
    QStringList headers{QStringLiteral("Accept: application/json")};
    if (!m_config.tokenInQuery)
        headers << QStringLiteral("Content-Type: application/x-www-form-urlencoded");

    writeLogQ(QStringLiteral("openid-token"), QStringLiteral("POST ") + endpointForLog(endpoint));
    CHttpClient client;
    // Has to be set before the request: with tokenInQuery the real address contains the code and
    // the verifier, which must not be logged.
    client.setLoggedUrl(endpointForLog(endpoint).toStdWString());
    QString reply;
    // The client's Basic credentials: "Authorization: Basic
    // base64(client id ":" secret)".
    const QString credentials = QLatin1String(kClientId) + QLatin1Char(':') + m_config.clientSecret;
    // Without a token endpoint nothing is sent, and -1 leads into the same failure branch as a
    // failed request.
    const int rc = endpoint.isEmpty() ? -1 : client.post(url, headers, credentials, body, reply);
    if (rc != 0) {
        writeErrorLogQ(QStringLiteral("openid-token"), QStringLiteral("获取token失败"));
        return QString();
    }
    const QJsonObject answer = parseObject(reply);
    // A request that succeeded can still carry an error object, so the reply is checked before the
    // token is read.
    const QString error = providerError(answer);
    if (!error.isEmpty()) {
        writeErrorLogQ(QStringLiteral("openid-token"), QStringLiteral("获取token失败:") + error);
        return QString();
    }
    // A reply without a token gives an empty string, which exchangeRedirect reports as a failure.
    return answer.value(QLatin1String("access_token")).toString();
}

OpenIdResult COpenIdFlow::requestUserInfo(const QString& accessToken)
{
    const QString endpoint = member("userinfo_endpoint");
    writeLogQ(QStringLiteral("getopenid"), QStringLiteral("POST ") + endpointForLog(endpoint));
    CHttpClient client;
    client.setLoggedUrl(endpointForLog(endpoint).toStdWString());
    QString reply;
    // The access token travels in the Bearer header, so the Basic credentials and the body are
    // left empty. A missing endpoint fails as in requestToken.
    const int rc = endpoint.isEmpty()
        ? -1
        : client.post(endpoint, {QStringLiteral("Authorization: Bearer ") + accessToken,
                                    QStringLiteral("Accept: application/json")},
              QString(), QString(), reply);
    if (rc != 0) {
        writeErrorLogQ(QStringLiteral("getopenid"), QStringLiteral("获取openid失败"));
        return failure("2", QStringLiteral("获取openid失败"));
    }
    const QJsonObject answer = parseObject(reply);
    const QString error = providerError(answer);
    if (!error.isEmpty()) {
        writeErrorLogQ(QStringLiteral("getopenid"), QStringLiteral("获取openid失败:") + error);
        return failure("3", error);
    }
    // The account is the second half of a subject in two parts: "abc|12345" gives "12345". A
    // subject without "|" or with more than one is refused with code "3".
    const QStringList parts = answer.value(QLatin1String("sub")).toVariant().toString().split(QLatin1Char('|'));
    if (parts.size() != 2) {
        writeErrorLogQ(QStringLiteral("getopenid"), QStringLiteral("数据有误"));
        return failure("3", QStringLiteral("openid数据不正确"));
    }
    return OpenIdResult{QStringLiteral("0"), QString(), parts.at(1)};
}

QString COpenIdFlow::codeChallenge(const QString& verifier)
{
    // The hash is taken over the verifier's characters as sent, not over the bytes they encode.
    // The 32-byte digest becomes 43 characters.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString COpenIdFlow::newCodeVerifier()
{
    std::array<quint32, 8> words{};
    // The system generator is used because the verifier must not be predictable. Eight 32-bit
    // words give the 32 bytes.
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), static_cast<int>(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString COpenIdFlow::newHexId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

namespace {

// A local static is built at first use, so the source can be set at any point during start-up.
// Setter and reader share this one object.
std::function<OpenIdConfig()>& openIdConfigSource()
{
    static std::function<OpenIdConfig()> source;
    return source;
}

} // namespace

void setOpenIdConfigSource(std::function<OpenIdConfig()> source)
{
    openIdConfigSource() = std::move(source);
}

OpenIdConfig openIdConfigFromSource()
{
    // The source runs anew at each call, so the caller gets the settings of that moment. Calling
    // an empty std::function would throw, hence the test.
    return openIdConfigSource() ? openIdConfigSource()() : OpenIdConfig();
}
