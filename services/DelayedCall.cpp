/*
 * Holds at most one waiting call and its due time under m_mutex, which callers and the worker
 * share. Scheduling stores both, wakes a sleeping worker and starts the thread; run() sleeps until
 * the due time, takes the call out and runs it unlocked. Shutdown closes the object for good.
 */
#include "services/DelayedCall.h"

#include <utility>

CDelayedCall::CDelayedCall(std::string name)
    : CThread(std::move(name))
{
    setIdleLinger(0);
}

CDelayedCall::~CDelayedCall()
{
    // The worker must be gone before the members that run() uses are destroyed.
    shutdown();
}

void CDelayedCall::schedule(int ms, std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || !call)
            return;
        m_call = std::move(call);
        m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    }
    m_wake.notify_all();
    start();
}

void CDelayedCall::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_call = nullptr;
    }
    m_wake.notify_all();
}

bool CDelayedCall::isPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_call);
}

void CDelayedCall::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_call = nullptr;
    }
    m_wake.notify_all();
    CThread::shutdown();
}

void CDelayedCall::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closed && m_call && !stopRequested()) {
        // A call scheduled again while this one waited moves the time.
        const auto due = m_due;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        std::function<void()> call = std::move(m_call);
        // A moved-from function has no guaranteed state, and both the loop and isPending() take an
        // empty one to mean nothing waits.
        m_call = nullptr;
        // Unlocked so that the call itself can schedule or cancel without deadlock.
        lock.unlock();
        call();
        lock.lock();
    }
}
