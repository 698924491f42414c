/*
 * Provides the process-wide clock through an atomic pointer, where null selects the system clock.
 */
#include "foundation/Clock.h"

#include <atomic>

namespace {

class SystemClock final : public IClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 nowMSecs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

std::atomic<const IClock*> g_processClock{nullptr};

} // namespace

const IClock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

const IClock& processClock()
{
    // Pairs with the release store, so a thread that sees a new clock also sees its construction
    // finished.
    const IClock* clock = g_processClock.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void setProcessClock(const IClock* clock)
{
    g_processClock.store(clock, std::memory_order_release);
}
