// Friends through the whole core against the messaging peer: the list and
// its md5, requests, accepting and removing (own and the other side's), and
// the last-event time that friend and group objects move forward.

#include "tests/services/support/ServiceFixture.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/UserConfig.h"
#include "model/DataList.h"
#include "model/Hello.h"
#include "model/RecentSessionList.h"
#include "model/User.h"
#include "model/store/AccountStore.h"
#include "model/store/LocalDatabase.h"
#include "model/store/SqlStatement.h"
#include "network/MessageTimeOut.h"
#include "services/BusFriend.h"
#include "tests/support/WaitLimit.h"

namespace {

// Drives friend requests, lists and removals through the whole client and checks three results:
// the rows and settings reached through data(), the events posted to ui, and the requests the peer
// saw in sent(). A test logs in, scripts the peer's reply, and only then makes the call that asks
// for it, since the reply has to be in place when the question arrives. Pushes go the other way
// through push(), which returns at the acknowledgement. Because handling may come later, a test
// then waits for a visible effect, or calls settle() when it expects none.
class FriendTest : public ServiceFixture
{
protected:
    CBusFriend& friends() { return *sower.facade()->friends; }

    static QJsonObject person(const QString& id, const QString& name)
    {
        return QJsonObject{{"userId", id}, {"name", name}};
    }
    // getFriends hands out raw pointers that are the caller's to delete, so each is freed once its
    // id is copied. The ids are sorted so that comparisons don't depend on the order the store
    // returns.
    std::vector<std::wstring> friendIds()
    {
        std::list<CUser*> list;
        data().getFriends(list);
        std::vector<std::wstring> ids;
        for (CUser* user : list) {
            ids.push_back(user->id);
            delete user;
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The md5 is kept in the user settings, apart from the relation rows, so the tests check both
    // sides to see that they agree.
    std::wstring storedMd5() { return data().localEnvironment().userConfig().settings().friendsMd5; }
    // True once the client has acknowledged this very id. That proves receipt, not that the
    // payload has taken effect.
    bool push(const QString& type, const QJsonValue& payload)
    {
        // The counter outlives a single call, giving pf1, pf2 and so on. A repeated id would let
        // the wait below succeed on the earlier push's acknowledgement.
        static int n = 0;
        const QString id = "pf" + QString::number(++n);
        QJsonObject envelope{{"type", type}, {"action", "request"}, {"id", id}};
        // An undefined payload leaves the "data" key out altogether, which differs from sending an
        // empty object or null.
        if (!payload.isUndefined())
            envelope.insert("data", payload);
        return msgPeer.push(envelope) && QTest::qWaitFor([&] { return ackedIds().contains(id); }, velta_test::waitLimitMs(10000));
    }
    // Waits until the dispatcher has handled everything sent so far: a
    // "circle" round trip behind it.
    void settle()
    {
        // Counted first because earlier calls may already have sent "circle" requests; only one
        // more than these belongs to this round trip.
        const int before = sent("circle").size();
        ASSERT_TRUE(msgPeer.reply("circle", ok(QJsonObject())));
        sower.requestCircle();
        const size_t posted = ui->of(UiNotifyModule::CircleCounters).size();
        ASSERT_TRUE(waitSent("circle", before + 1));
        // The request going out shows nothing about the dispatcher. The new counters event does:
        // it follows from the reply, which was handled behind everything that came earlier.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::CircleCounters).size() > posted; }, velta_test::waitLimitMs(10000)));
    }
};

// The md5 decides whether a reply is applied. An empty list under the known md5 must leave the
// relations alone, while a new md5 with no list at all must clear them.
TEST_F(FriendTest, ListIsRebuiltInOneGoAndItsMd5SavedAfterwards)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.reply("listFriend",
        ok(QJsonObject{{"md5", "f1"}, {"list", QJsonArray{person("u7", "Grace"), person("u8", "Hal")}}})));
    friends().listFriend(L"");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(friendIds(), (std::vector<std::wstring>{L"u7", L"u8"}));
    EXPECT_EQ(storedMd5(), L"f1");
    EXPECT_EQ(std::dynamic_pointer_cast<CDataList>(ui->of(UiNotifyModule::FriendsLoaded).back().payload)->size(), 2u);

