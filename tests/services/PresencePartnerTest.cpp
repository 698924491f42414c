// Presence (the online list, status pushes and the store's rule) and the
// partner organisations, through the whole core against the messaging peer.

#include "tests/services/support/ServiceFixture.h"

#include "model/DataList.h"
#include "model/Entrance.h"
#include "model/State.h"
#include "model/User.h"
#include "services/BusPartner.h"
#include "services/BusState.h"
#include "tests/support/WaitLimit.h"

namespace {

// Each test follows one path: script the peer's answer, trigger the core by a push, a facade
// command or a direct service call, wait for the UI notification, then compare its payload with
// the data store. The two can differ, because a notification carries what was received while the
// store applies its own rule. The login made here gives the user organisations "a" and "b", which
// is why later requests are expected to carry corpId "a,b".
class PresencePartnerTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        QJsonObject reply = loginReply();
        QJsonObject user = reply.value("data").toObject();
        user.insert("entrance", QJsonArray{QJsonObject{{"corpId", "a"}, {"name", "A"}},
                                    QJsonObject{{"corpId", "b"}, {"name", "B"}}});
        // toObject() returned a copy, so the edited user has to be put back or the peer would
        // answer without the two organisations.
        reply.insert("data", user);
        ASSERT_TRUE(msgPeer.reply("login", reply));
    }

    static QJsonObject presence(const QString& id, const QString& status, double time)
    {
        // The time is a double because JSON numbers are doubles; the tests compare it as qint64
        // after parsing.
        return QJsonObject{{"userId", id}, {"status", status}, {"time", time}, {"path", QJsonArray{"a,d1"}}};
    }
    // Returns true once one more PresenceChanged event exists than before the push. This also
    // works for an update the store ignores, since that is announced too.
    bool pushStatus(const QJsonObject& data)
    {
        // The counter lives across calls and tests, so each push gets its own id: ps1, ps2 and so
        // on.
        static int n = 0;
        const QString id = "ps" + QString::number(++n);
        // Counted before the push, otherwise a fast notification could already be included and the
        // wait would run to its limit.
        const size_t before = ui->of(UiNotifyModule::PresenceChanged).size();
        return msgPeer.push(QJsonObject{{"type", "status"}, {"action", "request"}, {"id", id}, {"data", data}})
            && QTest::qWaitFor([&] { return ui->of(UiNotifyModule::PresenceChanged).size() > before; }, velta_test::waitLimitMs(10000));
    }
    // The stored time of the user, or -1 when the user is not online.
    qint64 storedTime(const std::wstring& id)
    {
        CState state;
        return data().getState(id, state) ? state.time : -1;
    }
    // Null when the module has no event yet or when the newest payload is not a CDataList.
    std::shared_ptr<CDataList> lastList(int module)
    {
        const auto events = ui->of(module);
        return events.empty() ? nullptr : std::dynamic_pointer_cast<CDataList>(events.back().payload);
    }
};

TEST_F(PresencePartnerTest, StatusPushesFollowTheStoreRuleAndAreAnnouncedAsReceived)
{
    ASSERT_TRUE(loginAndSettle());
    struct Step
    {
        const char* status;
        double time;
        qint64 stored;  // -1: not stored
    };
    // Equal time keeps the first; older is ignored; offline removes whatever its time.
    const Step steps[] = {{"online", 100, 100}, {"ONLINE", 100, 100}, {"online", 90, 100}, {"online", 101, 101},
        {"offline", 0, -1}, {"busy", 500, -1}, {"online", 5, 5}};
    int n = 0;
    // The steps share one user and build on each other, so their order matters. After "offline"
    // removes u5, "busy" at 500 is not stored, and "online" at 5 is accepted although 101 was held
    // earlier: removal also forgets the old time.
    for (const Step& step : steps) {
        ASSERT_TRUE(pushStatus(presence("u5", step.status, step.time))) << n;
        EXPECT_EQ(storedTime(L"u5"), step.stored) << n;
        const UiEvent e = ui->of(UiNotifyModule::PresenceChanged).back();
        EXPECT_EQ(e.text, L"u5");
        const auto posted = std::dynamic_pointer_cast<CState>(e.payload);
        ASSERT_TRUE(posted);
        // In the third step the announced time is 90 while the store still holds 100.
        EXPECT_EQ(posted->time, static_cast<qint64>(step.time)) << "announced as received, " << n;
        ++n;
    }
    // Malformed: a record with an empty id that removes nothing.
    ASSERT_TRUE(pushStatus(QJsonObject{{"x", 1}}));
    // 5 is what the last step of the loop left behind.
    EXPECT_EQ(storedTime(L"u5"), 5);
    EXPECT_EQ(ui->of(UiNotifyModule::PresenceChanged).back().text, L"");
}

