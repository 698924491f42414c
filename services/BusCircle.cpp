#include "services/BusCircle.h"

#include "model/CircleMessage.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"

#include <functional>

namespace {

// Changes the data centre's counters; false without a data centre.
bool changeCounters(const std::function<void(CCircleMessage&)>& change)
{
    CDataCenter* store = dataCenter();
    if (!store)
        return false;
    store->changeCircleMessage(change);
    return true;
}

std::int32_t intOf(const QJsonObject& object, const char* key)
{
    return static_cast<std::int32_t>(object.value(QLatin1String(key)).toDouble());
}

} // namespace

CBusCircle::CBusCircle(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusCircle::~CBusCircle()
{
    leaveBus();
}

void CBusCircle::requestCircle()
{
    sendRequest(ActionCode::circle, QJsonObject(), false);
}

bool CBusCircle::onResponse(const QJsonObject& reply)
{
    // A "login" reply is recognised and passes by.
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::circle)
        onCircleReply(reply);
    return true;
}

bool CBusCircle::onRequest(const QJsonObject& push)
{
    switch (actionFromName(push.value(QStringLiteral("type")).toString())) {
    case ActionCode::circleNews:
        onCircleNewsPush(push);
        break;
    case ActionCode::circleMyNews:
        onCircleMyNewsPush(push);
        break;
    case ActionCode::circleMyMessage:
        onCircleMessagePush(push);
        break;
    default:
        break;
    }
    return true;
}

void CBusCircle::onCircleReply(const QJsonObject& reply)
{
    if (!replyError(reply).empty())
        return;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    if (changeCounters([&](CCircleMessage& counters) {
            counters.update = data.value(QStringLiteral("update")).toBool(false) ? 1 : 0;
            counters.news = intOf(data, "news");
            counters.message = intOf(data, "message");
        }))
        postCounters();
}

void CBusCircle::onCircleNewsPush(const QJsonObject& push)
{
    (void)push;
    if (changeCounters([](CCircleMessage& counters) { counters.update = 1; }))
        postCounters();
}

void CBusCircle::onCircleMyNewsPush(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    if (changeCounters([&](CCircleMessage& counters) { counters.news = intOf(data.toObject(), "unread"); }))
        postCounters();
}

void CBusCircle::onCircleMessagePush(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    if (changeCounters([&](CCircleMessage& counters) { counters.message = intOf(data.toObject(), "unread"); }))
        postCounters();
}

void CBusCircle::postCounters()
{
    if (CDataCenter* store = dataCenter()) {
        const CCircleMessage counters = store->circleMessage();
        postUi(UiNotifyModule::CircleCounters, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &counters);
    }
}
