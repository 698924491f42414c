// Groups through the whole core against the messaging peer: requests and
// their exact envelopes, the replies with their md5 rules, notifications and
// their order, the pushes with the system notices they store, and the
// member search (local with pinyin, and on the server with stale replies
// dropped).

#include "tests/services/support/ServiceFixture.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/UserConfig.h"
#include "model/DataList.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/AccountStore.h"
#include "services/BusGroup.h"
#include "services/BusSearchGroupMember.h"

#include <functional>
#include <set>
#include "tests/support/WaitLimit.h"

namespace {

class GroupTest : public ServiceFixture
{
protected:
    CBusGroup& groups() { return *sower.facade()->group; }
    CBusSearchGroupMember& memberSearch() { return *sower.facade()->searchGroupMember; }

    static QJsonObject person(const QString& id, const QString& name)
    {
        return QJsonObject{{"userId", id}, {"name", name}};
    }
    static QJsonObject groupJson(const QString& id, const QString& name, bool fixed = true,
        const QString& md5 = QStringLiteral("d1"))
    {
        return QJsonObject{{"groupId", id}, {"name", name}, {"md5", md5}, {"headMd5", "h1"}, {"memberMd5", "m1"},
            {"fixed", fixed}, {"disturb", 1}, {"count", 2},
            {"members", QJsonArray{QJsonObject{{"userId", "u1"}, {"name", "Alice"}, {"role", "1"}},
                            QJsonObject{{"userId", "u2"}, {"name", "Bob"}, {"role", "0"}}}},
            {"heads", QJsonArray{person("u1", "Alice"), person("u2", "Bob")}}};
    }
    void storeGroup(const std::wstring& id, const std::wstring& name, bool fixed = true, bool system = false)
    {
        CGroup group;
        group.id = id;
        group.name = name;
        group.fixed = fixed ? 1 : 0;
        group.system = system ? 1 : 0;
        group.md5 = L"d0";
        group.headMd5 = L"h0";
        group.memberMd5 = L"m0";
        ASSERT_TRUE(data().saveGroup(group, 3));
    }
    void addSession(const std::wstring& id, std::int64_t time)
    {
        CSession session;
        session.id = id;
        session.name = L"old name";
        session.belong = SessionGroup;
        session.time = time;
        session.desc = L"last words";
        data().recentSessions().addSession(session);
    }
    bool hasSession(const std::wstring& id)
    {
        CSession session;
        return data().recentSessions().getSession(id, session);
    }
    std::vector<std::wstring> storedGroupIds()
    {
        std::list<CGroup*> list;
        data().getGroups(list, true);
        std::vector<std::wstring> ids;
        for (CGroup* group : list) {
            ids.push_back(group->id + L":" + std::to_wstring(group->sort));
            deleteData(group);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // A server push; waits for its acknowledgement.
    bool push(const QString& type, const QJsonValue& payload, const QString& id)
    {
        QJsonObject envelope{{"type", type}, {"action", "request"}, {"id", id}};
        if (!payload.isUndefined())
            envelope.insert("data", payload);
        return msgPeer.push(envelope) && QTest::qWaitFor([&] { return ackedIds().contains(id); }, velta_test::waitLimitMs(10000));
    }
    // A reply pushed by hand (to a held request, or to one the client never
    // sent).
    bool answer(const QString& type, const QString& id, const QJsonObject& body)
    {
        QJsonObject envelope = body;
        envelope.insert("type", type);
        envelope.insert("action", "response");
        envelope.insert("id", id);
        return msgPeer.push(envelope);
    }
    std::wstring noticeText(const std::wstring& groupId, const std::wstring& id)
    {
        CMessage message;
        if (!data().getMessage(groupId, id, SessionGroup, message) || !message.attachment)
            return L"(none)";
        return message.attachment->text;
    }
    // The id of the newest group list request, once sent.
    QString listRequest(int count)
    {
        return waitSent("listGroup", count) ? sent("listGroup").back().value("id").toString() : QString();
    }
    // A member push of the group by Bob, naming Carol, with its notice id.
    bool memberPush(const QString& type, const QString& groupId, const QString& id, const QJsonArray& members,
        const QString& names = QStringLiteral("Carol"))
    {
        QJsonObject payload{{"groupId", groupId}, {"id", id}, {"time", 8000.0}, {"userId", "u2"},
            {"userName", "Bob"}, {"names", names}};
        if (!members.isEmpty())
            payload.insert("members", members);
        return push(type, payload, "e" + id);
    }
    // The ids of the notices announced since from, in order.
    std::vector<std::wstring> announced(size_t from)
    {
        std::vector<std::wstring> ids;
        for (size_t i = from; i < ui->events.size(); ++i) {
            if (ui->events[i].module == UiNotifyModule::MessageAdded)
                ids.push_back(ui->events[i].text);
        }
        return ids;
    }
    // The groups asked for so far.
    std::set<QString> queried()
    {
        std::set<QString> ids;
        for (const QJsonObject& request : sent("queryGroup"))
            ids.insert(request.value("data").toObject().value("groupId").toString());
        return ids;
    }
    template <typename T>
    std::shared_ptr<T> payloadOf(const UiEvent& e)
    {
        return std::dynamic_pointer_cast<T>(e.payload);
    }
};

TEST_F(GroupTest, EveryRequestSendsItsExactEnvelope)
{
    ASSERT_TRUE(loginAndSettle());
    struct Case
    {
        QString type;
        std::function<void()> call;
        QJsonObject data;
    };
    const std::vector<Case> cases = {
        {"createGroup", [&] { groups().createGroup(L"Team", {L"a", L"", L"b"}); },
            {{"name", "Team"}, {"fixed", false}, {"userIds", "a,b"}}},
        {"queryGroup", [&] { groups().queryGroup(L"g1", L"d", L"h", L"m", true); },
            {{"groupId", "g1"}, {"md5", "d"}, {"headMd5", "h"}, {"memberMd5", "m"}, {"quitRemind", true}}},
        {"modGroup", [&] { groups().modGroup(L"g1", L"New", L"Intro"); },
            {{"groupId", "g1"}, {"name", "New"}, {"intro", "Intro"}}},
        {"setGroup", [&] { groups().setGroup(L"g1", false, true, true, false); },
            {{"groupId", "g1"}, {"fixed", false}, {"disturb", 1}, {"top", true}, {"showName", false}}},
        {"removeGroup", [&] { groups().removeGroup(L"g1"); }, {{"groupId", "g1"}}},
        {"quitGroup", [&] { groups().quitGroup(L"g1"); }, {{"groupId", "g1"}}},
        {"addGroupMember", [&] { groups().addGroupMember(L"g1", {L"a", L"b"}); },
            {{"groupId", "g1"}, {"userIds", "a,b"}}},
        {"removeGroupMember", [&] { groups().removeGroupMember(L"g1", {L"c"}); },
            {{"groupId", "g1"}, {"userIds", "c"}}},
        {"addGroupAdmin", [&] { groups().addGroupAdmin(L"g1", {L"a", L"b"}); },
            {{"groupId", "g1"}, {"userIds", "a,b"}}},
        {"removeGroupAdmin", [&] { groups().removeGroupAdmin(L"g1", {L"a"}); },
            {{"groupId", "g1"}, {"userIds", "a"}}},
    };
    for (const Case& c : cases) {
        c.call();
        ASSERT_TRUE(waitSent(c.type, 1)) << c.type.toStdString();
        const QJsonObject envelope = sent(c.type).back();
        EXPECT_EQ(envelope.value("data").toObject(), c.data) << c.type.toStdString();
        EXPECT_FALSE(envelope.value("id").toString().isEmpty());
    }
    // "disturb" travels as a number, "top" as a boolean.
    const QJsonObject set = sent("setGroup").back().value("data").toObject();
    EXPECT_TRUE(set.value("disturb").isDouble());
    EXPECT_TRUE(set.value("top").isBool());
}

TEST_F(GroupTest, ListKeepsExactlyTheListedGroupsAndSavesItsMd5AfterStoring)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"gold", L"Gone", true);
    // A group the user was in, not fixed, removed on the server while this
    // client was away: the list no longer names it.
    storeGroup(L"gmine", L"Not fixed", false);
    addSession(L"gmine", 100);
    addSession(L"g1", 100);
    ASSERT_TRUE(msgPeer.reply("listGroup",
        ok(QJsonObject{{"md5", "L1"}, {"list", QJsonArray{groupJson("g2", "Two"), groupJson("g1", "One")}}}), 1));
    groups().listGroup(L"L0");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::GroupRemoved).size() == 2; }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:1", L"g2:0"}));
    // Both unlisted groups leave; the conversation of one stays, with what
    // it holds unread, until the person opens it and is told.
    std::vector<std::wstring> removed;
    for (const auto& event : ui->of(UiNotifyModule::GroupRemoved))
        removed.push_back(event.text);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::wstring>{L"gmine", L"gold"}));
    EXPECT_TRUE(ui->of(UiNotifyModule::SessionRemoved).empty());
    EXPECT_TRUE(hasSession(L"gmine"));
    EXPECT_TRUE(hasSession(L"g1"));
    EXPECT_EQ(data().localEnvironment().userConfig().settings().groupsMd5, L"L1");
    const auto list = payloadOf<CDataList>(ui->of(UiNotifyModule::GroupsLoaded).back());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    CGroup one;
    ASSERT_TRUE(data().getGroup(L"g1", one));
    EXPECT_EQ(one.members.size(), 2u);
    EXPECT_EQ(one.heads.size(), 2u);
    // The cache no longer answers for the fixed group the list dropped.
    CGroup gone;
    EXPECT_FALSE(data().getGroup(L"gold", gone));

    // The md5 that was asked with: nothing, even with another list.
    ASSERT_TRUE(msgPeer.reply("listGroup", ok(QJsonObject{{"md5", "L1"}, {"list", QJsonArray{groupJson("g3", "3")}}}), 1));
    groups().listGroup(L"L1");
    ASSERT_TRUE(waitSent("listGroup", 3));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::GroupsLoaded).size(), 1u);
    EXPECT_EQ(storedGroupIds().size(), 2u);

    // A created group goes after every listed one.
    ASSERT_TRUE(msgPeer.reply("createGroup", ok(groupJson("g9", "Nine", false)), 1));
    groups().createGroup(L"Nine", {L"u2"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupCreated, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::GroupCreated).back().text, L"g9");
    CGroup nine;
    ASSERT_TRUE(data().getGroup(L"g9", nine));
    EXPECT_EQ(nine.sort, 9999);
    // The stored list's md5 no longer names what is stored: the next list
    // is taken whole, also if it comes back to L1 (the new group removed).
    EXPECT_EQ(data().localEnvironment().userConfig().settings().groupsMd5, L"");
}

