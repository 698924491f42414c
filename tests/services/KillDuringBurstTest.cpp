// A client process killed with SIGKILL in the middle of a burst of pushes, or
// while pushes wait for the server to describe their group: started again on
// the same data root, every message it had acknowledged is in the store once
// the history pull after login has run.

#include "tests/services/support/ServiceFixture.h"

#include "model/store/LocalSchema.h"

#include "tests/support/WaitLimit.h"
#include <set>
#include <sqlite3.h>

namespace {

class KillDuringBurstTest : public ServiceFixture
{
protected:
    // The ids of a conversation's messages the database file holds (read from
    // the file: the client process is its writer).
    std::set<QString> idsInFile(const std::wstring& conversationId)
    {
        std::set<QString> ids;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(accountDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            const QByteArray sql = ("select mesSvrId from " + LocalSchema::chatTableName(conversationId)).toUtf8();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    ids.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return ids;
    }
};

TEST_F(KillDuringBurstTest, EveryAcknowledgedMessageIsStoredAfterTheRestart)
{
    QProcess client;
    ASSERT_TRUE(startClientProcess(client));
    ASSERT_TRUE(waitSent("ready", 1, 30000));

    const int count = 1000;
    const qint64 firstTime = 1700000000000;
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", count}, {"prefix", "K"}, {"outbox", true},
        {"envelope", QJsonObject{{"type", "message"}, {"action", "request"},
                         {"data", textFrom("x", "u20", "burst", firstTime)}}}}));
    QJsonObject outbox;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        msgPeer.command(QJsonObject{{"cmd", "outbox"}}, &outbox);
        return outbox.value("acked").toInt() >= 200;
    }, velta_test::waitLimitMs(30000)));
    client.kill(); // SIGKILL
    ASSERT_TRUE(client.waitForFinished(velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "outbox"}, {"ids", true}}, &outbox));
    std::set<QString> acked;
    for (const QJsonValue& id : outbox.value("ackedIds").toArray())
        acked.insert(id.toString());
    ASSERT_GE(acked.size(), 200u);

    // The server's history of the conversation: the whole burst, newest first.
    QJsonArray history;
    for (int i = count - 1; i >= 0; --i)
        history.append(textFrom("K" + QString::number(i), "u20", "burst", firstTime + i));
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u20", ok(QJsonObject{{"list", history}})}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"lastMessage", history.first()}, {"unread", count},
                                    {"top", false}, {"disturb", 1}, {"biz", ""}}}}})));

    // The killed client's "ready" was the first.
    ASSERT_TRUE(loginAndSettle(false));
    ASSERT_TRUE(waitSent("ready", 2, 60000));
    std::set<QString> stored;
    for (const CMessage& message : this->stored(L"u20"))
        stored.insert(QString::fromStdWString(message.id));
    for (const QString& id : acked)
        EXPECT_TRUE(stored.count(id)) << id.toStdString();
    EXPECT_EQ(stored.size(), static_cast<size_t>(count));
}

// A push of a group the store does not show the user in waits for the
// server's answer about the group; the client is killed before it comes,
// after a later push of another conversation was stored. That later push
// must not have moved the recent list's last time past the held one: the
// next login's pull starts below it and brings it.
TEST_F(KillDuringBurstTest, APushHeldForItsGroupIsPulledAfterAKill)
{
    // No answer about the group (the peer stays silent) before the kill.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "queryGroup"}, {"reply", QJsonValue()}}));
    QProcess client;
    ASSERT_TRUE(startClientProcess(client));
    ASSERT_TRUE(waitSent("ready", 1, 30000));

    QJsonObject held = textFrom("G-1", "u2", "held", 5000, "group");
    held.insert("groupId", "gnew");
    held.insert("groupName", "GNEW");
    ASSERT_TRUE(pushMessage(held));
    ASSERT_TRUE(waitSent("queryGroup", 1, 30000));
    // Two batches of another conversation, one after the other: once the
    // second is stored, the first has moved the last time as far as it may.
    for (const QString id : {"U-1", "U-2"}) {
        ASSERT_TRUE(pushMessage(textFrom(id, "u3", "later", id == "U-1" ? 6000 : 6001)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return idsInFile(L"u3").count(id) > 0; }, velta_test::waitLimitMs(30000)));
    }
    client.kill(); // SIGKILL
    ASSERT_TRUE(client.waitForFinished(velta_test::waitLimitMs(10000)));
    EXPECT_EQ(idsInFile(L"gnew"), std::set<QString>());

    const QJsonArray history{held};
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:gnew",
        QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list",
            QJsonArray{
                QJsonObject{{"lastMessage", held}, {"unread", 1}, {"top", false}, {"disturb", 1}, {"biz", ""}}}}})));
    ASSERT_TRUE(loginAndSettle(false));
    ASSERT_TRUE(waitSent("ready", 2, 60000));
    // The killed client's list was the first; this login's asks from below
    // the held push.
    const QList<QJsonObject> lists = sent("listLastContact");
    ASSERT_EQ(lists.size(), 2);
    EXPECT_LT(lists.last().value("data").toObject().value("fromTime").toDouble(), 5000.0);
    EXPECT_TRUE(waitStored(L"gnew", 1, 30000, SessionGroup));
}

} // namespace