TEST_F(PresencePartnerTest, OnlineListIsFoldedAndHidingThePaneEmptiesTheStoreAtOnce)
{
    ASSERT_TRUE(loginAndSettle());
    // u1 comes twice with the larger time first, so keeping the larger and keeping the later give
    // different results: 200 in the store, 100 in the notified list.
    ASSERT_TRUE(msgPeer.reply("listOnline",
        ok(QJsonObject{{"list", QJsonArray{presence("u1", "online", 200), presence("u2", "online", 50),
                                    presence("u1", "online", 100), presence("u3", "offline", 9)}}})));
    // Set before the pane is hidden, so that an emptied store cannot be the effect of an answer.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "unsubscribe"}, {"reply", QJsonValue()}}));
    ASSERT_TRUE(sower.facade()->execute(CBusFacade::makeCommand(FacadeCommand::subscribeState)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::PresenceLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(sent("listOnline")[0].value("data").toObject(), (QJsonObject{{"corpId", "a,b"}}));
    EXPECT_EQ(storedTime(L"u1"), 200) << "the larger time stays";
    EXPECT_EQ(storedTime(L"u2"), 50);
    EXPECT_EQ(storedTime(L"u3"), -1);
    const auto list = lastList(UiNotifyModule::PresenceLoaded);
    ASSERT_TRUE(list);
    // Four elements fold to three by user id. The offline u3 stays in the list although the store
    // does not hold it.
    ASSERT_EQ(list->size(), 3u);
    CState u1;
    ASSERT_TRUE(list->getData(L"u1", &u1));
    EXPECT_EQ(u1.time, 100) << "the notified list holds the later element";

    // Hidden: the store is empty before any answer (the peer never answers).
    ASSERT_TRUE(sower.facade()->execute(CBusFacade::makeCommand(FacadeCommand::cancelSubscribe)));
    // Nothing is waited for between the command and this check, so the store must be cleared
    // before execute() returns.
    EXPECT_EQ(storedTime(L"u1"), -1);
    EXPECT_EQ(storedTime(L"u2"), -1);
    ASSERT_TRUE(waitSent("unsubscribe", 1));
    EXPECT_EQ(sent("unsubscribe")[0].value("data").toObject(), QJsonObject());

    // An empty list still posts; an error or a list that is no array posts nothing.
    ASSERT_TRUE(msgPeer.reply("listOnline", ok(QJsonObject{{"list", QJsonArray()}})));
    sower.facade()->state->listOnline();
    // Waits for a count of 2 because the first load already left one event of this kind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::PresenceLoaded).size() == 2; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(lastList(UiNotifyModule::PresenceLoaded)->size(), 0u);
    ASSERT_TRUE(msgPeer.reply("listOnline", ok(QJsonObject{{"list", "u1"}})));
    sower.facade()->state->listOnline();
    ASSERT_TRUE(msgPeer.reply("listOnline", refused("0002", "no")));
    sower.facade()->state->listOnline();
    // Four requests: the subscribe command, then the empty list, the string in place of an array,
    // and the refusal.
    ASSERT_TRUE(waitSent("listOnline", 4));
    // Has to come before the count, since a missing notification proves something only once the
    // answers have been handled.
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::PresenceLoaded).size(), 2u);
}

