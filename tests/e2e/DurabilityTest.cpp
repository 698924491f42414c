// No message is lost: a second account (a small peer speaking the client's
// protocol as demo2) sends bursts of numbered texts to the real `velta`
// logged in as demo1, through the local server, while the receiver is killed
// with SIGKILL and started again, while its connection is reset (also while
// the server holds each login's reply back, so that pushes overtake it, and
// while every core is busy), while it is closed, and while its data folder's
// disk is full; and three colleagues write at once, each in a conversation
// of their own, while the pull after login is cut between conversations.
// Each time every text must end up in the receiver's ZU.db exactly once. A
// damaged database set aside at start gets every list back.
// The figures of each run go to e2e/durability.txt in the build folder.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString kDemo1 = QStringLiteral("u014");

QString resultPath()
{
    return e2eOutputPath(QString(), QStringLiteral("durability.txt"));
}

// The burst peer (tests/e2e/burstsender.py), as demo2 unless another
// account is named.
class Burst
{
public:
    Burst(int socketPort, const QString& tag, int count, int rate, const QString& loginId = QStringLiteral("demo2"),
        const QString& password = QStringLiteral("demo2pass"))
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(VELTA_SOURCE_DIR "/tests/e2e/burstsender.py"),
            QString::number(socketPort), loginId, password, kDemo1, tag, QString::number(count),
            QString::number(rate)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~Burst()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(velta_test::waitLimitMs(5000));
        }
    }
    // Messages the server has confirmed so far.
    int sent()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("(?m)^(?:sent|done) (\\d+)$"));
        int last = 0;
        for (auto it = line.globalMatch(m_output); it.hasNext();)
            last = it.next().captured(1).toInt();
        return last;
    }
    bool waitSent(int count, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return sent() >= count || m_process.state() == QProcess::NotRunning; },
                   timeoutMs)
               && sent() >= count;
    }
    // True once the whole burst was confirmed.
    bool finish(int timeoutMs)
    {
        const bool ended = QTest::qWaitFor(
            [&] { return m_process.state() == QProcess::NotRunning; }, velta_test::waitLimitMs(timeoutMs));
        sent();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_output;
};

class DurabilityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<E2eServer>();
        if (!server->start({QStringLiteral("--control-stdin")}))
            return;
        receiver = std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
        QFile::remove(resultPath());
    }

    static void TearDownTestSuite()
    {
        if (receiver) {
            EXPECT_TRUE(receiver->stop());
        }
        receiver.reset();
        server.reset();
    }

    void SetUp() override { ASSERT_TRUE(server && receiver) << "the local server did not start"; }

    // Holds every history page ("listMessage") back from now on, as a slow
    // side channel holds the pull after a login, or lets them go; true when
    // the server agreed.
    static bool holdHistory(bool hold)
    {
        return server->control(QJsonObject{{"cmd", "holdHistory"}, {"hold", hold}}).value("ok").toBool();
    }
    // Whatever ends the test, the suite's later pulls are not held.
    struct HistoryLetGo {
        ~HistoryLetGo() { holdHistory(false); }
    };

    // Whether the receiver is connected and its pull after login has ended
    // (it said "ready" on its connection). Until then a write that fails
    // (another writer, a full disk) fails that pull too, and the connection
    // is dropped and made again: what is sent meanwhile reaches it only
    // through the next pull.
    static bool waitCaughtUp()
    {
        return QTest::qWaitFor(
            [] {
                const QJsonObject state = server->control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}});
                return state.value("connections").toInt() > 0
                    && state.value("ready").toInt() == state.value("connections").toInt();
            },
            velta_test::waitLimitMs(180000));
    }

    // Starts the receiver unless it runs; true once its main window is up.
    static bool startReceiver()
    {
        if (receiver->pid() == 0)
            return receiver->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).isEmpty();
        return receiver->waitForMainWindow().isEmpty();
    }

    // How many times each text of the run is stored.
    static std::map<int, int> storedCounts(const QString& tag, const E2eClient& client)
    {
        const QRegularExpression text(QRegularExpression::escape(tag) + QStringLiteral("-(\\d{4})"));
        std::map<int, int> counts;
        for (const E2eClient::Row& row : client.rows()) {
            const QRegularExpressionMatch match = text.match(row.message);
            if (match.hasMatch())
                ++counts[match.captured(1).toInt()];
        }
        return counts;
    }

    // How many messages the server stores whose content holds the text.
    static int onServer(const QString& text)
    {
        const QByteArray path = QFile::encodeName(server->dataDir() + QStringLiteral("/state.db"));
        sqlite3* db = nullptr;
        int times = -1;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* count = nullptr;
            const QByteArray wanted = text.toUtf8();
            if (sqlite3_prepare_v2(db, "select count(*) from messages where instr(body, ?) > 0", -1, &count, nullptr)
                    == SQLITE_OK
                && sqlite3_bind_text(count, 1, wanted.constData(), wanted.size(), SQLITE_TRANSIENT) == SQLITE_OK
                && sqlite3_step(count) == SQLITE_ROW)
                times = sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
        }
        sqlite3_close(db);
        return times;
    }

    // Waits until every text of the run is stored, then checks each is
    // stored exactly once, and records sent / stored / lost.
    static void expectEveryTextOnce(const QString& run, const QString& tag, int sent, const E2eClient* client = nullptr)
    {
        if (!client)
            client = receiver.get();
        std::map<int, int> counts;
        // Lost texts show in the figures below, not as a time-out.
        const bool complete = QTest::qWaitFor(
            [&] {
                counts = storedCounts(tag, *client);
                return static_cast<int>(counts.size()) >= sent;
            },
            velta_test::waitLimitMs(120000));
        static_cast<void>(complete);
        int stored = 0;
        int twice = 0;
        for (const auto& entry : counts) {
            stored += entry.second;
            twice += entry.second > 1 ? 1 : 0;
        }
        const int lost = sent - static_cast<int>(counts.size());
        const QString figures = QStringLiteral("%1: sent %2, stored %3, lost %4, stored more than once %5\n")
                                    .arg(run).arg(sent).arg(stored).arg(lost).arg(twice);
        std::printf("%s", figures.toUtf8().constData());
        QFile out(resultPath());
        if (out.open(QIODevice::Append))
            out.write(figures.toUtf8());
        EXPECT_EQ(lost, 0) << figures.toStdString();
        EXPECT_EQ(twice, 0) << figures.toStdString();
        EXPECT_EQ(stored, sent) << figures.toStdString();
        for (int i = 0; i < sent && lost > 0; ++i) {
            if (!counts.count(i)) {
                ADD_FAILURE() << "first lost text: " << tag.toStdString() << "-" << i;
                break;
            }
        }
        if (lost > 0 || twice > 0)
            keepLogs(tag, *client);
    }

    // The receiver's logs and account database of a run that lost or doubled
    // texts, kept in the build folder (e2e/durability-<tag>-logs) for
    // reading afterwards.
    static void keepLogs(const QString& tag, const E2eClient& client)
    {
        const QString kept = QFileInfo(resultPath()).absolutePath() + QStringLiteral("/durability-") + tag
                             + QStringLiteral("-logs");
        QDir(kept).removeRecursively();
        const QDir root(client.dataRoot());
        for (QDirIterator it(client.dataRoot(), {QStringLiteral("*.log"), QStringLiteral("*.db"), QStringLiteral("*.db-wal")},
                 QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            const QString target = kept + QLatin1Char('/') + root.relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        std::printf("the receiver's logs: %s\n", kept.toUtf8().constData());
    }

    // Tears the receiver's messaging connection down with a reset at both
    // ends; the port it had, empty when ss cannot (see skipReason).
    static QString resetReceiversConnection(QString* skipReason)
    {
        const QString port = receiverSocketPort();
        if (port.isEmpty())
            return QString();
        QProcess ss;
        ss.start(QStringLiteral("ss"), {QStringLiteral("-K"), QStringLiteral("-tn"), QStringLiteral("("),
                                           QStringLiteral("sport"), QStringLiteral("="), QStringLiteral(":") + port,
                                           QStringLiteral("or"), QStringLiteral("dport"), QStringLiteral("="),
                                           QStringLiteral(":") + port, QStringLiteral(")")});
        if (!ss.waitForFinished(velta_test::waitLimitMs(10000)))
            return QString();
        if (!QString::fromUtf8(ss.readAllStandardOutput()).contains(QStringLiteral(":") + port)) {
            *skipReason = QStringLiteral("ss -K cannot reset sockets here (needs CAP_NET_ADMIN and SOCK_DESTROY)");
            return QString();
        }
        return port;
    }

    // Waits until the receiver is connected again on another port.
    static bool waitReconnected(const QString& oldPort)
    {
        return QTest::qWaitFor(
            [&] {
                const QString now = receiverSocketPort();
                return !now.isEmpty() && now != oldPort;
            },
            velta_test::waitLimitMs(90000));
    }

    // A burst with the receiver's connection reset at each of the points
    // (messages confirmed), waiting for the new connection each time.
    static void burstWithResets(const QString& run, const QString& tag, int count, int rate,
        const std::vector<int>& points)
    {
        ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
        Burst burst(server->socketPort(), tag, count, rate);
        for (const int point : points) {
            ASSERT_TRUE(burst.waitSent(point, 120000)) << burst.errors().toStdString();
            QString skip;
            QString port;
            // A reset right after a reconnect may meet no connection yet.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !(port = resetReceiversConnection(&skip)).isEmpty()
                                                     || !skip.isEmpty(); },
                60000));
            if (!skip.isEmpty()) {
                burst.finish(300000);
                VELTA_SKIP_OR_FAIL_IN_CI(skip.toStdString());
            }
            ASSERT_TRUE(waitReconnected(port)) << "the receiver did not come back after the reset at " << point;
        }
        ASSERT_TRUE(burst.finish(300000)) << burst.errors().toStdString();
        expectEveryTextOnce(run, tag, burst.sent());
    }

    // The receiver's messaging connection as "local:port" words for ss.
    static QString receiverSocketPort()
    {
        QProcess ss;
        ss.start(QStringLiteral("ss"), {QStringLiteral("-tnpH"), QStringLiteral("state"), QStringLiteral("established"),
                                           QStringLiteral("dport"), QStringLiteral("="),
                                           QStringLiteral(":%1").arg(server->socketPort())});
        if (!ss.waitForFinished(velta_test::waitLimitMs(10000)))
            return QString();
        const QString pid = QStringLiteral("pid=%1,").arg(receiver->pid());
        const QString serverPort = QString::number(server->socketPort());
        const QRegularExpression address(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"));
        for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.contains(pid))
                continue;
            // The line names both ends; ours is the one not on the server's port.
            for (auto it = address.globalMatch(line); it.hasNext();) {
                const QString port = it.next().captured(1);
                if (port != serverPort)
                    return port;
            }
        }
        return QString();
    }

    // Holds the history pages of the receiver's conversation with the
    // colleague back from now on, or lets them go; the pages of it held at
    // this moment (-1: the server did not agree).
    static int holdConversation(const QString& colleague, bool hold)
    {
        const QJsonObject answer =
            server->control(QJsonObject{{"cmd", "holdHistory"}, {"hold", hold}, {"id", colleague}});
        return answer.value("ok").toBool() ? answer.value("waiting").toInt() : -1;
    }
    // Waits until a pull has reached the conversation held back: the pulls
    // before it have ended.
    static bool waitPullHeldAt(const QString& colleague)
    {
        return QTest::qWaitFor(
            [&] { return holdConversation(colleague, true) > 0; }, velta_test::waitLimitMs(90000));
    }
    // Every history page answered after a pause of low to high seconds, as
    // a busy server answers (high 0: at once again).
    static bool historyDelay(double low, double high)
    {
        return server->control(QJsonObject{{"cmd", "historyDelay"}, {"low", low}, {"high", high}})
            .value("ok")
            .toBool();
    }
    struct HistoryAtOnce {
        ~HistoryAtOnce() { historyDelay(0, 0); }
    };

    // The receiver's logins the server counted so far.
    static int receiverLogins()
    {
        return server->control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}}).value("logins").toInt();
    }

    // The ids of every message the server holds in the receiver's
    // conversation with the colleague whose text holds the tag (empty when
    // it cannot be read).
    static QStringList heldOnServer(const QString& colleague, const QString& tag)
    {
        const QString conversation = QStringLiteral("user:")
            + (colleague < kDemo1 ? colleague + QLatin1Char(':') + kDemo1 : kDemo1 + QLatin1Char(':') + colleague);
        QStringList ids;
        const QByteArray path = QFile::encodeName(server->dataDir() + QStringLiteral("/state.db"));
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* select = nullptr;
            const QByteArray key = conversation.toUtf8();
            const QByteArray text = tag.toUtf8();
            if (sqlite3_prepare_v2(db, "select id from messages where conv = ? and recalled = 0 and instr(body, ?) > 0",
                    -1, &select, nullptr)
                    == SQLITE_OK
                && sqlite3_bind_text(select, 1, key.constData(), key.size(), SQLITE_TRANSIENT) == SQLITE_OK
                && sqlite3_bind_text(select, 2, text.constData(), text.size(), SQLITE_TRANSIENT) == SQLITE_OK) {
                while (sqlite3_step(select) == SQLITE_ROW)
                    ids << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            }
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        return ids;
    }

    // Waits until the receiver stores every message the server holds in its
    // conversations with the colleagues whose text holds the tag, then checks each is stored exactly
    // once (by its id), and records held / stored / lost / twice.
    static void expectEveryHeldMessageOnce(
        const QString& run, const QString& tag, const QStringList& colleagues, const QString& keptAs)
    {
        int held = 0;
        int stored = 0;
        int lost = 0;
        int twice = 0;
        QStringList firstLost;
        const auto count = [&] {
            held = stored = lost = twice = 0;
            firstLost.clear();
            for (const QString& colleague : colleagues) {
                const QString table = QStringLiteral("Chat_")
                    + QString::fromLatin1(QCryptographicHash::hash(colleague.toUtf8(), QCryptographicHash::Md5).toHex());
                std::map<QString, int> times;
                for (const QString& id : receiver->column(QStringLiteral("select mesSvrId from ") + table))
                    ++times[id];
                for (const QString& id : heldOnServer(colleague, tag)) {
                    ++held;
                    const auto found = times.find(id);
                    if (found == times.end()) {
                        ++lost;
                        if (!firstLost.filter(colleague).isEmpty())
                            continue;
                        firstLost << colleague + QLatin1Char(' ') + id;
                        continue;
                    }
                    stored += found->second;
                    twice += found->second > 1 ? 1 : 0;
                }
            }
            return held > 0 && lost == 0;
        };
        // Lost messages show in the figures below, not as a time-out.
        static_cast<void>(QTest::qWaitFor(count, velta_test::waitLimitMs(120000)));
        count();
        const QString figures = QStringLiteral("%1: held on the server %2, stored %3, lost %4, stored more than once %5\n")
                                    .arg(run).arg(held).arg(stored).arg(lost).arg(twice);
        std::printf("%s", figures.toUtf8().constData());
        QFile out(resultPath());
        if (out.open(QIODevice::Append))
            out.write(figures.toUtf8());
        EXPECT_GT(held, 0);
        EXPECT_EQ(lost, 0) << figures.toStdString() << "first lost: " << firstLost.join(", ").toStdString();
        EXPECT_EQ(twice, 0) << figures.toStdString();
        if (lost > 0 || twice > 0)
            keepLogs(keptAs, *receiver);
    }

    // Each colleague (login id and password by user id) sends count texts
    // <tag>-<colleague>-0000 ... to the receiver, one after the other; true
    // once every one was confirmed.
    static bool colleaguesSend(const QStringList& colleagues, const QString& tag, int count)
    {
        for (const QString& colleague : colleagues) {
            const QString number = colleague.mid(1);
            Burst burst(server->socketPort(), tag + QLatin1Char('-') + colleague, count, 0,
                kColleagueLogins.value(colleague), QStringLiteral("velta") + number);
            if (!burst.finish(120000)) {
                ADD_FAILURE() << colleague.toStdString() << ": " << burst.errors().toStdString();
                return false;
            }
        }
        return true;
    }
    // Waits until the receiver stores every text colleaguesSend sent.
    static bool waitStored(const QStringList& colleagues, const QString& tag, int count)
    {
        return QTest::qWaitFor(
            [&] {
                for (const QString& colleague : colleagues) {
                    if (static_cast<int>(storedCounts(tag + QLatin1Char('-') + colleague, *receiver).size()) < count)
                        return false;
                }
                return true;
            },
            velta_test::waitLimitMs(90000));
    }

    static const QMap<QString, QString> kColleagueLogins;

    static std::unique_ptr<E2eServer> server;
    static std::unique_ptr<E2eClient> receiver;
};

