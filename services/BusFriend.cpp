#include "services/BusFriend.h"
#include "model/JsonRead.h"
#include "services/JsonFields.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/UserConfig.h"
#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/Hello.h"
#include "model/RecentSessionList.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"

#include <QJsonArray>

#include <list>

CBusFriend::CBusFriend(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusFriend::~CBusFriend()
{
    leaveBus();
}

void CBusFriend::listFriend(const std::wstring& md5)
{
    sendRequest(ActionCode::listFriend, QJsonObject{{QStringLiteral("md5"), QString::fromStdWString(md5)}});
}

void CBusFriend::addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& greeting)
{
    (void)userName;
    sendRequest(ActionCode::addFriend,
        QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)},
            {QStringLiteral("message"), QString::fromStdWString(greeting)}});
}

void CBusFriend::acceptFriend(const std::wstring& mesSvrId)
{
    sendRequest(ActionCode::acceptFriend, QJsonObject{{QStringLiteral("id"), QString::fromStdWString(mesSvrId)}});
}

void CBusFriend::removeFriend(const std::wstring& userId)
{
    sendRequest(ActionCode::removeFriend, QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)}});
}


bool CBusFriend::onResponse(const QJsonObject& reply)
{
    switch (actionOf(reply)) {
    case ActionCode::listFriend:
        onListFriend(reply);
        break;
    case ActionCode::acceptFriend:
        onAcceptFriend(reply);
        break;
    case ActionCode::removeFriend:
        onRemoveFriend(reply);
        break;
    case ActionCode::addFriend: {
        // The request's answer comes later as an "acceptFriend" push; the
        // sender is told now that it went out, or why it did not.
        const std::wstring error = replyError(reply);
        if (error.empty())
            postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"添加好友", L"好友请求已发送，等待对方确认");
        else
            postUi(UiNotifyModule::Tip, UiNotifyResult::Failed, L"添加好友", L"好友请求发送失败，" + error);
        break;
    }
    default:
        // A reply to "refuseFriend" says nothing.
        break;
    }
    noteEventTime(reply);
    return true;
}

bool CBusFriend::onRequest(const QJsonObject& push)
{
    switch (actionOf(push)) {
    case ActionCode::addFriend:
        onFriendRequest(push);
        break;
    case ActionCode::acceptFriend:
        onFriendAccepted(push);
        break;
    case ActionCode::removeFriend:
        onFriendRemovedPush(push);
        break;
    default:
        break;
    }
    noteEventTime(push);
    return true;
}

void CBusFriend::onListFriend(const QJsonObject& reply)
{
    const ReplyCheck check = checkedReply(reply, QStringLiteral("md5"));
    if (!check || !check.store)
        return;
    CDataCenter* store = check.store;
    const std::wstring md5 = check.data.value(QStringLiteral("md5")).toString().toStdWString();
    QJsonArray listed;
    check.list("list", listed);
    CDataList friends;
    bool stored = store->beginTransaction();
    if (stored)
        stored = store->clearFriends();
    for (const QJsonValue& element : listed) {
        if (!stored)
            break;
        CUser user;
        userFromJson(element.toObject(), &user);
        stored = store->saveUser(user) && store->saveFriend(user.id);
        friends.add(&user);
    }
    if (stored)
        stored = store->commitTransaction();
    if (!stored) {
        // The md5 stays the old one, so the next request gets the list again.
        store->rollbackTransaction();
        writeErrorLog(L"好友列表", L"保存好友列表失败");
        return;
    }
    // Saved only now that the list it names is committed.
    store->localEnvironment().userConfig().update([&](CUserSettings& settings) { settings.friendsMd5 = md5; });
    settleAcceptedRequests(*store, friends);
    postUi(UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &friends);
}

