#include "network/controller/BusLogin.h"

#include "files/BusCloudDisk.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/UrlUtil.h"
#include "model/EntityJson.h"
#include "model/JsonRead.h"
#include "model/LoginSettings.h"
#include "model/RecentSessionList.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/Communication.h"
#include "network/MessageQueue.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "network/http/HttpSettings.h"
#include "platform/DesktopToken.h"
#include "network/http/ServerList.h"
#include "services/BusGroup.h"
#include "services/BusPhoto.h"
#include "services/BusServerConfig.h"
#include "services/BusStructure.h"

#include <algorithm>
#include <utility>

const wchar_t* const kLoginFailedTitle = L"登录失败";

namespace {

const wchar_t kConnectFailed[] = L"连接服务器失败！";
const wchar_t kKeyFailed[] = L"请求登录数据失败！";
const wchar_t kNoTicket[] = L"获取ticket失败！";
const wchar_t kKicked[] = L"您的帐号在已在其它地方登录被迫下线!";
const wchar_t kNoUser[] = L"登录失败，服务器返回的用户数据错误！";

void post(int module, int result, const std::wstring& text = std::wstring(), const std::wstring& text2 = std::wstring(),
    const CDataBase* payload = nullptr)
{
    if (CUIObserverManager* ui = CUIObserverManager::current())
        ui->notify(module, result, text, text2, payload);
}

std::wstring duplicateText(const std::wstring& loginId)
{
    return loginId.empty() ? std::wstring(L"你已登录不能重复登录！") : L"你已登录" + loginId + L"，不能重复登录！";
}

// Overwrites the characters before letting the text go, so the password does
// not linger in freed memory.
void wipe(std::wstring& text)
{
    std::fill(text.begin(), text.end(), L'\0');
    text.clear();
}

// A server with a CA of its own is trusted through the settings file.
void trustConfiguredCa(const CGlobalConfig& global)
{
    const std::wstring caFile = global.caFile();
    if (!caFile.empty())
        CHttpSettings::setCaFile(QString::fromStdWString(caFile));
}

} // namespace

CBusLogin::CBusLogin(CBusinessObserverManager* bus, CCommunication* connection)
    : CBusinessBase(bus)
    , CThread("velta-login")
    , m_connection(connection)
{
}

CBusLogin::~CBusLogin()
{
    leaveBus();
    shutdown();
    wipePassword();
}

void CBusLogin::setPeers(const CLoginPeers& peers)
{
    m_peers = peers;
}

void CBusLogin::setDesktopTokenSource(std::unique_ptr<IDesktopTokenSource> source)
{
    m_tokenSource = std::move(source);
}

void CBusLogin::setGuardDirectory(const QString& directory)
{
    m_guard.setFallbackDirectory(directory);
}

void CBusLogin::setReconnectIntervalMs(int ms)
{
    m_intervalMs.store(ms);
}

int CBusLogin::reconnectPauseMs() const
{
    const int first = std::max(1, m_intervalMs.load());
    const int longest = first * kLongestReconnectIntervals;
    int pause = first;
    for (int i = m_failedAttempts.load(); i > 0 && pause < longest; --i)
        pause = std::min(longest, pause * 2);
    return pause;
}

std::wstring CBusLogin::loginId() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_loginId;
}

void CBusLogin::wipePassword()
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    wipe(m_password);
    m_rememberPassword = false;
}

// ---- entry points (GUI thread) ----------------------------------------------

void CBusLogin::prepare()
{
    // At once, on a worker of its own: a password typed by a password
    // manager, or pasted, comes within a few milliseconds of the window, and
    // the list (loopback, TLS included: 10-25 ms) is then already on its way.
    // An attempt that begins while the list is being asked for waits for
    // its answer; one that began before asks for itself (an attempt takes
    // the list only while it is being asked for, or while it is fresh).
    m_preparing.schedule(0, [this] {
        prepareServerListRequest();
        fetchServersAhead();
    });
    if (CDataCenter* data = dataCenter()) {
        const std::list<CRememberedUser> users = data->localEnvironment().globalConfig().users();
        if (!users.empty() && m_state.load() == LoginOffline && !m_attemptWanted.load())
            expectAccount(users.front().n);
    }
}

void CBusLogin::expectAccount(const std::wstring& loginId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    std::wstring userId;
    for (const CRememberedUser& user : data->localEnvironment().globalConfig().users()) {
        if (user.n == loginId) {
            userId = user.uid;
            break;
        }
    }
    data->expectAccount(userId);
    if (!userId.empty())
        m_accountAhead.schedule(0, [data] { data->prepareExpectedAccount(); });
}

