/*
 * Builds request addresses from the logged-in state, sends a GET through a fresh CHttpClient and
 * judges the JSON answer. The ticket builders funnel into ticketUrl(), while accessTokenUrl()
 * serves the cloud host with its own token. In the checks an empty string means success, and any
 * other is the error text.
 */
#include "network/http/HttpApi.h"

#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"
#include "foundation/UrlUtil.h"
#include "network/http/FileServerEndpoint.h"
#include "network/http/HttpClient.h"

#include <QString>

namespace {

void appendParameters(std::wstring& url, const UrlParameters& parameters)
{
    // Each pair starts with "&", so the URL must already hold a query. Keys go in as they are;
    // only values are encoded.
    for (const auto& parameter : parameters)
        url += L"&" + parameter.first + L"=" + percentEncode(parameter.second);
}

bool carriesSecret(const QString& url)
{
    return url.contains(QLatin1String("ticket="), Qt::CaseInsensitive)
        || url.contains(QLatin1String("accessToken="), Qt::CaseInsensitive);
}

} // namespace

bool hasDataObject(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("data")).isObject();
}

CHttpApi::CHttpApi(const IRestContext* context)
    : m_context(context)
{
}

std::wstring CHttpApi::ticketUrl(const std::wstring& path, const std::wstring& refDeptId,
    const UrlParameters& parameters) const
{
    // A null context is tolerated: the base, ticket and device id are then taken as empty strings
    // and the address is still built.
    std::wstring url = toBaseUrl(m_context ? m_context->appUrl() : std::wstring()) + path;
    url += querySeparator(url);
    url += L"ticket=" + percentEncode(m_context ? m_context->ticket() : std::wstring());
    url += L"&mac=" + percentEncode(m_context ? m_context->deviceId() : std::wstring());
    url += L"&from=pc&refDeptId=" + percentEncode(refDeptId);
    appendParameters(url, parameters);
    return url;
}

std::wstring CHttpApi::ticketUrlQuery(const std::wstring& path, const std::wstring& refDeptId) const
{
    return ticketUrl(path, refDeptId, {});
}

std::wstring CHttpApi::ticketUrlPath(const std::wstring& path) const
{
    return ticketUrlQuery(path, std::wstring());
}

std::wstring CHttpApi::accessTokenUrl(const std::wstring& path, const UrlParameters& parameters) const
{
    std::wstring url;
    if (m_context) {
        url = m_context->cloudScheme() + L"://" + m_context->cloudHost() + L":"
            + std::to_wstring(m_context->cloudPort()) + L"/";
    }
    url += path;
    url += querySeparator(url);
    url += L"accessToken=" + percentEncode(m_context ? m_context->cloudAccessToken() : std::wstring());
    appendParameters(url, parameters);
    return url;
}

int CHttpApi::request(const std::wstring& url, std::wstring& reply) const
{
    const QString loggedUrl = redactSecrets(QString::fromStdWString(url));
    if (!isHttpsUrl(url) && carriesSecret(QString::fromStdWString(url)))
        writeLogQ(QStringLiteral("警告"), QStringLiteral("凭据经明文HTTP发送：") + loggedUrl);
    CHttpClient client;
    std::wstring text;
    // get() also returns 0 for an HTTP error status such as 404, so only the body can tell whether
    // the application accepted the request.
    const int code = client.get(url, text);
    reply = text;
    // A good reply (search hits quote the documents found) is logged by its
    // size; another by its size and a short beginning, never whole.
    const std::string utf8 = QString::fromStdWString(text).toStdString();
    const bool good = code == 0 && replyError(code, parseJsonObjectUtf8(utf8)).empty();
    writeLogQ(QStringLiteral("请求"),
        loggedUrl + QStringLiteral(" code：") + QString::number(code) + QStringLiteral(" 返回：")
            + QString::fromStdString(good ? std::to_string(utf8.size()) + " bytes" : peerReplyForLog(utf8)));
    return code;
}

std::wstring CHttpApi::replyError(int code, const QJsonObject& reply)
{
    if (code != 0)
        return L"通讯错误!";
    // Success needs the string "0000". A numeric code, or none, reads as an empty string here and
    // counts as an error.
    if (reply.value(QStringLiteral("code")).toString() == QLatin1String("0000"))
        return {};
    const QString msg = reply.value(QStringLiteral("msg")).toString();
    return msg.isEmpty() ? std::wstring(L"未知错误！") : msg.toStdWString();
}

std::wstring CHttpApi::checkData(int code, const QJsonObject& reply)
{
    // Checked first so that the server's own message wins over the complaint about missing data.
    std::wstring error = replyError(code, reply);
    if (!error.empty())
        return error;
    if (!hasDataObject(reply))
        return L"服务器返回缺少DATA数据!";
    return {};
}
