// Logging in from nothing against the messaging peer and the HTTPS file peer:
// server list, connection, key exchange, login, reconnect with the ticket,
// kick, logout, the duplicate-login guard across processes, and no secret in
// any log file.

#include "network/controller/BusLogin.h"

#include "model/Department.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/store/AccountStore.h"
#include "network/BusinessObserverManager.h"
#include "network/Communication.h"
#include "network/MessageTimeOut.h"
#include "network/UiNotify.h"
#include "network/controller/BusFacade.h"
#include "network/http/HttpSettings.h"
#include "tests/network/controller/support/ControllerFixture.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/support/MessagingPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <sys/stat.h>

#include "tests/support/WaitLimit.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace {

const QString kPassword = QStringLiteral("pw-Secret-77");
const QString kTicket = QStringLiteral("TICKET-9f3a51c0");
const QString kAuthCode = QStringLiteral("NNAUTH-5c1e");

std::set<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return std::set<QString>(keys.begin(), keys.end());
}

// A secret store that answers only once released, as a desktop keyring that
// asks for its password first: every write or removal meanwhile waits (at
// most a minute, far longer than a server waits for a silent client).
class PromptingSecretStore : public InMemorySecretStore
{
public:
    Result writeSecret(const QString& key, const QString& secret) override
    {
        waitForAnswer();
        return InMemorySecretStore::writeSecret(key, secret);
    }
    Result deleteSecret(const QString& key) override
    {
        waitForAnswer();
        return InMemorySecretStore::deleteSecret(key);
    }

    void answer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = true;
        m_changed.notify_all();
    }
    // Calls waiting for the prompt now.
    int waiting() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }

private:
    void waitForAnswer()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        const auto limit = std::chrono::milliseconds(velta_test::waitLimitMs(60000));
        m_changed.wait_for(lock, limit, [this] { return m_answered; });
        --m_waiting;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answered = false;
    int m_waiting = 0;
};

// A secret store that, as the desktop's keyring through QtKeychain, does
// its work on the GUI thread only: a call from a worker is handed to that
// thread's event loop and waits for it (a while at most, then gives up).
class GuiThreadSecretStore : public InMemorySecretStore
{
public:
    Result writeSecret(const QString& key, const QString& secret) override
    {
        return onGuiThread([&] { return InMemorySecretStore::writeSecret(key, secret); });
    }
    Result deleteSecret(const QString& key) override
    {
        return onGuiThread([&] { return InMemorySecretStore::deleteSecret(key); });
    }

    // Calls that gave up waiting for the GUI thread.
    int unanswered() const { return m_unanswered.load(); }

private:
    Result onGuiThread(const std::function<Result()>& call)
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return call();
        struct Answer
        {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            Result result = Result::Unavailable;
        };
        auto answer = std::make_shared<Answer>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer, call] {
                const Result result = call();
                std::lock_guard<std::mutex> lock(answer->mutex);
                answer->result = result;
                answer->finished = true;
                answer->done.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(answer->mutex);
        if (!answer->done.wait_for(
                lock, std::chrono::milliseconds(velta_test::waitLimitMs(10000)), [&] { return answer->finished; })) {
            ++m_unanswered;
            return Result::Unavailable;
        }
        return answer->result;
    }

    std::atomic<int> m_unanswered{0};
};

// Holds the business dispatcher inside a handler until let go: whatever is
// posted meanwhile waits behind it, in order.
class DispatcherHold : public CBusinessObserver
{
public:
    explicit DispatcherHold(CBusinessObserverManager* bus)
        : CBusinessObserver(bus)
    {
    }
    ~DispatcherHold() override
    {
        release();
        leaveBus();
    }

    // Posts the object that holds the dispatcher; true once it holds.
    bool hold()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = false;
        }
        bus()->post(QJsonObject{{"action", "response"}, {"type", "held"}, {"id", "held"}, {"code", "0000"}},
            BusinessNotifyKind::Received);
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(velta_test::waitLimitMs(10000)), [this] { return m_holding; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    bool onResponse(const QJsonObject& reply) override
    {
        if (reply.value("type").toString() != "held")
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        m_holding = false;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = true;
};

class LoginTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        if (prompting) {
            secrets = prompting;
            options.environment.secretStore = prompting;
        } else if (guiThreadStore) {
            secrets = guiThreadStore;
            options.environment.secretStore = guiThreadStore;
        }
        ASSERT_TRUE(filePeer.start()) << filePeer.errorText().toStdString();
        ASSERT_TRUE(msgPeer.start()) << msgPeer.errorText().toStdString();
        CHttpSettings::reset();
        CHttpSettings::setCaFile(filePeer.caFile());
        ASSERT_TRUE(filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200}, {"body", serverList()}}}}));
        ASSERT_TRUE(msgPeer.reply("clientConfig", QJsonObject{{"code", "0000"}, {"msg", ""}, {"data", QJsonObject()}}));
        ASSERT_TRUE(msgPeer.reply("login", loginReply()));

        initCore(false);
        sower.setServer(L"127.0.0.1", filePeer.port());
        login().guard().setDirectory(root.path());
    }

    void TearDown() override
    {
        if (prompting)
            prompting->answer();
        ControllerFixture::TearDown();
        CHttpSettings::reset();
    }

    CBusLogin& login() { return *sower.facade()->login; }

    // Ends a login held in a server list request that never answers: `end`
    // returns within 10 s, no login thread is left, and nothing since the
    // event `from` reports a failure.
    void expectEndsQuietly(const std::function<void()>& end, size_t from)
    {
        QElapsedTimer timer;
        timer.start();
        end();
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(login().runningCount(), 0);
        EXPECT_EQ(login().state(), LoginOffline);
        // The login thread has ended: whatever it posted is delivered by now.
        ASSERT_TRUE(deliveredSoFar());
        for (size_t i = from; i < ui->events.size(); ++i)
            EXPECT_NE(ui->events[i].result, UiNotifyResult::Failed) << "a login given up reports nothing";
    }

    // Waits until what is remembered of the account has been settled.
    bool rememberingSettled()
    {
        return QTest::qWaitFor([&] { return !login().isRemembering(); }, velta_test::waitLimitMs(20000));
    }

    QString serverList() const
    {
        const QJsonObject server{{"serverId", "s1"}, {"ip", "127.0.0.1"}, {"socketPort", msgPeer.port()},
            {"httpsPort", filePeer.port()}, {"count", 0}};
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", "0000"}, {"msg", ""},
                                                   {"data", QJsonObject{{"message", QJsonArray{server}},
                                                                {"resource", QJsonArray{server}}}}})
                                     .toJson(QJsonDocument::Compact));
    }

    static QJsonObject loginReply()
    {
        return QJsonObject{{"code", "0000"}, {"msg", ""},
            {"data", QJsonObject{{"ticket", kTicket}, {"userId", "u1"}, {"name", "Alice"}, {"friendMode", "1"},
                         {"groupMode", "2"}, {"maxLength", 1048576}, {"appUrl", "127.0.0.1:8080/app"},
                         {"CIFSServer", "10.0.0.9"}, {"CIFSPort", "8081"}, {"DEDezaVazara", "dz.example"},
                         {"NNHelpAuthCode", kAuthCode},
                         {"entrance", QJsonArray{QJsonObject{{"corpId", "c1"}, {"name", "Brelix"}}}}}}};
    }

    // The objects of the given type the peer received, with their records.
    QList<QJsonObject> recordsOf(const QString& type)
    {
        QList<QJsonObject> found;
        for (const QJsonObject& record : msgPeer.records()) {
            if (record.value("json").toObject().value("type").toString() == type)
                found.append(record);
        }
        return found;
    }

    size_t loginEvents() const { return ui->of(UiNotifyModule::Login).size(); }

    // Nothing is left that could connect or report: the login thread and the
    // connection's reader have ended, and the bus has handled what the reader
    // posted at its end (and what that told the windows has been delivered).
    testing::AssertionResult settled()
    {
        if (!QTest::qWaitFor(
                [&] { return login().runningCount() == 0 && sower.connection()->runningCount() == 0; }, velta_test::waitLimitMs(20000)))
            return testing::AssertionFailure() << "the login thread or the reader still runs";
        if (!busHandledSoFar())
            return testing::AssertionFailure() << "the bus never came to the mark";
        return testing::AssertionSuccess();
    }

    // Fails with the texts of the login failures seen meanwhile.
    testing::AssertionResult waitForLoggedIn(size_t from = 0)
    {
        if (ui->waitFor(
                [](const UiEvent& e) { return e.module == UiNotifyModule::Login && e.result == UiNotifyResult::Succeeded; },
                20000, from))
            return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure() << "not logged in";
        for (size_t i = from; i < ui->events.size(); ++i) {
            const UiEvent& e = ui->events[i];
            if (e.module == UiNotifyModule::Login && e.result == UiNotifyResult::Failed)
                failure << "; failed: " << QString::fromStdWString(e.text2).toStdString();
        }
        return failure;
    }

    void expectNoSecretsInLogs()
    {
        const QString logs = logText();
        ASSERT_FALSE(logs.isEmpty());
        // "mac", the device identity, signs requests together with the ticket.
        const QString device = QString::fromStdWString(data().localEnvironment().deviceInfo().deviceId);
        ASSERT_FALSE(device.isEmpty());
        for (const QString& secret : {kPassword, kTicket, kAuthCode, MessagingPeer::defaultKey(), device})
            EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
    }

    FilePeer filePeer;
    MessagingPeer msgPeer;
    // Set by a derived fixture before SetUp: the secret store in place of the
    // one that answers at once.
    std::shared_ptr<PromptingSecretStore> prompting;
    std::shared_ptr<GuiThreadSecretStore> guiThreadStore;
};

