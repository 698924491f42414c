/*
 * Fetches, edits, pins and searches users, and carries the server's answers into the store, the
 * recent conversations and the UI. Requests leave through sendRequest and their replies come back
 * through onResponse, while changes the server announces arrive through onRequest. Handlers that
 * need what was asked look the original request up in the message queue by the reply's id.
 * Searches run apart, as tasks of m_searches sharing one latest key, and a search overtaken by a
 * newer key reports nothing. The users a search finds wait in m_fetched until this object's own
 * thread saves them one by one.
 */
#include "services/BusUser.h"
#include "services/JsonFields.h"

#include "foundation/StringUtil.h"
#include "model/EntityJson.h"
#include "model/Group.h"
#include "model/Position.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/Communication.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "services/BusPhoto.h"

#include <QJsonArray>

#include <list>
#include <memory>

namespace {

// Where the user works: each position as its path, a backslash and its
// department name, joined with ",".
std::wstring positionsText(const CUser& user)
{
    std::wstring text;
    for (const CPosition* position : user.positions) {
        if (!position)
            continue;
        // The comma depends on the text so far, not on the index, so a skipped null position
        // leaves no stray comma. Paths "A" and "B" with departments "x" and "y" give "A\x,B\y".
        if (!text.empty())
            text += L',';
        text += position->pathName + L'\\' + position->departmentName;
    }
    return text;
}

// The profile fields of a "modUser" request or of the record its reply
// carries, over the user: each one present with its type. The md5 stays:
// the next "getUser" of the own record brings whatever else changed.
void applyProfileFields(const QJsonObject& json, CUser& user)
{
    // These seven texts and the sex below are the eight fields modUser sends. A field added there
    // has to be added here too, or its accepted value won't reach the stored record.
    const struct
    {
        const char* key;
        std::wstring CUser::*field;
    } texts[] = {{"name", &CUser::name}, {"mobile", &CUser::mobile}, {"email", &CUser::email},
        {"telephone", &CUser::telephone}, {"signature", &CUser::signature}, {"qq", &CUser::qq},
        {"weiXin", &CUser::weiXin}};
    for (const auto& text : texts) {
        // A missing key yields an undefined value, which is no string, so the user's text stays;
        // an empty string that is present does overwrite it.
        const QJsonValue value = json.value(QLatin1String(text.key));
        if (value.isString())
            user.*text.field = value.toString().toStdWString();
    }
    const QJsonValue sex = json.value(QStringLiteral("sex"));
    // isDouble comes first because toInt gives 0 for a text or a missing key, and 0 is an accepted
    // value. A number such as 3 leaves the user's sex unchanged.
    if (sex.isDouble() && (sex.toInt() == 0 || sex.toInt() == 1 || sex.toInt() == 2))
        user.sex = sex.toInt();
}

void searchTask(void* service, void* /*unused*/)
{
    // The pointer has to be the CBusUser* that searchUser passed: the class has several bases, so
    // a base pointer sent through void* could come back as a wrong address.
    static_cast<CBusUser*>(service)->runSearch();
}

template <typename T>
void freeAll(std::list<T*>& list)
{
    for (T* item : list)
        delete item;
    // Leaves no dangling pointers behind in the caller's list.
    list.clear();
}

} // namespace

CBusUser::CBusUser()
    : CThread("velta-userstore")
{
    m_fetched.kind = KindUser;
}

CBusUser::CBusUser(CBusinessObserverManager* bus)
    : CServiceBase(bus)
    , CThread("velta-userstore")
{
    m_fetched.kind = KindUser;
}

CBusUser::~CBusUser()
{
    leaveBus();
    // Searches stop before the thread does, because runSearch ends by calling start() and could
    // otherwise set the thread going again after its stop.
    m_searches.stop();
    CThread::stop();
}

void CBusUser::shutdown()
{
    // Same order as in the destructor, for the same reason.
    m_searches.stop();
    CThread::shutdown();
}

