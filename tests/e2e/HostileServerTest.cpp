// The real client against a hostile server: the local server, driven through
// its test control, sends a logged-in demo2 zero bytes and a spoiled line
// between good messages, a message that is no well-formed UTF-8, 20 MB of
// bare CR LF and a burst of 10,000 messages. Every well-formed message is
// acknowledged and stored once, the log grows by little, and the window
// answers all along. A push cut short reaches the client all the same, by
// the login again that a line it could not read brings about; a line that
// never ends ends in a login again as promptly.
#include "tests/e2e/E2eClient.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <memory>

// Last: Xlib's names.
#include "tests/e2e/ClientAnswers.h"

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");

qint64 folderBytes(const QString& path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

QString filesText(const QString& path, const QString& name)
{
    QString text;
    QDirIterator it(path, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QJsonObject message(const QString& text)
{
    return QJsonObject{{"message", QJsonObject{{"from", kDemo1}, {"text", text}}}};
}

class HostileServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--control-stdin")}));
        demo2 = std::make_unique<E2eClient>(QStringLiteral("demo2"), server.httpsPort(), server.caFile());
        ASSERT_EQ(demo2->startToMainWindow(QStringLiteral("demo2"), QStringLiteral("demo2pass")).toStdString(), "");
    }

    void TearDown() override
    {
        if (demo2) {
            EXPECT_TRUE(demo2->stop());
        }
        demo2.reset();
    }

    QJsonObject control(const QJsonObject& command) { return server.control(command); }

    // Waits until demo2 has logged in more often than `logins` and the
    // pull after that login has ended.
    bool loggedInAgain(int logins, int limitMs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                const QJsonObject state = control({{"cmd", "logins"}, {"user", kDemo2}});
                return state.value("logins").toInt() > logins && state.value("connections").toInt() > 0
                    && state.value("ready").toInt() == state.value("connections").toInt();
            },
            velta_test::waitLimitMs(limitMs));
    }

    int logins() { return control({{"cmd", "logins"}, {"user", kDemo2}}).value("logins").toInt(); }

    // Waits until the pull after login has ended on every connection.
    bool ready()
    {
        return QTest::qWaitFor(
            [&] {
                const QJsonObject state = control({{"cmd", "logins"}, {"user", kDemo2}});
                return state.value("connections").toInt() > 0
                    && state.value("ready").toInt() == state.value("connections").toInt();
            },
            velta_test::waitLimitMs(30000));
    }

    int unacked()
    {
        const QJsonObject answer = control({{"cmd", "unacked"}, {"user", kDemo2}});
        return answer.value("ok").toBool() ? answer.value("unacked").toInt() : -1;
    }

    E2eServer server;
    std::unique_ptr<E2eClient> demo2;
};

