// Two real processes on the per-user single-instance channel: the later
// start hands over "showActive" or its joined arguments and ends with 0
// once the first has answered; a stopped first that does not answer keeps
// the start, one that goes away leaves it to go on as the first; a
// stale socket file does not stop a new first instance; a live one is never
// taken over; the channel is private to the user.
#include "ui/shell/SingleApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(runtime.isValid()); }

    QProcessEnvironment environment(const char* role, const QString& dataHome = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_DATA_HOME", dataHome.isEmpty() ? runtime.filePath("data") : dataHome);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELTA_HELPER_ROLE", role);
        return env;
    }

    // Starts the first instance and waits until it listens.
    bool startFirst(QProcess& first)
    {
        first.setProcessEnvironment(environment("first"));
        first.start(QStringLiteral(VELTA_SINGLE_HELPER), QStringList());
        if (!first.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([&] { return output(first).contains("ready"); }, 15000);
    }

    // Runs a later start to its end; its output.
    QString runSecond(const QStringList& args, int* exitCode, const QString& dataHome = QString())
    {
        QProcess second;
        second.setProcessEnvironment(environment("second", dataHome));
        second.start(QStringLiteral(VELTA_SINGLE_HELPER), args);
        EXPECT_TRUE(second.waitForFinished(20000));
        *exitCode = second.exitCode();
        return QString::fromUtf8(second.readAllStandardOutput()) + QString::fromUtf8(second.readAllStandardError());
    }

    QString output(QProcess& process)
    {
        m_seen[&process] += QString::fromUtf8(process.readAllStandardOutput());
        return m_seen[&process];
    }

    // The channel of the helper on the default data folder of these tests.
    QString socketPath() const
    {
        const QString dataRoot = runtime.filePath(QStringLiteral("data/" VELTA_SINGLE_HELPER_NAME));
        return QDir(runtime.path()).filePath(
            CSingleApplication::channelFileName(QStringLiteral(VELTA_SINGLE_HELPER_NAME), dataRoot));
    }

    void stop(QProcess& process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Whether the process has the folder open.
    static bool holdsOpen(qint64 pid, const QString& folder)
    {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical)
                return true;
        }
        return false;
    }

    // A short name: the channel's socket path below it may not pass 107
    // bytes, and the temporary folder may itself lie deep (a test's own).
    QTemporaryDir runtime{QDir::tempPath() + QStringLiteral("/si-XXXXXX")};
    std::map<QProcess*, QString> m_seen;
};

} // namespace

TEST_F(SingleInstanceTest, LaterStartHandsOverShowActiveOrItsArguments)
{
    QProcess first;
    ASSERT_TRUE(startFirst(first)) << output(first).toStdString();
    EXPECT_TRUE(output(first).contains("running:0"));
    EXPECT_TRUE(output(first).contains("listen:QLocalServer start success"));
    // Private to the user.
    struct stat info{};
    ASSERT_EQ(::stat(socketPath().toLocal8Bit().constData(), &info), 0) << socketPath().toStdString();
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);

    int code = -1;
    const QString said = runSecond({}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(said.contains("running:1")) << said.toStdString();
    EXPECT_TRUE(said.contains("already running.")) << said.toStdString();
    EXPECT_TRUE(said.contains("handoff:delivered")) << said.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return output(first).contains("message:"); }, 10000));
    EXPECT_TRUE(output(first).contains("message:showActive\n")) << output(first).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(first.exitCode(), 0);

    // Arguments travel joined, Chinese included.
    QProcess again;
    ASSERT_TRUE(startFirst(again));
    runSecond({"singleAuth", "李雷", "pw$#$x"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return output(again).contains("message:"); }, 10000));
    EXPECT_TRUE(output(again).contains("message:singleAuth$#$李雷$#$pw$#$x\n")) << output(again).toStdString();
    stop(again);
}

