// The screen session over the recording library (what the client calls, in
// which order, and which events the library's status texts become), and the
// remote assistance service of a logged-in core against the messaging peer,
// with the recording library in place of the screen-sharing one.

#include "extras/BusRemoteControl.h"
#include "extras/RemoteScreenLib.h"
#include "tests/extras/support/RecordingScreen.h"
#include "tests/services/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include "tests/support/WaitLimit.h"

namespace {

// Checks by exact call lists and event lists: the recording library notes each call as a line of
// text, and emitStatus plays the library's part by sending a status text back through the callback
// set at login. reset empties the call list and sets what the library answers next, so it comes
// before the step being measured. The first fixture drives CRemoteScreenLib directly. The second
// logs in a whole core, pushes messages in as if from other users, and compares what leaves for
// the peer, what is stored, what the UI is told and which library calls result.
const QStringList kSetUp = {"SendData nick 0 0", "SendData lpwd 0 0", "SendData mpwd 0 0", "SetDevice 32",
    "SetDevice 1008", "SetCallBack fn"};
// Order matters: the chat ends first, then a login with two empty arguments logs out, and only
// then is the library destroyed.
const QStringList kStop = {"StopChat", "Login [] []", "Destory"};

class RemoteScreenLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the library each later call list would be empty, so the test ends here and
        // prints the path that was tried.
        ASSERT_TRUE(recording.loaded()) << CRemoteScreenLib::defaultLibraryPath().toStdString();
        recording.reset("S-77");
        lib.setCallback(&ScreenEvents::callback, &events);
        lib.setServer("127.0.0.1:9", "code-1");
        lib.setWindow(7);
    }

    // lib is declared last and so destroyed first, while the events object its callback points to
    // still exists.
    RecordingScreen recording;
    ScreenEvents events;
    CRemoteScreenLib lib;
};

