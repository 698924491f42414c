#include "foundation/Log.h"

#include "foundation/Clock.h"
#include "foundation/FileUtil.h"
#include "foundation/Redact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* levelTag(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "[DEBUG]";
    case LogLevel::Warning: return "[WARNING]";
    case LogLevel::Error: return "[ERROR]";
    case LogLevel::Fail: return "[FAIL]";
    case LogLevel::Info: return "[INFO]";
    }
    return nullptr;
}

const char* levelFile(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug.log";
    case LogLevel::Warning: return "warning.log";
    case LogLevel::Error: return "error.log";
    case LogLevel::Fail: return "fail.log";
    case LogLevel::Info: return "info.log";
    }
    return nullptr;
}

// One lock for every append of the process, so that two threads (or two log
// objects sharing a file) never interleave parts of their entries.
QMutex& appendMutex()
{
    static QMutex mutex;
    return mutex;
}

// Appends bytes in one go to a regular file owned by us: created 0600, never
// through a symlink (O_NOFOLLOW), never a FIFO or device.
bool appendPrivate(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// Makes dir and its missing parents; folders made here are private (0700).
// A link in dir's own place (the day folder) is refused, never followed:
// a dangling one would otherwise make its target.
bool makePrivatePath(const QString& dir)
{
    struct stat st;
    // Without its trailing "/", which would make lstat follow a link.
    if (::lstat(QFile::encodeName(QDir::cleanPath(dir)).constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!QDir().mkpath(dir))
        return false;
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));
    return dir;
}

void toDebugOutput(const std::string& line, size_t textBytes)
{
    if (textBytes <= kDebugOutputPieceBytes) {
        qDebug("%s", line.c_str());
        return;
    }
    for (size_t at = 0; at < line.size(); at += kDebugOutputPieceBytes) {
        const std::string piece = line.substr(at, kDebugOutputPieceBytes);
        qDebug("%s", piece.c_str());
    }
}

void writeFrontEnd(LogLevel level, const std::string& tag, const std::string& rawText)
{
    const std::string text = redactSecretsUtf8(rawText);
    const size_t textBytes = text.size();
    std::string line;
    line.reserve(tag.size() + text.size() + 3);
    line.append(tag).append(":").append(text).append("\r\n");
    toDebugOutput(line, textBytes);
    const std::wstring wide = QString::fromUtf8(line.data(), static_cast<int>(line.size())).toStdWString();
    if (level == LogLevel::Error)
        processLevelLog().error(wide);
    else
        processLevelLog().info(wide);
}

QMutex& debugDirMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& debugDirOverride()
{
    static QString dir;
    return dir;
}

} // namespace

CLevelLog::CLevelLog() = default;

void CLevelLog::setLogDir(const std::wstring& root)
{
    QMutexLocker lock(&m_mutex);
    m_root = withSlash(QString::fromStdWString(root));
}

std::wstring CLevelLog::logDir() const
{
    QMutexLocker lock(&m_mutex);
    return m_root.toStdWString();
}

void CLevelLog::setClock(const IClock* clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = clock;
}

void CLevelLog::write(LogLevel level, const std::wstring& text)
{
    QString root;
    const IClock* clock;
    {
        QMutexLocker lock(&m_mutex);
        root = m_root;
        clock = m_clock;
    }
    if (root.isEmpty())
        return;
    const QDateTime now = (clock ? *clock : processClock()).now();
    const QString dayDir = root + now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/');

    const char* tag = levelTag(level);
    const char* file = levelFile(level);
    QByteArray entry;
    if (tag && file) {
        entry = now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toUtf8();
        entry.append(' ').append(tag).append(" - ");
        entry.append(redactSecrets(QString::fromStdWString(text)).toUtf8());
        entry.append("\r\n");
    }

    QMutexLocker lock(&appendMutex());
    // The day folder is made even for a level that names no file.
    if (!makePrivatePath(dayDir) || !tag || !file)
        return;
    appendPrivate(dayDir + QLatin1String(file), entry);
}

void CLevelLog::error(const std::wstring& text)
{
    write(LogLevel::Error, text);
}

void CLevelLog::info(const std::wstring& text)
{
    write(LogLevel::Info, text);
}

CLevelLog& processLevelLog()
{
    // Never destroyed: worker threads may still log while static objects go away.
    static CLevelLog* const log = new CLevelLog;
    return *log;
}

void writeLogUtf8(const std::string& tag, const std::string& text)
{
    writeFrontEnd(LogLevel::Info, tag, text);
}

void writeLog(const std::wstring& tag, const std::wstring& text)
{
    writeLogUtf8(QString::fromStdWString(tag).toStdString(), QString::fromStdWString(text).toStdString());
}

void writeLogQ(const QString& tag, const QString& text)
{
    writeLog(tag.toStdWString(), text.toStdWString());
}

void writeErrorLogUtf8(const std::string& tag, const std::string& text)
{
    writeFrontEnd(LogLevel::Error, tag, text);
}

void writeErrorLog(const std::wstring& tag, const std::wstring& text)
{
    writeErrorLogUtf8(QString::fromStdWString(tag).toStdString(), QString::fromStdWString(text).toStdString());
}

void writeErrorLogQ(const QString& tag, const QString& text)
{
    writeErrorLogUtf8(tag.toStdString(), text.toStdString());
}

void setDebugLogDir(const QString& dir)
{
    QMutexLocker lock(&debugDirMutex());
    debugDirOverride() = withSlash(dir);
}

QString debugLogDir()
{
    {
        QMutexLocker lock(&debugDirMutex());
        if (!debugDirOverride().isEmpty())
            return debugDirOverride();
    }
    // The data root's temp/ folder, once the start-up has set it.
    const QString temp = tempDirPathOverride();
    if (!temp.isEmpty())
        return temp;
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share/velta");
    return withSlash(base) + QStringLiteral("log/");
}

QString debugLogFilePath()
{
    return debugLogDir() + QStringLiteral("ZU_Debug_Log.txt");
}

bool writeDebugLog(const QString& text, const QString& file)
{
    QString path = file;
    if (path.isEmpty()) {
        const QString dir = debugLogDir();
        QMutexLocker lock(&appendMutex());
        if (!makePrivatePath(dir))
            return false;
        path = dir + QStringLiteral("ZU_Debug_Log.txt");
    }
    QByteArray entry("DebugLog ");
    entry.append(processClock().now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
    entry.append("::");
    entry.append(redactSecrets(text).toUtf8());
    entry.append("\r\n");
    QMutexLocker lock(&appendMutex());
    return appendPrivate(path, entry);
}