// A record without the id or the name of its group is refused; the rest of
// the list is stored in its order. A single group's reply without them
// stores nothing, and a creation answered so fails.
TEST_F(GroupTest, GroupsWithoutIdOrNameAreRefusedAndTheRestKept)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonObject noName = groupJson("g3", "x");
    noName.remove("name");
    QJsonObject typedName = groupJson("g4", "x");
    typedName.insert("name", QJsonArray{"Four"});
    QJsonObject typedId = groupJson("x", "Typed");
    typedId.insert("groupId", 7);
    const QJsonArray list{groupJson("g1", "One"), groupJson("", "Empty id"), noName, typedName, typedId, 5, "g5",
        QJsonValue(), groupJson("g2", "Two")};
    ASSERT_TRUE(msgPeer.reply("listGroup", ok(QJsonObject{{"md5", "L1"}, {"list", list}}), 1));
    groups().listGroup(L"L0");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:0", L"g2:1"}));
    const auto shown = payloadOf<CDataList>(ui->of(UiNotifyModule::GroupsLoaded).back());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), 2u);

    ASSERT_TRUE(msgPeer.reply("queryGroup", ok(noName), 1));
    groups().queryGroup(L"g3", L"", L"", L"", false);
    ASSERT_TRUE(waitSent("queryGroup", 1));
    ASSERT_TRUE(msgPeer.reply("createGroup", ok(groupJson("", "Nine", false)), 1));
    groups().createGroup(L"Nine", {L"u2"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupCreated, UiNotifyResult::Failed));
    ASSERT_TRUE(handledSoFar());
    for (const UiEvent& event : ui->of(UiNotifyModule::GroupCreated))
        EXPECT_EQ(event.result, UiNotifyResult::Failed);
    EXPECT_TRUE(ui->of(UiNotifyModule::GroupChanged).empty());
    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:0", L"g2:1"}));
}

// A list from a server that names a group twice or lists someone else's
// group: the first record of a group stands, once in the order, and a
// group whose members leave the user out is not the user's (one stored
// before goes, as an unlisted one does). A record without members says
// nothing about them and stands.
TEST_F(GroupTest, AGroupListedTwiceOrWithoutTheUserIsNotStoredAgain)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"gx", L"Theirs");
    QJsonObject again = groupJson("g1", "One again");
    again.insert("intro", "second copy");
    QJsonObject theirs = groupJson("gx", "Theirs");
    theirs.insert("members",
        QJsonArray{QJsonObject{{"userId", "u7"}, {"name", "Gina"}, {"role", "1"}},
            QJsonObject{{"userId", "u8"}, {"name", "Hal"}, {"role", "3"}}});
    QJsonObject noMembers = groupJson("g3", "Three");
    noMembers.remove("members");
    // The first two of 300 members: the user may be among the others.
    QJsonObject large = groupJson("g4", "Four");
    large.insert("count", 300);
    large.insert("members", theirs.value("members"));
    const QJsonArray list{groupJson("g1", "One"), again, groupJson("g2", "Two"), theirs, groupJson("g1", "Once more"),
        noMembers, large};
    ASSERT_TRUE(msgPeer.reply("listGroup", ok(QJsonObject{{"md5", "L1"}, {"list", list}}), 1));
    groups().listGroup(L"L0");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded));
    ASSERT_TRUE(handledSoFar());

    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:0", L"g2:1", L"g3:2", L"g4:3"}));
    CGroup one;
    ASSERT_TRUE(data().getGroup(L"g1", one));
    EXPECT_EQ(one.name, L"One");
    EXPECT_EQ(one.intro, L"");
    const auto shown = payloadOf<CDataList>(ui->of(UiNotifyModule::GroupsLoaded).back());
    ASSERT_TRUE(shown);
    std::vector<std::wstring> shownIds;
    for (const CDataBase* item : shown->items)
        shownIds.push_back(item->id);
    EXPECT_EQ(shownIds, (std::vector<std::wstring>{L"g1", L"g2", L"g3", L"g4"}));
    ASSERT_EQ(ui->of(UiNotifyModule::GroupRemoved).size(), 1u);
    EXPECT_EQ(ui->of(UiNotifyModule::GroupRemoved).back().text, L"gx");
    CGroup gone;
    EXPECT_FALSE(data().getGroup(L"gx", gone));

    // One line per repeated group, by its id.
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("跳过重复的群组 g1")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("跳过不含本用户的群组 gx")), 1) << log.toStdString();
}

// A group learnt of while a group list is on its way (invited, created)
// may be missing from that list, made before: it stays with its
// conversation, and the next list is taken whole. Groups stored before the
// list was asked for and left out of it still go.
TEST_F(GroupTest, AGroupLearntOfWhileTheListWasOnItsWayStays)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "listGroup"}, {"reply", QJsonValue()}}));
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    storeGroup(L"gold", L"Gone", true);
    const int asked = sent("listGroup").size();
    groups().listGroup(L"L0");
    ASSERT_TRUE(waitSent("listGroup", asked + 1));
    const QString listId = sent("listGroup").back().value("id").toString();
    // Invited into g7, and g9 created, before the list comes.
    ASSERT_TRUE(push("addGroupMember",
        QJsonObject{{"groupId", "g7"}, {"id", "i7"}, {"time", 7000.0}, {"userId", "u2"}, {"userName", "Bob"},
            {"names", "Alice"}, {"members", QJsonArray{person("u2", "Bob"), person("u1", "Alice")}}},
        "e7"));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded));
    ASSERT_TRUE(msgPeer.reply("createGroup", ok(groupJson("g9", "Nine", true)), 1));
    groups().createGroup(L"Nine", {L"u2"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupCreated, UiNotifyResult::Succeeded));

    const size_t from = ui->events.size();
    ASSERT_TRUE(answer("listGroup", listId, ok(QJsonObject{{"md5", "L1"}, {"list", QJsonArray{groupJson("g1", "One")}}})));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded, 10000, from));
    ASSERT_TRUE(handledSoFar());
    std::vector<std::wstring> removed;
    for (size_t i = from; i < ui->events.size(); ++i) {
        if (ui->events[i].module == UiNotifyModule::GroupRemoved)
            removed.push_back(ui->events[i].text);
    }
    EXPECT_EQ(removed, std::vector<std::wstring>{L"gold"});
    EXPECT_TRUE(hasSession(L"g7"));
    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:0", L"g9:9999"}));
    const auto shown = payloadOf<CDataList>(ui->of(UiNotifyModule::GroupsLoaded).back());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), 2u);
    EXPECT_EQ(data().localEnvironment().userConfig().settings().groupsMd5, L"");
}