class LoginWithAPromptingKeyringTest : public LoginTest
{
protected:
    void SetUp() override
    {
        prompting = std::make_shared<PromptingSecretStore>();
        LoginTest::SetUp();
    }
};

class LoginWithAGuiThreadKeyringTest : public LoginTest
{
protected:
    void SetUp() override
    {
        guiThreadStore = std::make_shared<GuiThreadSecretStore>();
        LoginTest::SetUp();
    }
};

TEST_F(LoginTest, PasswordLoginFromNothing)
{
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());

    const std::vector<UiEvent> events = ui->of(UiNotifyModule::Login);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].result, UiNotifyResult::Started);
    const auto* user = dynamic_cast<const CUser*>(events[1].payload.get());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->id, L"u1");
    EXPECT_EQ(user->name, L"Alice");

    // clientConfig and encryptKey go out plain, the login line enciphered.
    const QList<QJsonObject> received = msgPeer.records();
    ASSERT_GE(received.size(), 3);
    EXPECT_EQ(received[0].value("json").toObject().value("type").toString(), "clientConfig");
    EXPECT_FALSE(received[0].value("enciphered").toBool());
    EXPECT_EQ(received[0].value("json").toObject().value("data").toObject().value("terminal").toString(), "pc");
    EXPECT_EQ(received[1].value("json").toObject().value("type").toString(), "encryptKey");
    EXPECT_FALSE(received[1].value("enciphered").toBool());
    EXPECT_FALSE(received[1].value("json").toObject().contains("data"));
    const QJsonObject loginLine = received[2].value("json").toObject();
    EXPECT_EQ(loginLine.value("type").toString(), "login");
    EXPECT_TRUE(received[2].value("enciphered").toBool());
    const QJsonObject fields = loginLine.value("data").toObject();
    EXPECT_EQ(keysOf(fields),
        (std::set<QString>{"mac", "deviceName", "deviceType", "ip", "os", "loginId", "password", "version"}));
    EXPECT_EQ(fields.value("loginId").toString(), "alice");
    EXPECT_EQ(fields.value("password").toString(), kPassword);
    EXPECT_EQ(fields.value("deviceType").toString(), "pc-windows");
    EXPECT_EQ(fields.value("version").toString(), "3.0.7.1");

    // The reply applied: account database, user, ticket, settings.
    CLocalEnvironment& environment = data().localEnvironment();
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(environment.paths().accountDbPath)));
    EXPECT_TRUE(QString::fromStdWString(environment.paths().accountDbPath).endsWith("Users/u1/db/ZU.db"));
    EXPECT_EQ(data().currentUserId(), L"u1");
    EXPECT_EQ(data().ticket(), kTicket.toStdWString());
    EXPECT_EQ(environment.userConfig().settings().DBVersion, L"3.0.7.1");
    const CLoginSettings settings = data().loginSettings();
    EXPECT_EQ(settings.friendMode, 1);
    EXPECT_EQ(settings.groupMode, 2);
    EXPECT_EQ(settings.maxLength, 1048576);
    EXPECT_EQ(settings.cifsServer.ip, L"10.0.0.9");
    EXPECT_EQ(settings.cifsServer.httpPort, 8081);
    EXPECT_TRUE(environment.supportConfig().remoteControl);
    EXPECT_EQ(login().state(), LoginLoggedIn);
    EXPECT_TRUE(login().isReconnecting());
    EXPECT_TRUE(login().guard().isHeld());
    EXPECT_TRUE(QString::fromStdWString(sower.serverAppUrl())
                    .startsWith("http://127.0.0.1:8080/app/ticket-signin.html#/company-panel/update-password.html/"))
        << QString::fromStdWString(sower.serverAppUrl()).toStdString();

    // The password is remembered now that the server accepted it.
    ASSERT_TRUE(rememberingSettled());
    const std::list<CRememberedUser> users = environment.globalConfig().users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users.front().n, L"alice");
    EXPECT_EQ(users.front().uid, L"u1");
    EXPECT_TRUE(users.front().autoLogin);
    EXPECT_TRUE(secrets->contains("alice"));

    // The first synchronisation: the organisation of the user and the groups.
    ASSERT_TRUE(msgPeer.waitForLines(5));
    const QList<QJsonObject> listUser = recordsOf("listUser");
    ASSERT_EQ(listUser.size(), 1);
    EXPECT_EQ(listUser[0].value("json").toObject().value("data").toObject(),
        (QJsonObject{{"md5", "_0101010101_buffer_md5"}, {"corpId", "c1"}, {"departmentId", "c1"}, {"level", 1}}));
    EXPECT_EQ(recordsOf("listGroup").size(), 1);
    // The services' own share of the login reply; the update check asks in
    // between when it will, so the requests are waited for by name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !recordsOf("listLastContact").isEmpty() && !recordsOf("quickReply").isEmpty(); },
        velta_test::waitLimitMs(20000)));
    ASSERT_EQ(recordsOf("listLastContact").size(), 1);
    EXPECT_EQ(recordsOf("listLastContact")[0].value("json").toObject().value("data").toObject(),
        (QJsonObject{{"fromTime", 0}}));
    ASSERT_EQ(recordsOf("quickReply").size(), 1);
    EXPECT_EQ(recordsOf("quickReply")[0].value("json").toObject().value("data").toObject(), (QJsonObject{{"md5", ""}}));

    expectNoSecretsInLogs();
}

