// A hostile or broken server against the real transport (connection, bus,
// send queue): zero bytes, ill-formed UTF-8, a flood of keep-alive lines and
// a burst of pushes. Every well-formed push is acknowledged and handed to
// the services, the connection ends at a bad line (a login again catches up
// on what it held and what came after it), and the log stays small.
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

TEST_F(TransportFixture, TheConnectionEndsAtTheFirstLineItCannotRead)
{
    connectAndExchangeKey();
    // One read: good pushes, a line of zero bytes, then a push with a zero
    // byte inside its cipher text, a cut push that names its id, an
    // undecipherable line and more good pushes.
    std::string chunk = enciphered(push("z1", "before")) + enciphered(push("z2", "before"));
    chunk += std::string("\0\0\0\r\n", 5);
    std::string spoiled = enciphered(push("z3", "spoiled"));
    spoiled[10] = '\0';
    chunk += spoiled;
    chunk += enciphered(R"({"action":"request","id":"z4","type":"message","data":{"txt":"cut off)");
    chunk += "!!not cipher text!!\r\n";
    for (int i = 5; i <= 11; ++i)
        chunk += enciphered(push("z" + std::to_string(i), "after"));
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(chunk)));

    // The pushes before the bad line are handed on and acknowledged; the
    // rest is left for the pull after a login again, as after a connection
    // cut at the bad line, and the connection closes, once.
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    ASSERT_TRUE(peer.waitForEnded(1));
    drainBus();
    std::set<QString> handed;
    for (const Event& e : service.events()) {
        if (e.kind == Event::Request)
            handed.insert(e.object.value("id").toString());
    }
    EXPECT_EQ(handed, (std::set<QString>{"z1", "z2"}));
    std::set<QString> acks = acknowledged(peer);
    acks.erase(QString()); // the key request
    EXPECT_EQ(acks, (std::set<QString>{"z1", "z2"}));
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(service.stateCount(BusinessNotifyKind::ConnectionLost), 1);

    // The dropped line is logged by its reason and size, and the close
    // with what it leaves; what the lines held is in no log.
    const QString info = logText();
    EXPECT_TRUE(info.contains(QStringLiteral("无法读取:dropped a line (holding a zero byte), 5 bytes"))) << info.toStdString();
    const QString errors = logText(QStringLiteral("error.log"));
    EXPECT_EQ(errors.count(QStringLiteral("the connection is closed")), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("catches up on it and on the 10 lines read after it"))) << errors.toStdString();
}

// Each kind of line the client cannot read, between good pushes: the one
// before it is handed on, the connection ends at it, and the log tells the
// reason (and the id, where the line names one) but never what it held.
struct BadLine
{
    const char* name;
    std::string (*make)();
    const char* logged;
};

void PrintTo(const BadLine& line, std::ostream* out)
{
    *out << line.name;
}

class BadLineTest : public TransportFixture, public ::testing::WithParamInterface<BadLine>
{
};

TEST_P(BadLineTest, EndsTheConnectionAfterTheLinesBeforeIt)
{
    connectAndExchangeKey();
    ASSERT_TRUE(peer.sendRaw(
        QByteArray::fromStdString(enciphered(push("g1", "before")) + GetParam().make() + enciphered(push("g2", "after")))));
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    ASSERT_TRUE(peer.waitForEnded(1));
    drainBus();
    EXPECT_EQ(service.count(Event::Request, "g1"), 1);
    EXPECT_EQ(service.count(Event::Request, "g2"), 0);
    const std::set<QString> acks = acknowledged(peer);
    EXPECT_TRUE(acks.count("g1"));
    EXPECT_FALSE(acks.count("g2"));
    const QString logs = logText() + logText(QStringLiteral("error.log"));
    EXPECT_TRUE(logs.contains(QString::fromUtf8(GetParam().logged))) << logs.toStdString();
    EXPECT_FALSE(logs.contains(QStringLiteral("hidden words"))) << logs.toStdString();
    EXPECT_FALSE(logs.contains(QStringLiteral("words hidden"))) << logs.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadLineTest,
    ::testing::Values(
        BadLine{"ZeroBytes", [] { return std::string("\0\0\r\n", 4); },
            "无法读取:dropped a line (holding a zero byte), 4 bytes"},
        BadLine{"ZeroByteInside",
            [] {
                std::string line = enciphered(push("x1", "hidden words"));
                line[12] = '\0';
                return line;
            },
            "无法读取:dropped a line (holding a zero byte)"},
        BadLine{"NoBase64Text", [] { return std::string("!!words hidden!!\r\n"); },
            "无法读取:dropped a line (no JSON object), 18 bytes"},
        BadLine{"TwelveBytesInBase64", [] { return std::string("AAAAAAAAAAAAAAAA\r\n"); },
            "无法解密:dropped a line (not enciphered with the session key)"},
        BadLine{"IllFormedUtf8", [] { return std::string("\xff\xfe words hidden {\r\n"); },
            "无法读取:dropped a line (no JSON object), 19 bytes"},
        BadLine{"CutShort",
            [] {
                const std::string line = enciphered(push("x2", "hidden words, cut short by the server"));
                return line.substr(0, line.size() / 2) + "\r\n";
            },
            "无法解密:dropped a line (not enciphered with the session key)"},
        BadLine{"NoObject", [] { return enciphered(R"(["hidden words"])"); }, "无法读取:dropped a line (no JSON object)"},
        BadLine{"NoObjectNamingItsId",
            [] { return enciphered(R"({"action":"request","id":"x4","type":"message","data":{"txt":"hidden words)"); },
            "无法读取:dropped the line of id x4 (no JSON object)"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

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
    // Heads that read well, bodies that do not: acknowledged, then dropped
    // by the dispatcher, each with its id, more than are logged in full in
    // a minute. Then a line the reader drops, naming its id, and garbage
    // after it that is never looked at.
    std::string chunk;
    for (int i = 0; i < 25; ++i)
        chunk += enciphered(R"({"action":"request","id":"head)" + std::to_string(i) + R"(","type":"message","data" 1})");
    chunk += enciphered(push("last", "good"));
    chunk += enciphered(R"({"action":"request","id":"bad0","type":"message","data":{)");
    for (int i = 0; i < 30; ++i)
        chunk += "!!garbage " + std::to_string(i) + "!!\r\n";
    ASSERT_TRUE(peer.sendRaw(QByteArray::fromStdString(chunk)));
    ASSERT_TRUE(service.waitForRequest("last"));
    ASSERT_TRUE(service.waitForState(BusinessNotifyKind::ConnectionLost));
    drainBus();
    EXPECT_EQ(service.stateCount(BusinessNotifyKind::ConnectionLost), 1);
    const QString errors = logText(QStringLiteral("error.log"));
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(errors.contains(QStringLiteral("dropped the line of id head%1 ").arg(i))) << i << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("dropped the line of id bad0 (no JSON object)"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("catches up on it and on the 30 lines read after it"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("garbage")));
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
