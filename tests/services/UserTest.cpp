// User details, pinning and the threaded user search through the whole core
// against the messaging peer and the HTTPS peer's side channel.

#include "tests/services/support/ServiceFixture.h"

#include "model/DataList.h"
#include "model/Group.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/User.h"
#include "network/Communication.h"
#include "network/http/HttpClient.h"
#include "services/BusUser.h"
#include "tests/support/WaitLimit.h"

#include <QThread>
#include <QUrlQuery>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// Drives user lookup, pinning, profile edits and user search through the whole core, and compares
// what the peers were asked, which notifications the UI recorder saw and what the store and recent
// list hold afterwards. Replies are scripted on msgPeer for socket requests and with setAskReplies
// or setHttpGet for searches, before the call that needs them. Where an earlier event could match,
// a test notes ui->events.size() first and waits only for what follows. Checks that something did
// not happen come after handledSoFar() or searchesReported(), which prove that the work in
// question has ended.
class UserTest : public ServiceFixture
{
protected:
    CBusUser& users() { return *sower.facade()->user; }

    static CSession conversation(const std::wstring& id, const std::wstring& name, int kind)
    {
        CSession s;
        s.id = id;
        s.name = name;
        s.belong = kind;
        return s;
    }
    // Returns a copy, so each call shows the list as it is at that moment. The lookup's own result
    // is not checked here.
    CSession recent(const std::wstring& id)
    {
        CSession s;
        data().recentSessions().getSession(id, s);
        return s;
    }
    // The md5 is derived from the id, so u5 gets "md5-u5"; a scripted reply with that same value
    // tells the client its stored record is current.
    static CUser user(const std::wstring& id, const std::wstring& name)
    {
        CUser u;
        u.id = id;
        u.name = name;
        u.md5 = L"md5-" + id;
        return u;
    }
    // Every search started so far has returned, and whatever it reported has
    // reached the windows: a mark posted afterwards arrives behind it on the
    // same ordered notification queue.
    bool searchesReported()
    {
        // The count must reach zero before the mark is posted, or a search still running could
        // report behind the mark.
        if (!QTest::qWaitFor([&] { return users().runningSearches() == 0; }, velta_test::waitLimitMs(30000)))
            return false;
        // The counter makes each mark unique ("searches-reported-1", then "-2"), so a second call
        // in one test is not satisfied by the first call's mark.
        const std::wstring mark = L"searches-reported-" + std::to_wstring(++m_marks);
        // The mark is itself a UserLoaded notification, so a test that counts those must allow for
        // it; the search tests count UserSearch only.
        CServiceBase::postUi(UiNotifyModule::UserLoaded, UiNotifyResult::Succeeded, mark, std::wstring());
        return ui->waitFor([&](const UiEvent& e) { return e.module == UiNotifyModule::UserLoaded && e.text == mark; },
            30000);
    }
    int m_marks = 0;
    // The "searchUser" envelopes the side channel received, in order.
    QStringList searchedKeys()
    {
        QStringList keys;
        // The envelope travels as JSON text inside the "param" query value, so it is parsed a
        // second time here.
        for (const QJsonObject& request : filePeer.requestsTo("base/ask.do")) {
            const QJsonObject param = QJsonDocument::fromJson(
                request.value("query").toObject().value("param").toString().toUtf8()).object();
            if (param.value("type").toString() == "searchUser") {
                keys.append(param.value("data").toObject().value("key").toString());
                EXPECT_EQ(param.value("data").toObject().value("limit").toInt(), 20);
                // The default of true makes a missing or non-boolean "all" fail the check: the
                // client has to send false explicitly. These checks run on every call, so also on
                // every poll of a wait.
                EXPECT_EQ(param.value("data").toObject().value("all").toBool(true), false);
            }
        }
        return keys;
    }
    static QJsonObject searchReply(const QJsonArray& list) { return ok(QJsonObject{{"list", list}}); }
    // Keeps the list's order, so comparing the result checks the merge order as well as the
    // members.
    static std::vector<std::wstring> ids(const CDataList& list)
    {
        std::vector<std::wstring> found;
        for (const CDataBase* item : list.items)
            found.push_back(item->id);
        return found;
    }
};

