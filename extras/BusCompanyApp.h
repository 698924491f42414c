#pragma once

#include "network/CThread.h"

#include <atomic>
#include <string>

// The company web applications: their list per organisation and their
// unread counts. Not a business service: it sees no received object and runs
// each task on a thread of its own.
class CBusCompanyApp
{
public:
    CBusCompanyApp();
    ~CBusCompanyApp();
    CBusCompanyApp(const CBusCompanyApp&) = delete;
    CBusCompanyApp& operator=(const CBusCompanyApp&) = delete;

    // Asks for the applications of an organisation; module 48 follows.
    void requestAppList(const std::wstring& departmentId);
    // Sets the application's unread count to 0 and posts module 49.
    void clearUnread(const std::wstring& appId);
    // Ends the unread polling and waits until no task thread runs.
    void stop();

    bool stopRequested() const { return m_stop.load(); }

private:
    CTaskThreads m_tasks;
    std::atomic<bool> m_stop{false};
};
