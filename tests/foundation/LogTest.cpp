#include "FixedClock.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <future>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray readBytes(const QString& path)
{
    flushLogs();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every day's info.log under a log folder (root ends with a slash), in day order.
QByteArray allDaysInfoLog(const QString& root)
{
    QByteArray all;
    for (const QString& day : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        all += readBytes(root + day + "/info.log");
    return all;
}

// Collects what reaches the debug output.
class DebugCapture
{
public:
    DebugCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    static QStringList messages()
    {
        QMutexLocker lock(&s_mutex);
        return s_messages;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&s_mutex);
        s_messages.append(message);
    }
    static QMutex s_mutex;
    static QStringList s_messages;
    QtMessageHandler m_previous;
};
QMutex DebugCapture::s_mutex;
QStringList DebugCapture::s_messages;

// The process-wide log rooted in a fresh folder at a fixed moment.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/log/";
        processLevelLog().setLogDir(root.toStdWString());
        processLevelLog().setClock(&clock);
    }
    void TearDown() override
    {
        processLevelLog().setClock(nullptr);
        processLevelLog().setLogDir(L"");
    }
    QString dayFile(const char* day, const char* file) const { return root + day + "/" + file; }

    QTemporaryDir tmp;
    QString root;
    FixedClock clock{localAt(2024, 5, 15, 9, 30, 5)};
};

} // namespace

TEST_F(LogTest, FrontEndEntryBytes)
{
    writeLog(L"发送", L"abc");
    writeLogQ(QStringLiteral("q"), QStringLiteral("中"));
    writeLogUtf8("u", "v");
    EXPECT_EQ(readBytes(dayFile("2024-05-15", "info.log")),
              QByteArray("2024/05/15 09:30:05 [INFO] - \xE5\x8F\x91\xE9\x80\x81:abc\r\n\r\n"
                         "2024/05/15 09:30:05 [INFO] - q:\xE4\xB8\xAD\r\n\r\n"
                         "2024/05/15 09:30:05 [INFO] - u:v\r\n\r\n"));

    writeErrorLogQ(QStringLiteral("加密"), QStringLiteral("失败"));
    writeErrorLog(L"e", L"1");
    writeErrorLogUtf8("e", "2");
    EXPECT_EQ(readBytes(dayFile("2024-05-15", "error.log")),
              QByteArray("2024/05/15 09:30:05 [ERROR] - \xE5\x8A\xA0\xE5\xAF\x86:\xE5\xA4\xB1\xE8\xB4\xA5\r\n\r\n"
                         "2024/05/15 09:30:05 [ERROR] - e:1\r\n\r\n"
                         "2024/05/15 09:30:05 [ERROR] - e:2\r\n\r\n"));
}

TEST_F(LogTest, LevelsTagsAndFiles)
{
    CLevelLog log;
    log.setLogDir((tmp.path() + "/own").toStdWString()); // no trailing slash given
    log.setClock(&clock);
    const struct {
        LogLevel level;
        const char* file;
        const char* tag;
    } levels[] = {
        {LogLevel::Debug, "debug.log", "[DEBUG]"}, {LogLevel::Warning, "warning.log", "[WARNING]"},
        {LogLevel::Error, "error.log", "[ERROR]"}, {LogLevel::Fail, "fail.log", "[FAIL]"},
        {LogLevel::Info, "info.log", "[INFO]"},
    };
    for (const auto& l : levels) {
        log.write(l.level, L"x");
        EXPECT_EQ(readBytes(tmp.path() + "/own/2024-05-15/" + l.file),
                  QByteArray("2024/05/15 09:30:05 ") + l.tag + " - x\r\n");
    }
    log.write(static_cast<LogLevel>(7), L"nowhere");
    EXPECT_EQ(QDir(tmp.path() + "/own/2024-05-15").entryList(QDir::Files).size(), 5);

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tmp.path() + "/own/2024-05-15/info.log").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, EntriesLandInTheFolderOfTheirDay)
{
    clock.set(localAt(2024, 5, 15, 23, 59, 59, 900));
    writeLog(L"t", L"late");
    clock.set(localAt(2024, 5, 16, 0, 0, 0, 100));
    writeLog(L"t", L"early");
    EXPECT_TRUE(readBytes(dayFile("2024-05-15", "info.log")).contains("t:late"));
    EXPECT_FALSE(readBytes(dayFile("2024-05-15", "info.log")).contains("early"));
    EXPECT_EQ(readBytes(dayFile("2024-05-16", "info.log")),
              QByteArray("2024/05/16 00:00:00 [INFO] - t:early\r\n\r\n"));
}

