#pragma once

#include <QString>

#include <mutex>

// Keeps one account from being logged in twice on one machine: a lock file
// per login id, host and port on which a logged-in process holds the
// kernel's lock. The kernel lets go of it when the holder ends, however it
// ends, so a crash never blocks the next login; whether the lock is held is
// never guessed from a process number written in the file, which another
// program (even another instance of this one) may have been given since.
// The holder removes the file as it lets go; a file left by a crash only
// waits for the next login to take it.
class CLoginGuard
{
public:
    // directory: where the lock files live; empty means the user's private
    // runtime folder (privateRuntimeDir of the fallback directory).
    explicit CLoginGuard(const QString& directory = QString());
    ~CLoginGuard();
    CLoginGuard(const CLoginGuard&) = delete;
    CLoginGuard& operator=(const CLoginGuard&) = delete;

    // The per-user data root, under which the private runtime folder is
    // made when $XDG_RUNTIME_DIR is unset or not private.
    void setFallbackDirectory(const QString& directory);
    // Replaces the directory given at construction (tests).
    void setDirectory(const QString& directory);

    // The key of the login in question: login id, "_", host, "_", port.
    static QString makeKey(const QString& loginId, const QString& host, int port);
    void setKey(const QString& key);
    QString key() const;

    // True when a live process (this one included) holds the key's lock.
    bool isTaken();
    // Takes the key's lock for this process; false when someone else holds it.
    bool acquire();
    // Gives up the lock this process holds, if any.
    void release();
    bool isHeld() const;

    // The lock file of a key.
    QString lockPath(const QString& key) const;

private:
    QString directory() const;
    QString lockPathLocked(const QString& key) const;

    mutable std::mutex m_mutex;
    QString m_directory;
    QString m_fallback;
    QString m_key;
    QString m_heldKey;
    int m_lockFd = -1; // the held lock's file, -1 when none is held
    QString m_heldPath;
};
