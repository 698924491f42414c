#include "ui/shell/SingleApplication.h"

#include "foundation/LocalChannel.h"
#include "foundation/Log.h"
#include "foundation/PrivateRuntime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
const char kDeliveredProperty[] = "singleAppDelivered";
// The answer of the running instance once it has a later start's text.
const char kAnswer[] = "ok";
// Connections waiting to be accepted.
constexpr int kBacklog = 30;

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
    m_dataRoot = dataRoot;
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
    CLocalChannelClient probe;
    return probe.connectTo(m_serverName, kWaitMs) == CLocalChannelClient::Connect::Connected;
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
    m_localServer = new CLocalChannelServer(this);
    connect(m_localServer, &CLocalChannelServer::newConnection, this, &CSingleApplication::onNewConnection);
    const CLocalChannelServer::Listen listened = m_localServer->listen(m_serverName, kBacklog);
    if (listened == CLocalChannelServer::Listen::Listening) {
        m_listenResult = QLatin1String(kListenSuccess);
        return;
    }
    if (listened == CLocalChannelServer::Listen::AddressInUse) {
        // Someone may have started listening since the first probe: their
        // socket is live and stays. Only a file nobody answers on is left
        // over from a crashed instance and may go.
        if (probeRunningInstance()) {
            markRunning();
            delete m_localServer;
            m_localServer = nullptr;
            return;
        }
        CLocalChannelServer::removeSocketFile(m_serverName);
        if (m_localServer->listen(m_serverName, kBacklog) == CLocalChannelServer::Listen::Listening) {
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

bool CSingleApplication::isSameUser(CLocalChannelConnection* socket)
{
    return localPeerIsThisUser(socket->descriptor());
}

void CSingleApplication::onNewConnection(CLocalChannelConnection* socket)
{
    if (!isSameUser(socket)) {
        writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("refused a connection from another user"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A later start writes its text and a NUL, and waits for the
    // answer (onReadyRead). The text of a sender that only writes and
    // disconnects is complete when it has gone. A sender that says
    // nothing within the wait is dropped.
    connect(socket, &CLocalChannelConnection::readyRead, this, &CSingleApplication::onReadyRead);
    connect(socket, &CLocalChannelConnection::disconnected, this, [this, socket] {
        QByteArray data = socket->property(kBufferProperty).toByteArray() + socket->readAll();
        if (data.contains('\0'))
            data.truncate(data.indexOf('\0'));
        const bool delivered = socket->property(kDeliveredProperty).toBool();
        socket->setProperty(kBufferProperty, QVariant());
        socket->deleteLater();
        if (!delivered && !data.isEmpty())
            emit messageAvailable(QString::fromUtf8(data.left(kMaxMessageBytes)));
    });
    QPointer<CLocalChannelConnection> guard(socket);
    QTimer::singleShot(kWaitMs, this, [guard] {
        if (!guard || !guard->isConnected())
            return;
        if (guard->property(kBufferProperty).toByteArray().isEmpty() && guard->bytesAvailable() == 0)
            writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("a later start sent nothing in time"));
        guard->abort();
    });
}

void CSingleApplication::onReadyRead()
{
    auto* socket = qobject_cast<CLocalChannelConnection*>(sender());
    if (!socket || socket->property(kDeliveredProperty).toBool())
        return;
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    buffer += socket->readAll();
    const int end = buffer.indexOf('\0');
    if (end >= 0 && end <= kMaxMessageBytes) {
        socket->setProperty(kBufferProperty, QVariant());
        answerAndDeliver(socket, buffer.left(end));
        return;
    }
    if (buffer.size() > kMaxMessageBytes) {
        buffer.truncate(kMaxMessageBytes);
        socket->setProperty(kBufferProperty, buffer);
        socket->disconnectFromPeer();
        return;
    }
    socket->setProperty(kBufferProperty, buffer);
}

void CSingleApplication::answerAndDeliver(CLocalChannelConnection* socket, const QByteArray& text)
{
    // Answered before it is acted on: what the text asks for may open a
    // window with a loop of its own, and the sender waits.
    socket->setProperty(kDeliveredProperty, true);
    socket->write(kAnswer);
    socket->disconnectFromPeer();
    emit messageAvailable(QString::fromUtf8(text));
}

CSingleApplication::HandOver CSingleApplication::sendMessage(const QString& text)
{
    if (!m_isRunning)
        return HandOver::NoInstance;
    const QString tag = QString::fromLatin1(kSingleApplicationTag);
    CLocalChannelClient socket;
    const CLocalChannelClient::Connect connected = socket.connectTo(m_serverName, kWaitMs);
    if (connected != CLocalChannelClient::Connect::Connected) {
        writeLogQ(tag, QStringLiteral("connecting: ") + socket.errorString());
        // Nobody listens any more, or the system refuses: the holder is gone.
        return connected == CLocalChannelClient::Connect::TimedOut ? HandOver::NotAnswered : takeOverIfGone();
    }
    if (!socket.writeAll(text.toUtf8().left(kMaxMessageBytes) + '\0', kWaitMs)) {
        writeLogQ(tag, QStringLiteral("writing: ") + socket.errorString());
        return socket.isConnected() ? HandOver::NotAnswered : takeOverIfGone();
    }
    // The system took the bytes; only the answer says that the running
    // instance has them.
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains(kAnswer)) {
        const qint64 left = kAnswerWaitMs - clock.elapsed();
        if (left <= 0) {
            writeErrorLogQ(tag, QStringLiteral("the running instance did not answer within %1 ms").arg(kAnswerWaitMs));
            return HandOver::NotAnswered;
        }
        bool closed = false;
        answer += socket.read(static_cast<int>(left), &closed);
        if (closed && !answer.contains(kAnswer)) {
            writeLogQ(tag, QStringLiteral("the running instance closed the channel without an answer"));
            return takeOverIfGone();
        }
    }
    return HandOver::Delivered;
}

CSingleApplication::HandOver CSingleApplication::takeOverIfGone()
{
    const StartLock lock(m_dataRoot);
    if (probeRunningInstance())
        return HandOver::NotAnswered;
    writeLogQ(QString::fromLatin1(kSingleApplicationTag), QStringLiteral("the running instance has gone; this start takes its place"));
    m_isRunning = false;
    startServer();
    return HandOver::TookOver;
}