TEST_F(GroupTest, AListThatCannotBeStoredChangesNeitherTheRowsNorTheCache)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"g1", L"One", true);
    storeGroup(L"gold", L"Old", true);
    // Writing the second listed group fails: the whole list is taken back.
    ASSERT_TRUE(data().store().db.execSql(CSqlStatement(
        "create trigger refuse before insert on Groups when new.id='gbad' begin select raise(abort,'refused'); end")));
    const QJsonObject list{{"md5", "L2"}, {"list", QJsonArray{groupJson("g1", "Renamed", true, "d9"), groupJson("gbad", "Bad")}}};
    ASSERT_TRUE(msgPeer.reply("listGroup", ok(list), 1));
    groups().listGroup(L"L0");
    ASSERT_TRUE(waitSent("listGroup", 2));
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(ui->of(UiNotifyModule::GroupsLoaded).empty());
    EXPECT_EQ(data().localEnvironment().userConfig().settings().groupsMd5, L"");
    CGroup group;
    ASSERT_TRUE(data().getGroup(L"g1", group));
    EXPECT_EQ(group.name, L"One");
    EXPECT_EQ(group.md5, L"d0");
    ASSERT_TRUE(data().getGroup(L"gold", group));
    EXPECT_EQ(group.name, L"Old");
    EXPECT_FALSE(data().getGroup(L"gbad", group));
    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:3", L"gold:3"}));

    // Once the rows can be written the same list is stored.
    ASSERT_TRUE(data().store().db.execSql(CSqlStatement("drop trigger refuse")));
    ASSERT_TRUE(msgPeer.reply("listGroup", ok(list), 1));
    groups().listGroup(L"L0");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded));
    ASSERT_TRUE(data().getGroup(L"g1", group));
    EXPECT_EQ(group.name, L"Renamed");
    EXPECT_EQ(storedGroupIds(), (std::vector<std::wstring>{L"g1:0", L"gbad:1"}));
}

TEST_F(GroupTest, FailedCreationPostsItsTextsThenATip)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.reply("createGroup", refused("0010", "名称重复"), 1));
    groups().createGroup(L"Dup", {L"u2"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Tip, UiNotifyResult::Succeeded));
    EXPECT_EQ(modulesIn({UiNotifyModule::GroupCreated, UiNotifyModule::Tip}),
        (std::vector<int>{UiNotifyModule::GroupCreated, UiNotifyModule::Tip}));
    const UiEvent failed = ui->of(UiNotifyModule::GroupCreated).back();
    EXPECT_EQ(failed.result, UiNotifyResult::Failed);
    EXPECT_EQ(failed.text, L"创建群聊");
    EXPECT_EQ(failed.text2, L"创建群聊失败，名称重复");
    EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text, L"创建群聊");
    EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text2, L"名称重复");
}

TEST_F(GroupTest, LeavingDeletesTheGroupAfterItsConversation)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"g1", L"One");
    addSession(L"g1", 100);
    ASSERT_TRUE(msgPeer.reply("quitGroup", refused("0009", "不允许"), 1));
    groups().quitGroup(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupQuit, UiNotifyResult::Failed));
    EXPECT_EQ(ui->of(UiNotifyModule::GroupQuit).back().text, L"g1");
    EXPECT_EQ(ui->of(UiNotifyModule::GroupQuit).back().text2, L"不允许");
    EXPECT_TRUE(hasSession(L"g1"));

    const size_t from = ui->events.size();
    ASSERT_TRUE(msgPeer.reply("quitGroup", ok(QJsonObject()), 1));
    groups().quitGroup(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupQuit, UiNotifyResult::Succeeded));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionRemoved, UiNotifyModule::GroupQuit}, from),
        (std::vector<int>{UiNotifyModule::SessionRemoved, UiNotifyModule::GroupQuit}));
    const auto record = payloadOf<CGroup>(ui->of(UiNotifyModule::GroupQuit).back());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->id.empty());
    CGroup gone;
    EXPECT_FALSE(data().getGroup(L"g1", gone));
    EXPECT_FALSE(hasSession(L"g1"));
}

TEST_F(GroupTest, QueryRepliesRefreshOrReportAGroupThatIsGone)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"g1", L"One");
    addSession(L"g1", 100);

    // Success: the details and the recent entry follow the server.
    QJsonObject renamed = groupJson("g1", "Renamed", true, "d2");
    renamed.insert("top", true);
    ASSERT_TRUE(msgPeer.reply("queryGroup", ok(renamed), 1));
    groups().refreshGroup(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded));
    EXPECT_EQ(sent("queryGroup").back().value("data").toObject(),
        (QJsonObject{{"groupId", "g1"}, {"md5", "d0"}, {"headMd5", "h0"}, {"memberMd5", "m0"}, {"quitRemind", false}}));
    EXPECT_EQ(payloadOf<CGroup>(ui->of(UiNotifyModule::GroupChanged).back())->name, L"Renamed");
    CSession session;
    ASSERT_TRUE(data().recentSessions().getSession(L"g1", session));
    EXPECT_EQ(session.name, L"Renamed");
    EXPECT_EQ(session.top, 1);
    EXPECT_EQ(session.desc, L"last words");
    CGroup stored;
    ASSERT_TRUE(data().getGroup(L"g1", stored));
    EXPECT_EQ(stored.sort, 3) << "kept its place";

    // "0401"/"0402" take the conversation out of the recent list; asked
    // with remind, a tip and the removal are posted too. The stored group
    // stays: "0401" also answers other failures of a group the user is
    // still in. Any other failure changes nothing.
    struct Case
    {
        const char* code;
        const char* msg;
        bool remind;
        std::vector<int> posted;
    };
    const std::vector<Case> failures = {
        {"0402", "群已解散", false, {UiNotifyModule::SessionRemoved}},
        {"0401", "系统繁忙", false, {UiNotifyModule::SessionRemoved}},
        {"0401", "群已解散", true, {UiNotifyModule::Tip, UiNotifyModule::SessionRemoved, UiNotifyModule::GroupRemoved}},
        {"0500", "busy", true, {}},
    };
    int asked = 1;
    for (const Case& c : failures) {
        SCOPED_TRACE(std::string(c.code) + (c.remind ? " remind" : ""));
        addSession(L"g1", 100);
        const size_t from = ui->events.size();
        ASSERT_TRUE(msgPeer.reply("queryGroup", refused(c.code, c.msg), 1));
        if (c.remind)
            groups().queryGroup(L"g1", L"", L"", L"", true);
        else
            groups().refreshGroup(L"g1");
        ASSERT_TRUE(waitSent("queryGroup", ++asked));
        ASSERT_TRUE(handledSoFar());
        EXPECT_EQ(modulesIn({UiNotifyModule::Tip, UiNotifyModule::SessionRemoved, UiNotifyModule::GroupRemoved,
                                UiNotifyModule::GroupChanged},
                      from),
            c.posted);
        EXPECT_EQ(hasSession(L"g1"), c.posted.empty());
        ASSERT_TRUE(data().getGroup(L"g1", stored)) << "the stored group stays";
        EXPECT_EQ(stored.name, L"Renamed");
        if (c.remind && !c.posted.empty()) {
            EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text, L"查询群聊");
            EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text2, QString(c.msg).toStdWString());
            EXPECT_EQ(ui->of(UiNotifyModule::GroupRemoved).back().text, L"g1");
        }
    }
}

