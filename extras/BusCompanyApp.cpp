#include "extras/BusCompanyApp.h"

#include "foundation/StringUtil.h"
#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "model/App.h"
#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/LoginSettings.h"
#include "foundation/LocalEnvironment.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "network/http/HttpApi.h"
#include "network/http/HttpClient.h"
#include "services/MonotonicClock.h"
#include "services/ServiceBase.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace {

const wchar_t kListPath[] = L"api/v2/company_app/list_apps_by_category";

// The logged-in state the address builder needs, read from the data centre.
class CDataCenterRestContext : public IRestContext
{
public:
    explicit CDataCenterRestContext(CDataCenter* data)
        : m_data(data)
    {
    }
    std::wstring appUrl() const override { return m_data ? m_data->loginSettings().appUrl : std::wstring(); }
    std::wstring ticket() const override { return m_data ? m_data->ticket() : std::wstring(); }
    std::wstring deviceId() const override { return m_data ? m_data->localEnvironment().deviceInfo().deviceId : std::wstring(); }
    std::wstring cloudHost() const override { return {}; }
    int cloudPort() const override { return 0; }
    std::wstring cloudAccessToken() const override { return {}; }

private:
    CDataCenter* m_data;
};

} // namespace

CBusCompanyApp::CBusCompanyApp()
    : m_tasks("velta-apps")
{
}

CBusCompanyApp::~CBusCompanyApp()
{
    stop();
}

void CBusCompanyApp::setClock(const IMonotonicClock* clock)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clock = clock;
        ++m_clockChanges;
    }
    // A sleeping poll loop reads the time again.
    m_wake.notify_all();
}

qint64 CBusCompanyApp::now() const
{
    const IMonotonicClock* clock = m_clock;
    return clock ? clock->nowMs() : steadyClock().nowMs();
}

void CBusCompanyApp::requestAppList(const std::wstring& departmentId)
{
    runTask(LoadList, departmentId);
}

void CBusCompanyApp::clearUnread(const std::wstring& appId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    CApp app;
    if (!data->appCache().getData(appId, &app))
        return;
    app.unreadCount = 0;
    updateAppUnread(app);
    runTask(app.cleanUnreadUrl.empty() ? PollApp : MarkRead, appId);
}

void CBusCompanyApp::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
    m_tasks.stop();
}

void CBusCompanyApp::runTask(int kind, const std::wstring& argument)
{
    m_stop.store(false);
    m_tasks.run(&CBusCompanyApp::taskMain, this, new CompanyAppTask{this, kind, argument});
}

void CBusCompanyApp::taskMain(void* owner, void* task)
{
    auto* self = static_cast<CBusCompanyApp*>(owner);
    auto* record = static_cast<CompanyAppTask*>(task);
    switch (record->kind) {
    case LoadList:
        self->loadAppList(record->argument);
        break;
    case PollApp:
        self->pollApp(record->argument);
        break;
    case MarkRead:
        self->markRead(record->argument);
        break;
    default:
        break;
    }
    delete record;
}

std::wstring CBusCompanyApp::fetch(const std::wstring& url, const std::wstring& loggedUrl, QJsonObject& reply,
    CHttpSession* session)
{
    CHttpClient client;
    client.setSession(session);
    client.setCancelToken(&m_stop);
    client.setLoggedUrl(loggedUrl);
    std::wstring body;
    const int code = client.get(url, body);
    reply = code == 0 ? parseJsonObject(body) : QJsonObject();
    const std::wstring error = CHttpApi::checkData(code, reply);
    // The poll loop asks every application every half minute all day long:
    // its good replies are logged by their size, not written out each time,
    // and a bad one (or the list's) by its size and a short beginning, so a
    // server that keeps failing, or answers without end, adds a short line.
    const std::string utf8 = QString::fromStdWString(body).toStdString();
    const QString logged = session && error.empty() ? QStringLiteral("%1 字节").arg(utf8.size())
                                                    : QString::fromStdString(peerReplyForLog(utf8));
    writeLogQ(QStringLiteral("请求"), redactSecrets(QString::fromStdWString(loggedUrl)) + QStringLiteral(" code：")
            + QString::number(code) + QStringLiteral(" 返回：") + logged);
    return error;
}

