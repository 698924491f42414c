#include "services/BusGroup.h"

#include "model/Group.h"
#include "model/store/DataCenter.h"

namespace {

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

} // namespace

CBusGroup::CBusGroup(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusGroup::~CBusGroup()
{
    leaveBus();
}

void CBusGroup::listGroup(const std::wstring& md5)
{
    sendRequest(ActionCode::listGroup, QJsonObject{{QStringLiteral("md5"), text(md5)}});
}

void CBusGroup::queryGroup(const std::wstring& groupId, const std::wstring& md5, const std::wstring& headMd5,
    const std::wstring& memberMd5, bool quitRemind)
{
    sendRequest(ActionCode::queryGroup,
        QJsonObject{{QStringLiteral("groupId"), text(groupId)}, {QStringLiteral("md5"), text(md5)},
            {QStringLiteral("headMd5"), text(headMd5)}, {QStringLiteral("memberMd5"), text(memberMd5)},
            {QStringLiteral("quitRemind"), quitRemind}});
}

void CBusGroup::createGroup(const std::wstring& name, const std::list<std::wstring>& userIds)
{
    // Empty ids add nothing, not even a separator.
    std::wstring joined;
    for (const std::wstring& id : userIds) {
        if (id.empty())
            continue;
        if (!joined.empty())
            joined += L',';
        joined += id;
    }
    sendRequest(ActionCode::createGroup,
        QJsonObject{{QStringLiteral("name"), text(name)}, {QStringLiteral("fixed"), false},
            {QStringLiteral("userIds"), text(joined)}});
}

void CBusGroup::modGroup(const std::wstring& groupId, const std::wstring& name, const std::wstring& intro)
{
    sendRequest(ActionCode::modGroup,
        QJsonObject{{QStringLiteral("groupId"), text(groupId)}, {QStringLiteral("name"), text(name)},
            {QStringLiteral("intro"), text(intro)}});
}

void CBusGroup::setGroup(const std::wstring& groupId, bool fixed, bool disturb, bool top, bool showName)
{
    // The server wants "disturb" as a number and the other flags as booleans.
    sendRequest(ActionCode::setGroup,
        QJsonObject{{QStringLiteral("groupId"), text(groupId)}, {QStringLiteral("fixed"), fixed},
            {QStringLiteral("disturb"), disturb ? 1 : 0}, {QStringLiteral("top"), top},
            {QStringLiteral("showName"), showName}});
}

void CBusGroup::removeGroup(const std::wstring& groupId)
{
    sendRequest(ActionCode::removeGroup, QJsonObject{{QStringLiteral("groupId"), text(groupId)}});
}

void CBusGroup::quitGroup(const std::wstring& groupId)
{
    sendRequest(ActionCode::quitGroup, QJsonObject{{QStringLiteral("groupId"), text(groupId)}});
}

void CBusGroup::addGroupMember(const std::wstring& groupId, const std::list<std::wstring>& userIds)
{
    sendMemberChange(ActionCode::addGroupMember, groupId, userIds);
}

void CBusGroup::removeGroupMember(const std::wstring& groupId, const std::list<std::wstring>& userIds)
{
    sendMemberChange(ActionCode::removeGroupMember, groupId, userIds);
}

void CBusGroup::addGroupAdmin(const std::wstring& groupId, const std::list<std::wstring>& userIds)
{
    sendMemberChange(ActionCode::addGroupAdmin, groupId, userIds);
}

void CBusGroup::removeGroupAdmin(const std::wstring& groupId, const std::list<std::wstring>& userIds)
{
    sendMemberChange(ActionCode::removeGroupAdmin, groupId, userIds);
}

void CBusGroup::refreshGroup(const std::wstring& groupId)
{
    CGroup stored;
    if (CDataCenter* data = dataCenter())
        data->getGroup(groupId, stored);
    queryGroup(groupId, stored.md5, stored.headMd5, stored.memberMd5, false);
}

void CBusGroup::sendMemberChange(ActionCode code, const std::wstring& groupId, std::list<std::wstring> userIds)
{
    sendRequest(code,
        QJsonObject{{QStringLiteral("groupId"), text(groupId)}, {QStringLiteral("userIds"), text(joinWithComma(userIds))}});
}