TEST_F(UserTest, GetUserSkipsTheSameMd5AndOtherwiseAnnouncesUserThenConversation)
{
    ASSERT_TRUE(loginAndSettle());
    CUser stored = user(L"u5", L"Old");
    stored.headImg = L"h5";
    stored.headImg2 = L"h5";
    ASSERT_TRUE(data().saveUser(stored));
    // Both the user row and a conversation are needed: the changed reply is expected to announce
    // one and then the other.
    data().recentSessions().addSession(conversation(L"u5", L"Old", SessionUser));

    // The server says the stored record is current.
    ASSERT_TRUE(msgPeer.reply("getUser", ok(QJsonObject{{"userId", "u5"}, {"name", "New"}, {"md5", "md5-u5"}})));
    CUser out;
    EXPECT_TRUE(sower.getUser(out, L"u5", true));
    ASSERT_TRUE(waitSent("getUser", 1));
    // Compares the whole object, so an additional field would fail too. The md5 sent is the stored
    // one, which lets the server answer that nothing changed.
    EXPECT_EQ(sent("getUser")[0].value("data").toObject(), (QJsonObject{{"userId", "u5"}, {"md5", "md5-u5"}}));
    // Answered before the next ask: one still unanswered would swallow it.
    const std::wstring firstId = sent("getUser")[0].value("id").toString().toStdWString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sower.messageQueue()->findRequest(firstId).isEmpty(); }, velta_test::waitLimitMs(20000)));

    // Changed: the row is replaced (avatar mark included), then 2 and 8.
    ASSERT_TRUE(msgPeer.reply("getUser",
        ok(QJsonObject{{"userId", "u5"}, {"name", "New"}, {"md5", "m2"}, {"headImg", "h5"}, {"top", true}})));
    const size_t from = ui->events.size();
    sower.getUser(out, L"u5", true);
    // Waits for the later of the two notifications, so both are recorded when their order is
    // compared.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(modulesIn({UiNotifyModule::UserChanged, UiNotifyModule::SessionsChanged}, from),
        (std::vector<int>{UiNotifyModule::UserChanged, UiNotifyModule::SessionsChanged}));
    // Counts from the start of the test, not from the second request: one event in total means the
    // first reply, with its equal md5 but the name "New", was ignored.
    EXPECT_EQ(ui->of(UiNotifyModule::UserChanged).size(), 1u) << "the same md5 posted nothing";
    ASSERT_TRUE(data().getUser(L"u5", out));
    EXPECT_EQ(out.name, L"New");
    EXPECT_EQ(out.md5, L"m2");
    EXPECT_EQ(recent(L"u5").name, L"New");
    EXPECT_EQ(recent(L"u5").top, 1);
}

