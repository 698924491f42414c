#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include "tests/support/WaitLimit.h"

// A session bus daemon of a test's own, its socket in a folder of its own.
// start() answers the bus's address (empty when it did not start); end()
// ends the daemon with SIGTERM, so that it removes its socket, and says what
// went wrong (empty when it ended and left nothing behind).
class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { end(); }

    QByteArray start()
    {
        if (!m_folder.isValid())
            return QByteArray();
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:dir=") + m_folder.path()});
        if (!m_daemon.waitForStarted(velta_test::waitLimitMs(10000)) || !m_daemon.waitForReadyRead(velta_test::waitLimitMs(10000)))
            return QByteArray();
        return m_daemon.readLine().trimmed();
    }

    QString end()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return QString();
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(velta_test::waitLimitMs(10000))) {
            m_daemon.kill();
            m_daemon.waitForFinished();
            return QStringLiteral("the bus daemon did not end on SIGTERM");
        }
        if (!QDir(m_folder.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            return QStringLiteral("the bus daemon left its socket behind");
        return QString();
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
};
