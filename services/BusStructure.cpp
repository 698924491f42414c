#include "services/BusStructure.h"

#include "foundation/Log.h"
#include "model/Department.h"
#include "model/EntityJson.h"
#include "model/Entrance.h"
#include "model/JsonRead.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/BusinessNotifyInfo.h"
#include "network/BusinessObserverManager.h"
#include "network/UiNotify.h"

#include <functional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

std::size_t membersIn(const CDepartment& department)
{
    std::size_t count = department.users.size();
    for (const CDepartment* child : department.children) {
        if (child)
            count += membersIn(*child);
    }
    return count;
}

// The ids of the department's members and of its children's, all the way down.
void collectMembers(const CDepartment& department, std::set<std::wstring>& ids)
{
    for (const CUser* user : department.users) {
        if (user)
            ids.insert(user->id);
    }
    for (const CDepartment* child : department.children) {
        if (child)
            collectMembers(*child, ids);
    }
}

// Stores a tree read from its text one department at a time: a department's
// own members and its sub-departments' rows, then (for a whole tree) each
// sub-department the same way, so that only one department's members are
// held at a time. Committed every kBatchMembers members or so.
class TreeWriter
{
public:
    TreeWriter(CDataCenter& store, std::string_view text, std::size_t batchMembers)
        : m_store(store),
          m_text(text),
          m_batchMembers(batchMembers)
    {
    }

    // Reads the members and sub-departments in the children array into the
    // department (which holds its own fields), stores it and, when whole,
    // its sub-departments. keep: the department keeps what was read (the
    // top one, which is posted); the others let their members go once stored.
    bool store(CDepartment& department, JsonScan::Span children, bool whole, bool keep)
    {
        std::vector<JsonScan::Span> below;
        if (!children.empty()) {
            JsonScan::forEachElement(m_text, children, [&](JsonScan::Span element) {
                const JsonScan::Span grand =
                    m_text[element.begin] == '{' ? JsonScan::memberOf(m_text, element, "children") : JsonScan::Span{};
                const QJsonObject fields = JsonScan::readObjectWithout(m_text, element, grand);
                if (JsonRead::boolean(fields, "department")) {
                    auto* child = new CDepartment();
                    departmentFromJson(fields, child);
                    department.children.push_back(child);
                    below.push_back(!grand.empty() && m_text[grand.begin] == '[' ? grand : JsonScan::Span{});
                } else {
                    auto* user = new CUser();
                    userFromJson(fields, user);
                    department.users.push_back(user);
                }
                return true;
            });
        }
        bool ok = m_store.saveDepartmentTree(department);
        for (const CUser* user : department.users)
            m_members.insert(user->id);
        m_inBatch += department.users.size();
        if (m_batched && m_inBatch >= m_batchMembers) {
            m_committed = m_store.commitTransaction() && m_committed;
            m_batched = m_store.beginTransaction();
            m_inBatch = 0;
        }
        if (!keep) {
            for (CUser* user : department.users)
                delete user;
            department.users.clear();
        }
        if (!whole)
            return ok;
        std::size_t i = 0;
        for (CDepartment* child : department.children) {
            ok = store(*child, below[i++], true, false) && ok;
            // Only the row stays: what is below it is stored.
            for (CDepartment* grandChild : child->children)
                delete grandChild;
            child->children.clear();
        }
        return ok;
    }

    bool begin() { return m_batched = m_store.beginTransaction(); }
    bool commit() { return (!m_batched || m_store.commitTransaction()) && m_committed; }
    // The ids of every member stored.
    const std::unordered_set<std::wstring>& members() const { return m_members; }

private:
    CDataCenter& m_store;
    std::string_view m_text;
    std::size_t m_batchMembers;
    std::size_t m_inBatch = 0;
    bool m_batched = false;
    bool m_committed = true;
    std::unordered_set<std::wstring> m_members;
};

} // namespace

CBusStructure::CBusStructure(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusStructure::~CBusStructure()
{
    leaveBus();
    // Departments kept from a burst cut short are not stored: their md5 was
    // never written, so the next refresh asks for them again.
}

void CBusStructure::refreshAllCorps(const std::list<CEntrance*>& corporations)
{
    resetRootDepartments(corporations);
    requestAllCorps(corporations);
}

void CBusStructure::resetRootDepartments(const std::list<CEntrance*>& corporations)
{
    // What earlier replies brought goes in before the roots are reset.
    storePending();
    std::list<CDataBase*> roots;
    for (CEntrance* entrance : corporations) {
        if (entrance)
            roots.push_back(entrance);
    }
    if (CDataCenter* data = dataCenter())
        data->clearDepartments(roots);
}

void CBusStructure::requestAllCorps(const std::list<CEntrance*>& corporations)
{
    // The first organisation is asked one level deep, the others flat.
    int level = 1;
    for (const CEntrance* entrance : corporations) {
        if (!entrance)
            continue;
        const std::wstring id = sendListUser(entrance->id, entrance->id, level, kPlaceholderMd5);
        if (!id.empty()) {
            std::lock_guard<std::mutex> lock(m_pendingMutex);
            m_wholeTreeRequests.insert(id);
        }
        level = 0;
    }
}

void CBusStructure::listUser(const std::wstring& corpId, const std::wstring& departmentId, int level,
    const std::wstring& md5)
{
    sendListUser(corpId, departmentId, level, md5);
}

std::wstring CBusStructure::sendListUser(const std::wstring& corpId, const std::wstring& departmentId, int level,
    const std::wstring& md5)
{
    const QJsonObject sent = sendRequest(ActionCode::listUser,
        QJsonObject{{QStringLiteral("md5"), QString::fromStdWString(md5)},
            {QStringLiteral("corpId"), QString::fromStdWString(corpId)},
            {QStringLiteral("departmentId"), QString::fromStdWString(departmentId)},
            {QStringLiteral("level"), level}});
    return sent.value(QStringLiteral("id")).toString().toStdWString();
}

bool CBusStructure::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::listUser)
        onListUserReply(reply);
    else
        storePending();
    return true;
}

