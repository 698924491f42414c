// The demand timer's ticks: the first work after a quiet spell is taken at
// once, work that follows within an interval of a tick waits for the next
// one, and no timer runs while nothing is queued. The interval is an hour,
// so a tick that came only when the interval ran out would never come here.
#include "foundation/DemandTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>
#include "tests/support/WaitLimit.h"

namespace {

constexpr int kHourMs = 60 * 60 * 1000;

class Work
{
public:
    Work() : timer(kHourMs, [this] { take(); }, [this] { return queued() != 0; }) {}

    void add(bool now = false)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_queued;
        }
        if (now)
            timer.wakeNow();
        else
            timer.wake();
    }
    int queued() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queued;
    }

    // Runs the owner's thread until what was posted to it before has run.
    void roundTrip()
    {
        bool reached = false;
        QMetaObject::invokeMethod(&timer, [&reached] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, velta_test::waitLimitMs(60000)));
    }

    DemandTimer timer;
    int ticks = 0;
    int taken = 0;

private:
    void take()
    {
        ++ticks;
        std::lock_guard<std::mutex> lock(m_mutex);
        taken += m_queued;
        m_queued = 0;
    }

    mutable std::mutex m_mutex;
    int m_queued = 0;
};

} // namespace

TEST(DemandTimerTest, TheFirstWorkAfterAQuietSpellIsTakenAtOnceAndLeavesNoTimer)
{
    Work work;
    EXPECT_FALSE(work.timer.isRunning());
    std::thread worker([&work] { work.add(); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.ticks == 1; }, velta_test::waitLimitMs(60000))) << "the tick waited for the interval";
    EXPECT_EQ(work.taken, 1);
    EXPECT_FALSE(work.timer.isRunning()) << "a timer runs with nothing queued";

    // From the owner's thread too, though never inside the call that queued it.
    Work own;
    own.add();
    EXPECT_EQ(own.ticks, 0);
    EXPECT_TRUE(own.timer.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.ticks == 1; }, velta_test::waitLimitMs(60000))) << "the tick waited for the interval";
    EXPECT_FALSE(own.timer.isRunning());
}

TEST(DemandTimerTest, WorkWithinAnIntervalOfATickWaitsForTheNextTick)
{
    Work work;
    work.add();
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.ticks == 1; }, velta_test::waitLimitMs(60000)));
    // Right after that tick: the burst it may belong to is gathered for the
    // next one, an hour away, instead of waking the thread once each.
    std::thread worker([&work] {
        work.add();
        work.add();
    });
    worker.join();
    work.roundTrip();
    EXPECT_EQ(work.ticks, 1);
    EXPECT_EQ(work.queued(), 2);
    EXPECT_TRUE(work.timer.isRunning());
}

TEST(DemandTimerTest, WorkSomeoneWaitsForIsTakenAtOnceWithWhatWaitedBefore)
{
    Work work;
    work.add();
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.ticks == 1; }, velta_test::waitLimitMs(60000)));
    // Within the interval: a burst waits for the next tick, an hour away...
    std::thread worker([&work] {
        work.add();
        work.add();
        // ...until work comes that someone waits for: it goes in the next
        // turn and takes the burst with it.
        work.add(true);
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.ticks == 2; }, velta_test::waitLimitMs(60000)))
        << "the work waited for the next tick";
    EXPECT_EQ(work.taken, 4);
    EXPECT_EQ(work.queued(), 0);
    // Nothing left: no timer, and a later burst is gathered again.
    work.roundTrip();
    EXPECT_FALSE(work.timer.isRunning());
    work.add();
    work.roundTrip();
    EXPECT_EQ(work.ticks, 2);
    EXPECT_TRUE(work.timer.isRunning());
}
