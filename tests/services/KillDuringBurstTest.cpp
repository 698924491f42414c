// A client process killed with SIGKILL in the middle of a burst of pushes:
// started again on the same data root, every message it had acknowledged is
// in the store once the history pull after login has run.

#include "tests/services/support/ServiceFixture.h"

#include <set>
#include "tests/support/WaitLimit.h"

namespace {

class KillDuringBurstTest : public ServiceFixture
{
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

} // namespace
