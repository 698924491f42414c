// The real client against a local server whose HTTPS side misbehaves (its
// test control answers chosen requests as a failed or hostile server would):
// the server list answered with HTTP 500, a gzip bomb, a body that never
// ends, a reply cut short or no JSON at all while the client's connection is
// lost, and history pages that never end while it pulls what it missed. In
// every case the client lives, its window answers, its peak memory stays
// bounded, its database stays intact, and once the server behaves it logs in
// again and pulls on its own; a signal then ends it with nothing it started
// left behind. A history page that hangs holds back no live message. A
// received file whose download never ends is cut at the size its message
// announced.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

// Last: Xlib's names.
#include "tests/e2e/ClientAnswers.h"

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");
const QString kListServer = QStringLiteral("base/ask.do:listserver");
const QString kListMessage = QStringLiteral("base/ask.do:listmessage");
const QString kAvatar = QStringLiteral("base/head.do");
const QString kDownload = QStringLiteral("base/download.do");
// What each endless body sends at most: enough to take the client to
// several GiB when it kept it whole.
constexpr double kEndlessBytes = 256.0 * 1024 * 1024;
// The growth of the client's peak resident size a case may cause.
constexpr long kPeakGrowthKiB = 96 * 1024;

class HostileHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--control-stdin")}));
        demo2 = std::make_unique<E2eClient>(QStringLiteral("demo2"), server.httpsPort(), server.caFile());
        ASSERT_EQ(demo2->startToMainWindow(QStringLiteral("demo2"), QStringLiteral("demo2pass")).toStdString(), "");
        ASSERT_TRUE(waitConnected());
    }

    void TearDown() override
    {
        if (demo2)
            demo2->stop();
        demo2.reset();
    }

    QJsonObject control(const QJsonObject& command) { return server.control(command); }

    bool setFault(const QString& path, const QJsonValue& fault)
    {
        return control({{"cmd", "httpFault"}, {"path", path}, {"fault", fault}}).value("ok").toBool();
    }
    int served(const QString& path)
    {
        return control({{"cmd", "httpFaultCount"}, {"path", path}}).value("served").toInt();
    }
    int connections() { return control({{"cmd", "unacked"}, {"user", kDemo2}}).value("connections").toInt(); }
    bool waitConnected(int timeoutMs = 120000)
    {
        return QTest::qWaitFor([&] { return connections() > 0; }, velta_test::waitLimitMs(timeoutMs));
    }

    // A field of the client's /proc status, in KiB.
    long statusKiB(const char* field) const { return statusKiB(*demo2, field); }
    static long statusKiB(const E2eClient& client, const char* field)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(client.pid()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray name = QByteArray(field) + ':';
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
        }
        return -1;
    }
    // Starts the client's peak resident size afresh; its size now.
    long restartPeak() const
    {
        QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(demo2->pid()));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
        return statusKiB("VmRSS");
    }

    bool alive() const { return demo2->pid() != 0 && demo2->helpers().isEmpty(); }
    static bool intact(const E2eClient& client)
    {
        return client.column(QStringLiteral("pragma integrity_check")) == QStringList{"ok"};
    }
    bool intact() const { return intact(*demo2); }

    int stored(const QString& text) const
    {
        int found = 0;
        for (const E2eClient::Row& row : demo2->rows())
            found += row.message.contains(text) ? 1 : 0;
        return found;
    }

    // Ends the window's probe of a case: it answered all along.
    static void expectAnswered(ClientAnswers& answers, const char* name)
    {
        const PingLatency latency = answers.stop();
        std::printf("%s: the window answered %zu pings, p50 %.1f ms, p99 %.1f ms, worst %.1f ms\n", name,
            latency.probes, latency.p50, latency.p99, latency.worst);
        EXPECT_GT(latency.probes, 0u);
        EXPECT_LT(latency.worst, ClientAnswers::kWorstStallMs);
    }

    E2eServer server;
    std::unique_ptr<E2eClient> demo2;
};

