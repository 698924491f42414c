// Group pushes and the system notices they leave in a group's conversation.
#include "services/BusGroup.h"
#include "model/JsonRead.h"
#include "services/JsonFields.h"

#include "foundation/Log.h"
#include "model/Group.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/DataCenter.h"
#include "network/BusinessObserver.h"
#include "network/UiNotify.h"
#include "services/GroupNoticeText.h"

#include <QJsonArray>
#include <QJsonDocument>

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

// A text member that is present, a string and not empty.
bool hasText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() && !value.toString().isEmpty();
}

// A time that is a number after the epoch.
bool hasTime(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() && JsonRead::truncateToInt64(value.toDouble()) > 0;
}

// A "members" array whose every element names a person by id and name;
// required says whether it must be there and hold someone.
bool hasMembers(const QJsonObject& data, bool required)
{
    const QJsonValue value = data.value(QStringLiteral("members"));
    if (value.isUndefined())
        return !required;
    if (!value.isArray() || (required && value.toArray().isEmpty()))
        return false;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject() || !hasText(element.toObject(), "userId") || !hasText(element.toObject(), "name"))
            return false;
    }
    return true;
}

// Whether a group push carries every id, name and time its handling reads,
// each of the type it must have. A notice made from less would name nobody
// ("" 邀请 "" 加入群聊) or stand at the time 0; a push that names no group
// has nothing to change. A push without a "data" object is judged by its
// handler (a removal still tells the windows).
bool wellFormed(ActionCode code, const QJsonObject& push)
{
    const QJsonValue value = push.value(QStringLiteral("data"));
    if (!value.isObject())
        return true;
    const QJsonObject data = value.toObject();
    switch (code) {
    case ActionCode::createGroup:
        return hasText(push, "id") && hasText(data, "groupId") && hasTime(data, "createTime")
            && hasMembers(data, true);
    case ActionCode::modGroup:
    case ActionCode::removeGroup:
    case ActionCode::quitGroup:
        return hasText(data, "groupId");
    case ActionCode::addGroupMember:
    case ActionCode::removeGroupMember:
    case ActionCode::addGroupAdmin:
    case ActionCode::removeGroupAdmin: {
        if (!hasText(data, "groupId") || !hasText(data, "id") || !hasTime(data, "time") || !hasText(data, "userId")
            || !hasText(data, "userName"))
            return false;
        // An invitation names those invited in "members"; the other notices
        // name them in "names".
        const bool invitation = code == ActionCode::addGroupMember;
        const QJsonValue names = data.value(QStringLiteral("names"));
        if (invitation ? !(names.isUndefined() || names.isString()) : !hasText(data, "names"))
            return false;
        return hasMembers(data, invitation);
    }
    default:
        return true;
    }
}

} // namespace

bool CBusGroup::onRequest(const QJsonObject& push)
{
    const ActionCode code = actionFromName(push.value(QStringLiteral("type")).toString());
    if (!wellFormed(code, push)) {
        // Ids only: the names the push carries stay out of the log.
        const QJsonObject data = push.value(QStringLiteral("data")).toObject();
        writeErrorLog(L"群组通知", L"丢弃字段缺失或类型不符的推送 " + push.value(QStringLiteral("type")).toString().toStdWString()
                + L" id=" + textOf(push, "id") + L" groupId=" + textOf(data, "groupId") + L" noticeId="
                + textOf(data, "id"));
        return true;
    }
    switch (code) {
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
    if (concernsUsersGroup(push)) {
        applyMemberChange(push);
        return;
    }
    // Other people's group business, or a group of the user's the list has
    // not named yet: only the list can tell.
    holdMemberPush(push);
}

bool CBusGroup::concernsUsersGroup(const QJsonObject& push)
{
    const QJsonObject data = push.value(QStringLiteral("data")).toObject();
    const std::wstring groupId = textOf(data, "groupId");
    CDataCenter* store = dataCenter();
    if (!store || groupId.empty())
        return false;
    CGroup group;
    if (store->getGroup(groupId, group))
        return true;
    CSession session;
    if (store->recentSessions().getSession(groupId, session) && session.belong == SessionGroup)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_madeWithUser.count(groupId) != 0)
            return true;
    }
    if (!concernsSelf(data))
        return false;
    const ActionCode code = actionFromName(push.value(QStringLiteral("type")).toString());
    if (code == ActionCode::addGroupMember)
        return true;
    CMessage last;
    return code == ActionCode::removeGroupMember && store->getLastMessage(groupId, SessionGroup, last);
}

