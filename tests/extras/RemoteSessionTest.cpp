// Remote assistance between two clients: this test program is the
// controlling side (u1), a second run of it is the shared side (u2); each
// is a whole core logged in against its own messaging peer, and the test
// carries the remote-control messages from one peer to the other, as the
// server would. Both load the stand-in screen-sharing library from beside
// the program, which pairs them through the help-server peer
// (tests/peer/screenpeer.py).

#include "extras/BusRemoteControl.h"
#include "tests/extras/support/RecordingScreen.h"
#include "tests/services/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include "tests/support/WaitLimit.h"

namespace {

const char* const kChildFlag = "VELTA_REMOTE_SHARED_SIDE";
const char* const kHelpServer = "VELTA_REMOTE_HELP_SERVER";

QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
}

// The remote-control messages a core's peer received, from index from on.
QList<QJsonObject> controlsSent(MessagingPeer& peer, int from)
{
    QList<QJsonObject> found;
    const QList<QJsonObject> objects = peer.receivedObjects();
    for (int i = 0; i < objects.size(); ++i) {
        const QJsonObject& o = objects[i];
        if (o.value("type").toString() == "message" && o.value("action").toString() == "request"
            && o.value("data").toObject().value("msgType").toInt() == 16)
            found.append(o);
    }
    return found.mid(from);
}

// The server's push of a remote-control message that one user sent.
QJsonObject pushOf(const QJsonObject& envelope, const QString& from, const QString& to)
{
    const QJsonObject data = envelope.value("data").toObject();
    return QJsonObject{{"id", "s" + envelope.value("id").toString()}, {"time", 1700000000000.0}, {"sourceId", from},
        {"sourceName", from.toUpper()}, {"type", "user"}, {"targetId", to}, {"targetName", to.toUpper()},
        {"msgType", 16}, {"message", data.value("message")}};
}

class RemoteSide : public ServiceFixture
{
protected:
    // Logs in as the user, with the help server at address.
    bool loginAs(const QString& userId, const QString& address)
    {
        QJsonObject data = loginReply().value("data").toObject();
        data.insert("userId", userId);
        data.insert("name", userId.toUpper());
        data.insert("DEDezaVazara", address);
        data.insert("NNHelpAuthCode", "help-code");
        return msgPeer.reply("login", ok(data)) && msgPeer.reply("message", ok(QJsonObject()))
            && loginAndSettle();
    }
};

// ---- the shared side, run by the controlling side's test ----
// Disabled, so that only the controlling side's process runs it (with
// --gtest_also_run_disabled_tests), never the entry's own run.

class RemoteSharedSide : public RemoteSide
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kChildFlag))
            GTEST_SKIP() << "run by RemoteSession.RequestAcceptConnectCancel, as its other side";
        RemoteSide::SetUp();
    }
    void TearDown() override
    {
        if (!qEnvironmentVariableIsEmpty(kChildFlag))
            RemoteSide::TearDown();
    }
};

TEST_F(RemoteSharedSide, DISABLED_Run)
{
    ASSERT_TRUE(loginAs("u2", qEnvironmentVariable(kHelpServer)));
    std::mutex mutex;
    std::deque<std::string> commands;
    std::thread reader([&] {
        std::string text;
        while (std::getline(std::cin, text)) {
            std::lock_guard<std::mutex> lock(mutex);
            commands.push_back(text);
        }
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back("{\"quit\":true}");
    });
    reader.detach();
    std::cout << line(QJsonObject{{"ready", true}}).constData() << std::flush;

    int forwarded = 0;
    size_t reported = 0;
    for (;;) {
        QString command;
        // Polls for a command, and meanwhile for what to report.
        (void)QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return !commands.empty();
            },
            100);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!commands.empty()) {
                command = QString::fromStdString(commands.front());
                commands.pop_front();
            }
        }
        // What this side sent, and what it was told, goes to the test.
        for (const QJsonObject& envelope : controlsSent(msgPeer, forwarded)) {
            std::cout << line(QJsonObject{{"sent", envelope}}).constData() << std::flush;
            ++forwarded;
        }
        for (; reported < ui->events.size(); ++reported) {
            const UiEvent& e = ui->events[reported];
            if (e.module >= UiNotifyModule::RemoteMessage && e.module <= UiNotifyModule::RemoteEnded)
                std::cout << line(QJsonObject{{"ui", e.module}, {"text", QString::fromStdWString(e.text)},
                                      {"text2", QString::fromStdWString(e.text2)}})
                                 .constData()
                          << std::flush;
        }
        if (command.isEmpty())
            continue;
        const QJsonObject cmd = QJsonDocument::fromJson(command.toUtf8()).object();
        if (cmd.contains("quit"))
            break;
        if (cmd.contains("push")) {
            ASSERT_TRUE(pushMessage(cmd.value("push").toObject()));
        }
        if (cmd.contains("accept"))
            sower.acceptRemoteControl(cmd.value("accept").toString().toStdWString(), 11);
    }
}

