// The catch-up after a reconnect or a restart, each losing order forced:
// the pull after login cut between conversations, a push committed while
// the catch-up looks up where to start, our own message renamed and marked
// while a pull looks, a first push that is not stored, pushes acknowledged
// but not yet committed when the catch-up ends, and a pull that gives up.
// Every case asserts what the store holds (or which message the pull starts
// from), with the real store and the real catch-up worker.

#include "tests/services/support/ServiceFixture.h"

#include "model/RecentSessionList.h"
#include "model/store/AccountStore.h"
#include "model/store/LocalSchema.h"
#include "services/CatchUpState.h"

#include <QProcess>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <set>

#include "tests/support/WaitLimit.h"

namespace {

class CatchUpTest : public ServiceFixture
{
protected:
    void TearDown() override
    {
        stopTracing();
        ServiceFixture::TearDown();
    }

    static QJsonObject contact(const QJsonObject& lastMessage, int unread = 1)
    {
        return QJsonObject{{"lastMessage", lastMessage}, {"unread", unread}, {"top", false}, {"disturb", 1},
            {"biz", ""}};
    }
    static QJsonObject listed(const QJsonArray& conversations) { return ok(QJsonObject{{"list", conversations}}); }
    static QJsonObject page(const QJsonArray& messages) { return ok(QJsonObject{{"list", messages}}); }
    // A reply of the side channel, held until the gate opens when one is named.
    static QJsonObject served(const QJsonObject& reply, const QString& gate = QString())
    {
        QJsonObject answer{
            {"status", 200}, {"body", QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))}};
        if (!gate.isEmpty())
            answer.insert("gate", gate);
        return answer;
    }
    bool serve(const QJsonObject& replies)
    {
        return filePeer.setConfig(QJsonObject{
            {"ask", QJsonObject{{"status", 200}, {"body", serverList()}}}, {"askReplies", replies}});
    }
    bool waitLastTime(std::int64_t time)
    {
        return QTest::qWaitFor(
            [&] { return data().recentSessions().lastTime() == time; }, velta_test::waitLimitMs(10000));
    }
    // The "fromId" of the pulls of the conversation from index from on.
    QStringList pullStarts(const QString& peer, int from = 0)
    {
        QStringList starts;
        const QList<QJsonObject> asked = pulls();
        for (int i = from; i < asked.size(); ++i) {
            const QJsonObject request = asked[i].value("data").toObject();
            if (request.value("id").toString() == peer)
                starts << request.value("fromId").toString();
        }
        return starts;
    }
    // The connection drops; the new one's login lists the conversations only
    // after a while (list, or an empty list), so pushes come first.
    void reconnectWithTheListHeldBack(const QJsonObject& list, int delayMs = 3000)
    {
        const int asked = sent("listLastContact").size();
        ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "listLastContact"}, {"reply", list},
            {"delayMs", delayMs}, {"times", 1}}));
        ASSERT_TRUE(msgPeer.drop());
        ASSERT_TRUE(waitSent("listLastContact", asked + 1, 30000));
    }
    bool received(const wchar_t* id, size_t from)
    {
        return ui->waitFor(
            [id](const UiEvent& e) { return e.module == UiNotifyModule::MessageReceived && e.text == id; }, 20000,
            from);
    }

    // Each statement the client's connection begins is offered to onStatement
    // (on the thread that runs it, the connection's lock held).
    void traceStatements(std::function<void(const QString&)> onStatement)
    {
        m_onStatement = std::move(onStatement);
        sqlite3_trace_v2(data().store().db.handle(), SQLITE_TRACE_STMT, &CatchUpTest::traced, this);
    }
    void stopTracing()
    {
        if (m_onStatement) {
            sqlite3_trace_v2(data().store().db.handle(), 0, nullptr, nullptr);
            m_onStatement = nullptr;
        }
    }
    static int traced(unsigned, void* self, void* statement, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql)
            static_cast<CatchUpTest*>(self)->m_onStatement(QString::fromUtf8(sql));
        return 0;
    }
    // Runs sql on a connection of its own to the account file: another
    // writer (or reader) beside the client's.
    bool onOtherConnection(const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& row = {})
    {
        sqlite3* other = nullptr;
        bool done = sqlite3_open_v2(accountDbPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        done = done && sqlite3_prepare_v2(other, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
        int step = SQLITE_DONE;
        while (done && (step = sqlite3_step(st)) == SQLITE_ROW) {
            if (row)
                row(st);
        }
        done = done && step == SQLITE_DONE;
        sqlite3_finalize(st);
        sqlite3_close(other);
        return done;
    }
    static QByteArray tableOf(const char* peer)
    {
        return LocalSchema::chatTableName(QString::fromLatin1(peer).toStdWString()).toUtf8();
    }
    // The ids the account file holds for the conversation, read from the file.
    std::set<std::string> idsInFile(const char* peer)
    {
        std::set<std::string> ids;
        onOtherConnection("select mesSvrId from " + tableOf(peer), [&](sqlite3_stmt* st) {
            ids.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        });
        return ids;
    }

private:
    std::function<void(const QString&)> m_onStatement;
};

// The pull after login reaches u7 (whose pull brings a text newer than
// u9's first push) and is cut, the program killed, before u9. u9's first
// push on that connection followed texts pushed into the connection lost
// before it. The next run still asks u9 for them: from the message stored
// before that push, and its last time has not passed the push.
TEST_F(CatchUpTest, APullCutBetweenConversationsLeavesTheNextRunTheGapsItDidNotReach)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-9", "u9", "old", 1000)));
    ASSERT_TRUE(waitLastTime(1000));

    // u9: what went into the lost connection (N1, N2), and P9, pushed first
    // on the new one. u7 gets A1 while the pull runs.
    const QJsonArray u9{textFrom("P9", "u9", "p", 7000), textFrom("N2", "u9", "n2", 5001),
        textFrom("N1", "u9", "n1", 5000)};
    const QJsonObject a0 = textFrom("A0", "u7", "a0", 6000);
    const QJsonObject a1 = textFrom("A1", "u7", "a1", 8000);
    // u7 is listed older, so it is pulled first; u9's pull waits (a busy
    // server) until the program is gone.
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u7", QJsonArray{served(page(QJsonArray{a1, a0})), served(page({}))}},
        {"listMessage:u9", served(page(u9), "u9")}}));
    const size_t from = ui->events.size();
    ASSERT_NO_FATAL_FAILURE(reconnectWithTheListHeldBack(listed(QJsonArray{contact(u9.first().toObject()), contact(a0)})));
    ASSERT_TRUE(pushMessage(u9.first().toObject()));
    ASSERT_TRUE(received(L"P9", from));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pullStarts("u9").isEmpty(); }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(waitStored(L"u7", 2));

    // Killed in the middle of the pull.
    sower.shutdown();
    sower.closeStore();
    sower.facade()->login->guard().release();
    EXPECT_EQ(idsInFile("u9"), (std::set<std::string>{"OLD-9", "P9"}));

    // The next run: the server has u9's history and lists what came after
    // the last time the run asks from.
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u9", QJsonArray{served(page(u9)), served(page({}))}},
        {"listMessage:u7", served(page({}))}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact", listed(QJsonArray{contact(a1), contact(u9.first().toObject())})));
    const int listsBefore = sent("listLastContact").size();
    const int readyBefore = sent("ready").size();
    const int pullsBefore = pulls().size();
    QProcess client;
    ASSERT_TRUE(startClientProcess(client));
    ASSERT_TRUE(waitSent("ready", readyBefore + 1, 60000));
    client.kill();
    client.waitForFinished(10000);
    const QList<QJsonObject> lists = sent("listLastContact");
    ASSERT_GT(lists.size(), listsBefore);
    EXPECT_LE(lists[listsBefore].value("data").toObject().value("fromTime").toDouble(), 7000);
    EXPECT_EQ(pullStarts("u9", pullsBefore).value(0), "OLD-9");
    EXPECT_EQ(idsInFile("u9"), (std::set<std::string>{"OLD-9", "N1", "N2", "P9"}));
}