TEST_F(HostileServerTest, EveryWellFormedMessageIsStoredOnceAndTheLogStaysSmall)
{
    // The client is connected and its pull after login has ended (it said
    // "ready"): a pull still under way would bring the messages below from
    // the server's history, which holds them as they were meant, and the
    // case is about the pushes.
    ASSERT_TRUE(ready());
    const QString logDir = demo2->dataRoot() + QStringLiteral("/log");
    const qint64 logBefore = folderBytes(logDir);
    ClientAnswers answers;
    ASSERT_EQ(answers.start(*demo2).toStdString(), "");

    // One write: a message whose text is no well-formed UTF-8, good
    // messages around zero bytes and a spoiled line. The lines it could not
    // read make the client log in again (its pull catches up on what they
    // may have held): the flood and the burst go to the new connection.
    const int loginsBefore = logins();
    const QJsonArray parts{message(QStringLiteral("敌意测试之一")),
                           QJsonObject{{"message", QJsonObject{{"from", kDemo1}, {"text", QStringLiteral("坏字节☃☃之后")}}},
                                       {"corrupt", QStringLiteral("☃☃")}},
                           QJsonObject{{"raw", QString::fromLatin1(QByteArray("\0\0\0\r\n", 5).toBase64())}},
                           QJsonObject{{"spoiled", QStringLiteral("不该存下的坏行")}},
                           message(QStringLiteral("敌意测试之三"))};
    QJsonObject answer = control({{"cmd", "send"}, {"user", kDemo2}, {"parts", parts}});
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    ASSERT_TRUE(loggedInAgain(loginsBefore));

    // 20 MB of bare CR LF, then a burst of 10,000 messages.
    constexpr int kFlood = 10 * 1000 * 1000;
    constexpr int kBurst = 10000;
    answer = control({{"cmd", "send"}, {"user", kDemo2},
                      {"parts", QJsonArray{QJsonObject{{"raw", QString::fromLatin1(QByteArray("\r\n").toBase64())},
                                                       {"repeat", kFlood}}}}});
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    answer = control({{"cmd", "burst"}, {"user", kDemo2}, {"from", kDemo1}, {"count", kBurst},
                      {"text", QStringLiteral("批量")}});
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();

    // Every push acknowledged, every message stored once.
    int left = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (left = unacked()) == 0; }, velta_test::waitLimitMs(180000)))
        << left << " not acknowledged";
    int stored = 0;
    QSet<QString> burst;
    std::vector<E2eClient::Row> rows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rows = demo2->rows();
            burst.clear();
            stored = 0;
            for (const E2eClient::Row& row : rows) {
                if (row.message.contains(QStringLiteral("批量 "))) {
                    ++stored;
                    burst.insert(row.message);
                }
            }
            return stored >= kBurst;
        },
        velta_test::waitLimitMs(180000)))
        << stored << " of the burst stored";
    EXPECT_EQ(stored, kBurst);
    EXPECT_EQ(burst.size(), kBurst);
    const auto count = [&rows](const QString& text) {
        return std::count_if(rows.begin(), rows.end(), [&](const E2eClient::Row& row) { return row.message.contains(text); });
    };
    EXPECT_EQ(count(QStringLiteral("敌意测试之一")), 1);
    EXPECT_EQ(count(QStringLiteral("敌意测试之三")), 1);
    EXPECT_EQ(count(QStringLiteral("坏字节\uFFFD\uFFFD之后")), 1) << demo2->dumpRows().left(2000).toStdString();
    EXPECT_EQ(count(QStringLiteral("不该存下的坏行")), 0);
    const PingLatency latency = answers.stop();
    std::printf("the window's answers during the hostile run: %zu pings, p50 %.1f ms, p99 %.1f ms, worst %.1f ms\n",
        latency.probes, latency.p50, latency.p99, latency.worst);
    EXPECT_GT(latency.probes, 0u);
    EXPECT_LT(latency.worst, ClientAnswers::kWorstStallMs);

    // The flood and the burst are in the log as sums, not line by line.
    const qint64 growth = folderBytes(logDir) - logBefore;
    std::printf("log growth of the hostile run: %lld bytes (%d messages, %d keep-alive lines)\n",
                static_cast<long long>(growth), kBurst + 3, kFlood);
    // Each received line is logged once (cut at 4 KiB): about 3.8 MB for
    // this run; the flood alone grew the log by hundreds of MB before.
    EXPECT_LT(growth, 6 * 1024 * 1024);
    EXPECT_TRUE(filesText(logDir, QStringLiteral("info.log")).contains(QStringLiteral("dropped a line (holding a zero byte)")));

    // The single-instance channel's start is news, not an error.
    const QString uiLog = logDir + QStringLiteral("/UI");
    EXPECT_TRUE(filesText(uiLog, QStringLiteral("info.log")).contains(QStringLiteral("QLocalServer start success")));
    EXPECT_FALSE(filesText(uiLog, QStringLiteral("error.log")).contains(QStringLiteral("QLocalServer start success")));
}

TEST_F(HostileServerTest, APushCutShortArrivesByTheLoginAgain)
{
    ASSERT_TRUE(ready());
    const int loginsBefore = logins();
    // A push the client cannot read, between two it can: the server holds
    // all three, and the pull after the login again brings the cut one.
    const QJsonArray parts{message(QStringLiteral("截断之前")),
                           QJsonObject{{"message", QJsonObject{{"from", kDemo1}, {"text", QStringLiteral("被截断的推送")}}},
                                       {"cut", true}},
                           message(QStringLiteral("截断之后"))};
    const QJsonObject answer = control({{"cmd", "send"}, {"user", kDemo2}, {"parts", parts}});
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    ASSERT_TRUE(loggedInAgain(loginsBefore));
    for (const QString& text : {QStringLiteral("截断之前"), QStringLiteral("被截断的推送"), QStringLiteral("截断之后")}) {
        E2eClient::Row row;
        EXPECT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text, &row); }, velta_test::waitLimitMs(30000)))
            << text.toStdString() << "\n" << demo2->dumpRows().left(2000).toStdString();
    }
}

TEST_F(HostileServerTest, ALineThatNeverEndsEndsInALoginAgainPromptly)
{
    ASSERT_TRUE(ready());
    const int loginsBefore = logins();
    // Far past the line limit, and never ended: the client closes the
    // connection at the limit instead of reading it all.
    constexpr qint64 kEndless = qint64(2) << 30;
    QJsonObject answer = control({{"cmd", "endless"}, {"user", kDemo2}, {"bytes", double(kEndless)}});
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Most of the wait is reading up to the limit (256 MiB), which a busy
    // machine makes slow; without the close no login again ever comes.
    ASSERT_TRUE(loggedInAgain(loginsBefore, 60000));
    std::printf("logged in again %lld ms after the endless line began\n", static_cast<long long>(sinceStart.elapsed()));
    // The new connection serves: a message pushed on it is stored.
    answer = control({{"cmd", "send"}, {"user", kDemo2}, {"parts", QJsonArray{message(QStringLiteral("无尽之后"))}}});
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(QStringLiteral("无尽之后")); }, velta_test::waitLimitMs(30000)));
}

} // namespace
