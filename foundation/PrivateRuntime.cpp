#include "foundation/PrivateRuntime.h"

#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRuntimeLogTag = QStringLiteral("runtime folder");

// A folder of this user, reached by no link, that only the user may enter.
bool isPrivateFolder(const QByteArray& path, bool followLink)
{
    struct stat info {};
    const int rc = followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    return rc == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Makes path (one level) when missing and makes it private; false when
// something that is not a folder of this user stands there.
bool ensurePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

} // namespace

QString privateRuntimeDir(const QString& dataRoot)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The session's folder may be reached through a link of the system's
    // (its owner and mode are what count); ours never is.
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime, true))
        return QDir::cleanPath(QFile::decodeName(runtime));
    if (dataRoot.isEmpty() || !QDir::isAbsolutePath(dataRoot))
        return QString();
    const QString root = QDir::cleanPath(dataRoot);
    // The data root's parents are the user's (their home); the root itself
    // and the folder below it are made here when missing.
    QDir().mkpath(QFileInfo(root).absolutePath());
    const QString folder = root + QStringLiteral("/run");
    if (!ensurePrivateFolder(root) || !ensurePrivateFolder(folder)) {
        writeErrorLogQ(kRuntimeLogTag, QStringLiteral("no private runtime folder: %1 is not a private folder of this user").arg(folder));
        return QString();
    }
    return folder;
}

void usePrivateRuntimeDir(const QString& dataRoot)
{
    const QString folder = privateRuntimeDir(dataRoot);
    if (!folder.isEmpty() && QFile::encodeName(folder) != qgetenv("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

bool localPeerIsThisUser(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const int fd = static_cast<int>(socketDescriptor);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}
