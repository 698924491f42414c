// History through the whole core: the recent-contact synchronisation after
// login with its "listMessage" pulls on the HTTPS side channel and "ready",
// a failing pull retried over new logins with growing pauses, continuity marks and gap filling when scrolling back, and
// the business notices and burn receipts inside a history page.

#include "tests/services/support/ServiceFixture.h"

#include "model/DataList.h"
#include "model/Hello.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/AccountStore.h"
#include "services/DelayedCall.h"

#include <QElapsedTimer>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include "tests/support/WaitLimit.h"

namespace {

class HistorySyncTest : public ServiceFixture
{
protected:
    // A pull after login of two conversations: u8 (its history answered
    // with u8Reply), then u7, written to after it (three texts, 3 unread).
    bool pullU8ThenU7(const QJsonObject& u8Reply)
    {
        if (!setAskReplies(QJsonObject{
                {"listMessage:u8", u8Reply}, {"listMessage:u7", ok(QJsonObject{{"list", page("N-", 3, "u7", 6000)}})}}))
            return false;
        // Newest first, as the server lists them.
        if (!msgPeer.reply("listLastContact",
                ok(QJsonObject{{"list",
                    QJsonArray{contact(textFrom("N-3", "u7", "m3", 6000), 3),
                        contact(textFrom("G-1", "u8", "bye", 5000), 1)}}})))
            return false;
        messages().requestLastContacts(0);
        return true;
    }

    // The tip telling that a conversation's messages could not be pulled,
    // naming it (by its id when its name is not stored).
    static bool pullTipFor(const UiEvent& e, const std::wstring& named)
    {
        return e.module == UiNotifyModule::Tip && e.text == L"同步消息失败" && e.text2.rfind(named + L"：", 0) == 0;
    }
    // count messages from the sender, newest first (as the server lists them).
    static QJsonArray page(const QString& prefix, int count, const QString& sender, qint64 newest, bool read = false)
    {
        QJsonArray list;
        for (int i = count; i >= 1; --i) {
            QJsonObject message = textFrom(prefix + QString::number(i), sender, "m" + QString::number(i),
                newest - (count - i));
            message.insert("read", read);
            list.append(message);
        }
        return list;
    }
    static QJsonObject contact(const QJsonObject& lastMessage, int unread, const QString& biz = QString())
    {
        return QJsonObject{{"lastMessage", lastMessage}, {"unread", unread}, {"top", false}, {"disturb", 1},
            {"biz", biz}};
    }
    // The side channel holds every pull of u9 for two minutes.
    bool holdPullsOfU9()
    {
        const QJsonObject held{{"status", 200}, {"holdMs", 120000},
            {"body", QString::fromUtf8(QJsonDocument(ok(QJsonObject{{"list", QJsonArray()}}))
                                           .toJson(QJsonDocument::Compact))}};
        return filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200}, {"body", serverList()}}},
            {"askReplies", QJsonObject{{"listMessage:u9", held}}}});
    }
    // OLD-1 is held; the pull after login gets the newest page above it
    // (NA4..NA1), then fails on the page below.
    void recordAGapAfterAFailedPage()
    {
        ASSERT_TRUE(loginAndSettle());
        ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
        ASSERT_TRUE(waitStored(L"u7", 1));
        ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
            QJsonArray{ok(QJsonObject{{"list", page("NA", 4, "u7", 5000)}}), refused("0500", "服务忙")}}}));
        ASSERT_TRUE(msgPeer.reply("listLastContact",
            ok(QJsonObject{{"list", QJsonArray{contact(textFrom("NA4", "u7", "m4", 5000), 7)}}})));
        const size_t from = ui->events.size();
        messages().requestLastContacts(0);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Failed, 20000, from));
        EXPECT_EQ(continuityOf(L"NA1"), 0);
        EXPECT_EQ(continuityOf(L"NA4"), 1);
        CMessage resume;
        ASSERT_TRUE(data().getResumeMessage(L"u7", SessionUser, resume));
        EXPECT_EQ(resume.id, L"OLD-1");
    }
    // The server's history of u7 (newest first) is listed by the next pull;
    // the connection drops and the new one pushes its two newest messages
    // before it answers "listLastContact", so the pushes overtake the pull.
    void pushTheNewestTwoBeforeTheNextPull(const QJsonArray& history)
    {
        ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
            QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
        ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "listLastContact"},
            {"reply", ok(QJsonObject{{"list", QJsonArray{contact(history.first().toObject(), 4)}}})},
            {"delayMs", 3000}}));
        ASSERT_TRUE(msgPeer.drop());
        ASSERT_TRUE(waitSent("listLastContact", 2, 30000));
        ASSERT_TRUE(pushMessage(history.at(1).toObject()));
        ASSERT_TRUE(pushMessage(history.at(0).toObject()));
    }
    int continuityOf(const wchar_t* id)
    {
        CMessage message;
        return data().getMessage(L"u7", id, SessionUser, message) ? message.isContinuity : -1;
    }
    // OLD-1, NB1..NB3 and NA1..NA4, none marked as following a gap.
    void expectWholeHistoryOfU7()
    {
        const std::vector<CMessage> rows = stored(L"u7");
        EXPECT_EQ(rows.size(), 8u);
        for (const CMessage& row : rows)
            EXPECT_EQ(row.isContinuity, 1) << QString::fromStdWString(row.id).toStdString();
    }
    // Once a pull is held by the server, shutting down does not wait for it.
    void expectShutdownDoesNotWaitForThePull(int readyBefore)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pulls().isEmpty(); }, velta_test::waitLimitMs(30000)));
        QElapsedTimer timer;
        timer.start();
        sower.shutdown();
        // Without cancelling, the pull would hold the thread for its whole
        // time-out and the retries after it (well over a minute).
        EXPECT_LT(timer.elapsed(), 30000);
        // A cancelled pull does not end the synchronisation.
        EXPECT_EQ(sent("ready").size(), readyBefore);
    }
};

TEST_F(HistorySyncTest, ShutdownCancelsAScrollBackPullOnTheHistoryWorker)
{
    ASSERT_TRUE(holdPullsOfU9());
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(sower.queueHistoryRequest(L"u9", std::wstring(), SessionUser));
    expectShutdownDoesNotWaitForThePull(1);
}

TEST_F(HistorySyncTest, ShutdownCancelsTheLastContactPullOnTheDispatcher)
{
    ASSERT_TRUE(holdPullsOfU9());
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("L1", "u9", "hi", 1700000000000), 1)}}})));
    ASSERT_TRUE(loginAndSettle(false));
    expectShutdownDoesNotWaitForThePull(0);
}

