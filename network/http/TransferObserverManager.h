#pragma once
// The transfer notification bus: transfer workers post records from any
// thread, and a 100 ms timer on the GUI thread hands each one to every
// registered window, as the window bus does (CNestedDelivery): a window
// that opens a modal dialog in its handler holds back only itself. The
// timers run only while records wait.

#include "model/BasicData.h"
#include "network/NestedDelivery.h"

#include <QObject>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTransferObserver;

enum TransferNotifyKind
{
    TransferNotifyNone = 0,
    TransferNotifyProgress = 1,
    TransferNotifyFinished = 2,
    TransferNotifyText = 3,
};

// The base's taken flag marks a record taken from the queue.
struct TransferNotify : public CBasicData
{
    int kind = TransferNotifyNone;
    std::wstring transferId;
    int number = 0; // percent (progress) or status (finished)
    std::wstring text; // the text, or the reason of a failed finish
};

class CTransferObserverManager : public QObject
{
public:
    // Created once on the GUI thread; it becomes the process-wide instance.
    explicit CTransferObserverManager(QObject* parent = nullptr);
    ~CTransferObserverManager() override;

    static CTransferObserverManager* instance();

    void addObserver(CTransferObserver* observer);
    void removeObserver(CTransferObserver* observer);

    void postProgress(const std::wstring& transferId, int percent);
    // reason: what the server or the transfer said of a failure (may be empty).
    void postFinished(const std::wstring& transferId, int status, const std::wstring& reason = std::wstring());
    void postText(const std::wstring& transferId, const std::wstring& text);
    void post(const TransferNotify& record);

    // One delivery round, as the timer runs it (tests drive it directly).
    void deliver();
    // Whether a delivery is due (a timer runs only then).
    bool deliveryDue() const { return m_delivery->due(); }

private:
    std::shared_ptr<const TransferNotify> takeFirst();

    std::mutex m_queueLock;
    std::deque<TransferNotify> m_queue;
    CNestedDelivery* m_delivery = nullptr;
};
