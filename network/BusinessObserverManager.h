#pragma once

#include "network/BusinessNotifyInfo.h"
#include "network/CThread.h"

#include "foundation/Log.h"

#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CBusinessObserver;
class CMessageQueue;

// The business observer bus. The transport posts every received object and
// every change of the connection state, the time-out watch every request
// that stayed unanswered; one dispatcher thread offers each notification, in
// posting order, to every registered observer in registration order. After
// a reply has been offered to everybody its request leaves the in-flight
// list, so every reply handler can still look the request up.
class CBusinessObserverManager : public CThread
{
public:
    // The first manager alive becomes the process-wide one (current()).
    CBusinessObserverManager();
    ~CBusinessObserverManager() override;

    static CBusinessObserverManager* current();

    // The send queue whose in-flight requests this bus retires; without one,
    // CMessageQueue::current() is used.
    void setMessageQueue(CMessageQueue* queue);

    // Appends the observer (a second registration makes it be called twice).
    void addObserver(CBusinessObserver* observer);
    // Removes every registration of the observer; waits for a walk in
    // progress unless called from inside it.
    void removeObserver(CBusinessObserver* observer);
    int observerCount() const;

    // Queues a notification and makes sure the dispatcher runs. A TimeOut
    // notification carries the timed-out request and is turned into the
    // client's own "7788" reply. Any thread.
    void post(const QJsonObject& object, int kind);
    // Queues the objects, in order, as notifications of one kind, with one
    // hand-off to the dispatcher (the transport's received chunk). The
    // objects are moved out; objects is empty on return.
    void postAll(std::vector<QJsonObject>& objects, int kind);

    // A received object for postReceived: read already, or still its JSON
    // text (the reader hands the reading to the dispatcher).
    struct Received
    {
        QJsonObject object;
        std::string text; // not empty: object is read from it
    };
    // Queues the received objects, in order, as Received notifications with
    // one hand-off. The dispatcher reads each text before the notification
    // is offered (or peeked at); a text that is no object is logged with its
    // id and dropped. The vector is empty on return.
    void postReceived(std::vector<Received>& received);

    // From a handler, on the dispatcher thread: the observers' onLater is
    // called once ms have passed, between two objects or, with nothing
    // queued, after a wait for that time (the dispatcher stays until then).
    // An earlier call asked for still holds. A stop leaves it for the next
    // run; at shutdown the observers end what they left for it themselves.
    // False, and nothing asked for, when not called from a handler. With
    // beforeNext the call also comes as soon as another object waits, before
    // that object is offered to anybody (a handler that holds back what it
    // was given, to end it before whatever follows).
    bool callLater(int ms, bool beforeNext = false);

    // Offers one notification to one observer by the dispatch rule.
    static void dispatch(const QJsonObject& object, int kind, CBusinessObserver* observer);

    // A received "listUser" reply of at least this many bytes is read
    // without its "data"."children" array (see ReceivedTree): 1 MiB unless set.
    void setTreeTextBytes(size_t bytes) { m_treeTextBytes.store(bytes); }
    static constexpr size_t kTreeTextBytes = 1024 * 1024;
    // While the observers are offered a reply read without its tree: the
    // tree; null otherwise. Valid until the handler returns, on the
    // dispatcher thread only (the walk's handlers).
    const ReceivedTree* currentTree() const { return insideWalk() ? m_currentTree : nullptr; }

    // Notifications waiting for the dispatcher.
    int pendingCount() const;
    // Objects of handled received notifications still waiting for their
    // release.
    int spentCount() const;
    // A copy of the notification the dispatcher offers next; false when none
    // waits. A handler uses it to tell whether a run of objects like the one
    // it handles goes on (only the dispatcher takes from the queue).
    bool peekNext(QJsonObject& object, int& kind) const;

protected:
    void run() override;

private:
    bool takeNext(BusinessNotifyInfo& out);
    // With the queue lock held: reads the first notification's text, if it
    // has one, dropping those that hold no object; false when none waits.
    // Only the dispatcher takes from the queue, so the first stays the same
    // while the lock is let go for the reading.
    bool readFirst(std::unique_lock<std::mutex>& lock) const;
    bool insideWalk() const;
    // Reads a received text into the notification: whole, or, for a large
    // organisation tree, without its tree. Empty when it holds no object.
    QJsonObject readText(std::string&& text, std::shared_ptr<const ReceivedTree>& tree) const;
    void retireRequest(const QJsonObject& object);
    // Walks the observers with the lock held, calling each (not null);
    // false when a stop ended the walk before its end.
    template <typename Call> bool walk(Call&& call);
    // When the call asked for with callLater is due (or asked for before
    // the next object, and one waits), it is cleared and the observers'
    // onLater called; true when that happened.
    bool callIfDue();

    mutable std::mutex m_observerMutex;
    std::vector<CBusinessObserver*> m_observers;
    // The dispatcher thread while it walks the observers with the lock held.
    std::atomic<std::thread::id> m_walker{};

    mutable std::mutex m_queueMutex;
    // Mutable: a peek reads the first text in place.
    mutable std::deque<BusinessNotifyInfo> m_queue;
    // Received texts that hold no object: the first of a minute are logged
    // one by one (by id and size).
    mutable CLogTally m_unreadable{"无法读取", "more unreadable objects dropped, not logged one by one", 20};
    // Objects of handled received notifications, released by the thread
    // that posts the next batch (postAll, postReceived): the memory goes
    // back to the thread that made it, so the transport's allocations never
    // wait for the dispatcher's releases. At most kMaxSpent wait, and none
    // past a change of the connection; the dispatcher releases those itself.
    std::vector<QJsonObject> m_spent;
    static constexpr size_t kMaxSpent = 256;

    std::atomic<CMessageQueue*> m_messageQueue{nullptr};
    std::atomic<size_t> m_treeTextBytes{kTreeTextBytes};
    const ReceivedTree* m_currentTree = nullptr; // dispatcher thread only
    // When callLater's call is due; the epoch when none is asked for.
    // Dispatcher thread only.
    std::chrono::steady_clock::time_point m_later{};
    // The call asked for comes before the next object too. Dispatcher
    // thread only.
    bool m_laterBeforeNext = false;
};
