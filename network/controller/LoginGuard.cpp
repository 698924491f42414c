#include "network/controller/LoginGuard.h"

#include "foundation/Log.h"
#include "foundation/PrivateRuntime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

std::unique_ptr<QLockFile> makeLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // A login lasts for hours: only a dead holder makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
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
    if (m_lock && m_heldKey == m_key)
        return true;
    if (directory().isEmpty())
        return false;
    std::unique_ptr<QLockFile> probe = makeLock(lockPathLocked(m_key));
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    if (probe->error() == QLockFile::LockFailedError)
        return true;
    // A folder we cannot write guards nothing; the login goes on.
    writeErrorLogQ(QStringLiteral("登录锁"), QStringLiteral("无法检查重复登录: ") + lockPathLocked(m_key));
    return false;
}

bool CLoginGuard::acquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lock) {
        if (m_heldKey == m_key)
            return true;
        m_lock->unlock();
        m_lock.reset();
        m_heldKey.clear();
    }
    if (directory().isEmpty())
        return true;
    std::unique_ptr<QLockFile> taken = makeLock(lockPathLocked(m_key));
    if (!taken->tryLock(0)) {
        if (taken->error() == QLockFile::LockFailedError)
            return false;
        writeErrorLogQ(QStringLiteral("登录锁"), QStringLiteral("无法创建登录锁: ") + lockPathLocked(m_key));
        return true;
    }
    // The lock file is made with the process's umask (often 0644); under
    // the data folder it is private like every other file there.
    QFile::setPermissions(lockPathLocked(m_key), QFile::ReadOwner | QFile::WriteOwner);
    m_lock = std::move(taken);
    m_heldKey = m_key;
    return true;
}

void CLoginGuard::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_heldKey.clear();
}

bool CLoginGuard::isHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lock != nullptr;
}
