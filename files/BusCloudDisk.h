#pragma once

#include "network/CThread.h"
#include "network/http/HttpApi.h"

#include <map>
#include <mutex>
#include <string>

class INetworkLocation;

// The cloud disk: sign-in, sharing rights of folders and full-text search
// over its REST service, and the disk as a network location of the desktop.
// Not a business service: it sees no received object and runs each
// operation on a task thread of its own; results come as UI notifications.
class CBusCloudDisk : public CHttpApi
{
public:
    enum CloudTaskKind { SignIn = 1, ListRights = 2, AddRights = 3, DeleteRights = 4, Search = 5 };

    // One operation: its kind, the role key of a list request and the query
    // parameters in ascending key order.
    struct CloudTask
    {
        int kind = 0;
        std::wstring roleKey;
        std::map<std::wstring, std::wstring> params;
    };

    static constexpr int kPageSize = 20;

    // Works for the signed-in account: its addresses, ticket and token come
    // from the data centre, the REST scheme from the machine-wide settings.
    CBusCloudDisk();
    ~CBusCloudDisk();
    CBusCloudDisk(const CBusCloudDisk&) = delete;
    CBusCloudDisk& operator=(const CBusCloudDisk&) = delete;

    // The desktop layer that shows the disk (null: the installed one).
    void setNetworkLocation(INetworkLocation* location);

    // With refresh: starts the sign-in and answers the empty text. Without:
    // the disk's root path (empty before a sign-in).
    std::wstring accessToken(bool refresh);
    // CloudRightsLoaded follows, its text the role key.
    void listAuthorization(const std::wstring& path, int role);
    // CloudRightsAdded follows.
    void addAuthorization(const std::wstring& path, const std::wstring& userIds, const std::wstring& departmentIds,
        int role);
    // CloudRightsRemoved follows.
    void deleteAuthorization(const std::wstring& ids);
    // CloudSearch follows; pages count from 0, kPageSize hits each.
    void search(const std::wstring& path, const std::wstring& keyword, int page);

    // Waits for every task thread (logout and shutdown).
    void stop();

    // The share-relative path ("/" for the root) of a path inside the disk
    // (either slash); empty for a path outside it or one with a ".." step.
    static std::wstring toSharePath(const std::wstring& uncPath);
    // "pan_category_manager", "pan_category_member", "pan_category_observer"
    // for 0, 1, 2; empty for any other number.
    static std::wstring shareRoleKey(int role);
    // Two lower-case hexadecimal digits for each byte of the token's UTF-8 form.
    static std::wstring tokenDigits(const std::wstring& token);
    // "\\server\$TOKEN<digits>\" for the disk of a server and token.
    static std::wstring rootPathFor(const std::wstring& server, const std::wstring& token);
    // "smb://server/$TOKEN<digits>": the same share as an address; empty when
    // the server is no host name or address.
    static std::wstring shareAddressFor(const std::wstring& server, const std::wstring& token);

private:
    void start(CloudTask* task);
    static void runTask(void* self, void* task);
    void signIn();
    void mountNetworkLocation(const std::wstring& token);
    void doListAuthorization(const CloudTask& task);
    void doAddAuthorization(const CloudTask& task);
    void doDeleteAuthorization(const CloudTask& task);
    void doSearch(const CloudTask& task);
    // GET and parse; the transfer's code (0 on success).
    int fetch(const std::wstring& url, QJsonObject& reply) const;

    CTaskThreads m_tasks;
    mutable std::mutex m_mutex;
    std::wstring m_rootPath;
    std::wstring m_locationName; // the location this process created
    INetworkLocation* m_location = nullptr;
};
