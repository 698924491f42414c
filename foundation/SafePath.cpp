#include "foundation/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& rootMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The data root as given and in canonical form (a path may arrive in
// either).
QStringList& rootPaths()
{
    static QStringList roots;
    return roots;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The parts of path below base; false when path is not base or below it.
bool partsBelow(const QString& base, const QString& path, QStringList& parts)
{
    const QString cleanBase = QDir::cleanPath(base);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanBase.isEmpty() || cleanPath.isEmpty())
        return false;
    if (cleanPath == cleanBase) {
        parts.clear();
        return true;
    }
    const QString prefix = cleanBase.endsWith(QLatin1Char('/')) ? cleanBase : cleanBase + QLatin1Char('/');
    if (!cleanPath.startsWith(prefix))
        return false;
    parts = cleanPath.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.contains(QStringLiteral(".."));
}

// Why the name in the folder fd cannot be walked into.
QString refusal(int dirFd, const QByteArray& name, const QString& shown, int openErrno)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return shown + QStringLiteral(" is a symbolic link");
        if (!S_ISDIR(st.st_mode))
            return shown + QStringLiteral(" is not a folder");
    }
    return shown + QStringLiteral(": ") + systemText(openErrno);
}

// Splits path into its folder and its last name; false for a bare folder.
bool splitFile(const QString& path, QString& folder, QByteArray& name)
{
    const QString clean = QDir::cleanPath(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == clean.size() - 1)
        return false;
    folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    name = QFile::encodeName(clean.mid(slash + 1));
    return !name.isEmpty() && name != "." && name != "..";
}

// A link in the file's own place is refused rather than replaced: it was
// planted, and whoever reads the file expects what it points to.
bool linkInPlace(int dirFd, const QByteArray& name, const QString& shown, QString* error)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return false;
    setError(error, shown + QStringLiteral(" is a symbolic link"));
    return true;
}

} // namespace

namespace SafePath {

void setDataRoot(const QString& root)
{
    QStringList roots;
    if (!root.isEmpty()) {
        roots << QDir::cleanPath(root);
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != roots.first())
            roots << canonical;
    }
    std::lock_guard<std::mutex> lock(rootMutex());
    rootPaths() = roots;
}

QString dataRoot()
{
    std::lock_guard<std::mutex> lock(rootMutex());
    return rootPaths().isEmpty() ? QString() : rootPaths().first();
}

QString baseFor(const QString& path)
{
    QStringList roots;
    {
        std::lock_guard<std::mutex> lock(rootMutex());
        roots = rootPaths();
    }
    QStringList parts;
    for (const QString& root : qAsConst(roots)) {
        if (partsBelow(root, path, parts))
            return root;
    }
    // Elsewhere: the nearest folder above the path that exists (the path's
    // own last part is never the base).
    QString base = QDir::cleanPath(path);
    do {
        const int slash = base.lastIndexOf(QLatin1Char('/'));
        base = slash <= 0 ? QStringLiteral("/") : base.left(slash);
    } while (base != QLatin1String("/") && !QFileInfo(base).isDir());
    return base;
}

int openDir(const QString& base, const QString& dir, bool create, QString* error)
{
    QStringList parts;
    if (!partsBelow(base, dir, parts)) {
        setError(error, dir + QStringLiteral(" is not below ") + base);
        return -1;
    }
    // The base itself is opened as it is (links above it are not ours).
    int dirFd = ::open(QFile::encodeName(QDir::cleanPath(base)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        setError(error, base + QStringLiteral(": ") + systemText(errno));
        return -1;
    }
    QString walked = QDir::cleanPath(base);
    for (const QString& part : qAsConst(parts)) {
        if (part == QLatin1String("."))
            continue;
        walked += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(part);
        // mkdirat never follows a link in the last place, dangling or not:
        // such a name exists, and the open below refuses it.
        if (create) {
            if (::mkdirat(dirFd, name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
                setError(error, walked + QStringLiteral(": ") + systemText(errno));
                ::close(dirFd);
                return -1;
            }
        }
        const int next = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            setError(error, refusal(dirFd, name, walked, errno));
            ::close(dirFd);
            return -1;
        }
        ::close(dirFd);
        dirFd = next;
        // Made here, or found: private either way (the umask is not asked).
        if (create)
            ::fchmod(dirFd, S_IRWXU);
    }
    return dirFd;
}

bool makeDir(const QString& base, const QString& dir, QString* error)
{
    const int fd = openDir(base, dir, true, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int openFile(const QString& base, const QString& path, int flags, QString* error)
{
    QString folder;
    QByteArray name;
    if (!splitFile(path, folder, name)) {
        setError(error, path + QStringLiteral(" names no file"));
        return -1;
    }
    const int dirFd = openDir(base, folder, true, error);
    if (dirFd < 0)
        return -1;
    // O_NONBLOCK: a FIFO planted in the file's place must not hang the
    // writer; it is refused below.
    const int fd = ::openat(dirFd, name.constData(), flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
        S_IRUSR | S_IWUSR);
    const int openErrno = errno;
    ::close(dirFd);
    if (fd < 0) {
        setError(error, openErrno == ELOOP ? path + QStringLiteral(" is a symbolic link")
                                           : path + QStringLiteral(": ") + systemText(openErrno));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, path + QStringLiteral(" is not a regular file"));
        return -1;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // Back to blocking writes for a regular file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// The existing folder of a file about to be replaced, found from base; -1
// with error set when it cannot be had or a link has the file's name.
int openTargetFolder(const QString& base, const QString& path, QByteArray& name, QString* error)
{
    QString folder;
    if (!splitFile(path, folder, name)) {
        setError(error, path + QStringLiteral(" names no file"));
        return -1;
    }
    const int dirFd = openDir(base, folder, false, error);
    if (dirFd >= 0 && linkInPlace(dirFd, name, path, error)) {
        ::close(dirFd);
        return -1;
    }
    return dirFd;
}

} // namespace

bool replaceFile(const QString& base, const QString& path, const QByteArray& bytes, QString* error)
{
    QByteArray name;
    const int dirFd = openTargetFolder(base, path, name, error);
    if (dirFd < 0)
        return false;
    const QByteArray temp = name + ".tmp-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
    const int fd = ::openat(dirFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        S_IRUSR | S_IWUSR);
    if (fd < 0) {
        setError(error, path + QStringLiteral(": ") + systemText(errno));
        ::close(dirFd);
        return false;
    }
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        data += n > 0 ? n : 0;
        left -= n > 0 ? n : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // rename replaces whatever has the name, a link as a link.
    if (ok && ::renameat(dirFd, temp.constData(), dirFd, name.constData()) != 0) {
        setError(error, path + QStringLiteral(": ") + systemText(errno));
        ok = false;
    } else if (!ok) {
        setError(error, path + QStringLiteral(": cannot write"));
    }
    if (!ok)
        ::unlinkat(dirFd, temp.constData(), 0);
    ::close(dirFd);
    return ok;
}

bool moveInto(const QString& base, const QString& source, const QString& target, QString* error)
{
    QByteArray name;
    const int dirFd = openTargetFolder(base, target, name, error);
    if (dirFd < 0)
        return false;
    const bool ok = ::renameat(AT_FDCWD, QFile::encodeName(source).constData(), dirFd, name.constData()) == 0;
    if (!ok)
        setError(error, target + QStringLiteral(": ") + systemText(errno));
    ::close(dirFd);
    return ok;
}

} // namespace SafePath
