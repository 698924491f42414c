#include "services/BusStructure.h"

#include "foundation/Log.h"
#include "model/Department.h"
#include "model/EntityJson.h"
#include "model/Entrance.h"
#include "model/store/DataCenter.h"
#include "network/BusinessObserverManager.h"
#include "network/UiNotify.h"
#include "model/User.h"

#include <functional>
#include <set>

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
    // What earlier replies brought goes in before the roots are reset.
    storePending();
    std::list<CDataBase*> roots;
    for (CEntrance* entrance : corporations) {
        if (entrance)
            roots.push_back(entrance);
    }
    if (CDataCenter* data = dataCenter())
        data->clearDepartments(roots);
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
    // Members of this batch whose new record names a newer avatar than the
    // one kept: the avatar service fetches it and every window showing them
    // follows. Members of other departments were asked for with their own
    // batch; one whose avatar could not be fetched is asked for again when
    // its department comes again, not with every batch.
    if (m_headRefresh) {
        for (const std::wstring& userId : store->usersWithNewHead()) {
            if (arrived.count(userId) == 0)
                continue;
            writeLog(L"组织架构", L"newer avatar announced: " + userId);
            m_headRefresh(userId);
        }
    }
}
