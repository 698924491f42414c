/*
 * Runs a member search in one of two ways and posts both results to the UI in the same form. An
 * ordinary group is searched in the stored data within the call itself. A system group is asked of
 * the server, and its reply is matched to the request that caused it. The group and keyword of the
 * latest search, kept under a mutex, decide whether that reply still counts.
 */
#include "services/BusSearchGroupMember.h"

#include "model/DataList.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"

#include <QJsonArray>

CBusSearchGroupMember::CBusSearchGroupMember(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusSearchGroupMember::~CBusSearchGroupMember()
{
    // Done while this object is whole: in the base destructor the mutex and the onResponse
    // override are already gone.
    leaveBus();
}

void CBusSearchGroupMember::search(const std::wstring& groupId, const std::wstring& keyword)
{
    {
        // Set for local searches too, so a late server reply to an earlier search no longer
        // matches.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_groupId = groupId;
        m_keyword = keyword;
    }
    CGroup group;
    if (CDataCenter* data = dataCenter())
        data->getGroup(groupId, group);
    if (group.system) {
        sendRequest(ActionCode::searchGroupUser,
            QJsonObject{{QStringLiteral("groupId"), QString::fromStdWString(groupId)},
                {QStringLiteral("key"), QString::fromStdWString(keyword)}, {QStringLiteral("start"), 0},
                {QStringLiteral("limit"), kLimit}});
        return;
    }
    std::list<CGroupMember*> found;
    group.searchMembers(keyword, kLimit, found);
    CDataList list;
    list.kind = KindDataList;
    for (CGroupMember* member : found)
        list.add(member);
    // Freed before the list is posted, so the list must not rely on these objects.
    CGroup::freeMembers(found);
    postUi(UiNotifyModule::GroupMemberSearch, UiNotifyResult::Succeeded, groupId, keyword, &list);
}

bool CBusSearchGroupMember::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::searchGroupUser)
        onSearchReply(reply);
    return true;
}

void CBusSearchGroupMember::onSearchReply(const QJsonObject& reply)
{
    if (!checkReply(reply).empty())
        return;
    CMessageQueue* queue = messageQueue();
    if (!queue)
        return;
    const QJsonObject request =
        queue->findRequest(reply.value(QStringLiteral("id")).toString().toStdWString());
    const QJsonObject asked = request.value(QStringLiteral("data")).toObject();
    const std::wstring groupId = asked.value(QStringLiteral("groupId")).toString().toStdWString();
    const std::wstring keyword = asked.value(QStringLiteral("key")).toString().toStdWString();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After searches for "a" and then "ab" in one group, the reply for "a" is dropped here;
        // repeating the same search lets both replies through.
        if (request.isEmpty() || groupId != m_groupId || keyword != m_keyword)
            return; // an older search
    }
    CDataList list;
    list.kind = KindDataList;
    const QJsonArray found = replyData(reply, QStringLiteral("list")).toArray();
    for (const QJsonValue& value : found) {
        const QJsonObject entry = value.toObject();
        CGroupMember member;
        member.id = entry.value(QStringLiteral("userId")).toString().toStdWString();
        member.name = entry.value(QStringLiteral("name")).toString().toStdWString();
        list.add(&member);
    }
    postUi(UiNotifyModule::GroupMemberSearch, UiNotifyResult::Succeeded, groupId, keyword, &list);
}