    // The same md5 as asked: nothing.
    ASSERT_TRUE(msgPeer.reply("listFriend", ok(QJsonObject{{"md5", "f1"}, {"list", QJsonArray()}})));
    // The scripted reply has an empty list on purpose: if the client applied it despite the equal
    // md5, the two friends checked below would be gone.
    friends().listFriend(L"f1");
    ASSERT_TRUE(waitSent("listFriend", 2));
    // A skipped list posts no event that could be waited for, so the round trip marks the moment
    // when it must have been handled.
    settle();
    EXPECT_EQ(ui->of(UiNotifyModule::FriendsLoaded).size(), 1u);
    EXPECT_EQ(friendIds().size(), 2u);

    // A new md5 without a list: every relation goes, the users stay.
    ASSERT_TRUE(msgPeer.reply("listFriend", ok(QJsonObject{{"md5", "f2"}})));
    friends().listFriend(L"f1");
    // Waits for a count of two, because the FriendsLoaded event of the first list is still among
    // the recorded ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::FriendsLoaded).size() == 2; }, velta_test::waitLimitMs(10000)));
    EXPECT_TRUE(friendIds().empty());
    EXPECT_EQ(std::dynamic_pointer_cast<CDataList>(ui->of(UiNotifyModule::FriendsLoaded).back().payload)->size(), 0u);
    CUser kept;
    // Only the relation is removed; the user's own record has to outlive the friendship.
    EXPECT_TRUE(data().getUser(L"u7", kept));
    EXPECT_EQ(storedMd5(), L"f2");
}

// The md5 vouches for the stored list. Were f9 saved although its list failed to store, the next
// request would claim a list the client doesn't have, and an equal md5 in the answer would then be
// passed over.
TEST_F(FriendTest, ListThatCannotBeStoredKeepsTheOldMd5)
{
    ASSERT_TRUE(loginAndSettle());
    // A known starting value makes "left unchanged" distinguishable from "never saved".
    data().localEnvironment().userConfig().update([](CUserSettings& s) { s.friendsMd5 = L"f0"; });
    // A relation table that refuses writes.
    ASSERT_TRUE(data().store().db.execSql(CSqlStatement("drop table if exists UserRelation")));
    // SQLite refuses writes to a plain view, while reads still work and give no rows because of
    // "where 0". So storing the list fails without the reading side failing too.
    ASSERT_TRUE(data().store().db.execSql(
        CSqlStatement("create view UserRelation as select '' as userId, 0 as relation where 0")));
    ASSERT_TRUE(msgPeer.reply("listFriend", ok(QJsonObject{{"md5", "f9"}, {"list", QJsonArray{person("u7", "G")}}})));
    friends().listFriend(L"f0");
    ASSERT_TRUE(waitSent("listFriend", 1));
    settle();
    EXPECT_EQ(storedMd5(), L"f0") << "the next list is taken again";
    // A list that was not stored must not be announced as loaded either.
    EXPECT_TRUE(ui->of(UiNotifyModule::FriendsLoaded).empty());
}

TEST_F(FriendTest, RequestsAreKeptPerUserAndAcceptingRefreshesTheList)
{
    ASSERT_TRUE(loginAndSettle());
    const QJsonObject first{{"userId", "u9"}, {"name", "Ivy"}, {"id", "h1"}, {"time", 10.0}, {"message", "hi"}};
    // Copying the first request keeps userId u9, so the two differ in message id but come from the
    // same user. That is the case in which h2 must replace h1.
    QJsonObject second = first;
    second.insert("id", "h2");
    second.insert("message", "hello again");
    second.insert("status", 0);
    ASSERT_TRUE(push("addFriend", first));
    ASSERT_TRUE(push("addFriend", second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::FriendRequest).size() == 2; }, velta_test::waitLimitMs(10000)));
    const UiEvent e = ui->of(UiNotifyModule::FriendRequest).back();
    EXPECT_EQ(e.text, L"u9");
    CHello hello;
    EXPECT_FALSE(data().getHello(L"h1", hello)) << "the later request replaced it";
    ASSERT_TRUE(data().getHello(L"h2", hello));
    EXPECT_EQ(hello.message, L"hello again");
    // An incoming request also raises a flag in the user settings, separately from the request's
    // row.
    EXPECT_TRUE(data().localEnvironment().userConfig().settings().existNewFriend);

    // A refused accept: 30 failed with the request, then 18 for display.
    ASSERT_TRUE(msgPeer.reply("acceptFriend", refused("0009", "expired"), 1));
    // This accept goes in as a facade command carrying msgId; the one further down calls
    // acceptFriend directly. Both name the request by its message id, not by the user's id.
    ASSERT_TRUE(sower.facade()->execute([] {
        QJsonObject c = CBusFacade::makeCommand(FacadeCommand::acceptFriend);
        c.insert("msgId", "h2");
        return c;
    }()));
    // The tip is the later of the two failure events, so once it is here the FriendAccepted event
    // can be looked up without another wait.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Tip, UiNotifyResult::Failed));
    const auto failedAt = std::find_if(ui->events.begin(), ui->events.end(),
        [](const UiEvent& ev) { return ev.module == UiNotifyModule::FriendAccepted; });
    ASSERT_NE(failedAt, ui->events.end());
    EXPECT_EQ(failedAt->result, UiNotifyResult::Failed);
    EXPECT_EQ(failedAt->text2, L"expired");
    const UiEvent tip = ui->of(UiNotifyModule::Tip).back();
    EXPECT_EQ(tip.text, L"同意好友请求");
    EXPECT_EQ(tip.text2, L"expired");
    // A refused accept changes no relation, so it must not ask for the list.
    EXPECT_TRUE(sent("listFriend").isEmpty());

    // Accepted: status 1 in the row and the notification, then the whole list.
    ASSERT_TRUE(msgPeer.reply("acceptFriend", ok(QJsonObject())));
    ASSERT_TRUE(msgPeer.reply("listFriend", ok(QJsonObject{{"md5", "f3"}, {"list", QJsonArray{person("u9", "Ivy")}}})));
    friends().acceptFriend(L"h2");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendAccepted, UiNotifyResult::Succeeded));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(std::dynamic_pointer_cast<CHello>(ui->of(UiNotifyModule::FriendAccepted).back().payload)->status, 1);
    ASSERT_TRUE(data().getHello(L"h2", hello));
    EXPECT_EQ(hello.status, 1);
    // This is the first list request of the test, which also confirms that the refused accept sent
    // none.
    EXPECT_EQ(sent("listFriend")[0].value("data").toObject(), (QJsonObject{{"md5", ""}}));
    EXPECT_EQ(friendIds(), std::vector<std::wstring>{L"u9"});
}

