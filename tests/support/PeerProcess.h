#pragma once
// Runs one of the Python test peers (tests/peer/*.py) for a test: Debian's
// interpreter, the "PORT <n>" line the peer prints once it listens, and a
// stop that cannot hang the test (terminate, then kill).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include "tests/support/WaitLimit.h"

class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    static QString python()
    {
        // Debian's interpreter: another python3 first on PATH may lack its modules.
        return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
    }

    // Starts `script args` and waits up to portWaitMs (this build's limit,
    // see WaitLimit.h) for its port line. The port, or 0 with errorText()
    // telling why.
    int start(const QString& script, const QStringList& args, int portWaitMs)
    {
        m_output.clear();
        m_error.clear();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start(python(), QStringList{script} + args);
        if (!m_process->waitForStarted(velta_test::waitLimitMs(5000))) {
            m_error = QStringLiteral("peer did not start: ") + m_process->errorString();
            return 0;
        }
        QDeadlineTimer deadline(velta_test::waitLimitMs(portWaitMs));
        while (!deadline.hasExpired()) {
            m_process->waitForReadyRead(200);
            m_output += m_process->readAllStandardOutput();
            const int at = m_output.indexOf("PORT ");
            const int end = m_output.indexOf('\n', at);
            if (at >= 0 && end > at) {
                const int port = m_output.mid(at + 5, end - at - 5).trimmed().toInt();
                if (port > 0)
                    return port;
                break;
            }
            if (m_process->state() == QProcess::NotRunning)
                break;
        }
        m_error = QStringLiteral("peer gave no port: ") + QString::fromUtf8(m_output + m_process->readAllStandardError());
        return 0;
    }

    // What the peer printed on its standard output up to its port line.
    QByteArray output() const { return m_output; }
    QString errorText() const { return m_error; }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(velta_test::waitLimitMs(3000))) {
                m_process->kill();
                m_process->waitForFinished(velta_test::waitLimitMs(3000));
            }
        }
    }
    void kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(velta_test::waitLimitMs(3000));
        }
    }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    QString m_error;
};
