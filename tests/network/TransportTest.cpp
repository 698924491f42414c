#include "tests/network/support/TransportFixture.h"

#include "network/SessionCipher.h"
#include "tests/support/WaitLimit.h"

#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>

namespace {

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The peer's record of one line, by its "seq".
QJsonObject recordAt(MessagingPeer& peer, int seq)
{
    const QList<QJsonObject> records = peer.records(seq);
    return records.isEmpty() ? QJsonObject() : records.first();
}

} // namespace

using Event = RecordingService::Event;

TEST_F(TransportFixture, KeyExchangeThenEncipheredRequestsAcksAndKeepAlives)
{
    ASSERT_TRUE(peer.reply("login", json(R"({"code":"0000","msg":"","data":{"ticket":"T-secret-ticket"}})")));
    connectAndExchangeKey();

    // What the peer saw so far: the key request in plain text.
    QJsonObject first = recordAt(peer, 0);
    EXPECT_FALSE(first.value("enciphered").toBool());
    EXPECT_EQ(first.value("json").toObject().value("type").toString(), QStringLiteral("encryptKey"));
    EXPECT_EQ(first.value("json").toObject().value("action").toString(), QStringLiteral("request"));

    // The first request after the key is enciphered; its reply is matched
    // to it while the request is still in flight.
    QJsonObject login = CBusinessBase::makeEnvelope(ActionCode::login);
    login.insert("data", QJsonObject{{"loginId", "zhang"}, {"password", "pw-very-secret"}});
    queue.push(login);
    const QString loginId = login.value("id").toString();
    ASSERT_TRUE(service.waitForReply(loginId));
    QJsonObject sent = recordAt(peer, 1);
    EXPECT_TRUE(sent.value("enciphered").toBool()) << compact(sent).toStdString();
    EXPECT_EQ(sent.value("json").toObject(), login);
    for (const Event& e : service.events()) {
        if (e.kind == Event::Response && e.object.value("id").toString() == loginId) {
            EXPECT_TRUE(e.requestInFlight);
            EXPECT_EQ(CBusinessBase::replyData(e.object, "ticket").toString(), QStringLiteral("T-secret-ticket"));
        }
    }
    drainBus();
    EXPECT_TRUE(queue.findRequest(loginId.toStdWString()).isEmpty());

    // A server request is acknowledged at once, byte for byte, enciphered.
    ASSERT_TRUE(peer.push(json(R"({"action":"request","id":"a1","type":"kick","data":{}})")));
    ASSERT_TRUE(peer.waitForLines(3));
    QJsonObject ack = recordAt(peer, 2);
    EXPECT_TRUE(ack.value("enciphered").toBool());
    EXPECT_EQ(ack.value("plain").toString(), QStringLiteral(R"({"action":"response","code":"0000","id":"a1","type":"kick"})"));
    ASSERT_TRUE(service.waitForRequest("a1"));

    // A keep-alive is answered with a bare CR LF even with a key set.
    ASSERT_TRUE(peer.keepAlive());
    ASSERT_TRUE(peer.waitForLines(4));
    QJsonObject keepAlive = recordAt(peer, 3);
    EXPECT_EQ(keepAlive.value("kind").toString(), QStringLiteral("keepalive"));
    EXPECT_EQ(keepAlive.value("raw").toString(), QString());

    // "Request" written otherwise, or a request without id, is handled by
    // the services but not acknowledged.
    ASSERT_TRUE(peer.push(json(R"({"action":"Request","id":"a2","type":"kick"})")));
    ASSERT_TRUE(peer.push(json(R"({"action":"request","type":"kick","data":{"n":3}})")));
    ASSERT_TRUE(peer.push(json(R"({"action":"request","id":"a4","type":"message"})")));
    ASSERT_TRUE(service.waitForRequest("a4"));
    ASSERT_TRUE(peer.waitForLines(5));
    const QList<QJsonObject> later = peer.records(4);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].value("json").toObject().value("id").toString(), QStringLiteral("a4"));
    EXPECT_TRUE(service.waitForRequest("a2"));
    EXPECT_EQ(service.count(Event::Request), 4);

    // Nothing secret reached the log, though every line was logged.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("发送:")));
    EXPECT_TRUE(log.contains(QStringLiteral("接收:")));
    EXPECT_FALSE(log.contains(QStringLiteral("pw-very-secret")));
    EXPECT_FALSE(log.contains(QStringLiteral("T-secret-ticket")));
    EXPECT_FALSE(log.contains(MessagingPeer::defaultKey()));
    // Nor the cipher text of the line that carried the password.
    EXPECT_FALSE(log.contains(sent.value("raw").toString()));
}