TEST_F(LogTest, EntriesMadeBeforeTheFolderIsKnownAreWrittenOnceItIs)
{
    CLevelLog log;
    log.setClock(&clock);
    log.write(LogLevel::Info, L"before");
    log.write(LogLevel::Error, L"also before");
    const QString own = tmp.path() + "/early/";
    EXPECT_FALSE(QFileInfo::exists(own));
    clock.set(localAt(2024, 5, 16, 8, 0, 0));
    log.setLogDir(own.toStdWString());
    log.write(LogLevel::Info, L"after");
    // With the stamps of when they were made, before what came later.
    EXPECT_EQ(readBytes(own + "2024-05-15/info.log"), QByteArray("2024/05/15 09:30:05 [INFO] - before\r\n"));
    EXPECT_EQ(readBytes(own + "2024-05-15/error.log"), QByteArray("2024/05/15 09:30:05 [ERROR] - also before\r\n"));
    EXPECT_EQ(readBytes(own + "2024-05-16/info.log"), QByteArray("2024/05/16 08:00:00 [INFO] - after\r\n"));

    // Once the folder was known, a log without one drops what comes.
    log.setLogDir(L"");
    log.write(LogLevel::Info, L"dropped");
    log.setLogDir(own.toStdWString());
    EXPECT_EQ(readBytes(own + "2024-05-16/info.log"), QByteArray("2024/05/16 08:00:00 [INFO] - after\r\n"));
}

TEST_F(LogTest, OnlySoManyEarlyEntriesAreKept)
{
    const struct {
        const char* bound;
        std::size_t entries;
        std::size_t bytes;
        std::size_t kept;
    } cases[] = {
        {"entries", CLevelLog::kEarlyEntries + 5, 8, CLevelLog::kEarlyEntries},
        {"bytes", 3, CLevelLog::kEarlyBytes / 2 - 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        CLevelLog log;
        log.setClock(&clock);
        for (std::size_t i = 0; i < c.entries; ++i)
            log.write(LogLevel::Info, std::wstring(c.bytes, L'a' + static_cast<wchar_t>(i % 26)));
        const QString own = tmp.path() + "/" + c.bound + "/";
        log.setLogDir(own.toStdWString());
        const QByteArray info = readBytes(own + "2024-05-15/info.log");
        EXPECT_EQ(static_cast<std::size_t>(info.count("[INFO]")), c.kept);
        EXPECT_TRUE(info.startsWith("2024/05/15 09:30:05 [INFO] - a")) << info.left(40).toStdString();
        EXPECT_EQ(readBytes(own + "2024-05-15/error.log"),
            QByteArray("2024/05/15 09:30:05 [ERROR] - ") + QByteArray::number(static_cast<qulonglong>(c.entries - c.kept))
                + " more lines written before the log folder was known were not kept\r\n");
    }
}

TEST_F(LogTest, LongTextsReachTheDebugOutputInPiecesAndTheFileWhole)
{
    setVerboseDebugOutput(true);
    const std::string text(20000, 'a');
    {
        DebugCapture capture;
        writeLogUtf8("t", text);
        const QStringList pieces = DebugCapture::messages();
        ASSERT_EQ(pieces.size(), 3);
        EXPECT_EQ(pieces[0], "t:" + QString(8998, 'a'));
        EXPECT_EQ(pieces[1].size(), 9000);
        EXPECT_EQ(pieces[2], QString(2002, 'a') + "\r\n");
    }
    {
        // Exactly 9000 bytes of text: one message, even though the tag makes the line longer.
        DebugCapture capture;
        writeLogUtf8("tag", std::string(9000, 'b'));
        ASSERT_EQ(DebugCapture::messages().size(), 1);
        EXPECT_EQ(DebugCapture::messages()[0].size(), 9000 + 6);
    }
    setVerboseDebugOutput(false);
    const QByteArray file = readBytes(dayFile("2024-05-15", "info.log"));
    EXPECT_TRUE(file.contains("[INFO] - t:" + QByteArray(20000, 'a') + "\r\n\r\n"));
    EXPECT_TRUE(file.contains("[INFO] - tag:" + QByteArray(9000, 'b') + "\r\n\r\n"));
}

// Standard error shows errors (as warnings) unless every line is asked for;
// the files get every line either way.
TEST_F(LogTest, TheDebugOutputShowsErrorsUnlessVerbose)
{
    struct Captured
    {
        static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
        {
            lines().append(QStringLiteral("%1 %2").arg(type == QtWarningMsg ? "warning" : type == QtDebugMsg ? "debug" : "other", text.trimmed()));
        }
        static QStringList& lines()
        {
            static QStringList list;
            return list;
        }
    };
    for (const bool verbose : {false, true}) {
        Captured::lines().clear();
        setVerboseDebugOutput(verbose);
        EXPECT_EQ(verboseDebugOutput(), verbose);
        const QtMessageHandler previous = qInstallMessageHandler(&Captured::handler);
        writeLogUtf8("接收", "line");
        writeErrorLogUtf8("加密", "failed");
        qDebug("qt's own");
        qInstallMessageHandler(previous);
        const QStringList expected = verbose
            ? QStringList{"debug 接收:line", "warning 加密:failed", "debug qt's own"}
            : QStringList{"warning 加密:failed"};
        EXPECT_EQ(Captured::lines(), expected) << "verbose " << verbose;
    }
    setVerboseDebugOutput(false);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(readBytes(dayFile("2024-05-15", "info.log")).contains("接收:line"));
    EXPECT_TRUE(readBytes(dayFile("2024-05-15", "error.log")).contains("加密:failed"));
}

// A day's files stop at the limit with one line that says so; what an
// earlier run of the day wrote counts, and the next day starts afresh.
TEST_F(LogTest, ADaysFilesStopGrowingAtTheLimit)
{
    const QString day = root + "2024-05-15/";
    ASSERT_TRUE(QDir().mkpath(day));
    {
        QFile earlier(day + "error.log");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(1000, 'e'));
    }
    setLogDayLimit(4000);
    EXPECT_EQ(logDayLimit(), 4000u);
    const std::string text(100, 'x');
    for (int i = 0; i < 40; ++i)
        writeLogUtf8("t" + std::to_string(i), text);
    writeErrorLogUtf8("late", "error");
    const QByteArray info = readBytes(day + "info.log");
    const QByteArray errors = readBytes(day + "error.log");
    EXPECT_LE(info.size() + errors.size(), 4000 + 200);
    EXPECT_GT(info.size() + errors.size(), 4000 - 200);
    EXPECT_EQ(info.count("reached their limit"), 1);
    EXPECT_TRUE(info.endsWith(" [ERROR] - log:this day's log files reached their limit of 0 MiB (4000 bytes); "
                              "later entries of the day are not written\r\n"))
        << info.right(200).toStdString();
    EXPECT_TRUE(info.startsWith("2024/05/15 09:30:05 [INFO] - t0:"));
    EXPECT_FALSE(info.contains("t39:"));
    EXPECT_FALSE(errors.contains("late:"));

    clock.set(localAt(2024, 5, 16, 0, 0, 1));
    writeLogUtf8("next", "day");
    EXPECT_TRUE(readBytes(dayFile("2024-05-16", "info.log")).contains("next:day"));
    setLogDayLimit(0); // the default again
    EXPECT_EQ(logDayLimit(), kDefaultLogDayLimitBytes);
}

