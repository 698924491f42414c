#include "services/BusServerConfig.h"

#include "foundation/ClientConfigReader.h"
#include "foundation/FileUtil.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/LocalPaths.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"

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

bool CBusServerConfig::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::clientConfig)
        onClientConfigReply(reply);
    return true;
}

void CBusServerConfig::onClientConfigReply(const QJsonObject& reply)
{
    // The md5 is compared with the installed configuration's, not with the
    // request's.
    const ReplyCheck check = checkedReply(reply);
    if (!check || !check.store)
        return;
    CDataCenter* store = check.store;
    CModuleConfig& modules = store->localEnvironment().moduleConfig();
    ModuleConfigInfo copy = modules.get();
    const QJsonObject& data = check.data;
    if (data.value(QStringLiteral("md5")).toString().toStdWString() == copy.md5)
        return;
    // A cache that cannot be written only means the next start uses the
    // older file; the new configuration is installed all the same.
    const std::wstring cachePath = store->localEnvironment().paths().serverConfigCachePath;
    // The writer ends the text with a line end.
    if (!writeTextFile(cachePath, jsonToWString(data)))
        writeErrorLog(L"客户端配置", L"写入缓存文件失败");
    clientConfigFromJson(data, copy);
    modules.set(copy);
    postUi(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded, std::wstring(), std::wstring());
}