// After the login reply the organisation is asked for first, then the
// groups, then the services' own share (last contacts, quick replies); the
// roots are rewritten after the windows were told, yet before any reply is
// stored, so a tree answered at once is kept whole.
TEST_F(LoginTest, TheOrganisationsTreeAnsweredAtOnceIsKeptAndTheRequestsKeepTheirOrder)
{
    const QJsonObject sales{{"departmentId", "d1"}, {"name", "Sales"}, {"parentId", "c1"}, {"corpId", "c1"},
        {"department", true}, {"md5", "sales-1"}, {"children", QJsonArray()}};
    ASSERT_TRUE(msgPeer.reply("listUser",
        QJsonObject{{"code", "0000"}, {"msg", ""},
            {"data",
                QJsonObject{{"departmentId", "c1"}, {"name", "Brelix"}, {"corpId", "c1"}, {"md5", "tree-1"},
                    {"children", QJsonArray{sales}}}}}));
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !recordsOf("listLastContact").isEmpty() && !recordsOf("quickReply").isEmpty(); },
            velta_test::waitLimitMs(20000)));
    CDepartment root;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return data().getDepartment(L"c1", root) && root.md5 == L"tree-1"; }, velta_test::waitLimitMs(20000)))
        << "the tree's md5 is gone: " << QString::fromStdWString(root.md5).toStdString();
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children.front()->id, L"d1");
    CDepartment roots;
    data().getDepartment(std::wstring(), roots);
    ASSERT_EQ(roots.children.size(), 1u);
    EXPECT_EQ(roots.children.front()->id, L"c1");
    EXPECT_EQ(roots.children.front()->name, L"Brelix");

    // The two services' requests come in the facade's order of the services.
    QStringList order;
    for (const QJsonObject& record : msgPeer.records()) {
        const QString type = record.value("json").toObject().value("type").toString();
        if (type == "listUser" || type == "listGroup" || type == "quickReply" || type == "listLastContact")
            order.append(type);
    }
    ASSERT_EQ(order.size(), 4) << order.join(' ').toStdString();
    EXPECT_EQ(order.mid(0, 2), (QStringList{"listUser", "listGroup"})) << order.join(' ').toStdString();
    EXPECT_TRUE(order.mid(2).contains("quickReply") && order.mid(2).contains("listLastContact"))
        << order.join(' ').toStdString();

    // Logged in again after a loss, now in another organisation: the old
    // root goes, the new one keeps the tree its reply brought.
    QJsonObject moved = loginReply();
    QJsonObject fields = moved.value("data").toObject();
    fields.insert("entrance", QJsonArray{QJsonObject{{"corpId", "c2"}, {"name", "Cardo"}}});
    moved.insert("data", fields);
    ASSERT_TRUE(msgPeer.reply("login", moved));
    ASSERT_TRUE(msgPeer.reply("listUser",
        QJsonObject{{"code", "0000"}, {"msg", ""},
            {"data",
                QJsonObject{{"departmentId", "c2"}, {"name", "Cardo"}, {"corpId", "c2"}, {"md5", "tree-2"},
                    {"children", QJsonArray()}}}}));
    login().setReconnectIntervalMs(50);
    const size_t before = ui->events.size();
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(waitForLoggedIn(before));
    CDepartment moving;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return data().getDepartment(L"c2", moving) && moving.md5 == L"tree-2"; }, velta_test::waitLimitMs(20000)))
        << "the new tree's md5 is gone: " << QString::fromStdWString(moving.md5).toStdString();
    CDepartment after;
    data().getDepartment(std::wstring(), after);
    ASSERT_EQ(after.children.size(), 1u);
    EXPECT_EQ(after.children.front()->id, L"c2");
}

TEST_F(LoginTest, ModesAreReadFromTextsAndRemoteAssistanceNeedsBothOfItsValues)
{
    QJsonObject reply = loginReply();
    QJsonObject fields = reply.value("data").toObject();
    fields.insert("friendMode", 1); // a number where the server sends a text
    fields.remove("NNHelpAuthCode");
    reply.insert("data", fields);
    ASSERT_TRUE(msgPeer.reply("login", reply));
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    EXPECT_EQ(data().loginSettings().friendMode, 0);
    EXPECT_EQ(data().loginSettings().groupMode, 2);
    EXPECT_EQ(data().loginSettings().DEDezaVazara, L"dz.example");
    EXPECT_FALSE(data().localEnvironment().supportConfig().remoteControl);
}

TEST_F(LoginTest, NoChangePasswordAddressWithoutTheServersApplicationAddress)
{
    QJsonObject reply = loginReply();
    QJsonObject fields = reply.value("data").toObject();
    fields.remove("appUrl");
    reply.insert("data", fields);
    ASSERT_TRUE(msgPeer.reply("login", reply));
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    EXPECT_EQ(QString::fromStdWString(sower.serverAppUrl()), "") << "no address without a host";
}

TEST_F(LoginTest, WrongPasswordIsShownWithTheServersTextAndNothingIsKept)
{
    ASSERT_TRUE(msgPeer.reply("login", QJsonObject{{"code", "0001"}, {"msg", "用户名或密码错误"}}));
    sower.login(L"alice", L"wrong-pw", true);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LoginLost, UiNotifyResult::Failed, 20000));
    const std::vector<UiEvent> events = ui->of(UiNotifyModule::Login);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].result, UiNotifyResult::Started);
    EXPECT_EQ(events[1].result, UiNotifyResult::Failed);
    EXPECT_EQ(events[1].text, L"登录失败");
    EXPECT_EQ(events[1].text2, L"用户名或密码错误");
    EXPECT_EQ(ui->of(UiNotifyModule::LoginLost).front().text2, L"用户名或密码错误");

    EXPECT_TRUE(data().ticket().empty());
    EXPECT_FALSE(login().isReconnecting());
    EXPECT_FALSE(login().guard().isHeld());
    EXPECT_FALSE(secrets->contains("alice"));
    ASSERT_EQ(data().localEnvironment().globalConfig().users().size(), 1u);
    EXPECT_FALSE(data().localEnvironment().globalConfig().users().front().autoLogin);
}