void CBusUser::getUser(const std::wstring& userId, const std::wstring& md5)
{
    {
        // Marked before sending: the reply may come before the send returns.
        std::lock_guard<std::mutex> lock(m_askedMutex);
        // A second call for a user whose reply is still awaited ends here, whatever md5 it brings;
        // forgetAskedUser lifts the mark.
        if (!m_askedUsers.insert(userId).second)
            return;
    }
    const QJsonObject sent = sendRequest(ActionCode::getUser,
        QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)},
            {QStringLiteral("md5"), QString::fromStdWString(md5)}});
    // Nothing was sent, so no reply will come to lift the mark; without this, later calls for the
    // user would be dropped.
    if (sent.isEmpty()) {
        std::lock_guard<std::mutex> lock(m_askedMutex);
        m_askedUsers.erase(userId);
    }
}

void CBusUser::forgetAskedUser(const QJsonObject& reply)
{
    QJsonObject asked;
    // Looked up before m_askedMutex is taken, so the lock isn't held during the call into the
    // queue.
    if (CMessageQueue* queue = messageQueue())
        asked = queue->findRequest(textOf(reply, "id")).value(QStringLiteral("data")).toObject();
    const QJsonObject answered = reply.value(QStringLiteral("data")).toObject();
    std::lock_guard<std::mutex> lock(m_askedMutex);
    // The request names the user even when the reply is an error without data; the reply's own
    // userId serves only when the request is no longer found.
    if (asked.contains(QStringLiteral("userId")))
        m_askedUsers.erase(textOf(asked, "userId"));
    else if (answered.contains(QStringLiteral("userId")))
        m_askedUsers.erase(textOf(answered, "userId"));
}

void CBusUser::modUser(const CUser& user)
{
    sendRequest(ActionCode::modUser,
        QJsonObject{{QStringLiteral("name"), QString::fromStdWString(user.name)},
            {QStringLiteral("mobile"), QString::fromStdWString(user.mobile)},
            {QStringLiteral("email"), QString::fromStdWString(user.email)},
            {QStringLiteral("telephone"), QString::fromStdWString(user.telephone)},
            {QStringLiteral("signature"), QString::fromStdWString(user.signature)},
            {QStringLiteral("sex"), user.sex},
            {QStringLiteral("qq"), QString::fromStdWString(user.qq)},
            {QStringLiteral("weiXin"), QString::fromStdWString(user.weiXin)}});
}

void CBusUser::setUser(const std::wstring& userId, bool top)
{
    // Nothing is changed locally yet: onSetUser applies the pin once the server has accepted it.
    sendRequest(ActionCode::setUser,
        QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)}, {QStringLiteral("top"), top}});
}

bool CBusUser::onResponse(const QJsonObject& reply)
{
    switch (actionOf(reply)) {
    case ActionCode::getUser:
        // Comes before onGetUser, which returns early on a refused reply; the mark has to go in
        // that case too, so that the user can be asked for again.
        forgetAskedUser(reply);
        onGetUser(reply);
        break;
    case ActionCode::setUser:
        onSetUser(reply);
        break;
    case ActionCode::modUser:
        onModUserReply(reply);
        break;
    default:
        break;
    }
    return true;
}

bool CBusUser::onRequest(const QJsonObject& push)
{
    switch (actionOf(push)) {
    case ActionCode::setUser:
        onSetUserPush(push);
        break;
    case ActionCode::modUser:
        onModUser(push);
        break;
    default:
        break;
    }
    return true;
}

void CBusUser::onGetUser(const QJsonObject& reply)
{
    // Given the "md5" field, the check also turns away a record whose md5 is the one asked with,
    // so an unchanged user is neither saved nor posted.
    const ReplyCheck check = checkedReply(reply, QStringLiteral("md5"));
    if (!check || !check.store)
        return;
    CDataCenter* store = check.store;
    CUser user;
    userFromJson(check.data, &user);
    // The row keeps the mark of the avatar already downloaded; the avatar
    // service fetches the picture again when the announced one differs.
    if (store->saveUser(user) && m_photo)
        m_photo->refreshUserHead(user.id);
    postUi(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, user.id, std::wstring(), &user);
    CSession conversation;
    CRecentSessionList& recent = store->recentSessions();
    // A conversation with a user is found under the user's id; its copied name and pin are brought
    // in line with the new record.
    if (recent.getSession(user.id, conversation)) {
        conversation.name = user.name;
        conversation.top = user.isTop ? 1 : 0;
        recent.updateSession(conversation);
        postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, user.id, std::wstring(), &conversation);
    }
}

