#pragma once

#include "network/CThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// One call run on a worker of its own once a delay has passed. Scheduling
// again replaces a call still waiting; shutdown drops it and waits for a
// call already running. The worker exists only while a call waits or runs.
class CDelayedCall : public CThread
{
public:
    explicit CDelayedCall(std::string name);
    ~CDelayedCall() override;

    // Runs call once ms have passed (at once for ms <= 0), in place of any
    // call still waiting. Nothing happens after shutdown.
    void schedule(int ms, std::function<void()> call);
    // Drops the waiting call, if any; a running one finishes.
    void cancel();
    bool isPending() const;

    void shutdown() override;

protected:
    void run() override;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_call;
    std::chrono::steady_clock::time_point m_due;
    bool m_closed = false;
};