TEST_F(RemoteScreenLibTest, SharedSideSetsUpLogsInAndHandsOutItsSession)
{
    lib.login();
    // Window, video device and device 1004 come before kSetUp, the stretch that both roles share.
    // The login is last, so the callback is already set when the first status text can arrive.
    EXPECT_EQ(recording.calls(), QStringList({"CreateWindow 7", "InitVideoDevice 7 1", "SetDevice 1004"}) + kSetUp
            + QStringList({"Login [127.0.0.1:9] [code-1]"}));
    EXPECT_TRUE(lib.isRunning());

    // Clears the calls of the login, so that the next list holds only what the status text itself
    // caused.
    recording.reset("S-77");
    recording.emitStatus("登录成功");
    // No connection from the shared side.
    EXPECT_EQ(recording.calls(), QStringList({"SendData info 0 0", "GetStatus 4"}));
    // The id is the answer to GetStatus 4, programmed as S-77 by reset. The first two numbers are
    // the kind of event and its result; 0, 0 is a completed login.
    EXPECT_EQ(events.take(), std::vector<ScreenEvent>({{0, 0, "S-77", "pw-1"}}));

    // Calls of another kind are not status texts.
    recording.emitStatus("登录成功", 3);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(RemoteScreenLibTest, ControllingSideStopsTheOldSessionAndConnectsAfterLogin)
{
    lib.login();
    // The second argument is the result of CreateWindow; 0 makes it fail.
    recording.reset("S-5", 0);
    // The login above left a session running, so connectTo first takes it down with the whole of
    // kStop and then sets up again.
    lib.connectTo("S-9", "pw-9");
    // A failed window only skips the video device.
    EXPECT_EQ(recording.calls(), kStop + QStringList({"CreateWindow 7", "SetDevice 1004"}) + kSetUp
            + QStringList({"Login [127.0.0.1:9] [code-1]"}));

    recording.reset("S-5");
    recording.emitStatus("登录成功");
    // ConnectName waits for the login to succeed. Id and password travel as one string with two
    // line breaks between them, which the recording shows as \n\n.
    EXPECT_EQ(recording.calls(), QStringList({"SendData info 0 0", "GetStatus 4", "ConnectName [S-9\\n\\npw-9] 1"}));
    EXPECT_EQ(events.take(), std::vector<ScreenEvent>({{0, 0, "S-5", "pw-1"}}));
}

TEST_F(RemoteScreenLibTest, StatusTextsBecomeEvents)
{
    // One status text with the answer to GetStatus 4 it meets, and everything expected from it.
    struct Row
    {
        const char* status;
        const char* status4;
        std::vector<ScreenEvent> events;
        QStringList after;  // library calls after the status's own two
        bool running;
    };
    const QString network = "可能是由于本地网络异常!";
    // The second row is a successful login with an empty session id: it counts as a network
    // failure, {0, 1}, not as {0, 0}. Three rows contain 不在线 but expect three different events, so
    // a match on that short text must not win over the longer ones.
    const std::vector<Row> rows = {
        {"登录服务器...", "S", {{0, 2, "", ""}}, {}, true},
        {"登录成功", "", {{0, 1, "", network}}, {"GetStatus 4"}, true},
        {"登录失败!", "S", {{0, 1, "", network}}, {}, true},
        {"人数满", "S", {{0, 1, "", "远程协助服务器上登录人数已到最大值，请稍后再使用远程协助!"}}, {}, true},
        {"连接成功！", "S", {{2, 0, "", ""}}, {}, true},
        {"不在线", "S", {{0, 1, "", "与远程服务器断开连接！"}}, {}, true},
        {"不在线,异地登录", "S", {{0, 1, "", "断开连接，因为相同id的另一个客户端在线了！"}}, {}, true},
        {"连接失败：对方不在线", "S", {{2, 1, "", "连接远程终端失败！"}}, kStop, false},
        // The library stopped by itself: it is logged out, not destroyed.
        {"停止!对方已结束", "S", {{2, 3, "", "远程协助已关闭！"}}, {"StopChat", "Login [] []"}, false},
        {"别的消息", "S", {}, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        // A fresh session for each row, because some rows end theirs.
        CRemoteScreenLib session;
        session.setCallback(&ScreenEvents::callback, &events);
        session.login();
        recording.reset(row.status4);
        recording.emitStatus(row.status);
        EXPECT_EQ(events.take(), row.events);
        // SendData info is called for each status text, even one that yields no event; GetStatus 4
        // follows only for a successful login.
        EXPECT_EQ(recording.calls(), QStringList({"SendData info 0 0"}) + row.after);
        EXPECT_EQ(session.isRunning(), row.running);
        if (!row.running) {
            // A stopped session hears nothing more.
            recording.reset(row.status4);
            // This text gives {2, 0} in a running session, as its own row shows, so silence here
            // comes from the stop.
            recording.emitStatus("连接成功！");
            EXPECT_TRUE(events.take().empty());
            EXPECT_TRUE(recording.calls().isEmpty());
        }
    }
}

TEST_F(RemoteScreenLibTest, StoppedSessionIgnoresStatusTexts)
{
    lib.login();
    recording.reset("S");
    lib.stop();
    EXPECT_EQ(recording.calls(), kStop);
    EXPECT_FALSE(lib.isRunning());
    // Drops the calls made by stop, so an empty list afterwards means that not even SendData info
    // was called.
    recording.reset("S");
    recording.emitStatus("登录成功");
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(recording.calls().isEmpty());
}

TEST_F(RemoteScreenLibTest, PasswordIsReadWithinItsBuffer)
{
    recording.reset("S", 1, true);  // the library fills all 100 bytes
    lib.login();
    recording.emitStatus("登录成功");
    const std::vector<ScreenEvent> got = events.take();
    ASSERT_EQ(got.size(), 1u);
    // With all 100 bytes filled there is no terminating null, so the read has to end at the
    // buffer's length: exactly 100 characters, none lost and none added.
    EXPECT_EQ(got[0].text2, QString(100, 'x'));
}

TEST_F(RemoteScreenLibTest, MissingLibraryIsNeverCalledAndFailsTheLogin)
{
    // A bare name, an absolute path and a null path each have to fail in the same way.
    for (const QString& path : {QStringLiteral("libNNScreen.so"), QStringLiteral("/nonexistent/libNNScreen.so"),
             QString()}) {
        SCOPED_TRACE(path.toStdString());
        CRemoteScreenLib session(path);
        session.setCallback(&ScreenEvents::callback, &events);
        recording.reset("S");
        session.login();
        session.connectTo("S-1", "p");
        // Two equal events, one from login and one from connectTo, which needs a login of its own.
        EXPECT_EQ(events.take(),
            std::vector<ScreenEvent>({{0, 1, "", "未找到远程协助组件!"}, {0, 1, "", "未找到远程协助组件!"}}));
        EXPECT_FALSE(session.isRunning());
        EXPECT_TRUE(recording.calls().isEmpty());
    }
}

// ---- the service ----------------------------------------------------------------

class RemoteControlTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        ASSERT_TRUE(recording.loaded());
        recording.reset("S-42");
        QJsonObject reply = loginReply();
        QJsonObject data = reply.value("data").toObject();
        data.insert("DEDezaVazara", "127.0.0.1:5999");
        data.insert("NNHelpAuthCode", "help-code");
        reply.insert("data", data);
        ASSERT_TRUE(msgPeer.reply("login", reply));
        ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject())));
        ASSERT_TRUE(loginAndSettle());
    }

    CBusRemoteControl& service() { return *sower.facade()->remoteControl; }

    // A remote-control message from a user to u1, pushed by the server.
    bool pushControl(const QString& from, int action, const QString& sid = QString(), const QString& pw = QString())
    {
        // Static, so ids and times keep rising across the tests of one run. Braced initialisers
        // are evaluated left to right, so the id's increment comes before the time reads the
        // counter: the first push is rc1 at 1700000000001.
        static int next = 0;
        // Actions: 1 asks, 2 accepts and carries the session id and password, 3 refuses, 4
        // cancels.
        return pushMessage(QJsonObject{{"id", QString("rc%1").arg(++next)}, {"time", 1700000000000.0 + next},
            {"sourceId", from}, {"sourceName", from.toUpper()}, {"type", "user"}, {"targetId", kUserId},
            {"targetName", kUserName}, {"msgType", 16},
            {"message", QJsonObject{{"action", action}, {"nnsid", sid}, {"nnspw", pw}, {"desc", ""}}}});
    }
    // The remote-control messages u1 sent, in order.
    QList<QJsonObject> controls()
    {
        QList<QJsonObject> found;
        for (const QJsonObject& envelope : sent("message")) {
            if (envelope.value("data").toObject().value("msgType").toInt() == 16)
                found.append(envelope);
        }
        return found;
    }
    // Counts from the start of the test, not from the last wait, and is content with more than
    // count. A test that allows no further message has to check the size as well.
    bool waitControls(int count) { return QTest::qWaitFor([&] { return controls().size() >= count; }, velta_test::waitLimitMs(10000)); }
    static QJsonObject attachment(const QJsonObject& envelope)
    {
        return envelope.value("data").toObject().value("message").toObject();
    }
    // from is an index into the recorded UI events. Take ui->events.size() before the action, or
    // an older event with the same module and text can satisfy the wait.
    bool waitUi(int module, const std::wstring& text, size_t from = 0)
    {
        return ui->waitFor([&](const UiEvent& e) { return e.module == module && e.text == text; }, 20000, from);
    }
    // u1's own stored remote-control messages to that user.
    std::vector<CMessage> storedControls(const std::wstring& peer)
    {
        std::vector<CMessage> found;
        for (const CMessage& m : stored(peer)) {
            // An unset des selects the messages u1 sent, so a stored request from the peer is not
            // counted.
            if (!m.des && m.attachment && m.attachment->kind == MsgRemoteControl)
                found.push_back(m);
        }
        return found;
    }
    bool hasCall(const QString& prefix)
    {
        // Compares prefixes, so plain "Login" also matches the logout, "Login [] []".
        for (const QString& call : recording.calls()) {
            if (call.startsWith(prefix))
                return true;
        }
        return false;
    }

    RecordingScreen recording;
};

