#pragma once
// Runs tests/peer/cloudpeer.py, the cloud disk's REST peer, for one test: a
// temporary folder, a port chosen by the system, http or (with tls) https
// with a CA of its own. Behaviour through config.json, the folders' rights
// through rights.json; what it received is read back from its record.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CloudPeer
{
public:
    explicit CloudPeer(bool tls = false)
        : m_tls(tls)
    {
    }
    ~CloudPeer()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
    }
    CloudPeer(const CloudPeer&) = delete;
    CloudPeer& operator=(const CloudPeer&) = delete;

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        QStringList args{QStringLiteral(VELTA_SOURCE_DIR "/tests/peer/cloudpeer.py"), QStringLiteral("--dir"),
            m_dir.path()};
        if (m_tls)
            args << QStringLiteral("--tls");
        // Debian's interpreter: another python3 first on PATH may lack its modules.
        m_process->start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                            : QStringLiteral("python3"),
            args);
        if (!m_process->waitForStarted(5000)) {
            m_error = m_process->errorString();
            return false;
        }
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            m_process->waitForReadyRead(200);
            out += m_process->readAllStandardOutput();
            const int at = out.indexOf("PORT ");
            const int end = out.indexOf('\n', at);
            if (at >= 0 && end > at) {
                m_port = out.mid(at + 5, end - at - 5).trimmed().toInt();
                return m_port > 0;
            }
            if (m_process->state() == QProcess::NotRunning)
                break;
        }
        m_error = QString::fromUtf8(out + m_process->readAllStandardError());
        return false;
    }
    QString errorText() const { return m_error; }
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
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};