TEST_F(UserTest, PinRepliesAndPushesReachTheUserAndTheRecentList)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(data().saveUser(user(L"u5", L"Eve")));
    CSession muted = conversation(L"u6", L"Finn", SessionUser);
    // Starts at 0 so that the 1 expected after pinning can only come from the pin reply.
    muted.disturb = 0;
    data().recentSessions().addSession(muted);

    // A user without a conversation: only 37.
    ASSERT_TRUE(msgPeer.reply("setUser", ok(QJsonObject())));
    users().setUser(L"u5", true);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserLoaded, UiNotifyResult::Succeeded));
    // UserLoaded is the last notification of a pin, so a SessionsChanged for it would already be
    // recorded here.
    EXPECT_TRUE(ui->of(UiNotifyModule::SessionsChanged).empty());
    CUser out;
    ASSERT_TRUE(data().getUser(L"u5", out));
    EXPECT_EQ(out.isTop, 1);

    // With a conversation: 8 (top set, disturb back to 1), then 37.
    size_t from = ui->events.size();
    users().setUser(L"u6", true);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserLoaded, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionsChanged, UiNotifyModule::UserLoaded}, from),
        (std::vector<int>{UiNotifyModule::SessionsChanged, UiNotifyModule::UserLoaded}));
    EXPECT_EQ(recent(L"u6").top, 1);
    EXPECT_EQ(recent(L"u6").disturb, 1);

    // Refused: 37 failed with the user and the reason.
    ASSERT_TRUE(msgPeer.reply("setUser", refused("0004", "too many pins")));
    users().setUser(L"u6", false);
    // No start index is needed: this is the first failed UserLoaded of the test, and the earlier
    // ones succeeded.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserLoaded, UiNotifyResult::Failed));
    EXPECT_EQ(ui->of(UiNotifyModule::UserLoaded).back().text, L"u6");
    EXPECT_EQ(ui->of(UiNotifyModule::UserLoaded).back().text2, L"too many pins");
    // The refused unpin must leave the conversation as the accepted pin set it.
    EXPECT_EQ(recent(L"u6").top, 1);

    // Unpinned on another device, for a user not stored here: the
    // conversation shows it and keeps it for the next start.
    data().recentSessions().setTopDisturb(L"u6", true, 0, muted);
    from = ui->events.size();
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "setUser"}, {"action", "request"}, {"id", "ps1"},
        {"data", QJsonObject{{"userId", "u6"}, {"top", false}}}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, 10000, from));
    // The cast gives null when the payload is absent or of another type, hence the assertion
    // before it is read.
    const auto posted = std::dynamic_pointer_cast<CSession>(ui->of(UiNotifyModule::SessionsChanged).back().payload);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->top, 0);
    EXPECT_EQ(recent(L"u6").top, 0);
    EXPECT_EQ(recent(L"u6").disturb, 0) << "the push leaves the disturb flag";
    // Read back from the stored row.
    data().recentSessions().load();
    EXPECT_EQ(recent(L"u6").top, 0);
}

TEST_F(UserTest, ProfilePushUpdatesStoredUsersOnly)
{
    ASSERT_TRUE(loginAndSettle());
    CUser eve = user(L"u5", L"Eve");
    eve.mobile = L"123";
    ASSERT_TRUE(data().saveUser(eve));
    // The unknown user's push goes first. Pushes are handled in order, so the notification for u5
    // shows that this one has been dealt with already.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "modUser"}, {"action", "request"}, {"id", "pm0"},
        {"data", QJsonObject{{"userId", "u404"}, {"name", "Ghost"}}}}));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "modUser"}, {"action", "request"}, {"id", "pm1"},
        {"data", QJsonObject{{"userId", "u5"}, {"name", "Eve"}, {"signature", "busy"}}}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded));
    // Gives a surplus notification time to arrive before exactly one is asserted.
    ASSERT_TRUE(handledSoFar());
    ASSERT_EQ(ui->of(UiNotifyModule::UserChanged).size(), 1u);
    EXPECT_EQ(ui->of(UiNotifyModule::UserChanged).back().text, L"u5");
    CUser out;
    EXPECT_FALSE(data().getUser(L"u404", out));
    ASSERT_TRUE(data().getUser(L"u5", out));
    EXPECT_EQ(out.signature, L"busy");
    EXPECT_EQ(out.name, L"Eve");
    // The push carries no mobile, so the stored "123" becomes empty; fields are not merged for a
    // pushed profile.
    EXPECT_EQ(out.mobile, L"") << "the pushed record replaces the stored one";
}