void CBusLogin::fetchServersAhead()
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    const CGlobalConfig& global = data->localEnvironment().globalConfig();
    const std::wstring host = global.host();
    const int port = global.port();
    {
        std::lock_guard<std::mutex> lock(m_aheadMutex);
        // An attempt already asks for itself.
        if (m_ahead != Ahead::None || host.empty())
            return;
        m_ahead = Ahead::Asking;
    }
    trustConfiguredCa(global);
    CServerInfo messageServer;
    CServerInfo resourceServer;
    bool fatal = false;
    const std::wstring error =
        requestServerList(host, port, messageServer, resourceServer, fatal, &m_aheadCancelled);
    {
        std::lock_guard<std::mutex> lock(m_aheadMutex);
        m_ahead = Ahead::Ready;
        m_aheadHost = host;
        m_aheadPort = port;
        m_aheadMessageServer = messageServer;
        m_aheadResourceServer = resourceServer;
        m_aheadError = m_aheadCancelled.load() ? std::wstring(kConnectFailed) : error;
        m_aheadFatal = fatal;
        m_aheadAge.start();
    }
    m_aheadChanged.notify_all();
}

bool CBusLogin::takeServersAhead(const std::wstring& host, int port, CServerInfo& messageServer,
    CServerInfo& resourceServer, std::wstring& error, bool& fatal)
{
    std::unique_lock<std::mutex> lock(m_aheadMutex);
    const Ahead found = std::exchange(m_ahead, Ahead::Done);
    if (found == Ahead::None || found == Ahead::Done)
        return false;
    if (found == Ahead::Asking) {
        // Asked for this attempt's server just before it: its answer is the
        // attempt's, failure included. The request keeps to the limits of
        // every server list request, and a logout or the program's end cuts
        // it short.
        m_ahead = Ahead::Asking;
        m_aheadChanged.wait(lock, [this] { return m_ahead != Ahead::Asking; });
        m_ahead = Ahead::Done;
    } else if (!m_aheadError.empty() || m_aheadAge.elapsed() > kServersAheadFreshMs) {
        // A failure some time ago, or an old list: the attempt asks anew.
        return false;
    }
    if (host != m_aheadHost || port != m_aheadPort)
        return false;
    messageServer = m_aheadMessageServer;
    resourceServer = m_aheadResourceServer;
    error = m_aheadError;
    fatal = m_aheadFatal;
    return true;
}

void CBusLogin::start(const std::wstring& loginId, const std::wstring& password, bool rememberPassword)
{
    if (checkDuplicateLogin(loginId)) {
        post(UiNotifyModule::Login, UiNotifyResult::Failed, kLoginFailedTitle, duplicateText(loginId));
        return;
    }
    expectAccount(loginId);
    beginAttempt(loginId, password, true, rememberPassword);
}

void CBusLogin::loginWithToken(const std::wstring& token)
{
    if (checkDuplicateLogin(std::wstring())) {
        post(UiNotifyModule::Login, UiNotifyResult::Failed, kLoginFailedTitle, duplicateText(std::wstring()));
        return;
    }
    beginAttempt(L"token", L"-T" + token, false, false);
}

void CBusLogin::beginAttempt(const std::wstring& loginId, const std::wstring& password, bool rememberAccount,
    bool rememberPassword)
{
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        m_loginId = loginId;
        wipe(m_password);
        m_password = password;
        m_rememberAccount = rememberAccount;
        m_rememberPassword = rememberPassword;
    }
    {
        std::lock_guard<std::mutex> lock(m_applyMutex);
        m_reconnect.store(false);
        m_stopped.store(false);
        m_attemptWanted.store(true);
        m_failedAttempts.store(0);
    }
    CThread::start();
}

bool CBusLogin::checkDuplicateLogin(const std::wstring& loginId)
{
    std::wstring host;
    int port = 0;
    if (CDataCenter* data = dataCenter()) {
        const CGlobalConfig& global = data->localEnvironment().globalConfig();
        host = global.host();
        port = global.port();
    }
    m_guard.setKey(CLoginGuard::makeKey(QString::fromStdWString(loginId), QString::fromStdWString(host), port));
    return m_guard.isTaken();
}