// ---- the controlling side ----

class RemoteSession : public RemoteSide
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty(kChildFlag))
            GTEST_SKIP() << "the shared side runs only its own test";
        relay.setProgram(MessagingPeer::pythonPath());
        relay.setArguments({QStringLiteral(VELTA_SOURCE_DIR "/tests/peer/screenpeer.py"), "--code", "help-code"});
        relay.start();
        ASSERT_TRUE(relay.waitForStarted(velta_test::waitLimitMs(15000)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.canReadLine(); }, velta_test::waitLimitMs(15000)));
        const QByteArray portLine = relay.readLine().trimmed();
        ASSERT_TRUE(portLine.startsWith("PORT ")) << portLine.constData();
        helpServer = "127.0.0.1:" + QString::fromLatin1(portLine.mid(5));
        RemoteSide::SetUp();
    }
    void TearDown() override
    {
        if (!qEnvironmentVariableIsEmpty(kChildFlag))
            return;
        if (shared.state() != QProcess::NotRunning) {
            shared.write(line(QJsonObject{{"quit", true}}));
            shared.closeWriteChannel();
            if (!shared.waitForFinished(velta_test::waitLimitMs(60000)))
                shared.kill();
        }
        shared.waitForFinished(velta_test::waitLimitMs(10000));
        RemoteSide::TearDown();
        relay.write("{\"cmd\":\"quit\"}\n");
        relay.closeWriteChannel();
        if (!relay.waitForFinished(velta_test::waitLimitMs(10000)))
            relay.kill();
    }

    bool startShared()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildFlag, "1");
        env.insert(kHelpServer, helpServer);
        shared.setProcessEnvironment(env);
        shared.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shared.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=RemoteSharedSide.DISABLED_Run", "--gtest_also_run_disabled_tests"});
        return shared.waitForStarted(velta_test::waitLimitMs(15000)) && waitShared([](const QJsonObject& o) { return o.contains("ready"); });
    }

    // Reads the shared side's lines; carries the messages it sent to this
    // side's peer; true once one matches.
    bool waitShared(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 30000)
    {
        bool found = false;
        (void)QTest::qWaitFor(
            [&] {
                while (!found && shared.canReadLine()) {
                    const QByteArray text = shared.readLine().trimmed();
                    if (!text.startsWith('{'))
                        continue;  // the test framework's own output
                    const QJsonObject o = QJsonDocument::fromJson(text).object();
                    if (o.contains("sent")) {
                        sharedSent.append(o.value("sent").toObject());
                        pushMessage(pushOf(o.value("sent").toObject(), "u2", "u1"));
                    }
                    found = match(o);
                }
                return found || shared.state() == QProcess::NotRunning;
            },
            velta_test::waitLimitMs(timeoutMs));
        return found;
    }
    // Carries this side's new remote-control messages to the shared side.
    void carryOwn()
    {
        for (const QJsonObject& envelope : controlsSent(msgPeer, carried)) {
            shared.write(line(QJsonObject{{"push", pushOf(envelope, "u1", "u2")}}));
            ++carried;
        }
    }
    bool waitOwn(int count)
    {
        const bool ok = QTest::qWaitFor([&] { return controlsSent(msgPeer, 0).size() >= count; }, velta_test::waitLimitMs(30000));
        carryOwn();
        return ok;
    }
    QJsonObject relayState()
    {
        relay.write("{\"cmd\":\"state\"}\n");
        QJsonObject state;
        (void)QTest::qWaitFor([&] { return relay.canReadLine(); }, velta_test::waitLimitMs(15000));
        if (relay.canReadLine())
            state = QJsonDocument::fromJson(relay.readLine()).object();
        return state;
    }
    static bool sharedUi(const QJsonObject& o, int module)
    {
        return o.value("ui").toInt() == module && o.value("text").toString() == "u1";
    }

    QProcess relay;
    QProcess shared;
    QString helpServer;
    QList<QJsonObject> sharedSent;
    int carried = 0;
};

