#include "foundation/DemandTimer.h"

#include "foundation/RaceCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {
// Asks the owner's thread to start the timer (see wake()).
const QEvent::Type kStartEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

DemandTimer::DemandTimer(int intervalMs, std::function<void()> tick, std::function<bool()> pending, QObject* parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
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
    // the rest find it armed. The start is queued from the owner's thread
    // too: a tick never runs inside the call that queued the work.
    if (m_armed.exchange(true))
        return;
    postStart();
}

void DemandTimer::wakeNow()
{
    // Armed as by wake(), so that a wake() meanwhile posts nothing more; the
    // request goes even when armed, since the tick it would wait for may be
    // most of an interval away.
    m_armed.store(true);
    if (m_now.exchange(true))
        return;
    postStart();
}

void DemandTimer::postStart()
{
    m_starting.store(true);
    // A posted event, not a queued functor: the event is made here and
    // freed on the owner's thread, while a functor's call object would be
    // freed by whichever thread let go of it last.
    auto* start = new QEvent(kStartEvent);
    RaceCheck::handOff(start);
    QCoreApplication::postEvent(this, start);
}

bool DemandTimer::event(QEvent* event)
{
    RaceCheck::takeOver(event);
    if (event->type() != kStartEvent)
        return QObject::event(event);
    start();
    return true;
}

bool DemandTimer::isRunning() const
{
    return m_timer->isActive() || m_starting.load();
}

void DemandTimer::start()
{
    m_starting.store(false);
    if (m_now.exchange(false)) {
        fire();
        return;
    }
    // A request overtaken by a tick that took everything and settled.
    if (m_timer->isActive() || !m_armed.load())
        return;
    const qint64 since = m_sinceTick.isValid() ? m_sinceTick.elapsed() : m_intervalMs;
    if (since >= m_intervalMs) {
        // Quiet for a whole interval: nobody waits for a tick to batch with.
        fire();
        return;
    }
    // Within the interval of the last tick: this joins the next one.
    m_timer->start(static_cast<int>(m_intervalMs - since));
}

void DemandTimer::fire()
{
    m_sinceTick.start();
    m_tick();
    settle();
}

void DemandTimer::settle()
{
    // Disarmed first, then the queue looked at: work queued after this look
    // finds the timer disarmed and wakes it again; work queued before it is
    // seen here and waits for the next tick.
    m_armed.store(false);
    if (m_pending()) {
        m_armed.store(true);
        if (!m_timer->isActive() || m_timer->interval() != m_intervalMs)
            m_timer->start(m_intervalMs);
        return;
    }
    m_timer->stop();
}