TEST_F(TransportFixture, AnUnansweredRequestTimesOutAsTheClientsOwnReply)
{
    std::atomic<qint64> clockMs{0};
    watch.setClock([&clockMs] { return clockMs.load(); });
    watch.setTimings(CMessageTimeOut::kDefaultTimeOutMs, 5);
    connectAndExchangeKey();

    QJsonObject request = CBusinessBase::makeEnvelope(ActionCode::getUser);
    request.insert("data", QJsonObject{{"userId", "u1"}});
    queue.push(request); // the peer has no rule for it: it stays silent
    ASSERT_TRUE(peer.waitForLines(2));
    const QString id = request.value("id").toString();

    clockMs += 20001;
    ASSERT_TRUE(service.waitForReply(id));
    for (const Event& e : service.events()) {
        if (e.kind == Event::Response && e.object.value("id").toString() == id) {
            EXPECT_EQ(compact(e.object), QStringLiteral(R"({"action":"response","code":"7788","id":")") + id
                                             + QStringLiteral(R"(","msg":"请求超时","type":"getUser"})"));
            EXPECT_TRUE(e.requestInFlight);
        }
    }
    drainBus();
    EXPECT_TRUE(queue.findRequest(id.toStdWString()).isEmpty());
    EXPECT_EQ(watch.watchedCount(), 0);
}

TEST_F(TransportFixture, ALineCutByADroppedConnectionIsNotGluedToTheNextConnection)
{
    connectToPeer();
    // Half a line, then the peer closes the connection.
    ASSERT_TRUE(peer.sendRaw(R"({"action":"request","id":"half","type":"ki)"));
    ASSERT_TRUE(peer.drop());
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));

    // The rest of it on the next connection is a line of its own, which
    // cannot be read: that connection ends at it.
    connectToPeer();
    ASSERT_TRUE(peer.sendRaw(R"(ck"}garbage)" "\r\n"));
    ASSERT_TRUE(service.waitUntil([](const std::vector<Event>& events) {
        return std::count_if(events.begin(), events.end(), [](const Event& e) {
                   return e.kind == Event::State && e.state == BusinessNotifyKind::ConnectionLost;
               }) >= 2;
    }));
    drainBus();
    EXPECT_EQ(service.count(Event::Request, "half"), 0);
    EXPECT_EQ(service.stateCount(BusinessNotifyKind::Connected), 2);
}

TEST_F(TransportFixture, ANewConnectionStartsWithoutTheOldSessionKey)
{
    connectAndExchangeKey();
    // The server goes away; nobody but the connection itself sees the next
    // connection start.
    ASSERT_TRUE(peer.drop());
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    connectToPeer();
    EXPECT_FALSE(connection.hasSessionKey());

    // The first line of the new connection (its key request) goes out in
    // plain text, not under the old connection's key.
    const int before = peer.records().size();
    QJsonObject request = CBusinessBase::makeEnvelope(ActionCode::encryptKey);
    queue.push(request);
    ASSERT_TRUE(service.waitForReply(request.value("id").toString()));
    const QJsonObject sent = recordAt(peer, before);
    EXPECT_FALSE(sent.value("enciphered").toBool()) << compact(sent).toStdString();
    EXPECT_EQ(sent.value("json").toObject().value("id").toString(), request.value("id").toString());
}

// The start of a connection as the reader thread makes it, reachable here.
class StartingConnection : public CCommunication {
public:
    using CCommunication::CCommunication;
    using CCommunication::onConnectionStarting;
};

TEST(CommunicationTest, AKeyArrivingLateFromTheOldConnectionIsForgottenWhenTheNextStarts)
{
    // A key reply of the old connection applied after the new connect was
    // asked for, but before its reader began: the connection object itself
    // drops it, whoever its callers are.
    StartingConnection connection(nullptr);
    ASSERT_TRUE(connection.setSessionKey(MessagingPeer::defaultKey().toStdWString()));
    connection.onConnectionStarting();
    EXPECT_FALSE(connection.hasSessionKey());
}

