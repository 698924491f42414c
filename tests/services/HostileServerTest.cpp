// A server that misbehaves: ids that try to leave the account's folders,
// control characters, huge bodies, values of the wrong type, a recall of an
// unknown message; and a connection lost in the middle of a burst of pushes
// that the server delivers again.

#include "tests/services/support/ServiceFixture.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/TimeUtil.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/AccountStore.h"
#include "model/store/MessageTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <set>
#include "tests/support/WaitLimit.h"

namespace {

class HostileServerTest : public ServiceFixture
{
protected:
    // Every file under the folder, relative to it.
    static std::set<QString> filesUnder(const QString& folder)
    {
        std::set<QString> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(QDir(folder).relativeFilePath(it.next()));
        return files;
    }

    // A stored group; no member ids: its member list is not loaded.
    void storeGroup(const std::wstring& id, const std::vector<std::wstring>& memberIds)
    {
        CGroup group;
        group.id = id;
        group.name = L"Group " + id;
        for (const std::wstring& memberId : memberIds) {
            auto* member = new CGroupMember();
            member->id = memberId;
            member->name = memberId;
            member->role = 3;
            group.members.push_back(member);
        }
        ASSERT_TRUE(data().saveGroup(group, 0));
    }
    static QJsonObject groupText(const QString& id, const QString& groupId, const QString& sourceId, qint64 time)
    {
        QJsonObject message = textFrom(id, sourceId, "words", time, "group");
        message.insert("groupId", groupId);
        message.insert("groupName", groupId.toUpper());
        return message;
    }
    // The message tables the account's database holds.
    std::set<QString> chatTables()
    {
        std::set<QString> tables;
        for (const QString& table : data().store().db.tableNames()) {
            if (table.startsWith("Chat_"))
                tables.insert(table);
        }
        return tables;
    }
    static std::set<QString> tablesOf(const std::vector<std::wstring>& conversations)
    {
        std::set<QString> tables;
        for (const std::wstring& conversation : conversations)
            tables.insert(CMessageTables::chatTableName(conversation));
        return tables;
    }
    static std::vector<CMessage> byTime(std::vector<CMessage> rows)
    {
        std::stable_sort(rows.begin(), rows.end(), [](const CMessage& a, const CMessage& b) { return a.time < b.time; });
        return rows;
    }
    std::set<std::wstring> storedIds(const std::wstring& conversation, int kind)
    {
        std::set<std::wstring> ids;
        for (const CMessage& message : stored(conversation, kind))
            ids.insert(message.id);
        return ids;
    }
};

// Only the user's conversations are stored, each message in its own: a chat
// between two others, a message without a conversation, a group that does not exist or that the
// server shows without the user are dropped. What the user sent from another
// device, a group whose members are not loaded, and one the user has just
// been invited to (or invited back to, the stored members older) are kept.
TEST_F(HostileServerTest, PushesOfConversationsNotTheUsersAreDropped)
{
    ASSERT_TRUE(loginAndSettle());
    // The questions about groups are answered by hand below.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    storeGroup(L"gmine", {L"u2", L"u1"});
    storeGroup(L"gunloaded", {});
    storeGroup(L"gleft", {L"u2", L"u3"});
    storeGroup(L"gback", {L"u2", L"u3"});

    QJsonObject fromSelf = textFrom("own", "u1", "sent elsewhere", 12);
    fromSelf.insert("targetId", "u2");
    QJsonObject betweenOthers = textFrom("others", "u5", "not ours", 13);
    betweenOthers.insert("targetId", "u6");
    QJsonObject noSender = textFrom("nosender", "", "nobody's", 14);
    noSender.remove("sourceId");
    QJsonObject typedSender = textFrom("typed", "", "nobody's", 15);
    typedSender.insert("sourceId", 42);
    // A group's message whose kind word is mangled is still the group's:
    // filed under its sender it would stand in the one-to-one table.
    QJsonObject typedKind = groupText("g-typed-kind", "gmine", "u2", 28);
    typedKind.insert("type", 1);
    QJsonObject unknownKind = groupText("g-unknown-kind", "gmine", "u2", 29);
    unknownKind.insert("type", "grp");
    // A message of no kind that names no group: neither the sender's chat
    // nor a group's, it is dropped.
    QJsonObject noKind = textFrom("no-kind", "u2", "whose?", 30);
    noKind.insert("type", "zzz");
    const QList<QJsonObject> pushes = {
        textFrom("in", "u2", "hello", 10),
        fromSelf,
        betweenOthers,
        noSender,
        typedSender,
        groupText("g-mine", "gmine", "u2", 20),
        groupText("g-unloaded", "gunloaded", "u2", 21),
        groupText("g-new-1", "gnew", "u2", 22),
        groupText("g-none", "gnone", "u2", 23),
        groupText("g-left", "gleft", "u2", 24),
        groupText("g-back", "gback", "u2", 25),
        groupText("g-fake", "gfake", "u1", 26),
        groupText("g-new-2", "gnew", "u3", 27),
        typedKind,
        unknownKind,
        noKind,
    };
    for (const QJsonObject& push : pushes)
        ASSERT_TRUE(pushMessage(push));

    // One question per group the store does not show the user in.
    ASSERT_TRUE(waitSent("queryGroup", 5));
    const QJsonArray withUser{QJsonObject{{"userId", "u2"}, {"name", "Bob"}},
        QJsonObject{{"userId", "u1"}, {"name", "Alice"}}};
    const QJsonArray withoutUser{QJsonObject{{"userId", "u2"}, {"name", "Bob"}},
        QJsonObject{{"userId", "u3"}, {"name", "Carol"}}};
    const auto group = [](const QString& id, const QJsonArray& members) {
        return ok(QJsonObject{{"groupId", id}, {"name", id.toUpper()}, {"md5", "d1"}, {"memberMd5", "m1"},
            {"members", members}});
    };
    const std::map<QString, QJsonObject> answers = {
        {"gnew", group("gnew", withUser)},
        {"gnone", refused("0401", "群组不存在")},
        {"gleft", group("gleft", withoutUser)},
        {"gback", group("gback", withUser)},
        {"gfake", refused("0402", "群组不存在")},
    };
    std::set<QString> asked;
    for (const QJsonObject& question : sent("queryGroup")) {
        const QString groupId = question.value("data").toObject().value("groupId").toString();
        ASSERT_TRUE(asked.insert(groupId).second) << groupId.toStdString();
        ASSERT_EQ(answers.count(groupId), 1u) << groupId.toStdString();
        QJsonObject reply = answers.at(groupId);
        reply.insert("type", "queryGroup");
        reply.insert("action", "response");
        reply.insert("id", question.value("id"));
        ASSERT_TRUE(msgPeer.push(reply));
    }
    ASSERT_TRUE(waitStored(L"gnew", 2, 10000, SessionGroup));
    ASSERT_TRUE(waitStored(L"gback", 1, 10000, SessionGroup));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(sent("queryGroup").size(), 5);

    EXPECT_EQ(storedIds(L"u2", SessionUser), (std::set<std::wstring>{L"in", L"own"}));
    EXPECT_EQ(storedIds(L"gmine", SessionGroup),
        (std::set<std::wstring>{L"g-mine", L"g-typed-kind", L"g-unknown-kind"}));
    EXPECT_EQ(storedIds(L"gunloaded", SessionGroup), std::set<std::wstring>{L"g-unloaded"});
    EXPECT_EQ(storedIds(L"gnew", SessionGroup), (std::set<std::wstring>{L"g-new-1", L"g-new-2"}));
    EXPECT_EQ(storedIds(L"gback", SessionGroup), std::set<std::wstring>{L"g-back"});
    // Nothing else has a table: no chat of others, no empty conversation,
    // no group the user is not in.
    EXPECT_EQ(chatTables(), tablesOf({L"u2", L"gmine", L"gunloaded", L"gnew", L"gback"}));
    // The invitation's group is stored as the server described it.
    CGroup invited;
    EXPECT_TRUE(data().getGroup(L"gnew", invited));
    // Nor is a dropped one shown.
    std::set<std::wstring> shown;
    for (const UiEvent& event : ui->of(UiNotifyModule::MessageReceived))
        shown.insert(event.text);
    EXPECT_EQ(shown, (std::set<std::wstring>{L"in", L"own", L"g-mine", L"g-unloaded", L"g-new-1", L"g-new-2",
                         L"g-back", L"g-typed-kind", L"g-unknown-kind"}));
    for (const wchar_t* gone : {L"u5", L"u6", L"gnone", L"gleft", L"gfake"}) {
        CSession entry;
        EXPECT_FALSE(data().recentSessions().getSession(gone, entry)) << QString::fromWCharArray(gone).toStdString();
    }
}

// Pushes of groups the store does not show the user in wait for the server's
// answer about their group, in memory: a server that sends them without end
// (new groups, or one group it never describes) gets a bounded amount. What
// is over the limit is dropped with a line in the log that names ids only,
// and the recent list's last time stays below it, so that the next login's
// pull brings what was the user's; what was held is stored once the groups
// are described.
TEST_F(HostileServerTest, PushesHeldForUndescribedGroupsAreBounded)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    const QJsonArray withUser{
        QJsonObject{{"userId", "u2"}, {"name", "Bob"}}, QJsonObject{{"userId", "u1"}, {"name", "Alice"}}};
    struct Case
    {
        const char* name;
        int groups;
        int perGroup;
        int textBytes;
        // How many of them are held and stored, at least and at most.
        int storedLeast, storedMost;
    };
    const std::vector<Case> cases{
        {"more groups than are held at once", 70, 1, 10, 64, 64},
        {"more pushes than are held at once", 1, 2100, 10, 2000, 2000},
        // Each push weighs a little more than its MiB of text.
        {"more bytes than are held at once", 1, 40, 1024 * 1024, 30, 31},
    };
    const QString secret = QStringLiteral("held-words-9d1c");
    // 40 MiB of pushes, each parsed and weighed: slow under a sanitizer.
    constexpr int kFloodHandledMs = 180000;
    qint64 time = 100000;
    int asked = 0;
    for (const Case& c : cases) {
        const std::int64_t lastTime = data().recentSessions().lastTime();
        const QString prefix = QStringLiteral("c%1g").arg(&c - cases.data());
        QString text = secret;
        text += QString(std::max(0, c.textBytes - secret.size()), QLatin1Char('x'));
        // Large pushes one per write, so that no single write of the peer
        // waits long for a slow reader.
        const int perWrite = c.textBytes > 64 * 1024 ? 1 : c.perGroup;
        for (int g = 0; g < c.groups; ++g) {
            for (int sent = 0; sent < c.perGroup; sent += perWrite) {
                QJsonObject message = groupText("x", prefix + QString::number(g), "u2", time);
                message.insert("message", QJsonObject{{"txt", text}});
                ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", perWrite},
                    {"prefix", QStringLiteral("%1%2-%3-").arg(prefix).arg(g).arg(sent)},
                    {"envelope", QJsonObject{{"type", "message"}, {"action", "request"}, {"data", message}}}}))
                    << c.name;
                time += perWrite;
            }
        }
        ASSERT_TRUE(handledSoFar(kFloodHandledMs)) << c.name;
        // One question per group held; none for a group over the limit. (A
        // run slower than the client's 20 s limit for the answer, as under
        // a sanitizer, keeps what was held and asks again for what came
        // after: the limits then apply to each hold.)
        const QList<QJsonObject> questions = sent("queryGroup").mid(asked);
        std::set<QString> groupsAsked;
        for (const QJsonObject& question : questions)
            groupsAsked.insert(question.value("data").toObject().value("groupId").toString());
        ASSERT_EQ(groupsAsked.size(), static_cast<size_t>(std::min(c.groups, 64))) << c.name;
        const bool askedAgain = groupsAsked.size() < static_cast<size_t>(questions.size());
        // A later push of the user's own conversation is stored, and the
        // last time stays (until the next login) below what was dropped.
        const QString later = prefix + QStringLiteral("-later");
        ASSERT_TRUE(pushMessage(textFrom(later, "u3", "ok", time++))) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedIds(L"u3", SessionUser).count(later.toStdWString()) > 0; },
            velta_test::waitLimitMs(30000)))
            << c.name;
        for (const QJsonObject& question : questions)
            ASSERT_TRUE(msgPeer.push(groupAnswer(question, withUser))) << c.name;
        asked += questions.size();
        ASSERT_TRUE(handledSoFar(kFloodHandledMs)) << c.name;
        int storedCount = 0;
        for (int g = 0; g < c.groups; ++g)
            storedCount += static_cast<int>(stored((prefix + QString::number(g)).toStdWString(), SessionGroup).size());
        EXPECT_GE(storedCount, c.storedLeast) << c.name;
        if (!askedAgain) {
            EXPECT_LE(storedCount, c.storedMost) << c.name;
        }
        EXPECT_EQ(data().recentSessions().lastTime(), lastTime) << c.name;
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("待确认群组的推送消息过多"))) << "no line for what was dropped";
    EXPECT_FALSE(log.contains(secret)) << "a held text went into the log";
}