TEST_F(LoginTest, ServerListRefusalIsFatalAndShowsTheServersText)
{
    const QString refused = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "0402"}, {"msg", "账号已停用"}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200}, {"body", refused}}}}));
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LoginLost, UiNotifyResult::Failed, 20000));
    EXPECT_EQ(ui->of(UiNotifyModule::Login).back().text2, L"登录失败，账号已停用");
    EXPECT_EQ(ui->of(UiNotifyModule::LoginLost).front().text2, L"登录失败，账号已停用");
    EXPECT_TRUE(login().isStopped());
    ASSERT_TRUE(settled());
    EXPECT_EQ(msgPeer.connections(), 0);
}

TEST_F(LoginTest, FailedAttemptsTellWhyAndOnlyAnswerErrorsEndTheLogin)
{
    // The request time-out shortened through the watch's seam, yet long
    // enough for the peer's answers in this build on a busy machine: an
    // answer the client's own time-out overtakes fails the case for the
    // wrong reason.
    sower.facade()->timeOut->setTimings(velta_test::waitLimitMs(400), 50);
    struct Case
    {
        const char* label;
        QString key;         // the key the peer hands out
        QJsonValue keyReply; // undefined: the peer's own answer
        QJsonValue loginReply;
        std::wstring reason;
        bool fatal;
    };
    const QJsonValue silent = QJsonValue::Null;
    const Case cases[] = {
        {"short key", "abc", QJsonValue::Undefined, loginReply(), L"请求登录数据失败！", false},
        {"key unanswered", MessagingPeer::defaultKey(), silent, loginReply(), L"请求登录数据失败！", false},
        {"key refused", MessagingPeer::defaultKey(), QJsonObject{{"code", "0111"}, {"msg", "busy"}}, loginReply(),
            L"请求登录数据失败！", false},
        {"login unanswered", MessagingPeer::defaultKey(), QJsonValue::Undefined, silent, L"请求超时", true},
        {"no ticket", MessagingPeer::defaultKey(), QJsonValue::Undefined,
            QJsonObject{{"code", "0000"}, {"data", QJsonObject{{"userId", "u1"}}}}, L"获取ticket失败！", true},
        {"no data", MessagingPeer::defaultKey(), QJsonValue::Undefined, QJsonObject{{"code", "0000"}},
            L"服务器返回数据为空！", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(msgPeer.command({{"cmd", "clearRules"}}));
        ASSERT_TRUE(msgPeer.setKey(c.key));
        if (!c.keyReply.isUndefined()) {
            ASSERT_TRUE(msgPeer.command({{"cmd", "rule"}, {"type", "encryptKey"}, {"reply", c.keyReply}}));
        }
        ASSERT_TRUE(msgPeer.command({{"cmd", "rule"}, {"type", "login"}, {"reply", c.loginReply}}));
        const size_t from = ui->events.size();
        sower.login(L"alice", kPassword.toStdWString(), false);
        ASSERT_TRUE(ui->waitFor(
            [](const UiEvent& e) { return e.module == UiNotifyModule::Login && e.result == UiNotifyResult::Failed; },
            10000, from));
        ASSERT_TRUE(settled());
        std::vector<UiEvent> failures;
        int lost = 0;
        for (size_t i = from; i < ui->events.size(); ++i) {
            const UiEvent& e = ui->events[i];
            if (e.module == UiNotifyModule::Login && e.result == UiNotifyResult::Failed)
                failures.push_back(e);
            lost += e.module == UiNotifyModule::LoginLost;
        }
        ASSERT_EQ(failures.size(), 1u) << "closing the socket after a failure reports nothing more";
        EXPECT_EQ(failures[0].text2, c.reason);
        EXPECT_EQ(lost, c.fatal ? 1 : 0);
        EXPECT_EQ(login().isStopped(), c.fatal);
        EXPECT_EQ(login().state(), LoginOffline);
        EXPECT_FALSE(login().isReconnecting());
        EXPECT_FALSE(login().guard().isHeld());
    }
    // A short key never let the password out: no login line was written
    // before a key was accepted.
    EXPECT_EQ(recordsOf("login").size(), 3);
    expectNoSecretsInLogs();
}

TEST_F(LoginTest, LostConnectionLogsInAgainWithTheTicketOnly)
{
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());
    ASSERT_TRUE(rememberingSettled());
    ASSERT_TRUE(secrets->contains("alice"));
    const size_t before = ui->events.size();

    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(ui->waitFor(
        [](const UiEvent& e) {
            return e.module == UiNotifyModule::Login && e.result == UiNotifyResult::Failed
                && e.text2 == L"连接服务器失败！";
        },
        10000, before));
    ASSERT_TRUE(waitForLoggedIn(before));
    ASSERT_TRUE(msgPeer.waitForConnections(2));

    const QList<QJsonObject> logins = recordsOf("login");
    ASSERT_EQ(logins.size(), 2);
    const QJsonObject again = logins[1].value("json").toObject().value("data").toObject();
    EXPECT_EQ(keysOf(again), (std::set<QString>{"mac", "ticket"}));
    EXPECT_EQ(again.value("ticket").toString(), kTicket);
    EXPECT_TRUE(logins[1].value("enciphered").toBool());
    // The connection came back up with its own plain key exchange.
    EXPECT_EQ(recordsOf("encryptKey").size(), 2);
    EXPECT_EQ(login().state(), LoginLoggedIn);
    // Logging in again with the ticket keeps the automatic login.
    ASSERT_TRUE(rememberingSettled());
    EXPECT_TRUE(secrets->contains("alice"));
    ASSERT_FALSE(data().localEnvironment().globalConfig().users().empty());
    EXPECT_TRUE(data().localEnvironment().globalConfig().users().front().autoLogin);

    expectNoSecretsInLogs();
}

// A line the client could not read, or one past the line limit, closes the
// connection; the login service logs in again with the ticket after its
// reconnect pause (so that its pull catches up on what the line held), once
// for however many bad lines.
struct LostLine
{
    const char* name;
    size_t maxLineBytes;
    QByteArray bytes;
};

void PrintTo(const LostLine& line, std::ostream* out)
{
    *out << line.name;
}

class LoginAfterALostLineTest : public LoginTest, public ::testing::WithParamInterface<LostLine>
{
};

TEST_P(LoginAfterALostLineTest, LogsInAgainOnceAfterTheReconnectPause)
{
    constexpr int kPauseMs = 400;
    login().setReconnectIntervalMs(kPauseMs);
    sower.connection()->setMaxLineBytes(GetParam().maxLineBytes);
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    const size_t before = ui->events.size();

    QElapsedTimer sinceBadLine;
    sinceBadLine.start();
    ASSERT_TRUE(msgPeer.sendRaw(GetParam().bytes));
    ASSERT_TRUE(msgPeer.waitForConnections(2));
    EXPECT_GE(sinceBadLine.elapsed(), kPauseMs);
    ASSERT_TRUE(waitForLoggedIn(before));
    EXPECT_EQ(msgPeer.connections(), 2);
    const QList<QJsonObject> logins = recordsOf("login");
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(keysOf(logins[1].value("json").toObject().value("data").toObject()),
        (std::set<QString>{"mac", "ticket"}));
    EXPECT_EQ(login().state(), LoginLoggedIn);
}

