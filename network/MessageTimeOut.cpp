/*
 * Keeps a list of running requests with their start times and posts those that stay unanswered too
 * long to the bus as time-outs. watch() adds an entry and starts the worker, onResponse() removes
 * the one a reply answers, and run() scans the rest until none is left. One mutex guards the
 * entries, the timings, the clock and the scan count.
 */
#include "network/MessageTimeOut.h"

#include "network/BusinessObserverManager.h"

#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"

#include <chrono>

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CMessageTimeOut::CMessageTimeOut()
    : CThread("velta-timeout")
{
}

CMessageTimeOut::CMessageTimeOut(CBusinessObserverManager* bus)
    : CBusinessBase(bus)
    , CThread("velta-timeout")
{
}

CMessageTimeOut::~CMessageTimeOut()
{
    // The scan posts through the bus; it ends first. Handlers the dispatcher
    // runs meanwhile only touch the watch list, which is still intact.
    shutdown();
    leaveBus();
}

void CMessageTimeOut::setTimings(int timeOutMs, int scanMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeOutMs = timeOutMs;
    // Zero or a negative interval becomes 1 ms, so the worker pauses between scans instead of
    // spinning.
    m_scanMs = scanMs > 0 ? scanMs : 1;
}

void CMessageTimeOut::setClock(MonotonicClock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

qint64 CMessageTimeOut::now() const
{
    // Call it with m_mutex held: setClock() replaces m_clock under that lock, and locking here
    // again would deadlock.
    return m_clock ? m_clock() : steadyMs();
}

void CMessageTimeOut::watch(const QJsonObject& request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(Entry{request.value(QLatin1String("id")).toString(), now(), request});
    }
    start();
}

void CMessageTimeOut::unwatch(const std::wstring& id)
{
    // An id that is not watched, such as that of a reply arriving after its time-out, changes
    // nothing.
    const QString wanted = QString::fromStdWString(id);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->id == wanted) {
            m_entries.erase(it);
            return;
        }
    }
}

bool CMessageTimeOut::onResponse(const QJsonObject& reply)
{
    unwatch(reply.value(QLatin1String("id")).toString().toStdWString());
    return true;
}

int CMessageTimeOut::watchedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

bool CMessageTimeOut::isWatched(const std::wstring& id) const
{
    const QString wanted = QString::fromStdWString(id);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (entry.id == wanted)
            return true;
    }
    return false;
}

int CMessageTimeOut::scanCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scans;
}

void CMessageTimeOut::run()
{
    // Chosen once per run of the worker; when there is no process-wide bus either, expired entries
    // are logged and removed without a post.
    CBusinessObserverManager* target = bus();
    if (!target)
        target = CBusinessObserverManager::current();
    while (!stopRequested()) {
        int scanMs;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_entries.empty())
                return;
            // One reading serves the whole pass, so all entries are judged against the same
            // moment.
            const qint64 at = now();
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (stopRequested())
                    return;
                // Strictly more: with the default 20000, an entry started at 1000 stays at 21000
                // and expires at 21001. As scans come about 1000 ms apart, the post may follow up
                // to about a second later.
                if (at - it->startedMs > m_timeOutMs) {
                    writeLogUtf8("超时", redactSecretsUtf8(jsonToUtf8(it->request)));
                    if (target)
                        target->post(it->request, BusinessNotifyKind::TimeOut);
                    it = m_entries.erase(it);
                } else {
                    ++it;
                }
            }
            // Counts finished passes only; one cut short by a stop request returns before this.
            ++m_scans;
            if (m_entries.empty())
                return;
            scanMs = m_scanMs;
        }
        // The wait is outside the lock, so watch() and unwatch() are not held up between scans.
        if (waitForStop(scanMs))
            return;
    }
}
