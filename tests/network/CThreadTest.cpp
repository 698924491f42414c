/*
 * Runs CThread and CTaskThreads with real threads and checks how workers start, drain, leave and
 * are waited for. CountingQueue is the worker under test: push() queues a value and starts a
 * worker, run() moves values to a done list, and the tests read the results through locked copies
 * or atomics. The hold and release flags keep workers and tasks inside their function while counts
 * are checked. Where workers end on their own the tests poll for it; after stop() they check at
 * once.
 */
#include "network/CThread.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace {

// A queue-driven worker as every queue of the client is built: push appends
// under its own lock and calls start(); run() drains and returns.
class CountingQueue : public CThread
{
public:
    explicit CountingQueue(int workers = 1)
        : CThread("test-counting")
    {
        setThreadCount(workers);
    }
    // Stops here, not only in a base class: run() uses the members below, which are destroyed as
    // soon as this destructor has finished.
    ~CountingQueue() override { stop(); }

    // The value is queued before start(), so a worker started by this call finds it. The inner
    // block releases m_mutex first, so start() is not called with the lock held that run() needs.
    void push(int value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(value);
        }
        start();
    }

    std::vector<int> processed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done;
    }
    int peakRunning() const { return m_peak.load(); }
    std::string workerName() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_name;
    }

    // Holds every worker inside run() until released.
    std::atomic<bool> hold{false};

protected:
    void run() override
    {
        const int now = ++m_inside;
        int peak = m_peak.load();
        // Raises the peak without a lock. A failed exchange reloads peak: with now 3 and peak 2,
        // if another worker stores 4 first, peak becomes 4 and the loop ends without lowering it.
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
        {
            // Linux limits a thread name to 15 characters and a terminating zero, so 16 bytes hold
            // any name; "test-counting" has 13.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_name = name;
        }
        // The stop check lets stop() end a held worker although hold is still true.
        while (hold.load() && !stopRequested())
            std::this_thread::yield();
        // The lock is taken anew for each value, so pushes can get in between. The empty check and
        // the pop share one lock, so two workers cannot take the same value.
        for (;;) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_items.empty())
                break;
            m_done.push_back(m_items.front());
            m_items.pop_front();
        }
        --m_inside;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_items;
    std::vector<int> m_done;
    std::string m_name;
    std::atomic<int> m_inside{0};
    std::atomic<int> m_peak{0};
};

template<typename Predicate>
bool eventually(Predicate predicate)
{
    return velta_test::pollUntil(predicate, 20000);
}

} // namespace

TEST(CThreadTest, ItemsPushedFromManyThreadsWhileWorkersLeaveAreAllProcessed)
{
    // Workers end whenever the queue runs dry and pushes race with their
    // leaving: not one item may be stranded.
    CountingQueue queue;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25000;
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it. The value encodes its pusher: item 5
        // of pusher 2 is 50005, and 50005 / 25000 gives 2 again below.
        pushers.emplace_back([&queue, t] {
            for (int i = 0; i < kPerThread; ++i)
                queue.push(t * kPerThread + i);
        });
    }
    for (std::thread& pusher : pushers)
        pusher.join();
    ASSERT_TRUE(eventually([&] { return queue.processed().size() == size_t(kThreads * kPerThread); }));
    // The last value is recorded before its worker has left run(), so the idle state needs a wait
    // of its own.
    ASSERT_TRUE(eventually([&] { return queue.runningCount() == 0; }));
    EXPECT_EQ(queue.peakRunning(), 1);

    // Each pusher's items keep their order.
    std::vector<int> last(kThreads, -1);
    for (int value : queue.processed()) {
        const int t = value / kPerThread;
        EXPECT_GT(value, last[t]);
        last[t] = value;
    }
}