TEST_F(RemoteControlTest, RequestIsSentAndStoredAndASecondOneIsRefusedHere)
{
    sower.requestRemoteControl(L"u2", 5);
    ASSERT_TRUE(waitControls(1));
    const QJsonObject envelope = controls().first();
    EXPECT_EQ(envelope.value("data").toObject(),
        (QJsonObject{{"targetId", "u2"}, {"msgType", 16}, {"type", "user"},
            {"message", QJsonObject{{"action", 1}, {"nnsid", ""}, {"nnspw", ""}, {"desc", ""}}}}));
    ASSERT_TRUE(waitStored(L"u2", 1));
    const std::vector<CMessage> own = storedControls(L"u2");
    ASSERT_EQ(own.size(), 1u);
    // The stored message carries the id of the one sent, so the two can be matched.
    EXPECT_EQ(QString::fromStdWString(own[0].id), envelope.value("id").toString());
    EXPECT_TRUE(waitUi(UiNotifyModule::SessionAdded, L"u2"));

    const size_t from = ui->events.size();
    sower.requestRemoteControl(L"u3", 6);
    ASSERT_TRUE(ui->waitFor(
        [](const UiEvent& e) {
            // The refusal names u3, the user just asked, not u2, who holds the running request.
            return e.module == UiNotifyModule::RemoteEnded && e.text == L"u3"
                && e.text2 == L"已有远程协助在使用，不能重复发起！";
        },
        10000, from));
    ASSERT_TRUE(handledSoFar());
    // Still only the request to u2: the second one was turned down without a message to u3.
    EXPECT_EQ(controls().size(), 1);
    EXPECT_EQ(service().busyPeer(), L"u2");
}