// The first push of a new connection commits while the catch-up looks up
// where u7's pull starts, just before it reads the newest message: the pull
// still starts below it, from what the store held before.
TEST_F(CatchUpTest, APushCommittedWhileThePullLooksUpItsStartDoesNotMoveIt)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitLastTime(1000));
    const QJsonArray history{textFrom("P1", "u7", "p1", 9000), textFrom("N2", "u7", "n2", 5001),
        textFrom("N1", "u7", "n1", 5000)};
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u7", QJsonArray{served(page(history)), served(page({}))}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact", listed(QJsonArray{contact(history.first().toObject())})));

    // The newest acknowledged message of u7, as a pull's start is read.
    const QByteArray table = tableOf("u7");
    std::atomic<bool> committed{false};
    traceStatements([&](const QString& sql) {
        if (committed || !sql.contains(QString::fromUtf8(table)) || !sql.contains("order by time desc, rowid desc LIMIT 1")
            || sql.contains("isContinuity") || sql.contains("rowid <"))
            return;
        committed = true;
        // P1 as a push batch stores it: the first of its connection, marked.
        EXPECT_TRUE(onOtherConnection("insert into " + table
            + " (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback)"
              " select 'P1', 9000, message, status, type, des, attachPath, 0, 0, callback from "
            + table + " where mesSvrId='OLD-1'"));
    });
    const int readyBefore = sent("ready").size();
    const int pullsBefore = pulls().size();
    messages().requestLastContacts(1000);
    ASSERT_TRUE(waitSent("ready", readyBefore + 1, 30000));
    stopTracing();
    EXPECT_TRUE(committed);
    EXPECT_EQ(pullStarts("u7", pullsBefore).value(0), "OLD-1");
    EXPECT_EQ(idsInFile("u7"), (std::set<std::string>{"OLD-1", "N1", "N2", "P1"}));
}

