#pragma once

#include <QProcess>
#include <QString>
#include <QUuid>

#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/WaitLimit.h"

// Another local user of the machine, for tests that play a second person on
// a shared computer: made with useradd (no home, no login shell) when the
// tests run as root, and removed again with userdel when the object goes.
// Without root or useradd it stays invalid and reason() says why: the test
// then skips, visibly.
class ScopedLocalUser
{
public:
    ScopedLocalUser()
    {
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("needs root to make a second local user");
            return;
        }
        const QString name = QStringLiteral("vt") + QUuid::createUuid().toString(QUuid::Id128).left(14);
        // useradd waits for nobody: another test making its user at the same
        // moment holds the password file's lock for a moment.
        QString printed;
        for (int attempt = 0; attempt < 20 && !valid(); ++attempt) {
            QProcess add;
            add.setProcessChannelMode(QProcess::MergedChannels);
            add.start(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                                                     QStringLiteral("/usr/sbin/nologin"), name});
            if (!add.waitForStarted(velta_test::waitLimitMs(10000))) {
                m_reason = QStringLiteral("useradd cannot be run");
                return;
            }
            add.waitForFinished(velta_test::waitLimitMs(30000));
            printed = QString::fromLocal8Bit(add.readAll());
            if (add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0) {
                m_name = name;
                if (const passwd* entry = ::getpwnam(name.toLocal8Bit().constData())) {
                    m_uid = entry->pw_uid;
                    m_gid = entry->pw_gid;
                }
            } else if (add.exitCode() != 10) { // 10: the password file is locked
                break;
            }
        }
        if (!valid())
            m_reason = QStringLiteral("useradd failed: ") + printed.trimmed();
    }
    ~ScopedLocalUser()
    {
        if (m_name.isEmpty())
            return;
        for (int attempt = 0; attempt < 20; ++attempt) {
            QProcess del;
            del.start(QStringLiteral("userdel"), {m_name});
            del.waitForFinished(velta_test::waitLimitMs(30000));
            if (del.exitStatus() == QProcess::NormalExit && del.exitCode() != 10)
                return;
        }
    }
    ScopedLocalUser(const ScopedLocalUser&) = delete;
    ScopedLocalUser& operator=(const ScopedLocalUser&) = delete;

    bool valid() const { return m_uid != 0; }
    QString reason() const { return m_reason; }
    QString name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Runs work in a child process that has become this user; its result
    // (0..125) is the child's exit code, 126 when it could not become the
    // user, -1 when it did not end normally. work runs after fork in a
    // process with the test's threads gone: plain system calls only.
    int run(const std::function<int()>& work) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)
                ::_exit(126);
            ::_exit(work());
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    QString m_name;
    QString m_reason;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};
