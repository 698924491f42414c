// The server list: which entry is chosen, and how each kind of reply is judged.

#include "network/http/HttpSettings.h"
#include "network/http/ServerList.h"
#include "tests/network/http/support/FilePeer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

namespace {

// Checks the server list at three depths: choosing among JSON entries, reading the fields of a
// single entry, and a whole request made to a local peer. The helper below builds the entries for
// the choice and request tests, leaving out the ip key altogether when it is given an empty one.
// The request tests share a fixture that scripts the peer's reply, makes the call and keeps the
// two chosen servers, so a test sets the reply first, then requests, then looks at the result and
// at what the peer was asked.
QJsonObject server(const QString& ip, int count)
{
    QJsonObject entry{{"serverId", ip + "-id"}, {"socketPort", 7000}, {"httpsPort", 8443}, {"count", count}};
    if (!ip.isEmpty())
        entry.insert("ip", ip);
    return entry;
}

TEST(ServerChoice, LowestCountWinsAndTheEarliestAmongEquals)
{
    struct Case
    {
        const char* name;
        QJsonArray entries;
        bool found;
        QString ip;
    };
    // With counts 7, 3, 3 the answer is b, because c only equals the lowest count and does not
    // displace it. In the third case the entry without ip has the lower count, 1 against 5, and
    // still gives way to b. Two entries at 9000000 yield the first, so a count that high does not
    // rule an entry out.
    const std::vector<Case> cases = {
        {"7,3,3", QJsonArray{server("a", 7), server("b", 3), server("c", 3)}, true, "b"},
        {"only entry lacks ip", QJsonArray{server("", 1)}, false, ""},
        {"entry without ip is only provisional", QJsonArray{server("", 1), server("b", 5)}, true, "b"},
        {"first entry at the default count", QJsonArray{server("a", 9000000), server("b", 9000000)}, true, "a"},
        {"empty array", QJsonArray{}, false, ""},
        {"not objects", QJsonArray{1, "x"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so an ip left by the case before cannot be mistaken for a
        // choice.
        CServerInfo chosen;
        EXPECT_EQ(readServerList(c.entries, chosen), c.found);
        EXPECT_EQ(QString::fromStdWString(chosen.ip), c.ip);
    }
}

TEST(ServerChoice, EntryFieldsAndNumbersSentAsStrings)
{
    CServerInfo info;
    serverInfoFromJson(QJsonObject{{"serverId", "s"}, {"version", "2"}, {"ip", "10.0.0.1"}, {"sslSocketPort", 1},
                           {"socketPort", "7000"}, {"websocketPort", 3}, {"httpPort", 4}, {"httpsPort", 5},
                           {"filePort", 6}, {"streamPort", 7}, {"count", 8}, {"resource", true}},
        info);
    EXPECT_EQ(info.serverId, L"s");
    EXPECT_EQ(info.version, L"2");
    EXPECT_EQ(info.ip, L"10.0.0.1");
    EXPECT_EQ(info.sslSocketPort, 1);
    EXPECT_EQ(info.socketPort, 0); // a port sent as text reads as 0
    EXPECT_EQ(info.websocketPort, 3);
    EXPECT_EQ(info.httpPort, 4);
    EXPECT_EQ(info.httpsPort, 5);
    EXPECT_EQ(info.filePort, 6);
    EXPECT_EQ(info.streamPort, 7);
    EXPECT_EQ(info.count, 8);
    // The JSON value true is read into a number here, as 1.
    EXPECT_EQ(info.resource, 1);
}

class ServerListRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no request is made to a peer
        // that did not start.
        ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
        CHttpSettings::reset();
        CHttpSettings::setCaFile(peer.caFile());
    }
    void TearDown() override { CHttpSettings::reset(); }

    void answer(const QByteArray& body) { peer.setConfig({{"ask", QJsonObject{{"body", QString::fromUtf8(body)}}}}); }

    // Passes the fixture's own message and resource to be filled, so a test reads the chosen
    // servers there after the call; the return value is the error text, empty on success.
    std::wstring request(bool& fatal)
    {
        return requestServerList(peer.host().toStdWString(), peer.port(), message, resource, fatal);
    }

    FilePeer peer;
    CServerInfo message;
    CServerInfo resource;
};

TEST_F(ServerListRequest, ChoosesTheLeastLoadedServers)
{
    const QJsonObject reply{{"code", "0000"},
        {"data", QJsonObject{{"message", QJsonArray{server("10.0.0.7", 7), server("10.0.0.3", 3), server("10.0.0.4", 3)}},
                     {"resource", QJsonArray{server("10.1.0.1", 2), server("10.1.0.2", 1)}}}}};
    // Bytes after the last "}" do not matter.
    answer(QJsonDocument(reply).toJson(QJsonDocument::Compact) + "\r\ntrailing bytes");
    // Starts at the opposite of the expected value, so the check below fails if the call leaves it
    // unset.
    bool fatal = true;
    EXPECT_EQ(request(fatal), L"");
    EXPECT_FALSE(fatal);
    EXPECT_EQ(message.ip, L"10.0.0.3");
    EXPECT_EQ(message.socketPort, 7000);
    EXPECT_EQ(resource.ip, L"10.1.0.2");

    const auto asked = peer.requestsTo("base/ask.do");
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject param = QJsonDocument::fromJson(asked[0]["query"].toObject()["param"].toString().toUtf8()).object();
    // QJsonObject returns its keys sorted, so this checks which keys were sent and not their
    // order.
    EXPECT_EQ(param.keys(), QStringList({"action", "data", "id", "type"}));
    EXPECT_EQ(param["action"].toString(), "request");
    EXPECT_EQ(param["type"].toString(), "listServer");
    EXPECT_EQ(param["data"].toObject(), QJsonObject({{"v", "1"}}));
    const QString id = param["id"].toString();
    // 32 hex digits and four hyphens make 36 characters; a UUID with braces would have 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    // The whole parameter travels percent-encoded: nothing but unreserved bytes.
    const QString raw = asked[0]["rawQuery"].toString();
    // %7B%22 is the encoded form of the opening brace and quote of the JSON text.
    EXPECT_TRUE(raw.startsWith("param=%7B%22"));
}

TEST_F(ServerListRequest, RepliesThatAreRefusedOrUnusable)
{
    const QString dataError = QStringLiteral("登录失败，服务器返回的服务列表数据错误！");
    struct Case
    {
        const char* name;
        QJsonObject reply;
        QString text;
        bool fatal;
    };
    // A usable list for the half of the reply that a case does not mean to break.
    const QJsonArray good{server("10.0.0.1", 1)};
    // Only a refusal carrying the server's own code and message is fatal, and its msg goes into
    // the text. The replies that cannot be used share one fixed text and leave fatal false.
    const std::vector<Case> cases = {
        {"server refusal", QJsonObject{{"code", "0401"}, {"msg", "账号停用"}}, "登录失败，账号停用", true},
        // No answer of the server's: tried again.
        {"code sent as a number", QJsonObject{{"code", 0}, {"data", QJsonObject{{"message", good}, {"resource", good}}}},
            dataError, false},
        {"no data", QJsonObject{{"code", "0000"}}, dataError, false},
        {"message without ip", QJsonObject{{"code", "0000"},
             {"data", QJsonObject{{"message", QJsonArray{server("", 1)}}, {"resource", good}}}}, dataError, false},
        {"no resource", QJsonObject{{"code", "0000"}, {"data", QJsonObject{{"message", good}}}}, dataError, false},
        {"resource not an array", QJsonObject{{"code", "0000"},
             {"data", QJsonObject{{"message", good}, {"resource", QJsonObject{}}}}}, dataError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(QJsonDocument(c.reply).toJson(QJsonDocument::Compact));
        bool fatal = !c.fatal;
        EXPECT_EQ(QString::fromStdWString(request(fatal)), c.text);
        EXPECT_EQ(fatal, c.fatal);
    }
}

TEST_F(ServerListRequest, UnreachableOrEmptyIsNotFatal)
{
    answer("");
    bool fatal = true;
    EXPECT_EQ(request(fatal), L"登录失败，无法请求服务器列表！");
    EXPECT_FALSE(fatal);

    // The connection is dropped for as many requests as the call is expected to make.
    peer.setConfig({{"dropFirst", QJsonObject{{"base/ask.do", 5}}}});
    fatal = true;
    EXPECT_EQ(request(fatal), L"登录失败，无法请求服务器列表！");
    EXPECT_FALSE(fatal);
    // One request for the empty reply and five for the dropped connections: an empty body is not
    // asked for again within the call, a lost connection is, up to the fifth attempt.
    EXPECT_EQ(peer.requestsTo("base/ask.do").size(), 1 + 5);
}

} // namespace