// Our own message is acknowledged on a new connection while the pull after
// login is still busy with another conversation (u9, a busy server): while
// its row takes the server's id, another reader never sees it renamed and
// not yet marked (a pull starting there would skip what came before it),
// and the gap it reveals is recorded with it.
TEST_F(CatchUpTest, AnOwnMessageIsRenamedMarkedAndItsGapRecordedAtOnce)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitLastTime(1000));
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u9", served(page({}), "u9")}}));
    ASSERT_NO_FATAL_FAILURE(
        reconnectWithTheListHeldBack(listed(QJsonArray{contact(textFrom("B1", "u9", "b", 900))}), 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pullStarts("u9").isEmpty(); }, velta_test::waitLimitMs(30000)));

    const QByteArray table = tableOf("u7");
    std::atomic<int> looks{0};
    std::atomic<int> seenUnmarked{0};
    traceStatements([&](const QString& sql) {
        if (!sql.contains(QString::fromUtf8(table)) || !sql.contains("set isContinuity="))
            return;
        ++looks;
        onOtherConnection("select isContinuity from " + table + " where mesSvrId='S1'", [&](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 0) != ContinuityGap)
                ++seenUnmarked;
        });
    });
    ASSERT_NO_FATAL_FAILURE(sendAndAcknowledge(L"u7", "S1", 5000));
    stopTracing();
    ASSERT_TRUE(filePeer.openGate("u9"));
    EXPECT_GE(looks.load(), 1);
    EXPECT_EQ(seenUnmarked.load(), 0);
    std::string from;
    onOtherConnection("select fromId from CatchUpGaps where conversation='u7'",
        [&](sqlite3_stmt* st) { from = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)); });
    EXPECT_EQ(from, "OLD-1");
}