// The sender of a friend request hears that it went out, or why not.
TEST_F(FriendTest, ASentFriendRequestIsConfirmedOrItsRefusalTold)
{
    ASSERT_TRUE(loginAndSettle());
    // On a refusal the tip joins the client's own wording and the server's message; on success the
    // text is entirely the client's.
    const struct
    {
        QJsonObject reply;
        int result;
        std::wstring text;
    } cases[] = {
        {ok(QJsonObject()), UiNotifyResult::Succeeded, L"好友请求已发送，等待对方确认"},
        {refused("0001", "你们已经是好友"), UiNotifyResult::Failed, L"好友请求发送失败，你们已经是好友"},
    };
    for (const auto& c : cases) {
        // Cleared so that the wait and the back() lookup can only find the tip of the current
        // case.
        ui->events.clear();
        ASSERT_TRUE(msgPeer.reply("addFriend", c.reply));
        friends().addFriend(L"u9", L"Ivy", L"我是张三");
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::Tip, c.result));
        const UiEvent tip = ui->of(UiNotifyModule::Tip).back();
        EXPECT_EQ(tip.text, L"添加好友");
        EXPECT_EQ(tip.text2, c.text);
    }
}

TEST_F(FriendTest, RemovingAndBeingRemovedDropOnlyTheRelation)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.reply("listFriend",
        ok(QJsonObject{{"md5", "f1"}, {"list", QJsonArray{person("u7", "Grace"), person("u8", "Hal")}}}), 1));
    friends().listFriend(L"");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded));
    // From here on the list is left unanswered, so the relations show what
    // the removals did.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "listFriend"}, {"reply", QJsonValue()}}));

    // The refusal comes first, while both relations exist: the count of two afterwards shows that
    // a relation is not dropped before the server agrees.
    ASSERT_TRUE(msgPeer.reply("removeFriend", refused("0010", "not now"), 1));
    friends().removeFriend(L"u7");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendRemoved, UiNotifyResult::Failed));
    EXPECT_EQ(ui->of(UiNotifyModule::FriendRemoved).back().text, L"u7");
    EXPECT_EQ(friendIds().size(), 2u);

    ASSERT_TRUE(msgPeer.reply("removeFriend", ok(QJsonObject())));
    friends().removeFriend(L"u7");
    // The earlier failed FriendRemoved is still recorded, so the wait has to name the result.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendRemoved, UiNotifyResult::Succeeded));
    EXPECT_EQ(friendIds(), std::vector<std::wstring>{L"u8"});
    CUser kept;
    EXPECT_TRUE(data().getUser(L"u7", kept));
    // The second request in all: the first was the test's own listFriend call, this one follows
    // the removal.
    ASSERT_TRUE(waitSent("listFriend", 2));
    // f1 is the saved md5 by now, yet the request carries an empty one. Sending f1 could get an
    // "unchanged" answer and leave the list unrefreshed.
    EXPECT_EQ(sent("listFriend")[1].value("data").toObject(), (QJsonObject{{"md5", ""}}));

    // The other side removed u8; then someone accepted: both ask for the list.
    ASSERT_TRUE(push("removeFriend", QJsonObject{{"userId", "u8"}}));
    // With the list left unanswered, u8 can only have disappeared through the push itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return friendIds().empty(); }, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(waitSent("listFriend", 3));
    ASSERT_TRUE(ui->waitFor([](const UiEvent& ev) { return ev.module == UiNotifyModule::FriendRemoved && ev.text == L"u8"; }));
    ASSERT_TRUE(push("acceptFriend", QJsonObject{{"userId", "u5"}}));
    ASSERT_TRUE(waitSent("listFriend", 4));
    // An acceptFriend without data must not ask for the list. After settle() the count is still 4,
    // where a further request would have made it 5.
    ASSERT_TRUE(push("acceptFriend", QJsonValue::Undefined));
    settle();
    EXPECT_EQ(sent("listFriend").size(), 4);
}

