#pragma once

#include <QJsonObject>

#include <atomic>

class CBusinessObserverManager;

// What a business notification reports. The numbers are fixed: the
// dispatcher indexes its rule by them.
namespace BusinessNotifyKind {
enum Code : int {
    Received = 0,       // a received JSON object
    Connected = 9,      // socket state 0
    ConnectionLost = 10, // socket states 2 (refused) and 4 (closed or lost)
    OtherState = 11,    // socket states 1, 3 and 5
    TimeOut = 12,       // a request stayed unanswered
};
} // namespace BusinessNotifyKind

// The interface every service implements. Each is offered every received
// object, on the one dispatcher thread, in registration order, and picks
// what concerns it by "type" (and, for replies, "id").
//
// A handler runs while the dispatcher holds the observer lock; registering
// or removing an observer from inside a handler is tolerated (the change
// applies to the rest of the walk), but destroying a service there is not.
class CBusinessObserver
{
public:
    // Registers with the process-wide bus (CBusinessObserverManager::current()).
    CBusinessObserver();
    // Registers with the given bus; null registers nowhere.
    explicit CBusinessObserver(CBusinessObserverManager* bus);
    CBusinessObserver(const CBusinessObserver&) = delete;
    CBusinessObserver& operator=(const CBusinessObserver&) = delete;
    // Leaves the bus (every registration). Derived classes call leaveBus()
    // first in their own destructor, so the dispatcher never calls into a
    // half-destroyed service.
    virtual ~CBusinessObserver();

    // A reply to a request of the client, or a time-out reply.
    virtual bool onResponse(const QJsonObject& reply);
    // A request or a push from the server (already acknowledged when it
    // carries an id and a type).
    virtual bool onRequest(const QJsonObject& request);
    // A change of the connection state: kind is Connected, ConnectionLost or
    // OtherState, the object is empty.
    virtual bool onState(int kind, const QJsonObject& object);
    // The time asked for with CBusinessObserverManager::callLater has come:
    // between two objects, or once the queue has stayed empty until then.
    // Every observer is called; one that asked for nothing does nothing.
    virtual void onLater();

    CBusinessObserverManager* bus() const { return m_bus.load(); }

protected:
    // Removes this observer from its bus; waits for a walk in progress.
    void leaveBus();

private:
    std::atomic<CBusinessObserverManager*> m_bus{nullptr};
};
