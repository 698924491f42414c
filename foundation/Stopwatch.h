#pragma once

#include <QElapsedTimer>
#include <mutex>
#include <string>

// Elapsed milliseconds on the monotonic clock, safe to read and restart from
// several threads. Reads 0 until first started.
class CStopwatch
{
public:
    CStopwatch() = default;
    CStopwatch(const CStopwatch&) = delete;
    CStopwatch& operator=(const CStopwatch&) = delete;

    void restart();
    qint64 elapsed() const;
    // Reads the elapsed time, writes "<name>-时长:<seconds>秒" to the info log
    // when asked, restarts, and returns the milliseconds read.
    qint64 logElapsed(bool log, const std::wstring& name);

private:
    mutable std::mutex m_mutex;
    QElapsedTimer m_timer;
};

// Milliseconds as seconds with up to six significant digits: 1234 gives
// "1.234", 60000 gives "60".
QString elapsedSecondsText(qint64 msecs);
