// The reader against a plain loopback peer: a stream of the peer's own lines
// is read a few at a time, and what tells a stream of pushes from replies.
#include "network/Communication.h"
#include "network/SocketClient.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using StreamClock = std::chrono::steady_clock;

// Records when each read came and how many lines it held; every read counts
// as the peer's own lines.
class StreamReader : public CSocketClient
{
public:
    ~StreamReader() override { shutdown(); }

    struct Read
    {
        StreamClock::time_point at;
        int lines = 0;
    };

    bool waitForLines(int lines)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(velta_test::waitLimitMs(10000)), [&] { return m_lines >= lines; });
    }
    bool waitForState(int state)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(velta_test::waitLimitMs(10000)), [&] { return m_lastState == state; });
    }
    std::vector<Read> reads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }

protected:
    void onState(int state) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastState = state;
        m_changed.notify_all();
    }
    void onData(const char* data, size_t size) override
    {
        const Read read{StreamClock::now(), static_cast<int>(std::count(data, data + size, '\n'))};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reads.push_back(read);
        m_lines += read.lines;
        m_changed.notify_all();
    }
    bool pushedByPeer() const override { return true; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Read> m_reads;
    int m_lines = 0;
    int m_lastState = SocketState::NotConnected;
};

// A listening loopback socket and the one connection it accepts.
class LoopbackPeer
{
public:
    LoopbackPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener >= 0 && ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackPeer()
    {
        if (m_connection >= 0)
            ::close(m_connection);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int port() const { return m_port; }
    bool accept()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, velta_test::waitLimitMs(10000)) != 1)
            return false;
        m_connection = ::accept(m_listener, nullptr, nullptr);
        const int on = 1;
        return m_connection >= 0 && ::setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    }
    // Each line its own write, so that it can arrive on its own.
    bool sendLine(int number)
    {
        const std::string line = "{\"action\":\"request\",\"n\":" + std::to_string(number) + "}\r\n";
        return ::send(m_connection, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }

private:
    int m_listener = -1;
    int m_connection = -1;
    int m_port = 0;
};

// Exposes what the reader asks the transport after each chunk.
class ChunkTransport : public CCommunication
{
public:
    ChunkTransport()
        : CCommunication(nullptr)
    {
    }
    using CCommunication::pushedByPeer;
};

} // namespace

TEST(SocketStream, AStreamOfThePeersLinesIsReadAFewAtATime)
{
    LoopbackPeer peer;
    ASSERT_GT(peer.port(), 0);
    StreamReader reader;
    SocketTimings timings;
    // A gap no load on the machine reaches, so that the stream is certain,
    // and a pause long enough to tell from a read at once and for the test
    // to write its lines in while the reader pauses, on a busy machine too.
    timings.streamGapMs = 60000;
    timings.gatherMs = 500;
    reader.setTimings(timings);
    reader.connectTo("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(reader.waitForState(SocketState::Connected));

    // Each line goes out once the one before has been read: without a pause
    // every one would be read at once, on its own.
    const int oneByOne = SocketTimings::kStreamReads + 4;
    for (int i = 0; i < oneByOne; ++i) {
        ASSERT_TRUE(peer.sendLine(i));
        ASSERT_TRUE(reader.waitForLines(i + 1));
    }
    // Written while the reader pauses after the last read: read together.
    const int together = 10;
    for (int i = 0; i < together; ++i)
        ASSERT_TRUE(peer.sendLine(oneByOne + i));
    ASSERT_TRUE(reader.waitForLines(oneByOne + together));

    const std::vector<StreamReader::Read> reads = reader.reads();
    ASSERT_EQ(static_cast<int>(reads.size()), oneByOne + 1);
    for (int i = 0; i < oneByOne; ++i)
        EXPECT_EQ(reads[i].lines, 1) << "read " << i;
    EXPECT_EQ(reads.back().lines, together);
    // The first reads of the stream come at once (nothing to check in
    // time); once it is a stream, no read follows the one before sooner
    // than the pause.
    for (size_t i = SocketTimings::kStreamReads + 1; i < reads.size(); ++i) {
        EXPECT_GE(reads[i].at - reads[i - 1].at, std::chrono::milliseconds(timings.gatherMs))
            << "read " << i << " after "
            << std::chrono::duration_cast<std::chrono::microseconds>(reads[i].at - reads[i - 1].at).count() << " µs";
    }
    reader.disconnect();
    EXPECT_TRUE(reader.waitForState(SocketState::Closed));
}

TEST(SocketStream, OnlyAChunkOfTheServersOwnRequestsMakesAStream)
{
    // Plain text (no session key): pushes are acknowledged, replies are not.
    const std::string push = R"({"action":"request","id":"p1","type":"message","data":{}})"
                             "\r\n";
    const std::string push2 = R"({"action":"request","id":"p2","type":"message","data":{}})"
                              "\r\n";
    const std::string reply = R"({"action":"response","id":"q1","type":"message","code":"0000"})"
                              "\r\n";
    const struct
    {
        const char* what;
        std::string chunk;
        bool stream;
    } cases[] = {
        {"one push", push, true},
        {"two pushes", push + push2, true},
        {"a reply", reply, false},
        {"a push and a reply", push + reply, false},
        {"a keep-alive", "\r\n", false},
        {"an unreadable line", "not json\r\n", false},
    };
    for (const auto& c : cases) {
        ChunkTransport transport;
        transport.onData(c.chunk.data(), c.chunk.size());
        EXPECT_EQ(transport.pushedByPeer(), c.stream) << c.what;
        // What the next chunk holds decides anew.
        transport.onData("\r\n", 2);
        EXPECT_FALSE(transport.pushedByPeer()) << c.what;
    }
}
