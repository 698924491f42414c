#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// A plain TCP connection over POSIX sockets that one reader thread and one
// writer thread may use at the same time: reads and waits belong to the
// reader, writes are serialised by their own lock, and the descriptor is
// only closed while no write runs. A wake pipe lets another thread end the
// reader's wait at once.
class CPosixSocket
{
public:
    enum class Wait
    {
        Readable, // data (or the peer's close) can be read
        TimedOut,
        Woken,  // wake() was called
        Failed, // the connection is broken
    };

    CPosixSocket();
    CPosixSocket(const CPosixSocket&) = delete;
    CPosixSocket& operator=(const CPosixSocket&) = delete;
    ~CPosixSocket();

    // Resolves host (IPv4 or IPv6) and connects, trying each address, for at
    // most timeoutMs in all. Returns early, unconnected, when woken.
    bool connectTo(const std::string& host, std::uint16_t port, int timeoutMs);

    // Reader side: waits up to timeoutMs for readable data.
    Wait waitReadable(int timeoutMs);
    // Reader side: sleeps up to timeoutMs unless woken (wake()), whatever
    // the connection does meanwhile. Woken leaves the wake for the next
    // waitReadable to see.
    Wait waitWoken(int timeoutMs);
    // Reader side: reads what is there without blocking. Returns the byte
    // count, 0 when the peer closed the connection, -1 on error, and -2 when
    // nothing is available just now.
    long readAvailable(char* buffer, size_t size);

    // Any thread: writes all bytes within timeoutMs. False when the socket is
    // not connected, the time ran out or the connection broke. Writes never
    // interleave: a second writer waits for the first.
    bool writeAll(const char* data, size_t size, int timeoutMs);

    // Any thread: makes the reader's current or next wait return Woken.
    void wake();
    // Reader side: forgets earlier wake() calls.
    void clearWake();

    // Shuts the connection down (unblocking a writer at once) and closes the
    // descriptor once no write uses it.
    void close();

    bool isOpen() const;

private:
    int waitWritable(int fd, int timeoutMs);

    int m_fd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    mutable std::mutex m_fdMutex; // guards m_fd
    std::mutex m_writeMutex;      // held for a whole write
};
