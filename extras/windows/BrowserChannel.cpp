#include "extras/windows/BrowserChannel.h"

#include "foundation/Log.h"
#include "foundation/PrivateRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A connection that sends nothing for this long is dropped.
constexpr int kIdleMs = 10000;

} // namespace

CBrowserChannel::CBrowserChannel(QObject* parent)
    : QObject(parent)
{
}

CBrowserChannel::~CBrowserChannel() = default;

QString CBrowserChannel::defaultName()
{
    const QString folder =
        privateRuntimeDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (folder.isEmpty())
        return QString();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QDir(folder).filePath(program + QStringLiteral("-browser"));
}

bool CBrowserChannel::listen(const QString& name)
{
    // A bare name would be a file of the current folder, which others may
    // reach: only a path into a folder of the user's own is taken.
    if (!QDir::isAbsolutePath(name)) {
        writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("没有私有的运行目录，不监听：") + name);
        return false;
    }
    // Listening would silently take the name over from a running client:
    // ask first, and clear only a socket nobody answers on.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("已有客户端在监听：") + name);
            return false;
        }
    }
    QLocalServer::removeServer(name);
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    if (!m_server->listen(name)) {
        writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("无法监听：") + m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CBrowserChannel::onNewConnection);
    return true;
}

QString CBrowserChannel::fullName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void CBrowserChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The socket's mode keeps others out; should it be opened up, what
        // another user sends is refused all the same.
        if (!localPeerIsThisUser(socket->socketDescriptor())) {
            writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("拒绝了另一个用户的连接"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->start(kIdleMs);
        connect(idle, &QTimer::timeout, socket, [socket] {
            socket->setProperty("dropped", true);
            socket->abort();
        });
        connect(socket, &QLocalSocket::readyRead, socket, [socket, idle] {
            idle->start(kIdleMs);
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            if (buffer.size() > kMaxBytes) {
                socket->setProperty("dropped", true);
                socket->abort();
                return;
            }
            socket->setProperty("buffer", buffer);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        if (socket->state() != QLocalSocket::ConnectedState)
            finish(socket);
    }
}

void CBrowserChannel::finish(QLocalSocket* socket)
{
    if (socket->property("finished").toBool())
        return;
    socket->setProperty("finished", true);
    QByteArray text = socket->property("buffer").toByteArray();
    if (socket->bytesAvailable() > 0)
        text += socket->readAll();
    const bool dropped = socket->property("dropped").toBool() || text.size() > kMaxBytes;
    socket->deleteLater();
    if (!dropped && !text.isEmpty())
        emit announced(text);
}
