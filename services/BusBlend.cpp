#include "services/BusBlend.h"

#include "model/QuickReply.h"
#include "model/store/DataCenter.h"

CBusBlend::CBusBlend(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusBlend::~CBusBlend()
{
    leaveBus();
}

void CBusBlend::requestQuickReplies()
{
    CQuickReply local;
    if (CDataCenter* data = dataCenter())
        data->loadQuickReplies(local);
    sendRequest(ActionCode::quickReply, QJsonObject{{QStringLiteral("md5"), QString::fromStdWString(local.md5)}});
}

void CBusBlend::setQuickReply(const QStringList& phrases)
{
    sendRequest(ActionCode::setQuickReply, QJsonObject{{QStringLiteral("values"), phrases.join(QLatin1Char('|'))}});
}

bool CBusBlend::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::login)
        onLoginReply(reply);
    return true;
}

void CBusBlend::onLoginReply(const QJsonObject& reply)
{
    if (isAppliedLoginReply(reply))
        requestQuickReplies();
}
