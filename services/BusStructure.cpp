#include "services/BusStructure.h"

#include "foundation/Log.h"
#include "model/Department.h"
#include "model/EntityJson.h"
#include "model/Entrance.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "services/BusUserIndex.h"

CBusStructure::CBusStructure(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusStructure::~CBusStructure()
{
    leaveBus();
}

void CBusStructure::refreshAllCorps(const std::list<CEntrance*>& corporations)
{
    std::list<CDataBase*> roots;
    for (CEntrance* entrance : corporations) {
        if (entrance)
            roots.push_back(entrance);
    }
    if (CDataCenter* data = dataCenter())
        data->clearDepartments(roots);
    // The next account's trees fill it again.
    if (m_userIndex)
        m_userIndex->clear();
    // The first organisation is asked one level deep, the others flat.
    int level = 1;
    for (const CEntrance* entrance : corporations) {
        if (!entrance)
            continue;
        listUser(entrance->id, entrance->id, level, kPlaceholderMd5);
        level = 0;
    }
}

void CBusStructure::listUser(const std::wstring& corpId, const std::wstring& departmentId, int level,
    const std::wstring& md5)
{
    sendRequest(ActionCode::listUser,
        QJsonObject{{QStringLiteral("md5"), QString::fromStdWString(md5)},
            {QStringLiteral("corpId"), QString::fromStdWString(corpId)},
            {QStringLiteral("departmentId"), QString::fromStdWString(departmentId)},
            {QStringLiteral("level"), level}});
}

bool CBusStructure::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::listUser)
        onListUserReply(reply);
    return true;
}

bool CBusStructure::onRequest(const QJsonObject& push)
{
    // "modDepartment" is recognised but not applied: the tree is refreshed
    // from "listUser" replies only.
    (void)push;
    return true;
}

void CBusStructure::onListUserReply(const QJsonObject& reply)
{
    if (!checkReply(reply).empty())
        return;
    if (replyMatches(reply, QStringLiteral("md5")))
        return;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    CDepartment department;
    departmentFromJson(data, &department);
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    const bool saved = data.value(QStringLiteral("children")).isArray() ? store->saveDepartmentTree(department)
                                                                      : store->saveDepartment(department);
    if (!saved) {
        // Nothing claims a tree that is not stored; the next refresh asks again.
        writeErrorLog(L"组织架构", L"保存部门失败：" + department.id);
        return;
    }
    if (m_userIndex)
        m_userIndex->addTree(department);
    postUi(UiNotifyModule::StructureLoaded, UiNotifyResult::Succeeded, department.id, std::wstring(), &department);
}