INSTANTIATE_TEST_SUITE_P(Lines, LoginAfterALostLineTest,
    ::testing::Values(LostLine{"Unreadable", CLineFramer::kDefaultMaxLineBytes, QByteArray("!!garbage!!\r\n").repeated(50)},
        LostLine{"BeyondTheLimit", 4096, QByteArray(64 * 1024, 'x')}),
    [](const ::testing::TestParamInfo<LostLine>& info) { return std::string(info.param.name); });

TEST_F(LoginTest, KickEndsTheLoginForGood)
{
    login().setReconnectIntervalMs(50);
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());

    ASSERT_TRUE(msgPeer.push(QJsonObject{{"action", "request"}, {"id", "k1"}, {"type", "kick"}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LoginLost, UiNotifyResult::Failed, 10000));
    const std::wstring kicked = L"您的帐号在已在其它地方登录被迫下线!";
    EXPECT_EQ(ui->of(UiNotifyModule::LoginLost).front().text2, kicked);
    EXPECT_EQ(ui->of(UiNotifyModule::Login).back().text2, kicked);
    EXPECT_FALSE(login().isReconnecting());
    EXPECT_TRUE(data().ticket().empty());
    // The push was acknowledged, and nothing tries to log in again.
    ASSERT_TRUE(settled());
    EXPECT_EQ(msgPeer.connections(), 1);
    EXPECT_EQ(recordsOf("login").size(), 1);
    EXPECT_FALSE(login().guard().isHeld());
}

TEST_F(LoginTest, LogoutSendsNothingClearsTheAccountAndAllowsTheNextLogin)
{
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());
    ASSERT_TRUE(rememberingSettled());
    ASSERT_TRUE(secrets->contains("alice"));
    const int linesBefore = msgPeer.records().size();

    sower.logout();
    const size_t after = ui->events.size();
    EXPECT_TRUE(data().ticket().empty());
    EXPECT_EQ(data().recentSessions().size(), 0u);
    EXPECT_TRUE(data().loginSettings().NNHelpAuthCode.empty());
    EXPECT_FALSE(login().isReconnecting());
    EXPECT_EQ(login().runningCount(), 0);
    EXPECT_FALSE(login().guard().isHeld());
    EXPECT_FALSE(data().localEnvironment().globalConfig().users().front().autoLogin);
    ASSERT_TRUE(rememberingSettled());
    EXPECT_FALSE(secrets->contains("alice"));
    EXPECT_FALSE(data().localEnvironment().globalConfig().users().front().autoLogin);
    ASSERT_TRUE(settled());
    // Every line the client wrote on the closed connection has been read.
    ASSERT_TRUE(msgPeer.waitForEnded(1));
    for (size_t i = after; i < ui->events.size(); ++i)
        EXPECT_NE(ui->events[i].module, UiNotifyModule::Login) << "nothing is reported after a logout";
    for (const QJsonObject& record : msgPeer.records(linesBefore))
        EXPECT_NE(record.value("json").toObject().value("type").toString(), "logout");

    // The same process may log in again at once.
    const size_t before = ui->events.size();
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn(before));
    EXPECT_EQ(recordsOf("login").size(), 2);
    EXPECT_EQ(keysOf(recordsOf("login")[1].value("json").toObject().value("data").toObject()).count("password"), 1u);
}

TEST_F(LoginTest, TheLoginServiceLoadsTheRecentListBeforeTheMessageServiceReadsIt)
{
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    data().recentSessions().setLastTime(1700000000123);
    sower.logout();
    // Another time in memory only: a message service that read the list
    // before the login service loaded it would send this one.
    data().recentSessions().setRowStore(nullptr);
    data().recentSessions().setLastTime(5);
    data().recentSessions().setRowStore(&data());

    const size_t before = ui->events.size();
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn(before));
    // A slow machine may log in once more after a lost connection; the
    // second login's request is the one that tells.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordsOf("listLastContact").size() >= 2; }, velta_test::waitLimitMs(10000)))
        << recordsOf("listLastContact").size() << " requests";
    EXPECT_EQ(recordsOf("listLastContact")[1].value("json").toObject().value("data").toObject().value("fromTime").toDouble(),
        1700000000123.0);
}

TEST_F(LoginTest, EachAccountAsksForItsLastContactsFromItsOwnTime)
{
    const auto replyFor = [](const QString& userId) {
        QJsonObject reply = loginReply();
        QJsonObject fields = reply.value("data").toObject();
        fields.insert("userId", userId);
        reply.insert("data", fields);
        return reply;
    };
    const auto fromTimes = [this] {
        std::vector<double> times;
        for (const QJsonObject& record : recordsOf("listLastContact"))
            times.push_back(record.value("json").toObject().value("data").toObject().value("fromTime").toDouble());
        return times;
    };
    const auto loginAs = [&](const std::wstring& name, const QString& userId, size_t asked) {
        ASSERT_TRUE(msgPeer.reply("login", replyFor(userId)));
        const size_t before = ui->events.size();
        sower.login(name, kPassword.toStdWString(), false);
        ASSERT_TRUE(waitForLoggedIn(before));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fromTimes().size() == asked; }, velta_test::waitLimitMs(5000)));
    };

    ASSERT_NO_FATAL_FAILURE(loginAs(L"alice", "u1", 1));
    data().recentSessions().setLastTime(1700000000123);
    sower.logout();
    // One process, the next account: its own database has no time yet.
    ASSERT_NO_FATAL_FAILURE(loginAs(L"bob", "u2", 2));
    EXPECT_EQ(fromTimes()[1], 0.0);
    data().recentSessions().setLastTime(1700000000456);
    sower.logout();
    ASSERT_NO_FATAL_FAILURE(loginAs(L"alice", "u1", 3));
    EXPECT_EQ(fromTimes()[2], 1700000000123.0);
}

TEST_F(LoginTest, ALateLostNoticeOfAnEarlierConnectionLeavesTheSessionAlone)
{
    // The dispatcher may hand on the loss of the connection a logout closed
    // only once the next login runs; it must not end that login.
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    const double current = static_cast<double>(sower.connection()->connectGeneration());
    const size_t from = ui->events.size();
    sower.businessBus()->post(QJsonObject{{"connection", current - 1}}, BusinessNotifyKind::ConnectionLost);
    ASSERT_TRUE(busHandledSoFar());
    EXPECT_EQ(login().state(), LoginLoggedIn);
    EXPECT_TRUE(sower.connection()->isConnected());
    for (size_t i = from; i < ui->events.size(); ++i)
        EXPECT_NE(ui->events[i].result, UiNotifyResult::Failed) << QString::fromStdWString(ui->events[i].text2).toStdString();

    // The loss of its own connection still counts.
    sower.businessBus()->post(QJsonObject{{"connection", current}}, BusinessNotifyKind::ConnectionLost);
    EXPECT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Failed, 10000, from));
}