// A history page is read element by element: a message without its
// conversation or between two others is left out, the rest of the page kept.
TEST_F(HostileServerTest, AHistoryPageKeepsOnlyTheUsersMessages)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonObject betweenOthers = textFrom("P-others", "u5", "not ours", 3000);
    betweenOthers.insert("targetId", "u6");
    QJsonObject noTarget = textFrom("P-notarget", "u1", "nowhere", 2500);
    noTarget.insert("targetId", QJsonArray{"u7"});
    QJsonObject noSender = textFrom("P-nosender", "", "nobody's", 2000);
    noSender.remove("sourceId");
    const QJsonArray page{textFrom("P-3", "u7", "three", 4000), betweenOthers, noTarget, noSender, 5, "text",
        textFrom("P-1", "u7", "one", 1000)};
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u7",
        QJsonArray{ok(QJsonObject{{"list", page}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"lastMessage", textFrom("P-3", "u7", "three", 4000)},
                                    {"unread", 1}, {"top", false}, {"disturb", 1}, {"biz", ""}}}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 20000));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(storedIds(L"u7", SessionUser), (std::set<std::wstring>{L"P-1", L"P-3"}));
    EXPECT_EQ(chatTables(), tablesOf({L"u7"}));
}

// A message time no message can have (absent, 0, negative, 9.9e300, text,
// far in the future) is the time the message came: the message neither
// sorts among the oldest nor in the future, and the recent list's last time
// (where the next login's pull starts) stays at the last time of the
// server's.
TEST_F(HostileServerTest, PushedTimesNoMessageCanHaveAreTheTimeTheyCame)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("sane-1", "u4", "one", 1000)));
    ASSERT_TRUE(pushMessage(textFrom("sane-2", "u4", "two", 2000)));
    ASSERT_TRUE(waitStored(L"u4", 2));
    ASSERT_TRUE(handledSoFar());
    ASSERT_EQ(data().recentSessions().lastTime(), 2000);

    const std::pair<const char*, QJsonValue> absurd[] = {{"missing", QJsonValue(QJsonValue::Undefined)},
        {"zero", 0.0}, {"negative", -500000000000.0}, {"huge", 9.9e300}, {"text", "NaN"},
        {"future", 32503680000000.0}};
    const qint64 before = currentMSecs();
    for (const auto& [id, time] : absurd) {
        QJsonObject message = textFrom(id, "u4", id, 0);
        message.remove("time");
        if (!time.isUndefined())
            message.insert("time", time);
        ASSERT_TRUE(pushMessage(message));
    }
    ASSERT_TRUE(waitStored(L"u4", 2 + std::size(absurd)));
    ASSERT_TRUE(handledSoFar());
    const qint64 after = currentMSecs();

    const std::vector<CMessage> rows = byTime(stored(L"u4"));
    ASSERT_EQ(rows.size(), 2 + std::size(absurd));
    EXPECT_EQ(rows[0].id, L"sane-1");
    EXPECT_EQ(rows[0].time, 1000);
    EXPECT_EQ(rows[1].id, L"sane-2");
    EXPECT_EQ(rows[1].time, 2000);
    for (size_t i = 2; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].time, before) << rows[i].id;
        EXPECT_LE(rows[i].time, after) << rows[i].id;
    }
    EXPECT_EQ(data().recentSessions().lastTime(), 2000);
}