void CBusLogin::logout()
{
    {
        std::lock_guard<std::mutex> lock(m_applyMutex);
        m_guard.release();
        m_reconnect.store(false);
        m_stopped.store(true);
        m_attemptWanted.store(false);
        // The session ends here, before its connection is closed below: the
        // loss of that connection may be handed on only once the next login
        // has begun, and is then none of that login's business.
        m_ownConnection.store(0);
        m_state.store(LoginOffline);
    }
    // A server list still asked for ahead ends now.
    m_aheadCancelled.store(true);
    const std::wstring name = loginId();
    CDataCenter* data = dataCenter();
    if (data && !name.empty()) {
        // The automatic login ends at once in the record, so the login window
        // offers no password; the stored one is forgotten after a change
        // still under way (one still waiting is replaced), else right here:
        // a logout is followed by a quit, whose thread stops the worker
        // without serving it, and a secret store that answers on that thread
        // (the desktop's) would hold the quit until it gave up, the password
        // still stored.
        CGlobalConfig& global = data->localEnvironment().globalConfig();
        global.endAutoLogin(name);
        if (isRemembering())
            m_remembering.schedule(0, [&global, name] { global.setUserPassword(name, std::wstring()); });
        else
            global.setUserPassword(name, std::wstring());
    }
    if (m_connection)
        m_connection->disconnect();
    CThread::stop();
    wipePassword();
    if (data)
        data->reset();
}

void CBusLogin::clearLoginGuard()
{
    m_guard.release();
}

std::wstring CBusLogin::fetchDesktopToken()
{
    return m_tokenSource ? m_tokenSource->fetchToken() : std::wstring();
}

void CBusLogin::shutdown()
{
    m_reconnect.store(false);
    m_stopped.store(true);
    m_attemptWanted.store(false);
    // Before the login thread is waited for: it may wait for this request.
    m_aheadCancelled.store(true);
    CThread::shutdown();
    // A keyring prompt may still be open: the main thread that would take its
    // answer has left its event loop, so the worker stops waiting for it
    // rather than hold the quit up to the secret store's time-out.
    if (CDataCenter* data = dataCenter())
        data->localEnvironment().globalConfig().stopWaitingForSecrets();
    m_remembering.shutdown();
    m_preparing.shutdown();
    // A store opened ahead of a login that never came is closed, unseen.
    m_accountAhead.shutdown();
    if (CDataCenter* data = dataCenter())
        data->dropPreparedAccount();
}

// ---- the login thread ---------------------------------------------------------

void CBusLogin::run()
{
    // One thread serves the first attempt and, once a login has succeeded,
    // the reconnect loop; the login reply restarts it in loop mode.
    if (m_attemptWanted.exchange(false))
        runLogin();
    while (m_reconnect.load() && !stopRequested()) {
        // While the connection holds there is nothing to do: sleep until it
        // is lost (onConnectFailed wakes this), then try again, each time
        // after a longer pause while the server stays away.
        if (waitForStopOr(-1, [this] { return m_state.load() == LoginOffline || !m_reconnect.load(); }))
            break;
        if (waitForStop(reconnectPauseMs()))
            break;
        if (!m_reconnect.load())
            break;
        if (m_state.load() == LoginOffline) {
            m_failedAttempts.fetch_add(1);
            runLogin();
        }
    }
}

void CBusLogin::runLogin()
{
    {
        // With the lock a lost connection is judged under: a loss of the
        // connection before this attempt is either judged before, or seen to
        // belong to another connection.
        std::lock_guard<std::mutex> lock(m_applyMutex);
        m_ownConnection.store(0);
        m_state.store(LoginConnecting);
    }
    post(UiNotifyModule::Login, UiNotifyResult::Started);

    CDataCenter* data = dataCenter();
    if (!data || !m_connection)
        return;
    const CGlobalConfig& global = data->localEnvironment().globalConfig();
    trustConfiguredCa(global);
    CServerInfo messageServer;
    CServerInfo resourceServer;
    bool fatal = false;
    // A logout, a fatal failure or the program's end sets stopped and waits
    // for this thread: the request must not hold them for its 5 tries of 20 s.
    const std::wstring host = global.host();
    const int port = global.port();
    std::wstring error;
    if (!takeServersAhead(host, port, messageServer, resourceServer, error, fatal))
        error = requestServerList(host, port, messageServer, resourceServer, fatal, &m_stopped);
    if (m_stopped.load()) {
        // Given up meanwhile: nothing is connected and nothing is reported.
        m_state.store(LoginOffline);
        return;
    }
    if (!error.empty()) {
        onConnectFailed(error);
        if (fatal) {
            // The server refuses this client outright: retrying cannot help.
            data->setTicket(std::wstring());
            m_reconnect.store(false);
            m_stopped.store(true);
            wipePassword();
            post(UiNotifyModule::LoginLost, UiNotifyResult::Failed, kLoginFailedTitle, error);
        }
        return;
    }
    m_connection->setHttpServer(messageServer.ip, messageServer.httpsPort);
    data->setServers(messageServer, resourceServer);
    writeLog(L"ConnServer", messageServer.ip);
    writeLog(L"ConnPort", std::to_wstring(messageServer.socketPort));
    // Only this thread connects, so the next connection is the one below;
    // taken before it starts, so that none of its notices comes too early.
    m_ownConnection.store(m_connection->connectGeneration() + 1);
    m_connection->connectServer(messageServer.ip, messageServer.socketPort);
}