TEST_F(TransportFixture, TheAnswersOfOneChunkLeaveInLineOrderAndLongPeerLinesAreLoggedCut)
{
    connectAndExchangeKey();
    const std::string key = MessagingPeer::defaultKey().toStdString();
    // Two requests around a keep-alive, and a request whose text runs to
    // 10,000 bytes with control characters in it, sent in one write.
    const std::string big = R"({"action":"request","id":"c3","type":"message","data":{"txt":")"
        + std::string(10000, 'w') + R"("}})";
    QByteArray chunk;
    chunk += QByteArray::fromStdString(desEncryptBase64(R"({"action":"request","id":"c1","type":"kick"})", key));
    chunk += "\r\n\r\n";
    chunk += QByteArray::fromStdString(desEncryptBase64(R"({"action":"request","id":"c2","type":"kick"})", key));
    chunk += "\r\n";
    chunk += QByteArray::fromStdString(desEncryptBase64(big, key)) + "\r\n";
    chunk += QByteArray::fromStdString(desEncryptBase64("{\"raw\":\"\x01\x1b[2J\x7f\"}", key)) + "\r\n";
    const int before = peer.records().size();
    ASSERT_TRUE(peer.sendRaw(chunk));
    ASSERT_TRUE(service.waitForRequest("c3"));
    ASSERT_TRUE(peer.waitForLines(before + 4));

    QStringList answers;
    for (const QJsonObject& record : peer.records(before)) {
        if (record.value("kind").toString() == QStringLiteral("keepalive"))
            answers << QStringLiteral("keepalive");
        else
            answers << record.value("json").toObject().value("id").toString();
    }
    EXPECT_EQ(answers, QStringList({"c1", "keepalive", "c2", "c3"}));
    EXPECT_EQ(service.count(Event::Request, "c1"), 1);
    EXPECT_EQ(service.count(Event::Request, "c2"), 1);

    const QString log = logText();
    EXPECT_FALSE(log.contains(QString(4200, 'w')));
    EXPECT_TRUE(log.contains(QString(4000, 'w')));
    EXPECT_TRUE(log.contains(QStringLiteral("(%1 bytes)").arg(big.size())));
    EXPECT_TRUE(log.contains(QStringLiteral("\\x01\\x1B[2J\\x7F"))) << "control bytes are escaped";
    EXPECT_FALSE(log.contains(QChar(0x1b)));
}

TEST_F(TransportFixture, ALineBeyondTheLimitClosesTheConnectionAtOnce)
{
    connection.setMaxLineBytes(1024);
    connectToPeer();
    // Unfinished and already over the limit: the connection closes without
    // waiting for the line's end, which may never come.
    ASSERT_TRUE(peer.sendRaw(QByteArray(2048, 'x')));
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    ASSERT_TRUE(peer.waitForEnded(1));
    EXPECT_FALSE(connection.isConnected());

    // A complete overlong line in one piece with a request behind it: the
    // request is still handed on, then the connection closes.
    connectToPeer();
    ASSERT_TRUE(peer.sendRaw(QByteArray(3000, 'y') + "\r\n" + R"({"action":"request","id":"behind","type":"kick"})" + "\r\n"));
    ASSERT_TRUE(service.waitForRequest("behind"));
    ASSERT_TRUE(peer.waitForEnded(2));
    ASSERT_TRUE(service.waitUntil([](const std::vector<Event>& events) {
        return std::count_if(events.begin(), events.end(), [](const Event& e) {
                   return e.kind == Event::State && e.state == BusinessNotifyKind::ConnectionLost;
               }) >= 2;
    }));
    const QString errors = logText(QStringLiteral("error.log"));
    EXPECT_EQ(errors.count(QStringLiteral("一行超过1024字节，关闭连接")), 2) << errors.toStdString();
}

TEST_F(TransportFixture, SilenceBeyondTheLimitClosesTheConnection)
{
    SocketTimings limits;
    limits.silenceMs = 200;
    connection.setTimings(limits);
    connectToPeer();
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    EXPECT_FALSE(connection.isConnected());
}

TEST_F(TransportFixture, ARefusedConnectionReportsConnectionLost)
{
    // A port that was just free: bound, never listened on, closed again.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    connection.connectServer(L"127.0.0.1", port);
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    EXPECT_EQ(connection.state(), SocketState::ConnectFailed);
    EXPECT_EQ(service.stateCount(BusinessNotifyKind::Connected), 0);
}