void CBusUser::onSetUser(const QJsonObject& reply)
{
    QJsonObject asked;
    if (CMessageQueue* queue = messageQueue())
        asked = queue->findRequest(textOf(reply, "id")).value(QStringLiteral("data")).toObject();
    // Taken from the request and before the check, since the failure notification below has to
    // name the user as well.
    const std::wstring userId = textOf(asked, "userId");
    const bool top = asked.value(QStringLiteral("top")).toBool();
    const ReplyCheck check = checkedReply(reply);
    if (!check) {
        postUi(UiNotifyModule::UserPinned, UiNotifyResult::Failed, userId, check.error);
        return;
    }
    if (CDataCenter* store = check.store) {
        CUser user;
        // A user without a stored row gets none here; the recent conversation is updated
        // separately below.
        if (!userId.empty() && store->getUser(userId, user)) {
            user.isTop = top ? 1 : 0;
            store->saveUser(user);
        }
        CSession conversation;
        if (store->recentSessions().setTopDisturb(userId, top, 1, conversation))
            postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, userId, std::wstring(), &conversation);
    }
    postUi(UiNotifyModule::UserPinned, UiNotifyResult::Succeeded, userId, std::wstring());
}

void CBusUser::onSetUserPush(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const std::wstring userId = textOf(data.toObject(), "userId");
    const bool top = data.toObject().value(QStringLiteral("top")).toBool();
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    CUser user;
    if (!userId.empty() && store->getUser(userId, user)) {
        user.isTop = top ? 1 : 0;
        store->saveUser(user);
    }
    // A pin made on another device is kept in the recent list too, so it
    // survives the next start; the conversation's disturb flag stays.
    CSession conversation;
    CRecentSessionList& recent = store->recentSessions();
    // getSession has to succeed first: it fills the conversation whose disturb value is then
    // passed back unchanged.
    if (recent.getSession(userId, conversation)
        && recent.setTopDisturb(userId, top, conversation.disturb, conversation))
        postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, userId, std::wstring(), &conversation);
}

void CBusUser::onModUser(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const std::wstring userId = textOf(data.toObject(), "userId");
    CDataCenter* store = dataCenter();
    CUser user;
    // The stored record is loaded first and the push is read over it. A user not in the store is
    // ignored, so this push adds no row.
    if (!store || userId.empty() || !store->getUser(userId, user))
        return;
    userFromJson(data.toObject(), &user);
    // A record read back from the store carries no kind.
    user.kind = KindUser;
    store->saveUser(user);
    postUi(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, user.id, std::wstring(), &user);
}

void CBusUser::onModUserReply(const QJsonObject& reply)
{
    // A success needs no record: the fields sent are what it accepted.
    const std::wstring error = replyError(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"保存个人资料失败", L"保存个人资料失败，" + error);
        return;
    }
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    CUser user = store->currentUserCopy();
    // Without an own record there is nothing to lay the fields over.
    if (user.id.empty())
        return;
    QJsonObject asked;
    if (CMessageQueue* queue = messageQueue())
        asked = queue->findRequest(textOf(reply, "id")).value(QStringLiteral("data")).toObject();
    // The fields sent, then the record the server answers with (its own
    // view of them wins); the rest of the own record stays.
    applyProfileFields(asked, user);
    // If "Ann" was sent and the answer says "Ann B.", the second call leaves "Ann B."; a field the
    // answer lacks keeps the value sent. An answer for another user id is not applied.
    const QJsonValue answered = reply.value(QStringLiteral("data"));
    if (answered.isObject() && textOf(answered.toObject(), "userId") == user.id)
        applyProfileFields(answered.toObject(), user);
    user.kind = KindUser;
    store->saveUser(user);
    postUi(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, user.id, std::wstring(), &user);
}

