/*
 * Asks the login host over HTTPS for its server list and picks one messaging and one resource
 * server from the reply. The request travels as percent-encoded JSON in the URL; the reply goes
 * from requestServerList to readServerListReply, which checks the envelope and hands each array to
 * readServerList. Failures come back as the text to show, with fatal telling a refusal by the
 * server from trouble that a later attempt may get past. No state is kept between calls.
 */
#include "network/http/ServerList.h"

#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"
#include "network/http/CurlLibrary.h"
#include "network/http/FileServerEndpoint.h"
#include "network/http/HttpClient.h"

#include <QJsonDocument>
#include <QUuid>

#include <vector>

namespace {

const wchar_t kUnreachable[] = L"登录失败，无法请求服务器列表！";
const wchar_t kBadList[] = L"登录失败，服务器返回的服务列表数据错误！";

std::wstring listRequestParameter()
{
    QJsonObject request;
    request.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    request.insert(QStringLiteral("type"), QStringLiteral("listServer"));
    request.insert(QStringLiteral("action"), QStringLiteral("request"));
    request.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("v"), QStringLiteral("1")}});
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)).toStdWString();
}

// A port sent as text, such as "443", gives 0, just as a missing one does; so does a number with a
// fraction.
int intOf(const QJsonObject& entry, const char* key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    return value.isDouble() ? value.toInt() : 0;
}

std::wstring textOf(const QJsonObject& entry, const char* key)
{
    return entry.value(QLatin1String(key)).toString().toStdWString();
}

} // namespace

void serverInfoFromJson(const QJsonObject& entry, CServerInfo& info)
{
    info.serverId = textOf(entry, "serverId");
    info.version = textOf(entry, "version");
    info.ip = textOf(entry, "ip");
    info.sslSocketPort = intOf(entry, "sslSocketPort");
    info.socketPort = intOf(entry, "socketPort");
    info.websocketPort = intOf(entry, "websocketPort");
    info.httpPort = intOf(entry, "httpPort");
    info.httpsPort = intOf(entry, "httpsPort");
    info.filePort = intOf(entry, "filePort");
    info.streamPort = intOf(entry, "streamPort");
    info.count = intOf(entry, "count");
    // Only JSON true gives 1; a number or a text counts as 0.
    info.resource = entry.value(QStringLiteral("resource")).toBool() ? 1 : 0;
}

bool readServerList(const QJsonArray& entries, CServerInfo& chosen)
{
    std::vector<CServerInfo> servers;
    servers.reserve(static_cast<std::size_t>(entries.size()));
    for (const QJsonValue& entry : entries) {
        CServerInfo info;
        serverInfoFromJson(entry.toObject(), info);
        servers.push_back(info);
    }
    CServerInfo best;
    for (const CServerInfo& server : servers) {
        if (best.count > server.count || best.ip.empty())
            best = server;
    }
    if (best.ip.empty())
        return false;
    // The caller's server is written only here, so a false return leaves it as it was.
    chosen.assign(best);
    return true;
}

void prepareServerListRequest()
{
    curlLibrary();
    prepareRedaction();
}

std::wstring requestServerList(const std::wstring& host, int port, CServerInfo& messageServer,
    CServerInfo& resourceServer, bool& fatal, const std::atomic<bool>* cancel)
{
    // Cleared before anything can fail, so the early return for an unreachable host does not hand
    // back the caller's old value.
    fatal = false;
    const std::wstring url = L"https://" + host + L":" + std::to_wstring(port) + L"/base/ask.do?param="
        + percentEncode(listRequestParameter());
    CHttpClient client;
    client.setCancelToken(cancel);
    std::wstring replyText;
    const int status = client.getAnswer(url, replyText);
    // Redaction runs on the full reply before it is cut to 2048 characters; cutting first could
    // leave half a secret that the redaction no longer recognises.
    const QString loggedUrl = redactSecrets(QString::fromStdWString(url));
    // A reply that is no list may be long and hold anything: its start is enough.
    const QString loggedReply = redactSecrets(QString::fromStdWString(replyText)).left(2048);
    writeLogQ(QStringLiteral("请求服务列表"), loggedUrl);
    writeLogQ(QStringLiteral("获取服务列表"), loggedReply);
    writeLogQ(QStringLiteral("获取服务列表code"), QString::number(status));
    // A server that failed (an HTTP error, a reply cut short or too long)
    // may be repaired: only its own word ends the login for good.
    if (status != 0 || replyText.empty()) {
        writeErrorLogQ(QStringLiteral("请求服务列表失败"), loggedUrl + QStringLiteral(" --- ") + loggedReply);
        return kUnreachable;
    }

    const std::wstring error = readServerListReply(replyText, messageServer, resourceServer, fatal);
    // A fatal refusal stays out of the error log; the reply is already in the ordinary log.
    if (!error.empty() && !fatal)
        writeErrorLogQ(QStringLiteral("服务列表错误"), loggedReply);
    return error;
}

std::wstring readServerListReply(
    const std::wstring& replyText, CServerInfo& messageServer, CServerInfo& resourceServer, bool& fatal)
{
    fatal = false;
    const QJsonObject reply = parseJsonObject(replyText);
    const QJsonValue code = reply.value(QStringLiteral("code"));
    // The code must be a JSON string: "0000" passes, while the number 0 counts as a damaged list
    // and is not fatal.
    if (!code.isString())
        return kBadList;
    // Code "0001" with msg "x" sets fatal and returns 登录失败，x; without a text msg the ending is
    // 未知错误！ instead.
    if (code.toString() != QLatin1String("0000")) {
        fatal = true;
        const QJsonValue msg = reply.value(QStringLiteral("msg"));
        const QString text = msg.isString() ? msg.toString() : QStringLiteral("未知错误！");
        return L"登录失败，" + text.toStdWString();
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject())
        return kBadList;
    const QJsonValue messages = data.toObject().value(QStringLiteral("message"));
    if (!messages.isArray() || !readServerList(messages.toArray(), messageServer))
        return kBadList;
    // The messaging server is already filled in when the resource list is checked, so an error
    // return can leave it changed: go by the returned text.
    const QJsonValue resources = data.toObject().value(QStringLiteral("resource"));
    if (!resources.isArray() || !readServerList(resources.toArray(), resourceServer))
        return kBadList;
    return {};
}
