#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

// A task run once the events queued before it have been delivered (the rest
// of a run of notifications), however often it is asked for in between:
// what each notification of a run changes is acted on once. runNow() acts at
// once (for a notification that must find it done); a call already queued
// then finds nothing left to do, as the task sees.
class CAfterRun
{
public:
    // The owner holds this; the queued call goes with it.
    CAfterRun(QObject* owner, std::function<void()> task) : m_owner(owner), m_task(std::move(task)) {}
    CAfterRun(const CAfterRun&) = delete;
    CAfterRun& operator=(const CAfterRun&) = delete;

    void ask()
    {
        if (m_asked)
            return;
        m_asked = true;
        QMetaObject::invokeMethod(m_owner, [this] { runNow(); }, Qt::QueuedConnection);
    }

    void runNow()
    {
        m_asked = false;
        m_task();
    }

private:
    QObject* m_owner;
    std::function<void()> m_task;
    bool m_asked = false;
};
