#include "network/BusinessBase.h"
#include "network/BusinessObserverManager.h"
#include "network/LineSender.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

QJsonObject queueJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonObject request(const char* id, const char* type = "getUser")
{
    return QJsonObject{{"action", "request"}, {"id", id}, {"type", type}, {"data", QJsonObject{{"u", 1}}}};
}

// Stands in for the connection: records every line, notes whether the
// watch already timed it, and can hold a write as a stalled socket would.
class RecordingSender : public ILineSender
{
public:
    explicit RecordingSender(CMessageTimeOut* watch = nullptr)
        : m_watch(watch)
    {
    }

    bool send(const std::wstring& text) override
    {
        const QJsonObject object = QJsonDocument::fromJson(QString::fromStdWString(text).toUtf8()).object();
        const std::wstring id = object.value("id").toString().toStdWString();
        std::unique_lock<std::mutex> lock(mutex);
        ++writing;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
        const bool watched = m_watch && m_watch->isWatched(id);
        lines.push_back(object.value("id").toString().toStdString() + (watched ? " watched" : " unwatched"));
        changed.notify_all();
        return true;
    }

    bool waitForLines(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, velta_test::waitLimit(10s), [&] { return lines.size() >= count; });
    }
    bool waitForWriting(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, velta_test::waitLimit(10s), [&] { return writing >= count; });
    }
    void setHold(bool value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = value;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    int writing = 0;
    bool hold = false;

private:
    CMessageTimeOut* m_watch;
};

// Every reply a service saw.
class ReplyLog : public CBusinessBase
{
public:
    explicit ReplyLog(CBusinessObserverManager* bus)
        : CBusinessBase(bus)
    {
    }
    ~ReplyLog() override { leaveBus(); }

    bool onResponse(const QJsonObject& reply) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        replies.push_back(reply);
        changed.notify_all();
        return true;
    }
    bool onState(int, const QJsonObject&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++markers;
        changed.notify_all();
        return true;
    }
    bool waitForReplies(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, velta_test::waitLimit(10s), [&] { return replies.size() >= count; });
    }
    // Waits until the dispatcher has handled everything posted so far.
    void drain(CBusinessObserverManager& bus)
    {
        int before;
        {
            std::lock_guard<std::mutex> lock(mutex);
            before = markers;
        }
        bus.post(QJsonObject(), BusinessNotifyKind::OtherState);
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, velta_test::waitLimit(10s), [&] { return markers > before; });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return replies.size();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QJsonObject> replies;
    int markers = 0;
};

// The objects as the controller wires them: the watch is the first service
// on the bus, the queue writes through the sender and the bus retires
// requests from the queue.
class QueueFixture : public ::testing::Test
{
protected:
    QueueFixture()
        : watch(&bus)
        , sender(&watch)
        , queue(&sender)
        , log(&bus)
    {
        bus.setMessageQueue(&queue);
        queue.setTimeOutWatch(&watch);
        watch.setClock([this] { return clockMs.load(); });
        watch.setTimings(CMessageTimeOut::kDefaultTimeOutMs, 2);
    }

    // In the program's order: the dispatcher, which retires requests on the
    // queue, ends before the queue does, then the watch that posts to it.
    ~QueueFixture() override
    {
        bus.shutdown();
        watch.shutdown();
        queue.shutdown();
    }

    // Lets the watch scan at least twice at the current fake time.
    void letWatchScan()
    {
        const int before = watch.scanCount();
        velta_test::pollUntil([&] { return watch.scanCount() >= before + 2 || watch.watchedCount() == 0; }, 10000);
    }

    std::atomic<qint64> clockMs{1000};
    CBusinessObserverManager bus;
    CMessageTimeOut watch;
    RecordingSender sender;
    CMessageQueue queue;
    ReplyLog log;
};

} // namespace

TEST_F(QueueFixture, RequestsAreWrittenInPushOrderEachWatchedJustBeforeIt)
{
    queue.push(request("q1"));
    queue.push(request("q2"));
    queue.push(request("q3"));
    ASSERT_TRUE(sender.waitForLines(3));
    EXPECT_EQ(sender.lines, (std::vector<std::string>{"q1 watched", "q2 watched", "q3 watched"}));
    EXPECT_EQ(queue.inFlightCount(), 3);
}

TEST_F(QueueFixture, APushReturnsAtOnceWhileAWriteIsStalled)
{
    sender.setHold(true);
    queue.push(request("q1"));
    ASSERT_TRUE(sender.waitForWriting(1)); // the writer sits in a stalled write

    std::atomic<bool> pushed{false};
    std::thread gui([&] {
        queue.push(request("q2"));
        pushed = true;
    });
    gui.join(); // would hang if the send lock were held across the write
    EXPECT_TRUE(pushed.load());
    EXPECT_EQ(queue.pendingCount(), 1);

    sender.setHold(false);
    ASSERT_TRUE(sender.waitForLines(2));
    EXPECT_EQ(sender.lines, (std::vector<std::string>{"q1 watched", "q2 watched"}));
}

TEST_F(QueueFixture, AnUnansweredRequestBecomesExactlyOneTimeOutReplyAfterTwentySeconds)
{
    queue.push(request("q1"));
    ASSERT_TRUE(sender.waitForLines(1));

    clockMs += 20000; // exactly 20000 ms: not yet
    letWatchScan();
    log.drain(bus);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(watch.watchedCount(), 1);

    clockMs += 1; // 20001 ms
    ASSERT_TRUE(log.waitForReplies(1));
    log.drain(bus);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(QJsonDocument(log.replies[0]).toJson(QJsonDocument::Compact),
              QByteArray(R"({"action":"response","code":"7788","id":"q1","msg":"请求超时","type":"getUser"})"));
    EXPECT_EQ(watch.watchedCount(), 0);
    EXPECT_TRUE(queue.findRequest(L"q1").isEmpty());

    // The watch thread ended with its last entry...
    velta_test::pollUntil([&] { return watch.runningCount() == 0; }, 10000);
    EXPECT_EQ(watch.runningCount(), 0);

    // ...and a reply that arrives late still reaches the services once more,
    // changing neither list.
    bus.post(queueJson(R"({"action":"response","id":"q1","code":"0000","data":{}})"), BusinessNotifyKind::Received);
    ASSERT_TRUE(log.waitForReplies(2));
    EXPECT_EQ(log.replies[1].value("code").toString(), QStringLiteral("0000"));
    EXPECT_EQ(watch.watchedCount(), 0);
    EXPECT_EQ(queue.inFlightCount(), 0);

    // The next request starts the watch again.
    queue.push(request("q2"));
    ASSERT_TRUE(sender.waitForLines(2));
    clockMs += 20001;
    ASSERT_TRUE(log.waitForReplies(3));
    EXPECT_EQ(log.replies[2].value("id").toString(), QStringLiteral("q2"));
}

TEST_F(QueueFixture, AnAnsweredRequestNeverTimesOut)
{
    queue.push(request("q1"));
    ASSERT_TRUE(sender.waitForLines(1));
    clockMs += 5000;
    bus.post(queueJson(R"({"action":"response","id":"q1","code":"0000","data":{}})"), BusinessNotifyKind::Received);
    ASSERT_TRUE(log.waitForReplies(1));
    log.drain(bus);
    EXPECT_EQ(watch.watchedCount(), 0);
    EXPECT_EQ(queue.inFlightCount(), 0);

    clockMs += 60000;
    letWatchScan();
    log.drain(bus);
    EXPECT_EQ(log.count(), 1u);
}
