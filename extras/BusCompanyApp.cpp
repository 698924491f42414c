#include "extras/BusCompanyApp.h"

#include "model/App.h"
#include "model/DataList.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "services/ServiceBase.h"

CBusCompanyApp::CBusCompanyApp()
    : m_tasks("velta-apps")
{
}

CBusCompanyApp::~CBusCompanyApp()
{
    stop();
}

void CBusCompanyApp::requestAppList(const std::wstring& departmentId)
{
    (void)departmentId;
    m_stop.store(false);
    CServiceBase::logUnavailable("CBusCompanyApp::requestAppList");
}

void CBusCompanyApp::clearUnread(const std::wstring& appId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    CApp app;
    bool found = false;
    {
        CDataList& cache = data->appCache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (CDataBase* item = cache.find(appId)) {
            static_cast<CApp*>(item)->unreadCount = 0;
            app.copy(*item);
            found = true;
        }
    }
    if (found)
        CServiceBase::postUi(UiNotifyModule::AppChanged, UiNotifyResult::Succeeded, appId, std::wstring(), &app);
    // Telling the application's server comes with the application tasks.
    CServiceBase::logUnavailable("CBusCompanyApp::clearUnread (mark read on the server)");
}

void CBusCompanyApp::stop()
{
    m_stop.store(true);
    m_tasks.stop();
}
