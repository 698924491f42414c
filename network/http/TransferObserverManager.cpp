/*
 * Queues transfer records from any thread and hands them to the registered observers through a
 * CNestedDelivery. The post functions append under m_queueLock and wake the delivery; its hooks
 * then take records from the front, so they leave in the order they were posted. An observer
 * registers in its constructor and unregisters in its destructor through instance(), so one built
 * while no manager exists is not registered and does not join later.
 */
#include "network/http/TransferObserverManager.h"

#include "network/http/TransferObserver.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kDeliveryIntervalMs = 100;

std::atomic<CTransferObserverManager*> g_instance{nullptr};

} // namespace

CTransferObserver::CTransferObserver()
{
    // The base constructor runs first, so the derived window is not yet complete when it is
    // registered.
    if (auto* bus = CTransferObserverManager::instance())
        bus->addObserver(this);
}

CTransferObserver::~CTransferObserver()
{
    if (auto* bus = CTransferObserverManager::instance())
        bus->removeObserver(this);
}

CTransferObserverManager::CTransferObserverManager(QObject* parent) : QObject(parent)
{
    CNestedDelivery::Hooks hooks;
    hooks.take = [this]() -> CNestedDelivery::Record { return takeFirst(); };
    hooks.queued = [this] {
        std::lock_guard<std::mutex> g(m_queueLock);
        return !m_queue.empty();
    };
    // The receiver comes back as a void*, so the cast holds only because addObserver passes in a
    // CTransferObserver*, not a pointer to a derived class.
    hooks.call = [](void* receiver, const CNestedDelivery::Record& held) {
        auto* observer = static_cast<CTransferObserver*>(receiver);
        const auto& record = *static_cast<const TransferNotify*>(held.get());
        switch (record.kind) {
        case TransferNotifyProgress:
            observer->onProgress(record.transferId, record.number);
            break;
        case TransferNotifyFinished:
            observer->onEnded(record.transferId, record.number, record.text);
            break;
        case TransferNotifyText:
            observer->onText(record.transferId, record.text);
            break;
        default:
            break;
        }
    };
    m_delivery = new CNestedDelivery(kDeliveryIntervalMs, std::move(hooks), this);
    CTransferObserverManager* expected = nullptr;
    // Only the first manager takes the slot; a second one leaves it as it is, and its destructor
    // does not clear it.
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
    m_delivery->add(observer);
}

void CTransferObserverManager::removeObserver(CTransferObserver* observer)
{
    m_delivery->remove(observer);
}

void CTransferObserverManager::post(const TransferNotify& record)
{
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.push_back(record);
        // The caller's record may be a copy of one already taken, so the queued copy starts
        // untaken.
        m_queue.back().taken = 0;
    }
    // Called after the lock is released, since the queue hooks lock the same non-recursive mutex.
    m_delivery->wake();
}

void CTransferObserverManager::postProgress(const std::wstring& transferId, int percent)
{
    TransferNotify record;
    record.kind = TransferNotifyProgress;
    record.transferId = transferId;
    record.number = percent;
    post(record);
}

void CTransferObserverManager::postFinished(const std::wstring& transferId, int status, const std::wstring& reason)
{
    TransferNotify record;
    record.kind = TransferNotifyFinished;
    record.transferId = transferId;
    record.number = status;
    record.text = reason;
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

std::shared_ptr<const TransferNotify> CTransferObserverManager::takeFirst()
{
    std::lock_guard<std::mutex> g(m_queueLock);
    if (m_queue.empty())
        return nullptr;
    // Shared ownership keeps the record alive for as long as a delivery holds it, though it has
    // left the queue.
    auto record = std::make_shared<TransferNotify>(std::move(m_queue.front()));
    record->taken = 1;
    m_queue.pop_front();
    return record;
}

void CTransferObserverManager::deliver()
{
    m_delivery->deliver();
}