TEST_F(RemoteControlTest, AcceptedRequestHandsOutTheSessionButStoresNoPassword)
{
    ASSERT_TRUE(pushControl("u2", 1));
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteRequested, L"u2"));
    EXPECT_TRUE(sower.isRemoteControlPeer(L"u2"));
    // Nothing happens until the user accepts.
    EXPECT_TRUE(recording.calls().isEmpty());

    sower.acceptRemoteControl(L"u2", 9);
    // Checked without a wait: the login is called before acceptRemoteControl returns.
    EXPECT_TRUE(hasCall("Login [127.0.0.1:5999] [help-code]"));
    // A user counts as a remote control peer here only while the request awaits an answer.
    EXPECT_FALSE(sower.isRemoteControlPeer(L"u2"));
    recording.emitStatus("登录成功");
    ASSERT_TRUE(waitControls(1));
    EXPECT_EQ(attachment(controls().first()),
        (QJsonObject{{"action", 2}, {"nnsid", "S-42"}, {"nnspw", "pw-1"}, {"desc", ""}}));
    EXPECT_EQ(controls().first().value("data").toObject().value("targetId").toString(), "u2");
    const std::vector<CMessage> own = storedControls(L"u2");
    ASSERT_EQ(own.size(), 1u);
    // Gives null for an attachment of another type, which the next check catches before the fields
    // are read.
    const auto* stored = dynamic_cast<const CMsgRemoteControl*>(own[0].attachment);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->nnsid, L"S-42");
    // The password goes out in the message above, but the stored copy keeps only the session id.
    EXPECT_EQ(stored->nnspw, L"");
}

TEST_F(RemoteControlTest, MessagesFromAnyoneButThePartnerChangeNothing)
{
    sower.requestRemoteControl(L"u2", 5);
    ASSERT_TRUE(waitControls(1));
    const size_t from = ui->events.size();
    // A third user: an acceptance, a refusal, a cancellation and a request.
    ASSERT_TRUE(pushControl("u3", 2, "S-evil", "pw-evil"));
    ASSERT_TRUE(pushControl("u3", 3));
    ASSERT_TRUE(pushControl("u3", 4));
    ASSERT_TRUE(pushControl("u3", 1));
    // The request is refused at once; the running request stays.
    ASSERT_TRUE(waitControls(2));
    // The refusal goes to u3, although u2 is the current partner.
    EXPECT_EQ(controls()[1].value("data").toObject().value("targetId").toString(), "u3");
    EXPECT_EQ(attachment(controls()[1]).value("action").toInt(), 3);
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(modulesIn({UiNotifyModule::RemoteRequested, UiNotifyModule::RemoteAccepted,
                  UiNotifyModule::RemoteRefused, UiNotifyModule::RemoteCancelled, UiNotifyModule::RemoteEnded},
                  from),
        std::vector<int>());
    EXPECT_EQ(service().busyPeer(), L"u2");
    EXPECT_FALSE(sower.isRemoteControlPeer(L"u3"));
    // Had u3's acceptance been taken, the controller would have logged in by now.
    EXPECT_FALSE(hasCall("Login"));

    // The partner's acceptance: the controller connects with its session.
    ASSERT_TRUE(pushControl("u2", 2, "S-2", "pw-2"));
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteAccepted, L"u2", from));
    // The UI event alone does not prove that the login was called, so this waits for it
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasCall("Login [127.0.0.1:5999] [help-code]"); }, velta_test::waitLimitMs(10000)));
    // S-1 is this side's own session. The connection below must use the partner's S-2 instead.
    recording.reset("S-1");
    recording.emitStatus("登录成功");
    EXPECT_TRUE(hasCall("ConnectName [S-2\\n\\npw-2] 1"));

    // Cancelling tells the partner and stops the session.
    recording.reset();
    sower.cancelRemoteControl(L"u2");
    // The session is stopped by the time cancelRemoteControl returns, without waiting for the
    // message to go out.
    EXPECT_EQ(recording.calls(), kStop);
    // The third message of the test, after the request to u2 and the refusal to u3.
    ASSERT_TRUE(waitControls(3));
    EXPECT_EQ(attachment(controls()[2]), (QJsonObject{{"action", 4}, {"nnsid", ""}, {"nnspw", ""}, {"desc", ""}}));
    EXPECT_EQ(service().busyPeer(), L"");
}

