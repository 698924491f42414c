#pragma once
// Runs tests/peer/idppeer.py, the HTTPS identity-provider peer, for one test:
// a temporary folder, its own CA and certificate for 127.0.0.1, a port chosen
// by the system, optionally a recorder on the redirect host's port. Behaviour
// is set through config.json; what the peer received is read back from its
// record.

#include "tests/support/PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

class IdpPeer
{
public:
    IdpPeer() = default;
    IdpPeer(const IdpPeer&) = delete;
    IdpPeer& operator=(const IdpPeer&) = delete;

    static QString python() { return PeerProcess::python(); }

    // errorText() when no loopback address's port 82 could be had.
    static constexpr const char* kNoSinkPort = "no loopback address's port 82 could be had for the redirect host";

    // withSink: also record what reaches a redirect host on a random
    // loopback address, port 82 (sinkHost() empty when none could be had).
    bool start(bool withSink = false)
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        for (int attempt = 0; attempt < 5; ++attempt) {
            QStringList args{QStringLiteral("--dir"), m_dir.path()};
            QString sink;
            if (withSink) {
                QRandomGenerator* random = QRandomGenerator::global();
                sink = QStringLiteral("127.%1.%2.%3")
                           .arg(random->bounded(1, 255))
                           .arg(random->bounded(1, 255))
                           .arg(random->bounded(2, 255));
                args << QStringLiteral("--sink-host") << sink;
            }
            m_port = m_process.start(QStringLiteral(VELTA_SOURCE_DIR "/tests/peer/idppeer.py"), args, 30000);
            if (m_port <= 0) {
                m_error = m_process.errorText();
                return false;
            }
            m_sinkHost = m_process.output().contains("SINK " + sink.toLatin1() + "\n") && !sink.isEmpty() ? sink : QString();
            if (!withSink || !m_sinkHost.isEmpty())
                return true;
            // That address's port 82 was taken: try another one.
            m_process.kill();
            m_port = 0;
        }
        m_error = QString::fromLatin1(kNoSinkPort);
        return false;
    }
    QString errorText() const { return m_error; }

    int port() const { return m_port; }
    // "127.0.0.1:<port>", the provider host setting.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("tls/ca.pem")); }
    QString sinkHost() const { return m_sinkHost; }

    bool setConfig(const QJsonObject& config)
    {
        QSaveFile file(m_dir.filePath(QStringLiteral("config.json")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(config).toJson());
        return file.commit();
    }

    QList<QJsonObject> requests(const QString& path = QString()) const { return lines(QStringLiteral("requests.jsonl"), path); }
    // What reached the redirect host.
    QList<QJsonObject> sinkHits() const { return lines(QStringLiteral("sink.jsonl"), QString()); }
    void clearRequests() { QFile::remove(m_dir.filePath(QStringLiteral("requests.jsonl"))); }

private:
    QList<QJsonObject> lines(const QString& name, const QString& path) const
    {
        QList<QJsonObject> result;
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (!entry.isEmpty() && (path.isEmpty() || entry.value(QStringLiteral("path")).toString() == path))
                result.append(entry);
        }
        return result;
    }

    QTemporaryDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
    QString m_sinkHost;
    QString m_error;
};
