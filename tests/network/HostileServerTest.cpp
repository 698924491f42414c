// A hostile or broken server against the real transport (connection, bus,
// send queue): zero bytes, ill-formed UTF-8, a flood of keep-alive lines and
// a burst of pushes. Every well-formed push is acknowledged and handed to
// the services, every bad line costs only itself, and the log stays small.
#include "tests/network/support/TransportFixture.h"

#include "network/SessionCipher.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

namespace {

std::string enciphered(const std::string& plain)
{
    return desEncryptBase64(plain, MessagingPeer::defaultKey().toStdString()) + "\r\n";
}

std::string push(const std::string& id, const std::string& text)
{
    return R"({"action":"request","id":")" + id + R"(","type":"message","data":{"txt":")" + text + R"("}})";
}

qint64 folderBytes(const QString& path)
{
    flushLogs();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return velta_test::pollUntil(done, timeoutMs);
}

// The ids the peer saw acknowledged.
std::set<QString> acknowledged(MessagingPeer& peer)
{
    std::set<QString> ids;
    for (const QJsonObject& object : peer.receivedObjects()) {
        if (object.value("action").toString() == QLatin1String("response"))
            ids.insert(object.value("id").toString());
    }
    return ids;
}

} // namespace

using Event = RecordingService::Event;

TEST_F(TransportFixture, AZeroByteOrABadLineCostsOnlyItsOwnLine)
{
    connectAndExchangeKey();
    // One read: good pushes around a line of zero bytes, a push with a zero
    // byte inside its cipher text, a line that deciphers to no JSON but
    // names an id, and an undecipherable line.
    std::string chunk = enciphered(push("z1", "before"));
    chunk += std::string("\0\0\0\r\n", 5);
    std::string spoiled = enciphered(push("z2", "spoiled"));
    spoiled[10] = '\0';
    chunk += spoiled;
    chunk += enciphered(push("z3", "between"));
    chunk += enciphered(R"({"action":"request","id":"z4","type":"message","data":{"txt":"cut off)");
    chunk += "!!not cipher text!!\r\n";
    for (int i = 5; i <= 11; ++i)
        chunk += enciphered(push("z" + std::to_string(i), "after"));
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(chunk)));

    ASSERT_TRUE(service.waitForRequest("z11"));
    drainBus();
    for (const char* id : {"z1", "z3", "z5", "z6", "z7", "z8", "z9", "z10", "z11"})
        EXPECT_EQ(service.count(Event::Request, id), 1) << id;
    EXPECT_EQ(service.count(Event::Request, "z2"), 0);
    EXPECT_EQ(service.count(Event::Request, "z4"), 0);
    ASSERT_TRUE(peer.waitForLines(1 + 9)); // the key request, nine acknowledgements
    const std::set<QString> acks = acknowledged(peer);
    for (const char* id : {"z1", "z3", "z5", "z11"})
        EXPECT_TRUE(acks.count(id)) << id;
    EXPECT_TRUE(connection.isConnected());

    // Every dropped line left a trace; the one that named its id is an error.
    const QString info = logText();
    EXPECT_EQ(info.count(QStringLiteral("无法读取:dropped a line holding a zero byte")), 2) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("无法解密:!!not cipher text!!")));
    const QString errors = logText(QStringLiteral("error.log"));
    EXPECT_TRUE(errors.contains(QStringLiteral("dropped the line of id z4 (no JSON object)"))) << errors.toStdString();
}

TEST_F(TransportFixture, ZeroBytesBetweenLinesSpoilNoLine)
{
    connectAndExchangeKey();
    // Zero bytes after a line's CR LF, and a read of zero bytes alone: they
    // belong to no line, so the push that follows them is read as usual.
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(enciphered(push("b1", "first")) + std::string("\0\0", 2)
                                                       + enciphered(push("b2", "second")))));
    ASSERT_TRUE(service.waitForRequest("b2"));
    ASSERT_TRUE(peer.sendRaw(QByteArray("\0", 1)));
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(enciphered(push("b3", "third")))));
    ASSERT_TRUE(service.waitForRequest("b3"));
    drainBus();
    for (const char* id : {"b1", "b2", "b3"})
        EXPECT_EQ(service.count(Event::Request, id), 1) << id;
    ASSERT_TRUE(peer.waitForLines(1 + 3));
    const std::set<QString> acks = acknowledged(peer);
    for (const char* id : {"b1", "b2", "b3"})
        EXPECT_TRUE(acks.count(id)) << id;
}

