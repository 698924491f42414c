#include "ui/shell/SingleApplication.h"

#include "foundation/Log.h"
#include "foundation/PrivateRuntime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char kSingleApplicationTag[] = "SingleApplication";
const char kBufferProperty[] = "singleAppBuffer";

// Held while a start finds out whether an instance runs and, when none does,
// starts listening: two starts at the same moment would otherwise both find
// nobody and the later one would put its socket file over the live one of the
// earlier. The lock is taken on the data folder itself (the channel is that
// folder's), so no lock file is made or left behind; the kernel frees it when
// its holder dies.
class StartLock
{
public:
    explicit StartLock(const QString& folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // Bounded: the holder waits at most one probe; past that, go on.
        for (int i = 0; i < 100; ++i) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            ::usleep(100 * 1000);
        }
        writeErrorLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("the start lock stayed taken"));
    }
    ~StartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int m_fd = -1;
};

QString executableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

CSingleApplication::CSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The data folder the program's local paths use (made private here when
    // it is new, like the runtime folder under it).
    const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    m_serverName = serverPathFor(executableName(), dataRoot);
    if (m_serverName.isEmpty()) {
        // Without a folder only this user can write to, another user could
        // put a socket of theirs in our place and read what a later start
        // hands over: this process runs without the channel.
        m_listenResult = QStringLiteral("no private runtime folder for the single-instance channel");
        return;
    }
    // The lock is taken on the data folder, made here at a first start.
    if (!QFileInfo::exists(dataRoot) && QDir().mkpath(dataRoot))
        QFile::setPermissions(dataRoot, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const StartLock lock(dataRoot);
    if (probeRunningInstance()) {
        markRunning();
        return;
    }
    startServer();
}

CSingleApplication::~CSingleApplication()
{
    closeServer();
}

QString CSingleApplication::channelFileName(const QString& executableName, const QString& dataRoot)
{
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(dataRoot).toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return executableName + QLatin1Char('-') + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

QString CSingleApplication::serverPathFor(const QString& executableName, const QString& dataRoot)
{
    const QString dir = privateRuntimeDir(dataRoot);
    if (dir.isEmpty()) {
        writeErrorLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("no private runtime folder"));
        return QString();
    }
    return QDir(dir).filePath(channelFileName(executableName, dataRoot));
}

bool CSingleApplication::probeRunningInstance()
{
    QLocalSocket probe;
    probe.connectToServer(m_serverName, QIODevice::ReadWrite);
    const bool connected = probe.waitForConnected(kWaitMs);
    if (connected)
        probe.disconnectFromServer();
    return connected;
}

void CSingleApplication::markRunning()
{
    // This start will hand itself over and end: it says so on standard
    // error now (the log has no folder yet; the hand-over is logged once
    // it is done).
    const QString name = executableName();
    std::fprintf(stderr, "%s already running.\n", name.toLocal8Bit().constData());
    m_isRunning = true;
    m_listenResult = name + QStringLiteral("already running");
}

void CSingleApplication::startServer()
{
    m_localServer = new QLocalServer(this);
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_localServer, &QLocalServer::newConnection, this, &CSingleApplication::onNewConnection);
    if (m_localServer->listen(m_serverName)) {
        m_listenResult = QLatin1String(kListenSuccess);
        return;
    }
    if (m_localServer->serverError() == QAbstractSocket::AddressInUseError) {
        // Someone may have started listening since the first probe: their
        // socket is live and stays. Only a file nobody answers on is left
        // over from a crashed instance and may go.
        if (probeRunningInstance()) {
            markRunning();
            delete m_localServer;
            m_localServer = nullptr;
            return;
        }
        QLocalServer::removeServer(m_serverName);
        if (m_localServer->listen(m_serverName)) {
            m_listenResult = QString();
            return;
        }
    }
    m_listenResult = m_localServer->errorString();
}

void CSingleApplication::closeServer()
{
    if (!m_localServer)
        return;
    m_localServer->close();
    delete m_localServer;
    m_localServer = nullptr;
}

void CSingleApplication::deliverListenResult()
{
    if (m_listenResultDelivered)
        return;
    m_listenResultDelivered = true;
    emit listenErrString(m_listenResult);
}

bool CSingleApplication::isSameUser(QLocalSocket* socket)
{
    return localPeerIsThisUser(socket->socketDescriptor());
}

void CSingleApplication::onNewConnection()
{
    while (m_localServer && m_localServer->hasPendingConnections()) {
        QLocalSocket* socket = m_localServer->nextPendingConnection();
        if (!isSameUser(socket)) {
            writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A later start writes its text and disconnects; the message is
        // complete when it has gone. A sender that says nothing within the
        // wait is dropped.
        connect(socket, &QLocalSocket::readyRead, this, &CSingleApplication::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            const QByteArray data = socket->property(kBufferProperty).toByteArray() + socket->readAll();
            socket->setProperty(kBufferProperty, QVariant());
            socket->deleteLater();
            if (!data.isEmpty())
                emit messageAvailable(QString::fromUtf8(data.left(kMaxMessageBytes)));
        });
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kWaitMs, this, [guard] {
            if (!guard || guard->state() != QLocalSocket::ConnectedState)
                return;
            if (guard->property(kBufferProperty).toByteArray().isEmpty() && guard->bytesAvailable() == 0)
                writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("waitForReadyRead::") + guard->errorString());
            guard->abort();
        });
    }
}

void CSingleApplication::onReadyRead()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket)
        return;
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    buffer += socket->readAll();
    if (buffer.size() > kMaxMessageBytes) {
        buffer.truncate(kMaxMessageBytes);
        socket->disconnectFromServer();
    }
    socket->setProperty(kBufferProperty, buffer);
}

void CSingleApplication::onClientDisconnect()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    m_clients.removeAll(socket);
    if (socket)
        socket->deleteLater();
}

bool CSingleApplication::sendMessage(const QString& text)
{
    if (!m_isRunning)
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kWaitMs)) {
        writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("waitForConnected::") + socket.errorString());
        return false;
    }
    socket.write(text.toUtf8());
    if (!socket.waitForBytesWritten(kWaitMs)) {
        writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("waitForBytesWritten::") + socket.errorString());
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWaitMs);
    return true;
}