// The same for the pull after login: a page's messages without a time of the
// server's are stored with the time they came, and a conversation listed with
// such a time does not move the last time past conversations still to pull.
TEST_F(HostileServerTest, PulledTimesNoMessageCanHaveAreTheTimeTheyCame)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonObject future = textFrom("F-3", "u7", "three", 0);
    future.insert("time", 32503680000000.0);
    QJsonObject huge = textFrom("F-2", "u7", "two", 0);
    huge.insert("time", 9.9e300);
    const QJsonArray pageU7{future, huge, textFrom("F-1", "u7", "one", 1000)};
    const QJsonArray pageU8{textFrom("E-1", "u8", "else", 3000)};
    const QJsonArray empty;
    ASSERT_TRUE(setAskReplies(QJsonObject{
        {"listMessage:u7", QJsonArray{ok(QJsonObject{{"list", pageU7}}), ok(QJsonObject{{"list", empty}})}},
        {"listMessage:u8", QJsonArray{ok(QJsonObject{{"list", pageU8}}), ok(QJsonObject{{"list", empty}})}}}));
    // Pulled from the end of the list: u8 (3000), then u7 (listed far ahead).
    const auto contact = [](const QJsonObject& last) {
        return QJsonObject{{"lastMessage", last}, {"unread", 0}, {"top", false}, {"disturb", 1}, {"biz", ""}};
    };
    ASSERT_TRUE(msgPeer.reply(
        "listLastContact", ok(QJsonObject{{"list", QJsonArray{contact(future), contact(pageU8.at(0).toObject())}}})));
    const qint64 before = currentMSecs();
    messages().requestLastContacts(0);
    ASSERT_TRUE(waitSent("ready", 2, 20000));
    ASSERT_TRUE(waitStored(L"u7", 3));
    const qint64 after = currentMSecs();

    const std::vector<CMessage> rows = byTime(stored(L"u7"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, L"F-1");
    EXPECT_EQ(rows[0].time, 1000);
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].time, before) << rows[i].id;
        EXPECT_LE(rows[i].time, after) << rows[i].id;
    }
    EXPECT_EQ(data().recentSessions().lastTime(), 3000);
}