bool CBusStructure::onRequest(const QJsonObject& push)
{
    // "modDepartment" is recognised but not applied: the tree is refreshed
    // from "listUser" replies only.
    (void)push;
    storePending();
    return true;
}

bool CBusStructure::onState(int kind, const QJsonObject& object)
{
    storePending();
    return CServiceBase::onState(kind, object);
}

bool CBusStructure::moreWaiting() const
{
    const CBusinessObserverManager* manager = bus();
    return manager && manager->pendingCount() > 0;
}

void CBusStructure::onListUserReply(const QJsonObject& reply)
{
    // The client's own time-out reply leaves the request known: the tree
    // of a large company may still come.
    bool whole = false;
    if (resultCodeFromText(reply.value(QStringLiteral("code")).toString()) != ResultCode::TimeOut) {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        whole = m_wholeTreeRequests.erase(reply.value(QStringLiteral("id")).toString().toStdWString()) > 0;
    }
    const ReplyCheck check = checkedReply(reply, QStringLiteral("md5"));
    if (!check)
        return;
    const QJsonObject& data = check.data;
    if (const CBusinessObserverManager* manager = bus()) {
        if (const ReceivedTree* tree = manager->currentTree()) {
            storeReceivedTree(data, *tree, whole);
            return;
        }
    }
    Received received;
    received.department = std::make_unique<CDepartment>();
    departmentFromJson(data, received.department.get());
    received.tree = data.value(QStringLiteral("children")).isArray();
    received.whole = received.tree && whole;
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pendingMembers += received.whole ? membersIn(*received.department) : received.department->users.size();
        m_pending.push_back(std::move(received));
        full = m_pendingMembers >= kBatchMembers;
    }
    if (full || !moreWaiting())
        storePending();
}

void CBusStructure::storeReceivedTree(const QJsonObject& data, const ReceivedTree& tree, bool whole)
{
    // What came before it is stored first, in order.
    storePending();
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    CDepartment department;
    departmentFromJson(data, &department);
    TreeWriter writer(*store, tree.text, kBatchMembers);
    writer.begin();
    const bool saved = writer.store(department, tree.children, whole, true);
    if (!writer.commit()) {
        writeErrorLog(L"组织架构", L"保存部门失败");
        return;
    }
    if (!saved) {
        writeErrorLog(L"组织架构", L"保存部门失败：" + department.id);
        return;
    }
    postUi(UiNotifyModule::StructureLoaded, UiNotifyResult::Succeeded, department.id, std::wstring(), &department);
    refreshNewerHeads(*store, [&writer](const std::wstring& userId) { return writer.members().count(userId) > 0; });
}

void CBusStructure::refreshNewerHeads(CDataCenter& store, const std::function<bool(const std::wstring&)>& arrived)
{
    // Members of this batch whose new record names a newer avatar than the
    // one kept: the avatar service fetches it and every window showing them
    // follows. Members of other departments were asked for with their own
    // batch; one whose avatar could not be fetched is asked for again when
    // its department comes again, not with every batch.
    if (!m_headRefresh)
        return;
    for (const std::wstring& userId : store.usersWithNewHead()) {
        if (!arrived(userId))
            continue;
        writeLog(L"组织架构", L"newer avatar announced: " + userId);
        m_headRefresh(userId);
    }
}

void CBusStructure::storePending()
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    if (m_pending.empty())
        return;
    std::vector<Received> batch;
    batch.swap(m_pending);
    m_pendingMembers = 0;
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    std::vector<bool> saved(batch.size(), false);
    // One batch for the burst: each department's own statements nest in it.
    // A whole tree is committed every kBatchMembers members or so, so that
    // no batch grows with the organisation.
    bool batched = store->beginTransaction();
    bool committed = true;
    std::size_t inBatch = 0;
    std::function<bool(const CDepartment&)> saveWhole = [&](const CDepartment& department) {
        bool ok = store->saveDepartmentTree(department);
        inBatch += department.users.size();
        if (batched && inBatch >= kBatchMembers) {
            committed = store->commitTransaction() && committed;
            batched = store->beginTransaction();
            inBatch = 0;
        }
        for (const CDepartment* child : department.children) {
            if (child)
                ok = saveWhole(*child) && ok;
        }
        return ok;
    };
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const CDepartment& department = *batch[i].department;
        if (batch[i].whole)
            saved[i] = saveWhole(department);
        else
            saved[i] = batch[i].tree ? store->saveDepartmentTree(department) : store->saveDepartment(department);
    }
    if ((batched && !store->commitTransaction()) || !committed) {
        writeErrorLog(L"组织架构", L"保存部门失败");
        return;
    }
    std::set<std::wstring> arrived;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const CDepartment& department = *batch[i].department;
        if (!saved[i]) {
            // Nothing claims a tree that is not stored; the next refresh asks again.
            writeErrorLog(L"组织架构", L"保存部门失败：" + department.id);
            continue;
        }
        collectMembers(department, arrived);
        postUi(UiNotifyModule::StructureLoaded, UiNotifyResult::Succeeded, department.id, std::wstring(),
            &department);
    }
    refreshNewerHeads(*store, [&arrived](const std::wstring& userId) { return arrived.count(userId) > 0; });
}
