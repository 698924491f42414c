#pragma once

// Counts what a benchmark's burst brings to a service that only watches, and
// when the first and the awaited last of it came: the run measures from one
// to the other and waits until all of it is in.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace bench {

class ArrivalCount
{
public:
    using Clock = std::chrono::steady_clock;

    // The next burst brings this many; counting starts again.
    void expect(int count)
    {
        m_count = 0;
        m_target = count;
    }
    // One more came (any thread).
    void arrived()
    {
        const int n = ++m_count;
        if (n == 1)
            firstAt = Clock::now();
        if (n == m_target.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            doneAt = Clock::now();
            m_changed.notify_all();
        }
    }
    // Whether all that was expected came within the limit.
    bool waitAll(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_count.load() >= m_target.load(); });
    }

    Clock::time_point firstAt;
    Clock::time_point doneAt;

private:
    std::atomic<int> m_count{0};
    std::atomic<int> m_target{-1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace bench
