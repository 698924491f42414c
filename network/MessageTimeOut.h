#pragma once

#include "network/BusinessBase.h"
#include "network/CThread.h"

#include <QJsonObject>

#include <functional>
#include <list>
#include <mutex>
#include <string>

// Times every request from the moment it is written and turns one that stays
// unanswered for more than 20000 ms into the client's own "7788" reply, so
// every request ends in a reply. It is a service on the business bus (its
// onResponse ends the timing of a real reply) and a worker that scans every
// 1000 ms while anything is watched.
class CMessageTimeOut : public CBusinessBase, public CThread
{
public:
    static constexpr int kDefaultTimeOutMs = 20000;
    static constexpr int kDefaultScanMs = 1000;

    // Milliseconds on a monotonic clock.
    using MonotonicClock = std::function<qint64()>;

    // Registers with the process-wide bus.
    CMessageTimeOut();
    // Registers with the given bus (null: nowhere; time-outs then go nowhere).
    explicit CMessageTimeOut(CBusinessObserverManager* bus);
    ~CMessageTimeOut() override;

    // Starts timing a request.
    void watch(const QJsonObject& request);
    // Stops timing the oldest watched request with that id (exact).
    void unwatch(const std::wstring& id);
    // Ends the timing of the request the reply answers.
    bool onResponse(const QJsonObject& reply) override;

    int watchedCount() const;
    bool isWatched(const std::wstring& id) const;
    // Completed scans since construction; lets tests know a scan has looked
    // at the clock after they moved it.
    int scanCount() const;

    // Seams for tests: the time-out, the scan interval and the clock.
    void setTimings(int timeOutMs, int scanMs);
    void setClock(MonotonicClock clock);

protected:
    void run() override;

private:
    struct Entry
    {
        QString id;
        qint64 startedMs;
        QJsonObject request;
    };

    qint64 now() const;

    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;
    int m_timeOutMs = kDefaultTimeOutMs;
    int m_scanMs = kDefaultScanMs;
    MonotonicClock m_clock;
    int m_scans = 0;
};
