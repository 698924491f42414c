#include "extras/windows/BrowserChannel.h"

#include "foundation/LocalChannel.h"
#include "foundation/Log.h"
#include "foundation/PrivateRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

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
        CLocalChannelClient probe;
        if (probe.connectTo(name, 500) == CLocalChannelClient::Connect::Connected) {
            writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("已有客户端在监听：") + name);
            return false;
        }
    }
    CLocalChannelServer::removeSocketFile(name);
    delete m_server;
    m_server = new CLocalChannelServer(this);
    if (m_server->listen(name, 8) != CLocalChannelServer::Listen::Listening) {
        writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("无法监听：") + m_server->errorString());
        return false;
    }
    connect(m_server, &CLocalChannelServer::newConnection, this, &CBrowserChannel::onNewConnection);
    return true;
}

QString CBrowserChannel::fullName() const
{
    return m_server && m_server->isListening() ? m_server->path() : QString();
}

void CBrowserChannel::onNewConnection(CLocalChannelConnection* socket)
{
    // The socket's mode keeps others out; should it be opened up, what
    // another user sends is refused all the same.
    if (!localPeerIsThisUser(socket->descriptor())) {
        writeLogQ(QStringLiteral("浏览器通道"), QStringLiteral("拒绝了另一个用户的连接"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(kIdleMs);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->setProperty("dropped", true);
        socket->abort();
    });
    connect(socket, &CLocalChannelConnection::readyRead, socket, [socket, idle] {
        idle->start(kIdleMs);
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        if (buffer.size() > kMaxBytes) {
            socket->setProperty("dropped", true);
            socket->abort();
            return;
        }
        socket->setProperty("buffer", buffer);
    });
    connect(socket, &CLocalChannelConnection::disconnected, this, [this, socket] { finish(socket); });
}

void CBrowserChannel::finish(CLocalChannelConnection* socket)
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
