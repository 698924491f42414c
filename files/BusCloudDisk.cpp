#include "files/BusCloudDisk.h"

#include "network/UiNotify.h"
#include "services/ServiceBase.h"

CBusCloudDisk::CBusCloudDisk()
    : m_tasks("velta-cloud")
{
}

CBusCloudDisk::~CBusCloudDisk()
{
    m_tasks.stop();
}

std::wstring CBusCloudDisk::accessToken(bool refresh)
{
    if (refresh) {
        CServiceBase::logUnavailable("CBusCloudDisk::accessToken (sign-in)");
        return std::wstring();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rootPath;
}

void CBusCloudDisk::listAuthorization(const std::wstring&, int)
{
    CServiceBase::logUnavailable("CBusCloudDisk::listAuthorization");
    CServiceBase::postUi(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Failed, std::wstring(),
        std::wstring(L"获取共享用户列表失败，") + kUnavailableText);
}

void CBusCloudDisk::addAuthorization(const std::wstring&, const std::wstring&, const std::wstring&, int)
{
    CServiceBase::logUnavailable("CBusCloudDisk::addAuthorization");
    CServiceBase::postUi(UiNotifyModule::CloudRightsAdded, UiNotifyResult::Failed, std::wstring(), kUnavailableText);
}

void CBusCloudDisk::deleteAuthorization(const std::wstring&)
{
    CServiceBase::logUnavailable("CBusCloudDisk::deleteAuthorization");
    CServiceBase::postUi(UiNotifyModule::CloudRightsRemoved, UiNotifyResult::Failed, std::wstring(), kUnavailableText);
}

void CBusCloudDisk::search(const std::wstring&, const std::wstring&, int)
{
    CServiceBase::logUnavailable("CBusCloudDisk::search");
    CServiceBase::postUi(UiNotifyModule::CloudSearch, UiNotifyResult::Failed, std::wstring(), kUnavailableText);
}

void CBusCloudDisk::stop()
{
    m_tasks.stop();
}