TEST_F(SingleInstanceTest, AStartOnAnotherDataFolderIsAnInstanceOfItsOwn)
{
    // The same person runs a second account with its own data folder.
    QProcess first;
    ASSERT_TRUE(startFirst(first)) << output(first).toStdString();
    int code = -1;
    const QString said = runSecond({"auth", "/other"}, &code, runtime.filePath("other-data"));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(said.contains("running:0")) << said.toStdString();
    EXPECT_TRUE(said.contains("handoff:noinstance")) << said.toStdString();
    // The same data folder reaches the first, and its message is the first
    // one the first instance has.
    runSecond({"auth", "/share"}, &code);
    ASSERT_TRUE(QTest::qWaitFor([&] { return output(first).contains("message:"); }, 10000));
    EXPECT_TRUE(output(first).contains("message:auth$#$/share\n")) << output(first).toStdString();
    EXPECT_FALSE(output(first).contains("/other")) << output(first).toStdString();
    stop(first);
}

TEST_F(SingleInstanceTest, AStoppedInstanceThatDoesNotAnswerIsNotTakenForHandedOver)
{
    // The system accepts the connection and takes the text for a stopped
    // process all the same; only its answer counts.
    QProcess first;
    ASSERT_TRUE(startFirst(first)) << output(first).toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
    int code = -1;
    const QString said = runSecond({"logout"}, &code);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGCONT), 0);
    EXPECT_TRUE(said.contains("running:1")) << said.toStdString();
    EXPECT_TRUE(said.contains("handoff:notanswered")) << said.toStdString();
    // It does not take the place of the one that holds the channel.
    EXPECT_TRUE(said.contains("listening:0")) << said.toStdString();
    // Going on, the first has what was sent, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(output(first).count("message:"), 1) << output(first).toStdString();
    EXPECT_TRUE(output(first).contains("message:logout\n")) << output(first).toStdString();
}

TEST_F(SingleInstanceTest, AnInstanceThatGoesAwayWhileAskedLeavesTheStartToGoOnAsTheFirst)
{
    // It takes the later start's connection, then ends without an answer.
    QLocalServer holder;
    holder.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(holder.listen(socketPath()));
    QProcess later;
    later.setProcessEnvironment(environment("second"));
    later.start(QStringLiteral(VELTA_SINGLE_HELPER), QStringList());
    ASSERT_TRUE(later.waitForStarted(10000));
    // The start's look for a running instance, then its hand-over.
    for (int connection = 0; connection < 2; ++connection) {
        ASSERT_TRUE(holder.waitForNewConnection(20000)) << connection;
        QLocalSocket* socket = holder.nextPendingConnection();
        if (connection == 1) {
            holder.close();
            socket->abort();
        }
        delete socket;
    }
    ASSERT_TRUE(later.waitForFinished(20000));
    const QString said = QString::fromUtf8(later.readAllStandardOutput());
    EXPECT_TRUE(said.contains("running:1")) << said.toStdString();
    EXPECT_TRUE(said.contains("handoff:tookover")) << said.toStdString();
    EXPECT_TRUE(said.contains("listening:1")) << said.toStdString();
}

TEST_F(SingleInstanceTest, StaleSocketFileIsReplaced)
{
    // A socket file nobody listens on, as a crashed first instance leaves it.
    const QByteArray path = socketPath().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath()));

    QProcess first;
    ASSERT_TRUE(startFirst(first)) << output(first).toStdString();
    EXPECT_TRUE(output(first).contains("running:0"));
    int code = -1;
    const QString said = runSecond({"logout"}, &code);
    EXPECT_TRUE(said.contains("handoff:delivered")) << said.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return output(first).contains("message:"); }, 10000));
    EXPECT_TRUE(output(first).contains("message:logout\n"));
    stop(first);
}

