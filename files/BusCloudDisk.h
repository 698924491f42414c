#pragma once

#include "network/CThread.h"

#include <mutex>
#include <string>

// The cloud disk: sign-in, sharing rights of folders and full-text search.
// Not a business service: it sees no received object and runs each task on
// a thread of its own.
class CBusCloudDisk
{
public:
    CBusCloudDisk();
    ~CBusCloudDisk();
    CBusCloudDisk(const CBusCloudDisk&) = delete;
    CBusCloudDisk& operator=(const CBusCloudDisk&) = delete;

    // With refresh: starts the sign-in and answers the empty text. Without:
    // the disk's root path (empty before a sign-in).
    std::wstring accessToken(bool refresh);
    void listAuthorization(const std::wstring& path, int role);
    void addAuthorization(const std::wstring& path, const std::wstring& userIds, const std::wstring& departmentIds,
        int role);
    void deleteAuthorization(const std::wstring& ids);
    void search(const std::wstring& path, const std::wstring& keyword, int page);

    // Waits for every task thread (logout and shutdown).
    void stop();

private:
    CTaskThreads m_tasks;
    mutable std::mutex m_mutex;
    std::wstring m_rootPath;
};