TEST_F(LoginTest, TheLossOfALoggedOutConnectionLeavesTheNextLoginAlone)
{
    // The close a logout asks for reaches the login service when the reader
    // and the dispatcher get to it: on a busy machine only once the next
    // login has begun. Here the dispatcher is held from before the logout
    // until the next login has begun, each round.
    DispatcherHold dispatcher(sower.businessBus());
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const size_t from = ui->events.size();
        sower.login(L"alice", kPassword.toStdWString(), false);
        ASSERT_TRUE(waitForLoggedIn(from));
        ASSERT_TRUE(dispatcher.hold());
        sower.logout();
        // The reader has told of the close; the notice waits.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !sower.connection()->isConnected() && sower.businessBus()->pendingCount() > 0; },
            velta_test::waitLimitMs(10000)));
        const size_t before = ui->events.size();
        const int logins = recordsOf("login").size();
        sower.login(L"alice", kPassword.toStdWString(), false);
        dispatcher.release();
        ASSERT_TRUE(waitForLoggedIn(before));
        for (size_t i = before; i < ui->events.size(); ++i)
            EXPECT_NE(ui->events[i].result, UiNotifyResult::Failed)
                << QString::fromStdWString(ui->events[i].text2).toStdString();
        // The attempt kept its password.
        ASSERT_EQ(recordsOf("login").size(), logins + 1);
        EXPECT_EQ(
            recordsOf("login").back().value("json").toObject().value("data").toObject().value("password").toString(),
            kPassword);
        sower.logout();
    }
}

TEST_F(LoginTest, ShutdownLeavesNoWorkerRunning)
{
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    ASSERT_TRUE(sower.queueHistoryRequest(L"peer", L"", SessionUser));
    EXPECT_GT(sower.connection()->runningCount(), 0);
    EXPECT_GT(login().runningCount(), 0);

    sower.shutdown();
    EXPECT_EQ(sower.runningCount(), 0);
    EXPECT_EQ(login().runningCount(), 0);
    EXPECT_EQ(sower.connection()->runningCount(), 0);
    EXPECT_EQ(sower.businessBus()->runningCount(), 0);
    EXPECT_EQ(sower.messageQueue()->runningCount(), 0);
    EXPECT_EQ(sower.facade()->timeOut->runningCount(), 0);
    // Nothing brings a worker back: a new login starts no thread.
    sower.login(L"alice", kPassword.toStdWString(), false);
    EXPECT_EQ(login().runningCount(), 0);
}

TEST_F(LoginTest, LogoutAndShutdownDoNotWaitForAStalledServerList)
{
    // Takes the connection and never answers the TLS handshake: each of the
    // server list's 5 tries would wait its full 20 s.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    sower.setServer(L"127.0.0.1", silent.serverPort());
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"logout", [this] { sower.logout(); }},
        {"shutdown", [this] { sower.shutdown(); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.first);
        const size_t from = ui->events.size();
        sower.login(L"alice", kPassword.toStdWString(), false);
        // The login thread is inside the request once the peer holds its connection.
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, velta_test::waitLimitMs(10000)));
        while (silent.hasPendingConnections())
            silent.nextPendingConnection();
        expectEndsQuietly(end.second, from);
    }
    EXPECT_EQ(msgPeer.connections(), 0);
}

// The server list asked for while the login window waits serves the first
// attempt only: the server refuses the client by then, yet that attempt
// logs in with the list it gave before; the next login asks anew and is
// refused.
TEST_F(LoginTest, TheServerListAskedAheadServesTheFirstAttemptOnly)
{
    const auto asks = [this] { return filePeer.requestsTo("base/ask.do").size(); };
    filePeer.clearRequests();
    sower.prepareLogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asks() == 1; }, velta_test::waitLimitMs(20000)));
    const QString refused = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "0402"}, {"msg", "账号已停用"}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200}, {"body", refused}}}}));

    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn());
    EXPECT_EQ(asks(), 1);

    sower.logout();
    ASSERT_TRUE(settled());
    const size_t from = ui->events.size();
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LoginLost, UiNotifyResult::Failed, 20000, from));
    EXPECT_EQ(asks(), 2);
    ASSERT_TRUE(settled());
}

// An attempt that comes while the list is being asked for ahead waits for
// that answer; a logout or the program's end does not wait for a server
// that never gives it.
class LoginWithAStalledListAheadTest : public LoginTest
{
protected:
    void endWhileTheAttemptWaits(const std::function<void()>& end)
    {
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        sower.setServer(L"127.0.0.1", silent.serverPort());
        sower.prepareLogin();
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, velta_test::waitLimitMs(20000)));
        while (silent.hasPendingConnections())
            silent.nextPendingConnection();
        const size_t from = ui->events.size();
        sower.login(L"alice", kPassword.toStdWString(), false);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Started, 20000, from));
        expectEndsQuietly(end, from);
        EXPECT_EQ(msgPeer.connections(), 0);
    }
};

TEST_F(LoginWithAStalledListAheadTest, LogoutEndsIt)
{
    endWhileTheAttemptWaits([this] { sower.logout(); });
}

TEST_F(LoginWithAStalledListAheadTest, ShutdownEndsIt)
{
    endWhileTheAttemptWaits([this] { sower.shutdown(); });
}

TEST_F(LoginTest, TokenLoginSendsTheWholeTokenAndRemembersNoAccount)
{
    sower.loginWithToken(L"tok en 1");
    ASSERT_TRUE(waitForLoggedIn());
    const QJsonObject fields = recordsOf("login")[0].value("json").toObject().value("data").toObject();
    EXPECT_EQ(fields.value("loginId").toString(), "token");
    EXPECT_EQ(fields.value("password").toString(), "-Ttok en 1");
    EXPECT_TRUE(data().localEnvironment().globalConfig().users().empty());
}