std::unique_ptr<E2eServer> DurabilityTest::server;
std::unique_ptr<E2eClient> DurabilityTest::receiver;
// Colleagues of the sample organisation who write to the receiver here
// alone (their passwords are "velta" and the number).
const QMap<QString, QString> DurabilityTest::kColleagueLogins{{QStringLiteral("u005"), QStringLiteral("chen.jing")},
    {QStringLiteral("u006"), QStringLiteral("yang.lei")}, {QStringLiteral("u007"), QStringLiteral("zhao.yang")},
    {QStringLiteral("u008"), QStringLiteral("huang.yan")}, {QStringLiteral("u009"), QStringLiteral("zhou.yong")},
    {QStringLiteral("u010"), QStringLiteral("wu.jun")}};

// 3000 texts at 100 a second; the receiver is killed at three points of the
// burst and started again each time, while the burst goes on.
TEST_F(DurabilityTest, BurstWithTheReceiverKilledThreeTimes)
{
    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    const QString tag = QStringLiteral("kill");
    const int count = 3000;
    Burst burst(server->socketPort(), tag, count, 100);
    for (const int point : {400, 1300, 2200}) {
        ASSERT_TRUE(burst.waitSent(point, 60000)) << burst.errors().toStdString();
        receiver->kill();
        ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    }
    ASSERT_TRUE(burst.finish(120000)) << burst.errors().toStdString();
    expectEveryTextOnce(QStringLiteral("killed with SIGKILL at 400, 1300 and 2200 of 3000, restarted"), tag,
        burst.sent());
}

