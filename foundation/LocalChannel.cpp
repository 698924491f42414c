#include "foundation/LocalChannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// At most this much is read in one turn of the event loop, so a peer that
// writes without end cannot keep the loop to itself: as much as a client
// reads in one call.
constexpr int kReadPerTurn = CLocalChannelClient::kReadLimit;

// The socket address of the path; false when the path does not fit.
bool addressOf(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= int(sizeof address->sun_path))
        return false;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A new socket for the path and its address; -1 (and why) when the path
// does not fit or the system gives no socket.
int socketFor(const QString& path, sockaddr_un* address, QString* error)
{
    if (!addressOf(path, address)) {
        *error = QStringLiteral("socket path too long: ") + path;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        *error = systemError();
    return fd;
}

// Waits until the descriptor is ready for the events or the time is up;
// the events that came (0 when none did).
short waitFor(int fd, short events, int timeoutMs)
{
    pollfd wait{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 ? wait.revents : 0;
}

int leftOf(const QElapsedTimer& clock, int timeoutMs)
{
    return int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
}

} // namespace

// ---- the blocking client ----------------------------------------------------

CLocalChannelClient::~CLocalChannelClient()
{
    close();
}

void CLocalChannelClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

CLocalChannelClient::Connect CLocalChannelClient::connectTo(const QString& path, int timeoutMs)
{
    close();
    sockaddr_un address{};
    const int fd = socketFor(path, &address, &m_error);
    if (fd < 0)
        return Connect::Failed;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_fd = fd;
            return Connect::Connected;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        // A listener whose queue is full, as a stopped one's fills: asked
        // again until the time is up.
        if (error == EAGAIN && leftOf(clock, timeoutMs) > 0) {
            ::poll(nullptr, 0, qMin(10, leftOf(clock, timeoutMs)));
            continue;
        }
        m_error = QString::fromLocal8Bit(std::strerror(error));
        ::close(fd);
        if (error == EAGAIN)
            return Connect::TimedOut;
        return error == ECONNREFUSED || error == ENOENT ? Connect::NobodyListens : Connect::Failed;
    }
}

bool CLocalChannelClient::writeAll(const QByteArray& bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t sent = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent >= 0) {
            done += sent;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            m_error = systemError();
            close();
            return false;
        }
        if (!waitFor(m_fd, POLLOUT, leftOf(clock, timeoutMs))) {
            m_error = QStringLiteral("timed out writing");
            return false;
        }
    }
    return m_fd >= 0;
}

QByteArray CLocalChannelClient::read(int timeoutMs, bool* closed)
{
    *closed = false;
    QByteArray bytes;
    if (m_fd < 0) {
        *closed = true;
        return bytes;
    }
    if (!waitFor(m_fd, POLLIN, timeoutMs))
        return bytes;
    char chunk[4096];
    while (bytes.size() < kReadLimit) {
        const ssize_t got = ::recv(m_fd, chunk, std::min<size_t>(sizeof chunk, size_t(kReadLimit - bytes.size())), 0);
        if (got > 0) {
            bytes.append(chunk, int(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return bytes;
        // The peer closed its end, or the connection broke.
        m_error = got == 0 ? QStringLiteral("closed by the peer") : systemError();
        *closed = true;
        close();
        return bytes;
    }
    return bytes; // more may wait: the caller reads again within its time
}

// ---- an accepted connection -------------------------------------------------

CLocalChannelConnection::CLocalChannelConnection(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &CLocalChannelConnection::onReadable);
}

CLocalChannelConnection::~CLocalChannelConnection()
{
    closeDescriptor();
}

void CLocalChannelConnection::closeDescriptor()
{
    if (m_notifier) {
        // It may be the one whose signal runs now.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CLocalChannelConnection::onReadable()
{
    bool got = false;
    bool ended = false;
    char chunk[4096];
    for (int total = 0; m_fd >= 0 && total < kReadPerTurn;) {
        const ssize_t read = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (read > 0) {
            m_buffer.append(chunk, int(read));
            total += int(read);
            got = true;
            continue;
        }
        if (read < 0 && errno == EINTR)
            continue;
        ended = read == 0 || errno != EAGAIN;
        break;
    }
    const QPointer<CLocalChannelConnection> guard(this);
    if (got)
        emit readyRead();
    if (guard && ended && m_fd >= 0) {
        closeDescriptor();
        emit disconnected();
    }
}

QByteArray CLocalChannelConnection::readAll()
{
    QByteArray bytes;
    bytes.swap(m_buffer);
    return bytes;
}

bool CLocalChannelConnection::write(const QByteArray& bytes)
{
    qint64 done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t sent =
            ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            done += sent;
        else if (errno != EINTR)
            return false;
    }
    return m_fd >= 0;
}

void CLocalChannelConnection::disconnectFromPeer()
{
    abort();
}

void CLocalChannelConnection::abort()
{
    if (m_fd < 0)
        return;
    closeDescriptor();
    emit disconnected();
}

// ---- the listening socket ---------------------------------------------------

CLocalChannelServer::CLocalChannelServer(QObject* parent)
    : QObject(parent)
{
}

CLocalChannelServer::~CLocalChannelServer()
{
    close();
}

CLocalChannelServer::Listen CLocalChannelServer::listen(const QString& path, int backlog)
{
    close();
    sockaddr_un address{};
    const int fd = socketFor(path, &address, &m_error);
    if (fd < 0)
        return Listen::Failed;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool inUse = errno == EADDRINUSE;
        m_error = systemError();
        ::close(fd);
        return inUse ? Listen::AddressInUse : Listen::Failed;
    }
    // The folder is the user's alone; the file is too before anyone may
    // connect (only listen() lets them).
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, backlog) != 0) {
        m_error = systemError();
        ::close(fd);
        ::unlink(address.sun_path);
        return Listen::Failed;
    }
    m_fd = fd;
    m_path = path;
    m_error.clear();
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CLocalChannelServer::onAcceptable);
    return Listen::Listening;
}

void CLocalChannelServer::close()
{
    if (m_fd < 0)
        return;
    // It may be called from a receiver of the notifier's signal.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    removeSocketFile(m_path);
}

bool CLocalChannelServer::removeSocketFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

void CLocalChannelServer::onAcceptable()
{
    while (m_fd >= 0) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && m_notifier) {
                // Out of descriptors or memory: the waiting peer stays
                // readable, and the notifier would fire again at once. Look
                // again a little later instead of spinning.
                m_notifier->setEnabled(false);
                const QPointer<QSocketNotifier> notifier(m_notifier);
                QTimer::singleShot(200, this, [notifier] {
                    if (notifier)
                        notifier->setEnabled(true);
                });
            }
            return;
        }
        auto* connection = new CLocalChannelConnection(fd, this);
        const QPointer<CLocalChannelConnection> guard(connection);
        emit newConnection(connection);
        // What a peer wrote before it was taken is read now: connections
        // that came together are read in the order they came, not in the
        // order the event loop happens to look at their notifiers.
        if (guard)
            guard->onReadable();
    }
}
