#pragma once

#include <QMutex>
#include <QString>
#include <string>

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
// level in one folder per local day. Every entry opens, appends and closes
// its file, so nothing is held between entries. Files are UTF-8, created
// with mode 0600 and never reached through a symlink. Secrets are blanked
// (redactSecrets) before anything is written. Safe to use from any thread.
class CLevelLog
{
public:
    CLevelLog();
    CLevelLog(const CLevelLog&) = delete;
    CLevelLog& operator=(const CLevelLog&) = delete;

    // The root folder; a missing trailing '/' is supplied. While the root is
    // empty entries are dropped, never written relative to the working folder.
    void setLogDir(const std::wstring& root);
    std::wstring logDir() const;

    // Time source for stamps and day folders; nullptr means the process clock.
    void setClock(const IClock* clock);

    void write(LogLevel level, const std::wstring& text);
    void error(const std::wstring& text);
    void info(const std::wstring& text);

private:
    mutable QMutex m_mutex;
    QString m_root;
    const IClock* m_clock = nullptr;
};

// The process-wide level log the front ends write to. It always exists; the
// start-up gives it its root (the log folder of the data root).
CLevelLog& processLevelLog();

// Front ends: "tag:text" plus CR LF goes to the debug output (texts over
// 9000 bytes in 9000-byte pieces) and, whole, to the process-wide level log.
void writeLogUtf8(const std::string& tag, const std::string& text);
void writeLog(const std::wstring& tag, const std::wstring& text);
void writeLogQ(const QString& tag, const QString& text);
void writeErrorLogUtf8(const std::string& tag, const std::string& text);
void writeErrorLog(const std::wstring& tag, const std::wstring& text);
void writeErrorLogQ(const QString& tag, const QString& text);

// Bytes of text beyond which the debug output receives a line in pieces.
constexpr size_t kDebugOutputPieceBytes = 9000;

// The simple debug log: appends "DebugLog yyyy-MM-dd hh:mm:ss::text" CR LF to
// file, or to "ZU_Debug_Log.txt" in debugLogDir() when file is empty. False
// when the file cannot be opened for appending.
bool writeDebugLog(const QString& text, const QString& file = {});

// Folder of the default debug log: the folder set here; else the temporary
// folder once the start-up has pointed it at the data root (setTempDirPath);
// else "log/" in the application's per-user local data folder. Never a
// shared temporary folder. An empty dir removes the setting.
void setDebugLogDir(const QString& dir);
QString debugLogDir();
QString debugLogFilePath();