// 3000 texts at 100 a second; the receiver's connection is reset halfway.
TEST_F(DurabilityTest, BurstWithTheReceiversConnectionReset)
{
    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    const QString tag = QStringLiteral("reset");
    const int count = 3000;
    Burst burst(server->socketPort(), tag, count, 100);
    ASSERT_TRUE(burst.waitSent(1500, 60000)) << burst.errors().toStdString();
    ASSERT_FALSE(receiverSocketPort().isEmpty()) << "the receiver's connection was not found";
    // Both ends of that connection are torn down with a reset.
    QString skip;
    const QString port = resetReceiversConnection(&skip);
    if (!skip.isEmpty()) {
        burst.finish(120000);
        VELTA_SKIP_OR_FAIL_IN_CI(skip.toStdString());
    }
    ASSERT_FALSE(port.isEmpty());
    ASSERT_TRUE(burst.finish(120000)) << burst.errors().toStdString();
    // The receiver came back on a new connection.
    ASSERT_TRUE(waitReconnected(port));
    expectEveryTextOnce(QStringLiteral("connection reset at 1500 of 3000"), tag, burst.sent());
}

// While the server holds every login's reply back 0.3 s (the texts of the
// stream reach the new connection before the reply, as from a busy server),
// a steady stream of 2000 texts at 100 a second has the receiver's
// connection reset every 250 texts.
TEST_F(DurabilityTest, SteadyStreamWithResetsWhileTheLoginReplyIsHeldBack)
{
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "holdLogin"}, {"seconds", 0.3}}).value("ok").toBool());
    burstWithResets(QStringLiteral("steady stream, reset every 250 of 2000, login reply held 0.3 s"),
        QStringLiteral("held"), 2000, 100, {250, 500, 750, 1000, 1250, 1500, 1750});
    EXPECT_TRUE(server->control(QJsonObject{{"cmd", "holdLogin"}, {"seconds", 0}}).value("ok").toBool());
}

// Every core busy (a spinning thread each, for as long as the test runs)
// while a burst of 3000 texts, sent as fast as the server confirms them,
// has the receiver's connection reset three times; each new login's reply
// comes after texts pushed to its connection.
TEST_F(DurabilityTest, BurstWithResetsOnALoadedMachine)
{
    std::atomic<bool> spinning{true};
    std::vector<std::thread> load;
    for (int i = 0; i < std::max(2, QThread::idealThreadCount()); ++i) {
        load.emplace_back([&spinning] {
            volatile unsigned long n = 0;
            while (spinning.load(std::memory_order_relaxed))
                n = n + 1;
        });
    }
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "holdLogin"}, {"seconds", 0.1}, {"user", kDemo1},
                                    {"from", "u015"}, {"count", 20}, {"text", "loaded-before-reply"}})
                    .value("ok")
                    .toBool());
    burstWithResets(QStringLiteral("burst of 3000 on a loaded machine, reset at 600, 1500 and 2400"),
        QStringLiteral("loaded"), 3000, 0, {600, 1500, 2400});
    EXPECT_TRUE(server->control(QJsonObject{{"cmd", "holdLogin"}, {"seconds", 0}}).value("ok").toBool());
    spinning = false;
    for (std::thread& thread : load)
        thread.join();
    // The texts pushed before each login's reply (20 per login, numbered
    // on) are stored once each as well.
    const QRegularExpression early(QStringLiteral("loaded-before-reply (\\d+)"));
    std::map<int, int> seen;
    for (const E2eClient::Row& row : receiver->rows()) {
        const QRegularExpressionMatch match = early.match(row.message);
        if (match.hasMatch())
            ++seen[match.captured(1).toInt()];
    }
    ASSERT_GE(seen.size(), 60u) << "20 texts before each of the three login replies";
    const int pushed = (seen.rbegin()->first / 20 + 1) * 20;
    int lost = 0;
    int twice = 0;
    for (int i = 0; i < pushed; ++i) {
        lost += seen.count(i) ? 0 : 1;
        twice += seen.count(i) && seen[i] > 1 ? 1 : 0;
    }
    EXPECT_EQ(lost, 0) << "of " << pushed << " pushed before the login replies";
    EXPECT_EQ(twice, 0);
}

