/*
 * Runs a TCP stream on a non-blocking descriptor, so that poll does the waiting and a deadline or
 * a wake byte can end it. connectTo publishes the descriptor once a connection stands; reads and
 * writes then copy it under m_fdMutex and work without that lock. A reader alternates waitReadable
 * and readAvailable, and calls clearWake after a wake, since the byte otherwise stays in the pipe
 * and ends the next wait too. Writers hold m_writeMutex throughout, which close() must also take
 * before it frees the descriptor.
 */
#include "network/PosixSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Part milliseconds are cut off,
// so 0.9 ms left counts as 0.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

CPosixSocket::CPosixSocket()
{
    int fds[2];
    // Both ends are non-blocking: wake() must not stall on a full pipe, nor clearWake() on an
    // empty one. If this fails both stay -1, and the waits poll without the pipe.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

CPosixSocket::~CPosixSocket()
{
    close();
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
}

bool CPosixSocket::connectTo(const std::string& host, std::uint16_t port, int timeoutMs)
{
    close();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) != 0 || !addresses)
        return false;

    int connected = -1;
    for (addrinfo* a = addresses; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            // With no wake pipe poll is given one entry, and the second keeps its zero revents,
            // which reads as not woken.
            pollfd waits[2] = {{fd, POLLOUT, 0}, {m_wakeRead, POLLIN, 0}};
            int r;
            do {
                r = ::poll(waits, m_wakeRead >= 0 ? 2 : 1, msLeft(deadline));
            } while (r < 0 && errno == EINTR);
            // A wake counts as failure even if the connection is ready. Its byte stays in the
            // pipe, so the wait for any further address ends at once too.
            if (r > 0 && (waits[0].revents & (POLLOUT | POLLERR | POLLHUP)) && !(waits[1].revents & POLLIN)) {
                int error = 0;
                socklen_t length = sizeof error;
                // A refused connection also polls as ready; only SO_ERROR tells it from an
                // established one.
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        if (ok) {
            // Lines are small and answered at once; do not hold them back.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            connected = fd;
        } else {
            ::close(fd);
        }
        if (msLeft(deadline) == 0)
            break;
    }
    ::freeaddrinfo(addresses);
    if (connected < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_fdMutex);
    // Until here m_fd is -1, so a close() from another thread finds nothing to shut down; wake()
    // is what cuts an attempt short.
    m_fd = connected;
    return true;
}

CPosixSocket::Wait CPosixSocket::waitReadable(int timeoutMs)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        fd = m_fd;
    }
    if (fd < 0)
        return Wait::Failed;
    pollfd waits[2] = {{fd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    const int r = ::poll(waits, m_wakeRead >= 0 ? 2 : 1, timeoutMs);
    // A signal counts as a timeout, so the wait can end early and the caller has to measure the
    // time itself.
    if (r < 0)
        return errno == EINTR ? Wait::TimedOut : Wait::Failed;
    if (r == 0)
        return Wait::TimedOut;
    // Checked before the data, so a wake is seen even while the peer keeps sending.
    if (waits[1].revents & POLLIN)
        return Wait::Woken;
    if (waits[0].revents & (POLLIN | POLLHUP))
        return Wait::Readable;
    return Wait::Failed;
}

CPosixSocket::Wait CPosixSocket::waitWoken(int timeoutMs)
{
    pollfd wake = {m_wakeRead, POLLIN, 0};
    // Without a pipe poll gets no descriptors and simply sleeps for timeoutMs.
    const int r = ::poll(&wake, m_wakeRead >= 0 ? 1 : 0, timeoutMs);
    if (r < 0)
        return errno == EINTR ? Wait::TimedOut : Wait::Failed;
    return r > 0 && (wake.revents & POLLIN) ? Wait::Woken : Wait::TimedOut;
}

long CPosixSocket::readAvailable(char* buffer, size_t size)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        fd = m_fd;
    }
    if (fd < 0)
        return -1;
    for (;;) {
        // size must be above 0, as a zero-length read returns 0 too, the mark of a closed peer.
        const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -2;
        return -1;
    }
}

int CPosixSocket::waitWritable(int fd, int timeoutMs)
{
    pollfd wait = {fd, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&wait, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r > 0 && (wait.revents & (POLLERR | POLLHUP | POLLNVAL)))
        return -1;
    return r;
}

bool CPosixSocket::writeAll(const char* data, size_t size, int timeoutMs)
{
    std::lock_guard<std::mutex> writeLock(m_writeMutex);
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        fd = m_fd;
    }
    if (fd < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t written = 0;
    while (written < size) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error; otherwise SIGPIPE would
        // by default end the process.
        const ssize_t n = ::send(fd, data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The limit covers the whole text: if 12000 of 30000 ms are gone when the buffer
            // fills, the wait gets 18000.
            const int left = msLeft(deadline);
            if (left > 0 && waitWritable(fd, left) > 0)
                continue;
        }
        // A line cut short would glue its rest to whatever follows and
        // corrupt the stream for the server; end the connection instead.
        if (written > 0)
            ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    return true;
}

void CPosixSocket::wake()
{
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        // A full pipe already wakes the reader; nothing more to do then.
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}

void CPosixSocket::clearWake()
{
    if (m_wakeRead < 0)
        return;
    char bytes[64];
    // Ends when the empty pipe gives EAGAIN: 130 pending wakes take reads of 64, 64 and 2 bytes,
    // then one that fails.
    while (::read(m_wakeRead, bytes, sizeof bytes) > 0) { }
}

void CPosixSocket::close()
{
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        if (m_fd < 0)
            return;
        // Unblocks a writer waiting for room at once.
        ::shutdown(m_fd, SHUT_RDWR);
    }
    // m_fdMutex was released first because a writer takes it while holding m_writeMutex; keeping
    // it here could deadlock. Another close() may have run in between, hence the second check of
    // m_fd.
    std::lock_guard<std::mutex> writeLock(m_writeMutex);
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Tells only whether a descriptor is held; a peer's close does not change it until close() runs
// here.
bool CPosixSocket::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    return m_fd >= 0;
}