TEST_F(GroupTest, ModifyAndSettingsRepliesUpdateGroupAndConversation)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"g1", L"One");
    addSession(L"g1", 100);

    ASSERT_TRUE(msgPeer.reply("modGroup", ok(QJsonObject()), 1));
    size_t from = ui->events.size();
    groups().modGroup(L"g1", L"Uno", L"about");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupChanged, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionsChanged, UiNotifyModule::GroupModified, UiNotifyModule::GroupChanged},
                  from),
        (std::vector<int>{UiNotifyModule::SessionsChanged, UiNotifyModule::GroupModified, UiNotifyModule::GroupChanged}));
    CGroup stored;
    ASSERT_TRUE(data().getGroup(L"g1", stored));
    EXPECT_EQ(stored.name, L"Uno");
    EXPECT_EQ(stored.intro, L"about");
    EXPECT_EQ(payloadOf<CSession>(ui->of(UiNotifyModule::SessionsChanged).back())->name, L"Uno");

    ASSERT_TRUE(msgPeer.reply("setGroup", ok(QJsonObject()), 1));
    from = ui->events.size();
    groups().setGroup(L"g1", true, false, true, true);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupSettingsChanged, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionsChanged, UiNotifyModule::GroupSettingsChanged}, from),
        (std::vector<int>{UiNotifyModule::SessionsChanged, UiNotifyModule::GroupSettingsChanged}));
    ASSERT_TRUE(data().getGroup(L"g1", stored));
    EXPECT_EQ(stored.top, 1);
    EXPECT_EQ(stored.disturb, 0);
    EXPECT_EQ(stored.showName, 1);
    CSession session;
    ASSERT_TRUE(data().recentSessions().getSession(L"g1", session));
    EXPECT_EQ(session.top, 1);
    EXPECT_EQ(session.disturb, 0);

    // Failure: the group id and the server's text.
    ASSERT_TRUE(msgPeer.reply("setGroup", refused("0011", "无权限"), 1));
    groups().setGroup(L"g1", false, false, false, false);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupSettingsChanged, UiNotifyResult::Failed));
    EXPECT_EQ(ui->of(UiNotifyModule::GroupSettingsChanged).back().text2, L"无权限");

    // A group not stored is asked for in full.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    ASSERT_TRUE(msgPeer.reply("modGroup", ok(QJsonObject()), 1));
    groups().modGroup(L"g404", L"X", L"");
    ASSERT_TRUE(waitSent("queryGroup", 1));
    EXPECT_EQ(sent("queryGroup").back().value("data").toObject(),
        (QJsonObject{{"groupId", "g404"}, {"md5", ""}, {"headMd5", ""}, {"memberMd5", ""}, {"quitRemind", true}}));

    // A late reply (its request gone) still posts, with an empty group id,
    // but asks the server for nothing.
    const int queries = sent("queryGroup").size();
    from = ui->events.size();
    ASSERT_TRUE(answer("modGroup", "0123456789abcdef0123456789abcdef", ok(QJsonObject())));
    ASSERT_TRUE(answer("setGroup", "fedcba9876543210fedcba9876543210", ok(QJsonObject())));
    ASSERT_TRUE(answer("addGroupMember", "00112233445566778899aabbccddeeff", ok(QJsonObject())));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MembersAdded, UiNotifyResult::Succeeded, 10000, from));
    // Twice: a query sent while the first round trip was under way reaches
    // the peer before the second.
    ASSERT_TRUE(handledSoFar());
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::GroupModified).back().text, L"");
    EXPECT_EQ(ui->of(UiNotifyModule::GroupSettingsChanged).back().text, L"");
    EXPECT_EQ(ui->of(UiNotifyModule::MembersAdded).back().text, L"");
    EXPECT_EQ(sent("queryGroup").size(), queries);
}

// A success that comes after its request timed out (the request is gone)
// and names a group of the user's: the server changed it, so the group is
// asked for again and the store and the list show the server's version. A
// late success naming a group the user lacks asks for nothing.
TEST_F(GroupTest, ALateSuccessAsksForTheGroupItNames)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"g1", L"One");
    addSession(L"g1", 100);
    ASSERT_TRUE(msgPeer.reply("queryGroup", ok(groupJson("g1", "Uno", true, "d2")), 1));
    const size_t from = ui->events.size();
    ASSERT_TRUE(answer("modGroup", "0123456789abcdef0123456789abcdef",
        ok(QJsonObject{{"groupId", "g1"}, {"name", "Uno"}, {"intro", "about"}})));
    ASSERT_TRUE(answer("setGroup", "fedcba9876543210fedcba9876543210", ok(QJsonObject{{"groupId", "g-not-mine"}})));
    ASSERT_TRUE(waitSent("queryGroup", 1));
    EXPECT_EQ(sent("queryGroup").back().value("data").toObject().value("groupId").toString(), "g1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CGroup stored;
            return data().getGroup(L"g1", stored) && stored.name == L"Uno";
        },
        velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, 10000, from));
    CSession session;
    ASSERT_TRUE(data().recentSessions().getSession(L"g1", session));
    EXPECT_EQ(session.name, L"Uno");
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(sent("queryGroup").size(), 1) << "nothing asked for a group the user lacks";
}

TEST_F(GroupTest, MemberAndAdminRepliesAskForTheNewMembers)
{
    ASSERT_TRUE(loginAndSettle());
    storeGroup(L"g1", L"One");
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    const std::vector<std::pair<QString, int>> kinds = {{"addGroupMember", UiNotifyModule::MembersAdded},
        {"removeGroupMember", UiNotifyModule::MembersRemoved}, {"addGroupAdmin", UiNotifyModule::AdminsAdded},
        {"removeGroupAdmin", UiNotifyModule::AdminsRemoved}};
    int queries = 0;
    for (const auto& kind : kinds) {
        ASSERT_TRUE(msgPeer.reply(kind.first, ok(QJsonObject()), 1));
        if (kind.first == "addGroupMember")
            groups().addGroupMember(L"g1", {L"u5"});
        else if (kind.first == "removeGroupMember")
            groups().removeGroupMember(L"g1", {L"u5"});
        else if (kind.first == "addGroupAdmin")
            groups().addGroupAdmin(L"g1", {L"u5"});
        else
            groups().removeGroupAdmin(L"g1", {L"u5"});
        ASSERT_TRUE(ui->waitFor(kind.second, UiNotifyResult::Succeeded)) << kind.first.toStdString();
        ASSERT_TRUE(waitSent("queryGroup", ++queries));
        EXPECT_EQ(sent("queryGroup").back().value("data").toObject().value("quitRemind"), QJsonValue(false));
        EXPECT_EQ(sent("queryGroup").back().value("data").toObject().value("memberMd5"), QJsonValue("m0"));
        EXPECT_EQ(payloadOf<CGroup>(ui->of(kind.second).back())->id, L"g1");
    }
    ASSERT_TRUE(msgPeer.reply("addGroupMember", refused("0012", "人数已满"), 1));
    groups().addGroupMember(L"g1", {L"u6"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MembersAdded, UiNotifyResult::Failed));
    EXPECT_EQ(ui->of(UiNotifyModule::MembersAdded).back().text2, L"人数已满");
}

