#include "services/BusCircle.h"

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