TEST_F(RemoteControlTest, RefusedRequestMessageClearsTheRequest)
{
    // The second round also tests the first: a request still held would be refused locally with
    // RemoteEnded, as for a second request above.
    for (const QString& code : {QStringLiteral("7788"), QStringLiteral("3001")}) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(msgPeer.reply("message", refused(code, "对方不可达" + code)));
        const size_t from = ui->events.size();
        sower.requestRemoteControl(L"u2", 5);
        ASSERT_TRUE(ui->waitFor(
            [&](const UiEvent& e) {
                // The peer's text reaches the user unchanged. The code at its end ties the event
                // to this round.
                return e.module == UiNotifyModule::RemoteMessage && e.text == L"u2"
                    && e.text2 == ("对方不可达" + code).toStdWString();
            },
            20000, from));
        EXPECT_EQ(service().busyPeer(), L"");
    }
}

TEST_F(RemoteControlTest, SharedSideLoginFailureEndsTheSessionForBoth)
{
    ASSERT_TRUE(pushControl("u2", 1));
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteRequested, L"u2"));
    sower.acceptRemoteControl(L"u2", 9);
    recording.emitStatus("登录失败!");
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) {
        // The library's event text, 可能是由于本地网络异常!, with the service's own words put in front.
        return e.module == UiNotifyModule::RemoteEnded && e.text == L"u2"
            && e.text2 == L"登录远程协助服务器失败，可能是由于本地网络异常!";
    }));
    ASSERT_TRUE(waitControls(1));
    // The partner is told with a cancellation, action 4, whose desc holds the reason; no session
    // id or password goes along.
    EXPECT_EQ(attachment(controls().first()),
        (QJsonObject{{"action", 4}, {"nnsid", ""}, {"nnspw", ""}, {"desc", "已退出远程协助！"}}));
    EXPECT_EQ(service().busyPeer(), L"");

    // The partner's cancellation afterwards belongs to nothing any more.
    const size_t from = ui->events.size();
    ASSERT_TRUE(pushControl("u2", 4));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(modulesIn({UiNotifyModule::RemoteCancelled}, from), std::vector<int>());
}

// The request is answered no after all while the shared side still logs in
// (or the partner's cancellation overtakes the login): the login that ends
// afterwards hands the password to no one and the session stops, so the
// screen is not left shared.
TEST_F(RemoteControlTest, LoginThatEndsAfterTheRequestWentStopsTheSession)
{
    ASSERT_TRUE(pushControl("u2", 1));
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteRequested, L"u2"));
    sower.acceptRemoteControl(L"u2", 9);
    sower.refuseRemoteControl(L"u2");
    ASSERT_TRUE(waitControls(1));
    // Refusing does not itself stop the login under way; the session ends only when the login's
    // result arrives.
    EXPECT_TRUE(service().screen().isRunning());
    recording.reset("S-42");
    recording.emitStatus("登录成功");
    // The id is still fetched, since the login did succeed, and then the full stop follows in the
    // same callback.
    EXPECT_EQ(recording.calls(), QStringList({"SendData info 0 0", "GetStatus 4"}) + kStop);
    EXPECT_FALSE(service().screen().isRunning());
    ASSERT_TRUE(handledSoFar());
    // The refusal remains the only message, so no acceptance with the password followed it.
    EXPECT_EQ(controls().size(), 1);
    EXPECT_EQ(attachment(controls().first()).value("action").toInt(), 3);
}

TEST_F(RemoteControlTest, AcceptingARequestThatIsGoneSendsNothing)
{
    ASSERT_TRUE(pushControl("u2", 1));
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteRequested, L"u2"));
    ASSERT_TRUE(pushControl("u2", 4));
    // Waiting for the cancellation makes sure the acceptance below comes after the request is
    // gone.
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteCancelled, L"u2"));
    EXPECT_FALSE(sower.isRemoteControlPeer(L"u2"));
    sower.acceptRemoteControl(L"u2", 9);
    // The user who accepted too late is told that the session has ended, while the library and the
    // partner hear nothing.
    ASSERT_TRUE(waitUi(UiNotifyModule::RemoteEnded, L"u2"));
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(recording.calls().isEmpty());
    EXPECT_TRUE(controls().isEmpty());
}

}  // namespace