TEST_F(LoginTest, SecondProcessIsRefusedUntilTheFirstIsKilled)
{
    const QString key = CLoginGuard::makeKey("alice", "127.0.0.1", filePeer.port());
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(VELTA_GUARD_HOLDER), {root.path(), key});
    ASSERT_TRUE(holder.waitForStarted(velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(holder.waitForReadyRead(velta_test::waitLimitMs(10000)));
    ASSERT_EQ(holder.readLine().trimmed(), "HELD");

    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Failed, 10000));
    EXPECT_EQ(ui->of(UiNotifyModule::Login).front().text2, L"你已登录alice，不能重复登录！");
    ASSERT_TRUE(settled());
    EXPECT_EQ(msgPeer.connections(), 0);

    // The same account on another server is another login.
    QString otherLock;
    {
        CLoginGuard other(root.path());
        other.setKey(CLoginGuard::makeKey("alice", "127.0.0.1", filePeer.port() + 1));
        EXPECT_FALSE(other.isTaken());
        // Its lock file is the user's alone, whatever the umask.
        const mode_t mask = ::umask(022);
        ASSERT_TRUE(other.acquire());
        ::umask(mask);
        otherLock = other.lockPath(other.key());
        EXPECT_EQ(QFileInfo(otherLock).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    // Let go of, it leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(otherLock));

    // A crashed holder leaves a stale lock that the next login takes over,
    // also when its process number has since gone to a live process of the
    // same program (numbers are reused, on a busy machine within minutes):
    // here another holder, of another key, whose number the file is made
    // to name in place of the dead one's.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(velta_test::waitLimitMs(10000)));
    QProcess sameProgram;
    sameProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sameProgram.start(QStringLiteral(VELTA_GUARD_HOLDER), {root.path(), key + QStringLiteral("-other")});
    ASSERT_TRUE(sameProgram.waitForStarted(velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(sameProgram.waitForReadyRead(velta_test::waitLimitMs(10000)));
    ASSERT_EQ(sameProgram.readLine().trimmed(), "HELD");
    {
        QFile stale(login().guard().lockPath(key));
        ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
        QList<QByteArray> lines = stale.readAll().split('\n');
        lines[0] = QByteArray::number(sameProgram.processId());
        ASSERT_TRUE(stale.resize(0));
        ASSERT_TRUE(stale.seek(0));
        ASSERT_GT(stale.write(lines.join('\n')), 0);
    }
    const size_t before = ui->events.size();
    sower.login(L"alice", kPassword.toStdWString(), false);
    ASSERT_TRUE(waitForLoggedIn(before));
    EXPECT_TRUE(login().guard().isHeld());
    sameProgram.kill();
    sameProgram.waitForFinished(velta_test::waitLimitMs(10000));
}

} // namespace

// A keyring that asks for its password when the automatic login stores it
// holds nothing of the login: the reply is applied, the windows are told and
// the services go on with the connection while the prompt is open; the
// password is remembered once the keyring answers.
TEST_F(LoginWithAPromptingKeyringTest, TheLoginCompletesWhileTheKeyringPrompts)
{
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());
    // The services had their share of the login reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordsOf("listLastContact").size() == 1; },
        velta_test::waitLimitMs(20000)));
    EXPECT_EQ(login().state(), LoginLoggedIn);
    EXPECT_EQ(msgPeer.connections(), 1) << "the connection held";
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompting->waiting() == 1; }, velta_test::waitLimitMs(20000)))
        << "the password waits for the keyring";
    EXPECT_FALSE(secrets->contains("alice"));

    prompting->answer();
    ASSERT_TRUE(rememberingSettled());
    EXPECT_EQ(secrets->secret("alice"), kPassword);
    const std::list<CRememberedUser> users = data().localEnvironment().globalConfig().users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(users.front().autoLogin);
    EXPECT_EQ(users.front().uid, L"u1");
}

// A logout while the keyring still prompts ends the automatic login at once,
// and the password the keyring stores once it answers is forgotten again.
TEST_F(LoginWithAPromptingKeyringTest, ALogoutWhileTheKeyringPromptsLeavesNoPasswordBehind)
{
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompting->waiting() == 1; }, velta_test::waitLimitMs(20000)));

    sower.logout();
    const std::list<CRememberedUser> atLogout = data().localEnvironment().globalConfig().users();
    ASSERT_EQ(atLogout.size(), 1u);
    EXPECT_FALSE(atLogout.front().autoLogin);
    EXPECT_TRUE(atLogout.front().p.empty());

    prompting->answer();
    ASSERT_TRUE(rememberingSettled());
    EXPECT_EQ(prompting->calls, (QStringList{"write:alice", "delete:alice"}));
    EXPECT_FALSE(secrets->contains("alice"));
    const std::list<CRememberedUser> users = data().localEnvironment().globalConfig().users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_FALSE(users.front().autoLogin);
    EXPECT_TRUE(users.front().p.empty());
}

// The program quits right after a logout: the GUI thread stops the workers
// without running its event loop again. The remembered password must be gone
// by then, and nothing may wait for the GUI thread meanwhile (a worker that
// did held the quit for the keyring's whole time-out, 30 s, and left the
// password behind).
TEST_F(LoginWithAGuiThreadKeyringTest, ALogoutThenQuitForgetsThePasswordWithoutWaitingForTheGuiThread)
{
    sower.login(L"alice", kPassword.toStdWString(), true);
    ASSERT_TRUE(waitForLoggedIn());
    ASSERT_TRUE(rememberingSettled());
    ASSERT_TRUE(secrets->contains("alice"));

    sower.logout();
    sower.shutdown();
    EXPECT_FALSE(secrets->contains("alice"));
    EXPECT_EQ(guiThreadStore->unanswered(), 0);
    const std::list<CRememberedUser> users = data().localEnvironment().globalConfig().users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_FALSE(users.front().autoLogin);
}

// The store of the account remembered under the name typed is opened while
// the server checks the password: alice logged in once before (u1, one
// conversation kept), and her store was closed as at the end of a run.
class LoginOfARememberedAccountTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        sower.login(L"alice", kPassword.toStdWString(), false);
        ASSERT_TRUE(waitForLoggedIn());
        ASSERT_TRUE(rememberingSettled());
        CSession kept;
        kept.id = L"c-alice";
        kept.name = L"Alice's colleague";
        kept.time = 1700000000000;
        data().recentSessions().addSession(kept);
        sower.logout();
        ASSERT_TRUE(settled());
        data().closeDatabase();
        ASSERT_EQ(data().localEnvironment().globalConfig().users().front().uid, L"u1");
        held = std::make_unique<DispatcherHold>(sower.businessBus());
    }

    void TearDown() override
    {
        held.reset();
        LoginTest::TearDown();
    }

    static QJsonObject replyFor(const QString& userId)
    {
        QJsonObject reply = loginReply();
        QJsonObject fields = reply.value("data").toObject();
        fields.insert("userId", userId);
        reply.insert("data", fields);
        return reply;
    }

    bool aliceOpenedAhead()
    {
        return QTest::qWaitFor([&] { return data().preparedAccountFile().endsWith("Users/u1/db/ZU.db"); },
            velta_test::waitLimitMs(20000));
    }

    // Typed and Return pressed; what the server says waits until alice's
    // store is open (then goes on, unless told not to: release()).
    testing::AssertionResult returnWhileTheServerChecks(const std::wstring& name, const std::wstring& password,
        bool goOn = true)
    {
        if (!held->hold())
            return testing::AssertionFailure() << "the dispatcher was not held";
        sower.login(name, password, false);
        if (!aliceOpenedAhead())
            return testing::AssertionFailure() << "alice's store was not opened ahead";
        if (data().databaseOpen() || data().recentSessions().size() != 0)
            return testing::AssertionFailure() << "the store opened ahead was seen before the reply";
        if (expected() != L"u1/c-alice")
            return testing::AssertionFailure() << "alice's conversations were not read ahead";
        if (goOn)
            held->release();
        return testing::AssertionSuccess();
    }

    std::unique_ptr<DispatcherHold> held;

    // The expected account's id and conversations, as the windows see them.
    std::wstring expected()
    {
        std::wstring userId;
        std::vector<CSession> sessions;
        if (!sower.expectedAccount(userId, sessions))
            return L"none";
        for (const CSession& session : sessions)
            userId += L"/" + session.id;
        return userId;
    }

    bool holdsAlicesConversation()
    {
        CSession found;
        return data().recentSessions().getSession(L"c-alice", found);
    }
};

