#pragma once

#include "model/ServerInfo.h"
#include "network/BusinessBase.h"
#include "network/CThread.h"
#include "network/controller/LoginGuard.h"
#include "services/DelayedCall.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CBusCloudDisk;
class CBusGroup;
class CBusPhoto;
class CBusServerConfig;
class CBusStructure;
class CCommunication;
class CDataCenter;
class CUser;
class IDesktopTokenSource;

// Where a login stands.
enum LoginState : int {
    LoginConnecting = 0, // an attempt is running
    LoginLoggedIn = 1,
    LoginOffline = 2,    // not logged in yet, failed, or the connection is lost
};

// The services the login reply and the connection set in motion. They are
// created after the login service, so the facade hands them over once they
// exist.
struct CLoginPeers
{
    CBusServerConfig* serverConfig = nullptr;
    CBusStructure* structure = nullptr;
    CBusGroup* group = nullptr;
    CBusCloudDisk* cloudDisk = nullptr;
    CBusPhoto* photo = nullptr;
};

// The whole life of a login to the messaging server: the server list, the
// connection, the session key, the login request and its reply applied to
// the client, the re-login with the ticket while the connection is lost (a
// second after the loss, then after a pause that doubles with every attempt
// that failed, up to half a minute, until the server is back), the kick and
// the logout. It also keeps one account
// from being logged in twice on one machine.
//
// Threads: start, loginWithToken, logout and clearLoginGuard run on the GUI
// thread; the observer operations on the business dispatcher; the attempts
// and the reconnect loop on the one login thread. What is remembered of the
// account (the password in the desktop's secret store, which may keep a
// prompt open for as long as the user takes) is settled on a worker of its
// own, one change after the other, never on the dispatcher or the GUI
// thread: the connection's work goes on meanwhile.
class CBusLogin : public CBusinessBase, public CThread
{
public:
    static constexpr int kReconnectIntervalMs = 1000;
    // The pause after failed attempts in a row doubles up to this many
    // intervals (30 s).
    static constexpr int kLongestReconnectIntervals = 30;

    CBusLogin(CBusinessObserverManager* bus, CCommunication* connection);
    ~CBusLogin() override;

    void setPeers(const CLoginPeers& peers);
    void setDesktopTokenSource(std::unique_ptr<IDesktopTokenSource> source);
    void setGuardDirectory(const QString& directory);
    // Seam for tests: the first pause of the reconnect loop.
    void setReconnectIntervalMs(int ms);
    // The pause before the next attempt of the reconnect loop.
    int reconnectPauseMs() const;

    // Readies on a worker, at once, what the first steps of a login would do
    // on the login's road: it loads the server list's HTTPS
    // library and asks the server configured now for its list, with the
    // same limits and checks as an attempt. The first attempt takes that
    // list if it is for the same server and not older than
    // kServersAheadFreshMs (and waits for it while it is being asked for);
    // a list that failed is dropped, and the attempt asks again. Nothing is
    // asked once an attempt has begun. Called while the login window waits
    // for the user. The account the login window offers first (the most
    // recent) is expected meanwhile: its store is opened ahead, as start()
    // does for the name it is given.
    void prepare();
    static constexpr qint64 kServersAheadFreshMs = 60000;
    // Conversations whose pictures are decoded as a login is applied: the
    // rows of a tall main window.
    static constexpr int kAvatarsWarmed = 16;
    // Password login. Once the server has accepted it the account is
    // remembered, with its password for the automatic login when
    // rememberPassword is set.
    void start(const std::wstring& loginId, const std::wstring& password, bool rememberPassword = false);
    // Login with a token of the desktop's single-sign-on service.
    void loginWithToken(const std::wstring& token);
    void logout();
    // Gives up the duplicate-login lock (program end).
    void clearLoginGuard();
    // The desktop single-sign-on token; empty when none is available.
    std::wstring fetchDesktopToken();

    // Stops the reconnect loop and the login thread for good (program end);
    // a change of the remembered account still waiting is dropped, one under
    // way is waited for.
    void shutdown() override;
    // Whether a change of the remembered account waits or is under way.
    bool isRemembering() const { return m_remembering.isPending() || m_remembering.runningCount() > 0; }

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& request) override;
    bool onState(int kind, const QJsonObject& object) override;

    int state() const { return m_state.load(); }
    bool isReconnecting() const { return m_reconnect.load(); }
    bool isStopped() const { return m_stopped.load(); }
    CLoginGuard& guard() { return m_guard; }

