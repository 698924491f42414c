#pragma once

#include "foundation/DemandTimer.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// How a notification bus hands its queued records to its receivers on the
// GUI thread, shared by the window bus and the transfer bus.
//
// Every record goes to every receiver registered when it is taken, in
// posting order, each record to all receivers before the next. A receiver
// that runs a nested event loop inside its call (a modal dialog opened in its
// handler) holds back only itself: the other receivers go on receiving while
// the loop runs, and the records it missed reach it, in order, as soon as
// its call has returned, never inside it, none lost or twice.
//
// The timers run only while something waits: the bus's timer while records
// are queued (the first record after a quiet spell is delivered without
// waiting for it, see DemandTimer), and inside a nested loop the timer of the delivery that loop
// runs in, until what waits is delivered. An idle bus, also one with a dialog
// open in a handler, never wakes the thread.
class CNestedDelivery : public QObject
{
public:
    using Record = std::shared_ptr<const void>;
    struct Hooks
    {
        // The next queued record, null when none is left (GUI thread).
        std::function<Record()> take;
        // Whether records are queued (any thread, under the queue's lock).
        std::function<bool()> queued;
        // Hands the record to the receiver (GUI thread).
        std::function<void(void* receiver, const Record& record)> call;
    };

    // Create it on the GUI thread.
    CNestedDelivery(int intervalMs, Hooks hooks, QObject* parent = nullptr);
    ~CNestedDelivery() override;

    // Any thread, after a record was queued; with now, one that someone
    // waits for, delivered without waiting for the bus's next tick.
    void wake(bool now = false);
    // Hands every queued record to every receiver, as the timer does. Inside
    // a receiver's nested loop it goes on with the record under way and the
    // later ones, for every receiver not inside a call. GUI thread.
    void deliver();
    // Registers a receiver; it gets the records taken from now on. Any thread.
    void add(void* receiver);
    // The receiver has left: nothing more reaches it, also what waited for
    // it; a new receiver at its address is another one. Any thread (what
    // waited for it is dropped on the GUI thread).
    void remove(void* receiver);
    // Whether a timer that can deliver runs (something waits). GUI thread.
    bool due() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // One running delivery, innermost last. Its timer (0 while parked)
    // reaches a nested loop opened inside it: the timer that called the
    // delivery does not fire again there.
    struct Level
    {
        int timer = 0;
    };

    // A registration: a receiver destroyed and another made at its address
    // are told apart by the serial.
    struct Entry
    {
        void* receiver;
        unsigned long long serial;
        bool operator==(const Entry& other) const { return receiver == other.receiver && serial == other.serial; }
    };

    bool isPresent(const Entry& entry) const;
    bool isBusy(const void* receiver) const;
    bool hasWork() const;
    void handTo(void* receiver, Record record);
    void unpark();

    const int m_intervalMs;
    Hooks m_hooks;
    DemandTimer* m_timer = nullptr;
    std::vector<Level> m_levels;
    // Levels whose timer stopped with nothing to deliver; a new record
    // starts them again (the posting thread reads it).
    std::atomic<int> m_parked{0};
    // The record under way, the receivers it goes to and the next of them;
    // shared by nested deliveries, so each receiver gets it once.
    Record m_current;
    std::vector<Entry> m_currentReceivers;
    std::size_t m_nextReceiver = 0;
    std::vector<void*> m_busy; // receivers inside their call
    std::map<const void*, std::deque<Record>> m_waiting;
    mutable std::mutex m_entriesMutex;
    std::vector<Entry> m_entries;
    unsigned long long m_nextSerial = 0;
};
