/*
 * Guards one timer with a mutex, so no other thread can restart it between logElapsed's reading
 * and its own restart.
 */
#include "foundation/Stopwatch.h"

#include "foundation/Log.h"

void CStopwatch::restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timer.start();
}

qint64 CStopwatch::elapsed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timer.isValid() ? m_timer.elapsed() : 0;
}

qint64 CStopwatch::logElapsed(bool log, const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 msecs = m_timer.isValid() ? m_timer.elapsed() : 0;
    if (log) {
        writeLog(name + L"-时长", (elapsedSecondsText(msecs) + QStringLiteral("秒")).toStdWString());
    }
    // Started after the log line, so the time spent writing it falls in neither interval.
    m_timer.start();
    return msecs;
}

QString elapsedSecondsText(qint64 msecs)
{
    // Six digits in all, not after the point: 1234567 gives "1234.57".
    return QString::number(static_cast<double>(msecs) / 1000.0, 'g', 6);
}