TEST_F(GroupTest, NoticeTextsNameEveryoneAsPushedAndTheUserAsYou)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    storeGroup(L"g1", L"One");
    const QJsonObject me = person("u1", "Alice");
    const QJsonObject bob = person("u2", "Bob");
    const QJsonObject carol = person("u3", "Carol");
    const QJsonObject dan = person("u4", "Dan");
    const auto change = [](const QString& actorId, const QString& actorName, const QString& names,
                            const QJsonArray& members = QJsonArray()) {
        return QJsonObject{{"groupId", "g1"}, {"time", 5000.0}, {"userId", actorId}, {"userName", actorName},
            {"names", names}, {"members", members}};
    };
    struct Case
    {
        QString type;
        QJsonObject data;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"addGroupMember", change("u2", "Bob", "", {bob, me}), L"\"Bob\" 邀请 \"你\" 加入群聊"},
        {"addGroupMember", change("u2", "Bob", "", {bob, me, carol}), L"\"Bob\" 邀请 \"你、Carol\" 加入群聊"},
        {"addGroupMember", change("u2", "Bob", "", {bob, carol, dan}), L"\"Bob\" 邀请 \"Carol、Dan\" 加入群聊"},
        {"addGroupMember", change("u1", "Alice", "", {me, carol, dan}), L"\"Alice\" 邀请 \"Carol、Dan\" 加入群聊"},
        {"removeGroupMember", change("u2", "Bob", "Carol、Dan"), L"\"Carol、Dan\" 已被 \"Bob\" 请出群聊"},
        {"removeGroupMember", change("u1", "Alice", "Carol"), L"\"Carol\" 已被你请出群聊"},
        {"addGroupAdmin", change("u2", "Bob", "Carol"), L" \"Bob\" 设置 \"Carol\" 为群聊管理员"},
        {"addGroupAdmin", change("u1", "Alice", "Carol、Dan"), L"你设置 \"Carol、Dan\" 为群聊管理员"},
        {"removeGroupAdmin", change("u2", "Bob", "Carol"), L" \"Bob\" 解除 \"Carol\" 管理权限"},
        {"removeGroupAdmin", change("u1", "Alice", "Dan"), L"你解除 \"Dan\" 管理权限"},
        // Markup in a pushed name is stored as it came.
        {"addGroupAdmin", change("u2", "<b>Bob</b>", "{actor}"), L" \"<b>Bob</b>\" 设置 \"{actor}\" 为群聊管理员"},
        {"createGroup", QJsonObject{{"groupId", "g1"}, {"createTime", 4000.0}, {"members", QJsonArray{bob}}},
            L"Bob邀请 \"你\" 加入群聊"},
        {"createGroup", QJsonObject{{"groupId", "g1"}, {"createTime", 4000.0}, {"members", QJsonArray{bob, me, carol}}},
            L"Bob邀请 \"你、Carol\" 加入群聊"},
        {"createGroup", QJsonObject{{"groupId", "g1"}, {"createTime", 4000.0}, {"members", QJsonArray{me, carol, dan}}},
            L"你邀请 \"Carol、Dan\" 加入群聊"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = "n" + QString::number(++n);
        QJsonObject payload = c.data;
        payload.insert("id", id); // the notice id of member pushes
        ASSERT_TRUE(push(c.type, payload, id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText(L"g1", id.toStdWString()) != L"(none)"; }, velta_test::waitLimitMs(10000)));
        EXPECT_EQ(noticeText(L"g1", id.toStdWString()), c.text) << c.type.toStdString() << " " << n;
    }
    CMessage notice;
    ASSERT_TRUE(data().getMessage(L"g1", L"n1", SessionGroup, notice));
    EXPECT_EQ(notice.sourceId, L"u2");
    EXPECT_EQ(notice.sourceName, L"Bob");
    EXPECT_EQ(notice.time, 5000);
    EXPECT_EQ(notice.status, 1);
    EXPECT_EQ(notice.isLocal, 1);
    EXPECT_EQ(notice.attachment->kind, MsgPrompt);
    ASSERT_TRUE(data().getMessage(L"g1", L"n12", SessionGroup, notice));
    EXPECT_EQ(notice.sourceId, L"u2") << "the creator";
    EXPECT_EQ(notice.time, 4000);
    // Creation notices are stored silently; member notices are announced.
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::MessageAdded).size(), 11u);
}

// An invitation of the signed-in user into a group without a conversation
// gives the group one, with the invitation as its text; an invitation of
// others leaves the conversation list alone.
TEST_F(GroupTest, AnInvitationOfTheUserGivesTheGroupItsConversation)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    storeGroup(L"g2", L"Two");
    const auto invite = [](const QString& id, const QJsonArray& members) {
        return QJsonObject{{"groupId", "g2"}, {"id", id}, {"time", 7000.0}, {"userId", "u2"}, {"userName", "Bob"},
            {"names", ""}, {"members", members}};
    };
    ASSERT_TRUE(push("addGroupMember", invite("i1", {person("u2", "Bob"), person("u3", "Carol")}), "e1"));
    ASSERT_TRUE(handledSoFar());
    EXPECT_FALSE(hasSession(L"g2"));
    EXPECT_TRUE(ui->of(UiNotifyModule::SessionAdded).empty());

    ASSERT_TRUE(push("addGroupMember", invite("i2", {person("u2", "Bob"), person("u1", "Alice"), person("u3", "Carol")}),
        "e2"));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded));
    CSession session;
    ASSERT_TRUE(data().recentSessions().getSession(L"g2", session));
    EXPECT_EQ(session.belong, SessionGroup);
    EXPECT_EQ(session.name, L"Two");
    EXPECT_EQ(session.desc, L"\"Bob\" 邀请 \"你、Carol\" 加入群聊");
    EXPECT_EQ(session.time, 7000);
    EXPECT_EQ(ui->of(UiNotifyModule::SessionAdded).back().text, L"g2");
}

// A member who was away gets the member pushes of their groups before the
// group list has answered, those groups not stored yet. A push of a group
// not known waits for the list: those of groups it names are then applied
// in the order they came (stored, announced, the group asked for); the
// rest leave nothing and ask for nothing. After the list a push of a group
// not known is dropped at once. At any time a stored group's push applies,
// as does one of a group whose creation was pushed naming the user; an
// invitation of the user brings its group, and the user's removal from a
// group whose conversation is stored shows there.
TEST_F(GroupTest, MemberPushesOfGroupsNotKnownWaitForTheGroupList)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    const QString listId = listRequest(1);
    ASSERT_FALSE(listId.isEmpty());
    storeGroup(L"gs", L"Stored");
    const QJsonObject me = person("u1", "Alice");
    const QJsonObject bob = person("u2", "Bob");
    const QJsonObject carol = person("u3", "Carol");
    // A group made with the user: only its creation's notice is stored.
    const auto create = [&](const QString& groupId, const QJsonArray& members, const QString& id) {
        return push("createGroup", QJsonObject{{"groupId", groupId}, {"createTime", 1000.0}, {"members", members}}, id)
            && handledSoFar();
    };
    ASSERT_TRUE(create("gm", {bob, me}, "c1"));
    EXPECT_NE(noticeText(L"gm", L"c1"), L"(none)");
    // Creations that do not name the user wait for the list, as member
    // pushes do: one of a group it names, one of a group not the user's.
    ASSERT_TRUE(create("gl", {bob, carol}, "c4"));
    ASSERT_TRUE(create("gx", {carol}, "c5"));
    EXPECT_EQ(noticeText(L"gl", L"c4"), L"(none)");
    EXPECT_EQ(noticeText(L"gx", L"c5"), L"(none)");
    struct Case
    {
        const char* what;
        QString type;
        QString groupId;
        QJsonArray members; // absent when empty: who is concerned is told in words
        bool atOnce;        // applied as it comes
        bool kept;          // applied in the end
    };
    const auto send = [&](const Case& c, const QString& id) {
        SCOPED_TRACE(c.what);
        const size_t from = ui->events.size();
        ASSERT_TRUE(memberPush(c.type, c.groupId, id, c.members));
        ASSERT_TRUE(handledSoFar());
        EXPECT_EQ(noticeText(c.groupId.toStdWString(), id.toStdWString()) != L"(none)", c.atOnce);
        EXPECT_EQ(announced(from), c.atOnce ? std::vector<std::wstring>{id.toStdWString()} : std::vector<std::wstring>());
    };
    const std::vector<Case> beforeList = {
        {"others invited into a group the list names", "addGroupMember", "gl", {bob, carol}, false, true},
        {"an administrator named in a group not the user's", "addGroupAdmin", "gx", {}, false, false},
        {"an administrator named in the listed group", "addGroupAdmin", "gl", {}, false, true},
        {"the user taken out of a group not the user's", "removeGroupMember", "gy", {bob, me}, false, false},
        {"others taken out of the listed group, in words", "removeGroupMember", "gl", {}, false, true},
        {"others invited into a group not the user's", "addGroupMember", "gx", {bob, carol}, false, false},
        {"a stored group", "removeGroupAdmin", "gs", {}, true, true},
        {"the user invited", "addGroupMember", "gi", {bob, me}, true, true},
        {"the user taken out of a group with its conversation stored", "removeGroupMember", "gm", {bob, me}, true, true},
    };
    std::vector<std::wstring> waiting;
    int n = 0;
    for (const Case& c : beforeList) {
        const QString id = "b" + QString::number(++n);
        send(c, id);
        if (c.kept && !c.atOnce)
            waiting.push_back(id.toStdWString());
    }
    EXPECT_EQ(queried().count("gl") + queried().count("gx") + queried().count("gy"), 0u) << "asked before the list";

    const size_t from = ui->events.size();
    ASSERT_TRUE(answer("listGroup", listId,
        ok(QJsonObject{{"md5", "L1"}, {"list", QJsonArray{groupJson("gl", "Listed"), groupJson("gs", "Stored")}}})));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded, 10000, from));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(announced(from), waiting) << "in the order they came";
    n = 0;
    for (const Case& c : beforeList) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(noticeText(c.groupId.toStdWString(), ("b" + QString::number(++n)).toStdWString()) != L"(none)", c.kept);
    }
    EXPECT_NE(noticeText(L"gl", L"c4"), L"(none)");
    for (const std::wstring other : {L"gx", L"gy"}) {
        EXPECT_TRUE(stored(other, SessionGroup).empty());
        EXPECT_FALSE(hasSession(other));
        CGroup group;
        EXPECT_FALSE(data().getGroup(other, group));
    }
    EXPECT_EQ(queried().count("gl"), 1u);
    EXPECT_EQ(queried().count("gx") + queried().count("gy"), 0u);

    // Groups made after the list, one with the user and one without: only
    // the first is the user's before the next list names it.
    ASSERT_TRUE(create("gk", {bob, me, carol}, "c2"));
    ASSERT_TRUE(create("gn", {bob, carol}, "c3"));
    EXPECT_NE(noticeText(L"gk", L"c2"), L"(none)");
    EXPECT_EQ(noticeText(L"gn", L"c3"), L"(none)") << "not the user's";
    // Not naming the user, of a group the user has: stored at once.
    ASSERT_TRUE(create("gs", {bob}, "c6"));
    EXPECT_EQ(noticeText(L"gs", L"c6"), L"Bob邀请 \"你\" 加入群聊");
    const std::vector<Case> afterList = {
        {"others invited into a group made with the user", "addGroupMember", "gk", {bob, carol}, true, true},
        {"others invited into a group made without the user", "addGroupMember", "gn", {bob, carol}, false, false},
        {"others invited into a group not the user's", "addGroupMember", "gz", {bob, carol}, false, false},
        {"the user taken out of a group not the user's", "removeGroupMember", "gz", {bob, me}, false, false},
        {"an administrator named in a group not the user's", "addGroupAdmin", "gz", {}, false, false},
        {"the listed group", "addGroupAdmin", "gl", {}, true, true},
        {"the user invited", "addGroupMember", "gj", {bob, me}, true, true},
    };
    for (const Case& c : afterList)
        send(c, "a" + QString::number(++n));
    EXPECT_TRUE(stored(L"gz", SessionGroup).empty());
    EXPECT_FALSE(hasSession(L"gz"));
    EXPECT_TRUE(hasSession(L"gj"));
    EXPECT_EQ(queried().count("gz") + queried().count("gn"), 0u);
}

