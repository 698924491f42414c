/*
 * Drives a Python file server through a temporary folder that both sides share. start() hands the
 * folder to the script and keeps the port it reports. After that nothing is sent to the process
 * itself: configuration, served files and gates go in as files, and the request record, statistics
 * and uploads are read back the same way. The two helpers that compute a digest and make a CA run
 * the same script as separate short processes, so they need no started peer.
 */
#include "tests/network/http/support/FilePeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include "tests/support/WaitLimit.h"

FilePeer::FilePeer(bool plain)
    : m_plain(plain)
{
}

QString FilePeer::scriptPath()
{
    return QStringLiteral(VELTA_FILEPEER_SOURCE_DIR "/tests/peer/filepeer.py");
}

QString FilePeer::python()
{
    return PeerProcess::python();
}

bool FilePeer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Port 0 lets the system pick a free port, so the real number is known only from what the
    // process start returns; zero or less counts as failure.
    QStringList args{QStringLiteral("--dir"), m_dir.path(), QStringLiteral("--port"), QStringLiteral("0")};
    if (m_plain)
        args << QStringLiteral("--plain");
    m_port = m_process.start(scriptPath(), args, 20000);
    if (m_port <= 0)
        m_error = m_process.errorText();
    return m_port > 0;
}

QString FilePeer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_plain ? QStringLiteral("http") : QStringLiteral("https")).arg(m_port);
}

QString FilePeer::caFile() const
{
    return m_dir.filePath(QStringLiteral("tls/ca.pem"));
}

// QSaveFile writes to a temporary file and renames it on commit, so the running peer sees the old
// content or the new, not half a file. A failed write makes commit() return false, which is why
// the result of write() is not looked at here. The target's folder must already exist.
static bool writeWhole(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

bool FilePeer::setConfig(const QJsonObject& config)
{
    return writeWhole(m_dir.filePath(QStringLiteral("config.json")), QJsonDocument(config).toJson());
}

bool FilePeer::putFile(const QString& id, const QByteArray& data)
{
    return writeWhole(m_dir.filePath(QStringLiteral("files/") + id), data);
}

// A gate is an empty file whose name is the message. The folder is made first because QSaveFile
// creates none; mkpath also succeeds when it is already there.
bool FilePeer::openGate(const QString& name)
{
    return QDir().mkpath(m_dir.filePath(QStringLiteral("gates")))
        && writeWhole(m_dir.filePath(QStringLiteral("gates/") + name), QByteArray());
}

bool FilePeer::putUpload(const QString& id, const QByteArray& data)
{
    return writeWhole(m_dir.filePath(QStringLiteral("uploads/") + id), data);
}

// A missing upload and an empty one both give an empty array.
QByteArray FilePeer::uploaded(const QString& id) const
{
    QFile file(m_dir.filePath(QStringLiteral("uploads/") + id));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> FilePeer::requests() const
{
    QList<QJsonObject> result;
    QFile file(m_dir.filePath(QStringLiteral("requests.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The piece after the last newline is empty and does not parse as an object, so it is
        // dropped here, as is a line that is only partly written.
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            result.append(doc.object());
    }
    return result;
}

QList<QJsonObject> FilePeer::requestsTo(const QString& path) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& request : requests()) {
        if (request.value(QStringLiteral("path")).toString() == path)
            result.append(request);
    }
    return result;
}

void FilePeer::clearRequests()
{
    QFile::remove(m_dir.filePath(QStringLiteral("requests.jsonl")));
}

// Without a readable statistics file the result is -1; a file that lacks the number gives 0.
int FilePeer::maxActive() const
{
    QFile file(m_dir.filePath(QStringLiteral("stats.json")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("maxActive")).toInt();
}

QString FilePeer::referenceDigest(const QString& path)
{
    QProcess process;
    process.start(python(), {scriptPath(), QStringLiteral("--digest"), path});
    // Also false when the interpreter cannot be started, so that case gives an empty string too.
    if (!process.waitForFinished(velta_test::waitLimitMs(60000)))
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

QString FilePeer::makeForeignCa(const QString& folder)
{
    QProcess process;
    process.start(python(), {scriptPath(), QStringLiteral("--make-ca"), folder});
    if (!process.waitForFinished(velta_test::waitLimitMs(30000)) || process.exitCode() != 0)
        return {};
    return QDir(folder).filePath(QStringLiteral("ca.pem"));
}
