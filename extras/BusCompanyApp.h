#pragma once

#include "network/CThread.h"

#include <QJsonObject>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class CApp;
class CHttpSession;
class IMonotonicClock;

// The company web applications: their list per organisation and their
// unread counts. Not a business service: it sees no received object and runs
// each task on a thread of its own. One of those threads, started by the
// first list that arrives, stays in the poll loop until stop().
class CBusCompanyApp
{
public:
    // Time between two poll passes, measured from the start of the last one.
    static constexpr qint64 kPollIntervalMs = 30000;

    CBusCompanyApp();
    ~CBusCompanyApp();
    CBusCompanyApp(const CBusCompanyApp&) = delete;
    CBusCompanyApp& operator=(const CBusCompanyApp&) = delete;

    // Asks for the applications of an organisation; module 48 follows.
    void requestAppList(const std::wstring& departmentId);
    // Sets the application's unread count to 0 (module 49 and 50) and tells
    // the application's server.
    void clearUnread(const std::wstring& appId);
    // Ends the poll loop and waits until no task thread runs. A request in
    // flight is abandoned, so this returns within about a second.
    void stop();

    bool stopRequested() const { return m_stop.load(); }
    // Task threads running now (the poll loop counts as one).
    int taskCount() const { return m_tasks.runningCount(); }
    // Tests move the poll clock by hand; null restores the steady clock.
    // Setting it again makes a sleeping poll loop read the time again.
    void setClock(const IMonotonicClock* clock);

private:
    enum CompanyAppTaskKind : int {
        LoadList = 2,
        PollApp = 3,
        MarkRead = 4,
    };
    struct CompanyAppTask
    {
        CBusCompanyApp* owner;
        int kind;
        std::wstring argument;
    };

    void runTask(int kind, const std::wstring& argument);
    static void taskMain(void* owner, void* task);

    void loadAppList(const std::wstring& departmentId);
    void pollLoop();
    void pollPass(CHttpSession* session);
    // One application's unread count, through the poll loop's session
    // (or, null, a connection of its own).
    void pollUnread(const CApp& app, CHttpSession* session);
    void pollApp(const std::wstring& appId);
    void markRead(const std::wstring& appId);
    void updateAppUnread(const CApp& app);

    // One GET whose log line names loggedUrl in place of the address (the
    // address carries the ticket and other session values); the parsed
    // reply and the check's error text (empty when usable). The poll loop's
    // requests (those with a session) log a usable reply by its size only.
    std::wstring fetch(const std::wstring& url, const std::wstring& loggedUrl, QJsonObject& data,
        CHttpSession* session = nullptr);
    qint64 now() const;

    CTaskThreads m_tasks;
    std::atomic<bool> m_stop{false};
    // Set while a thread is in the poll loop: a later list reuses it.
    std::atomic<bool> m_polling{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const IMonotonicClock* m_clock = nullptr;
    unsigned m_clockChanges = 0; // under m_mutex
    // Clock reading at the start of the last pass; -1 before the first.
    qint64 m_lastPassMs = -1;
};
