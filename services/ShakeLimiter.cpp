/*
 * Counts attempts under a mutex and reads the clock only to start a window or once the burst is
 * used up.
 */
#include "services/ShakeLimiter.h"

#include "services/MonotonicClock.h"

const IMonotonicClock& steadyClock()
{
    static const CSteadyClock clock;
    return clock;
}

CShakeLimiter::CShakeLimiter(const IMonotonicClock* clock)
    : m_clock(clock)
{
}

void CShakeLimiter::setClock(const IMonotonicClock* clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
    // Makes the next allow() take m_start from the new clock; readings of two clocks don't
    // compare.
    m_count = 0;
}

// Expects m_mutex to be held already, since it reads m_clock.
qint64 CShakeLimiter::now() const
{
    return m_clock ? m_clock->nowMs() : steadyClock().nowMs();
}

bool CShakeLimiter::allow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0)
        m_start = now();
    if (m_count <= maxCount) {
        ++m_count;
        return true;
    }
    // Division drops the fraction: 20999 ms counts as 20 and is refused, 21000 ms passes.
    const qint64 seconds = (now() - m_start) / 1000;
    if (seconds <= windowSeconds) {
        ++m_count;
        return false;
    }
    m_start = now();
    m_count = 1;
    return true;
}