// The first push of a new connection in u7 is a recall of someone else's
// message, which is not stored: the gap it revealed is still recorded, and
// the pull starts below it although the next push carries no gap mark.
TEST_F(CatchUpTest, AFirstPushThatIsNotStoredStillRecordsTheGap)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    QJsonObject own = textFrom("OWN-1", kUserId, "mine", 1100);
    own.insert("targetId", "u7");
    ASSERT_TRUE(pushMessage(own));
    ASSERT_TRUE(waitLastTime(1100));
    const QJsonArray history{textFrom("P1", "u7", "p1", 9000), textFrom("N2", "u7", "n2", 5001),
        textFrom("N1", "u7", "n1", 5000)};
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u7", QJsonArray{served(page(history)), served(page({}))}}}));
    const int pullsBefore = pulls().size();
    const int readyBefore = sent("ready").size();
    ASSERT_NO_FATAL_FAILURE(reconnectWithTheListHeldBack(listed(QJsonArray{contact(history.first().toObject())})));
    const size_t from = ui->events.size();
    // u7 "recalls" the user's own message: a forgery, dropped.
    ASSERT_TRUE(pushMessage(recallFrom("RC-1", "u7", "OWN-1", 8000, "u7")));
    ASSERT_TRUE(pushMessage(history.first().toObject()));
    ASSERT_TRUE(received(L"P1", from));
    ASSERT_TRUE(waitSent("ready", readyBefore + 1, 30000));
    EXPECT_EQ(pullStarts("u7", pullsBefore).value(0), "OWN-1");
    EXPECT_EQ(idsInFile("u7"), (std::set<std::string>{"OLD-1", "OWN-1", "N1", "N2", "P1"}));
}

// A pull that gives up (the server keeps answering with the same page)
// keeps its gap recorded: the next catch-up pulls the conversation again
// from where that one began, although the server no longer lists it.
TEST_F(CatchUpTest, APullThatGivesUpLeavesItsGapToTheNextCatchUp)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitLastTime(1000));
    const QJsonArray newest{textFrom("N3", "u7", "n3", 5002), textFrom("N2", "u7", "n2", 5001)};
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u7", served(page(newest))}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact", listed(QJsonArray{contact(newest.first().toObject())})));
    int readyBefore = sent("ready").size();
    messages().requestLastContacts(1000);
    ASSERT_TRUE(waitSent("ready", readyBefore + 1, 30000));

    // The server answers properly now, and lists nothing newer.
    const QJsonArray history{newest.at(0), newest.at(1), textFrom("N1", "u7", "n1", 5000)};
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:u7", QJsonArray{served(page(history)), served(page({}))}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact", listed(QJsonArray())));
    const int pullsBefore = pulls().size();
    readyBefore = sent("ready").size();
    messages().requestLastContacts(static_cast<double>(data().recentSessions().lastTime()));
    ASSERT_TRUE(waitSent("ready", readyBefore + 1, 30000));
    EXPECT_EQ(pullStarts("u7", pullsBefore).value(0), "OLD-1");
    EXPECT_EQ(idsInFile("u7"), (std::set<std::string>{"OLD-1", "N1", "N2", "N3"}));
    CatchUpGap gap;
    EXPECT_FALSE(data().getCatchUpGap(L"u7", gap)) << "filled";
}

// When the pull after login ends while pushes the dispatcher has taken in
// (acknowledged) wait for their commit, or objects wait for the dispatcher,
// the last time does not move past them: it moves once they are committed.
TEST_F(CatchUpTest, TheLastTimeWaitsForPushesTakenInButNotCommitted)
{
    ASSERT_TRUE(loginAndSettle());
    data().recentSessions().setLastTime(1000);
    struct Case
    {
        const char* name;
        bool taken;
        bool dispatcherBusy;
    };
    for (const Case& c : {Case{"held for their batch", true, false}, Case{"queued for the dispatcher", false, true},
             Case{"nothing waiting", false, false}}) {
        SCOPED_TRACE(c.name);
        data().recentSessions().setLastTime(1000);
        CCatchUpState state;
        state.beginConnection();
        state.beginLogin(L"u1", 1000);
        const std::uint64_t epoch = state.epoch();
        if (c.taken)
            state.noteTaken(1);
        ASSERT_TRUE(state.notePulled(L"u7", 9000, 0, epoch));
        ASSERT_TRUE(state.finish(epoch, c.dispatcherBusy));
        if (c.taken || c.dispatcherBusy) {
            EXPECT_EQ(data().recentSessions().lastTime(), 1000);
            // The batch is committed (or the dispatcher stores the next one).
            state.noteSettled(c.taken ? 1 : 0);
            state.noteArrivalTime(c.taken ? 8500 : -1);
        }
        EXPECT_EQ(data().recentSessions().lastTime(), 9000);
    }
}

