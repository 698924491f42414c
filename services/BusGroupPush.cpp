// Group pushes and the system notices they leave in a group's conversation.
#include "services/BusGroup.h"
#include "model/JsonRead.h"
#include "services/JsonFields.h"

#include "model/Group.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "services/GroupNoticeText.h"

#include <QJsonArray>

namespace {

std::int64_t timeOf(const QJsonObject& object, const char* key)
{
    return JsonRead::truncateToInt64(object.value(QLatin1String(key)).toDouble());
}

std::vector<GroupNoticeMember> membersOf(const QJsonObject& data)
{
    std::vector<GroupNoticeMember> members;
    for (const QJsonValue& value : data.value(QStringLiteral("members")).toArray()) {
        const QJsonObject member = value.toObject();
        members.push_back(GroupNoticeMember{textOf(member, "userId"), textOf(member, "name")});
    }
    return members;
}

std::wstring selfId()
{
    CDataCenter* store = dataCenter();
    return store ? store->currentUserId() : std::wstring();
}

// The push names the signed-in user among the people it concerns (those
// invited or taken out; the one who made the change aside).
bool concernsSelf(const QJsonObject& data)
{
    const std::wstring self = selfId();
    const std::wstring actor = textOf(data, "userId");
    for (const GroupNoticeMember& member : membersOf(data)) {
        if (!self.empty() && member.userId == self && member.userId != actor)
            return true;
    }
    return false;
}

} // namespace

bool CBusGroup::onRequest(const QJsonObject& push)
{
    switch (actionFromName(push.value(QStringLiteral("type")).toString())) {
    case ActionCode::createGroup:
        onCreateGroupPush(push);
        break;
    case ActionCode::modGroup:
        onModGroupPush(push);
        break;
    case ActionCode::removeGroup:
        onRemoveGroupPush(push);
        break;
    case ActionCode::quitGroup:
        onQuitGroupPush(push);
        break;
    case ActionCode::addGroupMember:
    case ActionCode::removeGroupMember:
    case ActionCode::addGroupAdmin:
    case ActionCode::removeGroupAdmin:
        onMemberChangePush(push);
        break;
    default:
        break;
    }
    return true;
}

std::wstring CBusGroup::groupIdFromPush(const QJsonObject& push, bool deleting)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return std::wstring();
    const std::wstring groupId = textOf(data.toObject(), "groupId");
    if (deleting) {
        deleteStoredGroup(groupId);
    } else {
        refreshGroup(groupId);
    }
    return groupId;
}

void CBusGroup::onModGroupPush(const QJsonObject& push)
{
    groupIdFromPush(push, false);
}

void CBusGroup::onRemoveGroupPush(const QJsonObject& push)
{
    // The conversation stays in the recent list.
    const std::wstring groupId = groupIdFromPush(push, true);
    postUi(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, groupId, std::wstring());
}

void CBusGroup::onQuitGroupPush(const QJsonObject& push)
{
    const std::wstring groupId = groupIdFromPush(push, true);
    postUi(UiNotifyModule::GroupQuit, UiNotifyResult::Succeeded, groupId, std::wstring());
}

void CBusGroup::onMemberChangePush(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    const bool removal = actionFromName(push.value(QStringLiteral("type")).toString()) == ActionCode::removeGroupMember
        && data.isObject();
    if (removal && concernsSelf(data.toObject())) {
        // The signed-in user was taken out: the group is no longer theirs
        // (the server would refuse to answer for it), so it goes as a
        // removed group does, after the notice that says who took them out.
        // The conversation stays in the recent list.
        storeMemberNotice(push);
        const std::wstring groupId = groupIdFromPush(push, true);
        postUi(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, groupId, std::wstring());
        return;
    }
    if (removal && !data.toObject().value(QStringLiteral("members")).isArray()) {
        // Who went is told only in words ("names"): the group is asked for
        // as after any change, and its answer says whether the user is
        // still in it.
        checkMembership(textOf(data.toObject(), "groupId"));
        storeMemberNotice(push);
        return;
    }
    groupIdFromPush(push, false);
    storeMemberNotice(push);
}

bool CBusGroup::storeNotice(const std::wstring& noticeId, const std::wstring& groupId, const std::wstring& sourceId,
    const std::wstring& sourceName, std::int64_t time, const std::wstring& text, CMessage& out)
{
    CDataCenter* store = dataCenter();
    if (!store)
        return false;
    CMessage existing;
    if (store->getMessage(groupId, noticeId, SessionGroup, existing))
        return false; // the same push again
    out.id = noticeId;
    out.sourceId = sourceId;
    out.sourceName = sourceName;
    out.targetId = groupId;
    out.time = time;
    out.belong = SessionGroup;
    out.des = 1;
    out.status = MessageSending;
    out.isContinuity = 1;
    out.isLocal = 1;
    auto* prompt = new CMsgPrompt();
    // Names from the push are kept as they came; views show the text as
    // plain text.
    prompt->text = text;
    out.setAttachment(prompt);
    store->saveMessage(out);
    return true;
}

void CBusGroup::storeMemberNotice(const QJsonObject& push)
{
    const QJsonValue value = push.value(QStringLiteral("data"));
    if (!value.isObject())
        return;
    const QJsonObject data = value.toObject();
    const ActionCode code = actionFromName(push.value(QStringLiteral("type")).toString());
    const std::wstring noticeId = textOf(data, "id");
    const std::wstring groupId = textOf(data, "groupId");
    const std::wstring actorId = textOf(data, "userId");
    const std::wstring actorName = textOf(data, "userName");
    const std::int64_t time = timeOf(data, "time");
    const std::wstring text = memberNoticeText(code, selfId(), actorId, actorName, textOf(data, "names"),
        code == ActionCode::addGroupMember ? membersOf(data) : std::vector<GroupNoticeMember>());

    CMessage notice;
    if (!storeNotice(noticeId, groupId, actorId, actorName, time, text, notice))
        return;
    CDataCenter* store = dataCenter();
    CSession session;
    if (store && store->recentSessions().getSession(notice.sessionId(), session)) {
        if (session.time <= notice.time) {
            session.desc = text;
            store->recentSessions().addSession(session);
            postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, session.id, std::wstring(), &session);
        }
    } else if (store && code == ActionCode::addGroupMember && concernsSelf(data)) {
        // Invited into a group one has no conversation with yet: without an
        // entry the invitation could be found nowhere. The group's name
        // follows with the answer to the refresh asked above.
        session.id = groupId;
        session.belong = SessionGroup;
        session.desc = text;
        session.time = notice.time;
        CGroup group;
        if (store->getGroup(groupId, group))
            sessionFromGroup(group, session);
        store->recentSessions().addSession(session);
        noteLearnt(groupId);
        postUi(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, session.id, std::wstring(), &session);
    }
    postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, notice.id, std::wstring(), &notice);
}

void CBusGroup::onCreateGroupPush(const QJsonObject& push)
{
    const QJsonValue value = push.value(QStringLiteral("data"));
    if (!value.isObject())
        return;
    const QJsonObject data = value.toObject();
    // A group the stored list does not hold: the next list is taken whole.
    forgetGroupListMd5();
    const std::vector<GroupNoticeMember> members = membersOf(data);
    const GroupNoticeMember creator = members.empty() ? GroupNoticeMember() : members.front();
    CMessage notice;
    storeNotice(textOf(push, "id"), textOf(data, "groupId"), creator.userId, creator.name, timeOf(data, "createTime"),
        createNoticeText(selfId(), members), notice);
}
