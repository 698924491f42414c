// The real client on a machine other people use too, and at its end: the
// cloud disk's access token appears in no argument or environment of a
// program it starts, nor does its choice to draw without GL (no GL library
// is loaded); without a session runtime folder its channels live in a
// private folder of its own and nothing is left in the shared temporary
// folder; and however it ends (its menu's quit, SIGTERM at a session's
// log-out, SIGHUP) the account's database file holds everything, its log
// written in.
#include "tests/e2e/E2eClient.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The account's database file, found under the data root.
QString databaseOf(const E2eClient& client)
{
    QDirIterator it(client.dataRoot(), {QStringLiteral("ZU.db")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

class LocalSecurityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start({QStringLiteral("--control-stdin")})); }

    E2eServer server;
};

} // namespace

TEST_F(LocalSecurityTest, TheCloudDiskTokenIsInNoArgumentOrEnvironmentOfAProgramItStarts)
{
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(demo1.configure(server, QStringLiteral("demo1")), QString());
    // Stand-ins for the programs that open places on a desktop: each notes
    // its arguments and environment as every local user can read them.
    const QString stubs = demo1.homeDir() + QStringLiteral("/stubs");
    const QString seen = demo1.homeDir() + QStringLiteral("/seen");
    ASSERT_TRUE(QDir().mkpath(stubs) && QDir().mkpath(seen));
    for (const char* program : {"gio", "xdg-open", "gvfs-open", "nautilus", "dbus-send", "kde-open", "exo-open"}) {
        const QString path = stubs + QLatin1Char('/') + QLatin1String(program);
        QFile stub(path);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write(QStringLiteral("#!/bin/sh\ncat /proc/$$/cmdline > '%1/%2-'$$.cmdline\ncat /proc/$$/environ > '%1/%2-'$$.environ\n")
                       .arg(seen, QLatin1String(program))
                       .toUtf8());
        stub.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    demo1.setEnvironment(QStringLiteral("PATH"), stubs + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    ASSERT_EQ(demo1.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    // The cloud disk signs in after the login and makes its location, whose
    // private link holds the address with the token.
    QString link;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QDirIterator it(demo1.homeDir() + QStringLiteral("/data/velta/network-locations"),
                {QStringLiteral("target.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            link = it.hasNext() ? it.next() : QString();
            return !link.isEmpty();
        },
        velta_test::waitLimitMs(60000)))
        << "the cloud disk's location was not made";
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\$TOKEN([0-9a-f]+)")).match(QString::fromUtf8(readFile(link)));
    ASSERT_TRUE(match.hasMatch()) << readFile(link).toStdString();
    const QByteArray token = match.captured(1).toLatin1();
    ASSERT_GE(token.size(), 8);

    // A "singleAuth" start opens the location once it is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(seen).entryList({QStringLiteral("*.cmdline")}).isEmpty(); }, velta_test::waitLimitMs(60000)))
        << "nothing was started to show the location";
    for (const QString& file : entriesOf(seen)) {
        const QByteArray text = readFile(seen + QLatin1Char('/') + file);
        EXPECT_FALSE(text.contains(token)) << file.toStdString() << ": " << QByteArray(text).replace('\0', ' ').toStdString();
    }
    // The client draws without GL unless its environment asks for GL, and
    // what it starts inherits the user's environment, not that choice.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        const QByteArray maps = readFile(QStringLiteral("/proc/%1/maps").arg(demo1.pid()));
        ASSERT_FALSE(maps.isEmpty());
        for (const char* library : {"libGLX_mesa", "_dri.so", "libLLVM"})
            EXPECT_FALSE(maps.contains(library)) << library << " is loaded";
        for (const QString& file : entriesOf(seen).filter(QStringLiteral(".environ")))
            EXPECT_FALSE(readFile(seen + QLatin1Char('/') + file).contains("QT_XCB_GL_INTEGRATION")) << file.toStdString();
    }
    // And so for what the program started that still runs.
    for (const QString& helper : demo1.helpers()) {
        const QString pid = helper.section(QLatin1Char(' '), 0, 0);
        for (const char* part : {"cmdline", "environ"})
            EXPECT_FALSE(readFile(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(part))).contains(token)) << helper.toStdString();
    }
    EXPECT_TRUE(demo1.stop());
}

TEST_F(LocalSecurityTest, WithoutASessionRuntimeFolderNothingGoesToTheSharedTemporaryFolder)
{
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    // A temporary folder everybody shares, and no session runtime folder.
    const QString shared = demo1.homeDir() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    demo1.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    demo1.setEnvironment(QStringLiteral("TMPDIR"), shared);
    ASSERT_EQ(demo1.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    // The channels live in a private folder of the data folder.
    const QString runtime = demo1.dataRoot() + QStringLiteral("/run");
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
        QFileDevice::Permissions());
    EXPECT_FALSE(entriesOf(runtime).filter(QStringLiteral(".sock")).isEmpty()) << entriesOf(runtime).join(' ').toStdString();
    // A later start finds the running one and hands its start over.
    QString printed;
    EXPECT_EQ(demo1.startAgain({}, &printed), 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("already running"))) << printed.toStdString();
    // Stopped, the running client takes the connection (the system does)
    // but does not answer: the later start says so and fails.
    ASSERT_EQ(::kill(static_cast<pid_t>(demo1.pid()), SIGSTOP), 0);
    const int unanswered = demo1.startAgain({}, &printed, 120000);
    ASSERT_EQ(::kill(static_cast<pid_t>(demo1.pid()), SIGCONT), 0);
    EXPECT_EQ(unanswered, 1) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("did not answer"))) << printed.toStdString();

    ASSERT_TRUE(demo1.stop());
    EXPECT_TRUE(entriesOf(shared).isEmpty()) << entriesOf(shared).join(' ').toStdString();
    EXPECT_TRUE(entriesOf(runtime).isEmpty()) << entriesOf(runtime).join(' ').toStdString();
}

TEST_F(LocalSecurityTest, TheDatabaseFileHoldsEverythingHoweverTheProgramEnds)
{
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    const struct {
        const char* how;
        int signalNumber; // 0: the main menu's quit
    } endings[] = {{"quit", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        ASSERT_EQ(demo1.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
        const QString text = QStringLiteral("before %1 %2").arg(QLatin1String(ending.how), QUuid::createUuid().toString());
        const QJsonObject sent = server.control({{"cmd", "send"}, {"user", kDemo1},
            {"parts", QJsonArray{QJsonObject{{"message", QJsonObject{{"from", kDemo2}, {"text", text}}}}}}});
        ASSERT_TRUE(sent.value("ok").toBool()) << QJsonDocument(sent).toJson().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return demo1.findRow(text); }, velta_test::waitLimitMs(60000)))
            << demo1.dumpRows().toStdString();

        if (ending.signalNumber == 0)
            ASSERT_TRUE(demo1.stop());
        else
            ASSERT_TRUE(demo1.endWithSignal(ending.signalNumber)) << demo1.output().toStdString();
        const QString database = databaseOf(demo1);
        ASSERT_FALSE(database.isEmpty());
        const QFileInfo log(database + QStringLiteral("-wal"));
        EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size() << " bytes left in the log";
        const std::vector<E2eClient::Row> inFile = demo1.rows(true);
        EXPECT_TRUE(std::any_of(inFile.begin(), inFile.end(), [&text](const E2eClient::Row& row) {
            return row.message.contains(text);
        })) << "the database file alone lacks the message";
    }
}
