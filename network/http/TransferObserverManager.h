#pragma once
// The transfer notification bus: transfer workers post records from any
// thread, and a 100 ms timer on the GUI thread hands each one to every
// registered window. The timer runs only while records wait.

#include "foundation/DemandTimer.h"
#include "model/BasicData.h"

#include <QObject>

#include <deque>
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
    std::wstring text;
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
    void postFinished(const std::wstring& transferId, int status);
    void postText(const std::wstring& transferId, const std::wstring& text);
    void post(const TransferNotify& record);

    // One delivery round, as the timer runs it (tests drive it directly).
    void deliver();
    // Whether a delivery is due (the timer runs only then).
    bool deliveryDue() const { return m_timer->isRunning(); }

private:
    struct Registration
    {
        CTransferObserver* observer;
        // Tells a new observer from an old one that had the same address.
        unsigned long long serial;
    };

    bool isRegistered(const Registration& registration);
    bool takeFirst(TransferNotify& record);

    std::mutex m_observerLock;
    std::vector<Registration> m_observers;
    unsigned long long m_nextSerial = 0;
    std::mutex m_queueLock;
    std::deque<TransferNotify> m_queue;
    bool m_delivering = false;
    DemandTimer* m_timer = nullptr;
};
