#include "services/BusGroup.h"
#include "services/JsonFields.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/UserConfig.h"
#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/Group.h"
#include "model/JsonRead.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"

#include <QJsonArray>

#include <set>
#include <vector>

namespace {

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

// Whether a group object's member list names the user; true when it
// carries no list (an unchanged one may be left out) or no user is known.
bool listsUser(const QJsonObject& group, const std::wstring& userId)
{
    const QJsonArray members = group.value(QStringLiteral("members")).toArray();
    if (members.isEmpty() || userId.empty())
        return true;
    for (const QJsonValue& member : members) {
        if (textOf(member.toObject(), "userId") == userId)
            return true;
    }
    return false;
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

// ---- requests -----------------------------------------------------------------

void CBusGroup::listGroup(const std::wstring& md5)
{
    // Held before the request goes out, so that no answer can come first.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const QJsonObject sent = sendRequest(ActionCode::listGroup, QJsonObject{{QStringLiteral("md5"), text(md5)}});
    const QString id = sent.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        m_learntSinceList[id];
}

void CBusGroup::noteLearnt(const std::wstring& groupId)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    for (auto& asked : m_learntSinceList)
        asked.second.insert(groupId);
}

std::set<std::wstring> CBusGroup::takeLearnt(const QJsonObject& reply)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::set<std::wstring> learnt;
    const auto asked = m_learntSinceList.find(reply.value(QStringLiteral("id")).toString());
    if (asked != m_learntSinceList.end()) {
        learnt.swap(asked->second);
        m_learntSinceList.erase(asked);
    }
    return learnt;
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
    writeLog(L"intro", intro);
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
    // A late reply or a push without a group id names no group to ask for.
    if (groupId.empty())
        return;
    CGroup stored;
    if (CDataCenter* data = dataCenter())
        data->getGroup(groupId, stored);
    queryGroup(groupId, stored.md5, stored.headMd5, stored.memberMd5, false);
}

void CBusGroup::checkMembership(const std::wstring& groupId)
{
    if (groupId.empty())
        return;
    CGroup stored;
    if (CDataCenter* data = dataCenter())
        data->getGroup(groupId, stored);
    // Held before the request goes out, so that no answer can come first.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const QJsonObject sent = sendRequest(ActionCode::queryGroup,
        QJsonObject{{QStringLiteral("groupId"), text(groupId)}, {QStringLiteral("md5"), text(stored.md5)},
            {QStringLiteral("headMd5"), text(stored.headMd5)}, {QStringLiteral("memberMd5"), text(stored.memberMd5)},
            {QStringLiteral("quitRemind"), false}});
    const QString id = sent.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        m_membershipChecks.insert(id);
}

bool CBusGroup::takeMembershipCheck(const QJsonObject& reply)
{
    const QString id = reply.value(QStringLiteral("id")).toString();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return !id.isEmpty() && m_membershipChecks.erase(id) != 0;
}

void CBusGroup::sendMemberChange(ActionCode code, const std::wstring& groupId, std::list<std::wstring> userIds)
{
    sendRequest(code,
        QJsonObject{{QStringLiteral("groupId"), text(groupId)}, {QStringLiteral("userIds"), text(joinWithComma(userIds))}});
}

// ---- replies ------------------------------------------------------------------

bool CBusGroup::onResponse(const QJsonObject& reply)
{
    switch (actionFromName(reply.value(QStringLiteral("type")).toString())) {
    case ActionCode::login:
        onLoginReply(reply);
        break;
    case ActionCode::listGroup:
        onListGroupReply(reply);
        break;
    case ActionCode::createGroup:
        onCreateGroupReply(reply);
        break;
    case ActionCode::queryGroup:
        onQueryGroupReply(reply);
        break;
    case ActionCode::modGroup:
        onModGroupReply(reply);
        break;
    case ActionCode::setGroup:
        onSetGroupReply(reply);
        break;
    case ActionCode::removeGroup:
        onGroupChangeReply(reply, UiNotifyModule::GroupRemoved, true);
        break;
    case ActionCode::quitGroup:
        onGroupChangeReply(reply, UiNotifyModule::GroupQuit, true);
        break;
    case ActionCode::addGroupMember:
        onGroupChangeReply(reply, UiNotifyModule::MembersAdded, false);
        break;
    case ActionCode::removeGroupMember:
        onGroupChangeReply(reply, UiNotifyModule::MembersRemoved, false);
        break;
    case ActionCode::addGroupAdmin:
        onGroupChangeReply(reply, UiNotifyModule::AdminsAdded, false);
        break;
    case ActionCode::removeGroupAdmin:
        onGroupChangeReply(reply, UiNotifyModule::AdminsRemoved, false);
        break;
    default:
        break;
    }
    return true;
}

