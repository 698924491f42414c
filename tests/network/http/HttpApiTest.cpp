// REST addresses, reply checks, and what a request leaves in the log.

#include "foundation/Log.h"
#include "network/http/HttpApi.h"
#include "network/http/HttpSettings.h"
#include "tests/network/http/support/FilePeer.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

// Fixed answers for the address builder. The ticket holds a space and a slash and the token a plus
// sign, characters that must be escaped in a query, so a missed encoding shows in the expected
// addresses. Tests change app and token directly.
class Context : public IRestContext
{
public:
    std::wstring appUrl() const override { return app; }
    std::wstring ticket() const override { return L"t k/1"; }
    std::wstring deviceId() const override { return L"AA-BB"; }
    std::wstring cloudHost() const override { return L"h"; }
    int cloudPort() const override { return 8080; }
    std::wstring cloudAccessToken() const override { return token; }
    std::wstring app = L"apps.example/root";
    std::wstring token = L"tok+en";
};

// Points the cloud-disk addresses at an HTTPS peer on this machine; the port must be set before an
// address is built.
class HttpsContext : public Context
{
public:
    std::wstring cloudHost() const override { return L"127.0.0.1"; }
    int cloudPort() const override { return port; }
    std::wstring cloudScheme() const override { return L"https"; }
    int port = 0;
};

TEST(RestAddresses, TicketAndAccessTokenUrls)
{
    Context context;
    CHttpApi api(&context);
    EXPECT_EQ(api.ticketUrlPath(L"api/v2/auth/sign_in"),
        L"http://apps.example/root/api/v2/auth/sign_in?ticket=t%20k%2F1&mac=AA-BB&from=pc&refDeptId=");
    // The path already has a query, so the ticket joins it with & and not with a second question
    // mark.
    EXPECT_EQ(api.ticketUrlQuery(L"list.do?page=2", L"D 1"),
        L"http://apps.example/root/list.do?page=2&ticket=t%20k%2F1&mac=AA-BB&from=pc&refDeptId=D%201");
    // Extra parameters follow the fixed ones in key order, whatever order they are given in: b
    // then a comes out as a=1%20%2F&b=2. An empty department still leaves its name in the address.
    EXPECT_EQ(api.ticketUrl(L"x", L"", {{L"b", L"2"}, {L"a", L"1 /"}}),
        L"http://apps.example/root/x?ticket=t%20k%2F1&mac=AA-BB&from=pc&refDeptId=&a=1%20%2F&b=2");
    // Changed after the API object was built, so the context must be asked on each call. A scheme
    // already in the address is kept, and its trailing slash is not doubled.
    context.app = L"https://apps.example/";
    EXPECT_EQ(api.ticketUrlPath(L"p"), L"https://apps.example/p?ticket=t%20k%2F1&mac=AA-BB&from=pc&refDeptId=");
    // The plus sign must become %2B, since servers commonly read a bare one in a query as a space.
    EXPECT_EQ(api.accessTokenUrl(L"base/authorize.do?action=list", {}),
        L"http://h:8080/base/authorize.do?action=list&accessToken=tok%2Ben");
    EXPECT_EQ(api.accessTokenUrl(L"f", {{L"n", L"a&b"}}), L"http://h:8080/f?accessToken=tok%2Ben&n=a%26b");
}

TEST(RestReplies, ErrorsAndDataChecks)
{
    struct Case
    {
        const char* name;
        int code;
        QJsonObject reply;
        std::wstring error;
        std::wstring dataError;
    };
    // A transport code other than 0 outweighs a good reply: 7 with "0000" is still a communication
    // error. For a good reply the data must be an object; an empty one passes, but an array or
    // null is reported as missing data.
    const std::vector<Case> cases = {
        {"transport", 7, QJsonObject{{"code", "0000"}, {"data", QJsonObject{}}}, L"通讯错误!", L"通讯错误!"},
        {"refusal with msg", 0, QJsonObject{{"code", "0001"}, {"msg", "无权限"}}, L"无权限", L"无权限"},
        {"refusal without msg", 0, QJsonObject{{"code", "0001"}}, L"未知错误！", L"未知错误！"},
        {"not json", 0, QJsonObject{}, L"未知错误！", L"未知错误！"},
        {"good, data array", 0, QJsonObject{{"code", "0000"}, {"data", QJsonArray{}}}, L"",
            L"服务器返回缺少DATA数据!"},
        {"good, empty data", 0, QJsonObject{{"code", "0000"}, {"data", QJsonObject{}}}, L"", L""},
        {"good, null data", 0, QJsonObject{{"code", "0000"}, {"data", QJsonValue()}}, L"",
            L"服务器返回缺少DATA数据!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CHttpApi::replyError(c.code, c.reply), c.error);
        EXPECT_EQ(CHttpApi::checkData(c.code, c.reply), c.dataError);
    }
}

QString readLogs(const QString& root)
{
    // Lines still waiting to be written would be missed by the reading below, and a leak could go
    // unseen.
    flushLogs();
    QString all;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

TEST(RestRequest, LogsNeitherTicketNorToken)
{
    FilePeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
    CHttpSettings::setCaFile(peer.caFile());
    QTemporaryDir logs;
    processLevelLog().setLogDir(logs.path().toStdWString());

    // The cloud-disk sign-in answers with the token; both the address and the
    // reply carry secrets.
    ASSERT_TRUE(peer.putFile("signin", "{\"accessToken\":\"SECRET-TOKEN-42\"}"));
    HttpsContext context;
    // Both kinds of address lead to the same peer: ticket addresses through app, token addresses
    // through the port.
    context.app = peer.baseUrl().toStdWString();
    context.port = peer.port();
    context.token = L"SECRET-TOKEN-42";
    CHttpApi api(&context);
    std::wstring reply;
    // Here the token is in the address as well as in the reply, so either one being logged in full
    // would fail the test.
    EXPECT_EQ(api.request(api.accessTokenUrl(L"base/download.do", {{L"id", L"signin"}}), reply), 0);
    EXPECT_EQ(reply, L"{\"accessToken\":\"SECRET-TOKEN-42\"}");
    EXPECT_EQ(api.request(api.ticketUrlPath(L"base/download.do?id=signin"), reply), 0);
    EXPECT_EQ(peer.requestsTo("base/download.do").size(), 2);

    const QString logged = readLogs(logs.path());
    // Proves that the requests were logged at all; with an empty log the two checks after it would
    // pass without meaning anything.
    EXPECT_TRUE(logged.contains(QStringLiteral("请求"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("SECRET-TOKEN-42"))) << logged.toStdString();
    // The ticket is looked for in its encoded form, as that is how it stands in the address.
    EXPECT_FALSE(logged.contains(QStringLiteral("t%20k%2F1"))) << logged.toStdString();
    // The log and the settings outlast this test, but its directory and its peer do not.
    processLevelLog().setLogDir(std::wstring());
    CHttpSettings::reset();
}

} // namespace