TEST_F(LogTest, ATallySumsUpWhatItDoesNotLeaveToTheCaller)
{
    CLogTally tally("心跳", "keep-alive lines", 2, 200);
    EXPECT_TRUE(tally.count());
    // The tally's period starts at its first event: timed from after it, the
    // wait below never ends while the period still runs.
    QElapsedTimer period;
    period.start();
    EXPECT_TRUE(tally.count());
    EXPECT_FALSE(tally.count());
    EXPECT_FALSE(tally.count(5));
    EXPECT_FALSE(readBytes(dayFile("2024-05-15", "info.log")).contains("心跳"));
    // The period is over once the steady clock has gone past its length
    // (a loaded machine may take seconds).
    while (!period.hasExpired(201))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The first event of the next period writes the last period's sum.
    EXPECT_TRUE(tally.count());
    const QString written = QString::fromUtf8(readBytes(dayFile("2024-05-15", "info.log")));
    EXPECT_TRUE(written.contains(QRegularExpression(QStringLiteral("心跳:6 keep-alive lines in \\d+ s"))))
        << written.toStdString();
    tally.count(3); // not among the first two: counted
    tally.count();
    tally.flush();
    tally.flush(); // nothing left: no second line
    const QByteArray info = readBytes(dayFile("2024-05-15", "info.log"));
    EXPECT_EQ(info.count("心跳:"), 2) << info.toStdString();
    EXPECT_TRUE(info.contains("心跳:3 keep-alive lines"));
}

