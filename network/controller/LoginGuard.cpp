#include "network/controller/LoginGuard.h"

#include "foundation/Log.h"
#include "foundation/PrivateRuntime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class LockTake { Held, Taken, Failed };

// Opens the lock file (made when missing) and takes the kernel's lock on it
// without waiting; the file's descriptor is in fd when it is held. A holder
// removes the file as it lets go: a lock taken on a file that is no longer
// the one under its name is let go and taken again on the new one.
LockTake takeLock(const QString& path, int* fd)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int file = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file < 0)
            return LockTake::Failed;
        if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(file);
            return error == EWOULDBLOCK ? LockTake::Taken : LockTake::Failed;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(file, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            *fd = file;
            return LockTake::Held;
        }
        ::close(file);
    }
    return LockTake::Failed;
}

// Lets go of a lock takeLock gave, its file removed first (no one can hold
// the lock on it meanwhile).
void letGo(const QString& path, int fd)
{
    ::unlink(QFile::encodeName(path).constData());
    ::close(fd);
}

} // namespace

CLoginGuard::CLoginGuard(const QString& directory)
    : m_directory(directory)
{
}

CLoginGuard::~CLoginGuard()
{
    release();
}

void CLoginGuard::setFallbackDirectory(const QString& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fallback = directory;
}

void CLoginGuard::setDirectory(const QString& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directory = directory;
}

QString CLoginGuard::makeKey(const QString& loginId, const QString& host, int port)
{
    return loginId + QLatin1Char('_') + host + QLatin1Char('_') + QString::number(port);
}

void CLoginGuard::setKey(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_key = key;
}

QString CLoginGuard::key() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_key;
}

QString CLoginGuard::directory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    // The same private folder as the program's other local channels.
    return privateRuntimeDir(m_fallback);
}

QString CLoginGuard::lockPath(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return lockPathLocked(key);
}

QString CLoginGuard::lockPathLocked(const QString& key) const
{
    // The key holds a login name; the file name shows only its digest.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(directory()).filePath(QStringLiteral("velta-login-") + QString::fromLatin1(digest) + QStringLiteral(".lock"));
}

bool CLoginGuard::isTaken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lockFd >= 0 && m_heldKey == m_key)
        return true;
    if (directory().isEmpty())
        return false;
    int probe = -1;
    const LockTake take = takeLock(lockPathLocked(m_key), &probe);
    if (take == LockTake::Held) {
        letGo(lockPathLocked(m_key), probe);
        return false;
    }
    if (take == LockTake::Taken)
        return true;
    // A folder we cannot write guards nothing; the login goes on.
    writeErrorLogQ(QStringLiteral("登录锁"), QStringLiteral("无法检查重复登录: ") + lockPathLocked(m_key));
    return false;
}

bool CLoginGuard::acquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lockFd >= 0) {
        if (m_heldKey == m_key)
            return true;
        letGo(m_heldPath, m_lockFd);
        m_lockFd = -1;
        m_heldKey.clear();
    }
    if (directory().isEmpty())
        return true;
    int taken = -1;
    switch (takeLock(lockPathLocked(m_key), &taken)) {
    case LockTake::Taken:
        return false;
    case LockTake::Failed:
        writeErrorLogQ(QStringLiteral("登录锁"), QStringLiteral("无法创建登录锁: ") + lockPathLocked(m_key));
        return true;
    case LockTake::Held:
        break;
    }
    // A file left by an earlier version may be open to others; it is the
    // user's alone like every other file there.
    ::fchmod(taken, 0600);
    m_lockFd = taken;
    m_heldKey = m_key;
    m_heldPath = lockPathLocked(m_key);
    return true;
}

void CLoginGuard::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lockFd >= 0) {
        letGo(m_heldPath, m_lockFd);
        m_lockFd = -1;
    }
    m_heldKey.clear();
}

bool CLoginGuard::isHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lockFd >= 0;
}
