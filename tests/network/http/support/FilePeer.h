#pragma once
// Runs tests/peer/filepeer.py, the HTTPS file-server peer, for one test: a
// temporary folder, its own CA and certificate for 127.0.0.1, a port chosen by
// the system. Behaviour is set through config.json; what the peer received is
// read back from its record.

#include "tests/support/PeerProcess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class FilePeer
{
public:
    // plain = true serves http:// instead of https://.
    explicit FilePeer(bool plain = false);
    FilePeer(const FilePeer&) = delete;
    FilePeer& operator=(const FilePeer&) = delete;

    // Starts the peer and waits for its port; false (with errorText) on failure.
    bool start();
    QString errorText() const { return m_error; }

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // "https://127.0.0.1:<port>/" (or http:// for a plain peer).
    QString baseUrl() const;
    QString url(const QString& path) const { return baseUrl() + path; }
    // The CA that signed the peer's certificate.
    QString caFile() const;
    QString dir() const { return m_dir.path(); }

    // Replaces config.json (see the peer's DEFAULTS for the keys).
    bool setConfig(const QJsonObject& config);
    // files/<id>: served by base/download.do and base/head.do.
    bool putFile(const QString& id, const QByteArray& data);
    // uploads/<id>: what the peer holds of an upload.
    // Lets the downloads held by the "gate" rule of that name be answered.
    bool openGate(const QString& name);
    bool putUpload(const QString& id, const QByteArray& data);
    QByteArray uploaded(const QString& id) const;

    // Every request received so far, oldest first.
    QList<QJsonObject> requests() const;
    QList<QJsonObject> requestsTo(const QString& path) const;
    void clearRequests();
    // Most requests the peer ever served at the same time.
    int maxActive() const;

    static QString scriptPath();
    static QString python();
    // The file server's digest of a file, computed by the peer.
    static QString referenceDigest(const QString& path);
    // A CA that signed nothing the peer serves; its PEM path.
    static QString makeForeignCa(const QString& folder);

private:
    bool m_plain;
    QTemporaryDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
    QString m_error;
};
