#include "services/BusState.h"

#include "model/store/DataCenter.h"

CBusState::CBusState(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusState::~CBusState()
{
    leaveBus();
}

void CBusState::listOnline()
{
    sendRequest(ActionCode::listOnline, QJsonObject{{QStringLiteral("corpId"), QString::fromStdWString(ownCorporations())}});
}

void CBusState::unsubscribe()
{
    sendRequest(ActionCode::unsubscribe, QJsonObject());
    if (CDataCenter* data = dataCenter())
        data->clearStates();
}