TEST_F(HostileServerTest, BadPushesHarmNothingAndGoodOnesAreStored)
{
    ASSERT_TRUE(loginAndSettle());
    const QString outside = QFileInfo(root.path()).dir().path();
    const std::set<QString> outsideBefore = [&] {
        std::set<QString> names;
        for (const QString& name : QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            names.insert(name);
        return names;
    }();
    const QString bigText(5 * 1024 * 1024, QLatin1Char('A'));
    const QString escapeName = "velta-escape-" + QString::number(QCoreApplication::applicationPid());
    const QString nul = QString(QChar(0));
    const QList<QJsonObject> hostile = {
        textFrom("../../escape", "../../../../../../tmp/" + escapeName, "dots", 10),
        textFrom("/etc/passwd", "/abs", "slash", 11),
        textFrom(QString("n") + nul + "ul", QString("s") + nul + "rc", "nul", 12),
        textFrom("ctl\x01\x1b[31m", "u\r\nX", "ctl", 13),
        QJsonObject{{"id", "img-1"}, {"time", 14.0}, {"sourceId", "u2"}, {"type", "user"}, {"targetId", "u1"},
            {"msgType", 3}, {"message", QJsonObject{{"attachId", "../../../../evil"}, {"attachExt", "sh/../../x"},
                            {"thumbw", "wide"}, {"thumbh", QJsonArray{1}}, {"length", "big"}}}},
        QJsonObject{{"id", "file-1"}, {"time", 15.0}, {"sourceId", "u2"}, {"type", "user"}, {"targetId", "u1"},
            {"msgType", 6}, {"message", QJsonObject{{"attachId", "/etc/shadow"}, {"attachExt", "..\\..\\x"},
                            {"title", "../../../../.bashrc"}, {"length", 1.0}}}},
        textFrom("big-1", "u2", bigText, 16),
        QJsonObject{{"id", 12345}, {"time", "soon"}, {"sourceId", 7}, {"type", 3}, {"targetId", true},
            {"msgType", "2"}, {"message", "not an object"}},
        QJsonObject{{"id", "recall-x"}, {"time", 17.0}, {"sourceId", "u2"}, {"type", "user"}, {"targetId", "u1"},
            {"msgType", 10}, {"message", QJsonObject{{"id", "never-existed"}}}},
        QJsonObject{{"id", "unknown-kind"}, {"time", 18.0}, {"sourceId", "u2"}, {"type", "nonsense"},
            {"targetId", "u1"}, {"msgType", 99}, {"message", QJsonObject()}},
    };
    for (const QJsonObject& data : hostile)
        ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "h"}, {"data", data}}));
    // Pushes with no data, data of the wrong type, a read of nothing.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "h2"}}));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "h3"}, {"data", 5}}));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "read"}, {"action", "request"}, {"id", "h4"}, {"data", "x"}}));
    // Well-formed messages around them all arrive.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pushMessage(textFrom("good-" + QString::number(i), "u3", "ok", 100 + i)));
    // The 5 MiB body is read, logged and parsed before the good ones: allow
    // for a loaded machine, the assertion is that they arrive, not how fast.
    ASSERT_TRUE(waitStored(L"u3", 20, 120000));
    EXPECT_EQ(stored(L"u3").size(), 20u);

    // What the hostile ones stored stays inside the account, under safe names.
    EXPECT_EQ(stored(L"u2").size() >= 3, true);
    const QString account = QString::fromStdWString(data().localEnvironment().paths().accountDir);
    for (const QString& file : filesUnder(root.path())) {
        EXPECT_FALSE(file.contains("..")) << file.toStdString();
        EXPECT_FALSE(file.contains("evil") && !QDir(root.path()).absoluteFilePath(file).startsWith(account))
            << file.toStdString();
    }
    std::set<QString> outsideAfter;
    for (const QString& name : QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        outsideAfter.insert(name);
    // Other tests may make folders beside ours at the same time: look for
    // the names the hostile ids aim at.
    for (const QString& name : outsideAfter) {
        if (outsideBefore.count(name))
            continue;
        for (const char* aimed : {"escape", "evil", "shadow", "bashrc", "passwd"})
            EXPECT_FALSE(name.contains(aimed)) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists("/tmp/" + escapeName));
    // Still connected and working.
    ASSERT_TRUE(pushMessage(textFrom("after", "u3", "still here", 500)));
    ASSERT_TRUE(waitStored(L"u3", 21));
}