TEST_F(HistorySyncTest, EmptyLastContactListSendsReadyAtOnce)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_EQ(sent("listLastContact").size(), 1);
    EXPECT_EQ(sent("listLastContact")[0].value("data").toObject(), (QJsonObject{{"fromTime", 0}}));
    EXPECT_FALSE(sent("ready")[0].contains("data"));
    EXPECT_TRUE(pulls().isEmpty());
}

TEST_F(HistorySyncTest, LastContactsArePulledFromTheNewestAcknowledgedMessageThenReady)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitStored(L"u7", 1));
    // A message of our own that the server never confirmed is no anchor.
    CMessage unconfirmed;
    ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString()));
    messages().sendText(L"u7", SessionUser, L"pending", 0, &unconfirmed);

    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
                                              QJsonArray{ok(QJsonObject{{"list", page("N-", 3, "u7", 5000)}}),
                                                  ok(QJsonObject{{"list", QJsonArray()}})}},
        {"listMessage:g1", ok(QJsonObject{{"list", QJsonArray()}})}}));
    QJsonObject groupLast = textFrom("G-0", "u9", "group", 900, "group");
    groupLast.insert("groupId", "g1");
    groupLast.insert("groupName", "Team");
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("N-3", "u7", "m3", 5000), 3), contact(groupLast, 0)}}})));
    const size_t from = ui->events.size();
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 20000));

    const QList<QJsonObject> asked = pulls();
    ASSERT_EQ(asked.size(), 3);
    // Reverse list order: the group first; its empty page ends its pull.
    EXPECT_EQ(asked[0].value("data").toObject().value("id").toString(), "g1");
    EXPECT_EQ(asked[1].value("data").toObject(),
        (QJsonObject{{"id", "u7"}, {"type", "user"}, {"fromId", "OLD-1"}, {"toId", ""}, {"order", "desc"},
            {"both", true}, {"limit", "103"}}));
    EXPECT_EQ(asked[0].value("data").toObject().value("limit").toString(), "100");
    // A short page does not tell that it was the last: the next one, empty, does.
    EXPECT_EQ(asked[2].value("data").toObject(),
        (QJsonObject{{"id", "u7"}, {"type", "user"}, {"fromId", "OLD-1"}, {"toId", "N-1"}, {"order", "desc"},
            {"both", true}, {"limit", "103"}}));

    ASSERT_TRUE(waitStored(L"u7", 5));
    CSession entry;
    ASSERT_TRUE(data().recentSessions().getSession(L"u7", entry));
    EXPECT_EQ(entry.unread, 3);
    EXPECT_EQ(entry.time, 5000);
    EXPECT_EQ(data().recentSessions().lastTime(), 5000);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Succeeded, 10000, from));
    ASSERT_TRUE(ui->waitFor(
        [](const UiEvent& e) { return e.module == UiNotifyModule::LastContactsLoaded && e.text == L"u7"; }, 10000,
        from));
    for (const UiEvent& e : ui->of(UiNotifyModule::LastContactsLoaded)) {
        if (e.text == L"u7") {
            const auto* list = dynamic_cast<const CDataList*>(e.payload.get());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->size(), 3u);
        }
    }
}

// Texts that came while the program last ran and were never read stay
// unread when the pull after login brings more: the count adds up, as far
// as the server counts. Read on another device meanwhile, they count no more.
TEST_F(HistorySyncTest, ThePullAfterLoginAddsToTheUnreadCountHeldBeforeIt)
{
    struct Case
    {
        const char* name;
        int serverUnread;
        bool pageRead;
        int expected;
    };
    const Case cases[] = {
        {"two held, three brought", 5, false, 5},
        {"the server counts fewer", 4, false, 4},
        {"read elsewhere, none brought unread", 0, true, 0},
        {"a server that counts nothing", 0, false, 3},
    };
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(pushMessage(textFrom("OLD-2", "u7", "old", 1001)));
    ASSERT_TRUE(waitStored(L"u7", 2));
    CSession entry;
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().getSession(L"u7", entry) && entry.unread == 2; },
        velta_test::waitLimitMs(10000)));
    qint64 newest = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSession reset;
        ASSERT_TRUE(data().recentSessions().setUnread(L"u7", 2, reset));
        const QString prefix = QStringLiteral("N%1-").arg(newest);
        ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
            QJsonArray{ok(QJsonObject{{"list", page(prefix, 3, "u7", newest, c.pageRead)}}),
                ok(QJsonObject{{"list", QJsonArray()}})}}}));
        ASSERT_TRUE(msgPeer.reply("listLastContact",
            ok(QJsonObject{{"list", QJsonArray{contact(textFrom(prefix + "3", "u7", "m3", newest), c.serverUnread)}}})));
        const int readyBefore = sent("ready").size();
        messages().requestLastContacts(0);
        ASSERT_TRUE(waitSent("ready", readyBefore + 1, 20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return data().recentSessions().getSession(L"u7", entry) && entry.time == newest; },
            velta_test::waitLimitMs(10000)));
        EXPECT_EQ(entry.unread, c.expected);
        newest += 1000;
    }
}

TEST_F(HistorySyncTest, AFailingPullIsRetriedOverNewLoginsWithGrowingPausesUntilItSucceeds)
{
    // Logins come back at once; only the pauses after failed pulls space the tries.
    sower.facade()->login->setReconnectIntervalMs(20);
    constexpr int kFirstMs = 250;
    constexpr int kLongestMs = 1000;
    messages().setPullRetry(kFirstMs, kLongestMs);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7", refused("0500", "服务忙")}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("N-3", "u7", "m3", 5000), 1)}}})));
    const size_t from = ui->events.size();
    messages().requestLastContacts(0);

    // Each failure drops the connection and the next login pulls again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls().size() >= 4; }, velta_test::waitLimitMs(30000)));
    EXPECT_TRUE(msgPeer.waitForConnections(4, 30000));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Failed, 10000, from));
    EXPECT_EQ(ui->of(UiNotifyModule::LastContactsLoaded).back().text2, L"同步消息错误，服务忙");
    EXPECT_EQ(sent("ready").size(), 1);

    // The server recovers: the next try stores the page and ends in "ready".
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7", ok(QJsonObject{{"list", page("N-", 3, "u7", 5000)}})}}));
    ASSERT_TRUE(waitSent("ready", 2, 30000));
    EXPECT_EQ(stored(L"u7").size(), 3u);
    CSession entry;
    ASSERT_TRUE(data().recentSessions().getSession(L"u7", entry));
    EXPECT_EQ(entry.unread, 3);

    // Tries are apart by at least the pause after each failure: 250, 500,
    // then 1000 ms for every further one.
    const QList<QJsonObject> times = filePeer.requestsTo("base/ask.do");
    QList<double> pulledAt;
    for (const QJsonObject& request : times) {
        const QJsonObject param = QJsonDocument::fromJson(
            request.value("query").toObject().value("param").toString().toUtf8()).object();
        if (param.value("type").toString() == "listMessage")
            pulledAt.append(request.value("time").toDouble() * 1000.0);
    }
    ASSERT_GE(pulledAt.size(), 6);
    // The last pull follows the successful one at once (a short page is no end).
    for (int i = 1; i < pulledAt.size() - 1; ++i) {
        const double pause = std::min(kLongestMs, kFirstMs << std::min(i - 1, 8));
        EXPECT_GE(pulledAt[i] - pulledAt[i - 1], pause - 20) << "try " << i;
    }
    // The user is told once, not at every try.
    int tips = 0;
    for (size_t i = from; i < ui->events.size(); ++i)
        tips += pullTipFor(ui->events[i], L"u7") ? 1 : 0;
    EXPECT_EQ(tips, 1);

    // A later failure is a new run: told again.
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7", refused("0500", "服务忙")}}));
    const size_t later = ui->events.size();
    messages().requestLastContacts(0);
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) { return pullTipFor(e, L"u7"); }, 30000, later));
}