TEST_F(RemoteSession, RequestAcceptConnectCancel)
{
    ASSERT_TRUE(loginAs("u1", helpServer));
    ASSERT_TRUE(startShared());

    // u1 asks; u2 is shown the request and accepts.
    sower.requestRemoteControl(L"u2", 5);
    ASSERT_TRUE(waitOwn(1));
    ASSERT_TRUE(waitShared([](const QJsonObject& o) { return sharedUi(o, UiNotifyModule::RemoteRequested); }));
    shared.write(line(QJsonObject{{"accept", "u1"}}));

    // u2 logged in to the help server and hands out its session.
    ASSERT_TRUE(waitShared([](const QJsonObject& o) {
        return o.value("sent").toObject().value("data").toObject().value("message").toObject().value("action").toInt()
            == 2;
    }));
    const QJsonObject accepted = sharedSent.last().value("data").toObject().value("message").toObject();
    const QString sessionId = accepted.value("nnsid").toString();
    EXPECT_FALSE(sessionId.isEmpty());
    EXPECT_FALSE(accepted.value("nnspw").toString().isEmpty());
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::RemoteAccepted; }, 30000));

    // u1 connects to exactly that session.
    QJsonArray pairs;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pairs = relayState().value("pairs").toArray();
            return !pairs.isEmpty();
        },
        velta_test::waitLimitMs(30000)));
    EXPECT_EQ(pairs.first().toArray().at(1).toString(), sessionId);

    // A third user's cancellation changes nothing.
    const size_t from = ui->events.size();
    ASSERT_TRUE(pushMessage(QJsonObject{{"id", "x1"}, {"time", 1700000000001.0}, {"sourceId", "u3"},
        {"sourceName", "U3"}, {"type", "user"}, {"targetId", "u1"}, {"targetName", "U1"}, {"msgType", 16},
        {"message", QJsonObject{{"action", 4}, {"nnsid", ""}, {"nnspw", ""}, {"desc", ""}}}}));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(modulesIn({UiNotifyModule::RemoteCancelled, UiNotifyModule::RemoteEnded}, from), std::vector<int>());
    EXPECT_EQ(sower.facade()->remoteControl->busyPeer(), L"u2");
    EXPECT_TRUE(sower.facade()->remoteControl->screen().isRunning());

    // u1 cancels: u2's side ends too, and both leave the help server.
    sower.cancelRemoteControl(L"u2");
    EXPECT_FALSE(sower.facade()->remoteControl->screen().isRunning());
    ASSERT_TRUE(waitOwn(2));
    EXPECT_EQ(controlsSent(msgPeer, 1).first().value("data").toObject().value("message").toObject().value("action")
                  .toInt(),
        4);
    ASSERT_TRUE(waitShared([](const QJsonObject& o) {
        return sharedUi(o, UiNotifyModule::RemoteCancelled) || sharedUi(o, UiNotifyModule::RemoteEnded);
    }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return relayState().value("logins").toInt() == 0; }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(sower.facade()->remoteControl->busyPeer(), L"");

    // The shared side's own checks held.
    shared.write(line(QJsonObject{{"quit", true}}));
    ASSERT_TRUE(shared.waitForFinished(velta_test::waitLimitMs(60000)));
    EXPECT_EQ(shared.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shared.exitCode(), 0);
}

