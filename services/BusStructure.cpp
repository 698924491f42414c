#include "services/BusStructure.h"

#include "model/Entrance.h"
#include "model/store/DataCenter.h"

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