TEST_F(HostileHttpTest, TheClientLivesThroughEveryFaultAndLogsInAgainOnItsOwn)
{
    struct Case
    {
        const char* name;
        QJsonObject fault;
    };
    const std::vector<Case> listFaults = {
        {"server list: HTTP 500", QJsonObject{{"fault", "status"}}},
        {"server list: gzip bomb", QJsonObject{{"fault", "gzipBomb"}}},
        {"server list: endless body", QJsonObject{{"fault", "endless"}, {"bytes", kEndlessBytes}}},
        {"server list: cut short", QJsonObject{{"fault", "truncated"}}},
        {"server list: no JSON", QJsonObject{{"fault", "status"}, {"status", 200}, {"body", "<html>维护中</html>"}}},
    };
    for (const Case& c : listFaults) {
        SCOPED_TRACE(c.name);
        ClientAnswers answers;
        ASSERT_EQ(answers.start(*demo2).toStdString(), "");
        ASSERT_TRUE(setFault(kListServer, c.fault));
        const int before = served(kListServer);
        const long start = restartPeak();
        ASSERT_TRUE(control({{"cmd", "drop"}, {"user", kDemo2}}).value("ok").toBool());
        // It keeps asking, after longer and longer pauses (1, 2, 4 s ...).
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return served(kListServer) >= before + 3; }, velta_test::waitLimitMs(120000)));
        const long peak = statusKiB("VmHWM");
        std::printf("%s: peak resident size %ld KiB (%ld KiB above the start)\n", c.name, peak, peak - start);
        EXPECT_LT(peak - start, kPeakGrowthKiB);
        EXPECT_TRUE(alive());
        EXPECT_TRUE(intact());

        // Repaired: it logs in again without anyone's help.
        ASSERT_TRUE(setFault(kListServer, QJsonValue()));
        EXPECT_TRUE(waitConnected());
        EXPECT_TRUE(alive());
        expectAnswered(answers, c.name);
    }

    // History pages that never end while the client pulls what it missed:
    // the messages sent meanwhile are stored once the server behaves.
    {
        SCOPED_TRACE("history: endless pages");
        ClientAnswers answers;
        ASSERT_EQ(answers.start(*demo2).toStdString(), "");
        const QString text = QStringLiteral("离线时收到");
        constexpr int kMissed = 30;
        ASSERT_TRUE(setFault(kListServer, QJsonObject{{"fault", "status"}}));
        ASSERT_TRUE(control({{"cmd", "drop"}, {"user", kDemo2}}).value("ok").toBool());
        ASSERT_TRUE(QTest::qWaitFor([&] { return connections() == 0; }, velta_test::waitLimitMs(30000)));
        const QJsonObject burst = control({{"cmd", "burst"}, {"user", kDemo2}, {"from", kDemo1}, {"count", kMissed},
            {"text", text}, {"push", false}});
        ASSERT_TRUE(burst.value("ok").toBool()) << burst.value("error").toString().toStdString();
        ASSERT_TRUE(setFault(kListMessage, QJsonObject{{"fault", "endless"}, {"bytes", kEndlessBytes}}));
        const long start = restartPeak();
        ASSERT_TRUE(setFault(kListServer, QJsonValue()));
        // Each refused pull drops the connection and the next login pulls again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return served(kListMessage) >= 3; }, velta_test::waitLimitMs(180000)));
        const long peak = statusKiB("VmHWM");
        std::printf(
            "history: endless pages: peak resident size %ld KiB (%ld KiB above the start)\n", peak, peak - start);
        EXPECT_LT(peak - start, kPeakGrowthKiB);
        EXPECT_TRUE(alive());
        EXPECT_EQ(stored(text), 0);

        ASSERT_TRUE(setFault(kListMessage, QJsonValue()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored(text) == kMissed; }, velta_test::waitLimitMs(180000)))
            << stored(text) << " of " << kMissed << " stored";
        EXPECT_TRUE(intact());
        expectAnswered(answers, "history: endless pages");
    }

    // A history page that hangs while the client pulls what it missed: a
    // message pushed meanwhile is stored and listed while that request
    // still hangs (the server holds it for two minutes, the client gives
    // up on it after 20 s and asks again).
    {
        SCOPED_TRACE("history: a page that hangs");
        ClientAnswers answers;
        ASSERT_EQ(answers.start(*demo2).toStdString(), "");
        const QString missed = QStringLiteral("挂起前离线收到");
        const QString live = QStringLiteral("挂起时推送");
        ASSERT_TRUE(setFault(kListServer, QJsonObject{{"fault", "status"}}));
        ASSERT_TRUE(control({{"cmd", "drop"}, {"user", kDemo2}}).value("ok").toBool());
        ASSERT_TRUE(QTest::qWaitFor([&] { return connections() == 0; }, velta_test::waitLimitMs(30000)));
        const QJsonObject offline = control({{"cmd", "burst"}, {"user", kDemo2}, {"from", kDemo1}, {"count", 3},
            {"text", missed}, {"push", false}});
        ASSERT_TRUE(offline.value("ok").toBool()) << offline.value("error").toString().toStdString();
        ASSERT_TRUE(setFault(kListMessage, QJsonObject{{"fault", "hang"}, {"seconds", 120}}));
        const int hanging = served(kListMessage);
        ASSERT_TRUE(setFault(kListServer, QJsonValue()));
        ASSERT_TRUE(waitConnected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return served(kListMessage) > hanging; }, velta_test::waitLimitMs(120000)));
        const int asked = served(kListMessage);
        const QJsonObject pushed = control({{"cmd", "burst"}, {"user", kDemo2}, {"from", kDemo1}, {"count", 1},
            {"text", live}});
        ASSERT_TRUE(pushed.value("ok").toBool()) << pushed.value("error").toString().toStdString();
        const QString listing = demo2->dataRoot() + QStringLiteral("/hang_list.txt");
        const auto listed = [&] {
            QFile in(listing);
            return demo2->run(QStringLiteral("listtext ") + listing).isEmpty() && in.open(QIODevice::ReadOnly)
                   && QString::fromUtf8(in.readAll()).contains(live);
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored(live) == 1 && listed(); }, velta_test::waitLimitMs(180000)))
            << stored(live) << " stored";
        // Stored and listed before the client gave up on the hanging page
        // (it would have asked again).
        EXPECT_EQ(served(kListMessage), asked) << "the live message waited for the hanging page";
        ASSERT_TRUE(setFault(kListMessage, QJsonValue()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored(missed) == 3; }, velta_test::waitLimitMs(180000)))
            << stored(missed) << " of 3 stored";
        EXPECT_TRUE(alive());
        EXPECT_TRUE(intact());
        expectAnswered(answers, "history: a page that hangs");
    }

    // A session's end: the client ends, and nothing it started stays.
    EXPECT_TRUE(demo2->endWithSignal(SIGTERM));
    EXPECT_TRUE(demo2->helpers().isEmpty()) << demo2->helpers().join(QLatin1Char('\n')).toStdString();
}

