#include "foundation/FileUtil.h"

#include "foundation/SafePath.h"

#include "foundation/IdUtil.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString fromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

QString slashed(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Empties the directory open as dirFd without following any symlink: links
// are unlinked as names, sub-directories are opened with O_NOFOLLOW relative
// to their parent, so a link swapped in meanwhile is never walked through.
bool emptyDirAt(int dirFd)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        names.emplace_back(name);
    }
    ::closedir(dir);

    bool ok = true;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const char* name = it->c_str();
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISLNK(st.st_mode)) {
            if (::unlinkat(dirFd, name, 0) != 0)
                ok = false;
            continue;
        }
        // Entries we may not both read and write (read-only files) are left alone.
        if (::faccessat(dirFd, name, R_OK | W_OK, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int subFd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subFd >= 0) {
                emptyDirAt(subFd);
                ::close(subFd);
            }
            // Like the walk it replaces, only the removal decides: a
            // sub-directory that keeps a skipped entry fails here.
            if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(dirFd, name, 0) != 0) {
            ok = false;
        }
    }
    return ok;
}

std::mutex& tempDirMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& tempDirOverride()
{
    static QString path;
    return path;
}

} // namespace

bool fileExistsW(const std::wstring& path)
{
    return QFileInfo::exists(fromWide(path));
}

bool pathExistsW(const std::wstring& path)
{
    return QFileInfo(fromWide(path)).exists();
}

bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool copyFileW(const std::wstring& source, const std::wstring& target)
{
    return QFile::copy(fromWide(source), fromWide(target));
}

bool copyFile(const QString& source, const QString& target, bool overwrite)
{
    const QString to = slashed(target);
    if (source == to)
        return true;
    if (!QFileInfo::exists(source))
        return false;
    if (overwrite && (QFileInfo::exists(to) || QFileInfo(to).isSymLink()))
        QFile::remove(to);
    return QFile::copy(source, to);
}

bool renameFile(const std::wstring& oldPath, const std::wstring& newPath)
{
    return QFile::rename(fromWide(oldPath), fromWide(newPath));
}

bool removeFile(const std::wstring& path)
{
    return QFile::remove(fromWide(path));
}

bool removeDir(const QString& path)
{
    // The folder itself must not be a link either; a trailing "/" would make
    // the system follow it, so it goes before the open.
    QString dir = path;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QByteArray native = QFile::encodeName(dir);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = emptyDirAt(fd);
    ::close(fd);
    return ok;
}

std::wstring fileSuffix(const std::wstring& path)
{
    const QString name = slashed(fromWide(path)).section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? std::wstring() : name.mid(dot + 1).toStdWString();
}