TEST_F(SingleInstanceTest, LiveSocketOfAnotherInstanceIsNeverRemoved)
{
    // Someone already listens (a first instance that started a moment ago).
    QLocalServer live;
    live.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(live.listen(socketPath()));
    int code = -1;
    const QString said = runSecond({}, &code);
    EXPECT_TRUE(said.contains("running:1")) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(socketPath()));
    // The server still answers: its file was left alone.
    ASSERT_TRUE(live.waitForNewConnection(5000) || live.hasPendingConnections());
    EXPECT_TRUE(live.isListening());
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceNeverReplaceTheLiveSocket)
{
    // Another start holds the start lock: it found nobody and is about to
    // listen. This start must wait for it, then find it running, and leave
    // its socket file alone.
    const QString dataRoot = runtime.filePath(QStringLiteral("data/" VELTA_SINGLE_HELPER_NAME));
    ASSERT_TRUE(QDir().mkpath(dataRoot));
    // Not inherited by the start: it would hold the lock itself.
    const int lockFd = ::open(dataRoot.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    QProcess later;
    later.setProcessEnvironment(environment("second"));
    later.start(QStringLiteral(VELTA_SINGLE_HELPER), QStringList());
    ASSERT_TRUE(later.waitForStarted(10000));
    // It waits for the lock once it holds the data folder open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(later.processId(), dataRoot); }, 20000));
    QLocalServer live;
    live.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(live.listen(socketPath()));
    ::close(lockFd);

    ASSERT_TRUE(later.waitForFinished(20000));
    const QString said = QString::fromUtf8(later.readAllStandardOutput());
    EXPECT_TRUE(said.contains("running:1")) << said.toStdString();
    // The file on the path is still the live server's.
    QLocalSocket client;
    client.connectToServer(socketPath());
    ASSERT_TRUE(client.waitForConnected(3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return live.hasPendingConnections() || live.waitForNewConnection(10); }, 5000));
}

TEST_F(SingleInstanceTest, FoldersAnotherUserOwnsArePassedOverForOneInTheDataFolder)
{
    // The runtime folder and the names in the temporary folder that a
    // fallback there would take were made by someone else first: a socket
    // there could be swapped for theirs. The channel goes to a folder of the
    // data folder instead, and nothing is left anywhere after the end.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give folders to another user";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString foreignRuntime = tmp.filePath("runtime");
    const QString foreignQtFallback = tmp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
    const QString foreignFallback = tmp.filePath("velta-runtime-" + QString::number(::getuid()));
    for (const QString& dir : {foreignRuntime, foreignQtFallback, foreignFallback}) {
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(::chown(dir.toLocal8Bit().constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(dir.toLocal8Bit().constData(), 0777), 0);
    }
    // A short data folder: a socket's path has room for 107 bytes.
    QTemporaryDir dataHome(QStringLiteral("/tmp/si-XXXXXX"));
    ASSERT_TRUE(dataHome.isValid());
    const QString dataRoot = dataHome.filePath(QStringLiteral(VELTA_SINGLE_HELPER_NAME));
    const QString ownRuntime = dataRoot + QStringLiteral("/run");
    const QString ownSocket =
        ownRuntime + QLatin1Char('/') + CSingleApplication::channelFileName(QStringLiteral(VELTA_SINGLE_HELPER_NAME), dataRoot);
    const auto start = [&](const char* role, QProcess& process) {
        QProcessEnvironment env = environment(role, dataHome.path());
        env.insert("XDG_RUNTIME_DIR", foreignRuntime);
        env.insert("TMPDIR", tmp.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELTA_SINGLE_HELPER), QStringList());
    };
    QProcess first;
    start("first", first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return output(first).contains("ready"); }, 15000)) << output(first).toStdString();
    EXPECT_TRUE(output(first).contains("listen:QLocalServer start success")) << output(first).toStdString();
    struct stat info{};
    ASSERT_EQ(::stat(ownRuntime.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(ownSocket.toLocal8Bit().constData(), &info), 0) << ownSocket.toStdString();
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // A later start finds the first on the same channel and hands over.
    QProcess later;
    start("second", later);
    ASSERT_TRUE(later.waitForFinished(20000));
    const QString said = QString::fromUtf8(later.readAllStandardOutput());
    EXPECT_TRUE(said.contains("running:1")) << said.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 10000));

    const auto entries = [](const QString& dir) {
        return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
    };
    for (const QString& dir : {foreignRuntime, foreignQtFallback, foreignFallback})
        EXPECT_TRUE(entries(dir).isEmpty()) << dir.toStdString() << ": " << entries(dir).join(' ').toStdString();
    EXPECT_EQ(entries(tmp.path()).size(), 3) << entries(tmp.path()).join(' ').toStdString();
    EXPECT_TRUE(entries(ownRuntime).isEmpty()) << entries(ownRuntime).join(' ').toStdString();
}
