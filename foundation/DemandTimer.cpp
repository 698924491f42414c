#include "foundation/DemandTimer.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

DemandTimer::DemandTimer(int intervalMs, std::function<void()> tick, std::function<bool()> pending, QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_tick(std::move(tick))
    , m_pending(std::move(pending))
{
    m_timer->setInterval(intervalMs);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &DemandTimer::fire);
}

DemandTimer::~DemandTimer() = default;

void DemandTimer::wake()
{
    // Only the first wake after the timer settled asks the owner's thread;
    // the rest find it armed.
    if (m_armed.exchange(true))
        return;
    if (QThread::currentThread() == thread()) {
        if (!m_timer->isActive())
            m_timer->start();
        return;
    }
    QMetaObject::invokeMethod(this, [this] {
        if (!m_timer->isActive())
            m_timer->start();
    }, Qt::QueuedConnection);
}

bool DemandTimer::isRunning() const
{
    return m_timer->isActive();
}

void DemandTimer::fire()
{
    m_tick();
    settle();
}

void DemandTimer::settle()
{
    // Disarmed first, then the queue looked at: work queued after this look
    // finds the timer disarmed and wakes it again; work queued before it is
    // seen here.
    m_armed.store(false);
    if (m_pending()) {
        m_armed.store(true);
        return;
    }
    m_timer->stop();
}
