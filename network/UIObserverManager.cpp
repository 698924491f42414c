#include "network/UIObserverManager.h"

#include "foundation/Log.h"
#include "network/UiNotifyTable.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<CUIObserverManager*> g_currentUiObservers{nullptr};

} // namespace

CUIObservable::CUIObservable(bool reg)
{
    if (reg) {
        if (CUIObserverManager* manager = CUIObserverManager::current())
            manager->addObserver(this);
    }
}

CUIObservable::~CUIObservable()
{
    if (m_manager)
        m_manager->removeObserver(this);
}

CUIObserverManager::CUIObserverManager(QObject* parent)
    : QObject(parent)
    , m_timer(new DemandTimer(kIntervalMs, [this] { deliver(); }, [this] { return pendingCount() != 0; }, this))
{
    CUIObserverManager* expected = nullptr;
    g_currentUiObservers.compare_exchange_strong(expected, this);
}

CUIObserverManager::~CUIObserverManager()
{
    // Receivers that outlive the manager must not reach back into it.
    for (CUIObservable* observer : m_observers)
        observer->m_manager = nullptr;
    CUIObserverManager* expected = this;
    g_currentUiObservers.compare_exchange_strong(expected, nullptr);
}

CUIObserverManager* CUIObserverManager::current()
{
    return g_currentUiObservers.load();
}

void CUIObserverManager::addObserver(CUIObservable* observer)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!observer)
        return;
    m_observers.push_back(observer);
    observer->m_manager = this;
}

void CUIObserverManager::removeObserver(CUIObservable* observer)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    m_busy.erase(std::remove(m_busy.begin(), m_busy.end(), observer), m_busy.end());
    m_waiting.erase(observer);
    if (observer && observer->m_manager == this)
        observer->m_manager = nullptr;
}

bool CUIObserverManager::isRegistered(const CUIObservable* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

bool CUIObserverManager::isBusy(const CUIObservable* observer) const
{
    return std::find(m_busy.begin(), m_busy.end(), observer) != m_busy.end();
}

void CUIObserverManager::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                                const CDataBase* payload)
{
    // The post is checked against the notification table; a broken one is
    // still delivered (a window may cope), but logged and counted.
    const std::string violation = uiNotifyViolation(module, subCode, payload);
    if (!violation.empty()) {
        countUiNotifyViolation();
        writeErrorLogQ(QStringLiteral("UINotify"), QString::fromStdString(violation));
    }
    auto record = std::make_shared<UINotifyInfo>(module, subCode, text, text2, payload);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(record));
    }
    m_timer->wake();
}

bool CUIObserverManager::deliveryDue() const
{
    return m_timer->isRunning();
}

int CUIObserverManager::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_queue.size());
}

CUIObserverManager::Record CUIObserverManager::takeNext()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty())
        return nullptr;
    Record record = std::move(m_queue.front());
    m_queue.pop_front();
    const_cast<UINotifyInfo&>(*record).taken = 1;
    return record;
}

void CUIObserverManager::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (std::find(m_deliveryTimers.begin(), m_deliveryTimers.end(), id) == m_deliveryTimers.end()) {
        QObject::timerEvent(event);
        return;
    }
    deliver();
}

void CUIObserverManager::deliver()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // While this delivery runs, its own timer reaches a nested event loop a
    // receiver may open; the timer that called it does not fire again there.
    m_deliveryTimers.push_back(startTimer(kIntervalMs, Qt::CoarseTimer));
    for (;;) {
        if (m_nextReceiver >= m_currentReceivers.size()) {
            m_current = takeNext();
            m_currentReceivers.clear();
            m_nextReceiver = 0;
            if (!m_current)
                break;
            // A receiver may destroy another (closing its window) or itself;
            // walk a snapshot and skip whoever has left meanwhile.
            m_currentReceivers = m_observers;
            writeLog(L"UINotify", m_current->text + L"-----");
            continue; // with nobody to receive it, on to the next record
        }
        CUIObservable* receiver = m_currentReceivers[m_nextReceiver++];
        if (!isRegistered(receiver))
            continue;
        if (isBusy(receiver) || m_waiting.count(receiver) != 0) {
            // Inside its own call, in a nested event loop: it gets the
            // record once that call has returned.
            m_waiting[receiver].push_back(m_current);
            continue;
        }
        handTo(receiver, m_current);
    }
    killTimer(m_deliveryTimers.back());
    m_deliveryTimers.pop_back();
}

void CUIObserverManager::handTo(CUIObservable* receiver, Record record)
{
    while (record) {
        // The record is held here: a nested delivery moves on meanwhile.
        m_busy.push_back(receiver);
        receiver->notify(record->module, record->subCode, record->text, record->text2,
                         const_cast<CDataBase*>(record->payload()));
        // Gone when the receiver was destroyed during its call.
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
