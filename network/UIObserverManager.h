#pragma once

#include "network/UINotifyInfo.h"
#include "network/UiNotify.h"

#include <QObject>
#include <QTimer>

#include <deque>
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
    // payload with uiPayload<T>() from there. A modal dialog opened here holds
    // later notifications back until this call returns; they are then
    // delivered in order, none lost.
    virtual void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                        CDataBase* payload) = 0;

private:
    friend class CUIObserverManager;
    CUIObserverManager* m_manager = nullptr;
};

// Carries business results to the windows: any thread posts a record; a
// 100 ms timer on the GUI thread hands the records, in posting order, to
// every registered window, each record to all windows before the next.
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
    // timer calls it; a delivery already running (a receiver inside a modal
    // dialog) makes it return at once. GUI thread.
    void deliver();

    void addObserver(CUIObservable* observer);
    void removeObserver(CUIObservable* observer);
    int observerCount() const { return static_cast<int>(m_observers.size()); }
    int pendingCount() const;

protected:
    // The 100 ms coarse timer: a delivery, unless one is already running.
    void timerEvent(QTimerEvent* event) override;

private:
    bool takeNext(UINotifyInfo& out);
    bool isRegistered(const CUIObservable* observer) const;
    void deliverAll();

    int m_timerId = 0;
    bool m_delivering = false;
    std::vector<CUIObservable*> m_observers; // GUI thread only
    mutable std::mutex m_queueMutex;
    std::deque<UINotifyInfo> m_queue;
};
