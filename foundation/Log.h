#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class IClock;

// Level of a level-log entry; each level has its own file in the day folder.
enum class LogLevel : int {
    Debug = 0,   // "[DEBUG]"   debug.log
    Warning = 1, // "[WARNING]" warning.log
    Error = 2,   // "[ERROR]"   error.log
    Fail = 3,    // "[FAIL]"    fail.log
    Info = 4,    // "[INFO]"    info.log
};

// Appends stamped entries to <root>/<yyyy-MM-dd>/<level>.log, one file per
// level in one folder per local day. Entries are handed to the process's log
// writer thread, which appends them in order, each as one whole line, to
// files it keeps open (see flushLogs). Files are UTF-8, created with mode
// 0600 and never reached through a symlink. Secrets are blanked
// (redactSecrets) before anything is queued. Safe to use from any thread.
class CLevelLog
{
public:
    CLevelLog();
    CLevelLog(const CLevelLog&) = delete;
    CLevelLog& operator=(const CLevelLog&) = delete;

    // The root folder; a missing trailing '/' is supplied. Entries made
    // before the first root is known (the start-up learns the folder only
    // after its first lines) are kept, with their stamps, and written once
    // it is; past kEarlyEntries of them, or kEarlyBytes, one line says how
    // many more were lost. An empty root set after that drops entries.
    // Nothing is ever written relative to the working folder.
    void setLogDir(const std::wstring& root);
    static constexpr std::size_t kEarlyEntries = 1000;
    static constexpr std::size_t kEarlyBytes = 256 * 1024;
    std::wstring logDir() const;

    // Time source for stamps and day folders; nullptr means the process clock.
    void setClock(const IClock* clock);

    void write(LogLevel level, const std::wstring& text);
    void error(const std::wstring& text);
    void info(const std::wstring& text);
    // The same for UTF-8 text that has already been through
    // redactSecretsUtf8 (the front ends blank a line once).
    void writeRedactedUtf8(LogLevel level, const std::string& text);

private:
    struct EarlyEntry
    {
        LogLevel level;
        QByteArray stamp;
        QString day;
        std::string text;
    };

    void queueEntry(LogLevel level, const char* text, size_t size);
    void keepEarly(LogLevel level, const IClock* clock, const char* text, size_t size);

    mutable std::mutex m_mutex;
    QString m_root;
    const IClock* m_clock = nullptr;
    bool m_rootKnown = false;
    std::vector<EarlyEntry> m_early;
    std::size_t m_earlyBytes = 0;
    std::size_t m_earlyLost = 0;
};

// Waits until every entry queued before the call, by any thread, is in its
// file. Call it before reading a log file; it also runs at exit.
void flushLogs();

// The most the level files of one day folder grow to, together (what an
// earlier run of the day left there counts). The entry that would pass the
// limit is not written; in its place one line says the day is full, and
// nothing more is written to that folder. The settings may change it.
constexpr std::uint64_t kDefaultLogDayLimitBytes = 64ull * 1024 * 1024;
void setLogDayLimit(std::uint64_t bytes);
std::uint64_t logDayLimit();

// Whether the front ends below also show every line on the debug output
// (standard error) or, as by default, only errors (shown as warnings).
// The program's --verbose and its settings turn it on.
void setVerboseDebugOutput(bool on);
bool verboseDebugOutput();

// The process-wide level log the front ends write to. It always exists; the
// start-up gives it its root (the log folder of the data root).
CLevelLog& processLevelLog();

// Front ends: "tag:text" plus CR LF goes to the debug output (texts over
// 9000 bytes in 9000-byte pieces) and, whole, to the process-wide level log.
void writeLogUtf8(const std::string& tag, const std::string& text);
// writeLogUtf8 for a text that has already been through redactSecretsUtf8
// (or peerLineForLog), so it is not searched for secrets a second time.
void writeLogUtf8Redacted(const std::string& tag, const std::string& redactedText);
void writeLog(const std::wstring& tag, const std::wstring& text);
void writeLogQ(const QString& tag, const QString& text);
void writeErrorLogUtf8(const std::string& tag, const std::string& text);
void writeErrorLog(const std::wstring& tag, const std::wstring& text);
void writeErrorLogQ(const QString& tag, const QString& text);

// A tally of a frequent, dull event (keep-alive lines, dropped lines): the
// events are counted, and one info line "<tag>:<count> <what>" sums them up
// at most once a period (a minute), when the next one is counted after the
// period or at flush. The first fullPerPeriod events of each period are left
// to the caller to log one by one. Any thread.
class CLogTally
{
public:
    CLogTally(std::string tag, std::string what, unsigned fullPerPeriod = 0, std::int64_t periodMs = 60000);
    CLogTally(const CLogTally&) = delete;
    CLogTally& operator=(const CLogTally&) = delete;

    // Counts n events. True when the caller logs them itself (n is 1 and
    // the period still allows one in full); they are then not in the sum.
    bool count(std::uint64_t n = 1);
    // Writes the sum of the events not yet in a line, if there are any.
    void flush();

private:
    void writeLocked(std::int64_t now);

    const std::string m_tag;
    const std::string m_what;
    const unsigned m_fullPerPeriod;
    const std::int64_t m_periodMs;
    std::mutex m_mutex;
    std::int64_t m_periodStart = -1; // ms of a steady clock; -1 before the first
    std::uint64_t m_counted = 0;     // events of this period not logged in full
    unsigned m_full = 0;             // events of this period logged in full
};

// A line received from a peer, made fit for the log: trailing control bytes
// (line end, cipher padding) dropped, secrets blanked, cut after maxBytes
// bytes (never inside a UTF-8 sequence) with the full length noted, and every
// remaining control byte (NUL, CR, LF, ESC, DEL ...) written as "\xNN", so a
// peer can neither flood the disk nor write raw bytes into it.
constexpr size_t kLoggedPeerLineBytes = 4096;
std::string peerLineForLog(const std::string& line, size_t maxBytes = kLoggedPeerLineBytes);

// A peer's reply for the log: "<size> bytes" and the beginning of the reply
// made fit by peerLineForLog, so a reply asked for again and again, or an
// endless one, adds a short line each time, never the whole text.
constexpr size_t kLoggedReplyBytes = 200;
std::string peerReplyForLog(const std::string& reply, size_t maxBytes = kLoggedReplyBytes);

// Bytes of text beyond which the debug output receives a line in pieces.
constexpr size_t kDebugOutputPieceBytes = 9000;

// The simple debug log: appends "DebugLog yyyy-MM-dd hh:mm:ss::text" CR LF to
// file, or to "ZU_Debug_Log.txt" in debugLogDir() when file is empty. False
// when the file cannot be opened for appending. Usable while the process
// exits (static objects going away): then the default file is the one last
// used before, file names are taken as UTF-8, and a text that may hold a
// secret is withheld rather than blanked.
bool writeDebugLog(const QString& text, const QString& file = {});

// Folder of the default debug log: the folder set here; else the temporary
// folder once the start-up has pointed it at the data root (setTempDirPath);
// else "log/" in the application's per-user local data folder. Never a
// shared temporary folder. An empty dir removes the setting.
void setDebugLogDir(const QString& dir);
QString debugLogDir();
QString debugLogFilePath();
