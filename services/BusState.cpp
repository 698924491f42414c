/*
 * Turns the server's presence messages into stored states and UI notifications. A "listOnline"
 * reply and each "status" push are read into CState records, handed to the data store's
 * updateState and then posted. The data store may be absent, and the notifications are posted all
 * the same.
 */
#include "services/BusState.h"

#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/State.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"

#include <QJsonArray>

CBusState::CBusState(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusState::~CBusState()
{
    // Must run here: once this body ends, the object is no longer a CBusState and its onResponse
    // and onRequest can't be reached.
    leaveBus();
}

void CBusState::listOnline()
{
    sendRequest(ActionCode::listOnline, QJsonObject{{QStringLiteral("corpId"), QString::fromStdWString(ownCorporations())}});
}

void CBusState::unsubscribe()
{
    sendRequest(ActionCode::unsubscribe, QJsonObject());
    // Cleared right after sending, without waiting for the reply, which onResponse ignores.
    if (CDataCenter* data = dataCenter())
        data->clearStates();
}

bool CBusState::onResponse(const QJsonObject& reply)
{
    // Replies to "unsubscribe" carry nothing to apply.
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::listOnline)
        onListOnline(reply);
    return true;
}

bool CBusState::onRequest(const QJsonObject& push)
{
    if (actionFromName(push.value(QStringLiteral("type")).toString()) == ActionCode::status)
        onStatus(push);
    return true;
}

void CBusState::onListOnline(const QJsonObject& reply)
{
    const ReplyCheck check = checkedReply(reply);
    QJsonArray list;
    // When checkedReply or list() refuses the reply, the stored states stay as they are and
    // nothing is posted.
    if (!check || !check.list("list", list))
        return;
    CDataCenter* store = check.store;
    CDataList received;
    for (const QJsonValue& element : list) {
        CState state;
        stateFromJson(element.toObject(), &state);
        if (store)
            store->updateState(state);
        received.add(&state);
    }
    postUi(UiNotifyModule::PresenceLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &received);
}

void CBusState::onStatus(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    CState state;
    stateFromJson(data.toObject(), &state);
    if (CDataCenter* store = dataCenter())
        store->updateState(state);
    // The record as received, even when the store kept a newer one.
    postUi(UiNotifyModule::PresenceChanged, UiNotifyResult::Succeeded, state.id, std::wstring(), &state);
}