std::wstring fileNameOfPath(const std::wstring& path, bool keepSuffix)
{
    static const QRegularExpression pattern(QStringLiteral("((.+)/(.+))"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(slashed(fromWide(path)));
    if (!match.hasMatch())
        return std::wstring();
    QString name = match.captured(3);
    if (!keepSuffix) {
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name.toStdWString();
}

std::string fileNameOfPathUtf8(const std::string& path, bool keepSuffix)
{
    const std::wstring name =
        fileNameOfPath(QString::fromUtf8(path.data(), static_cast<int>(path.size())).toStdWString(), keepSuffix);
    return QString::fromStdWString(name).toStdString();
}

qint64 fileSize(const std::wstring& path)
{
    QFile file(fromWide(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

qint64 fileSizeUtf8(const std::string& path)
{
    return fileSize(QString::fromUtf8(path.data(), static_cast<int>(path.size())).toStdWString());
}

QString readableFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral("字节");
    double quotient;
    QString unit;
    if (bytes < 1048576) {
        quotient = static_cast<double>(bytes) / 1024.0;
        unit = QStringLiteral("K");
    } else if (bytes <= 1073741823) {
        quotient = static_cast<double>(bytes) / 1048576.0;
        unit = QStringLiteral("M");
    } else {
        quotient = static_cast<double>(bytes) / 1073741824.0;
        unit = QStringLiteral("G");
    }
    QString text = QString::number(quotient, 'g', 6);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString decimals = text.mid(dot + 1, 2);
        text = decimals == QLatin1String("00") ? text.left(dot) : text.left(dot + 1) + decimals;
    }
    return text + unit;
}

bool isImageFileW(const std::wstring& path)
{
    const QString suffix = fromWide(fileSuffix(path)).toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("bmp")
        || suffix == QLatin1String("png");
}

bool isImageFile(const QString& path)
{
    const QString suffix = fromWide(fileSuffix(path.toStdWString())).toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("bmp") || suffix == QLatin1String("png")
        || suffix == QLatin1String("jpeg") || suffix == QLatin1String("gif");
}

bool readFileBytes(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool readFileWithin(const QString& path, qint64 limit, QByteArray& bytes, bool* tooLarge)
{
    bytes.clear();
    if (tooLarge)
        *tooLarge = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto over = [&file, limit](
                          qint64 read) { return read > limit || (!file.isSequential() && file.size() > limit); };
    if (!over(0)) {
        // The room is set aside once and read into in place. A device or a
        // pipe tells no size: a buffer grown as it is read would be copied
        // into each larger one and, with an allocator that cannot move pages
        // (a checking one), hold the bytes twice for a while. Only the pages
        // read into take memory, and no more than one byte past the limit is
        // read. A file has room for one byte more than it tells: the read
        // that finds its end needs some.
        const qint64 room = file.isSequential() ? limit + 1 : file.size() + 1;
        bytes.reserve(static_cast<int>(qMin<qint64>(room, std::numeric_limits<int>::max() - 1)));
        while (!over(bytes.size())) {
            const int at = bytes.size();
            // Within the room while there is some; a file that grows past
            // what it told grows the buffer.
            const int spare = bytes.capacity() - at;
            const qint64 step = qMin<qint64>(spare > 0 ? qMin(spare, 256 * 1024) : 256 * 1024, limit + 1 - at);
            bytes.resize(at + static_cast<int>(step));
            const qint64 read = file.read(bytes.data() + at, step);
            bytes.resize(at + static_cast<int>(qMax<qint64>(0, read)));
            if (read <= 0)
                break;
        }
    }
    if (over(bytes.size())) {
        bytes.clear();
        bytes.squeeze();
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    // A device's room was set aside for the most it might hold.
    if (file.isSequential() && bytes.capacity() > bytes.size())
        bytes.squeeze();
    return file.error() == QFileDevice::NoError;
}

bool readTextFile(const std::wstring& path, std::wstring& text)
{
    QByteArray bytes;
    bool tooLarge = false;
    if (!readFileWithin(fromWide(path), kMaxTextFileBytes, bytes, &tooLarge)) {
        if (tooLarge)
            qWarning().noquote() << "not read, more than" << kMaxTextFileBytes << "bytes:" << fromWide(path);
        return false;
    }
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setAutoDetectUnicode(true);
    text = stream.readAll().toStdWString();
    return true;
}

bool writeTextFile(const std::wstring& path, const std::wstring& text)
{
    // Settings and records of the user: the new file takes the place of the
    // old one, 0600 whatever the umask, and a link planted in its place or
    // in its folders under the data root is never followed.
    QByteArray bytes = fromWide(text).toUtf8();
    bytes.append('\n');
    QString error;
    if (SafePath::replaceFile(fromWide(path), bytes, &error))
        return true;
    qWarning().noquote() << "cannot write" << error;
    return false;
}

bool makePrivateFile(const QString& path, bool create)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return !create && errno == ENOENT;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

QString tempDirPath()
{
    {
        std::lock_guard<std::mutex> lock(tempDirMutex());
        if (!tempDirOverride().isEmpty())
            return tempDirOverride();
    }
    return QDir::tempPath() + QLatin1Char('/');
}

void setTempDirPath(const std::wstring& path)
{
    QString dir = fromWide(path);
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));
    std::lock_guard<std::mutex> lock(tempDirMutex());
    tempDirOverride() = dir;
}

QString tempDirPathOverride()
{
    std::lock_guard<std::mutex> lock(tempDirMutex());
    return tempDirOverride();
}

QString createTempDir()
{
    const QString base = tempDirPath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = base + newUuidString();
        // mkdir fails on any existing name, link or not, so we never reuse one.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
            return path + QLatin1Char('/');
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}