// Held member pushes stay in memory within a cap on their count and their
// bytes, the oldest going first; they outlive a connection lost and made
// again (the server does not send them twice), and go with a logout, as
// does what the login learnt from a creation's push.
TEST_F(GroupTest, HeldMemberPushesKeepTheNewestWithinTheCapAndGoWithALogout)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    ASSERT_FALSE(listRequest(1).isEmpty());
    const auto listNames = [&](int request, const QString& groupId) {
        const QString listId = listRequest(request);
        const size_t from = ui->events.size();
        return !listId.isEmpty()
            && answer("listGroup", listId,
                ok(QJsonObject{{"md5", "L" + QString::number(request)}, {"list", QJsonArray{groupJson(groupId, "Listed")}}}))
            && ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded, 10000, from) && handledSoFar();
    };

    // More than the cap's count, in one write.
    const int count = static_cast<int>(CBusGroup::kHeldMemberPushes) + 5;
    const QJsonObject admin{{"type", "addGroupAdmin"}, {"action", "request"},
        {"data", QJsonObject{{"groupId", "gc"}, {"time", 1000}, {"userId", "u2"}, {"userName", "Bob"}, {"names", "Carol"}}}};
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", count}, {"envelope", admin}, {"prefix", "k"}}));
    const QString last = "k" + QString::number(count - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ackedIds().contains(last); }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(stored(L"gc", SessionGroup).empty());
    // The connection is lost and made again before the list answers.
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(listNames(2, "gc"));
    EXPECT_EQ(stored(L"gc", SessionGroup).size(), CBusGroup::kHeldMemberPushes);
    EXPECT_EQ(noticeText(L"gc", L"k4"), L"(none)");
    EXPECT_NE(noticeText(L"gc", L"k5"), L"(none)");

    // More than the cap's bytes: the oldest goes; one push larger than the
    // whole cap is not held and takes nothing with it.
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_FALSE(listRequest(3).isEmpty());
    const QString third(static_cast<int>(CBusGroup::kHeldMemberPushBytes / 3), QLatin1Char('c'));
    const QString whole(static_cast<int>(CBusGroup::kHeldMemberPushBytes), QLatin1Char('w'));
    ASSERT_TRUE(memberPush("addGroupAdmin", "gd", "d1", {}, third));
    ASSERT_TRUE(memberPush("addGroupAdmin", "gd", "d2", {}, third));
    ASSERT_TRUE(memberPush("addGroupAdmin", "gd", "d3", {}, third));
    ASSERT_TRUE(memberPush("addGroupAdmin", "gd", "d4", {}, whole));
    ASSERT_TRUE(handledSoFar());
    ASSERT_TRUE(listNames(3, "gd"));
    EXPECT_EQ(noticeText(L"gd", L"d1"), L"(none)");
    EXPECT_NE(noticeText(L"gd", L"d2"), L"(none)");
    EXPECT_NE(noticeText(L"gd", L"d3"), L"(none)");
    EXPECT_EQ(noticeText(L"gd", L"d4"), L"(none)");

    // Held when the user logs out: the next login's list names the group,
    // and still nothing of it is stored.
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_FALSE(listRequest(4).isEmpty());
    ASSERT_TRUE(memberPush("addGroupAdmin", "ge", "o1", {}));
    // A group made with the user in this login is no longer taken as the
    // user's in the next, which has its own list.
    ASSERT_TRUE(push("createGroup",
        QJsonObject{{"groupId", "gf"}, {"createTime", 2000.0}, {"members", QJsonArray{person("u2", "Bob"), person("u1", "Alice")}}},
        "c1"));
    ASSERT_TRUE(handledSoFar());
    const size_t from = ui->events.size();
    ASSERT_TRUE(logoutAndLoginAgain());
    ASSERT_TRUE(listNames(5, "ge"));
    EXPECT_EQ(noticeText(L"ge", L"o1"), L"(none)");
    ASSERT_TRUE(memberPush("addGroupAdmin", "gf", "o2", {}));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(noticeText(L"gf", L"o2"), L"(none)");
    EXPECT_TRUE(announced(from).empty());
}

// A removal push that names the signed-in user lets the group go as a
// removed group does (store, windows told after the notice; the
// conversation stays) without asking for it; one that names only others
// asks for the new members and keeps the group.
TEST_F(GroupTest, ARemovalOfTheUserLetsTheGroupGoAndOneOfOthersAsksForIt)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    struct Case
    {
        QJsonArray members; // the one who removes first, as the server sends them
        bool gone;
    };
    const std::vector<Case> cases = {
        {{person("u2", "Bob"), person("u3", "Carol")}, false},
        {{person("u2", "Bob"), person("u3", "Carol"), person("u1", "Alice")}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone ? "the user" : "others");
        const QString id = "r" + QString::number(++n);
        storeGroup(L"g1", L"One");
        addSession(L"g1", 100);
        const int asked = sent("queryGroup").size();
        const size_t from = ui->events.size();
        ASSERT_TRUE(push("removeGroupMember",
            QJsonObject{{"groupId", "g1"}, {"id", id}, {"time", 9000.0}, {"userId", "u2"}, {"userName", "Bob"},
                {"names", "Carol"}, {"members", c.members}},
            "e" + id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText(L"g1", id.toStdWString()) != L"(none)"; }, velta_test::waitLimitMs(10000)));
        if (c.gone) {
            ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, 10000, from));
            EXPECT_EQ(ui->of(UiNotifyModule::GroupRemoved).back().text, L"g1");
        } else {
            ASSERT_TRUE(waitSent("queryGroup", asked + 1));
        }
        ASSERT_TRUE(handledSoFar());
        EXPECT_EQ(modulesIn({UiNotifyModule::MessageAdded, UiNotifyModule::GroupRemoved, UiNotifyModule::SessionRemoved},
                      from),
            c.gone ? (std::vector<int>{UiNotifyModule::MessageAdded, UiNotifyModule::GroupRemoved})
                   : std::vector<int>{UiNotifyModule::MessageAdded});
        EXPECT_EQ(sent("queryGroup").size(), asked + (c.gone ? 0 : 1));
        CGroup stored;
        EXPECT_EQ(data().getGroup(L"g1", stored), !c.gone);
        EXPECT_TRUE(hasSession(L"g1"));
    }
}