QJsonObject CBusGroup::requestData(const QJsonObject& reply) const
{
    CMessageQueue* queue = messageQueue();
    if (!queue)
        return QJsonObject();
    return queue->findRequest(textOf(reply, "id")).value(QStringLiteral("data")).toObject();
}

void CBusGroup::askAgainAfterLateAnswer(const QJsonObject& reply, const QJsonObject& asked)
{
    if (!asked.isEmpty())
        return;
    const std::wstring groupId = textOf(reply.value(QStringLiteral("data")).toObject(), "groupId");
    CDataCenter* store = dataCenter();
    CGroup stored;
    if (store && !groupId.empty() && store->getGroup(groupId, stored))
        refreshGroup(groupId);
}

void CBusGroup::dropSession(const std::wstring& groupId)
{
    CDataCenter* store = dataCenter();
    if (store && store->recentSessions().removeSession(groupId))
        postUi(UiNotifyModule::SessionRemoved, UiNotifyResult::Succeeded, groupId, std::wstring());
}

void CBusGroup::onListGroupReply(const QJsonObject& reply)
{
    const std::set<std::wstring> learnt = takeLearnt(reply);
    if (!checkReply(reply).empty())
        return;
    if (replyMatches(reply, QStringLiteral("md5"))) {
        // Unchanged: the stored groups are the list.
        settleHeldPushes();
        return;
    }
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    const std::wstring md5 = replyData(reply, QStringLiteral("md5")).toString().toStdWString();
    // Each listed group is merged into its stored copy before the fixed
    // rows go, so the parts whose md5 did not change keep what is stored.
    CDataList groups;
    std::set<std::wstring> seen;
    std::set<std::wstring> repeated;
    std::set<std::wstring> listed;
    const std::wstring userId = store->currentUserId();
    int position = 0;
    for (const QJsonValue& element : replyData(reply, QStringLiteral("list")).toArray()) {
        CGroup group;
        groupFromJson(element.toObject(), &group);
        // A record without its id or name names no group; the rest stand.
        if (group.id.empty() || group.name.empty()) {
            writeErrorLog(L"群组列表", L"跳过缺少id或名称的群组 " + group.id);
            continue;
        }
        // A group named again would overwrite the first record and take a
        // second place in the order: the first one stands.
        if (!seen.insert(group.id).second) {
            if (repeated.insert(group.id).second)
                writeErrorLog(L"群组列表", L"跳过重复的群组 " + group.id);
            continue;
        }
        // A group whose members leave the user out is someone else's: it is
        // not stored, and one stored before goes as an unlisted one. A list
        // shorter than the group's count (the first members of a large
        // group) does not tell who is missing.
        const QJsonObject record = element.toObject();
        const bool everyMember =
            JsonRead::int32(record, "count") <= record.value(QStringLiteral("members")).toArray().size();
        if (everyMember && !listsUser(record, userId)) {
            writeErrorLog(L"群组列表", L"跳过不含本用户的群组 " + group.id);
            continue;
        }
        listed.insert(group.id);
        group.sort = position++;
        groups.add(&group);
    }
    std::vector<std::wstring> before;
    // Groups learnt of after the list was asked for, which the server may
    // have made it without: they stay as stored.
    std::vector<CGroup> newer;
    {
        std::list<CGroup*> existing;
        store->getGroups(existing, true);
        for (CGroup* group : existing) {
            before.push_back(group->id);
            if (learnt.count(group->id) != 0 && listed.count(group->id) == 0)
                newer.push_back(*group);
            deleteData(group);
        }
    }
    bool stored = store->beginTransaction();
    if (stored)
        stored = store->clearGroups();
    for (const CDataBase* item : groups.items) {
        if (!stored)
            break;
        const auto* group = static_cast<const CGroup*>(item);
        stored = store->saveGroup(*group, group->sort);
    }
    for (const CGroup& group : newer) {
        if (!stored)
            break;
        stored = store->saveGroup(group, group.sort);
    }
    if (stored)
        stored = store->commitTransaction();
    if (!stored) {
        // The md5 stays the old one, so the next request gets the list again.
        store->rollbackTransaction();
        // The cache must not answer with groups the rollback took back:
        // without them the next read goes to the rows as they are.
        for (const CDataBase* item : groups.items)
            store->groupCache().remove(item->id);
        writeErrorLog(L"群组列表", L"保存群组列表失败");
        return;
    }
    // Saved only now that the list it names is committed; with newer groups
    // kept it no longer names what is stored, and the next list is taken whole.
    store->localEnvironment().userConfig().update(
        [&](CUserSettings& settings) { settings.groupsMd5 = newer.empty() ? md5 : std::wstring(); });
    // The windows are shown what is stored: the list, then the newer groups.
    for (CGroup& group : newer)
        groups.add(&group);
    postUi(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &groups);
    dropUnlistedGroups(before, groups, learnt);
    settleHeldPushes();
}

