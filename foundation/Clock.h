#pragma once

#include <QDateTime>

// Source of local wall time for time stamps, day folders and date labels.
// Everything in the foundation that asks "what time is it" goes through here,
// so tests can pin the moment instead of sleeping or racing midnight.
class IClock
{
public:
    virtual ~IClock() = default;
    // The current moment as local time.
    virtual QDateTime now() const = 0;
    // The current moment in milliseconds since the epoch (no local time
    // worked out for it).
    virtual qint64 nowMSecs() const { return now().toMSecsSinceEpoch(); }
};

// The real clock.
const IClock& systemClock();

// The clock the wall-time helpers read: the system clock unless replaced.
const IClock& processClock();

// Replaces the process clock; nullptr restores the system clock. The caller
// keeps the clock alive until it is replaced again.
void setProcessClock(const IClock* clock);
