#pragma once
// Runs tests/peer/cloudpeer.py, the cloud disk's REST peer, for one test: a
// temporary folder, a port chosen by the system, http or (with tls) https
// with a CA of its own. Behaviour through config.json, the folders' rights
// through rights.json; what it received is read back from its record.

#include "tests/support/PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

class CloudPeer
{
public:
    explicit CloudPeer(bool tls = false)
        : m_tls(tls)
    {
    }
    CloudPeer(const CloudPeer&) = delete;
    CloudPeer& operator=(const CloudPeer&) = delete;

    bool start()
    {
        QStringList args{QStringLiteral("--dir"), m_dir.path()};
        if (m_tls)
            args << QStringLiteral("--tls");
        m_port = m_process.start(QStringLiteral(VELTA_SOURCE_DIR "/tests/peer/cloudpeer.py"), args, 30000);
        return m_port > 0;
    }
    QString errorText() const { return m_process.errorText(); }
    int port() const { return m_port; }
    QString baseUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(m_tls ? "https" : "http").arg(m_port);
    }
    QString caFile() const { return m_dir.filePath(QStringLiteral("tls/ca.pem")); }

    bool setConfig(const QJsonObject& config) { return write(QStringLiteral("config.json"), config); }
    bool setRights(const QJsonObject& rights) { return write(QStringLiteral("rights.json"), rights); }
    QJsonObject rights() const { return read(QStringLiteral("rights.json")).object(); }
    // Answers the requests held by the "gate" rule of that name.
    bool openGate(const QString& name) { return writeBytes(QStringLiteral("gates/") + name, QByteArray()); }

    // Requests received so far, oldest first; route "" means all.
    QList<QJsonObject> requests(const QString& route = QString()) const
    {
        QList<QJsonObject> result;
        QFile file(m_dir.filePath(QStringLiteral("requests.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            if (!request.isEmpty() && (route.isEmpty() || request.value("route").toString() == route))
                result.append(request);
        }
        return result;
    }

private:
    bool write(const QString& name, const QJsonObject& object)
    {
        return writeBytes(name, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    bool writeBytes(const QString& name, const QByteArray& bytes)
    {
        QSaveFile file(m_dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    QJsonDocument read(const QString& name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
    }

    bool m_tls;
    QTemporaryDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
};