void CBusGroup::forgetGroupListMd5()
{
    // The stored md5 names the list as last stored. A group learnt of since
    // (created, joined) is not in it, and a list that comes back to that
    // same md5 later (the group removed again) would be dropped as
    // unchanged, leaving the group behind: the next list is taken whole.
    if (CDataCenter* store = dataCenter())
        store->localEnvironment().userConfig().update([](CUserSettings& settings) { settings.groupsMd5.clear(); });
}

void CBusGroup::deleteStoredGroup(const std::wstring& groupId)
{
    if (groupId.empty())
        return;
    if (CDataCenter* store = dataCenter())
        store->deleteGroup(groupId);
    forgetGroupListMd5();
}

void CBusGroup::letGroupGo(const std::wstring& groupId)
{
    deleteStoredGroup(groupId);
    postUi(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, groupId, std::wstring());
}

void CBusGroup::dropUnlistedGroups(const std::vector<std::wstring>& before, const CDataList& listed,
    const std::set<std::wstring>& learnt)
{
    // The list names every group the user is in: a group stored before it
    // that it leaves out was removed, or the user left it, while this client
    // was away. It leaves the groups and the store; its conversation stays
    // in the recent list, with what came unread before it went, until the
    // person opens it and is told what became of the group (the group
    // query's answer) or deletes it.
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    std::set<std::wstring> kept;
    for (const CDataBase* item : listed.items)
        kept.insert(item->id);
    // A group the client never stored may still have its conversation.
    std::set<std::wstring> gone(before.begin(), before.end());
    std::list<CSession*> sessions;
    store->recentSessions().copySessions(sessions);
    for (CSession* session : sessions) {
        if (session->belong == SessionGroup)
            gone.insert(session->id);
        deleteData(session);
    }
    for (const std::wstring& groupId : gone) {
        if (kept.count(groupId) || learnt.count(groupId))
            continue;
        writeLog(L"群组列表", L"no longer listed: " + groupId);
        store->deleteGroup(groupId);
        postUi(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, groupId, std::wstring());
    }
}

void CBusGroup::onCreateGroupReply(const QJsonObject& reply)
{
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::GroupCreated, UiNotifyResult::Failed, L"创建群聊", L"创建群聊失败，" + error);
        postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"创建群聊", error);
        return;
    }
    CGroup group;
    groupFromJson(reply.value(QStringLiteral("data")).toObject(), &group);
    if (group.id.empty() || group.name.empty()) {
        const std::wstring reason = L"回复缺少群组id或名称";
        writeErrorLog(L"创建群聊", reason);
        postUi(UiNotifyModule::GroupCreated, UiNotifyResult::Failed, L"创建群聊", L"创建群聊失败，" + reason);
        postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"创建群聊", reason);
        return;
    }
    group.sort = kUnlistedSort;
    if (CDataCenter* store = dataCenter())
        store->saveGroup(group, kUnlistedSort);
    noteLearnt(group.id);
    forgetGroupListMd5();
    postUi(UiNotifyModule::GroupCreated, UiNotifyResult::Succeeded, group.id, std::wstring(), &group);
}

void CBusGroup::onQueryGroupReply(const QJsonObject& reply)
{
    const QJsonObject asked = requestData(reply);
    const std::wstring groupId = textOf(asked, "groupId");
    const bool quitRemind = asked.value(QStringLiteral("quitRemind")).toBool(false);
    // Asked after a removal that did not say who went: the answer also
    // tells whether the signed-in user is still in the group.
    const bool membershipCheck = takeMembershipCheck(reply);
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        // "0401"/"0402" are taken as "the group no longer exists": its
        // conversation leaves the recent list, and an asking window is told.
        // The stored group stays: "0401" is also the server's answer to
        // other failures, and a group that really went leaves with its push
        // or with the next group list.
        const ResultCode code = resultCodeFromText(reply.value(QStringLiteral("code")).toString());
        if (code != ResultCode::Code0401 && code != ResultCode::Code0402)
            return;
        if (quitRemind)
            postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"查询群聊", error);
        dropSession(groupId);
        // Right after a removal in this group the answer means the removal
        // was the user's own: the group goes as with a removal that names
        // the user.
        if (membershipCheck && !groupId.empty())
            letGroupGo(groupId);
        else if (quitRemind)
            postUi(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, groupId, std::wstring());
        return;
    }
    CDataCenter* store = dataCenter();
    CGroup known;
    const bool wasKnown = store && !groupId.empty() && store->getGroup(groupId, known);
    if (store && !groupId.empty() && !wasKnown)
        forgetGroupListMd5();
    CGroup group;
    group.id = groupId;
    groupFromJson(reply.value(QStringLiteral("data")).toObject(), &group);
    if (membershipCheck && store && !listsUser(reply.value(QStringLiteral("data")).toObject(), store->currentUserId())) {
        // The members as the server lists them after the removal leave the
        // user out.
        letGroupGo(group.id);
        return;
    }
    if (group.id.empty() || group.name.empty()) {
        writeErrorLog(L"查询群聊", L"回复缺少群组id或名称 " + group.id);
        return;
    }
    if (store)
        store->saveGroup(group, group.sort);
    noteLearnt(group.id);
    // Another set of heads (a member taken out or added among the first):
    // the group's picture is composed again from them.
    if (wasKnown && known.headMd5 != group.headMd5 && m_headRefresh)
        m_headRefresh(group.id);
    postUi(UiNotifyModule::GroupChanged, UiNotifyResult::Succeeded, group.id, std::wstring(), &group);
    CSession session;
    if (store && store->recentSessions().getSession(group.id, session)) {
        sessionFromGroup(group, session);
        store->recentSessions().updateSession(session);
        postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, session.id, std::wstring(), &session);
    }
}