// Every avatar answered with a body that never ends while a colleague logs
// in afresh (no avatar kept yet, so it asks for them): each is cut at the
// avatar's limit and told in the error log; that client keeps its memory,
// reaches its main window and stays well.
TEST_F(HostileHttpTest, AnEndlessAvatarIsCutAtItsLimit)
{
    ASSERT_TRUE(setFault(kAvatar, QJsonObject{{"fault", "endless"}, {"bytes", kEndlessBytes}}));
    const long reference = statusKiB("VmRSS");
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(demo1.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    const auto refusedLines = [&] {
        int found = 0;
        QDirIterator it(demo1.dataRoot(), {QStringLiteral("error.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found += readText(it.next()).count(QStringLiteral("回复过大"));
        return found;
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return served(kAvatar) >= 1 && refusedLines() >= 1; }, velta_test::waitLimitMs(120000)))
        << served(kAvatar) << " avatar requests answered endlessly, " << refusedLines() << " refused";
    const long peak = statusKiB(demo1, "VmHWM");
    std::printf("avatar: endless body: peak resident size %ld KiB (%ld KiB above the other client's %ld KiB)\n", peak,
        peak - reference, reference);
    EXPECT_LT(peak - reference, kPeakGrowthKiB);
    EXPECT_TRUE(demo1.helpers().isEmpty());
    EXPECT_TRUE(intact(demo1));

    ASSERT_TRUE(setFault(kAvatar, QJsonValue()));
    EXPECT_TRUE(demo1.stop());
}

// demo1 sends demo2 a file; its download is answered with a body that never
// ends. It stops at the size the message announced, asked once, with a line
// in the error log: the row says the file failed, the Downloads folder
// holds neither the file nor a part of it, and the client keeps its memory.
// Once the server behaves, receiving it again brings the file whole.
TEST_F(HostileHttpTest, AReceivedFileStopsAtItsAnnouncedSize)
{
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(demo1.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    QTemporaryDir files;
    const QString name = QStringLiteral("预算.csv");
    QByteArray content;
    for (int i = 0; i < 4000; ++i)
        content += "row " + QByteArray::number(i) + ",figures\n";
    ASSERT_TRUE(writeFile(files.filePath(name), content));
    for (const QString& line :
        {QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0"), QStringLiteral("file ") + files.filePath(name)})
        ASSERT_EQ(demo1.run(line).toStdString(), "") << line.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return demo2->findRow(name, nullptr, 6); },
        velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString();

    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")).toStdString(), "");
    const QString textPath = e2eOutputPath(QStringLiteral("hostile"), QStringLiteral("demo2_file_endless.txt"));
    QString shown;
    const auto shows = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                if (!demo2->run(QStringLiteral("chattext ") + textPath).isEmpty())
                    return false;
                shown = readText(textPath);
                return shown.contains(text);
            },
            velta_test::waitLimitMs(60000));
    };
    ASSERT_TRUE(shows(QStringLiteral("| ") + name)) << shown.toStdString();
    const QRegularExpression fileLine(QStringLiteral("(?m)^file: (\\S+) \\| ") + QRegularExpression::escape(name));
    const QString messageId = fileLine.match(shown).captured(1);
    ASSERT_FALSE(messageId.isEmpty()) << shown.toStdString();

    ASSERT_TRUE(setFault(kDownload, QJsonObject{{"fault", "endless"}, {"bytes", kEndlessBytes}}));
    const long before = restartPeak();
    ASSERT_EQ(demo2->run(QStringLiteral("receive ") + messageId).toStdString(), "");
    EXPECT_TRUE(shows(QStringLiteral("文件已失效或者网络错误"))) << shown.toStdString();
    const QString picture = e2eOutputPath(QStringLiteral("hostile"), QStringLiteral("demo2_file_endless.png"));
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + picture).toStdString(), "");
    EXPECT_EQ(served(kDownload), 1);
    const QDir downloads(QDir(demo2->homeDir()).filePath(QStringLiteral("Downloads")));
    EXPECT_FALSE(QFileInfo::exists(downloads.filePath(name)));
    EXPECT_FALSE(QFileInfo::exists(downloads.filePath(name + QStringLiteral(".zutemp"))));
    int refused = 0;
    QDirIterator logs(demo2->dataRoot(), {QStringLiteral("error.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext())
        refused += readText(logs.next()).count(QStringLiteral("回复过大"));
    EXPECT_GE(refused, 1);
    const long peak = statusKiB("VmHWM");
    std::printf("received file: endless body: peak resident size %ld KiB (%ld KiB before)\n", peak, before);
    EXPECT_LT(peak - before, kPeakGrowthKiB);
    EXPECT_TRUE(alive());

    ASSERT_TRUE(setFault(kDownload, QJsonValue()));
    ASSERT_EQ(demo2->run(QStringLiteral("receive ") + messageId).toStdString(), "");
    const QString expected = downloads.filePath(name);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile in(expected);
            return in.open(QIODevice::ReadOnly) && in.readAll() == content;
        },
        velta_test::waitLimitMs(60000)))
        << expected.toStdString();
    EXPECT_TRUE(intact());
    EXPECT_TRUE(demo1.stop());
}

} // namespace