TEST_F(FriendTest, FriendAndGroupObjectsMoveTheLastEventTimeForwardOnly)
{
    ASSERT_TRUE(loginAndSettle());
    CRecentSessionList& recent = data().recentSessions();
    struct Step
    {
        const char* type;
        QJsonValue payload;
        qint64 expected;
    };
    // The rows build on one another, so their order matters. 500 is set first; 400 is older and
    // 500 is equal, so neither moves it; "typing" has the larger 900 but is neither a friend nor a
    // group object; groupRename carries no time; and 700.9 loses its fraction to become 700.
    const Step steps[] = {
        {"GroupNotice", QJsonObject{{"time", 500.0}}, 500},
        {"listGroup", QJsonObject{{"time", 400.0}}, 500},
        {"removeFriend", QJsonObject{{"time", 500.0}, {"userId", "zz"}}, 500},
        {"typing", QJsonObject{{"time", 900.0}}, 500},
        {"groupRename", QJsonObject(), 500},
        {"friendEvent", QJsonObject{{"time", 700.9}}, 700},
    };
    int n = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(push(step.type, step.payload)) << n;
        // push() returns at the acknowledgement, so the last time is read only after the
        // dispatcher has dealt with the object.
        settle();
        EXPECT_EQ(recent.lastTime(), step.expected) << step.type;
        ++n;
    }
}

// Until the pull after login has ended the next login must ask from where
// this one started: a group event in between leaves the last time alone.
TEST_F(FriendTest, EventsMoveTheLastTimeOnlyOnceThePullAfterLoginHasEnded)
{
    // The pull after login waits for a reply pushed by hand below.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "listLastContact"}, {"reply", QJsonValue()}}));
    ASSERT_TRUE(loginAndSettle(false));
    // With its reply withheld the pull cannot end, so the test waits for the question itself and
    // not for "ready".
    ASSERT_TRUE(waitSent("listLastContact", 1));
    CRecentSessionList& recent = data().recentSessions();
    ASSERT_TRUE(push("listGroup", QJsonObject{{"time", 900.0}}));
    settle();
    EXPECT_TRUE(sent("ready").isEmpty());
    // The event was handled but its 900 was not taken over. Had it been, a login after a lost
    // connection would ask from 900 and miss what this pull had yet to bring.
    EXPECT_EQ(recent.lastTime(), 0);

    // The hand-made reply repeats the id of the waiting request so that it counts as its answer.
    // Its empty list leaves no conversation to pull, so the catch-up can end and "ready" goes out.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "listLastContact"}, {"action", "response"},
        {"id", sent("listLastContact")[0].value("id")}, {"code", "0000"}, {"msg", ""},
        {"data", QJsonObject{{"list", QJsonArray()}}}}));
    ASSERT_TRUE(waitSent("ready", 1, 30000));
    // The same event with the same time as before: now it counts, so what held it back was the
    // running pull and not its content.
    ASSERT_TRUE(push("listGroup", QJsonObject{{"time", 900.0}}));
    settle();
    EXPECT_EQ(recent.lastTime(), 900);
}

} // namespace