TEST(CThreadTest, ThreePushesLeaveOneWorkerThatProcessesThemInOrder)
{
    CountingQueue queue;
    // Must be set before the first push; otherwise the worker could drain the queue and leave
    // between pushes, and the count of 1 below would depend on timing.
    queue.hold = true;
    queue.push(1);
    queue.push(2);
    queue.push(3);
    EXPECT_EQ(queue.runningCount(), 1);
    queue.hold = false;
    ASSERT_TRUE(eventually([&] { return queue.runningCount() == 0; }));
    EXPECT_EQ(queue.processed(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.peakRunning(), 1);
    EXPECT_EQ(queue.workerName(), "test-counting");
}

TEST(CThreadTest, DesiredCountOfTenStartsTenWorkersAtOnce)
{
    CountingQueue queue(10);
    queue.hold = true;
    queue.push(1);
    EXPECT_EQ(queue.runningCount(), 10);
    // All ten count as running once push() returns, but each reaches run() in its own time, so the
    // peak is polled. hold keeps the early ones inside until the last arrives.
    ASSERT_TRUE(eventually([&] { return queue.peakRunning() == 10; }));
    queue.hold = false;
    ASSERT_TRUE(eventually([&] { return queue.runningCount() == 0; }));
}

TEST(CThreadTest, StopOnIdleReturnsAndStartAfterStopRunsAgain)
{
    CountingQueue queue;
    queue.stop(); // idle: returns at once
    EXPECT_TRUE(queue.stopRequested());
    queue.push(7); // start() clears the stop flag
    EXPECT_FALSE(queue.stopRequested());
    ASSERT_TRUE(eventually([&] { return queue.processed() == std::vector<int>{7}; }));
}

TEST(CThreadTest, StopWaitsForABusyWorkerAndItsRecordIsGoneAfterwards)
{
    CountingQueue queue;
    queue.hold = true; // run() loops until stop is requested
    queue.push(1);
    ASSERT_EQ(queue.runningCount(), 1);
    // hold stays true, so the worker can only leave its loop through stopRequested().
    queue.stop();
    EXPECT_EQ(queue.runningCount(), 0);
}

TEST(CThreadTest, BaseRunReturnsAtOnceAndLeavesTheObjectIdle)
{
    CThread plain("test-plain");
    plain.start();
    ASSERT_TRUE(eventually([&] { return plain.runningCount() == 0; }));
    plain.stop();
}

namespace {

struct TaskProbe
{
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> release{false};
};

void blockingTask(void* first, void*)
{
    auto* probe = static_cast<TaskProbe*>(first);
    ++probe->started;
    while (!probe->release.load())
        std::this_thread::yield();
    ++probe->finished;
}

void instantTask(void* first, void* second)
{
    ++static_cast<TaskProbe*>(first)->finished;
    delete static_cast<int*>(second); // a task frees its heap parameter
}

} // namespace

TEST(CTaskThreadsTest, TwoTasksRunConcurrentlyAndStopWaitsForBoth)
{
    // Declared before tasks and so destroyed after it: the tasks write to the probe through a raw
    // pointer.
    TaskProbe probe;
    CTaskThreads tasks;
    tasks.run(&blockingTask, &probe, nullptr);
    tasks.run(&blockingTask, &probe, nullptr);
    ASSERT_TRUE(eventually([&] { return probe.started.load() == 2; }));
    EXPECT_EQ(tasks.runningCount(), 2);
    // Releases the tasks from another thread, since this one blocks in stop(). blockingTask does
    // not look at any stop request, so finished can only be 2 afterwards if stop() waited.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        probe.release = true;
    });
    tasks.stop();
    EXPECT_EQ(probe.finished.load(), 2);
    EXPECT_EQ(tasks.runningCount(), 0);
    releaser.join();
}

TEST(CTaskThreadsTest, ATaskThatReturnsAtOnceLeavesTheListEmpty)
{
    TaskProbe probe;
    CTaskThreads tasks;
    for (int i = 0; i < 50; ++i)
        tasks.run(&instantTask, &probe, new int(i));
    // The count of 50 is checked without polling, so stop() must also wait for tasks started just
    // before it.
    tasks.stop();
    EXPECT_EQ(probe.finished.load(), 50);
    EXPECT_EQ(tasks.runningCount(), 0);
}