// Saving one's own profile: what the server accepted becomes the own record
// (the current user and its stored row) and is announced, so that the next
// edit starts from it; a success without a record takes the fields sent; a
// refusal is told and changes nothing.
TEST_F(UserTest, AnAcceptedProfileEditBecomesTheOwnRecord)
{
    ASSERT_TRUE(loginAndSettle());
    struct Step
    {
        const char* name;
        const wchar_t* signature; // what is sent
        const wchar_t* qq;
        QJsonObject reply;
        std::wstring signatureAfter; // the own record after the reply
        std::wstring qqAfter;
    };
    // The rows depend on their order, since each edit starts from the record the previous one
    // left. The refused row therefore expects the values of the row before it, "S3 (checked)" and
    // "333".
    const Step steps[] = {
        {"accepted with the record", L"S1", L"111",
            ok(QJsonObject{{"userId", kUserId}, {"name", kUserName}, {"signature", "S1"}, {"qq", "111"}, {"sex", 2}}),
            L"S1", L"111"},
        {"accepted without a record", L"S1", L"222", ok(QJsonObject()), L"S1", L"222"},
        {"the server's view wins", L"S3", L"333",
            ok(QJsonObject{{"userId", kUserId}, {"signature", "S3 (checked)"}, {"qq", "333"}}), L"S3 (checked)",
            L"333"},
        {"refused", L"S4", L"444", refused("0500", "资料不合规"), L"S3 (checked)", L"333"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each edit starts from the own record, as the settings page does.
        CUser edited = data().currentUserCopy();
        edited.signature = step.signature;
        edited.qq = step.qq;
        ASSERT_TRUE(msgPeer.reply("modUser", step.reply, 1));
        const size_t from = ui->events.size();
        users().modUser(edited);
        // ok() answers with code "0000"; any other code here is a refusal, which shows up as a Tip
        // instead of UserChanged.
        const bool accepted = step.reply.value("code").toString() == "0000";
        // The refusal's Tip is itself posted with the result Succeeded, so that is the result to
        // wait for in both cases.
        ASSERT_TRUE(ui->waitFor(
            accepted ? UiNotifyModule::UserChanged : UiNotifyModule::Tip, UiNotifyResult::Succeeded, 10000, from));
        if (!accepted) {
            // The text is a fixed beginning followed by the server's own reason from the reply.
            EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text2, L"保存个人资料失败，资料不合规");
        } else {
            EXPECT_EQ(ui->of(UiNotifyModule::UserChanged).back().text, L"u1");
        }
        EXPECT_EQ(data().currentUserCopy().signature, step.signatureAfter);
        EXPECT_EQ(data().currentUserCopy().qq, step.qqAfter);
        EXPECT_EQ(data().currentUserCopy().name, L"Alice");
        // The stored row is read as well as the current user, because both must agree after every
        // step, the refused one included.
        CUser stored;
        ASSERT_TRUE(data().getUser(L"u1", stored));
        EXPECT_EQ(stored.signature, step.signatureAfter);
        EXPECT_EQ(stored.qq, step.qqAfter);
        // Only the first reply contains sex. The later steps still expect 2, so a reply that omits
        // a field must not reset it.
        EXPECT_EQ(stored.sex, 2);
    }
}