// The server refuses the history of one conversation (a colleague whose
// account it removed) and answers for the others: those come in, the pull
// ends without a new login (which would only be refused again), the user is
// told once, and the refused conversation holds the last time until it is
// fetched later.
TEST_F(HistorySyncTest, ARefusedConversationDoesNotHoldBackTheOthersOfThePull)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(250, 1000);
    ASSERT_TRUE(loginAndSettle());
    const int logins = sent("login").size();
    const size_t from = ui->events.size();
    ASSERT_TRUE(pullU8ThenU7(refused("0001", "没有这个用户")));

    ASSERT_TRUE(waitSent("ready", 2, 20000));
    EXPECT_EQ(stored(L"u7").size(), 3u);
    CSession entry;
    ASSERT_TRUE(data().recentSessions().getSession(L"u7", entry));
    EXPECT_EQ(entry.unread, 3);
    EXPECT_LT(data().recentSessions().lastTime(), 5000);
    const auto tips = [&] {
        int told = 0;
        for (size_t i = from; i < ui->events.size(); ++i)
            told += pullTipFor(ui->events[i], L"u8") ? 1 : 0;
        return told;
    };
    ASSERT_TRUE(
        ui->waitFor([](const UiEvent& e) { return pullTipFor(e, L"u8"); }, 10000, from));

    // The server answers for u8 again: the next message that comes fetches it
    // (a page, then the empty one below it).
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u8",
                                               QJsonArray{ok(QJsonObject{{"list", page("G-", 1, "u8", 5000)}}),
                                                   ok(QJsonObject{{"list", QJsonArray()}})}},
        {"listMessage:u7", ok(QJsonObject{{"list", QJsonArray()}})}}));
    ASSERT_TRUE(pushMessage(textFrom("N-4", "u7", "m4", 7000)));
    ASSERT_TRUE(waitStored(L"u8", 1, 20000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 7000; }, velta_test::waitLimitMs(10000)))
        << data().recentSessions().lastTime();
    EXPECT_EQ(sent("login").size(), logins);
    EXPECT_EQ(tips(), 1);
}

// The server does not answer the pull of one conversation at all (its side
// channel fails): each further pull would wait as long, so the pull after
// login ends there, before the conversations after it, and is tried again
// over a new login; once the server answers, every conversation comes in.
TEST_F(HistorySyncTest, AnUnansweredPullEndsThePullAfterLoginUntilTheServerAnswers)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(250, 1000);
    ASSERT_TRUE(loginAndSettle());
    const int logins = sent("login").size();
    const int readies = sent("ready").size();
    const size_t from = ui->events.size();
    ASSERT_TRUE(pullU8ThenU7(QJsonObject{{"fault", "status"}, {"status", 503}}));

    const auto pullsOf = [&](const QString& id) {
        int count = 0;
        for (const QJsonObject& pull : pulls())
            count += pull.value("data").toObject().value("id").toString() == id ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("login").size() >= logins + 2; }, velta_test::waitLimitMs(30000)));
    EXPECT_GE(pullsOf("u8"), 2);
    EXPECT_EQ(pullsOf("u7"), 0);
    EXPECT_EQ(sent("ready").size(), readies);
    EXPECT_TRUE(ui->waitFor([](const UiEvent& e) { return pullTipFor(e, L"u8"); }, 10000, from));

    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u8", ok(QJsonObject{{"list", page("G-", 1, "u8", 5000)}})},
        {"listMessage:u7", ok(QJsonObject{{"list", page("N-", 3, "u7", 6000)}})}}));
    ASSERT_TRUE(waitSent("ready", readies + 1, 30000));
    EXPECT_EQ(stored(L"u8").size(), 1u);
    EXPECT_EQ(stored(L"u7").size(), 3u);
    EXPECT_EQ(data().recentSessions().lastTime(), 6000);
}

// Holes are filled one conversation after another. One the server refuses
// (a colleague it no longer knows; its id sorts first) waits its own pause
// and does not keep the others from being filled meanwhile.
TEST_F(HistorySyncTest, AHoleTheServerRefusesDoesNotKeepTheOthersUnfilled)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(250, 1000);
    ASSERT_TRUE(loginAndSettle());
    const int readies = sent("ready").size();
    // u10 and u8 are refused and become holes; u7 comes in.
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u10", refused("0001", "没有这个用户")},
        {"listMessage:u8", refused("0001", "没有这个用户")},
        {"listMessage:u7", ok(QJsonObject{{"list", page("N-", 3, "u7", 7000)}})}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list",
            QJsonArray{contact(textFrom("N-3", "u7", "m3", 7000), 3), contact(textFrom("G-1", "u8", "bye", 6000), 1),
                contact(textFrom("X-1", "u10", "hi", 5000), 1)}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", readies + 1, 20000));
    ASSERT_EQ(stored(L"u7").size(), 3u);

    // The server answers for u8 again, still not for u10: the next message
    // that comes fills u8.
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u10", refused("0001", "没有这个用户")},
        {"listMessage:u8", ok(QJsonObject{{"list", page("G-", 1, "u8", 6000)}})},
        {"listMessage:u7", ok(QJsonObject{{"list", QJsonArray()}})}}));
    ASSERT_TRUE(pushMessage(textFrom("N-4", "u7", "m4", 8000)));
    ASSERT_TRUE(waitStored(L"u8", 1, 20000));
    EXPECT_LT(data().recentSessions().lastTime(), 5000);
}