void CBusFriend::settleAcceptedRequests(CDataCenter& store, const CDataList& friends)
{
    // The list is this reply's own: no other thread sees it.
    std::list<CHello*> hellos;
    store.selectHellos(hellos);
    for (CHello* hello : hellos) {
        if (hello->status == 0 && friends.find(hello->targetId) && store.updateHelloStatus(hello->targetId, 1)) {
            hello->status = 1;
            postUi(UiNotifyModule::FriendAccepted, UiNotifyResult::Succeeded, hello->targetId, std::wstring(), hello);
        }
        delete hello;
    }
}

void CBusFriend::onAcceptFriend(const QJsonObject& reply)
{
    CMessageQueue* queue = messageQueue();
    if (!queue)
        return;
    const QJsonObject request = queue->findRequest(textOf(reply, "id"));
    if (request.isEmpty()) {
        // An answer after the request timed out (reported as failed): the
        // server may have made the friend after all. Its list says, and
        // settles the request's row.
        if (replyError(reply).empty())
            listFriend(std::wstring());
        return;
    }
    const std::wstring mesSvrId = textOf(request.value(QStringLiteral("data")).toObject(), "id");
    CDataCenter* store = dataCenter();
    CHello hello;
    if (!store || mesSvrId.empty() || !store->getHello(mesSvrId, hello))
        return;
    const std::wstring error = replyError(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::FriendAccepted, UiNotifyResult::Failed, hello.targetId, error, &hello);
        postUi(UiNotifyModule::Tip, UiNotifyResult::Failed, L"同意好友请求", error);
        return;
    }
    hello.status = 1;
    store->updateHelloStatus(hello.targetId, 1);
    postUi(UiNotifyModule::FriendAccepted, UiNotifyResult::Succeeded, hello.targetId, std::wstring(), &hello);
    listFriend(std::wstring());
}

void CBusFriend::onRemoveFriend(const QJsonObject& reply)
{
    std::wstring userId;
    if (CMessageQueue* queue = messageQueue())
        userId = textOf(queue->findRequest(textOf(reply, "id")).value(QStringLiteral("data")).toObject(), "userId");
    const std::wstring error = replyError(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::FriendRemoved, UiNotifyResult::Failed, userId, error);
        return;
    }
    if (CDataCenter* store = dataCenter())
        store->deleteFriend(userId);
    postUi(UiNotifyModule::FriendRemoved, UiNotifyResult::Succeeded, userId, std::wstring());
    listFriend(std::wstring());
}

void CBusFriend::onFriendRequest(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    CHello hello;
    friendRequestFromJson(data.toObject(), &hello);
    if (CDataCenter* store = dataCenter()) {
        store->saveHello(hello);
        store->localEnvironment().userConfig().update([](CUserSettings& settings) { settings.existNewFriend = true; });
    }
    postUi(UiNotifyModule::FriendRequest, UiNotifyResult::Succeeded, hello.targetId, std::wstring(), &hello);
}

void CBusFriend::onFriendAccepted(const QJsonObject& push)
{
    // The new friend arrives with the list.
    if (push.value(QStringLiteral("data")).isObject())
        listFriend(std::wstring());
}

void CBusFriend::onFriendRemovedPush(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const std::wstring userId = textOf(data.toObject(), "userId");
    if (CDataCenter* store = dataCenter())
        store->deleteFriend(userId);
    postUi(UiNotifyModule::FriendRemoved, UiNotifyResult::Succeeded, userId, std::wstring());
    listFriend(std::wstring());
}

void CBusFriend::noteEventTime(const QJsonObject& object)
{
    const QString type = object.value(QStringLiteral("type")).toString().toLower();
    if (!type.contains(QLatin1String("friend")) && !type.contains(QLatin1String("group")))
        return;
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!data.isObject() || data.toObject().isEmpty())
        return;
    const auto time = JsonRead::truncateToInt64(data.toObject().value(QStringLiteral("time")).toDouble());
    // Held while the message service is catching up after login.
    if (CDataCenter* store = dataCenter())
        store->recentSessions().moveLastTime(time, true);
}
