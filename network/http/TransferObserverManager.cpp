#include "network/http/TransferObserverManager.h"

#include "network/http/TransferObserver.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kDeliveryIntervalMs = 100;

std::atomic<CTransferObserverManager*> g_instance{nullptr};

} // namespace

CTransferObserver::CTransferObserver()
{
    if (auto* bus = CTransferObserverManager::instance())
        bus->addObserver(this);
}

CTransferObserver::~CTransferObserver()
{
    if (auto* bus = CTransferObserverManager::instance())
        bus->removeObserver(this);
}

CTransferObserverManager::CTransferObserverManager(QObject* parent)
    : QObject(parent)
    , m_timer(new DemandTimer(
          kDeliveryIntervalMs, [this] { deliver(); },
          [this] {
              std::lock_guard<std::mutex> g(m_queueLock);
              return !m_queue.empty();
          },
          this))
{
    CTransferObserverManager* expected = nullptr;
    g_instance.compare_exchange_strong(expected, this);
}

CTransferObserverManager::~CTransferObserverManager()
{
    CTransferObserverManager* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

CTransferObserverManager* CTransferObserverManager::instance()
{
    return g_instance.load();
}

void CTransferObserverManager::addObserver(CTransferObserver* observer)
{
    std::lock_guard<std::mutex> g(m_observerLock);
    m_observers.push_back(Registration{observer, ++m_nextSerial});
}

void CTransferObserverManager::removeObserver(CTransferObserver* observer)
{
    std::lock_guard<std::mutex> g(m_observerLock);
    const auto it = std::find_if(m_observers.begin(), m_observers.end(),
        [observer](const Registration& r) { return r.observer == observer; });
    if (it != m_observers.end())
        m_observers.erase(it);
}

void CTransferObserverManager::post(const TransferNotify& record)
{
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.push_back(record);
        m_queue.back().taken = 0;
    }
    m_timer->wake();
}

void CTransferObserverManager::postProgress(const std::wstring& transferId, int percent)
{
    TransferNotify record;
    record.kind = TransferNotifyProgress;
    record.transferId = transferId;
    record.number = percent;
    post(record);
}

void CTransferObserverManager::postFinished(const std::wstring& transferId, int status)
{
    TransferNotify record;
    record.kind = TransferNotifyFinished;
    record.transferId = transferId;
    record.number = status;
    post(record);
}

void CTransferObserverManager::postText(const std::wstring& transferId, const std::wstring& text)
{
    TransferNotify record;
    record.kind = TransferNotifyText;
    record.transferId = transferId;
    record.text = text;
    post(record);
}

bool CTransferObserverManager::takeFirst(TransferNotify& record)
{
    std::lock_guard<std::mutex> g(m_queueLock);
    if (m_queue.empty())
        return false;
    record = std::move(m_queue.front());
    record.taken = 1;
    m_queue.pop_front();
    return true;
}

bool CTransferObserverManager::isRegistered(const Registration& registration)
{
    std::lock_guard<std::mutex> g(m_observerLock);
    return std::any_of(m_observers.begin(), m_observers.end(), [&registration](const Registration& r) {
        return r.observer == registration.observer && r.serial == registration.serial;
    });
}

void CTransferObserverManager::deliver()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A handler that runs a nested event loop (a modal dialog) must not cause
    // a second delivery inside the first.
    if (m_delivering)
        return;
    m_delivering = true;
    TransferNotify record;
    while (takeFirst(record)) {
        // Handlers run without the lock, over a snapshot, so they may open or
        // close windows that register or unregister themselves; an observer
        // gone since the snapshot is skipped.
        std::vector<Registration> snapshot;
        {
            std::lock_guard<std::mutex> g(m_observerLock);
            snapshot = m_observers;
        }
        for (const Registration& registration : snapshot) {
            if (!isRegistered(registration))
                continue;
            CTransferObserver* observer = registration.observer;
            switch (record.kind) {
            case TransferNotifyProgress:
                observer->onProgress(record.transferId, record.number);
                break;
            case TransferNotifyFinished:
                observer->onFinished(record.transferId, record.number);
                break;
            case TransferNotifyText:
                observer->onText(record.transferId, record.text);
                break;
            default:
                break;
            }
        }
    }
    m_delivering = false;
}