TEST_F(TransportFixture, EveryDroppedLineThatNamesAnIdIsAnError)
{
    connectAndExchangeKey();
    // More bad lines than are logged in full in a minute: the garbage is
    // summed up, but each line that names an id keeps its own error line.
    std::string chunk;
    for (int i = 0; i < 30; ++i)
        chunk += "!!garbage " + std::to_string(i) + "!!\r\n";
    for (int i = 0; i < 5; ++i)
        chunk += enciphered(R"({"action":"request","id":"bad)" + std::to_string(i) + R"(","type":"message","data":{)");
    // Heads that read well, bodies that do not: acknowledged, then
    // dropped by the dispatcher, each with its id.
    for (int i = 0; i < 25; ++i)
        chunk += enciphered(R"({"action":"request","id":"head)" + std::to_string(i) + R"(","type":"message","data" 1})");
    chunk += enciphered(push("last", "good"));
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(chunk)));
    ASSERT_TRUE(service.waitForRequest("last"));
    drainBus();
    const QString errors = logText(QStringLiteral("error.log"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(errors.contains(QStringLiteral("dropped the line of id bad%1 ").arg(i))) << i << errors.toStdString();
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(errors.contains(QStringLiteral("dropped the line of id head%1 ").arg(i))) << i << errors.toStdString();
}

TEST_F(TransportFixture, AnIllFormedUtf8PushIsReadWithReplacementCharactersAndAcknowledged)
{
    connectAndExchangeKey();
    // A stray continuation byte, a cut sequence, an overlong slash and a
    // surrogate, in a push and in a plain line.
    const std::string bad = "ok\x80|\xE4\xBD|\xC0\xAF|\xED\xA0\x80|好";
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(enciphered(push("u1", bad)) + push("u2", bad) + "\r\n")));
    ASSERT_TRUE(service.waitForRequest("u2"));
    for (const Event& e : service.events()) {
        if (e.kind != Event::Request)
            continue;
        const QString text = e.object.value("data").toObject().value("txt").toString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("ok\uFFFD|"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("|好"))) << text.toStdString();
    }
    EXPECT_EQ(service.count(Event::Request), 2);
    ASSERT_TRUE(peer.waitForLines(3));
    const std::set<QString> acks = acknowledged(peer);
    EXPECT_TRUE(acks.count("u1") && acks.count("u2"));
    EXPECT_TRUE(logText().contains(QStringLiteral("replacement characters: id u1")));
}

TEST_F(TransportFixture, AFloodOfKeepAlivesAndABurstAreAnsweredWithABoundedLog)
{
    connectAndExchangeKey();
    ASSERT_TRUE(peer.command({{"cmd", "countKeepalives"}, {"on", true}}));
    const qint64 logBefore = folderBytes(logDir.path());

    // 20 MB of bare CR LF (ten million keep-alive lines), then 10,000
    // pushes, each waiting in the peer's outbox for its acknowledgement.
    constexpr int kFlood = 10 * 1000 * 1000;
    constexpr int kBurst = 10000;
    QJsonObject answer;
    ASSERT_TRUE(peer.command({{"cmd", "raw"}, {"text", "\r\n"}, {"repeat", kFlood}}, &answer, 60000));
    const QJsonObject envelope{{"type", "message"}, {"action", "request"},
                               {"data", QJsonObject{{"fromId", "u-1"}, {"time", 1700000000000.0},
                                                    {"message", QJsonObject{{"txt", QStringLiteral("压测消息")}}}}}};
    ASSERT_TRUE(peer.command({{"cmd", "burst"}, {"count", kBurst}, {"envelope", envelope}, {"prefix", "h"},
                              {"outbox", true}},
                             &answer, 60000));

    ASSERT_TRUE(service.waitUntil(
        [&](const std::vector<Event>& events) {
            return std::count_if(events.begin(), events.end(),
                                 [](const Event& e) { return e.kind == Event::Request; })
                >= kBurst;
        },
        120000));
    drainBus();
    std::set<QString> dispatched;
    for (const Event& e : service.events()) {
        if (e.kind == Event::Request)
            dispatched.insert(e.object.value("id").toString());
    }
    EXPECT_EQ(dispatched.size(), size_t(kBurst));
    EXPECT_TRUE(dispatched.count("h0") && dispatched.count("h9999"));

    // Every push acknowledged, every keep-alive answered.
    QJsonObject outbox;
    const bool allAcked = waitUntil(
        [&] {
            return peer.command({{"cmd", "outbox"}}, &outbox) && outbox.value("pending").toInt() == 0;
        },
        60000);
    EXPECT_TRUE(allAcked) << outbox.value("pending").toInt() << " pushes not acknowledged";
    EXPECT_EQ(outbox.value("acked").toInt(), kBurst);
    QJsonObject counted;
    const bool allAnswered = waitUntil(
        [&] { return peer.command({{"cmd", "keepalives"}}, &counted) && counted.value("count").toInt() >= kFlood; },
        60000);
    EXPECT_TRUE(allAnswered) << counted.value("count").toInt();
    EXPECT_TRUE(connection.isConnected());

    // The flood is summed up, not logged line by line.
    connection.disconnect();
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    const qint64 growth = folderBytes(logDir.path()) - logBefore;
    std::printf("log growth of the hostile run: %lld bytes\n", static_cast<long long>(growth));
    EXPECT_LT(growth, 4 * 1024 * 1024);
    qint64 tallied = 0;
    const QRegularExpression tally(QStringLiteral("心跳:(\\d+) keep-alive lines exchanged"));
    for (auto it = tally.globalMatch(logText()); it.hasNext();)
        tallied += it.next().captured(1).toLongLong();
    EXPECT_EQ(tallied, kFlood);
}