// ---- search ----------------------------------------------------------------------

std::wstring CBusUser::latestKey() const
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    // Returns a copy made under the lock, because searchUser may replace the key while a search is
    // running.
    return m_latestKey;
}

void CBusUser::searchUser(const std::wstring& key)
{
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_latestKey = key;
    }
    // The task gets no key of its own: runSearch reads the latest one when it starts.
    m_searches.run(&searchTask, this, nullptr);
}

void CBusUser::runSearch()
{
    // Kept for the whole run and compared again after the server has answered. If "an" was asked
    // and the key has become "ann" meanwhile, the results for "an" are dropped.
    const std::wstring key = latestKey();
    QJsonObject envelope = makeEnvelope(ActionCode::searchUser);
    envelope.insert(QStringLiteral("data"),
        QJsonObject{{QStringLiteral("key"), QString::fromStdWString(key)}, {QStringLiteral("all"), false},
            {QStringLiteral("limit"), kUserSearchLimit}});
    std::wstring text;
    QJsonObject reply;
    // When ask fails, the reply stays an empty object and goes through the same checkedReply as a
    // real one.
    if (m_connection && m_connection->ask(jsonToWString(envelope), text))
        reply = parseJsonObject(text);
    // A newer search is running, or the key was empty: nothing to report.
    if (key.empty() || key != latestKey() || m_searches.stopRequested())
        return;
    const ReplyCheck check = checkedReply(reply);
    if (!check) {
        postUi(UiNotifyModule::UserSearch, UiNotifyResult::Failed, key, check.error);
        return;
    }
    CDataList results;
    QJsonArray listed;
    check.list("list", listed);
    // 1. Users, from the server only.
    for (const QJsonValue& element : listed) {
        CUser user;
        userFromJson(element.toObject(), &user);
        CSession conversation;
        sessionFromUser(user, conversation);
        conversation.desc = positionsText(user);
        results.add(&conversation);
        // Queued for run() to save later, so that the results needn't wait for the store.
        m_fetched.add(&user);
    }
    CDataCenter* store = check.store;
    std::list<CSession*> recent;
    if (store)
        store->recentSessions().search(key, recent);
    // 2. Recent group conversations.
    for (const CSession* conversation : recent) {
        if (conversation->belong == SessionGroup)
            results.add(conversation);
    }
    // 3. Stored groups not listed yet.
    std::list<CGroup*> groups;
    if (store)
        store->searchGroups(key, groups, 10);
    for (const CGroup* group : groups) {
        // A stored group that is also a recent conversation was already added in step 2 and keeps
        // that place, so it isn't listed twice.
        if (results.find(group->id))
            continue;
        CSession conversation;
        sessionFromGroup(*group, conversation);
        results.add(&conversation);
    }
    // 4. Recent application conversations.
    for (const CSession* conversation : recent) {
        if (conversation->belong == SessionAppRemind)
            results.add(conversation);
    }
    // The pointers filled in by the two store searches belong to this method, so both lists are
    // freed here; the early returns above come before either is filled.
    freeAll(groups);
    freeAll(recent);
    postUi(UiNotifyModule::UserSearch, UiNotifyResult::Succeeded, key, std::wstring(), &results);
    // Started after the results are posted; users still queued from an earlier search count too.
    if (m_fetched.size() > 0)
        start();
}

void CBusUser::run()
{
    CDataCenter* store = dataCenter();
    CUser user;
    // The stop is tested before a user is taken out, so a stop doesn't lose one that was removed
    // but not yet saved.
    while (!stopRequested() && m_fetched.takeFirst(&user)) {
        // Without a store the loop still empties the list and the users are dropped.
        if (store)
            store->saveUser(user);
        // Pauses between two saves, and a stop request ends the thread here with the remaining
        // users still queued.
        if (waitForStop(1))
            return;
    }
}