protected:
    void run() override;

private:
    void beginAttempt(const std::wstring& loginId, const std::wstring& password, bool rememberAccount,
        bool rememberPassword);
    void runLogin();
    void onKeyReply(const QJsonObject& reply);
    void sendLogin();
    void onLoginReply(const QJsonObject& reply);
    bool applyLoginReply(CDataCenter& data, const QJsonObject& fields, const std::wstring& ticket, const CUser& user);
    void rememberAccount(CDataCenter& data, const std::wstring& userId);
    void onKick();
    void onConnectFailed(const std::wstring& reason);
    // A notice that a connection was lost (named: it says which one).
    void onConnectionLost(bool named, std::uint64_t connection);
    // Closes the attempt's connection and ends the attempt, with the lock
    // m_applyMutex held; tells the user after letting it go.
    void endAttempt(std::unique_lock<std::mutex>& lock, const std::wstring& reason);
    void loginFailed(const std::wstring& reason);
    bool checkDuplicateLogin(const std::wstring& loginId);
    // The account remembered under the login name is expected to log in:
    // its store is opened on a worker while the server checks the
    // password, and taken by the login reply for that user id (dropped for
    // any other, and by a failed login, a logout or the program's end). A
    // name remembered without a user id expects none.
    void expectAccount(const std::wstring& loginId);
    // The server list asked for ahead of the first attempt (see prepare()).
    void fetchServersAhead();
    // The answer asked for ahead, once, for the first attempt: when it is
    // for that server and either still being asked for (waited for, and
    // taken even when it failed) or a fresh list. False: the attempt asks.
    bool takeServersAhead(const std::wstring& host, int port, CServerInfo& messageServer, CServerInfo& resourceServer,
        std::wstring& error, bool& fatal);
    void wipePassword();
    std::wstring loginId() const;

    CCommunication* m_connection;
    CLoginPeers m_peers;
    std::unique_ptr<IDesktopTokenSource> m_tokenSource;

    // Serialises applying a login reply with logout and the other ends of a
    // login, so a logout never leaves a half-applied account behind; and the
    // start of an attempt, a logout and the end of a login with the judging
    // of a lost connection (m_ownConnection and m_state change together).
    std::mutex m_applyMutex;
    mutable std::mutex m_fieldsMutex;
    std::wstring m_loginId;
    std::wstring m_password;
    // Set by an attempt that remembers its account; taken by its first
    // accepted login (a login again with the ticket keeps what that one
    // remembered).
    bool m_rememberAccount = false;
    bool m_rememberPassword = false;

    std::atomic<int> m_state{LoginOffline};
    std::atomic<bool> m_reconnect{false};
    std::atomic<bool> m_stopped{false};
    // A first attempt is wanted from the login thread.
    std::atomic<bool> m_attemptWanted{false};
    std::atomic<int> m_intervalMs{kReconnectIntervalMs};
    // Attempts of the reconnect loop since the last login that succeeded.
    std::atomic<int> m_failedAttempts{0};
    // The connection of the running attempt or session (0: none yet); state
    // notices of any other connection are late news of an earlier one.
    std::atomic<std::uint64_t> m_ownConnection{0};

    CLoginGuard m_guard;
    CDelayedCall m_remembering{"velta-remember"};
    CDelayedCall m_preparing{"velta-prepare"};
    // Opens the store of the account a login is expected for (see
    // expectAccount): its own worker, so that it never waits behind the
    // server list.
    CDelayedCall m_accountAhead{"velta-account"};

    // The server list asked for ahead (m_aheadMutex).
    enum class Ahead { None, Asking, Ready, Done };
    std::mutex m_aheadMutex;
    std::condition_variable m_aheadChanged;
    Ahead m_ahead = Ahead::None;
    std::wstring m_aheadHost;
    int m_aheadPort = 0;
    CServerInfo m_aheadMessageServer;
    CServerInfo m_aheadResourceServer;
    std::wstring m_aheadError;
    bool m_aheadFatal = false;
    QElapsedTimer m_aheadAge;
    // Ends a request ahead at once (program end).
    std::atomic<bool> m_aheadCancelled{false};
};

// The failure texts of the login that other parts compare with.
extern const wchar_t* const kLoginFailedTitle; // "登录失败"