TEST_F(LogTest, ManyThreadsWriteWholeEntries)
{
    DebugCapture quiet; // the 2,000 error lines go to the debug output too
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                const std::string body = "thread" + std::to_string(t) + "-line" + std::to_string(i) + "-"
                    + std::string(static_cast<size_t>(100 + (i * 37) % 3000), static_cast<char>('a' + t));
                if (i % 2)
                    writeLogUtf8("mt", body);
                else
                    writeErrorLogUtf8("mt", body);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QRegularExpression entry(
        QStringLiteral("^2024/05/15 09:30:05 \\[(INFO|ERROR)\\] - mt:thread(\\d)-line(\\d+)-([a-h]+)$"));
    int seen = 0;
    // Per thread and file, the entries stand in the order they were written.
    std::map<std::pair<int, std::string>, int> lastLine;
    for (const char* file : {"info.log", "error.log"}) {
        const QList<QByteArray> chunks = readBytes(dayFile("2024-05-15", file)).split('\n');
        for (const QByteArray& chunk : chunks) {
            if (chunk.isEmpty() || chunk == "\r")
                continue;
            ASSERT_TRUE(chunk.endsWith('\r'));
            const QRegularExpressionMatch m = entry.match(QString::fromUtf8(chunk.left(chunk.size() - 1)));
            ASSERT_TRUE(m.hasMatch()) << chunk.left(80).toStdString();
            const int t = m.captured(2).toInt();
            const int i = m.captured(3).toInt();
            const QString fill = m.captured(4);
            EXPECT_EQ(fill.size(), 100 + (i * 37) % 3000);
            EXPECT_EQ(fill, QString(fill.size(), QChar('a' + t)));
            const auto previous = lastLine.find({t, file});
            if (previous != lastLine.end()) {
                EXPECT_GT(i, previous->second) << "thread " << t << " in " << file;
            }
            lastLine[{t, file}] = i;
            ++seen;
        }
    }
    EXPECT_EQ(seen, kThreads * kLines);
}

TEST_F(LogTest, UnusableRootsLoseTheLineQuietly)
{
    // A file where the day folder should go.
    QFile blocker(root + "2024-05-15");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    writeLog(L"t", L"lost");
    EXPECT_TRUE(QFileInfo(root + "2024-05-15").isFile());

    // No root yet: nothing is written relative to the working folder.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    processLevelLog().setLogDir(L"");
    writeLog(L"t", L"nowhere");
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/2024-05-15"));
}

TEST_F(LogTest, NeverWritesThroughASymlink)
{
    const QString victim = tmp.path() + "/victim.txt";
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("untouched");
    v.close();
    ASSERT_TRUE(QDir().mkpath(root + "2024-05-15"));
    ASSERT_TRUE(QFile::link(victim, dayFile("2024-05-15", "info.log")));
    writeLog(L"t", L"evil");
    EXPECT_EQ(readBytes(victim), "untouched");
    EXPECT_FALSE(writeDebugLog(QStringLiteral("x"), dayFile("2024-05-15", "info.log")));
    EXPECT_EQ(readBytes(victim), "untouched");
}

TEST_F(LogTest, ADayFolderPlantedAsALinkIsNotFollowed)
{
    ASSERT_TRUE(QDir().mkpath(root));
    // A link to a folder elsewhere, and a dangling one for the next day.
    const QString elsewhere = tmp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, root + "2024-05-15"));
    writeLog(L"t", L"diverted");
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    const QString target = tmp.path() + "/made-by-link";
    ASSERT_TRUE(QFile::link(target, root + "2024-05-16"));
    clock.set(localAt(2024, 5, 16, 8, 0, 0));
    writeLog(L"t", L"diverted");
    EXPECT_FALSE(QFileInfo::exists(target)) << "a dangling link must not create its target";
}

TEST_F(LogTest, SecretsNeverReachTheFiles)
{
    DebugCapture capture;
    writeLog(L"发送", L"{\"type\":\"login\",\"data\":{\"password\":\"hunter2\",\"name\":\"bob\"}}");
    writeErrorLogQ(QStringLiteral("url"), QStringLiteral("https://h/a?ticket=T0PS3CRET&x=1"));
    writeDebugLog(QStringLiteral("{\"accessToken\":\"abc.def\"}"), tmp.path() + "/debug.txt");
    const QByteArray all = readBytes(dayFile("2024-05-15", "info.log")) + readBytes(dayFile("2024-05-15", "error.log"))
        + readBytes(tmp.path() + "/debug.txt") + DebugCapture::messages().join('\n').toUtf8();
    EXPECT_FALSE(all.contains("hunter2"));
    EXPECT_FALSE(all.contains("T0PS3CRET"));
    EXPECT_FALSE(all.contains("abc.def"));
    EXPECT_TRUE(all.contains("\"name\":\"bob\""));
    EXPECT_TRUE(all.contains("ticket=&x=1"));
}