// A hole the server refused is asked for again when its pause ends, also
// when nothing more comes in that could ask for it.
TEST_F(HistorySyncTest, ARefusedHoleIsFilledOnceTheServerAnswersWithoutANewMessage)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(250, 1000);
    ASSERT_TRUE(loginAndSettle());
    const int readies = sent("ready").size();
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u8", refused("0001", "没有这个用户")},
        {"listMessage:u7", ok(QJsonObject{{"list", page("N-", 3, "u7", 7000)}})}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list",
            QJsonArray{
                contact(textFrom("N-3", "u7", "m3", 7000), 3), contact(textFrom("G-1", "u8", "bye", 6000), 1)}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", readies + 1, 20000));
    // Refused by the fill after the pull, too.
    const auto pullsOfU8 = [this] {
        int count = 0;
        for (const QJsonObject& pull : pulls())
            count += pull.value("data").toObject().value("id").toString() == "u8" ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pullsOfU8() >= 2; }, velta_test::waitLimitMs(20000)));
    EXPECT_TRUE(stored(L"u8").empty());

    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u8", ok(QJsonObject{{"list", page("G-", 1, "u8", 6000)}})}}));
    EXPECT_TRUE(waitStored(L"u8", 1, 30000));
}

// A page the store refuses for want of disk space is told once, by the
// store's own notice, not also as a pull that failed: alone in the pull it
// is tried again over a new login; beside another conversation that was
// pulled it becomes a hole, filled once there is room.
class DiskFullPullTest : public HistorySyncTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DiskFullPullTest, APageRefusedForWantOfDiskSpaceIsToldOnceAsAFullDisk)
{
    const bool besideAnother = GetParam();
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(50, 100);
    ASSERT_TRUE(loginAndSettle());
    CLocalDatabase& db = data().store().db;
    const auto pragma = [&db](const QString& sql) {
        CSqlQuery query(db);
        return db.execSql(CSqlStatement(sql), &query) && query.next() ? query.int64(0) : -1;
    };
    // The file may not grow: a page of long texts finds no room.
    const long long pages = pragma(QStringLiteral("pragma page_count"));
    ASSERT_GT(pages, 0);
    pragma(QStringLiteral("pragma max_page_count=%1").arg(pages));
    QJsonArray list;
    for (int i = 5; i >= 1; --i)
        list.append(textFrom("BIG-" + QString::number(i), "u7", QString(100000, QLatin1Char('y')), 5000 - (5 - i)));
    // Beside it, u8 (pulled first) has nothing new.
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7", ok(QJsonObject{{"list", list}})},
        {"listMessage:u8", ok(QJsonObject{{"list", QJsonArray()}})}}));
    QJsonArray listed{contact(list.first().toObject(), 5)};
    if (besideAnother)
        listed.append(contact(textFrom("G-1", "u8", "bye", 4000), 0));
    ASSERT_TRUE(msgPeer.reply("listLastContact", ok(QJsonObject{{"list", listed}})));
    const size_t from = ui->events.size();
    messages().requestLastContacts(0);

    // Refused (and, alone, tried again over a new login).
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls().size() >= 2; }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::StoreNotice, UiNotifyResult::Failed, 10000, from));
    EXPECT_TRUE(stored(L"u7").empty());

    // Room again: the page is kept (and, alone, the pull ends in "ready").
    pragma(QStringLiteral("pragma max_page_count=1073741823"));
    if (!besideAnother) {
        ASSERT_TRUE(waitSent("ready", 2, 30000));
        ASSERT_TRUE(ui->waitFor(
            [](const UiEvent& e) {
                return e.module == UiNotifyModule::LastContactsLoaded && e.result == UiNotifyResult::Succeeded
                       && e.text == L"u7";
            },
            10000, from));
    }
    ASSERT_TRUE(waitStored(L"u7", 5, 30000));
    QStringList told;
    for (size_t i = from; i < ui->events.size(); ++i) {
        const UiEvent& e = ui->events[i];
        if (e.module == UiNotifyModule::Tip || e.module == UiNotifyModule::StoreNotice)
            told << QString::fromStdWString(e.text2);
    }
    EXPECT_EQ(told.join(QStringLiteral(" | ")).toStdString(), "磁盘空间不足，消息无法保存");
}

INSTANTIATE_TEST_SUITE_P(Pulls, DiskFullPullTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "BesideAnother" : "Alone"); });

// The pause before such a retry: scheduling again replaces the waiting call,
// and quitting neither runs the waiting one nor waits for its time.
TEST(PullRetryPauseTest, ReschedulingReplacesTheCallAndShutdownDropsIt)
{
    CDelayedCall pause("test-pause");
    std::atomic<int> ran{0};
    pause.schedule(120000, [&] { ran += 100; });
    pause.schedule(1, [&] { ran += 1; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() != 0; }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(pause.isPending());

    pause.schedule(120000, [&] { ran += 10; });
    EXPECT_TRUE(pause.isPending());
    QElapsedTimer timer;
    timer.start();
    pause.shutdown();
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_FALSE(pause.isPending());
    pause.schedule(0, [&] { ran += 1000; });
    EXPECT_FALSE(pause.isPending());
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(HistorySyncTest, WithoutAnAccountDatabaseTheLoginPullStillEndsInReady)
{
    // A session whose account database could not be opened (or belongs to
    // a newer client) keeps no history; pulling must not fail on that, or
    // every login would end in a disconnect and never become ready.
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(loseTheAccountDatabase());
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7", ok(QJsonObject{{"list", page("NS", 2, "u7", 5000)}})}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("NS1", "u7", "m", 5000), 2)}}})));
    const size_t from = ui->events.size();
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 20000));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Succeeded, 10000, from));
    // Ready on this connection, not after a disconnect and a new login.
    for (size_t i = from; i < ui->events.size(); ++i)
        EXPECT_FALSE(ui->events[i].module == UiNotifyModule::LastContactsLoaded
                     && ui->events[i].result == UiNotifyResult::Failed);
    EXPECT_FALSE(msgPeer.waitForConnections(2, 0));
}

