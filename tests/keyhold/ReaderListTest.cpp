// The reader list of libKeyhold.so from a pcscd this test starts and stops
// itself: with two virtual readers (vsmartcard-vpcd), with none, and without
// the service. Its pcscd runs in a mount namespace of its own whose /run is
// a folder of this process, and in a network of its own (the virtual
// reader's driver listens on a fixed port); the PC/SC library is pointed at
// the socket there: neither the system's pcscd nor another run of this test
// on the machine (a second clone's suite) meets it.
#include "keyhold/Keyhold.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <string>
#include <vector>
#include "tests/support/SkipOrFail.h"
#include "tests/support/WaitLimit.h"

#include <unistd.h>

namespace {

// The folder that stands for /run in the test's pcscd's namespace, one for
// the whole process: the PC/SC library reads the socket's name once, at
// its first call. Set before any call of the library.
const QTemporaryDir& privateRun()
{
    static const QTemporaryDir run;
    static const bool named = run.isValid()
        && qputenv("PCSCLITE_CSOCK_NAME", QFile::encodeName(run.filePath("pcscd/pcscd.comm")));
    Q_UNUSED(named);
    return run;
}

constexpr int32_t kNoService = static_cast<int32_t>(0x8010001D);
constexpr int32_t kNoReaders = static_cast<int32_t>(0x8010002E);
constexpr int32_t kInsufficientBuffer = static_cast<int32_t>(0x80100008);
constexpr const char* kVpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

int32_t listLength(uint32_t* length)
{
    *length = 0;
    return helper_list_readers(nullptr, length);
}

// A pcscd of the test's own with the reader configuration it is given.
class Pcscd {
public:
    // Ready once the service answers and, when listedBytes is given, once
    // its readers are made (pcscd answers before its drivers are loaded).
    bool start(const QString& configDir, QString* error, uint32_t listedBytes = 0)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // An ordinary user's search path has no sbin.
        const QString program = QFile::exists("/usr/sbin/pcscd") ? QString("/usr/sbin/pcscd") : QString("pcscd");
        // pcscd makes its socket and pid file in /run/pcscd and reads no
        // other place for them: its /run is the test's folder. unshare and
        // the shell end in pcscd itself (exec), so the process stopped is
        // pcscd.
        process_.start("unshare", {"--mount", "--net", "--propagation", "private", "sh", "-c",
                                      "mount --bind \"$1\" /run && exec \"$2\" --foreground --config \"$3\"", "sh",
                                      privateRun().path(), program, configDir});
        if (!process_.waitForStarted(velta_test::waitLimitMs(5000))) {
            *error = "pcscd did not start: " + process_.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        uint32_t length = 0;
        int32_t answer = kNoService;
        while (clock.elapsed() < velta_test::waitLimitMs(10000)) {
            answer = listLength(&length);
            if (listedBytes == 0 ? answer != kNoService : answer == 0 && length >= listedBytes)
                return true;
            if (process_.state() != QProcess::Running)
                break;
            QThread::msleep(50);
        }
        // Why, in words: pcscd ended (and what it said), or it ran on
        // without the answer awaited.
        *error = QString("pcscd did not answer as awaited within %1 ms (last answer 0x%2, %3 bytes of reader names,"
                         " %4 awaited): ")
                     .arg(clock.elapsed())
                     .arg(static_cast<uint32_t>(answer), 8, 16, QChar('0'))
                     .arg(length)
                     .arg(listedBytes)
            + (process_.state() == QProcess::Running
                      ? QString("it is still running")
                      : QString("it ended with status %1").arg(process_.exitCode()))
            + "; it said: " + QString::fromLocal8Bit(process_.readAll());
        return false;
    }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // A plain stop lets pcscd remove its socket and pid file.
        process_.terminate();
        if (!process_.waitForFinished(velta_test::waitLimitMs(10000))) {
            process_.kill();
            process_.waitForFinished(velta_test::waitLimitMs(5000));
        }
    }
    ~Pcscd() { stop(); }

private:
    QProcess process_;
};

class ReaderListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(privateRun().isValid());
        ASSERT_TRUE(QFile::exists(kVpcdDriver)) << "vsmartcard-vpcd is not installed";
        if (geteuid() != 0)
            VELTA_SKIP_OR_FAIL_IN_CI("a pcscd of the test's own needs root for a /run of its own");
        if (QStandardPaths::findExecutable("unshare").isEmpty())
            VELTA_SKIP_OR_FAIL_IN_CI("unshare (util-linux) is missing: a pcscd of the test's own needs a /run of its own");
        // Nothing answers on the test's socket before the test's pcscd is
        // started: one that does is left over from an earlier case.
        uint32_t length = 0;
        ASSERT_EQ(listLength(&length), kNoService) << "a pcscd answers on " << privateRun().path().toStdString();
        ASSERT_TRUE(QDir(dir.path()).mkdir("readers"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("none"));
        QFile config(dir.filePath("readers/vpcd"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QString("FRIENDLYNAME \"Velta Test PCD\"\nDEVICENAME /dev/null:0x9D11\nLIBPATH %1\n"
                             "CHANNELID 0x9D11\n")
                         .arg(kVpcdDriver)
                         .toUtf8());
    }

    QTemporaryDir dir;
};

TEST_F(ReaderListTest, VirtualReadersAreListedWithinTheCallersRoom)
{
    Pcscd pcscd;
    QString error;
    const std::string expected = std::string("Velta Test PCD 00 00") + '\0' + "Velta Test PCD 00 01" + '\0' + '\0';
    ASSERT_TRUE(pcscd.start(dir.filePath("readers"), &error, static_cast<uint32_t>(expected.size())))
        << error.toStdString();

    uint32_t length = 0;
    ASSERT_EQ(listLength(&length), 0);
    EXPECT_EQ(length, expected.size());

    std::vector<char> buffer(expected.size() + 8, 'x');
    length = static_cast<uint32_t>(expected.size() - 1);
    EXPECT_EQ(helper_list_readers(buffer.data(), &length), kInsufficientBuffer);
    EXPECT_EQ(length, expected.size()) << "the room needed";
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), 'x')) << "nothing written";

    length = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(helper_list_readers(buffer.data(), &length), 0);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(buffer.data(), length), expected);
    EXPECT_EQ(buffer[length], 'x');
}

TEST_F(ReaderListTest, ServiceErrorsComeBackUnchanged)
{
    uint32_t length = 0;
    EXPECT_EQ(listLength(&length), kNoService);
    {
        Pcscd pcscd;
        QString error;
        ASSERT_TRUE(pcscd.start(dir.filePath("none"), &error)) << error.toStdString();
        char buffer[64];
        length = sizeof buffer;
        EXPECT_EQ(helper_list_readers(buffer, &length), kNoReaders);
    }
    EXPECT_EQ(listLength(&length), kNoService) << "the service is gone again";
    EXPECT_EQ(helper_list_readers(nullptr, nullptr), static_cast<int32_t>(0x80100004));
}

} // namespace