// A removal push may say who went only in words ("names"). The group is
// asked for then, and the answer tells whether the signed-in user is still
// in it: a group the server answers as gone, or whose members leave the
// user out, goes as after a removal that names the user.
TEST_F(GroupTest, ARemovalThatDoesNotSayWhoWentAsksWhetherTheUserIsStillIn)
{
    ASSERT_TRUE(loginAndSettle());
    const auto members = [](const QJsonArray& people) {
        QJsonObject group = groupJson("g1", "One", true, "d5");
        group.insert("memberMd5", "m5");
        group.insert("members", people);
        return group;
    };
    const QJsonObject alice{{"userId", "u1"}, {"name", "Alice"}, {"role", "0"}};
    const QJsonObject bob{{"userId", "u2"}, {"name", "Bob"}, {"role", "1"}};
    struct Case
    {
        const char* what;
        QJsonObject answer;
        bool gone;
        bool conversationStays;
    };
    const std::vector<Case> cases = {
        {"answered as gone (0401)", refused("0401", "你不在这个群聊中"), true, false},
        {"answered as gone (0402)", refused("0402", "群聊不存在"), true, false},
        {"listed without the user", ok(members({bob})), true, true},
        {"listed with the user", ok(members({bob, alice})), false, true},
        {"another failure", refused("0500", "busy"), false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = "w" + QString::number(++n);
        storeGroup(L"g1", L"One");
        addSession(L"g1", 100);
        const int asked = sent("queryGroup").size();
        const size_t from = ui->events.size();
        ASSERT_TRUE(msgPeer.reply("queryGroup", c.answer, 1));
        ASSERT_TRUE(push("removeGroupMember",
            QJsonObject{{"groupId", "g1"}, {"id", id}, {"time", 9000.0}, {"userId", "u2"}, {"userName", "Bob"},
                {"names", "Alice"}},
            "e" + id));
        ASSERT_TRUE(waitSent("queryGroup", asked + 1));
        EXPECT_EQ(sent("queryGroup").back().value("data").toObject(),
            (QJsonObject{{"groupId", "g1"}, {"md5", "d0"}, {"headMd5", "h0"}, {"memberMd5", "m0"}, {"quitRemind", false}}));
        ASSERT_TRUE(handledSoFar());
        EXPECT_EQ(noticeText(L"g1", id.toStdWString()), L"\"Alice\" 已被 \"Bob\" 请出群聊");
        CGroup stored;
        EXPECT_EQ(data().getGroup(L"g1", stored), !c.gone);
        EXPECT_EQ(modulesIn({UiNotifyModule::GroupRemoved}, from).size(), c.gone ? 1u : 0u);
        EXPECT_EQ(hasSession(L"g1"), c.conversationStays);
    }
    // Asked once: a later answer for the group, as gone, lets the stored
    // group stay as any query's does.
    storeGroup(L"g1", L"One");
    ASSERT_TRUE(msgPeer.reply("queryGroup", refused("0401", "系统繁忙"), 1));
    groups().refreshGroup(L"g1");
    ASSERT_TRUE(waitSent("queryGroup", static_cast<int>(cases.size()) + 1));
    ASSERT_TRUE(handledSoFar());
    CGroup stored;
    EXPECT_TRUE(data().getGroup(L"g1", stored));
}

// The stored list's md5 names a list that still holds a group the client
// let go. Were it kept, the user invited back while away (the invitation's
// push lost) would get the same list back with the same md5, taken as
// unchanged, and the group would stay missing.
TEST_F(GroupTest, AGroupLetGoIsBroughtBackByTheNextListThatHoldsIt)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    const QJsonObject removal{{"groupId", "g1"}, {"id", "x1"}, {"time", 9000.0}, {"userId", "u2"},
        {"userName", "Bob"}, {"names", "Alice"},
        {"members", QJsonArray{person("u2", "Bob"), person("u1", "Alice")}}};
    struct Case
    {
        const char* what;
        std::function<void()> letGo;
        int posted;
    };
    const std::vector<Case> cases = {
        {"removed by someone else",
            [&] { ASSERT_TRUE(push("removeGroupMember", removal, "p1")); }, UiNotifyModule::GroupRemoved},
        {"left on another device",
            [&] { ASSERT_TRUE(push("quitGroup", QJsonObject{{"groupId", "g1"}}, "p2")); }, UiNotifyModule::GroupQuit},
        {"left here",
            [&] {
                ASSERT_TRUE(msgPeer.reply("quitGroup", ok(QJsonObject()), 1));
                groups().quitGroup(L"g1");
            },
            UiNotifyModule::GroupQuit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeGroup(L"g1", L"One");
        data().localEnvironment().userConfig().update([](CUserSettings& settings) { settings.groupsMd5 = L"L1"; });
        const size_t from = ui->events.size();
        c.letGo();
        ASSERT_TRUE(ui->waitFor(c.posted, UiNotifyResult::Succeeded, 10000, from));
        CGroup stored;
        ASSERT_FALSE(data().getGroup(L"g1", stored));
        // The next login asks with the md5 as stored; the server's list is
        // the one it named before, the user being in the group again.
        const std::wstring asked = data().localEnvironment().userConfig().settings().groupsMd5;
        ASSERT_TRUE(msgPeer.reply("listGroup", ok(QJsonObject{{"md5", "L1"}, {"list", QJsonArray{groupJson("g1", "One")}}}), 1));
        groups().listGroup(asked);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupsLoaded, UiNotifyResult::Succeeded, 10000, from));
        EXPECT_TRUE(data().getGroup(L"g1", stored));
        EXPECT_EQ(data().localEnvironment().userConfig().settings().groupsMd5, L"L1");
    }
}

TEST_F(GroupTest, ARepeatedPushIsStoredOnceAndOlderNoticesLeaveTheConversationAlone)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    storeGroup(L"g1", L"One");
    addSession(L"g1", 5000);
    const QJsonObject admin{{"groupId", "g1"}, {"id", "a1"}, {"time", 6000.0}, {"userId", "u2"}, {"userName", "Bob"},
        {"names", "Carol"}};
    ASSERT_TRUE(push("addGroupAdmin", admin, "e1"));
    ASSERT_TRUE(push("addGroupAdmin", admin, "e2"));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::MessageAdded).size(), 1u);
    EXPECT_EQ(ui->of(UiNotifyModule::SessionsChanged).size(), 1u);
    EXPECT_EQ(stored(L"g1", SessionGroup).size(), 1u);
    CSession session;
    ASSERT_TRUE(data().recentSessions().getSession(L"g1", session));
    EXPECT_EQ(session.desc, L" \"Bob\" 设置 \"Carol\" 为群聊管理员");
    EXPECT_EQ(session.time, 5000) << "time and unread stay";
    // Each member push also asks for the group. The pushes are acknowledged
    // before they are handled, so their queries may still be on the way.
    ASSERT_TRUE(waitSent("queryGroup", 2));
    EXPECT_EQ(sent("queryGroup").size(), 2);

    QJsonObject older = admin;
    older.insert("id", "a0");
    older.insert("time", 1000.0);
    ASSERT_TRUE(push("removeGroupAdmin", older, "e3"));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::MessageAdded).size(), 2u);
    EXPECT_EQ(ui->of(UiNotifyModule::SessionsChanged).size(), 1u);
    ASSERT_TRUE(data().recentSessions().getSession(L"g1", session));
    EXPECT_EQ(session.desc, L" \"Bob\" 设置 \"Carol\" 为群聊管理员");

    // Pushes the client does not act on.
    const size_t from = ui->events.size();
    ASSERT_TRUE(push("setGroup", QJsonObject{{"groupId", "g1"}, {"top", true}}, "e4"));
    ASSERT_TRUE(push("queryGroup", QJsonObject{{"groupId", "g1"}}, "e5"));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(modulesIn({UiNotifyModule::GroupChanged, UiNotifyModule::GroupRemoved, UiNotifyModule::SessionsChanged},
                  from)
                  .size(),
        0u);

    // Removed by the server: the row goes, the conversation stays.
    ASSERT_TRUE(push("removeGroup", QJsonObject{{"groupId", "g1"}}, "e6"));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::GroupRemoved).back().text, L"g1");
    CGroup gone;
    EXPECT_FALSE(data().getGroup(L"g1", gone));
    EXPECT_TRUE(hasSession(L"g1"));
    // Without data: still posted, with an empty id.
    ASSERT_TRUE(push("quitGroup", QJsonValue::Undefined, "e7"));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupQuit, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::GroupQuit).back().text, L"");
}