TEST_F(LoginOfARememberedAccountTest, ItsStoreOpenedAheadServesItsLogin)
{
    // As the login window does once drawn: the account it offers first.
    const size_t from = ui->events.size();
    int told = 0;
    bool onGuiThread = true;
    sower.setExpectedAccountHandler([&] {
        ++told;
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    sower.prepareLogin();
    ASSERT_TRUE(aliceOpenedAhead());
    EXPECT_FALSE(data().databaseOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return told > 0; }, velta_test::waitLimitMs(20000)));
    EXPECT_TRUE(onGuiThread);
    sower.setExpectedAccountHandler(nullptr);

    // The account's settings file, which a login of the same version has
    // no reason to write again (a write puts a new file in its place).
    const QByteArray settingsFile =
        QFile::encodeName(QString::fromStdWString(data().localEnvironment().paths().usersDir) + "u1/config.txt");
    struct stat before {};
    ASSERT_EQ(::stat(settingsFile.constData(), &before), 0);
    ASSERT_TRUE(returnWhileTheServerChecks(L"alice", kPassword.toStdWString()));
    ASSERT_TRUE(waitForLoggedIn(from));
    EXPECT_TRUE(data().preparedAccountFile().isEmpty());
    EXPECT_TRUE(data().databaseOpen());
    EXPECT_EQ(data().currentUserId(), L"u1");
    struct stat after {};
    ASSERT_EQ(::stat(settingsFile.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the account's settings were written again";
    EXPECT_TRUE(holdsAlicesConversation());
    EXPECT_EQ(data().localEnvironment().userConfig().settings().DBVersion, L"3.0.7.1");
    EXPECT_EQ(data().ticket(), kTicket.toStdWString());
    EXPECT_EQ(expected(), L"u1/c-alice") << "taken by its login";
    // The store works as one opened by the login.
    CSession added;
    added.id = L"c-new";
    added.time = 1700000000500;
    data().recentSessions().addSession(added);
    EXPECT_NE(data().selectSessions().indexOf("c-new"), -1);
}

// Every other end of the login closes the store opened ahead, unseen, and
// leaves the right account's store.
enum class OtherEnd { AnotherAccount, WrongThenRightPassword, ServerGone, TwoQuickReturns, Logout, ProgramEnd };

class LoginOfARememberedAccountEndsTest : public LoginOfARememberedAccountTest,
                                          public testing::WithParamInterface<OtherEnd>
{
};

TEST_P(LoginOfARememberedAccountEndsTest, ClosesItsStoreUnseen)
{
    size_t from = ui->events.size();
    std::wstring expectedAtEnd = L"none";
    switch (GetParam()) {
    case OtherEnd::AnotherAccount:
        ASSERT_TRUE(msgPeer.reply("login", replyFor("u2")));
        ASSERT_TRUE(returnWhileTheServerChecks(L"alice", kPassword.toStdWString()));
        ASSERT_TRUE(waitForLoggedIn(from));
        EXPECT_EQ(data().currentUserId(), L"u2");
        EXPECT_TRUE(data().store().db.path().endsWith("Users/u2/db/ZU.db"));
        EXPECT_FALSE(holdsAlicesConversation());
        break;
    case OtherEnd::WrongThenRightPassword:
        ASSERT_TRUE(msgPeer.reply("login", QJsonObject{{"code", "0001"}, {"msg", "用户名或密码错误"}}));
        ASSERT_TRUE(returnWhileTheServerChecks(L"alice", L"wrong-pw"));
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::LoginLost, UiNotifyResult::Failed, 20000, from));
        ASSERT_TRUE(settled());
        EXPECT_TRUE(data().preparedAccountFile().isEmpty());
        EXPECT_FALSE(data().databaseOpen());
        EXPECT_EQ(expected(), L"none");
        ASSERT_TRUE(msgPeer.reply("login", loginReply()));
        from = ui->events.size();
        ASSERT_TRUE(returnWhileTheServerChecks(L"alice", kPassword.toStdWString()));
        ASSERT_TRUE(waitForLoggedIn(from));
        EXPECT_EQ(data().currentUserId(), L"u1");
        EXPECT_TRUE(holdsAlicesConversation());
        expectedAtEnd = L"u1/c-alice";
        break;
    case OtherEnd::ServerGone:
        ASSERT_TRUE(returnWhileTheServerChecks(L"alice", kPassword.toStdWString(), false));
        msgPeer.stop();
        held->release();
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Failed, 20000, from));
        ASSERT_TRUE(settled());
        EXPECT_FALSE(data().databaseOpen());
        EXPECT_EQ(data().recentSessions().size(), 0u);
        break;
    case OtherEnd::TwoQuickReturns:
        ASSERT_TRUE(returnWhileTheServerChecks(L"alice", kPassword.toStdWString(), false));
        sower.login(L"alice", kPassword.toStdWString(), false);
        held->release();
        ASSERT_TRUE(waitForLoggedIn(from));
        ASSERT_TRUE(busHandledSoFar());
        EXPECT_EQ(data().currentUserId(), L"u1");
        EXPECT_TRUE(data().databaseOpen());
        EXPECT_TRUE(holdsAlicesConversation());
        expectedAtEnd = L"u1/c-alice";
        break;
    case OtherEnd::Logout:
        sower.prepareLogin();
        ASSERT_TRUE(aliceOpenedAhead());
        sower.logout();
        break;
    case OtherEnd::ProgramEnd:
        sower.prepareLogin();
        ASSERT_TRUE(aliceOpenedAhead());
        sower.shutdown();
        break;
    }
    EXPECT_TRUE(data().preparedAccountFile().isEmpty());
    EXPECT_TRUE(data().storeProblem().isEmpty());
    EXPECT_EQ(expected(), expectedAtEnd) << "what the windows may hold of the expected account";
}

INSTANTIATE_TEST_SUITE_P(, LoginOfARememberedAccountEndsTest,
    testing::Values(OtherEnd::AnotherAccount, OtherEnd::WrongThenRightPassword, OtherEnd::ServerGone,
        OtherEnd::TwoQuickReturns, OtherEnd::Logout, OtherEnd::ProgramEnd),
    [](const testing::TestParamInfo<OtherEnd>& info) {
        switch (info.param) {
        case OtherEnd::AnotherAccount: return "AnotherAccountsReply";
        case OtherEnd::WrongThenRightPassword: return "AWrongPasswordThenTheRightOne";
        case OtherEnd::ServerGone: return "TheServerGoneDuringTheCheck";
        case OtherEnd::TwoQuickReturns: return "TwoQuickReturns";
        case OtherEnd::Logout: return "ALogout";
        case OtherEnd::ProgramEnd: return "TheProgramsEnd";
        }
        return "Unknown";
    });
