#pragma once

#include "services/ServiceBase.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CDepartment;
class CEntrance;
class CDataCenter;
struct ReceivedTree;

// The organisation tree.
class CBusStructure : public CServiceBase
{
public:
    // The md5 that makes the server answer with the whole tree.
    static constexpr const wchar_t* kPlaceholderMd5 = L"_0101010101_buffer_md5";

    CBusStructure() = default;
    explicit CBusStructure(CBusinessObserverManager* bus);
    ~CBusStructure() override;

    // Rewrites the root departments from the user's organisations and asks
    // for the tree of each with the placeholder md5 (level 1 for the first,
    // 0 for the others). The reply to such a request is the organisation's
    // whole tree: every department in it is stored with its members, in
    // batches of about kBatchMembers members.
    void refreshAllCorps(const std::list<CEntrance*>& corporations);
    // Its two halves, for a caller with something to do between them: the
    // requests, then the root departments rewritten (what earlier replies
    // brought stored first). Called on the thread that handles the replies,
    // in that order and in one turn of it, they leave the store as
    // refreshAllCorps does: no reply is stored before the rewrite.
    void requestAllCorps(const std::list<CEntrance*>& corporations);
    void resetRootDepartments(const std::list<CEntrance*>& corporations);
    // Sends "listUser" {md5, corpId, departmentId, level} for one part of the tree.
    void listUser(const std::wstring& corpId, const std::wstring& departmentId, int level, const std::wstring& md5);

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;
    bool onState(int kind, const QJsonObject& object) override;

    // Asks for a user's avatar again (the avatar service's request): called
    // for the users whose stored record now names a newer avatar than the
    // one downloaded, such as a person who changed it while this client was away.
    void setHeadRefresh(std::function<void(const std::wstring& userId)> refresh) { m_headRefresh = std::move(refresh); }

    // Stores the department the reply carries (unless its md5 is the one
    // asked with) and posts module 3 with it. While more notifications wait
    // on the bus, the department is kept and stored with the others of the
    // burst in one batch when the burst ends (the next notification that is
    // no "listUser" reply, or an empty queue); each is posted after that
    // batch, in the order received.
    void onListUserReply(const QJsonObject& reply);

    // Stores and posts the departments kept so far.
    void storePending();

    // A burst is stored at the latest when it holds this many members.
    static constexpr std::size_t kBatchMembers = 20000;

private:
    struct Received
    {
        std::unique_ptr<CDepartment> department;
        bool tree = false;  // with its children and members, else its row alone
        bool whole = false; // the whole subtree: every department in it too
    };
    bool moreWaiting() const;
    // Stores a tree the bus read without its children (a large one), reading
    // its departments and members from the text one department at a time,
    // and posts module 3 with its top department.
    void storeReceivedTree(const QJsonObject& data, const ReceivedTree& tree, bool whole);
    // Asks again for the avatars newer than the ones kept of the members
    // that arrived.
    void refreshNewerHeads(CDataCenter& store, const std::function<bool(const std::wstring&)>& arrived);
    // Sends "listUser"; the request's id.
    std::wstring sendListUser(const std::wstring& corpId, const std::wstring& departmentId, int level,
        const std::wstring& md5);

    std::function<void(const std::wstring& userId)> m_headRefresh;
    std::mutex m_pendingMutex;
    std::vector<Received> m_pending;
    std::size_t m_pendingMembers = 0;
    // Ids of the requests that asked for a whole tree (until their reply,
    // which may come after their time-out).
    std::set<std::wstring> m_wholeTreeRequests;
};