// Three colleagues write to the receiver while it is away; its pull after
// the next start brings their conversations oldest first, and is cut (the
// connection reset, or the receiver killed) exactly when the first one's
// pull has ended: the server holds the second one's pages back meanwhile,
// and texts pushed into all three during the pull are newer than the gaps
// of the two not reached. More texts come while the receiver is cut off,
// and more again while the next pull waits at the first conversation. Every
// message the server holds in the three conversations is stored once,
// after that pull and again after a restart.
TEST_F(DurabilityTest, PullAfterLoginCutBetweenConversations)
{
    // Oldest first: the pull reaches first, second, third in this order.
    const QString first = QStringLiteral("u005");
    const QString second = QStringLiteral("u006");
    const QString third = QStringLiteral("u007");
    const QStringList colleagues{first, second, third};
    const struct
    {
        const char* tag;
        bool kill;
    } cuts[] = {{"cutreset", false}, {"cutkill", true}};
    for (const auto& cut : cuts) {
        const QString tag = QString::fromLatin1(cut.tag);
        SCOPED_TRACE(tag.toStdString());
        const auto run = [&] {
            ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
            ASSERT_TRUE(waitCaughtUp());
            ASSERT_TRUE(colleaguesSend(colleagues, tag + QStringLiteral("base"), 3));
            ASSERT_TRUE(waitStored(colleagues, tag + QStringLiteral("base"), 3)) << receiver->dumpRows().toStdString();

            // Away: 50 texts in each conversation, the third's newest.
            ASSERT_TRUE(receiver->stop());
            ASSERT_TRUE(colleaguesSend(colleagues, tag + QStringLiteral("away"), 50));
            ASSERT_GE(holdConversation(first, true), 0);
            ASSERT_GE(holdConversation(second, true), 0);
            ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
            ASSERT_TRUE(waitPullHeldAt(first));
            // Pushed while the pull waits: the third's and second's first
            // ones open their gaps; the first's are newer than both.
            const QStringList newestLast{third, second, first};
            ASSERT_TRUE(colleaguesSend(newestLast, tag + QStringLiteral("during"), 10));
            ASSERT_TRUE(waitStored(newestLast, tag + QStringLiteral("during"), 10))
                << receiver->dumpRows().toStdString();
            ASSERT_GE(holdConversation(first, false), 0);
            ASSERT_TRUE(waitPullHeldAt(second)) << "the pull did not go on from the first conversation";

            // Cut now, and texts sent meanwhile. The first conversation is
            // held again for the pull of the next login; the second's pages
            // are let go once the receiver logged in again (a page let go
            // before would carry on the cut pull).
            ASSERT_GE(holdConversation(first, true), 0);
            const int logins = receiverLogins();
            if (cut.kill) {
                receiver->kill();
            } else {
                QString skip;
                const QString port = resetReceiversConnection(&skip);
                if (!skip.isEmpty())
                    VELTA_SKIP_OR_FAIL_IN_CI(skip.toStdString());
                ASSERT_FALSE(port.isEmpty());
            }
            ASSERT_TRUE(colleaguesSend(colleagues, tag + QStringLiteral("cut"), 20));
            if (cut.kill) {
                ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return receiverLogins() > logins; }, velta_test::waitLimitMs(90000)));
            EXPECT_GE(holdConversation(second, false), 0);
            // Pushed while the next pull waits at the first conversation:
            // new gaps above the older ones in the others.
            ASSERT_TRUE(waitPullHeldAt(first));
            ASSERT_TRUE(colleaguesSend(newestLast, tag + QStringLiteral("next"), 10));
            ASSERT_TRUE(waitStored(newestLast, tag + QStringLiteral("next"), 10)) << receiver->dumpRows().toStdString();
            EXPECT_GE(holdConversation(first, false), 0);
            ASSERT_TRUE(waitCaughtUp());
            expectEveryHeldMessageOnce(
                tag + QStringLiteral(": pull after login cut after the first conversation"), tag, colleagues, tag);

            ASSERT_TRUE(receiver->stop());
            ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
            ASSERT_TRUE(waitCaughtUp());
            expectEveryHeldMessageOnce(
                tag + QStringLiteral(": after a restart"), tag, colleagues, tag + QStringLiteral("restart"));
        };
        run();
        holdConversation(first, false);
        holdConversation(second, false);
    }
}

// Three colleagues write 1000 texts each at 30 a second to the receiver,
// each in a conversation of their own, while the server answers every
// history page after 0.5 to 1 s (a busy server: a cut falls between the
// conversations of a pull after login); meanwhile the receiver's
// connection is reset, or the receiver is killed and started again, at
// points of the burst (texts confirmed by all three).
TEST_F(DurabilityTest, ThreeConversationsCutWhileHistoryIsSlow)
{
    ASSERT_TRUE(historyDelay(0.5, 1.0));
    HistoryAtOnce atOnce;
    const struct
    {
        const char* run;
        const char* tag;
        bool kill;
        std::vector<int> points;
    } cases[] = {
        {"three senders, reset at 500, 1000, 1500, 2000 and 2500 of 3000, history pages 0.5-1 s", "three-reset", false,
            {500, 1000, 1500, 2000, 2500}},
        {"three senders, killed at 600, 1500 and 2400 of 3000 and restarted, history pages 0.5-1 s", "three-kill", true,
            {600, 1500, 2400}},
    };
    const QStringList colleagues{QStringLiteral("u008"), QStringLiteral("u009"), QStringLiteral("u010")};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.tag);
        const QString tag = QString::fromLatin1(entry.tag);
        const auto run = [&] {
            ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
            std::vector<std::unique_ptr<Burst>> bursts;
            for (const QString& colleague : colleagues) {
                bursts.push_back(std::make_unique<Burst>(server->socketPort(), tag + QLatin1Char('-') + colleague, 1000,
                    30, kColleagueLogins.value(colleague), QStringLiteral("velta") + colleague.mid(1)));
            }
            const auto sent = [&] {
                int all = 0;
                for (const auto& burst : bursts)
                    all += burst->sent();
                return all;
            };
            for (const int point : entry.points) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return sent() >= point; }, velta_test::waitLimitMs(120000)))
                    << "sent " << sent() << " of " << point;
                if (entry.kill) {
                    receiver->kill();
                    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
                    continue;
                }
                QString skip;
                QString port;
                // A reset right after a reconnect may meet no connection yet.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return !(port = resetReceiversConnection(&skip)).isEmpty() || !skip.isEmpty(); }, 60000));
                if (!skip.isEmpty())
                    VELTA_SKIP_OR_FAIL_IN_CI(skip.toStdString());
                ASSERT_TRUE(waitReconnected(port)) << "the receiver did not come back after the reset at " << point;
            }
            for (std::size_t i = 0; i < bursts.size(); ++i)
                ASSERT_TRUE(bursts[i]->finish(300000)) << bursts[i]->errors().toStdString();
            for (std::size_t i = 0; i < bursts.size(); ++i) {
                expectEveryTextOnce(QString::fromLatin1(entry.run) + QStringLiteral(", ") + colleagues[i],
                    tag + QLatin1Char('-') + colleagues[i], bursts[i]->sent());
            }
        };
        run();
    }
}

// A small file system of its own (48 MiB) for a client's data folder, to
// be filled; what the client's constructor wrote there moves onto it. Needs
// root. Unmounted when it goes.
struct SmallDataFolder
{
    explicit SmallDataFolder(const E2eClient& client)
        : path(client.homeDir() + QStringLiteral("/data"))
    {
        QFile config(QFileInfo(client.dataRoot() + QStringLiteral("/config.txt")).absoluteFilePath());
        if (!config.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("cannot read ") + config.fileName();
            return;
        }
        const QByteArray settings = config.readAll();
        config.close();
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=48m,mode=0700") != 0) {
            problem = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted = true;
        if (!QDir().mkpath(client.dataRoot()) || !config.open(QIODevice::WriteOnly)
            || config.write(settings) != settings.size())
            problem = QStringLiteral("cannot write ") + config.fileName();
    }
    ~SmallDataFolder()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    SmallDataFolder(const SmallDataFolder&) = delete;
    SmallDataFolder& operator=(const SmallDataFolder&) = delete;