TEST_F(UserTest, SearchMergesServerUsersWithLocalGroupsAndStoresTheUsersAfterwards)
{
    ASSERT_TRUE(setAskReplies(QJsonObject{{"searchUser",
        searchReply(QJsonArray{QJsonObject{{"userId", "x1"}, {"name", "abc Xu"}, {"top", true},
            {"position", QJsonArray{QJsonObject{{"pathName", "Corp\\Dev"}, {"name", "Engineer"}},
                             QJsonObject{{"pathName", "Corp\\Ops"}, {"name", "Lead"}}}}}})}}));
    ASSERT_TRUE(loginAndSettle());
    CGroup stored;
    stored.id = L"g1";
    stored.name = L"abc team (stored)";
    stored.fixed = 1;
    ASSERT_TRUE(data().saveGroup(stored, 1));
    stored.id = L"g2";
    stored.name = L"abc crew";
    ASSERT_TRUE(data().saveGroup(stored, 2));
    CSession app = conversation(L"app1", L"abc app", SessionAppRemind);
    data().recentSessions().addSession(app);
    data().recentSessions().addSession(conversation(L"x9", L"abc somebody", SessionUser));
    // g1 exists both as a stored group and as a recent conversation under another name, which
    // shows which one wins; g2 exists only as a stored group.
    data().recentSessions().addSession(conversation(L"g1", L"abc team", SessionGroup));

    sower.searchUser(L"abc");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserSearch, UiNotifyResult::Succeeded));
    const UiEvent e = ui->of(UiNotifyModule::UserSearch).back();
    EXPECT_EQ(e.text, L"abc");
    const auto list = std::dynamic_pointer_cast<CDataList>(e.payload);
    ASSERT_TRUE(list);
    // Server users come first, then groups, then the app conversation. g1 appears once despite its
    // two sources, and x9 is left out although its name matches: a recent conversation with a user
    // is not a local hit.
    EXPECT_EQ(ids(*list), (std::vector<std::wstring>{L"x1", L"g1", L"g2", L"app1"}));
    CSession s;
    ASSERT_TRUE(list->getData(L"x1", &s));
    // Each position becomes its path, a backslash and its name, and the positions are joined by
    // commas: "Corp\Dev" with "Engineer", then "Corp\Ops" with "Lead".
    EXPECT_EQ(s.desc, L"Corp\\Dev\\Engineer,Corp\\Ops\\Lead");
    EXPECT_EQ(s.belong, SessionUser);
    ASSERT_TRUE(list->getData(L"g1", &s));
    EXPECT_EQ(s.name, L"abc team") << "the recent conversation, not the stored group";
    ASSERT_TRUE(list->getData(L"g2", &s));
    EXPECT_EQ(s.belong, SessionGroup);
    // Stored by the service's worker after the notification.
    CUser x1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().getUser(L"x1", x1); }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(x1.name, L"abc Xu");
    EXPECT_EQ(users().pendingUsers(), 0u);
}

TEST_F(UserTest, OnlyTheLatestSearchReportsAndAnEmptyKeyReportsNothing)
{
    ASSERT_TRUE(setAskReplies(QJsonObject{{"searchUser", searchReply(QJsonArray{QJsonObject{{"userId", "x1"}}})}}));
    // A side channel that holds the answer for "ab" until "abc" was asked.
    std::mutex mutex;
    // Signals a change of abcAsked, which is read and written under the mutex. abEntered is atomic
    // instead because the test polls it without the lock.
    std::condition_variable changed;
    bool abcAsked = false;
    std::atomic<bool> abEntered{false};
    // Runs on the search threads and captures the test's locals by reference, so every search must
    // have returned before the test body ends.
    sower.connection()->setHttpGet([&](const std::wstring& url, std::wstring& reply) {
        const QUrlQuery query(QUrl(QString::fromStdWString(url)).query());
        const QString param = query.queryItemValue("param", QUrl::FullyDecoded);
        const QString key = QJsonDocument::fromJson(param.toUtf8()).object().value("data").toObject().value("key").toString();
        if (key == "ab") {
            abEntered = true;
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers the case where "abc" finished before this wait began. The time
            // limit lets a failing run end instead of hanging.
            changed.wait_for(lock, velta_test::waitLimit(std::chrono::seconds(10)), [&] { return abcAsked; });
        }
        CHttpClient client;
        // The request really goes to the peer for every key, which is what lets searchedKeys()
        // count them.
        const int status = client.get(url, reply);
        // The flag is set only after the reply for "abc" is in, so "ab" does not even ask the peer
        // before then and its answer is sure to be the later one.
        if (key == "abc") {
            std::lock_guard<std::mutex> lock(mutex);
            abcAsked = true;
            changed.notify_all();
        }
        return status;
    });
    ASSERT_TRUE(loginAndSettle());
    sower.searchUser(L"ab");
    // "ab" must be inside the getter before "abc" starts; otherwise the older search might not be
    // under way when it is overtaken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return abEntered.load(); }, velta_test::waitLimitMs(10000)));
    sower.searchUser(L"abc");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserSearch, UiNotifyResult::Succeeded));
    // The held answer for "ab" comes after it and is dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchedKeys().size() == 2; }, velta_test::waitLimitMs(10000)));
    // Two requests received do not mean two searches finished. Only after this can the single
    // notification be taken as proof that the late answer was dropped.
    ASSERT_TRUE(searchesReported());
    ASSERT_EQ(ui->of(UiNotifyModule::UserSearch).size(), 1u);
    EXPECT_EQ(ui->of(UiNotifyModule::UserSearch).back().text, L"abc");

    sower.searchUser(L"");
    // An empty key is still sent to the server, as the third request; it is only the notification
    // that is left out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchedKeys().size() == 3; }, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(searchesReported());
    EXPECT_EQ(searchedKeys().back(), "");
    EXPECT_EQ(ui->of(UiNotifyModule::UserSearch).size(), 1u);
}

