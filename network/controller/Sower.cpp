// The controller's own machinery: building the core, the history worker and
// the end of the program.
#include "network/controller/Sower.h"

#include "extras/UpdateVersion.h"
#include "files/BusFile.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "model/DataList.h"
#include "model/Message.h"
#include "model/SessionType.h"
#include "model/store/DataCenter.h"
#include "network/BusinessObserverManager.h"
#include "network/Communication.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "network/controller/BusFacade.h"
#include "network/controller/BusLogin.h"
#include "platform/DesktopToken.h"
#include "platform/PlatformLayer.h"
#include "network/controller/RequestMessageInfo.h"
#include "network/http/TransferObserverManager.h"
#include "services/BusMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace {

// Created before main runs, never destroyed: windows and services may reach
// it until the very end of the process.
CSower* const g_sower = new CSower;

} // namespace

CSower* sower()
{
    return g_sower;
}

CSower::CSower()
    : CThread("velta-history")
{
}

CSower::~CSower()
{
    shutdown();
    destroyCore();
}

bool CSower::init(const CSowerOptions& options)
{
    if (m_bus)
        return false;
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());

    // The desktop's services (secret store, autostart, file opening) before
    // anything asks for them.
    installPlatformServices();

    // The data centre first: its local environment reads the built-in
    // configuration, lays out the folders and loads the global settings.
    m_data = new CDataCenter(std::make_unique<CLocalEnvironment>(options.environment));
    setDataCenter(m_data);
    m_data->installModelContext();
    const CLocalPaths paths = m_data->localEnvironment().paths();
    processLevelLog().setLogDir(paths.logDir);
    const CGlobalConfigValues settings = m_data->localEnvironment().globalConfig().values();
    setLogDayLimit(static_cast<std::uint64_t>(settings.logDayLimitMiB) * 1024 * 1024);
    if (settings.logVerbose)
        setVerboseDebugOutput(true);
    setTempDirPath(paths.tempDir);
    m_data->setStoreProblemHandler([](const QString& message) {
        if (CUIObserverManager* ui = CUIObserverManager::current())
            ui->notify(UiNotifyModule::StoreNotice, UiNotifyResult::Failed, L"本地聊天记录", message.toStdWString(),
                nullptr);
    });
    m_deployment.load(options.deploymentFile.isEmpty()
            ? QDir(QString::fromStdWString(paths.rootDir)).filePath(QLatin1String(CDeploymentSettings::kFileName))
            : options.deploymentFile);

    // Services register with the bus as they are built, and both
    // notification buses must live on this (GUI) thread before any service
    // may post to them: so the buses, the connection and the queue come
    // before the facade.
    m_bus = new CBusinessObserverManager;
    m_connection = new CCommunication(m_bus);
    m_queue = new CMessageQueue(m_connection);
    m_bus->setMessageQueue(m_queue);
    m_ui = new CUIObserverManager;
    m_transfers = new CTransferObserverManager;
    m_facade = new CBusFacade(CFacadeParts{m_bus, m_connection, m_queue});
    applyDeploymentOverrides();

    m_facade->login->setGuardDirectory(QString::fromStdWString(paths.rootDir));
    m_facade->login->setDesktopTokenSource(
        std::make_unique<CDBusDesktopTokenSource>(m_deployment.desktopTokenService()));
    return true;
}

void CSower::applyDeploymentOverrides()
{
    const CDeploymentOverrides overrides = m_deployment.overrides();
    if (overrides.windowsShare >= 0)
        m_data->localEnvironment().setWindowsShare(overrides.windowsShare == 1);
    if (!m_facade->updateVersion)
        return;
    CUpdateSettings update = m_facade->updateVersion->settings();
    const bool pinned = !overrides.signerSerial.isEmpty() || !overrides.signerSha256.isEmpty();
    if (pinned) {
        // The pins name one certificate: both come from the same place.
        update.signerSerial = overrides.signerSerial;
        update.signerSha256 = overrides.signerSha256;
    }
    if (!overrides.caFile.isEmpty())
        update.caFile = overrides.caFile;
    if (pinned || !overrides.caFile.isEmpty())
        m_facade->updateVersion->setSettings(update);
}

