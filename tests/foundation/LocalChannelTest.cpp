// Local sockets at a path: a text handed over and answered, the socket file
// (user-only, removed at the end, a left-over one told apart from a live
// one), and a listener that accepts nobody.
#include "foundation/LocalChannel.h"
#include "tests/support/WaitLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What one accepted connection brought, and whether it ended.
struct Received
{
    QByteArray text;
    bool ended = false;
};

// The server's connections recorded; each one answered "ok" once its text
// ends with a NUL.
void record(CLocalChannelServer& server, std::vector<std::shared_ptr<Received>>& received)
{
    QObject::connect(&server, &CLocalChannelServer::newConnection, &server, [&received](CLocalChannelConnection* socket) {
        auto seen = std::make_shared<Received>();
        received.push_back(seen);
        QObject::connect(socket, &CLocalChannelConnection::readyRead, socket, [socket, seen] {
            seen->text += socket->readAll();
            if (seen->text.endsWith('\0')) {
                socket->write("ok");
                socket->disconnectFromPeer();
            }
        });
        QObject::connect(socket, &CLocalChannelConnection::disconnected, socket, [socket, seen] {
            seen->text += socket->readAll();
            seen->ended = true;
            socket->deleteLater();
        });
    });
}

} // namespace

TEST(LocalChannelTest, ATextIsHandedOverAndAnswered)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("channel.sock"));
    CLocalChannelServer server;
    std::vector<std::shared_ptr<Received>> received;
    record(server, received);
    ASSERT_EQ(server.listen(path, 4), CLocalChannelServer::Listen::Listening) << server.errorString().toStdString();
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
        QFile::Permissions());

    // Answered: the whole text arrives, the answer comes back, the
    // connection ends on both sides.
    const QByteArray large = QByteArray(200 * 1024, 'x') + '\0';
    for (const QByteArray& text : {QByteArray("show\0", 5), large}) {
        SCOPED_TRACE(text.size());
        received.clear();
        CLocalChannelClient client;
        ASSERT_EQ(client.connectTo(path, 5000), CLocalChannelClient::Connect::Connected);
        // The listener reads while the client writes, as the two processes
        // do: the larger text does not fit in the socket's buffer.
        std::atomic<bool> written{false};
        std::thread writer([&] { written = client.writeAll(text, velta_test::waitLimitMs(30000)); });
        const bool ended = QTest::qWaitFor([&] { return !received.empty() && received.back()->ended; }, velta_test::waitLimitMs(30000));
        writer.join();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(written);
        EXPECT_EQ(received.back()->text, text);
        QByteArray answer;
        bool closed = false;
        for (int i = 0; i < 10 && !closed; ++i)
            answer += client.read(5000, &closed);
        EXPECT_EQ(answer, "ok");
        EXPECT_FALSE(client.isConnected());
    }

    // A start that writes and goes without waiting: its text is all there
    // when the connection ends.
    received.clear();
    {
        CLocalChannelClient client;
        ASSERT_EQ(client.connectTo(path, 5000), CLocalChannelClient::Connect::Connected);
        ASSERT_TRUE(client.writeAll("no end", 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty() && received.back()->ended; }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(received.back()->text, "no end");

    server.close();
    EXPECT_FALSE(QFile::exists(path));
}

// A peer that never stops writing (the socket file taken by something that
// is not the running client) holds no read past its time: each call
// returns what one read may take, and the caller's own limit ends it.
TEST(LocalChannelTest, AnEndlessAnswerIsReadAPieceAtATime)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("endless.sock"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // Writes until the client hangs up, 1 GiB at most.
    std::thread peer([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        const std::vector<char> block(256 * 1024, 'x');
        for (qint64 sent = 0; sent < (qint64(1) << 30);) {
            const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(fd);
    });

    CLocalChannelClient client;
    ASSERT_EQ(client.connectTo(path, 5000), CLocalChannelClient::Connect::Connected);
    qint64 total = 0;
    int largest = 0;
    bool closed = false;
    for (int call = 0; call < 64 && !closed; ++call) {
        const QByteArray got = client.read(velta_test::waitLimitMs(5000), &closed);
        largest = std::max(largest, got.size());
        total += got.size();
    }
    const QString error = client.errorString();
    client.close();
    peer.join();
    ::close(listener);
    std::printf("%lld bytes in all, at most %d a call%s\n", static_cast<long long>(total), largest,
        closed ? qPrintable(QStringLiteral(", closed: ") + error) : "");
    EXPECT_FALSE(closed);
    EXPECT_GT(total, 0);
    EXPECT_LE(largest, CLocalChannelClient::kReadLimit);
}

TEST(LocalChannelTest, ALeftOverSocketFileIsToldFromALiveOne)
{
    QTemporaryDir folder;
    const QString live = folder.filePath(QStringLiteral("live.sock"));
    const QString left = folder.filePath(QStringLiteral("left.sock"));
    // A socket file whose listener died without removing it.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(left);
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        ::close(fd);
    }
    CLocalChannelServer server;
    ASSERT_EQ(server.listen(live, 4), CLocalChannelServer::Listen::Listening);

    const struct
    {
        const char* name;
        QString path;
        CLocalChannelClient::Connect connect;
        CLocalChannelServer::Listen listen;
    } cases[] = {
        {"live", live, CLocalChannelClient::Connect::Connected, CLocalChannelServer::Listen::AddressInUse},
        {"left over", left, CLocalChannelClient::Connect::NobodyListens, CLocalChannelServer::Listen::AddressInUse},
        {"missing", folder.filePath(QStringLiteral("none.sock")), CLocalChannelClient::Connect::NobodyListens,
            CLocalChannelServer::Listen::Listening},
        {"too long", folder.filePath(QString(200, QLatin1Char('n'))), CLocalChannelClient::Connect::Failed,
            CLocalChannelServer::Listen::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocalChannelClient client;
        EXPECT_EQ(client.connectTo(c.path, 1000), c.connect);
        CLocalChannelServer other;
        EXPECT_EQ(other.listen(c.path, 4), c.listen);
    }
    // The left-over file removed, its place is taken.
    ASSERT_TRUE(CLocalChannelServer::removeSocketFile(left));
    CLocalChannelServer taking;
    EXPECT_EQ(taking.listen(left, 4), CLocalChannelServer::Listen::Listening);
    EXPECT_TRUE(QFile::exists(live));
}

// A listener that never accepts (a stopped instance): its queue fills, and
// a later connection gives up when its time is up instead of waiting on.
TEST(LocalChannelTest, AQueueThatStaysFullTimesOut)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stopped.sock"));
    CLocalChannelServer server;
    ASSERT_EQ(server.listen(path, 1), CLocalChannelServer::Listen::Listening);
    std::vector<std::unique_ptr<CLocalChannelClient>> queued;
    CLocalChannelClient::Connect last = CLocalChannelClient::Connect::Connected;
    // No event loop runs here: nothing is accepted.
    for (int i = 0; i < 8 && last == CLocalChannelClient::Connect::Connected; ++i) {
        queued.push_back(std::make_unique<CLocalChannelClient>());
        last = queued.back()->connectTo(path, 200);
    }
    EXPECT_EQ(last, CLocalChannelClient::Connect::TimedOut);
    EXPECT_GE(queued.size(), 2u);
}