void CBusGroup::onModGroupReply(const QJsonObject& reply)
{
    const QJsonObject asked = requestData(reply);
    const std::wstring groupId = textOf(asked, "groupId");
    const std::wstring name = textOf(asked, "name");
    const std::wstring intro = textOf(asked, "intro");
    const std::wstring error = replyError(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::GroupModified, UiNotifyResult::Failed, groupId, error);
        return;
    }
    askAgainAfterLateAnswer(reply, asked);
    CDataCenter* store = dataCenter();
    CGroup group;
    if (store && store->getGroup(groupId, group)) {
        group.name = name;
        group.intro = intro;
        store->saveGroup(group, group.sort);
    } else if (!groupId.empty()) {
        // A late reply (its request gone) has no group to ask for.
        queryGroup(groupId, std::wstring(), std::wstring(), std::wstring(), true);
    }
    CSession session;
    if (store && !groupId.empty() && store->recentSessions().getSession(groupId, session)) {
        session.name = name;
        store->recentSessions().updateSession(session);
        postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, session.id, std::wstring(), &session);
    }
    postUi(UiNotifyModule::GroupModified, UiNotifyResult::Succeeded, groupId, std::wstring(), &group);
    postUi(UiNotifyModule::GroupChanged, UiNotifyResult::Succeeded, groupId, std::wstring(), &group);
}

void CBusGroup::onSetGroupReply(const QJsonObject& reply)
{
    const QJsonObject asked = requestData(reply);
    const std::wstring groupId = textOf(asked, "groupId");
    const std::wstring error = replyError(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::GroupSettingsChanged, UiNotifyResult::Failed, groupId, error);
        return;
    }
    askAgainAfterLateAnswer(reply, asked);
    const bool fixed = asked.value(QStringLiteral("fixed")).toBool(false);
    const bool top = asked.value(QStringLiteral("top")).toBool(false);
    const bool showName = asked.value(QStringLiteral("showName")).toBool(false);
    const int disturb = asked.value(QStringLiteral("disturb")).toInt(0);
    CDataCenter* store = dataCenter();
    CGroup group;
    if (store && store->getGroup(groupId, group)) {
        group.fixed = fixed ? 1 : 0;
        group.top = top ? 1 : 0;
        group.showName = showName ? 1 : 0;
        group.disturb = disturb;
        store->saveGroup(group, group.sort);
    } else if (!groupId.empty()) {
        // A late reply (its request gone) has no group to ask for.
        queryGroup(groupId, std::wstring(), std::wstring(), std::wstring(), true);
    }
    CSession session;
    if (store && !groupId.empty() && store->recentSessions().setTopDisturb(groupId, top, disturb, session))
        postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, session.id, std::wstring(), &session);
    postUi(UiNotifyModule::GroupSettingsChanged, UiNotifyResult::Succeeded, groupId, std::wstring(), &group);
}

void CBusGroup::onGroupChangeReply(const QJsonObject& reply, int module, bool removing)
{
    const QJsonObject asked = requestData(reply);
    const std::wstring groupId = textOf(asked, "groupId");
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        postUi(module, UiNotifyResult::Failed, groupId, error);
        return;
    }
    askAgainAfterLateAnswer(reply, asked);
    CDataCenter* store = dataCenter();
    if (removing) {
        dropSession(groupId);
        deleteStoredGroup(groupId);
    } else {
        refreshGroup(groupId);
    }
    CGroup group;
    if (store)
        store->getGroup(groupId, group);
    postUi(module, UiNotifyResult::Succeeded, groupId, std::wstring(), &group);
}