void CBusCompanyApp::loadAppList(const std::wstring& departmentId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    const CDataCenterRestContext context(data);
    const std::wstring url = CHttpApi(&context).ticketUrlQuery(kListPath, departmentId);
    QJsonObject reply;
    const std::wstring error = fetch(url, std::wstring(kListPath) + L"?refDeptId=" + departmentId, reply);
    if (m_stop.load())
        return;
    if (!error.empty()) {
        CServiceBase::postUi(UiNotifyModule::AppListLoaded, UiNotifyResult::Failed, std::wstring(),
            L"获取应用列表错误，" + error);
        return;
    }

    CDataList result;
    data->appCache().clear();
    const QJsonArray categories = reply.value(QStringLiteral("data")).toObject()
                                      .value(QStringLiteral("companyApp")).toArray();
    for (const QJsonValue& category : categories) {
        for (const QJsonValue& entry : category.toObject().value(QStringLiteral("appList")).toArray()) {
            CApp app;
            appListFromJson(entry.toObject(), &app);
            result.add(&app);
            data->saveApp(app);
        }
    }
    CServiceBase::postUi(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(),
        &result);

    // One loop serves every list: a later list only refills the cache the
    // running loop reads.
    if (!m_polling.exchange(true)) {
        pollLoop();
        m_polling.store(false);
    }
}

void CBusCompanyApp::pollLoop()
{
    // The polls ask the same servers every pass: they keep their connections
    // and TLS sessions instead of a full handshake per application and pass.
    CHttpSession session;
    while (!m_stop.load()) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const qint64 current = now();
            if (m_lastPassMs >= 0 && current - m_lastPassMs < kPollIntervalMs) {
                // Between passes the loop sleeps until the next one is due,
                // not in short steps; a stop or a clock set meanwhile wakes
                // it sooner.
                const unsigned seen = m_clockChanges;
                m_wake.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs - (current - m_lastPassMs)),
                    [this, seen] { return m_stop.load() || m_clockChanges != seen; });
                continue;
            }
            m_lastPassMs = current;
        }
        pollPass(&session);
    }
}

void CBusCompanyApp::pollPass(CHttpSession* session)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    CDataList apps;
    apps.copyItems(data->appCache());
    for (const CDataBase* item : apps.items) {
        if (m_stop.load())
            return;
        pollUnread(*static_cast<const CApp*>(item), session);
    }
}

void CBusCompanyApp::pollUnread(const CApp& app, CHttpSession* session)
{
    CDataCenter* data = dataCenter();
    if (!data || app.unreadUrl.empty())
        return;
    QJsonObject reply;
    const std::wstring url = data->expandAppUrl(app.unreadUrl, std::wstring());
    if (!fetch(url, app.unreadUrl, reply, session).empty() || m_stop.load())
        return;
    const QJsonObject result = reply.value(QStringLiteral("data")).toObject();
    if (!result.value(QStringLiteral("success")).toBool(false))
        return;
    const int count = result.value(QStringLiteral("result")).toInt(0);
    // The cache may have changed while the request ran: compare with what it
    // holds now, and publish a copy of that.
    CApp current;
    if (!data->appCache().getData(app.id, &current))
        current.copy(app);
    if (count == current.unreadCount)
        return;
    current.unreadCount = count;
    updateAppUnread(current);
}

void CBusCompanyApp::pollApp(const std::wstring& appId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    CApp app;
    if (data->getApp(appId, app)) {
        // The table keeps no unread address; the cache does.
        CApp cached;
        if (data->appCache().getData(appId, &cached))
            app.unreadUrl = cached.unreadUrl;
        pollUnread(app, nullptr);
    }
}

void CBusCompanyApp::markRead(const std::wstring& appId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    CApp app;
    if (!data->appCache().getData(appId, &app) || app.cleanUnreadUrl.empty())
        return;
    QJsonObject reply;
    const std::wstring url = data->expandAppUrl(app.cleanUnreadUrl, std::wstring());
    if (!fetch(url, app.cleanUnreadUrl, reply).empty() || m_stop.load())
        return;
    app.unreadCount = 0;
    updateAppUnread(app);
}

void CBusCompanyApp::updateAppUnread(const CApp& app)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    data->appCache().add(&app);
    CServiceBase::postUi(UiNotifyModule::AppChanged, UiNotifyResult::Succeeded, app.id, std::wstring(), &app);
    CServiceBase::postUi(UiNotifyModule::AppUnread, UiNotifyResult::Succeeded,
        std::to_wstring(data->appUnreadCount()), std::wstring());
}