    // Takes every byte left; true once the file system is full.
    bool fill() const
    {
        QFile fill(filler());
        if (!fill.open(QIODevice::WriteOnly))
            return false;
        const QByteArray chunk(64 * 1024, 'f');
        while (fill.write(chunk) == chunk.size() && fill.flush()) {
        }
        return true;
    }
    // Gives the space back.
    bool free() const { return QFile::remove(filler()); }
    QString filler() const { return path + QStringLiteral("/filler"); }

    QString path;
    QString problem;
    bool mounted = false;
};

// The receiver's data folder on a small file system of its own, filled up
// during a burst of 3000 texts and freed again while the burst goes on: the
// user is told once that messages cannot be saved, and every text is in the
// database before any restart (the later texts bring the store back).
TEST_F(DurabilityTest, DiskFullDuringABurstThenFreed)
{
    if (geteuid() != 0)
        VELTA_SKIP_OR_FAIL_IN_CI("mounting a small file system for the data folder needs root");
    auto client = std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
    SmallDataFolder small(*client);
    ASSERT_EQ(small.problem, QString());

    // The suite's receiver is closed meanwhile: one client of demo1 at a time.
    ASSERT_TRUE(receiver->stop());
    ASSERT_TRUE(client->start(QStringLiteral("demo1"), QStringLiteral("demo1pass")));
    ASSERT_EQ(client->run(QStringLiteral("waitmain"), 90000), QString()) << client->output().toStdString();

    const QString tag = QStringLiteral("full");
    Burst burst(server->socketPort(), tag, 3000, 150);
    ASSERT_TRUE(burst.waitSent(500, 60000)) << burst.errors().toStdString();
    // Every byte left is taken.
    ASSERT_TRUE(small.fill());
    // The user is told, in words, while the disk stays full.
    const QString boxFile = QFileInfo(resultPath()).absolutePath() + QStringLiteral("/durability_disk_full.txt");
    QString box;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile in(boxFile);
            box = client->run(QStringLiteral("boxtext ") + boxFile).isEmpty() && in.open(QIODevice::ReadOnly)
                ? QString::fromUtf8(in.readAll())
                : QString();
            return box.contains(QStringLiteral("磁盘空间不足"));
        },
        velta_test::waitLimitMs(60000)))
        << box.toStdString();
    ASSERT_TRUE(burst.waitSent(1500, 120000)) << burst.errors().toStdString();
    // Space comes back; the rest of the burst arrives after it.
    ASSERT_TRUE(small.free());
    EXPECT_EQ(client->run(QStringLiteral("boxshot ") + QFileInfo(resultPath()).absolutePath()
                  + QStringLiteral("/durability_disk_full.png 磁盘空间不足")),
        QString());
    EXPECT_EQ(client->run(QStringLiteral("boxok 磁盘空间不足")), QString());
    ASSERT_TRUE(burst.finish(300000)) << burst.errors().toStdString();

    expectEveryTextOnce(QStringLiteral("data folder full from 500 to 1500 of 3000, then freed"), tag, burst.sent(),
        client.get());
    // Told once: the notice did not come back.
    EXPECT_EQ(client->run(QStringLiteral("boxtext ") + boxFile), QString());
    QFile in(boxFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray left = in.readAll();
    EXPECT_FALSE(left.contains("磁盘空间不足")) << "told once; the boxes still shown:\n" << left.toStdString();
    EXPECT_TRUE(client->stop());
}

// The disk fills while the pull after login is still under way (held back
// by the server, as a slow side channel holds it), with a backlog to pull
// and a burst arriving meanwhile: the page that cannot be stored and the
// pushes behind it are fetched again once there is room.
TEST_F(DurabilityTest, DiskFullWhileThePullAfterLoginIsUnderWay)
{
    if (geteuid() != 0)
        VELTA_SKIP_OR_FAIL_IN_CI("mounting a small file system for the data folder needs root");
    ASSERT_TRUE(receiver->stop());
    const QString before = QStringLiteral("waiting");
    Burst backlog(server->socketPort(), before, 1500, 0);
    ASSERT_TRUE(backlog.finish(120000)) << backlog.errors().toStdString();

    auto client = std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
    SmallDataFolder small(*client);
    ASSERT_EQ(small.problem, QString());

    ASSERT_TRUE(holdHistory(true));
    HistoryLetGo letGo;
    ASSERT_TRUE(client->start(QStringLiteral("demo1"), QStringLiteral("demo1pass")));
    const QString shown = client->run(QStringLiteral("waitmain"), 90000);
    const QString tag = QStringLiteral("pulling");
    Burst burst(server->socketPort(), tag, 3000, 150);
    const bool half = burst.waitSent(500, 60000);
    const bool filled = small.fill();
    EXPECT_TRUE(holdHistory(false));
    ASSERT_EQ(shown, QString()) << client->output().toStdString();
    ASSERT_TRUE(half) << burst.errors().toStdString();
    ASSERT_TRUE(filled);
    ASSERT_TRUE(burst.waitSent(1500, 120000)) << burst.errors().toStdString();
    ASSERT_TRUE(small.free());
    ASSERT_TRUE(burst.finish(300000)) << burst.errors().toStdString();
    expectEveryTextOnce(QStringLiteral("backlog pulled while the disk filled"), before, backlog.sent(), client.get());
    expectEveryTextOnce(QStringLiteral("burst while the pull after login was held and the disk filled"), tag,
        burst.sent(), client.get());
    EXPECT_TRUE(client->stop());
}

// The rows of every list table of a client's database (not the
// conversations).
std::map<QString, int> listCounts(const E2eClient& client)
{
    std::map<QString, int> counts;
    const QStringList tables =
        client.column(QStringLiteral("select name from sqlite_master where type='table' and name not like 'Chat\\_%' escape '\\'"));
    for (const QString& table : tables) {
        // What the catch-up has still to fetch is no list: a database set
        // aside takes its gaps with it, and the new one pulls everything.
        if (table == QLatin1String("CatchUpGaps") || table == QLatin1String("HoleMarks"))
            continue;
        // The name comes from sqlite_master and is one word of [A-Za-z0-9_].
        const QStringList count = client.column(QStringLiteral("select count(*) from \"%1\"").arg(table));
        if (!count.isEmpty())
            counts[table] = count.first().toInt();
    }
    return counts;
}

