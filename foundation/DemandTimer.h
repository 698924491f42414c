#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <functional>

class QTimer;

// A coarse interval timer on its owner's thread that runs only while there
// is work: any thread calls wake() after queueing something. The first work
// after a quiet spell (no tick for a whole interval) is taken at once, in the
// next turn of the owner's event loop; what follows within an interval of a
// tick waits for the next tick and is taken with the rest of its burst, so
// the thread is woken at most once an interval however fast work comes. The
// ticks go on every interval until the tick has taken everything and
// pending() says nothing is left. A queue that stays empty costs no timer and
// no wake-up of the thread.
class DemandTimer : public QObject
{
public:
    // tick takes what is queued (on this object's thread); pending says
    // whether anything is queued (any thread, under the queue's own lock).
    DemandTimer(int intervalMs, std::function<void()> tick, std::function<bool()> pending,
        QObject* parent = nullptr);
    ~DemandTimer() override;

    // Any thread, after the work is queued: a tick comes, at once after a
    // quiet spell, else at the end of the interval.
    void wake();
    // Any thread, after queueing work someone waits for: a tick comes in the
    // next turn of the owner's event loop, also within the interval of the
    // last one, and takes what waited before it as well.
    void wakeNow();
    // Whether a tick is due (this object's thread).
    bool isRunning() const;

protected:
    bool event(QEvent* event) override;

private:
    // Asks the owner's thread to start (any thread).
    void postStart();
    void start();
    void fire();
    void settle();

    const int m_intervalMs;
    QTimer* m_timer = nullptr;
    std::function<void()> m_tick;
    std::function<bool()> m_pending;
    std::atomic<bool> m_armed{false};
    // A start is on its way to this object's thread.
    std::atomic<bool> m_starting{false};
    // A tick is wanted without waiting for the interval; a request to the
    // owner's thread is on its way.
    std::atomic<bool> m_now{false};
    QElapsedTimer m_sinceTick; // this object's thread
};