namespace {

TEST_F(FriendTest, CircleCountersFollowPushesAndKeepThemOnARefusedReply)
{
    ASSERT_TRUE(loginAndSettle());
    auto counters = [&] { return data().circleMessage(); };
    auto posts = [&] { return ui->of(UiNotifyModule::CircleCounters).size(); };

    size_t before = posts();
    ASSERT_TRUE(push("circleNews", QJsonObject()));
    // These two pushes state their count in "unread", which is taken as it stands, whereas
    // circleNews above carries no number and still sets update to 1.
    ASSERT_TRUE(push("circleMyNews", QJsonObject{{"unread", 5}}));
    ASSERT_TRUE(push("circleMyMessage", QJsonObject{{"unread", 2}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts() >= before + 3; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(counters().update, 1);
    EXPECT_EQ(counters().news, 5);
    EXPECT_EQ(counters().message, 2);

    // A refused reply changes nothing and announces nothing; the push after
    // it is handled after it, so its post shows the reply was passed by.
    const int asked = sent("circle").size();
    ASSERT_TRUE(msgPeer.reply("circle", refused("1001", "busy")));
    sower.requestCircle();
    ASSERT_TRUE(waitSent("circle", asked + 1));
    // Read again once the refused request is out, so that exactly one further post is expected. A
    // post for the refusal as well would make it two and fail the equality below.
    before = posts();
    ASSERT_TRUE(push("circleMyNews", QJsonObject{{"unread", 6}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts() >= before + 1; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(posts(), before + 1);
    EXPECT_EQ(counters().update, 1);
    // Only news moves, from 5 to 6; update and message keep 1 and 2, so the refusal has not reset
    // them.
    EXPECT_EQ(counters().news, 6);
    EXPECT_EQ(counters().message, 2);

    sower.clearCircleUnread();
    // Read straight after the call with no wait: clearing works on the local counters without a
    // round trip to the peer.
    EXPECT_EQ(counters().update + counters().news + counters().message, 0);
}

} // namespace

// An accept that timed out was reported failed, but the server made the
// friend: its late answer brings the list, and the list settles the
// request's row. A request the list does not settle stays waiting.
TEST_F(FriendTest, AnAcceptAnsweredAfterItsTimeOutSettlesTheRequest)
{
    // Shortened before login so that the unanswered accept gives up soon.
    sower.facade()->timeOut->setTimings(400, 50);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(push("addFriend", QJsonObject{{"userId", "u9"}, {"name", "Ivy"}, {"id", "h9"}, {"time", 10.0}}));
    ASSERT_TRUE(push("addFriend", QJsonObject{{"userId", "u10"}, {"name", "Jo"}, {"id", "h10"}, {"time", 11.0}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::FriendRequest).size() == 2; }, velta_test::waitLimitMs(10000)));

    // The null reply leaves the accept unanswered, so the failure awaited below comes from the
    // time-out and not from a refusal.
    ASSERT_TRUE(msgPeer.replyThen("acceptFriend", QJsonValue::Null, QString(), 1));
    friends().acceptFriend(L"h9");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendAccepted, UiNotifyResult::Failed));
    CHello hello;
    ASSERT_TRUE(data().getHello(L"h9", hello));
    // A time-out leaves the outcome open, so the row keeps status 0 although the user was told of
    // a failure.
    EXPECT_EQ(hello.status, 0);

    // Scripted before the late answer is pushed, because handling that answer asks for the list.
    ASSERT_TRUE(msgPeer.reply("listFriend", ok(QJsonObject{{"md5", "f4"}, {"list", QJsonArray{person("u9", "Ivy")}}})));
    // The late answer must carry the id of the request that timed out; that is what ties it to the
    // accept of h9.
    const QString requestId = sent("acceptFriend").at(0).value("id").toString();
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"action", "response"}, {"type", "acceptFriend"}, {"id", requestId},
        {"code", "0000"}, {"msg", ""}, {"data", person("u9", "Ivy")}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendAccepted, UiNotifyResult::Succeeded));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::FriendAccepted).back().text, L"u9");
    ASSERT_TRUE(data().getHello(L"h9", hello));
    // The list names u9 but not u10, so h9 goes to 1 while h10 stays at 0. Marking every waiting
    // request as accepted would fail the second check.
    EXPECT_EQ(hello.status, 1);
    ASSERT_TRUE(data().getHello(L"h10", hello));
    EXPECT_EQ(hello.status, 0) << "not in the list: still waiting";
    EXPECT_EQ(friendIds(), std::vector<std::wstring>{L"u9"});
}
