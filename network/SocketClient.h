#pragma once

#include "network/CThread.h"
#include "network/PosixSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Socket states as the connection reports them.
namespace SocketState {
enum Code : int
{
    Connected = 0,
    ConnectFailed = 2,
    Closed = 4,       // closed on request, lost, silent too long, or a reader error
    NotConnected = 5, // after construction
};
} // namespace SocketState

// Limits of the connection. The defaults are the protocol's; tests shorten them.
struct SocketTimings
{
    int connectMs = 30000;  // a connection attempt
    int writeMs = 30000;    // one write
    int silenceMs = 140000; // no byte for this long closes the connection
    // While the peer streams lines of its own (pushedByPeer(): kStreamReads
    // reads in a row, each within streamGapMs of the one before), the
    // reader lets this long pass after a read before it reads again: a
    // burst is read, acknowledged and handed on a few lines at a time
    // instead of one wake-up per line. 0 reads at once. The first line after
    // a quiet spell, and every reply to a request, is read at once.
    int gatherMs = 20;
    int streamGapMs = 100;
    static constexpr int kStreamReads = 3;
};

// One TCP connection and its reader thread: connects, waits for data,
// notices a closed or silent connection and reports every state change.
// The reader sleeps until data comes, a close or stop wakes it, or the
// silence limit is reached: an idle connection costs no wake-ups.
// Reads happen on the reader thread only; writes may come from any thread
// at the same time (the socket is full duplex).
class CSocketClient : public CThread
{
public:
    CSocketClient();
    ~CSocketClient() override;

    // Stores host and port, asks a running reader to close, and starts a
    // reader when none runs. A reader still running closes its connection
    // and then runs once more for the new one.
    void connectTo(const std::string& host, int port);

    // Writes the bytes (up to their first zero byte) within the write limit;
    // false when they were not all written, nothing is connected, or a
    // close has been asked for.
    bool write(const std::string& bytes);

    // Asks the reader to close the connection; it does so at once.
    virtual void disconnect();

    // Closes the connection and ends the reader for good (no later
    // connectTo starts one); returns once it has ended.
    void shutdown() override;

    int state() const { return m_state.load(); }
    // The number of the newest connection asked for: every connectTo starts
    // the next one. State notices name the connection they are about.
    std::uint64_t connectGeneration() const { return m_connectGeneration.load(); }
    bool isConnected() const { return state() == SocketState::Connected; }

    void setTimings(const SocketTimings& timings);
    SocketTimings timings() const;

protected:
    void run() override;
    // A stop wakes a reader waiting for data; it sees the stop at once.
    void interruptWorkers() override;

    // Called on the reader thread after every state change.
    virtual void onState(int state) = 0;
    // The connection the reader serves (see connectGeneration).
    std::uint64_t readerGeneration() const { return m_readerGeneration.load(); }
    // Called on the reader thread for every chunk of received bytes, zero
    // bytes included.
    virtual void onData(const char* data, size_t size) = 0;
    // Called on the reader thread right after onData: whether the bytes it
    // was given held lines the peer sent by itself and no reply to a
    // request of ours (see SocketTimings::gatherMs). None by default.
    virtual bool pushedByPeer() const { return false; }
    // Called on the reader thread before each new connection attempt.
    virtual void onConnectionStarting();
    // Reader thread: asks the connection this reader serves to close, and
    // none asked for after it. Writes fail from now on; the reader closes
    // it before it reads again, and reports the close as any other.
    void closeServedConnection();

private:
    void setState(int state);
    void readLoop();
    // Asks every connection requested so far to close.
    void requestClose();
    // Whether the current reader's connection has been asked to close.
    bool closeRequested() const;

    mutable std::mutex m_configMutex;
    std::string m_host;
    int m_port = 0;
    SocketTimings m_timings;

    CPosixSocket m_socket;
    std::atomic<int> m_state{SocketState::NotConnected};
    // Close requests by generation: every connectTo starts a new one, a
    // close covers every generation started before it, and a reader serves
    // the generation current when it began. So a close asked for right after
    // a connectTo, even before its reader has begun, is never lost; and
    // before the first connection every write is refused.
    std::atomic<std::uint64_t> m_connectGeneration{0};
    std::atomic<std::uint64_t> m_closedGeneration{0};
    std::atomic<std::uint64_t> m_readerGeneration{0};
};