void CSower::shutdown()
{
    // First what starts work (history, login, services), then the reader
    // (no more posts), the dispatcher (no more pushes from handlers), the
    // watch and the writer. Side-channel requests (history pulls on the
    // history worker and on the dispatcher, user searches) are cancelled
    // first, so quitting never waits on the network.
    if (m_connection)
        m_connection->cancelSideChannel();
    CThread::shutdown();
    if (m_facade)
        m_facade->shutdown();
    if (m_connection)
        m_connection->shutdown();
    if (m_bus)
        m_bus->shutdown();
    // Pushed messages held for a batch that the stopped dispatcher did not
    // end are stored now.
    if (m_facade && m_facade->message)
        m_facade->message->flushReceived();
    if (m_queue)
        m_queue->shutdown();
}

void CSower::closeStore()
{
    if (m_data)
        m_data->closeDatabase();
}

void CSower::destroyCore()
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        for (RequestMessageInfo* request : m_historyQueue)
            delete request;
        m_historyQueue.clear();
    }
    delete m_facade;
    m_facade = nullptr;
    delete m_transfers;
    m_transfers = nullptr;
    delete m_ui;
    m_ui = nullptr;
    delete m_queue;
    m_queue = nullptr;
    delete m_connection;
    m_connection = nullptr;
    delete m_bus;
    m_bus = nullptr;
    if (m_data) {
        // The log folder belongs to this core's data root.
        if (processLevelLog().logDir() == m_data->localEnvironment().paths().logDir)
            processLevelLog().setLogDir(std::wstring());
        delete m_data;
        m_data = nullptr;
    }
}

CLocalEnvironment* CSower::localEnvironment()
{
    return m_data ? &m_data->localEnvironment() : nullptr;
}

void CSower::setTokenCertificateReader(TokenCertificateReader reader)
{
    m_tokenReader = std::move(reader);
}

void CSower::cancelAllTransfers()
{
    if (m_facade)
        m_facade->file->cancelAll();
}

void CSower::clearLoginGuard()
{
    if (m_facade)
        m_facade->login->clearLoginGuard();
}

// ---- history worker -----------------------------------------------------------

bool CSower::queueHistoryRequest(const std::wstring& conversationId, const std::wstring& messageId,
    SessionType kind)
{
    pushRequest(new RequestMessageInfo(conversationId, messageId, kind));
    start();
    return true;
}

bool CSower::searchMessages(const std::wstring& conversationId, SessionType kind, const std::wstring& keyword,
    int limit)
{
    auto* request = new RequestMessageInfo(conversationId, std::wstring(), kind);
    request->search = true;
    request->keyword = keyword;
    request->limit = limit;
    pushRequest(request);
    start();
    return true;
}

void CSower::runSearch(const RequestMessageInfo& request)
{
    // The search scans the conversation's attachment texts, so it runs here
    // rather than on the GUI thread.
    // Succeeded with an empty list when nothing matched; failed only when no
    // store is open.
    std::list<CMessage*> hits;
    const bool ok = m_data != nullptr;
    if (ok)
        m_data->searchMessages(hits, request.conversationId, request.keyword, request.limit);
    // The hits are rows of one chat table keyed by message id, so their ids
    // are distinct: the list takes them as they are (add() would compare each
    // one with every earlier hit, and a search may return 99,999 of them).
    CDataList list;
    for (CMessage* message : hits)
        list.append(message);
    hits.clear();
    if (m_ui)
        m_ui->notify(UiNotifyModule::MessageSearch, ok ? UiNotifyResult::Succeeded : UiNotifyResult::Failed,
            request.conversationId, request.keyword, &list);
}

void CSower::pushRequest(RequestMessageInfo* request)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_historyQueue.push_back(request);
}

bool CSower::popRequest(RequestMessageInfo& out)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_historyQueue.empty())
        return false;
    RequestMessageInfo* first = m_historyQueue.front();
    m_historyQueue.pop_front();
    out.copy(*first);
    delete first;
    return true;
}

void CSower::run()
{
    RequestMessageInfo request;
    while (!stopRequested() && popRequest(request)) {
        if (request.search) {
            runSearch(request);
            continue;
        }
        if (request.kind != SessionAppRemind) {
            if (m_facade)
                m_facade->message->loadHistory(request.conversationId, request.kind, request.messageId);
            continue;
        }
        // Application reminders have no server history: a page of the stored
        // ones, older than the anchor (the newest ones for an empty anchor).
        std::list<CMessage*> messages;
        if (m_data)
            m_data->getMessagesBefore(request.conversationId, request.messageId, SessionAppRemind,
                kLocalHistoryLimit, messages);
        CDataList page;
        for (CMessage* message : messages)
            page.append(message);
        messages.clear();
        if (m_ui)
            m_ui->notify(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, request.conversationId,
                std::wstring(), &page);
    }
}
