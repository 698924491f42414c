#include "files/BusCloudFile.h"

#include "network/UiNotify.h"
#include "services/ServiceBase.h"

CBusCloudFile::CBusCloudFile(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusCloudFile::~CBusCloudFile()
{
    leaveBus();
}

void CBusCloudFile::listGroupFiles(const std::wstring& groupId)
{
    sendRequest(ActionCode::listGroupFile,
        QJsonObject{{QStringLiteral("groupId"), QString::fromStdWString(groupId)}, {QStringLiteral("start"), 0},
            {QStringLiteral("limit"), 1000}});
}

void CBusCloudFile::removeFile(const std::wstring& fileId)
{
    logUnavailable("CBusCloudFile::removeFile");
    postUi(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Failed, fileId, kUnavailableText);
}