TEST_F(HistorySyncTest, FullPageMarksAGapThatTheNextScrollFills)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u8",
        QJsonArray{ok(QJsonObject{{"list", page("H", 10, "u8", 20000)}}),
            ok(QJsonObject{{"list", page("E", 3, "u8", 5000)}})}}}));

    // Nothing stored: the newest page comes from the server.
    size_t from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u8", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, 20000, from));
    ASSERT_EQ(pulls().size(), 1);
    EXPECT_EQ(pulls()[0].value("data").toObject(),
        (QJsonObject{{"id", "u8"}, {"type", "user"}, {"fromId", ""}, {"toId", ""}, {"order", "desc"},
            {"both", true}, {"limit", "10"}}));
    // The page comes newest first: what the store lacks lies below its
    // oldest message, which carries the mark.
    const auto continuity = [&](const wchar_t* id) {
        CMessage message;
        return data().getMessage(L"u8", id, SessionUser, message) ? message.isContinuity : -1;
    };
    EXPECT_EQ(continuity(L"H1"), 0);
    EXPECT_EQ(continuity(L"H2"), 1);
    EXPECT_EQ(continuity(L"H10"), 1);

    // The next scroll meets the mark and asks up to it; the short page
    // reached the first message.
    from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u8", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, 20000, from));
    ASSERT_EQ(pulls().size(), 2);
    EXPECT_EQ(pulls()[1].value("data").toObject().value("toId").toString(), "H1");
    EXPECT_EQ(pulls()[1].value("data").toObject().value("fromId").toString(), "");
    EXPECT_EQ(continuity(L"H1"), 1);
    EXPECT_EQ(continuity(L"E1"), 1);

    // Now the local page is whole: no side request.
    from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u8", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, 20000, from));
    EXPECT_EQ(pulls().size(), 2);
    const auto* list = dynamic_cast<const CDataList*>(ui->of(UiNotifyModule::HistoryPage).back().payload.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 10u);
}

// A server caps its pages (the local server at 1000) whatever the limit
// asked: the pull goes on below each page until one comes back empty, and
// every message between the held one and the newest is stored without a gap
// mark. An absurd unread count is clamped before the limit is computed,
// and counts for no more than was held and brought.
TEST_F(HistorySyncTest, ThePullAfterLoginPagesPastCappedPagesUntilAnEmptyOne)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitStored(L"u7", 1));
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
        QJsonArray{ok(QJsonObject{{"list", page("NA", 4, "u7", 5000)}}),
            ok(QJsonObject{{"list", page("NB", 3, "u7", 4000)}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("NA4", "u7", "m4", 5000), 2147483647)}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 20000));

    const QList<QJsonObject> asked = pulls();
    ASSERT_EQ(asked.size(), 3);
    const QStringList below{"", "NA1", "NB1"};
    for (int i = 0; i < asked.size(); ++i) {
        const QJsonObject data = asked[i].value("data").toObject();
        EXPECT_EQ(data.value("fromId").toString(), "OLD-1") << i;
        EXPECT_EQ(data.value("toId").toString(), below[i]) << i;
        EXPECT_EQ(data.value("limit").toString(), "10000") << i;
    }
    const std::vector<CMessage> rows = stored(L"u7");
    ASSERT_EQ(rows.size(), 8u);
    for (const CMessage& row : rows)
        EXPECT_EQ(row.isContinuity, 1) << QString::fromStdWString(row.id).toStdString();
    CSession entry;
    ASSERT_TRUE(data().recentSessions().getSession(L"u7", entry));
    // OLD-1, never read, and the seven pulled.
    EXPECT_EQ(entry.unread, 8);
    EXPECT_EQ(entry.time, 5000);
    // The open conversation is handed what was pulled oldest first, across
    // the pages too: its last row is the newest message.
    ASSERT_TRUE(ui->waitFor(
        [](const UiEvent& e) { return e.module == UiNotifyModule::LastContactsLoaded && e.text == L"u7"; }, 10000));
    std::vector<std::wstring> handed;
    for (const UiEvent& e : ui->of(UiNotifyModule::LastContactsLoaded)) {
        if (const auto* list = dynamic_cast<const CDataList*>(e.payload.get()); list && e.text == L"u7") {
            for (const CDataBase* item : list->items)
                handed.push_back(item->id);
        }
    }
    EXPECT_EQ(handed, (std::vector<std::wstring>{L"NB1", L"NB2", L"NB3", L"NA1", L"NA2", L"NA3", L"NA4"}));
}

// A page whose oldest element is a notice, not a message: the gap mark sits
// on the oldest message and is cleared once the page below is stored.
TEST_F(HistorySyncTest, AGapMarkAboveANoticeIsClearedByThePageBelow)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitStored(L"u7", 1));
    QJsonArray newest = page("NA", 4, "u7", 5000);
    newest.append(QJsonObject{{"biz", "somethingElse"}, {"id", "X-1"}, {"time", 4500.0}});
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
        QJsonArray{ok(QJsonObject{{"list", newest}}), ok(QJsonObject{{"list", page("NB", 3, "u7", 4000)}}),
            ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("NA4", "u7", "m4", 5000), 7)}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 20000));

    ASSERT_EQ(pulls().size(), 3);
    EXPECT_EQ(pulls()[1].value("data").toObject().value("toId").toString(), "X-1");
    expectWholeHistoryOfU7();
}

// A server that brings new messages below every page is not followed for
// ever: the pull ends after its most pages, and what it could not reach is
// left as a gap the next login resumes below.
TEST_F(HistorySyncTest, ThePullAfterLoginEndsAfterItsMostPagesWithTheGapRecorded)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(waitStored(L"u7", 1));
    const int most = CBusMessage::kMostPagesPerPull;
    QJsonArray pages;
    for (int i = 0; i <= most; ++i) {
        pages.append(ok(QJsonObject{{"list", QJsonArray{textFrom("P" + QString::number(i), "u7",
                                                   "p" + QString::number(i), 200000 - i)}}}));
    }
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7", pages}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("P0", "u7", "p0", 200000), 1)}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 120000));

    EXPECT_EQ(pulls().size(), most);
    const QString oldest = "P" + QString::number(most - 1);
    CMessage message;
    ASSERT_TRUE(data().getMessage(L"u7", oldest.toStdWString(), SessionUser, message));
    EXPECT_EQ(message.isContinuity, 0);
    CMessage resume;
    ASSERT_TRUE(data().getResumeMessage(L"u7", SessionUser, resume));
    EXPECT_EQ(resume.id, L"OLD-1");
}