TEST_F(LogTest, DebugLogFileAndItsDefaultFolder)
{
    ScopedProcessClock scope(clock);
    const QString file = tmp.path() + "/given.txt";
    EXPECT_TRUE(writeDebugLog(QStringLiteral("one"), file));
    EXPECT_TRUE(writeDebugLog(QStringLiteral("二"), file));
    EXPECT_EQ(readBytes(file), QByteArray("DebugLog 2024-05-15 09:30:05::one\r\n"
                                          "DebugLog 2024-05-15 09:30:05::\xE4\xBA\x8C\r\n"));
    EXPECT_FALSE(writeDebugLog(QStringLiteral("x"), tmp.path() + "/no/such/dir/f.txt"));

    // Never a shared temporary folder: the application's own data folder by
    // default, the data root's temp/ once it is set, or an explicit folder.
    // (The data folder may itself lie under /tmp, with HOME there: the
    // default follows the data folder, whatever the temporary folder is.)
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString defaultDir = debugLogDir();
    EXPECT_TRUE(defaultDir.startsWith(appData + "/")) << defaultDir.toStdString();
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path() + "/elsewhere"));
    EXPECT_EQ(debugLogDir(), defaultDir);
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);

    setTempDirPath((tmp.path() + "/temp/").toStdWString());
    EXPECT_EQ(debugLogFilePath(), tmp.path() + "/temp/ZU_Debug_Log.txt");
    setDebugLogDir(tmp.path() + "/dbg");
    EXPECT_TRUE(writeDebugLog(QStringLiteral("default")));
    EXPECT_EQ(readBytes(tmp.path() + "/dbg/ZU_Debug_Log.txt"), QByteArray("DebugLog 2024-05-15 09:30:05::default\r\n"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tmp.path() + "/dbg").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    setDebugLogDir(QString());
    setTempDirPath(L"");
}

TEST(PeerLineForLog, CutEscapedAndBlanked)
{
    const std::string longText = std::string(5000, 'x');
    const std::string chinese = std::string(4095, 'a') + "\xE4\xB8\xAD" + "tail"; // 中 across the limit
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"{\"a\":1}\r\n", "{\"a\":1}"},
        {"padded\x03\x03\x03", "padded"},
        {std::string("nul\0in the middle", 17), "nul\\x00in the middle"},
        {"esc \x1b[2J del \x7f tab\tcr\rlf\nend", "esc \\x1B[2J del \\x7F tab\\x09cr\\x0Dlf\\x0Aend"},
        {"\xE4\xB8\xAD\xE6\x96\x87 stays", "\xE4\xB8\xAD\xE6\x96\x87 stays"},
        {longText + "\r\n", std::string(4096, 'x') + "…(5000 bytes)"},
        {chinese, std::string(4095, 'a') + "…(4102 bytes)"},
        {std::string(4096, 'y'), std::string(4096, 'y')},
        {"{\"PassWord\":\"hunter2\"}\r\n", "{\"PassWord\":\"\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peerLineForLog(c.in), c.out) << c.in.substr(0, 40);

    // A secret past the cut is blanked before cutting, never cut in two.
    const std::string secret = std::string(4090, ' ') + "{\"password\":\"hunter2hunter2\"}";
    const std::string logged = peerLineForLog(secret);
    EXPECT_EQ(logged.find("hunt"), std::string::npos) << logged.substr(4080);
    EXPECT_EQ(peerLineForLog("0123456789", 4), "0123…(10 bytes)");
}

TEST_F(LogTest, AFileRemovedWhileOpenIsMadeAgain)
{
    writeLog(L"t", L"first");
    const QString info = dayFile("2024-05-15", "info.log");
    ASSERT_TRUE(readBytes(info).contains("t:first"));
    ASSERT_TRUE(QDir(root + "2024-05-15").removeRecursively());
    // The writer looks at its open files again within a second; until then
    // an entry may still go to the removed file.
    QElapsedTimer waited;
    waited.start();
    int n = 0;
    while (!readBytes(info).contains("t:again") && waited.elapsed() < velta_test::waitLimitMs(20000))
        writeLog(L"t", L"again" + std::to_wstring(++n));
    EXPECT_TRUE(readBytes(info).contains("t:again"));
}