// An account used before (its lists and conversations stored, their digests
// in its settings file) starts with its database damaged: the file is set
// aside, and every list and every text comes back into the new one.
TEST_F(DurabilityTest, EveryListComesBackAfterADamagedDatabaseIsSetAside)
{
    auto client = std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
    ASSERT_TRUE(receiver->stop());
    ASSERT_TRUE(client->start(QStringLiteral("demo1"), QStringLiteral("demo1pass")));
    ASSERT_EQ(client->run(QStringLiteral("waitmain"), 90000), QString()) << client->output().toStdString();
    const QString tag = QStringLiteral("aside");
    Burst burst(server->socketPort(), tag, 300, 0);
    ASSERT_TRUE(burst.finish(120000)) << burst.errors().toStdString();
    // The address book's pages ask for what they show.
    for (const char* page : {"page 1", "page 2"})
        client->run(QString::fromLatin1(page));
    const QString db = client->dataRoot() + QStringLiteral("/Users/") + kDemo1 + QStringLiteral("/db/ZU.db");
    std::map<QString, int> before;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            before = listCounts(*client);
            return before[QStringLiteral("Groups")] > 0 && before[QStringLiteral("Departments")] > 0
                && before[QStringLiteral("Sessions")] > 0;
        },
        velta_test::waitLimitMs(60000)));
    expectEveryTextOnce(QStringLiteral("300 stored before the database is damaged"), tag, burst.sent(), client.get());
    ASSERT_TRUE(client->stop());
    before = listCounts(*client);

    // Everything in the file itself (nothing left in its log), then its
    // header spoilt.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "pragma wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(0) && file.write(QByteArray(16, 'x')) == 16);
    file.close();
    ASSERT_TRUE(client->start(QStringLiteral("demo1"), QStringLiteral("demo1pass")));
    const QString boxFile = QFileInfo(resultPath()).absolutePath() + QStringLiteral("/durability_damaged.txt");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile in(boxFile);
            return client->run(QStringLiteral("boxtext ") + boxFile).isEmpty() && in.open(QIODevice::ReadOnly)
                && in.readAll().contains("已损坏");
        },
        velta_test::waitLimitMs(90000)))
        << client->output().toStdString();
    ASSERT_EQ(client->run(QStringLiteral("boxok 已损坏")), QString());
    ASSERT_EQ(client->run(QStringLiteral("waitmain"), 90000), QString()) << client->output().toStdString();
    for (const char* page : {"page 1", "page 2"})
        client->run(QString::fromLatin1(page));

    std::map<QString, int> after;
    const bool back = QTest::qWaitFor(
        [&] {
            after = listCounts(*client);
            for (const auto& table : before) {
                if (table.second > 0 && after[table.first] < table.second)
                    return false;
            }
            return true;
        },
        velta_test::waitLimitMs(90000));
    QStringList missing;
    for (const auto& table : before) {
        if (table.second > 0 && after[table.first] < table.second)
            missing << QStringLiteral("%1 %2 of %3").arg(table.first).arg(after[table.first]).arg(table.second);
    }
    EXPECT_TRUE(back) << "lists not back: " << missing.join(QStringLiteral(", ")).toStdString();
    expectEveryTextOnce(QStringLiteral("300 pulled again after the damaged database was set aside"), tag, burst.sent(),
        client.get());
    EXPECT_TRUE(client->stop());
}

// 1500 texts sent while the receiver is closed arrive at its next start,
// and land in their conversation's window, opened at once (while the pull
// after the start is held back by the server). Meanwhile the person sent a
// text: the server answers it only after the pull's first page, so the list
// the pull brings lacks it, and its row, still being sent, is one only this
// client has. It stays below the backlog's newest, and its answer reaches it.
TEST_F(DurabilityTest, BacklogReceivedAfterAStart)
{
    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    ASSERT_TRUE(receiver->stop());
    const QString tag = QStringLiteral("backlog");
    const int count = 1500;
    Burst burst(server->socketPort(), tag, count, 0);
    ASSERT_TRUE(burst.finish(120000)) << burst.errors().toStdString();
    ASSERT_TRUE(holdHistory(true));
    const QString own = QStringLiteral("own-text-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const bool started = startReceiver();
    QStringList steps;
    if (started) {
        for (const QString& line : {QStringLiteral("open u015 0"), QStringLiteral("text ") + own, QStringLiteral("send")}) {
            const QString answer = receiver->run(line);
            if (!answer.isEmpty())
                steps << line + QStringLiteral(": ") + answer;
        }
    }
    EXPECT_TRUE(holdHistory(false));
    ASSERT_TRUE(started) << receiver->output().toStdString();
    ASSERT_EQ(steps.join(QLatin1Char('\n')), QString());
    expectEveryTextOnce(QStringLiteral("1500 sent while closed, then started"), tag, burst.sent());
    // Answered: both stores hold the text once.
    E2eClient::Row ownRow;
    const int acked = 2; // the store's state of an answered message
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return receiver->findRow(own, &ownRow) && ownRow.status == acked; }, velta_test::waitLimitMs(60000)))
        << receiver->dumpRows().toStdString();
    int storedHere = 0;
    for (const E2eClient::Row& row : receiver->rows())
        storedHere += row.message.contains(own) ? 1 : 0;
    EXPECT_EQ(storedHere, 1);
    EXPECT_EQ(onServer(own), 1);

    // The recent list and the conversation show what arrived.
    const QString dir = QFileInfo(resultPath()).absolutePath();
    EXPECT_EQ(receiver->run(QStringLiteral("shot ") + dir + QStringLiteral("/durability_main.png")), QString());
    const QString shown = dir + QStringLiteral("/durability_chat.txt");
    const QString ownDone = QStringLiteral("done shown ") + ownRow.id;
    // The conversation holds every run of the suite by now (some 16,000
    // texts): on a loaded machine one look at it may take most of a minute.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile in(shown);
            if (receiver->run(QStringLiteral("chattext ") + shown, 90000).isEmpty() && in.open(QIODevice::ReadOnly)) {
                const QString listing = QString::fromUtf8(in.readAll());
                return listing.contains(QLatin1String("backlog-1499")) && listing.contains(ownDone);
            }
            return false;
        },
        velta_test::waitLimitMs(180000)))
        << readText(shown).toStdString();
    // The window did not take the backlog in whole: it shows the newest 100
    // rows of the list, older ones come through see more; under them the
    // text sent meanwhile, once.
    QStringList ids;
    for (const QString& line : readText(shown).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("row: ")))
            ids << line.section(QLatin1Char(' '), -1);
    }
    EXPECT_LE(ids.size(), 100 + 1);
    QString newestId;
    for (const E2eClient::Row& row : receiver->rows()) {
        if (row.message.contains(QLatin1String("backlog-1499")))
            newestId = row.id;
    }
    ASSERT_FALSE(newestId.isEmpty());
    EXPECT_EQ(ids.mid(ids.size() - 2), (QStringList{newestId, ownRow.id})) << ids.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ids.count(ownRow.id), 1);
    EXPECT_EQ(receiver->run(QStringLiteral("shotchat ") + dir + QStringLiteral("/durability_chat.png")), QString());
}