TEST_F(PresencePartnerTest, PartnerOrganisationsAndTheirUsers)
{
    ASSERT_TRUE(loginAndSettle());
    // p1 appears twice around p2, which shows both which name wins and which position the merged
    // entry takes.
    ASSERT_TRUE(msgPeer.reply("socialCorp",
        ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"corpId", "p1"}, {"name", "Old"}},
                                    QJsonObject{{"corpId", "p2"}, {"name", "Two"}},
                                    QJsonObject{{"corpId", "p1"}, {"name", "New"}}}}})));
    ASSERT_TRUE(sower.facade()->execute(CBusFacade::makeCommand(FacadeCommand::getPartners)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::PartnerCorpsLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(sent("socialCorp")[0].value("data").toObject(), (QJsonObject{{"corpId", "a,b"}}));
    auto corps = lastList(UiNotifyModule::PartnerCorpsLoaded);
    ASSERT_TRUE(corps);
    ASSERT_EQ(corps->size(), 2u);
    CEntrance p1;
    ASSERT_TRUE(corps->getData(L"p1", &p1));
    EXPECT_EQ(p1.name, L"New") << "a later element overwrites in place";
    // The overwritten p1 keeps its first place rather than moving behind p2.
    EXPECT_EQ(corps->items.front()->id, L"p1");

    ASSERT_TRUE(msgPeer.reply("socialUser",
        ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"userId", "x1"}, {"name", "Xu"}},
                                    QJsonObject{{"userId", "x2"}, {"name", "Xia"}}}}})));
    sower.facade()->partner->socialUser(L"p2");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::PartnerUsersLoaded, UiNotifyResult::Succeeded));
    // The partner asked for travels as "id", while corpId still names the user's own
    // organisations.
    EXPECT_EQ(sent("socialUser")[0].value("data").toObject(), (QJsonObject{{"corpId", "a,b"}, {"id", "p2"}}));
    EXPECT_EQ(lastList(UiNotifyModule::PartnerUsersLoaded)->size(), 2u);
    CUser stored;
    ASSERT_TRUE(data().getUser(L"x2", stored)) << "stored before the notification";
    EXPECT_EQ(stored.name, L"Xia");

    // An empty list posts; no list at all, or an error, posts nothing.
    ASSERT_TRUE(msgPeer.reply("socialCorp", ok(QJsonObject{{"list", QJsonArray()}})));
    sower.facade()->partner->socialCorp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::PartnerCorpsLoaded).size() == 2; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(lastList(UiNotifyModule::PartnerCorpsLoaded)->size(), 0u);
    // Here the "list" key is absent altogether, unlike the empty array above, which does post.
    ASSERT_TRUE(msgPeer.reply("socialCorp", ok(QJsonObject())));
    sower.facade()->partner->socialCorp();
    ASSERT_TRUE(msgPeer.reply("socialUser", refused("0003", "x")));
    sower.facade()->partner->socialUser(L"p1");
    // Three socialCorp requests (the command, the empty list, the missing list) and two socialUser
    // requests (p2, then the refused p1) must have gone out before the counts mean anything.
    ASSERT_TRUE(waitSent("socialCorp", 3));
    ASSERT_TRUE(waitSent("socialUser", 2));
    ASSERT_TRUE(handledSoFar());
    // The two events are the first load and the empty list; for users only the p2 load posted.
    EXPECT_EQ(ui->of(UiNotifyModule::PartnerCorpsLoaded).size(), 2u);
    EXPECT_EQ(ui->of(UiNotifyModule::PartnerUsersLoaded).size(), 1u);
}

} // namespace
