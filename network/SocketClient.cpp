#include "network/SocketClient.h"

#include "foundation/Log.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

CSocketClient::CSocketClient()
    : CThread("velta-reader")
{
}

CSocketClient::~CSocketClient()
{
    shutdown();
}

void CSocketClient::shutdown()
{
    requestClose();
    CThread::shutdown();
}

void CSocketClient::setTimings(const SocketTimings& timings)
{
    std::lock_guard<std::mutex> lock(m_configMutex);
    m_timings = timings;
}

SocketTimings CSocketClient::timings() const
{
    std::lock_guard<std::mutex> lock(m_configMutex);
    return m_timings;
}

void CSocketClient::connectTo(const std::string& host, int port)
{
    {
        std::lock_guard<std::mutex> lock(m_configMutex);
        m_host = host;
        m_port = port;
    }
    // Closes the running reader's connection, then opens the generation the
    // next reader serves.
    disconnect();
    m_connectGeneration.fetch_add(1);
    start();
}

void CSocketClient::disconnect()
{
    requestClose();
}

void CSocketClient::requestClose()
{
    const std::uint64_t current = m_connectGeneration.load();
    std::uint64_t closed = m_closedGeneration.load();
    while (closed < current && !m_closedGeneration.compare_exchange_weak(closed, current)) { }
    m_socket.wake();
}

void CSocketClient::closeServedConnection()
{
    const std::uint64_t served = m_readerGeneration.load();
    std::uint64_t closed = m_closedGeneration.load();
    while (closed < served && !m_closedGeneration.compare_exchange_weak(closed, served)) { }
    m_socket.wake();
}

bool CSocketClient::closeRequested() const
{
    return m_closedGeneration.load() >= m_readerGeneration.load();
}

void CSocketClient::onConnectionStarting()
{
}

bool CSocketClient::write(const std::string& bytes)
{
    // Once a close is asked for nothing more goes out on this connection:
    // CCommunication drops the session key at the same moment, and a line
    // written after that would leave in plain text.
    if (closeRequested())
        return false;
    const size_t length = std::strlen(bytes.c_str());
    return m_socket.writeAll(bytes.data(), length, timings().writeMs);
}

void CSocketClient::setState(int state)
{
    m_state.store(state);
    onState(state);
}

void CSocketClient::run()
{
    try {
        onConnectionStarting();
        m_readerGeneration.store(m_connectGeneration.load());
        m_socket.clearWake();
        // A close or shutdown may have come after the connectTo but before
        // this reader began; its wake has just been cleared, its request not.
        if (closeRequested() || stopRequested())
            return;
        std::string host;
        int port;
        SocketTimings limits;
        {
            std::lock_guard<std::mutex> lock(m_configMutex);
            host = m_host;
            port = m_port;
            limits = m_timings;
        }
        if (port <= 0 || port > 65535
            || !m_socket.connectTo(host, static_cast<std::uint16_t>(port), limits.connectMs)) {
            setState(SocketState::ConnectFailed);
            return;
        }
        setState(SocketState::Connected);
        readLoop();
    } catch (const std::exception& e) {
        writeErrorLogUtf8("连接异常", e.what());
        m_socket.close();
        setState(SocketState::Closed);
    } catch (...) {
        m_socket.close();
        setState(SocketState::Closed);
    }
}

void CSocketClient::interruptWorkers()
{
    m_socket.wake();
}

void CSocketClient::readLoop()
{
    const SocketTimings limits = timings();
    QElapsedTimer silence;
    silence.start();
    std::vector<char> buffer(64 * 1024);
    // Reads in a row that brought the peer's own lines, each soon after the
    // one before (see SocketTimings::gatherMs).
    int streak = 0;
    for (;;) {
        // A close or stop request wakes the wait; otherwise only data or
        // the end of the allowed silence ends it.
        const qint64 left = std::max<qint64>(1, limits.silenceMs - silence.elapsed());
        const CPosixSocket::Wait wait = m_socket.waitReadable(static_cast<int>(left));
        // The wake is taken away before the requests are read: a close asked
        // for after this leaves a wake of its own for the next wait, and one
        // asked for before it is seen below. (Read first and cleared after, a
        // close arriving in between lost its wake and waited out the silence.)
        if (wait == CPosixSocket::Wait::Woken)
            m_socket.clearWake();
        if (closeRequested() || stopRequested() || wait == CPosixSocket::Wait::Failed) {
            m_socket.close();
            setState(SocketState::Closed);
            return;
        }
        long n = 0;
        if (wait == CPosixSocket::Wait::Readable) {
            n = m_socket.readAvailable(buffer.data(), buffer.size());
            if (n == 0 || n == -1) {
                m_socket.close();
                setState(SocketState::Closed);
                return;
            }
        }
        if (n > 0) {
            // Every byte goes on to the framing, zero bytes included: a zero
            // byte spoils only the line it is in, never the lines after it.
            // Zero bytes alone are no sign of life.
            const size_t count = static_cast<size_t>(n);
            onData(buffer.data(), count);
            if (std::find_if(buffer.data(), buffer.data() + count, [](char c) { return c != 0; })
                != buffer.data() + count) {
                const qint64 sinceLast = silence.restart();
                streak = pushedByPeer() ? (sinceLast <= limits.streamGapMs ? streak + 1 : 1) : 0;
                // A full buffer means more is waiting: read on at once.
                if (limits.gatherMs > 0 && streak > SocketTimings::kStreamReads && count < buffer.size()
                    && m_socket.waitWoken(limits.gatherMs) == CPosixSocket::Wait::Failed) {
                    m_socket.close();
                    setState(SocketState::Closed);
                    return;
                }
                continue;
            }
        }
        if (silence.elapsed() >= limits.silenceMs) {
            writeLogUtf8("连接静默", "长时间未收到数据，关闭连接");
            m_socket.close();
            setState(SocketState::Closed);
            return;
        }
    }
}