// ---- the business dispatcher ----------------------------------------------------

bool CBusLogin::onResponse(const QJsonObject& reply)
{
    switch (actionFromName(reply.value(QStringLiteral("type")).toString())) {
    case ActionCode::encryptKey:
        onKeyReply(reply);
        break;
    case ActionCode::login:
        onLoginReply(reply);
        break;
    default:
        break;
    }
    return true;
}

bool CBusLogin::onRequest(const QJsonObject& request)
{
    if (actionFromName(request.value(QStringLiteral("type")).toString()) == ActionCode::kick)
        onKick();
    return true;
}

bool CBusLogin::onState(int kind, const QJsonObject& object)
{
    // A notice of a connection other than this login's own (one closed by a
    // logout, handed on late) neither fails nor feeds the current attempt.
    const QJsonValue connection = object.value(QStringLiteral("connection"));
    const bool named = connection.isDouble();
    const std::uint64_t number = named ? static_cast<std::uint64_t>(connection.toDouble()) : 0;
    if (named && number != m_ownConnection.load())
        return true;
    if (kind == BusinessNotifyKind::Connected) {
        if (m_stopped.load()) {
            // A connection that came up after the login was given up.
            if (m_connection)
                m_connection->disconnect();
            return true;
        }
        // Both go out before the session key exists, as plain lines.
        if (m_peers.serverConfig)
            m_peers.serverConfig->requestClientConfig();
        if (CMessageQueue* queue = messageQueue())
            queue->push(makeEnvelope(ActionCode::encryptKey));
    } else if (kind == BusinessNotifyKind::ConnectionLost || kind == BusinessNotifyKind::OtherState) {
        onConnectionLost(named, number);
    }
    return true;
}

void CBusLogin::onKeyReply(const QJsonObject& reply)
{
    if (m_stopped.load() || m_state.load() != LoginConnecting)
        return;
    if (!replyError(reply).empty()) {
        onConnectFailed(kKeyFailed);
        return;
    }
    // A missing or short key would leave the login line unenciphered: refused.
    const std::wstring key = replyData(reply, QStringLiteral("key")).toString().toStdWString();
    if (key.empty() || !m_connection || !m_connection->setSessionKey(key)) {
        onConnectFailed(kKeyFailed);
        return;
    }
    sendLogin();
}

void CBusLogin::sendLogin()
{
    CDataCenter* data = dataCenter();
    CMessageQueue* queue = messageQueue();
    if (!data || !queue)
        return;
    const CDeviceInfo& device = data->localEnvironment().deviceInfo();
    const std::wstring ticket = data->ticket();
    QJsonObject fields{{QStringLiteral("mac"), QString::fromStdWString(device.deviceId)}};
    if (!ticket.empty()) {
        fields.insert(QStringLiteral("ticket"), QString::fromStdWString(ticket));
    } else {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        fields.insert(QStringLiteral("deviceName"), QString::fromStdWString(device.deviceName));
        fields.insert(QStringLiteral("deviceType"), QString::fromStdWString(device.deviceType));
        fields.insert(QStringLiteral("ip"), QString::fromStdWString(device.ip));
        fields.insert(QStringLiteral("os"), QString::fromStdWString(device.os));
        fields.insert(QStringLiteral("loginId"), QString::fromStdWString(m_loginId));
        fields.insert(QStringLiteral("password"), QString::fromStdWString(m_password));
        fields.insert(QStringLiteral("version"), QString::fromStdWString(device.version));
    }
    QJsonObject envelope = makeEnvelope(ActionCode::login);
    envelope.insert(QStringLiteral("data"), fields);
    queue->push(envelope);
}

