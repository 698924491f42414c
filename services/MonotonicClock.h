#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Milliseconds on a clock that never goes back and does not follow changes of
// the wall clock. Services that time users' actions read it through this
// interface so tests can move it by hand.
class IMonotonicClock
{
public:
    virtual ~IMonotonicClock() = default;
    virtual qint64 nowMs() const = 0;
};

// The process's monotonic clock.
class CSteadyClock : public IMonotonicClock
{
public:
    CSteadyClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// The shared steady clock of the services.
const IMonotonicClock& steadyClock();
