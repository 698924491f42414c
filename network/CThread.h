#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

// Base of every long-lived worker. A queue-driven worker exists only while
// there is work: the derived class keeps its own queue, its run() drains it
// and returns, and the next push calls start() again. Workers with a loop of
// their own (the socket reader) run until stop is requested.
//
// Contract for derived classes:
// - a push appends under the derived class's own lock, then calls start();
// - run() takes items until the queue is empty, and returns early once
//   stopRequested() is true;
// - an item pushed while the last worker is leaving is never stranded: a
//   worker whose run() returned looks, under the lock, whether start() was
//   called since run() began, and if so runs again instead of leaving;
// - a worker whose run() returned lingers for a short idle time and runs
//   again when start() is called meanwhile, so a steady stream of pushes
//   does not create a thread per item; it still ends when nothing comes;
// - the derived destructor calls stop() first, so that no worker runs on a
//   half-destroyed object.
class CThread
{
public:
    // name is given to every worker thread (at most 15 bytes are kept), so a
    // stack trace or `top -H` shows who is who.
    explicit CThread(std::string name = "velta-worker");
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    virtual ~CThread();

    // How long a worker waits for more work after its run() returned before
    // it ends (default 200 ms; 0 ends at once).
    void setIdleLinger(int ms);

    // Only the HTTP transfer manager runs more than one worker.
    void setThreadCount(int count);
    int threadCount() const;

    // Makes sure that as many workers run as desired; clears a pending stop.
    // Holds the lock only while launching threads. Throws std::system_error
    // when a thread cannot be created.
    void start();

    // Asks the workers to end and blocks until none runs. Never call it from
    // one of this object's own workers.
    void stop();

    // Stops the workers for good: start() launches nothing afterwards. For
    // shutdown, where a push from another object must not bring a worker
    // back to life while the objects it uses are being destroyed.
    virtual void shutdown();
    bool isShutDown() const { return m_shutDown.load(std::memory_order_acquire); }

    // Number of workers started and not yet finished.
    int runningCount() const;
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

    const std::string& threadName() const { return m_name; }

protected:
    // The worker body; the base does nothing.
    virtual void run();
    // Sleeps up to ms, waking early when stop is requested. True when stop
    // was requested.
    bool waitForStop(int ms);
    // Sleeps until ready() holds or stop is requested, at most ms (with ms
    // below 0 for as long as that takes). ready is called under the
    // workers' lock; whoever makes it true calls wakeWaiters() afterwards.
    // True when stop was requested.
    bool waitForStopOr(int ms, const std::function<bool()>& ready);
    // Wakes the workers sleeping in waitForStop or waitForStopOr to look
    // at their condition again.
    void wakeWaiters();
    // Called by stop() before it waits for the workers: a worker blocked
    // elsewhere than in the waits above (in a socket) is woken here.
    virtual void interruptWorkers() {}

private:
    static void threadMain(CThread* owner);
    void launchMissing();

    std::string m_name;
    int m_desired = 1;
    int m_lingerMs = 200;
    // Counts start() calls; a leaving worker compares it with the value it
    // saw before its run() began.
    unsigned long m_startCount = 0;
    std::list<std::thread::id> m_running;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_shutDown{false};
};

// Runs one-shot tasks, each on a thread of its own, and counts them so that
// the owner can wait for them at shutdown.
class CTaskThreads
{
public:
    // A task: a plain function of two pointer-sized values (by convention the
    // owning service and the task's parameter).
    using TaskFunction = void (*)(void* first, void* second);

    explicit CTaskThreads(std::string name = "velta-task");
    CTaskThreads(const CTaskThreads&) = delete;
    CTaskThreads& operator=(const CTaskThreads&) = delete;
    // Does not wait: the owner calls stop() first.
    ~CTaskThreads();

    // Starts the task on a new thread and returns at once.
    void run(TaskFunction function, void* first, void* second);

    // Sets the stop flag and blocks until every task has returned.
    void stop();

    int runningCount() const;
    // Task bodies may read it to end long loops early.
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

private:
    struct ThreadData
    {
        TaskFunction function;
        void* first;
        void* second;
        CTaskThreads* owner;
    };
    static void threadMain(ThreadData* data);

    std::string m_name;
    std::list<std::thread::id> m_running;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_stop{false};
};

// Names the calling thread (at most 15 bytes are kept).
void setCurrentThreadName(const std::string& name);