// A push from a misbehaving server whose ids, names or times are missing or
// of another JSON type leaves nothing: no notice naming nobody, no row
// without an id or at the time 0, no group let go or asked for.
TEST_F(GroupTest, APushWithIdsOrNamesMissingOrOfTheWrongTypeLeavesNothing)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    storeGroup(L"g1", L"One");
    addSession(L"g1", 5000);
    const QJsonObject sound{{"groupId", "g1"}, {"time", 6000.0}, {"userId", "u2"}, {"userName", "Bob"},
        {"names", "Carol"}, {"members", QJsonArray{person("u2", "Bob"), person("u3", "Carol")}}};
    const auto without = [&](const char* key) {
        QJsonObject data = sound;
        data.remove(QLatin1String(key));
        return data;
    };
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject data = sound;
        data.insert(QLatin1String(key), value);
        return data;
    };
    const QJsonObject created{{"groupId", "g1"}, {"createTime", 4000.0},
        {"members", QJsonArray{person("u2", "Bob"), person("u1", "Alice")}}};
    const auto createdWith = [&](const char* key, const QJsonValue& value) {
        QJsonObject data = created;
        data.insert(QLatin1String(key), value);
        return data;
    };
    struct Case
    {
        QString type;
        QJsonObject data;
    };
    const std::vector<Case> cases = {
        {"addGroupMember", with("userName", 5)},
        {"addGroupMember", with("userId", QJsonValue())},
        {"addGroupMember", without("members")},
        {"addGroupMember", with("members", QJsonArray{person("u2", "Bob"), QJsonObject{{"userId", 3}, {"name", "Carol"}}})},
        {"addGroupMember", with("members", QJsonArray{"u3"})},
        {"addGroupAdmin", without("names")},
        {"addGroupAdmin", with("names", QJsonArray{"Carol"})},
        {"addGroupAdmin", with("groupId", 1)},
        {"removeGroupAdmin", with("time", "6000")},
        {"removeGroupAdmin", without("time")},
        {"removeGroupMember", with("userName", "")},
        {"removeGroupMember", with("members", "Carol")},
        {"createGroup", createdWith("members", QJsonArray{QJsonObject{{"userId", "u2"}, {"name", QJsonValue()}}})},
        {"createGroup", createdWith("createTime", "4000")},
        {"createGroup", createdWith("groupId", QJsonObject())},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = "bad" + QString::number(++n);
        QJsonObject payload = c.data;
        payload.insert("id", id);
        ASSERT_TRUE(push(c.type, payload, id)) << n;
    }
    QJsonObject wrongId = sound;
    wrongId.insert("id", 77);
    ASSERT_TRUE(push("addGroupAdmin", wrongId, "bad-id"));
    ASSERT_TRUE(push("removeGroup", QJsonObject{{"groupId", 1}}, "bad-removal"));
    ASSERT_TRUE(push("quitGroup", QJsonObject{{"groupId", QJsonArray{"g1"}}}, "bad-quit"));
    // A sound push after them: handled once they are.
    QJsonObject last = sound;
    last.insert("id", "good");
    ASSERT_TRUE(push("addGroupAdmin", last, "good"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText(L"g1", L"good") != L"(none)"; }, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(stored(L"g1", SessionGroup).size(), 1u);
    EXPECT_TRUE(stored(L"", SessionGroup).empty());
    EXPECT_EQ(announced(0), std::vector<std::wstring>{L"good"});
    EXPECT_TRUE(ui->of(UiNotifyModule::GroupRemoved).empty());
    EXPECT_TRUE(ui->of(UiNotifyModule::GroupQuit).empty());
    CGroup kept;
    EXPECT_TRUE(data().getGroup(L"g1", kept));
    CSession session;
    ASSERT_TRUE(data().recentSessions().getSession(L"g1", session));
    EXPECT_EQ(session.desc, L" \"Bob\" 设置 \"Carol\" 为群聊管理员");
}

TEST_F(GroupTest, LocalMemberSearchMatchesPinyinAndServerSearchKeepsOnlyTheNewest)
{
    ASSERT_TRUE(loginAndSettle());
    CGroup big;
    big.id = L"g1";
    big.name = L"Big";
    big.fixed = 1;
    for (int i = 0; i < 60; ++i) {
        auto* member = new CGroupMember();
        member->id = L"m" + std::to_wstring(i);
        member->name = i == 7 ? L"张三" : L"Member " + std::to_wstring(i);
        big.members.push_back(member);
    }
    ASSERT_TRUE(data().saveGroup(big, 0));

    memberSearch().search(L"g1", L"");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupMemberSearch, UiNotifyResult::Succeeded));
    UiEvent e = ui->of(UiNotifyModule::GroupMemberSearch).back();
    EXPECT_EQ(e.text, L"g1");
    // One past the limit, so the window can tell that there are more.
    EXPECT_EQ(payloadOf<CDataList>(e)->size(), 51u);

    for (const std::wstring key : {L"zs", L"ZS", L"zhangsan", L"张"}) {
        const size_t before = ui->of(UiNotifyModule::GroupMemberSearch).size();
        memberSearch().search(L"g1", key);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ui->of(UiNotifyModule::GroupMemberSearch).size() > before; }, velta_test::waitLimitMs(10000)));
        e = ui->of(UiNotifyModule::GroupMemberSearch).back();
        EXPECT_EQ(e.text2, key);
        const auto found = payloadOf<CDataList>(e);
        ASSERT_EQ(found->size(), 1u) << QString::fromStdWString(key).toStdString();
        CGroupMember member;
        ASSERT_TRUE(found->getData(L"m7", &member));
    }
    memberSearch().search(L"nowhere", L"");
    ASSERT_TRUE(ui->waitFor([](const UiEvent& ev) { return ev.module == UiNotifyModule::GroupMemberSearch && ev.text == L"nowhere"; }));
    EXPECT_EQ(payloadOf<CDataList>(ui->of(UiNotifyModule::GroupMemberSearch).back())->size(), 0u);
    EXPECT_TRUE(sent("searchGroupUser").isEmpty());

    // A system group is searched on the server; replies are held.
    storeGroup(L"gs", L"Everyone", true, true);
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "searchGroupUser"}, {"reply", QJsonValue()}}));
    const size_t local = ui->of(UiNotifyModule::GroupMemberSearch).size();
    memberSearch().search(L"gs", L"a");
    memberSearch().search(L"gs", L"ab");
    ASSERT_TRUE(waitSent("searchGroupUser", 2));
    EXPECT_EQ(sent("searchGroupUser")[0].value("data").toObject(),
        (QJsonObject{{"groupId", "gs"}, {"key", "a"}, {"start", 0}, {"limit", 50}}));
    const QString first = sent("searchGroupUser")[0].value("id").toString();
    const QString second = sent("searchGroupUser")[1].value("id").toString();
    ASSERT_TRUE(answer("searchGroupUser", first, ok(QJsonObject{{"list", QJsonArray{person("x1", "Axe")}}})));
    ASSERT_TRUE(answer("searchGroupUser", second,
        ok(QJsonObject{{"list", QJsonArray{person("x2", "Abby"), person("x3", "Abe")}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::GroupMemberSearch).size() > local; }, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(handledSoFar());
    ASSERT_EQ(ui->of(UiNotifyModule::GroupMemberSearch).size(), local + 1);
    e = ui->of(UiNotifyModule::GroupMemberSearch).back();
    EXPECT_EQ(e.text, L"gs");
    EXPECT_EQ(e.text2, L"ab");
    const auto found = payloadOf<CDataList>(e);
    ASSERT_EQ(found->size(), 2u);
    CGroupMember abe;
    ASSERT_TRUE(found->getData(L"x3", &abe));
    EXPECT_EQ(abe.name, L"Abe");

    // An empty list is posted too; a failure posts nothing.
    memberSearch().search(L"gs", L"zz");
    ASSERT_TRUE(waitSent("searchGroupUser", 3));
    ASSERT_TRUE(answer("searchGroupUser", sent("searchGroupUser")[2].value("id").toString(),
        ok(QJsonObject{{"list", QJsonArray()}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::GroupMemberSearch).size() == local + 2; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(payloadOf<CDataList>(ui->of(UiNotifyModule::GroupMemberSearch).back())->size(), 0u);
    memberSearch().search(L"gs", L"zzz");
    ASSERT_TRUE(waitSent("searchGroupUser", 4));
    ASSERT_TRUE(answer("searchGroupUser", sent("searchGroupUser")[3].value("id").toString(), refused("0500", "busy")));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::GroupMemberSearch).size(), local + 2);
}

} // namespace