// The stand-in speaks its plain-text protocol (which carries the session
// password) only to a help server on the loopback interface.
TEST(ScreenStandIn, LogsInOnlyOnTheLoopbackInterface)
{
    QTcpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen(QHostAddress::Any, 0));
    const std::vector<QByteArray> servers = {
        "0.0.0.0:" + QByteArray::number(elsewhere.serverPort()),
        "192.0.2.7:" + QByteArray::number(elsewhere.serverPort()),
        "localhost:" + QByteArray::number(elsewhere.serverPort()),
        "127.0.0.1",
        "",
    };
    for (const QByteArray& server : servers) {
        SCOPED_TRACE(server.toStdString());
        ScreenEvents events;
        CRemoteScreenLib session;
        session.setCallback(&ScreenEvents::callback, &events);
        session.setServer(server, "help-code");
        session.login();
        std::vector<ScreenEvent> got;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const ScreenEvent& e : events.take())
                    got.push_back(e);
                return got.size() >= 2;
            },
            velta_test::waitLimitMs(30000)));
        EXPECT_EQ(got, std::vector<ScreenEvent>({{0, 2, "", ""}, {0, 1, "", "可能是由于本地网络异常!"}}));
        session.stop();
    }
    EXPECT_FALSE(elsewhere.hasPendingConnections());
}

}  // namespace

// The shared side's login (GUI thread) and a stop for the partner's
// cancellation (business thread) may meet, and so may two logins: every
// help-server link is either closed or kept as the current one, and no
// reader thread is left unjoined (which would end the program).
TEST(ScreenStandIn, LoginAndLogoutOnTwoThreadsMeetSafely)
{
    QLibrary library(CRemoteScreenLib::defaultLibraryPath());
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using LoginFn = bool (*)(const char*, const char*);
    using VoidFn = void (*)();
    auto login = reinterpret_cast<LoginFn>(library.resolve("NNSLogin"));
    auto destroy = reinterpret_cast<VoidFn>(library.resolve("NNSDestory"));
    ASSERT_TRUE(login && destroy);
    destroy();  // no status function of an earlier session is left
    // Nothing listens on the port: every login fails at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QByteArray server = "127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();

    std::atomic<bool> go{false};
    const auto run = [&](const char* address) {
        return std::thread([&, address] {
            while (!go.load()) {
            }
            for (int i = 0; i < 3000; ++i)
                login(address, address[0] ? "help-code" : "");
        });
    };
    std::thread logout = run("");
    std::thread again = run(server.constData());
    go.store(true);
    for (int i = 0; i < 3000; ++i)
        login(server.constData(), "help-code");
    logout.join();
    again.join();
    destroy();
}

// The session id and password to connect with come from the partner's
// message: they stay one word each of one line of the help-server protocol,
// so a partner cannot slip further commands into our connection.
TEST(ScreenStandIn, PartnersSessionStaysOneProtocolLine)
{
    QLibrary library(CRemoteScreenLib::defaultLibraryPath());
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using LoginFn = bool (*)(const char*, const char*);
    using ConnectFn = void (*)(const char*, int);
    using VoidFn = void (*)();
    auto login = reinterpret_cast<LoginFn>(library.resolve("NNSLogin"));
    auto connectName = reinterpret_cast<ConnectFn>(library.resolve("NNSConnectName"));
    auto destroy = reinterpret_cast<VoidFn>(library.resolve("NNSDestory"));
    ASSERT_TRUE(login && connectName && destroy);
    destroy();

    QTcpServer help;
    ASSERT_TRUE(help.listen(QHostAddress::LocalHost, 0));
    login(("127.0.0.1:" + QByteArray::number(help.serverPort())).constData(), "help-code");
    ASSERT_TRUE(help.waitForNewConnection(velta_test::waitLimitMs(30000)));
    QTcpSocket* client = help.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->canReadLine(); }, velta_test::waitLimitMs(30000)));
    EXPECT_TRUE(client->readLine().startsWith("LOGIN help-code "));
    client->write("OK 100000001\n");

    connectName("100000002 x\rLOGIN a\n\npw\nSTOP", 1);
    destroy();  // sends nothing more, closes the connection
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->state() != QAbstractSocket::ConnectedState; }, velta_test::waitLimitMs(30000)));
    const QList<QByteArray> lines = client->readAll().split('\n');
    EXPECT_EQ(lines, QList<QByteArray>({"CONNECT 100000002_x_LOGIN_a pw_STOP", ""}));
}