TEST_F(HostileServerTest, ReconnectDuringABurstLosesNoneAndStoresNoneTwice)
{
    sower.facade()->login->setReconnectIntervalMs(100);
    ASSERT_TRUE(loginAndSettle());
    const int count = 1000;
    QJsonObject envelope{{"type", "message"}, {"action", "request"},
        {"data", textFrom("x", "u20", "burst", 1700000000000)}};
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", count}, {"envelope", envelope},
        {"prefix", "B"}, {"outbox", true}}));
    // Cut the connection while the client is still working through it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"u20").size() >= 50; }, velta_test::waitLimitMs(20000)));
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(msgPeer.waitForConnections(2, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"u20").size() >= static_cast<size_t>(count); }, velta_test::waitLimitMs(60000)))
        << stored(L"u20").size();
    QJsonObject outbox;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        msgPeer.command(QJsonObject{{"cmd", "outbox"}}, &outbox);
        return outbox.value("pending").toInt() == 0;
    }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(outbox.value("acked").toInt(), count);
    const std::vector<CMessage> rows = stored(L"u20");
    std::set<std::wstring> ids;
    for (const CMessage& row : rows)
        ids.insert(row.id);
    EXPECT_EQ(rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    CSession entry;
    ASSERT_TRUE(data().recentSessions().getSession(L"u20", entry));
    EXPECT_EQ(entry.unread, count);
}

} // namespace