// A push of a group over the limit of what is held for undescribed groups
// is dropped (acknowledged, never stored). Once the groups are described a
// later push of that group is stored. The next login's pull of the group
// must still bring the dropped one: its last time stayed below it, and its
// pull must not start from the later push.
TEST_F(CatchUpTest, APushDroppedOverTheHeldLimitIsPulledAtTheNextLogin)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    const auto groupText = [](const QString& id, const QString& groupId, qint64 time) {
        QJsonObject message = textFrom(id, "u2", "words", time, "group");
        message.insert("groupId", groupId);
        message.insert("groupName", groupId.toUpper());
        return message;
    };
    int answered = 0;
    const auto answerQuestions = [&] {
        const QJsonArray withUser{
            QJsonObject{{"userId", "u2"}, {"name", "Bob"}}, QJsonObject{{"userId", kUserId}, {"name", kUserName}}};
        const QList<QJsonObject> questions = sent("queryGroup").mid(answered);
        for (const QJsonObject& question : questions) {
            if (!msgPeer.push(groupAnswer(question, withUser)))
                return false;
        }
        answered += questions.size();
        return true;
    };
    // 64 undescribed groups are held; the push of a 65th is dropped.
    for (int g = 0; g < 64; ++g)
        ASSERT_TRUE(pushMessage(groupText(QStringLiteral("H-%1").arg(g), QStringLiteral("h%1").arg(g), 4000 + g)));
    ASSERT_TRUE(waitSent("queryGroup", 64, 30000));
    const QJsonObject dropped = groupText("D-1", "gx", 7000);
    ASSERT_TRUE(pushMessage(dropped));
    ASSERT_TRUE(handledSoFar());
    ASSERT_TRUE(answerQuestions());
    ASSERT_TRUE(handledSoFar());
    // A later push of gx: asked about, described, stored.
    const QJsonObject later = groupText("L-1", "gx", 7100);
    ASSERT_TRUE(pushMessage(later));
    ASSERT_TRUE(waitSent("queryGroup", 65, 30000));
    ASSERT_TRUE(answerQuestions());
    ASSERT_TRUE(waitStored(L"gx", 1, 30000, SessionGroup));
    ASSERT_EQ(idsInFile("gx"), (std::set<std::string>{"L-1"}));

    // The next login lists gx; the server holds both (this peer answers
    // whatever fromId is asked: where the pull starts is what counts).
    ASSERT_TRUE(serve(QJsonObject{
        {"listMessage:gx", QJsonArray{served(page(QJsonArray{later, dropped})), served(page({}))}}}));
    const int readyBefore = sent("ready").size();
    const int pullsBefore = pulls().size();
    ASSERT_NO_FATAL_FAILURE(reconnectWithTheListHeldBack(listed(QJsonArray{contact(later)}), 0));
    ASSERT_TRUE(waitSent("ready", readyBefore + 1, 30000));
    const QStringList starts = pullStarts("gx", pullsBefore);
    ASSERT_FALSE(starts.isEmpty());
    // From L-1 the server would give nothing older: D-1 would never come.
    EXPECT_NE(starts.first(), "L-1");
}

// A gap row an earlier run left for a group the user has since left: the
// server refuses that group's pull. With nothing else to pull, the catch-up
// still ends (the ready is sent) rather than dropping the connection and
// logging in again for a conversation the server will never give.
TEST_F(CatchUpTest, AGapOfAGroupTheServerRefusesDoesNotKeepTheCatchUpFromEnding)
{
    ASSERT_TRUE(loginAndSettle());
    CatchUpGap gap;
    gap.conversation = L"gleft";
    gap.kind = SessionGroup;
    gap.openedTime = 3000;
    ASSERT_TRUE(data().openCatchUpGapFrom(gap));
    ASSERT_TRUE(serve(QJsonObject{{"listMessage:gleft", served(refused("0401", "not a member"))}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact", listed(QJsonArray())));
    const int pullsBefore = pulls().size();
    const int readyBefore = sent("ready").size();
    messages().requestLastContacts(static_cast<double>(data().recentSessions().lastTime()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls().size() > pullsBefore; }, velta_test::waitLimitMs(30000)));
    EXPECT_TRUE(waitSent("ready", readyBefore + 1, 15000));
}

} // namespace