TEST(LogWriter, LogsOfTwoRootsOnOneThreadKeepTheirOwnFolders)
{
    // The system clock: a thread's stamp and day folder are reused while
    // they hold, and must follow the root of each log.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    CLevelLog first;
    CLevelLog second;
    first.setLogDir((tmp.path() + "/one").toStdWString());
    second.setLogDir((tmp.path() + "/two").toStdWString());
    for (int i = 0; i < 50; ++i) {
        first.info(L"one-" + std::to_wstring(i));
        second.error(L"two-" + std::to_wstring(i));
    }
    first.setLogDir((tmp.path() + "/three").toStdWString());
    first.info(L"three");
    flushLogs();
    const auto contentsOf = [&](const QString& folder, const char* file) {
        QByteArray all;
        for (const QString& day : QDir(tmp.path() + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            all += readBytes(tmp.path() + folder + "/" + day + "/" + file);
        return all;
    };
    const QByteArray one = contentsOf("/one", "info.log");
    const QByteArray two = contentsOf("/two", "error.log");
    EXPECT_EQ(one.count("\r\n"), 50);
    EXPECT_EQ(two.count("\r\n"), 50);
    EXPECT_FALSE(one.contains("two-"));
    EXPECT_FALSE(two.contains("one-"));
    EXPECT_TRUE(one.contains("- one-0\r\n") && one.contains("- one-49\r\n"));
    EXPECT_EQ(contentsOf("/three", "info.log").count("- three\r\n"), 1);
}

namespace {

// Writes entries from two threads and leaves through exit(): the writer
// must have written all of them by the time the process is gone.
[[noreturn]] void logThenExit(const QString& root)
{
    processLevelLog().setLogDir(root.toStdWString());
    std::thread other([] {
        for (int i = 0; i < 3000; ++i)
            writeLogUtf8("exit", "other-" + std::to_string(i));
    });
    for (int i = 0; i < 3000; ++i)
        writeLogUtf8("exit", "main-" + std::to_string(i));
    other.join();
    std::exit(0);
}

} // namespace

// A thread's first line does not wait for the dynamic loader, which another
// thread holds for as long as it loads a library: a GL driver with its
// compiler takes some 80 ms, while the login's threads start and log.
TEST(LogWriter, AThreadsFirstLineDoesNotWaitWhileALibraryLoads)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    processLevelLog().setLogDir((tmp.path() + "/log/").toStdWString());
    int tell[2];
    int release[2];
    ASSERT_EQ(pipe(tell), 0);
    ASSERT_EQ(pipe(release), 0);
    setenv("VELTA_TEST_SLOW_LOAD", (std::to_string(tell[1]) + " " + std::to_string(release[0])).c_str(), 1);

    std::promise<void> go;
    std::promise<void> logged;
    std::future<void> done = logged.get_future();
    std::thread logger([started = go.get_future(), &logged]() mutable {
        started.wait();
        writeLogUtf8("first", "line");
        logged.set_value();
    });
    // Beside the test program.
    const std::string slowLoad =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString() + "/libvelta_test_slowload.so";
    bool loaded = false;
    std::thread loader([&loaded, &slowLoad, tellEnd = tell[1]] {
        void* library = dlopen(slowLoad.c_str(), RTLD_NOW | RTLD_LOCAL);
        loaded = library != nullptr;
        if (library)
            dlclose(library);
        else {
            const char byte = 0; // no load to wait for: the test goes on
            (void)!write(tellEnd, &byte, 1);
        }
    });
    char byte = 0;
    const bool inside = read(tell[0], &byte, 1) == 1 && byte == 1;
    go.set_value();
    const bool loggedDuringTheLoad =
        inside && done.wait_for(std::chrono::milliseconds(velta_test::waitLimitMs(10000))) == std::future_status::ready;
    (void)!write(release[1], &byte, 1);
    loader.join();
    logger.join();
    unsetenv("VELTA_TEST_SLOW_LOAD");
    for (const int end : {tell[0], tell[1], release[0], release[1]})
        close(end);
    processLevelLog().setLogDir(L"");

    ASSERT_TRUE(inside) << "the stand-in library was not loaded: " << slowLoad;
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(loggedDuringTheLoad) << "the thread's first line waited for the load";
}

TEST(LogWriter, NothingQueuedIsLostAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    // The child runs this test from its start: it takes the parent's folder.
    setenv("VELTA_LOG_EXIT_TEST_ROOT", QFile::encodeName(tmp.path() + "/exit/").constData(), 0);
    const QString root = QFile::decodeName(qgetenv("VELTA_LOG_EXIT_TEST_ROOT"));
    EXPECT_EXIT(logThenExit(root), ::testing::ExitedWithCode(0), "");
    unsetenv("VELTA_LOG_EXIT_TEST_ROOT");

    ASSERT_FALSE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    const QByteArray all = allDaysInfoLog(root);
    EXPECT_EQ(all.count("exit:main-"), 3000);
    EXPECT_EQ(all.count("exit:other-"), 3000);
    EXPECT_TRUE(all.contains("exit:main-2999\r\n\r\n"));
}

namespace {

size_t heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// In a process of its own, so that no earlier test has grown the queue
// already: exits with 0 when a burst of entries, once written, leaves the
// heap as it found it, give or take little.
[[noreturn]] void logBurstThenMeasure(const QString& root)
{
    processLevelLog().setLogDir(root.toStdWString());
    writeLogUtf8("warm", "up");
    flushLogs();
    const size_t before = heapInUse();
    const std::string fill(300, 'b');
    for (int i = 0; i < 8000; ++i)
        writeLogUtf8("burst", fill + std::to_string(i));
    flushLogs();
    const size_t after = heapInUse();
    const long long kept = static_cast<long long>(after) - static_cast<long long>(before);
    std::fprintf(stderr, "kept %lld bytes\n", kept);
    std::exit(kept < 128 * 1024 ? 0 : 1);
}

} // namespace

TEST(LogWriter, ABurstOnceWrittenLeavesNoGrownQueueBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    setenv("VELTA_LOG_BURST_TEST_ROOT", QFile::encodeName(tmp.path() + "/burst/").constData(), 0);
    const QString root = QFile::decodeName(qgetenv("VELTA_LOG_BURST_TEST_ROOT"));
    EXPECT_EXIT(logBurstThenMeasure(root), ::testing::ExitedWithCode(0), "kept");
    unsetenv("VELTA_LOG_BURST_TEST_ROOT");
    // Every entry of the burst was written.
    const QByteArray all = allDaysInfoLog(root);
    EXPECT_EQ(all.count("burst:b"), 8000);
}

namespace {

// One thread keeps logging while the main thread queues a burst and leaves
// through exit(): the writer's last batches and that thread's later entries
// must not trade places.
// The logging thread is told to stop by an exit handler registered before
// the first entry, so it runs after the writer's own (handlers run in reverse)
// and the thread is quiet before static objects and the sanitizers' exit
// checks run.
// The logging thread keeps pace with the burst (at most two of its entries
// for each of the burst's) until exit begins, and then logs freely: left
// free all along it can fill the day's log limit on a slow machine, and the
// burst's last entries would then be refused as the limit says.
std::atomic<bool> g_lateStop{false};
std::atomic<bool> g_lateStopped{false};
std::atomic<int> g_burstLogged{0};
std::atomic<bool> g_exiting{false};

[[noreturn]] void logWhileExiting(const QString& root)
{
    std::atexit([] {
        g_lateStop = true;
        while (!g_lateStopped)
            std::this_thread::yield();
    });
    processLevelLog().setLogDir(root.toStdWString());
    std::thread([] {
        for (int i = 0; !g_lateStop;) {
            if (!g_exiting && i > 2 * g_burstLogged + 100) {
                std::this_thread::yield();
                continue;
            }
            writeLogUtf8("late", std::to_string(i++));
        }
        g_lateStopped = true;
    }).detach();
    const std::string fill(400, 'f');
    for (int i = 0; i < 20000; ++i) {
        writeLogUtf8("burst", fill + std::to_string(i));
        g_burstLogged = i + 1;
    }
    g_exiting = true;
    std::exit(0);
}

} // namespace

TEST(LogWriter, EntriesOfAThreadStayInOrderAcrossExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    setenv("VELTA_LOG_ORDER_TEST_ROOT", QFile::encodeName(tmp.path() + "/order/").constData(), 0);
    const QString root = QFile::decodeName(qgetenv("VELTA_LOG_ORDER_TEST_ROOT"));
    EXPECT_EXIT(logWhileExiting(root), ::testing::ExitedWithCode(0), "");
    unsetenv("VELTA_LOG_ORDER_TEST_ROOT");

    const QByteArray all = allDaysInfoLog(root);
    long last = -1;
    int lines = 0;
    for (const QByteArray& line : all.split('\n')) {
        const int at = line.indexOf(" - late:");
        if (at < 0)
            continue;
        const long n = line.mid(at + 8).trimmed().toLong();
        ASSERT_GT(n, last) << "after " << lines << " lines";
        last = n;
        ++lines;
    }
    EXPECT_FALSE(all.contains("reached their limit"));
    EXPECT_EQ(all.count("burst:"), 20000);
}

namespace {

// An object whose destruction at exit logs, as a service's may: by then the
// main thread's own thread-local objects are gone.
struct LogsWhenDestroyed
{
    ~LogsWhenDestroyed() { writeLogUtf8("dtor", "at exit"); }
};

[[noreturn]] void logFromAStaticDestructor(const QString& root)
{
    processLevelLog().setLogDir(root.toStdWString());
    static LogsWhenDestroyed object;
    for (int i = 0; i < 3; ++i)
        writeLogUtf8("main", std::to_string(i));
    std::exit(0);
}

} // namespace

TEST(LogWriter, AStaticDestructorMayLogAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    setenv("VELTA_LOG_DTOR_TEST_ROOT", QFile::encodeName(tmp.path() + "/dtor/").constData(), 0);
    const QString root = QFile::decodeName(qgetenv("VELTA_LOG_DTOR_TEST_ROOT"));
    EXPECT_EXIT(logFromAStaticDestructor(root), ::testing::ExitedWithCode(0), "");
    unsetenv("VELTA_LOG_DTOR_TEST_ROOT");

    const QByteArray all = allDaysInfoLog(root);
    const QRegularExpression entry(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\[INFO\\] - dtor:at exit\\r$"),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(entry.match(QString::fromUtf8(all)).hasMatch()) << all.toStdString();
}

namespace {

// Objects whose destruction at exit writes the simple debug log, to the
// default file and to a given one, one text naming a secret.
struct DebugLogsWhenDestroyed
{
    ~DebugLogsWhenDestroyed()
    {
        writeDebugLog(QStringLiteral("default at exit 二"));
        writeDebugLog(QStringLiteral("{\"ticket\":\"t-123\"} at exit"));
        writeDebugLog(QStringLiteral("given at exit"),
                      QFile::decodeName(qgetenv("VELTA_DEBUG_EXIT_TEST_ROOT")) + "given.txt");
    }
};

[[noreturn]] void debugLogFromAStaticDestructor(const QString& root)
{
    // Made before the log's first use, so it goes after the log has seen
    // the exit begin.
    static DebugLogsWhenDestroyed object;
    setDebugLogDir(root + "dbg");
    EXPECT_TRUE(writeDebugLog(QStringLiteral("before exit")));
    std::exit(0);
}

} // namespace

TEST(DebugLog, AStaticDestructorMayWriteItAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    setenv("VELTA_DEBUG_EXIT_TEST_ROOT", QFile::encodeName(tmp.path() + "/").constData(), 0);
    const QString root = QFile::decodeName(qgetenv("VELTA_DEBUG_EXIT_TEST_ROOT"));
    EXPECT_EXIT(debugLogFromAStaticDestructor(root), ::testing::ExitedWithCode(0), "");
    unsetenv("VELTA_DEBUG_EXIT_TEST_ROOT");

    const QString stamp = QStringLiteral("DebugLog \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d::");
    const QString defaultFile = QString::fromUtf8(readBytes(root + "dbg/ZU_Debug_Log.txt"));
    const QRegularExpression expected(QStringLiteral("^") + stamp + QStringLiteral("before exit\\r\\n") + stamp
                                      + QStringLiteral("default at exit 二\\r\\n") + stamp
                                      + QStringLiteral("\\(withheld at exit: may hold a secret\\)\\r\\n$"));
    EXPECT_TRUE(expected.match(defaultFile).hasMatch()) << defaultFile.toStdString();
    EXPECT_FALSE(defaultFile.contains("t-123"));
    const QString given = QString::fromUtf8(readBytes(root + "given.txt"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + stamp + QStringLiteral("given at exit\\r\\n$")).match(given).hasMatch())
        << given.toStdString();
}

namespace {

// Qt's default logging category is made on its first use and goes away at
// exit like any static object. A log that was writing before that first use
// must still take entries after it is gone, as a worker thread or an exit
// handler may log then.
[[noreturn]] void logAfterTheDefaultCategoryIsGone(const QString& root)
{
    processLevelLog().setLogDir(root.toStdWString());
    processLevelLog().info(L"started");
    std::atexit([] { writeLogUtf8("late", "after the category"); });
    (void)QLoggingCategory::defaultCategory();
    std::exit(0);
}

} // namespace

TEST(LogWriter, LogsAfterQtsDefaultCategoryIsGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    setenv("VELTA_LOG_CATEGORY_TEST_ROOT", QFile::encodeName(tmp.path() + "/cat/").constData(), 0);
    const QString root = QFile::decodeName(qgetenv("VELTA_LOG_CATEGORY_TEST_ROOT"));
    EXPECT_EXIT(logAfterTheDefaultCategoryIsGone(root), ::testing::ExitedWithCode(0), "");
    unsetenv("VELTA_LOG_CATEGORY_TEST_ROOT");

    const QByteArray all = allDaysInfoLog(root);
    EXPECT_TRUE(all.contains("late:after the category\r\n")) << all.toStdString();
}