// A page that fails halfway leaves the pulled part marked as following a
// gap: the next login resumes below that gap, not from the newest message,
// and opening the conversation before then fills it.
TEST_F(HistorySyncTest, AFailedPageLeavesAGapThatTheNextLoginFills)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(200, 200);
    ASSERT_NO_FATAL_FAILURE(recordAGapAfterAFailedPage());

    // The server recovers before the next login.
    const int before = pulls().size();
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
        QJsonArray{ok(QJsonObject{{"list", page("NA", 4, "u7", 5000)}}),
            ok(QJsonObject{{"list", page("NB", 3, "u7", 4000)}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(waitSent("ready", 2, 30000));
    const QList<QJsonObject> asked = pulls();
    ASSERT_GE(asked.size(), before + 3);
    EXPECT_EQ(asked[before].value("data").toObject().value("fromId").toString(), "OLD-1");
    EXPECT_EQ(asked[before].value("data").toObject().value("toId").toString(), "");
    expectWholeHistoryOfU7();
}

TEST_F(HistorySyncTest, AFailedPageLeavesAGapThatOpeningTheConversationFills)
{
    // No new login comes meanwhile.
    messages().setPullRetry(120000, 120000);
    ASSERT_NO_FATAL_FAILURE(recordAGapAfterAFailedPage());

    const int before = pulls().size();
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
        QJsonArray{ok(QJsonObject{{"list", page("NB", 3, "u7", 4000)}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    const size_t from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u7", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, 20000, from));
    const QList<QJsonObject> asked = pulls();
    ASSERT_EQ(asked.size(), before + 2);
    EXPECT_EQ(asked[before].value("data").toObject(),
        (QJsonObject{{"id", "u7"}, {"type", "user"}, {"fromId", "OLD-1"}, {"toId", "NA1"}, {"order", "desc"},
            {"both", true}, {"limit", "500"}}));
    EXPECT_EQ(asked[before + 1].value("data").toObject().value("toId").toString(), "NB1");
    expectWholeHistoryOfU7();
    const auto* shown = dynamic_cast<const CDataList*>(ui->of(UiNotifyModule::HistoryPage).back().payload.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), 8u);
}

// On a new connection, messages pushed before its pull after login are
// stored at once but neither move where the pull starts nor the recent
// list's last time; pulled again, they stay one row each.
TEST_F(HistorySyncTest, PushesBeforeThePullOnANewConnectionDoNotMoveItsStart)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 1000; }, velta_test::waitLimitMs(10000)));

    // The server's history: what went into the dropped connection (N1, N2)
    // and what the new one pushes before answering "listLastContact" (P1, P2).
    QJsonArray history{textFrom("P2", "u7", "p2", 6001), textFrom("P1", "u7", "p1", 6000),
        textFrom("N2", "u7", "n2", 3001), textFrom("N1", "u7", "n1", 3000)};
    ASSERT_NO_FATAL_FAILURE(pushTheNewestTwoBeforeTheNextPull(history));
    // Announced once the last time would have moved.
    ASSERT_TRUE(ui->waitFor(
        [](const UiEvent& e) { return e.module == UiNotifyModule::MessageReceived && e.text == L"P2"; }, 20000));
    EXPECT_EQ(data().recentSessions().lastTime(), 1000);

    ASSERT_TRUE(waitSent("ready", 2, 30000));
    ASSERT_GE(pulls().size(), 1);
    EXPECT_EQ(pulls()[0].value("data").toObject().value("fromId").toString(), "OLD-1");
    const std::vector<CMessage> rows = stored(L"u7");
    QStringList ids;
    for (const CMessage& row : rows) {
        ids << QString::fromStdWString(row.id);
        EXPECT_EQ(row.isContinuity, 1) << ids.back().toStdString();
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QStringList{"N1", "N2", "OLD-1", "P1", "P2"}));
    EXPECT_EQ(data().recentSessions().lastTime(), 6001);
}

// Pushes that overtake the pull after login in a conversation of which
// nothing is stored yet (a backlog sent while the program was closed, a new
// account): the stored history begins with their gap mark, and the pull asks
// from the newest message down past it to the backlog, not only for what
// came after the pushes (a pull that failed and is tried again, or a hole
// fill, would never ask for the backlog again).
TEST_F(HistorySyncTest, PushesBeforeTheFirstPullOfAConversationDoNotHideItsBacklog)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    const QJsonArray history{textFrom("P2", "u7", "p2", 6001), textFrom("P1", "u7", "p1", 6000),
        textFrom("B2", "u7", "b2", 3001), textFrom("B1", "u7", "b1", 3000)};
    ASSERT_NO_FATAL_FAILURE(pushTheNewestTwoBeforeTheNextPull(history));
    ASSERT_TRUE(waitStored(L"u7", 2));
    EXPECT_EQ(continuityOf(L"P1"), 0);

    ASSERT_TRUE(waitSent("ready", 2, 30000));
    ASSERT_GE(pulls().size(), 1);
    EXPECT_EQ(pulls()[0].value("data").toObject().value("fromId").toString(), "");
    QStringList ids;
    for (const CMessage& row : stored(L"u7")) {
        ids << QString::fromStdWString(row.id);
        EXPECT_EQ(row.isContinuity, 1) << ids.back().toStdString();
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QStringList{"B1", "B2", "P1", "P2"}));
}

// Where the next catch-up starts (the recent list's last time, and the
// message it resumes from) moves only over messages committed with no gap
// below them. Each case brings P1 and P2 to a conversation whose history
// holds OLD-1 (and, with an earlier gap, E1 left marked by a run before)
// while messages N1 and N2 went missing: the last time must stay until
// the pull has fetched them, the pull must start from OLD-1, and in the
// end every message is stored once, with no gap mark left.
struct CatchUpCase
{
    const char* name;
    enum Arrival { BeforeLoginReply, DuringCatchUp, WriteRefused } arrival;
    // A receipt that is not stored comes first: the mark goes to P1.
    bool noticeFirst;
    // An earlier run (before a restart) left E1 stored with a gap mark
    // above the last time.
    bool earlierGap;
    // As at the program's start, the account database opens only with the
    // login's reply: what comes before it cannot be stored yet.
    bool atStart = false;
};

class CatchUpPointTest : public HistorySyncTest, public ::testing::WithParamInterface<CatchUpCase>
{
};

