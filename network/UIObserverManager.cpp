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
{
    CUIObserverManager* expected = nullptr;
    g_currentUiObservers.compare_exchange_strong(expected, this);
    m_timerId = startTimer(kIntervalMs, Qt::CoarseTimer);
}

CUIObserverManager::~CUIObserverManager()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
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
    if (observer && observer->m_manager == this)
        observer->m_manager = nullptr;
}

bool CUIObserverManager::isRegistered(const CUIObservable* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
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
    UINotifyInfo record(module, subCode, text, text2, payload);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(record));
}

int CUIObserverManager::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_queue.size());
}

bool CUIObserverManager::takeNext(UINotifyInfo& out)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty())
        return false;
    m_queue.front().taken = 1;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void CUIObserverManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    deliver();
}

void CUIObserverManager::deliver()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_delivering)
        return;
    m_delivering = true;
    deliverAll();
    m_delivering = false;
}

void CUIObserverManager::deliverAll()
{
    UINotifyInfo record;
    while (takeNext(record)) {
        // A receiver may destroy another (closing its window) or itself;
        // walk a snapshot and skip whoever has left meanwhile.
        const std::vector<CUIObservable*> receivers = m_observers;
        for (CUIObservable* receiver : receivers) {
            if (isRegistered(receiver))
                receiver->notify(record.module, record.subCode, record.text, record.text2, record.payload());
        }
        writeLog(L"UINotify", record.text + L"-----");
    }
}