// Texts from demo3 (nothing of that conversation stored before) arrive
// while another writer holds the receiver's database, so none is stored; the
// next one is, with the mark of the hole below it, while the server holds
// every history pull back; then the receiver is killed. Started again, its
// pull after login fills the hole: the database and the conversation's
// window hold every text once.
TEST_F(DurabilityTest, AHoleOpenWhenTheReceiverEndsIsFilledAtItsNextStart)
{
    const QString demo3 = QStringLiteral("u004");
    const QString table = QStringLiteral("Chat_")
        + QString::fromLatin1(QCryptographicHash::hash(demo3.toUtf8(), QCryptographicHash::Md5).toHex());
    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    QString dbPath;
    for (QDirIterator it(receiver->dataRoot(), {QStringLiteral("ZU.db")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        dbPath = it.next();
    ASSERT_FALSE(dbPath.isEmpty());
    ASSERT_TRUE(receiver->column(QStringLiteral("select mesSvrId from ") + table).isEmpty())
        << "demo3's conversation must hold nothing yet";
    // The pull after the start may still be under way (it may have much to
    // bring): the database is held once it has ended, so that it is the
    // texts below that find the store refusing, not that pull.
    ASSERT_TRUE(waitCaughtUp());

    // Another writer holds the database while demo3's texts arrive.
    sqlite3* other = nullptr;
    const auto release = [&] {
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
    };
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } releaseAtEnd{release};
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString tag = QStringLiteral("hole");
    // With the text after them, one page of the chat window.
    const int count = 8;
    Burst lost(server->socketPort(), tag, count, 0, QStringLiteral("liu.min"), QStringLiteral("velta004"));
    ASSERT_TRUE(lost.finish(120000)) << lost.errors().toStdString();
    // Handled (shown in the list, not stored) before the database is free.
    const QString listing = QFileInfo(resultPath()).absolutePath() + QStringLiteral("/durability_hole_list.txt");
    const QString lastLost = QStringLiteral("%1-%2").arg(tag).arg(count - 1, 4, 10, QLatin1Char('0'));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return receiver->run(QStringLiteral("listtext ") + listing).isEmpty()
                && readText(listing).contains(lastLost);
        },
        velta_test::waitLimitMs(90000)))
        << readText(listing).toStdString();

    ASSERT_TRUE(holdHistory(true));
    HistoryLetGo letGo;
    release();
    const QString afterTag = QStringLiteral("holeafter");
    Burst after(server->socketPort(), afterTag, 1, 0, QStringLiteral("liu.min"), QStringLiteral("velta004"));
    ASSERT_TRUE(after.finish(120000)) << after.errors().toStdString();
    E2eClient::Row marked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return receiver->findRow(afterTag + QStringLiteral("-0000"), &marked); }, velta_test::waitLimitMs(60000)))
        << receiver->dumpRows().toStdString();
    // The hole is there: only the text after it is stored, with its mark.
    EXPECT_EQ(receiver->column(QStringLiteral("select mesSvrId from ") + table), QStringList{marked.id});
    EXPECT_EQ(receiver->column(QStringLiteral("select isContinuity from ") + table + QStringLiteral(" where mesSvrId=?"),
                  marked.id),
        QStringList{QStringLiteral("2")});
    receiver->kill();
    EXPECT_TRUE(holdHistory(false));

    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    expectEveryTextOnce(QStringLiteral("hole open when the receiver ended"), tag, count);
    expectEveryTextOnce(QStringLiteral("the text after the hole"), afterTag, 1);
    EXPECT_EQ(receiver->column(QStringLiteral("select mesSvrId from ") + table + QStringLiteral(" where isContinuity=2")),
        QStringList());

    // The conversation's window shows each text once.
    ASSERT_EQ(receiver->run(QStringLiteral("open ") + demo3 + QStringLiteral(" 0")), QString());
    const QString dir = QFileInfo(resultPath()).absolutePath();
    const QString shown = dir + QStringLiteral("/durability_hole_chat.txt");
    std::map<QString, int> times;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!receiver->run(QStringLiteral("chattext ") + shown).isEmpty())
                return false;
            times.clear();
            const QRegularExpression text(QStringLiteral("\\b(?:hole|holeafter)-\\d{4}\\b"));
            for (auto it = text.globalMatch(readText(shown)); it.hasNext();)
                ++times[it.next().captured(0)];
            return times.size() == static_cast<size_t>(count + 1);
        },
        velta_test::waitLimitMs(90000)))
        << readText(shown).toStdString();
    for (const auto& entry : times)
        EXPECT_EQ(entry.second, 1) << entry.first.toStdString() << "\n" << readText(shown).toStdString();
    EXPECT_EQ(receiver->run(QStringLiteral("shotchat ") + dir + QStringLiteral("/durability_hole_chat.png")), QString());
}

} // namespace
