/*
 * Queues UI notifications from any thread and feeds them one by one to the registered receivers on
 * the GUI thread. notify clones its payload into a record, queues it under m_queueMutex and wakes
 * m_delivery, which comes back through the hooks set in the constructor to take records and call
 * receivers. m_held makes the queue look empty to those hooks until resumeDelivery. Receivers and
 * manager point at each other, so whichever is destroyed first clears the link.
 */
#include "network/UIObserverManager.h"

#include "foundation/Log.h"
#include "network/UiNotifyTable.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<CUIObserverManager*> g_currentUiObservers{nullptr};

// The outcome of a login is waited for by the person who pressed Return:
// it goes at once, not at the next tick with a burst.
bool deliveredAtOnce(int module)
{
    return module == UiNotifyModule::Login || module == UiNotifyModule::LoginLost;
}

} // namespace

CUIObservable::CUIObservable(bool reg)
{
    if (reg) {
        // Without a current manager the receiver stays unregistered until addObserver is called
        // for it.
        if (CUIObserverManager* manager = CUIObserverManager::current())
            manager->addObserver(this);
    }
}

CUIObservable::~CUIObservable()
{
    if (m_manager)
        m_manager->removeObserver(this);
}

CUIObserverManager::CUIObserverManager(QObject* parent) : QObject(parent)
{
    CNestedDelivery::Hooks hooks;
    hooks.take = [this]() -> CNestedDelivery::Record {
        Record record = takeNext();
        if (record)
            writeLog(L"UINotify", record->text + L"-----");
        return record;
    };
    hooks.queued = [this] { return !m_held.load() && pendingCount() != 0; };
    hooks.call = [](void* receiver, const CNestedDelivery::Record& record) {
        const auto& info = *static_cast<const UINotifyInfo*>(record.get());
        // The void pointer must have started as a CUIObservable pointer, which is what addObserver
        // passes, for this cast to be valid. One record serves all receivers, so a change made to
        // its payload is seen by those called later.
        static_cast<CUIObservable*>(receiver)->notify(info.module, info.subCode, info.text, info.text2,
                                                      const_cast<CDataBase*>(info.payload()));
    };
    m_delivery = new CNestedDelivery(kIntervalMs, std::move(hooks), this);
    // Takes the slot only when it is empty: a second manager leaves the first one as current.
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
    m_delivery->add(observer);
    observer->m_manager = this;
}

void CUIObserverManager::removeObserver(CUIObservable* observer)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    m_delivery->remove(observer);
    if (observer && observer->m_manager == this)
        observer->m_manager = nullptr;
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
    // The clone is made before the lock is taken, so the mutex covers the push alone.
    auto record = std::make_shared<UINotifyInfo>(module, subCode, text, text2, payload);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(record));
    }
    // Called with the mutex released, since the queued hook locks it again through pendingCount.
    m_delivery->wake(deliveredAtOnce(module));
}

bool CUIObserverManager::deliveryDue() const
{
    return m_delivery->due();
}

int CUIObserverManager::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_queue.size());
}

CUIObserverManager::Record CUIObserverManager::takeNext()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // Checking the hold here as well means that no further record leaves the queue once it is set.
    if (m_held.load() || m_queue.empty())
        return nullptr;
    Record record = std::move(m_queue.front());
    m_queue.pop_front();
    // The cast is valid because notify creates the record as a non-const object.
    const_cast<UINotifyInfo&>(*record).taken = 1;
    return record;
}

void CUIObserverManager::holdDelivery()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_held.store(true);
}

void CUIObserverManager::resumeDelivery()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Holds do not nest: one resume undoes any number of holds, and a resume without a hold does
    // nothing.
    if (!m_held.exchange(false))
        return;
    if (pendingCount() != 0)
        m_delivery->wake();
}

void CUIObserverManager::deliver()
{
    m_delivery->deliver();
}