void CBusGroup::holdMemberPush(const QJsonObject& push)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_listAnswered)
        return;
    QByteArray text = QJsonDocument(push).toJson(QJsonDocument::Compact);
    if (static_cast<std::size_t>(text.size()) > kHeldMemberPushBytes) {
        ++m_heldOverCap;
        return;
    }
    m_heldBytes += static_cast<std::size_t>(text.size());
    m_heldPushes.push_back(std::move(text));
    while (m_heldPushes.size() > kHeldMemberPushes || m_heldBytes > kHeldMemberPushBytes) {
        m_heldBytes -= static_cast<std::size_t>(m_heldPushes.front().size());
        m_heldPushes.pop_front();
        ++m_heldOverCap;
    }
}

void CBusGroup::settleHeldPushes()
{
    std::deque<QByteArray> held;
    std::size_t overCap = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_listAnswered = true;
        held.swap(m_heldPushes);
        overCap = m_heldOverCap;
        m_heldBytes = 0;
        m_heldOverCap = 0;
    }
    if (held.empty() && overCap == 0)
        return;
    std::size_t applied = 0;
    for (const QByteArray& text : held) {
        const QJsonObject push = QJsonDocument::fromJson(text).object();
        if (!concernsUsersGroup(push))
            continue;
        if (actionFromName(push.value(QStringLiteral("type")).toString()) == ActionCode::createGroup)
            storeCreateNotice(push);
        else
            applyMemberChange(push);
        ++applied;
    }
    // Counts only: what the pushes said stays out of the log.
    writeLog(L"群组通知", L"held member pushes: " + std::to_wstring(applied) + L" applied, "
            + std::to_wstring(held.size() - applied) + L" not the user's, " + std::to_wstring(overCap)
            + L" over the cap");
}

void CBusGroup::onLoginReply(const QJsonObject& reply)
{
    // The login service, offered the reply first, has asked for the group
    // list (also on a connection that stayed): until it answers, pushes wait.
    if (!isAppliedLoginReply(reply))
        return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_listAnswered = false;
}

void CBusGroup::endLogin()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_madeWithUser.clear();
    m_heldPushes.clear();
    m_heldBytes = 0;
    m_heldOverCap = 0;
}

bool CBusGroup::onState(int kind, const QJsonObject& object)
{
    if (kind == BusinessNotifyKind::Connected || kind == BusinessNotifyKind::ConnectionLost) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_listAnswered = false;
    }
    return CServiceBase::onState(kind, object);
}

void CBusGroup::applyMemberChange(const QJsonObject& push)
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
    const std::wstring groupId = textOf(data, "groupId");
    const std::wstring self = selfId();
    bool namesSelf = false;
    for (const GroupNoticeMember& member : membersOf(data)) {
        if (!self.empty() && member.userId == self) {
            namesSelf = true;
            break;
        }
    }
    if (namesSelf && !groupId.empty()) {
        // Made with the user (or by the user): its member changes are the
        // user's from now on, though the group is stored only with the next
        // list.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_madeWithUser.size() < kHeldMemberPushes)
            m_madeWithUser.insert(groupId);
    }
    // One that does not name the user is the user's only when the group
    // is (a member who was away gets it before the group list): it waits
    // with the member pushes.
    if (namesSelf || concernsUsersGroup(push))
        storeCreateNotice(push);
    else
        holdMemberPush(push);
}

void CBusGroup::storeCreateNotice(const QJsonObject& push)
{
    const QJsonObject data = push.value(QStringLiteral("data")).toObject();
    // A group the stored list does not hold: the next list is taken whole.
    forgetGroupListMd5();
    const std::vector<GroupNoticeMember> members = membersOf(data);
    const GroupNoticeMember creator = members.empty() ? GroupNoticeMember() : members.front();
    CMessage notice;
    storeNotice(textOf(push, "id"), textOf(data, "groupId"), creator.userId, creator.name,
        timeOf(data, "createTime"), createNoticeText(selfId(), members), notice);
}