void CBusLogin::onLoginReply(const QJsonObject& reply)
{
    // A late reply to a login that was given up (logout, kick) opens nothing.
    if (m_stopped.load() || m_state.load() != LoginConnecting)
        return;
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        loginFailed(error);
        return;
    }
    // A reply that accepts the login but lacks what it must bring is a
    // server's fault, not its word: while the reconnect loop runs (the
    // account was accepted before) it tries again.
    const auto malformed = [this](const wchar_t* reason) {
        if (m_reconnect.load())
            onConnectFailed(reason);
        else
            loginFailed(reason);
    };
    const QJsonObject fields = reply.value(QStringLiteral("data")).toObject();
    const std::wstring ticket = fields.value(QStringLiteral("ticket")).toString().toStdWString();
    if (ticket.empty()) {
        malformed(kNoTicket);
        return;
    }
    CUser user;
    userFromJson(fields, &user);
    if (user.id.empty()) {
        malformed(kNoUser);
        return;
    }
    // Another process may have logged the account in since the check at start.
    if (!m_guard.acquire()) {
        loginFailed(duplicateText(loginId()));
        return;
    }
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    if (!applyLoginReply(*data, fields, ticket, user))
        return;
    // The main window is about to draw its conversation rows: their
    // pictures are decoded meanwhile, off its thread. A login again after
    // a loss finds the window drawn.
    if (m_peers.photo && !m_reconnect.load())
        m_peers.photo->warmRecentAvatars(kAvatarsWarmed);
    rememberAccount(*data, user.id);

    {
        std::lock_guard<std::mutex> lock(m_applyMutex);
        // A logout while the account was remembered has undone the login.
        if (m_stopped.load())
            return;
        m_reconnect.store(true);
        m_failedAttempts.store(0);
        CThread::start();
    }
    post(UiNotifyModule::Login, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &user);
    // The replies to the organisation's requests are handled on this thread
    // once this reply is done with, so the roots are rewritten before any of
    // them is stored. A logout meanwhile has closed the account's store.
    std::lock_guard<std::mutex> lock(m_applyMutex);
    if (m_peers.structure && !m_stopped.load() && m_state.load() == LoginLoggedIn)
        m_peers.structure->resetRootDepartments(user.entrances);
}

bool CBusLogin::applyLoginReply(CDataCenter& data, const QJsonObject& fields, const std::wstring& ticket,
    const CUser& user)
{
    // Serialised with logout: a logout either comes before, and nothing is
    // applied, or after, and resets all of it.
    std::lock_guard<std::mutex> lock(m_applyMutex);
    if (m_stopped.load() || m_state.load() != LoginConnecting) {
        m_guard.release();
        return false;
    }
    CLocalEnvironment& environment = data.localEnvironment();
    environment.setEditPasswordLoginId(loginId());
    data.setTicket(ticket);

    CLoginSettings settings;
    settings.friendMode = JsonRead::decimalText(fields, "friendMode");
    settings.groupMode = JsonRead::decimalText(fields, "groupMode");
    settings.maxLength = fields.value(QStringLiteral("maxLength")).toInt();
    settings.appUrl = toBaseUrl(fields.value(QStringLiteral("appUrl")).toString().toStdWString());
    settings.cifsServer.ip = fields.value(QStringLiteral("CIFSServer")).toString().toStdWString();
    settings.cifsServer.httpPort = JsonRead::decimalText(fields, "CIFSPort");
    settings.DEDezaVazara = fields.value(QStringLiteral("DEDezaVazara")).toString().toStdWString();
    settings.NNHelpAuthCode = fields.value(QStringLiteral("NNHelpAuthCode")).toString().toStdWString();
    data.setLoginSettings(settings);

    environment.openAccount(user.id);
    const CLocalPaths paths = environment.paths();
    const std::wstring clientVersion = environment.deviceInfo().version;
    const std::wstring storedVersion = environment.userConfig().settings().DBVersion;
    const SchemaUpgradeResult upgrade = data.openAccountDatabase(paths.accountDbPath, storedVersion, clientVersion);
    // Written only when it moves: every login of the same version would
    // otherwise write the account's settings file again.
    if (upgrade.advanceVersion() && storedVersion != clientVersion)
        environment.userConfig().update([&clientVersion](CUserSettings& s) { s.DBVersion = clientVersion; });

    data.setCurrentUser(user);
    data.recentSessions().load(paths.accountDir + L"sessions.db");
    m_state.store(LoginLoggedIn);

    if (m_connection)
        m_connection->setTicket(ticket, environment.deviceInfo().deviceId);
    // The organisation's roots are rewritten once the windows have been
    // told (onLoginReply): the store's work is not on the main window's road.
    if (m_peers.structure)
        m_peers.structure->requestAllCorps(user.entrances);
    if (m_peers.group)
        m_peers.group->listGroup(environment.userConfig().settings().groupsMd5);

    environment.setRemoteControl(!settings.DEDezaVazara.empty() && !settings.NNHelpAuthCode.empty());
    if (environment.supportConfig().windowsShare && m_peers.cloudDisk)
        m_peers.cloudDisk->accessToken(true);
    return true;
}

