#pragma once

#include "foundation/Clock.h"

#include <QMutex>
#include <QMutexLocker>

// A clock that says what the test tells it to.
class FixedClock final : public IClock
{
public:
    explicit FixedClock(const QDateTime& at = {}) : m_at(at) {}

    QDateTime now() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_at;
    }

    void set(const QDateTime& at)
    {
        QMutexLocker lock(&m_mutex);
        m_at = at;
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_at;
};

// Makes a clock the process clock for the scope of a test.
class ScopedProcessClock
{
public:
    explicit ScopedProcessClock(const IClock& clock) { setProcessClock(&clock); }
    ~ScopedProcessClock() { setProcessClock(nullptr); }
    ScopedProcessClock(const ScopedProcessClock&) = delete;
    ScopedProcessClock& operator=(const ScopedProcessClock&) = delete;
};

inline QDateTime localAt(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