TEST_P(CatchUpPointTest, MovesOnlyOverWhatIsStored)
{
    const CatchUpCase& c = GetParam();
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("OLD-1", "u7", "old", 1000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 1000; }, velta_test::waitLimitMs(10000)));
    QStringList expected{"N1", "N2", "OLD-1", "P1", "P2"};
    if (c.earlierGap) {
        ASSERT_TRUE(pushMessage(textFrom("E1", "u7", "e1", 3000)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 3000; }, velta_test::waitLimitMs(10000)));
        ASSERT_TRUE(data().updateContinuity(L"u7", L"E1", false));
        data().recentSessions().setLastTime(1000);
        expected << "E1";
    }
    QJsonArray history{textFrom("P2", "u7", "p2", 9000), textFrom("P1", "u7", "p1", 8000),
        textFrom("N2", "u7", "n2", 5001), textFrom("N1", "u7", "n1", 5000)};
    if (c.earlierGap)
        history.append(textFrom("E1", "u7", "e1", 3000));
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
        QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(history.first().toObject(), 4)}}})));
    QJsonObject receipt = textFrom("RC-1", "u7", "", 7000);
    receipt.insert("msgType", 15);
    receipt.insert("message", QJsonObject{{"id", "OLD-1"}});
    const int pullsBefore = pulls().size();

    sqlite3* other = nullptr;
    if (c.arrival == CatchUpCase::WriteRefused) {
        // Another writer holds the database while P1 arrives.
        ASSERT_EQ(sqlite3_open_v2(accountDbPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        // The new connection's login reply, or the list of conversations,
        // comes late; the server pushes meanwhile.
        const bool early = c.arrival == CatchUpCase::BeforeLoginReply;
        ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", early ? "login" : "listLastContact"},
            {"reply", early ? loginReply() : ok(QJsonObject{{"list", QJsonArray{contact(history.first().toObject(), 4)}}})},
            {"delayMs", 3000}, {"times", 1}}));
        if (c.atStart)
            data().closeDatabase();
        ASSERT_TRUE(msgPeer.drop());
        ASSERT_TRUE(waitSent(early ? "login" : "listLastContact", 2, 30000));
    }
    const size_t from = ui->events.size();
    if (c.noticeFirst) {
        ASSERT_TRUE(pushMessage(receipt));
    }
    ASSERT_TRUE(pushMessage(history.at(1).toObject()));
    const auto received = [&](const wchar_t* id) {
        return ui->waitFor(
            [id](const UiEvent& e) { return e.module == UiNotifyModule::MessageReceived && e.text == id; }, 20000,
            from);
    };
    if (c.arrival == CatchUpCase::WriteRefused) {
        ASSERT_TRUE(received(L"P1"));
        // Not over P1, which is not stored (the receipt, which needs no
        // row, may move it that far).
        EXPECT_LT(data().recentSessions().lastTime(), 8000);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    ASSERT_TRUE(pushMessage(history.at(0).toObject()));
    ASSERT_TRUE(received(L"P2"));
    if (c.arrival != CatchUpCase::WriteRefused) {
        EXPECT_EQ(data().recentSessions().lastTime(), 1000);
        ASSERT_TRUE(waitSent("ready", 2, 30000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 9000; }, velta_test::waitLimitMs(30000)))
        << data().recentSessions().lastTime();

    const QList<QJsonObject> asked = pulls();
    ASSERT_GT(asked.size(), pullsBefore);
    EXPECT_EQ(asked[pullsBefore].value("data").toObject().value("fromId").toString(), "OLD-1");
    QStringList ids;
    for (const CMessage& row : stored(L"u7")) {
        ids << QString::fromStdWString(row.id);
        EXPECT_EQ(row.isContinuity, 1) << ids.back().toStdString();
    }
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CatchUpPointTest,
    ::testing::Values(CatchUpCase{"PushBeforeTheLoginReply", CatchUpCase::BeforeLoginReply, false, false},
        CatchUpCase{"PushDuringTheCatchUp", CatchUpCase::DuringCatchUp, false, false},
        CatchUpCase{"FailedCommit", CatchUpCase::WriteRefused, false, false},
        CatchUpCase{"GapAboveANotice", CatchUpCase::BeforeLoginReply, true, false},
        CatchUpCase{"FailedCommitAfterANotice", CatchUpCase::WriteRefused, true, false},
        CatchUpCase{"PushBeforeTheLoginReplyAtAStart", CatchUpCase::BeforeLoginReply, false, false, true},
        CatchUpCase{"RestartWithAGap", CatchUpCase::BeforeLoginReply, false, true, true},
        CatchUpCase{"RestartWithAGapAndTheDatabaseOpen", CatchUpCase::BeforeLoginReply, false, true},
        CatchUpCase{"FailedCommitAboveAnEarlierGap", CatchUpCase::WriteRefused, false, true}),
    [](const ::testing::TestParamInfo<CatchUpCase>& info) { return std::string(info.param.name); });

TEST_F(HistorySyncTest, FailedScrollPullSaysWhy)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u8", QJsonObject{{"code", "0000"}}}}));
    const size_t from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u8", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Failed, 20000, from));
    EXPECT_EQ(ui->of(UiNotifyModule::HistoryPage).back().text2, L"同步消息错误，服务器返回数据为空！");
}

// The server keeps no recalled text: a notice the pull after a new login
// brings says only which message was recalled. A recall of the user's own
// text keeps the text this client knows, as the answer to the recall kept
// it (so it can be edited again): from the notice stored already, or from
// the text still stored (a recall this client learns of only now). A text
// this client never held, and the peer's recall, keep none.
TEST_F(HistorySyncTest, APulledRecallOfTheUsersOwnTextKeepsTheTextKnownHere)
{
    ASSERT_TRUE(loginAndSettle());
    const auto own = [](const QString& id, const QString& text, qint64 time) {
        QJsonObject message = textFrom(id, kUserId, text, time);
        message.insert("targetId", "u5");
        return message;
    };
    const auto recall = [](const QString& id, const QString& from, const QString& recalled, qint64 time) {
        return recallFrom(id, from, recalled, time, QStringLiteral("u5"));
    };
    // Recalled here, answered in time: the notice holds the text.
    ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", "S-1"}, {"time", 100.0}}), 1));
    CMessage sentText;
    messages().sendText(L"u5", SessionUser, L"说错了", 0, &sentText);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded));
    ASSERT_TRUE(msgPeer.reply("removeMessage", ok(QJsonObject{{"id", "N-1"}, {"time", 200.0}}), 1));
    size_t from = ui->events.size();
    CMessage recallRecord;
    messages().recallMessage(L"u5", SessionUser, L"S-1", &recallRecord);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, 10000, from));
    // Sent from another device, stored here by a push; the peer's text too.
    ASSERT_TRUE(pushMessage(own("S-2", "也说错了", 300)));
    ASSERT_TRUE(pushMessage(textFrom("P-1", "u5", "对方的话", 400)));
    ASSERT_TRUE(waitStored(L"u5", 3));

    // Newest first, as the server lists them.
    const QJsonArray history{recall("N-4", "u5", "P-1", 700), recall("N-3", kUserId, "X-9", 600),
        recall("N-2", kUserId, "S-2", 500), recall("N-1", kUserId, "S-1", 200)};
    ASSERT_TRUE(setAskReplies(QJsonObject{
        {"listMessage:u5", QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(msgPeer.reply(
        "listLastContact", ok(QJsonObject{{"list", QJsonArray{contact(history.first().toObject(), 0)}}})));
    from = ui->events.size();
    ASSERT_TRUE(logoutAndLoginAgain());
    ASSERT_TRUE(waitSent("ready", 2, 20000));
    ASSERT_TRUE(
        ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::LastContactsLoaded && e.text == L"u5"; },
            10000, from));

    std::map<std::wstring, std::wstring> texts; // notice id -> recalled text
    for (const CMessage& row : stored(L"u5")) {
        const auto* notice = dynamic_cast<const CMsgTurnback*>(row.attachment);
        ASSERT_NE(notice, nullptr) << "every recalled message is gone: "
                                   << QString::fromStdWString(row.id).toStdString();
        texts[row.id] = notice->recallText;
    }
    const std::map<std::wstring, std::wstring> expected{
        {L"N-1", L"说错了"}, {L"N-2", L"也说错了"}, {L"N-3", L""}, {L"N-4", L""}};
    EXPECT_EQ(texts, expected);
    // The windows are handed the notices as stored.
    for (size_t i = from; i < ui->events.size(); ++i) {
        const UiEvent& e = ui->events[i];
        if (e.module != UiNotifyModule::LastContactsLoaded || e.text != L"u5")
            continue;
        const auto* list = dynamic_cast<const CDataList*>(e.payload.get());
        ASSERT_NE(list, nullptr);
        for (const CDataBase* item : list->items) {
            const auto* message = dynamic_cast<const CMessage*>(item);
            ASSERT_NE(message, nullptr);
            const auto* notice = dynamic_cast<const CMsgTurnback*>(message->attachment);
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->recallText, expected.at(message->id));
        }
    }
}

