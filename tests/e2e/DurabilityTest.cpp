// No message is lost: a second account (a small peer speaking the client's
// protocol as demo2) sends bursts of numbered texts to the real `velta`
// logged in as demo1, through the local server, while the receiver is killed
// with SIGKILL and started again, while its connection is reset, and while
// it is closed. Each time every text must end up in the receiver's ZU.db
// exactly once. The figures of each run go to e2e/durability.txt in the
// build folder.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <memory>

namespace {

const QString kDemo1 = QStringLiteral("u014");

QString resultPath()
{
    return e2eOutputPath(QString(), QStringLiteral("durability.txt"));
}

// The burst peer (tests/e2e/burstsender.py) as demo2.
class Burst
{
public:
    Burst(int socketPort, const QString& tag, int count, int rate)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(VELTA_SOURCE_DIR "/tests/e2e/burstsender.py"),
            QString::number(socketPort), QStringLiteral("demo2"), QStringLiteral("demo2pass"), kDemo1, tag,
            QString::number(count), QString::number(rate)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~Burst()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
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
        const bool ended = QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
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
        if (!server->start())
            return;
        receiver = std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
        QFile::remove(resultPath());
    }

    static void TearDownTestSuite()
    {
        if (receiver)
            receiver->stop();
        receiver.reset();
        server.reset();
    }

    void SetUp() override { ASSERT_TRUE(server && receiver) << "the local server did not start"; }

    // Starts the receiver unless it runs; true once its main window is up.
    static bool startReceiver()
    {
        if (receiver->pid() == 0)
            return receiver->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).isEmpty();
        return receiver->waitForMainWindow().isEmpty();
    }

    // How many times each text of the run is stored.
    static std::map<int, int> storedCounts(const QString& tag)
    {
        const QRegularExpression text(QRegularExpression::escape(tag) + QStringLiteral("-(\\d{4})"));
        std::map<int, int> counts;
        for (const E2eClient::Row& row : receiver->rows()) {
            const QRegularExpressionMatch match = text.match(row.message);
            if (match.hasMatch())
                ++counts[match.captured(1).toInt()];
        }
        return counts;
    }

    // Waits until every text of the run is stored, then checks each is
    // stored exactly once, and records sent / stored / lost.
    static void expectEveryTextOnce(const QString& run, const QString& tag, int sent)
    {
        std::map<int, int> counts;
        // Lost texts show in the figures below, not as a time-out.
        const bool complete = QTest::qWaitFor([&] {
            counts = storedCounts(tag);
            return static_cast<int>(counts.size()) >= sent;
        }, 120000);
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
    }

    // The receiver's messaging connection as "local:port" words for ss.
    static QString receiverSocketPort()
    {
        QProcess ss;
        ss.start(QStringLiteral("ss"), {QStringLiteral("-tnpH"), QStringLiteral("state"), QStringLiteral("established"),
                                           QStringLiteral("dport"), QStringLiteral("="),
                                           QStringLiteral(":%1").arg(server->socketPort())});
        if (!ss.waitForFinished(10000))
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

    static std::unique_ptr<E2eServer> server;
    static std::unique_ptr<E2eClient> receiver;
};

std::unique_ptr<E2eServer> DurabilityTest::server;
std::unique_ptr<E2eClient> DurabilityTest::receiver;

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
    const QString port = receiverSocketPort();
    ASSERT_FALSE(port.isEmpty()) << "the receiver's connection was not found";
    // Both ends of that connection are torn down with a reset.
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-K"), QStringLiteral("-tn"), QStringLiteral("("),
                                       QStringLiteral("sport"), QStringLiteral("="), QStringLiteral(":") + port,
                                       QStringLiteral("or"), QStringLiteral("dport"), QStringLiteral("="),
                                       QStringLiteral(":") + port, QStringLiteral(")")});
    ASSERT_TRUE(ss.waitForFinished(10000));
    const QString killed = QString::fromUtf8(ss.readAllStandardOutput());
    if (!killed.contains(QStringLiteral(":") + port)) {
        burst.finish(120000);
        VELTA_SKIP_OR_FAIL_IN_CI("ss -K cannot reset sockets here (needs CAP_NET_ADMIN and SOCK_DESTROY)");
    }
    ASSERT_TRUE(burst.finish(120000)) << burst.errors().toStdString();
    // The receiver came back on a new connection.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QString now = receiverSocketPort();
        return !now.isEmpty() && now != port;
    }, 60000));
    expectEveryTextOnce(QStringLiteral("connection reset at 1500 of 3000"), tag, burst.sent());
}

// 1500 texts sent while the receiver is closed arrive at its next start.
TEST_F(DurabilityTest, BacklogReceivedAfterAStart)
{
    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    ASSERT_TRUE(receiver->stop());
    const QString tag = QStringLiteral("backlog");
    const int count = 1500;
    Burst burst(server->socketPort(), tag, count, 0);
    ASSERT_TRUE(burst.finish(120000)) << burst.errors().toStdString();
    ASSERT_TRUE(startReceiver()) << receiver->output().toStdString();
    expectEveryTextOnce(QStringLiteral("1500 sent while closed, then started"), tag, burst.sent());

    // The recent list and the conversation show what arrived.
    const QString dir = QFileInfo(resultPath()).absolutePath();
    EXPECT_EQ(receiver->run(QStringLiteral("shot ") + dir + QStringLiteral("/durability_main.png")), QString());
    ASSERT_EQ(receiver->run(QStringLiteral("open u015 0")), QString());
    const QString shown = dir + QStringLiteral("/durability_chat.txt");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QFile in(shown);
        return receiver->run(QStringLiteral("chattext ") + shown).isEmpty() && in.open(QIODevice::ReadOnly)
               && in.readAll().contains("backlog-1499");
    }, 30000));
    EXPECT_EQ(receiver->run(QStringLiteral("shotchat ") + dir + QStringLiteral("/durability_chat.png")), QString());
}

} // namespace
