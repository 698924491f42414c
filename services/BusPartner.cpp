#include "services/BusPartner.h"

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
