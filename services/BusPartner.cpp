/*
 * Asks the server for partner organisations and for the users of one of them, then passes the
 * answers to the interface. Both send methods name the user's own organisations in the request;
 * replies arrive in onResponse, which picks a handler by the reply's type. A handler checks the
 * reply, turns its "list" array into model objects and posts them in one notification, and users
 * are also saved in the local store.
 */
#include "services/BusPartner.h"

#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/Entrance.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"

#include <QJsonArray>

CBusPartner::CBusPartner(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusPartner::~CBusPartner()
{
    leaveBus();
}

void CBusPartner::socialCorp()
{
    sendRequest(ActionCode::socialCorp, QJsonObject{{QStringLiteral("corpId"), QString::fromStdWString(ownCorporations())}});
}

void CBusPartner::socialUser(const std::wstring& corpId)
{
    sendRequest(ActionCode::socialUser,
        QJsonObject{{QStringLiteral("corpId"), QString::fromStdWString(ownCorporations())},
            {QStringLiteral("id"), QString::fromStdWString(corpId)}});
}

bool CBusPartner::onResponse(const QJsonObject& reply)
{
    switch (actionFromName(reply.value(QStringLiteral("type")).toString())) {
    case ActionCode::socialCorp:
        onSocialCorp(reply);
        break;
    case ActionCode::socialUser:
        onSocialUser(reply);
        break;
    default:
        break;
    }
    // Also true for a type not handled here, so the result does not tell whether a handler ran.
    return true;
}

void CBusPartner::onSocialCorp(const QJsonObject& reply)
{
    const ReplyCheck check = checkedReply(reply);
    QJsonArray list;
    if (!check || !check.list("list", list))
        return;
    CDataList corporations;
    for (const QJsonValue& element : list) {
        const QJsonObject object = element.toObject();
        CEntrance entrance;
        // A missing or non-text field reads as an empty string; such an element is still listed.
        entrance.id = object.value(QStringLiteral("corpId")).toString().toStdWString();
        entrance.name = object.value(QStringLiteral("name")).toString().toStdWString();
        corporations.add(&entrance);
    }
    postUi(UiNotifyModule::PartnerCorpsLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(),
        &corporations);
}

void CBusPartner::onSocialUser(const QJsonObject& reply)
{
    const ReplyCheck check = checkedReply(reply);
    QJsonArray list;
    if (!check || !check.list("list", list))
        return;
    CDataCenter* store = check.store;
    CDataList users;
    for (const QJsonValue& element : list) {
        CUser user;
        userFromJson(element.toObject(), &user);
        // Without a store the users still reach the interface, just unsaved.
        if (store)
            store->saveUser(user);
        users.add(&user);
    }
    postUi(UiNotifyModule::PartnerUsersLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &users);
}