TEST_F(UserTest, FailedSearchNamesItsKey)
{
    // Served with status 200 and the body "{}": the transfer succeeds, but there is neither a code
    // nor data in it.
    const QJsonObject broken{{"searchUser", QJsonObject()}};
    ASSERT_TRUE(setAskReplies(broken));
    ASSERT_TRUE(loginAndSettle());
    sower.searchUser(L"zh");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::UserSearch, UiNotifyResult::Failed));
    EXPECT_EQ(ui->of(UiNotifyModule::UserSearch).back().text, L"zh");
    EXPECT_EQ(ui->of(UiNotifyModule::UserSearch).back().text2, L"服务器返回数据为空！！");

    ASSERT_TRUE(setAskReplies(QJsonObject{{"searchUser", refused("0020", "slow down")}}));
    sower.searchUser(L"zha");
    // Waits for the count to reach two, because the first failure is already recorded and would
    // match a plain wait for a failed search at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::UserSearch).size() == 2; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(ui->of(UiNotifyModule::UserSearch).back().text, L"zha");
    EXPECT_EQ(ui->of(UiNotifyModule::UserSearch).back().text2, L"slow down");
}

TEST_F(UserTest, ShutdownWaitsForSearchesStillAsking)
{
    // A server that answers only once the client is shutting down: every
    // search that asked is still asking when the shutdown begins, and its
    // answer comes a little after.
    std::atomic<int> entered{0};
    std::atomic<int> answered{0};
    // Refers to the connection's own cancel flag, not a copy, so the getter sees the change that
    // shutdown makes.
    const std::atomic<bool>& cancelled = *sower.connection()->sideCancelToken();
    sower.connection()->setHttpGet([&](const std::wstring&, std::wstring& reply) {
        ++entered;
        while (!cancelled.load())
            QThread::msleep(1);
        // Keeps the answer outstanding for a while after cancelling, so a shutdown that did not
        // wait would return with answered still below entered.
        QThread::msleep(50);
        reply.clear();
        ++answered;
        return -1;
    });
    ASSERT_TRUE(loginAndSettle());
    for (int i = 0; i < 5; ++i)
        sower.searchUser(L"k" + std::to_wstring(i));
    // One search inside the getter is enough; the five need not all have got that far, which is
    // why answered is compared with entered and not with 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load() > 0; }, velta_test::waitLimitMs(10000)));
    EXPECT_GT(users().runningSearches(), 0);
    // Must not return while a getter is running, since the getter uses the counters on this test's
    // stack.
    sower.shutdown();
    EXPECT_EQ(users().runningSearches(), 0);
    EXPECT_EQ(answered.load(), entered.load());
}

} // namespace