TEST_F(TransportFixture, AnUnusableKeyFailsTheWriteInsteadOfSendingPlainText)
{
    connectToPeer();
    EXPECT_FALSE(connection.setSessionKey(L"short"));
    EXPECT_FALSE(connection.send(LR"({"action":"request","id":"q1","type":"login","data":{"password":"pw"}})"));
    EXPECT_TRUE(connection.keepAlive()); // a bare CR LF carries nothing
    ASSERT_TRUE(peer.waitForLines(1));
    const QList<QJsonObject> records = peer.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].value("kind").toString(), QStringLiteral("keepalive"));

    // Disconnecting clears the key: the next connection starts in plain text.
    connection.disconnect();
    EXPECT_FALSE(connection.hasSessionKey());
}

TEST_F(TransportFixture, NothingIsWrittenOnceADisconnectIsAskedFor)
{
    connectAndExchangeKey();
    ASSERT_TRUE(peer.waitForLines(1));
    // The key is gone at once, but the socket closes a moment later: a line
    // written in between must not leave in plain text.
    connection.disconnect();
    EXPECT_FALSE(connection.send(LR"({"action":"request","id":"q9","type":"message","data":{"txt":"private"}})"));
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    const QList<QJsonObject> records = peer.records();
    ASSERT_EQ(records.size(), 1); // the key request only
    EXPECT_EQ(records[0].value("json").toObject().value("type").toString(), QStringLiteral("encryptKey"));
}

TEST_F(TransportFixture, TheSideChannelSendsTheEnvelopeEncodedOnOneLine)
{
    std::wstring seenUrl;
    connection.setHttpServer(L"127.0.0.1", 8443);
    connection.setTicket(L"t&k", L"00:11");
    connection.setHttpGet([&seenUrl](const std::wstring& url, std::wstring& reply) {
        seenUrl = url;
        reply = LR"({"code":"0000","data":{}})";
        return 0;
    });
    std::wstring reply;
    ASSERT_TRUE(connection.ask(L"{\"a\":\n\"b c/\"}", reply));
    EXPECT_EQ(seenUrl, L"https://127.0.0.1:8443/base/ask.do?ticket=t%26k&mac=00%3A11&param="
                       L"%7B%22a%22%3A%22b%20c%2F%22%7D");
    EXPECT_EQ(reply, LR"({"code":"0000","data":{}})");
    EXPECT_FALSE(logText().contains(QStringLiteral("t%26k")));

    connection.setHttpGet([](const std::wstring&, std::wstring&) { return 7; });
    EXPECT_FALSE(connection.ask(L"{}", reply));
}

TEST_F(TransportFixture, ShuttingDownRightAfterAConnectEndsTheReader)
{
    // The reader may not have begun yet when the shutdown comes: it must
    // not connect and then wait for a close that was asked for before it ran.
    for (int i = 0; i < 50; ++i) {
        CCommunication early(&bus);
        auto done = std::async(std::launch::async, [this, &early] {
            early.connectServer(peer.host().toStdWString(), peer.port());
            early.shutdown();
        });
        const bool ended = done.wait_for(velta_test::waitLimit(std::chrono::seconds(5))) == std::future_status::ready;
        if (!ended)
            peer.drop(); // frees the stuck reader, so the test can fail rather than hang
        done.wait();
        ASSERT_TRUE(ended) << "attempt " << i;
        EXPECT_EQ(early.runningCount(), 0);
    }
}

TEST_F(TransportFixture, ADisconnectRightAfterAConnectIsNotLost)
{
    // The logout may come while the reader of the last connect has not yet
    // begun: the reader must not connect and stay connected all the same.
    for (int i = 0; i < 50; ++i) {
        CCommunication early(&bus);
        early.setIdleLinger(0); // the ended reader leaves at once
        early.connectServer(peer.host().toStdWString(), peer.port());
        early.disconnect();
        velta_test::pollUntil([&] { return early.runningCount() == 0; }, 10000);
        ASSERT_EQ(early.runningCount(), 0) << "attempt " << i;
        EXPECT_FALSE(early.isConnected());
    }
}

TEST_F(TransportFixture, AConnectWhileConnectedClosesAndConnectsAgain)
{
    connectToPeer();
    connection.connectServer(peer.host().toStdWString(), peer.port());
    ASSERT_TRUE(peer.waitForConnections(2));
    ASSERT_TRUE(service.waitUntil([](const std::vector<Event>& events) {
        int lost = 0, connected = 0;
        for (const Event& e : events) {
            lost += e.kind == Event::State && e.state == BusinessNotifyKind::ConnectionLost;
            connected += e.kind == Event::State && e.state == BusinessNotifyKind::Connected;
        }
        return lost == 1 && connected == 2;
    }));
    EXPECT_TRUE(connection.isConnected());
}
