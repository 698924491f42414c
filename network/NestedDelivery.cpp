#include "network/NestedDelivery.h"

#include <QMetaObject>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>

CNestedDelivery::CNestedDelivery(int intervalMs, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
    , m_hooks(std::move(hooks))
{
    m_timer = new DemandTimer(m_intervalMs, [this] { deliver(); }, m_hooks.queued, this);
}

CNestedDelivery::~CNestedDelivery() = default;

void CNestedDelivery::wake(bool now)
{
    if (now)
        m_timer->wakeNow();
    else
        m_timer->wake();
    // A nested loop whose timer stopped idle is told on its own thread; the
    // call is queued, so it reaches the loop from any thread.
    if (m_parked.load() > 0)
        QMetaObject::invokeMethod(this, [this] { unpark(); }, Qt::QueuedConnection);
}

void CNestedDelivery::unpark()
{
    for (Level& level : m_levels) {
        if (level.timer == 0) {
            level.timer = startTimer(m_intervalMs, Qt::CoarseTimer);
            --m_parked;
        }
    }
}

bool CNestedDelivery::due() const
{
    // Inside a delivery the bus's own timer cannot fire; the levels' can.
    if (m_levels.empty())
        return m_timer->isRunning();
    return std::any_of(m_levels.begin(), m_levels.end(), [](const Level& level) { return level.timer != 0; });
}

bool CNestedDelivery::hasWork() const
{
    return m_nextReceiver < m_currentReceivers.size() || m_hooks.queued();
}

bool CNestedDelivery::isBusy(const void* receiver) const
{
    return std::find(m_busy.begin(), m_busy.end(), receiver) != m_busy.end();
}

void CNestedDelivery::add(void* receiver)
{
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    m_entries.push_back(Entry{receiver, ++m_nextSerial});
}

void CNestedDelivery::remove(void* receiver)
{
    {
        std::lock_guard<std::mutex> lock(m_entriesMutex);
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [receiver](const Entry& e) { return e.receiver == receiver; }),
                        m_entries.end());
    }
    if (QThread::currentThread() != thread())
        return;
    m_busy.erase(std::remove(m_busy.begin(), m_busy.end(), receiver), m_busy.end());
    m_waiting.erase(receiver);
}

bool CNestedDelivery::isPresent(const Entry& entry) const
{
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
}

void CNestedDelivery::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    auto level = std::find_if(m_levels.begin(), m_levels.end(), [id](const Level& l) { return l.timer == id; });
    if (level == m_levels.end()) {
        QObject::timerEvent(event);
        return;
    }
    const std::size_t index = static_cast<std::size_t>(level - m_levels.begin());
    deliver();
    if (index >= m_levels.size() || m_levels[index].timer != id)
        return;
    // Nothing left: the timer stops until the next record. Counted as parked
    // before the queue is looked at, so a record posted meanwhile is either
    // seen here or finds the count and starts it again.
    ++m_parked;
    if (hasWork()) {
        --m_parked;
        return;
    }
    killTimer(id);
    m_levels[index].timer = 0;
}

void CNestedDelivery::deliver()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_levels.push_back(Level{startTimer(m_intervalMs, Qt::CoarseTimer)});
    for (;;) {
        if (m_nextReceiver >= m_currentReceivers.size()) {
            m_current = m_hooks.take();
            m_currentReceivers.clear();
            m_nextReceiver = 0;
            if (!m_current)
                break;
            // A receiver may destroy another (closing its window) or itself;
            // walk a snapshot and skip whoever has left meanwhile.
            {
                std::lock_guard<std::mutex> lock(m_entriesMutex);
                m_currentReceivers = m_entries;
            }
            continue; // with nobody to receive it, on to the next record
        }
        const Entry entry = m_currentReceivers[m_nextReceiver++];
        if (!isPresent(entry))
            continue;
        void* receiver = entry.receiver;
        if (isBusy(receiver) || m_waiting.count(receiver) != 0) {
            // Inside its own call, in a nested event loop: it gets the
            // record once that call has returned.
            m_waiting[receiver].push_back(m_current);
            continue;
        }
        handTo(receiver, m_current);
    }
    const Level level = m_levels.back();
    m_levels.pop_back();
    if (level.timer != 0)
        killTimer(level.timer);
    else
        --m_parked;
}

void CNestedDelivery::handTo(void* receiver, Record record)
{
    while (record) {
        // The record is held here: a nested delivery moves on meanwhile.
        m_busy.push_back(receiver);
        m_hooks.call(receiver, record);
        // Gone when the receiver left during its call.
        auto busy = std::find(m_busy.begin(), m_busy.end(), receiver);
        if (busy == m_busy.end())
            return;
        m_busy.erase(busy);
        record = nullptr;
        auto waiting = m_waiting.find(receiver);
        if (waiting != m_waiting.end()) {
            record = std::move(waiting->second.front());
            waiting->second.pop_front();
            if (waiting->second.empty())
                m_waiting.erase(waiting);
        }
    }
}
