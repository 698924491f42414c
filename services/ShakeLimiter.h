#pragma once

#include <QtGlobal>

#include <mutex>

class IMonotonicClock;

// The nudge rate limiter: up to four nudges pass in a row; further ones are
// refused while no more than windowSeconds whole seconds have passed since
// the first nudge of the window. The first nudge after that opens a new
// window. Refused attempts do not move the window.
class CShakeLimiter
{
public:
    // clock: null means the services' steady clock. Not owned.
    explicit CShakeLimiter(const IMonotonicClock* clock = nullptr);

    bool allow();
    void setClock(const IMonotonicClock* clock);

    int windowSeconds = 20;
    int maxCount = 3;

private:
    qint64 now() const;

    std::mutex m_mutex;
    const IMonotonicClock* m_clock;
    qint64 m_start = 0;
    int m_count = 0;
};
