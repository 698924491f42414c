#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QTimer;

// A coarse interval timer on its owner's thread that runs only while there
// is work: any thread calls wake() after queueing something; the timer then
// fires every interval and calls the tick, until the tick has taken
// everything and pending() says nothing is left. A queue that stays empty
// costs no timer and no wake-up of the thread.
class DemandTimer : public QObject
{
public:
    // tick takes what is queued (on this object's thread); pending says
    // whether anything is queued (any thread, under the queue's own lock).
    DemandTimer(int intervalMs, std::function<void()> tick, std::function<bool()> pending,
        QObject* parent = nullptr);
    ~DemandTimer() override;

    // Any thread, after the work is queued: the timer runs, or will.
    void wake();
    // Whether the timer runs now (this object's thread).
    bool isRunning() const;

private:
    void fire();
    void settle();

    QTimer* m_timer = nullptr;
    std::function<void()> m_tick;
    std::function<bool()> m_pending;
    std::atomic<bool> m_armed{false};
};
