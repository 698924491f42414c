#pragma once

#include "network/NestedDelivery.h"
#include "network/UINotifyInfo.h"
#include "network/UiNotify.h"

#include <QObject>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDataBase;
class CUIObserverManager;

// The interface every window implements to receive UI notifications. It is
// constructed, notified and destroyed on the GUI thread only.
class CUIObservable
{
public:
    // With reg true, registers with the process-wide manager.
    explicit CUIObservable(bool reg = true);
    CUIObservable(const CUIObservable&) = delete;
    CUIObservable& operator=(const CUIObservable&) = delete;
    // Removes every registration; queued notifications never reach it.
    virtual ~CUIObservable();

    // Called on the GUI thread for every notification. The payload belongs to
    // the bus and lives only for the call; clone it to keep it. What each
    // (module, sub code) carries is in network/UiNotifyTable.h; read the
    // payload with uiPayload<T>() from there. A modal dialog opened here does
    // not hold the other windows back: they go on receiving while it runs.
    // This receiver is never called again before the call returns; what came
    // meanwhile follows then, in order, none lost.
    virtual void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                        CDataBase* payload) = 0;

private:
    friend class CUIObserverManager;
    CUIObserverManager* m_manager = nullptr;
};

// Carries business results to the windows: any thread posts a record; the
// GUI thread hands the records, in posting order, to every registered
// window, each record to all windows before the next. The first record after
// a quiet spell goes in the next turn of the GUI thread's event loop; what
// follows within 100 ms of a delivery goes at the next 100 ms tick, with the
// rest of its burst (DemandTimer). A login's outcome, which a person waits
// for, goes in the next turn always, with whatever was queued before it.
// A receiver inside a nested event loop (a modal dialog opened in its
// notify) is passed over meanwhile: the records it misses wait for it and
// reach it, in order, as soon as its call returns (CNestedDelivery).
// The timers run only while records wait: an idle bus never wakes the
// thread, also while a dialog opened in a notify stays open.
class CUIObserverManager : public QObject
{
public:
    static constexpr int kIntervalMs = 100;

    // Create it on the GUI thread. The first one alive becomes current().
    explicit CUIObserverManager(QObject* parent = nullptr);
    ~CUIObserverManager() override;

    static CUIObserverManager* current();

    // Queues one notification; the payload is cloned at once, so the caller
    // keeps what it passed and may free it right away. Any thread.
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                const CDataBase* payload);

    // Hands every queued notification to every registered receiver. The
    // timer calls it; inside a receiver's nested event loop it goes on with
    // the record under way and the later ones, for every receiver that is
    // not inside a call. GUI thread.
    void deliver();

    void addObserver(CUIObservable* observer);
    void removeObserver(CUIObservable* observer);
    int observerCount() const { return static_cast<int>(m_observers.size()); }
    int pendingCount() const;
    // Whether a delivery timer runs (records wait for it). GUI thread.
    bool deliveryDue() const;

    // While held, posted records wait in the queue, in order, and no timer
    // runs for them; resuming hands them to the receivers registered then.
    // The shell holds the bus from the login's success until the main window
    // listens, so what only the main window handles (a refused update
    // package, a tip) does not reach the closing login window alone and go
    // unseen. GUI thread.
    void holdDelivery();
    void resumeDelivery();
    bool isHeld() const { return m_held.load(); }

private:
    using Record = std::shared_ptr<const UINotifyInfo>;

    Record takeNext();

    std::vector<CUIObservable*> m_observers; // GUI thread only
    mutable std::mutex m_queueMutex;
    std::deque<Record> m_queue;
    CNestedDelivery* m_delivery = nullptr;
    std::atomic<bool> m_held{false};
};