TEST_F(HistorySyncTest, BusinessNoticesAndOwnBurnReceiptsInAPage)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonArray list;
    // Newest first: the receipt for BURN-1, a friend request from u12, an
    // acceptance, one naming the user himself, an unknown notice, the burn message.
    QJsonObject receipt = textFrom("RC-1", "u1", "", 6000);
    receipt.insert("msgType", 15);
    receipt.insert("targetId", "u10");
    receipt.insert("message", QJsonObject{{"id", "BURN-1"}});
    list.append(receipt);
    list.append(QJsonObject{{"biz", "addFriend"}, {"userId", "u12"}, {"name", "Carol"}, {"id", "HF-1"},
        {"time", 5000.0}, {"targetId", "u12"}, {"targetName", "Carol"}, {"message", "加个好友"}, {"status", 0}});
    list.append(QJsonObject{{"biz", "acceptfriend"}, {"userId", "u13"}, {"name", "Dan"}, {"id", "HF-2"},
        {"time", 4000.0}, {"targetId", "u13"}, {"targetName", "Dan"}});
    list.append(QJsonObject{{"biz", "addfriend"}, {"userId", "u1"}, {"id", "HF-3"}, {"time", 3500.0},
        {"targetId", "u1"}});
    list.append(QJsonObject{{"biz", "somethingElse"}, {"id", "X-1"}, {"time", 3000.0}});
    QJsonObject burn = textFrom("BURN-1", "u10", "secret", 2000);
    burn.insert("callback", "1");
    list.append(burn);
    list.append(textFrom("KEEP-1", "u10", "stays", 1000));
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u10", ok(QJsonObject{{"list", list}})}}));
    const size_t from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u10", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, 20000, from));

    const std::vector<CMessage> rows = stored(L"u10");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, L"KEEP-1");
    const auto* page = dynamic_cast<const CDataList*>(ui->of(UiNotifyModule::HistoryPage).back().payload.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), 1u);

    CHello hello;
    ASSERT_TRUE(data().getHello(L"HF-1", hello));
    EXPECT_EQ(hello.status, 0);
    ASSERT_TRUE(data().getHello(L"HF-2", hello));
    EXPECT_EQ(hello.status, 1);
    EXPECT_FALSE(data().getHello(L"HF-3", hello));
    const std::vector<UiEvent> requests = ui->of(UiNotifyModule::FriendRequest);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, L"HF-1");
    EXPECT_TRUE(data().localEnvironment().userConfig().settings().existNewFriend);
    EXPECT_EQ(stored(L"u12").size(), 1u); // the prompt of the request
}

// A burn-after-reading message received before, then viewed on another
// device of the user: the receipt that device sent comes in a later page
// and takes the message out of this store too.
TEST_F(HistorySyncTest, AnOwnBurnReceiptDeletesTheBurnedMessageStoredBeforeItsPage)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonObject burn = textFrom("BURN-2", "u10", "secret", 2000);
    burn.insert("callback", "1");
    ASSERT_TRUE(pushMessage(burn));
    ASSERT_TRUE(waitStored(L"u10", 1));
    QJsonObject receipt = textFrom("RC-2", "u1", "", 6000);
    receipt.insert("msgType", 15);
    receipt.insert("targetId", "u10");
    receipt.insert("message", QJsonObject{{"id", "BURN-2"}});
    const QJsonObject newest = textFrom("KEEP-2", "u10", "stays", 5000);
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u10", ok(QJsonObject{{"list", QJsonArray{receipt, newest}}})}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact", ok(QJsonObject{{"list", QJsonArray{contact(newest, 1)}}})));
    const size_t from = ui->events.size();
    messages().requestLastContacts(0);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Succeeded, 20000, from));
    std::vector<std::wstring> ids;
    for (const CMessage& row : stored(L"u10"))
        ids.push_back(row.id);
    EXPECT_EQ(ids, std::vector<std::wstring>{L"KEEP-2"});
    // Windows still showing it hear that it went.
    EXPECT_TRUE(ui->waitFor([](const UiEvent& e) {
        return e.module == UiNotifyModule::SessionsChanged && e.text == L"u10" && e.text2 == L"BURN-2";
    }, 20000, from));
}

TEST_F(HistorySyncTest, APageTheStoreRefusesIsNeitherKeptNorAnnounced)
{
    ASSERT_TRUE(loginAndSettle());
    const QString dbPath = accountDbPath();
    ASSERT_FALSE(dbPath.isEmpty());
    QJsonArray list = page("RF", 3, "u16", 1700000200000);
    list.append(QJsonObject{{"biz", "addfriend"}, {"userId", "u17"}, {"name", "Fay"}, {"id", "HF-7"},
        {"time", 1000.0}, {"targetId", "u17"}, {"targetName", "Fay"}, {"message", "hi"}, {"status", 0}});
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u16", ok(QJsonObject{{"list", list}})}}));

    // Another writer holds the database while the page arrives.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbPath.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    size_t from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u16", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Failed, 20000, from));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(ui->of(UiNotifyModule::HistoryPage).back().text2, L"同步消息错误，消息保存失败");
    EXPECT_TRUE(stored(L"u16").empty());
    EXPECT_TRUE(ui->of(UiNotifyModule::FriendRequest).empty());
    EXPECT_FALSE(data().localEnvironment().userConfig().settings().existNewFriend);

    // Asked again once the store is free, the whole page arrives.
    from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(L"u16", L"", SessionUser));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, 20000, from));
    EXPECT_EQ(stored(L"u16").size(), 3u);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendRequest, UiNotifyResult::Succeeded, 10000, from));
}

} // namespace
