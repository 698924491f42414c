#include "services/BusServerConfig.h"

#include "foundation/LocalEnvironment.h"
#include "model/store/DataCenter.h"

CBusServerConfig::CBusServerConfig(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusServerConfig::~CBusServerConfig()
{
    leaveBus();
}

void CBusServerConfig::requestClientConfig()
{
    std::wstring md5;
    if (CDataCenter* data = dataCenter())
        md5 = data->localEnvironment().moduleConfig().get().md5;
    sendRequest(ActionCode::clientConfig,
        QJsonObject{{QStringLiteral("terminal"), QStringLiteral("pc")}, {QStringLiteral("md5"), QString::fromStdWString(md5)}});
}