void CBusLogin::rememberAccount(CDataCenter& data, const std::wstring& userId)
{
    // What the worker needs; the password is wiped when it goes.
    struct Account
    {
        std::wstring name;
        std::wstring password;
        std::wstring userId;
        bool withPassword = false;
        ~Account() { wipe(password); }
    };
    auto account = std::make_shared<Account>();
    bool remember = false;
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        account->name = m_loginId;
        remember = m_rememberAccount;
        m_rememberAccount = false;
        account->withPassword = m_rememberPassword;
        if (account->withPassword)
            account->password = m_password;
    }
    account->userId = userId;
    wipePassword();
    CGlobalConfig& global = data.localEnvironment().globalConfig();
    if (!remember) {
        global.setUserId(account->name, userId);
        return;
    }
    // The password (and the automatic login) is remembered only now that the
    // server has accepted it, on the worker: the secret store may keep a
    // prompt open for long, and the dispatcher goes on meanwhile.
    m_remembering.schedule(0, [&global, account] {
        global.addUser(account->name, account->password, account->withPassword);
        global.setUserId(account->name, account->userId);
    });
}

void CBusLogin::onKick()
{
    loginFailed(kKicked);
}

void CBusLogin::onConnectionLost(bool named, std::uint64_t connection)
{
    std::unique_lock<std::mutex> lock(m_applyMutex);
    // Judged under the lock a logout and the start of an attempt change the
    // connection under: the loss of a connection a logout ended, handed on
    // while the next login begins, never ends that login (nor takes its
    // password, nor closes its connection). Closing the socket after a
    // failure reports the close as well; the failure has been told already.
    if ((named && connection != m_ownConnection.load()) || m_state.load() == LoginOffline)
        return;
    endAttempt(lock, kConnectFailed);
}

void CBusLogin::onConnectFailed(const std::wstring& reason)
{
    std::unique_lock<std::mutex> lock(m_applyMutex);
    endAttempt(lock, reason);
}

void CBusLogin::endAttempt(std::unique_lock<std::mutex>& lock, const std::wstring& reason)
{
    if (m_connection) {
        m_connection->setSessionKey(std::wstring());
        m_connection->disconnect();
    }
    m_state.store(LoginOffline);
    // A first attempt is not retried: the next one brings its own password,
    // and its own store opened ahead.
    if (!m_reconnect.load()) {
        wipePassword();
        if (CDataCenter* data = dataCenter())
            data->dropPreparedAccount();
    }
    const bool tell = !m_stopped.load();
    lock.unlock();
    // The reconnect loop sleeps until the connection is lost.
    wakeWaiters();
    if (tell)
        post(UiNotifyModule::Login, UiNotifyResult::Failed, kLoginFailedTitle, reason);
}

void CBusLogin::loginFailed(const std::wstring& reason)
{
    {
        std::lock_guard<std::mutex> lock(m_applyMutex);
        m_reconnect.store(false);
        m_stopped.store(true);
        m_attemptWanted.store(false);
        // As at logout: the loss of the connection closed below is not the
        // next login's.
        m_ownConnection.store(0);
    }
    if (m_connection)
        m_connection->disconnect();
    CThread::stop();
    if (CDataCenter* data = dataCenter())
        data->setTicket(std::wstring());
    if (m_connection)
        m_connection->setSessionKey(std::wstring());
    m_state.store(LoginOffline);
    wipePassword();
    if (CDataCenter* data = dataCenter())
        data->dropPreparedAccount();
    // This process is no longer logged in, so the account may log in again.
    m_guard.release();
    post(UiNotifyModule::Login, UiNotifyResult::Failed, kLoginFailedTitle, reason);
    post(UiNotifyModule::LoginLost, UiNotifyResult::Failed, kLoginFailedTitle, reason);
}
