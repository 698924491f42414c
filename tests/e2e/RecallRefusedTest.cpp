// Two real clients on a local server that lets no message be recalled once
// sent ("--recall-limit 0", as a server whose time for recalling is over):
// demo1 recalls a text and is told why it failed, in a box; the text stays
// a text in both stores and in both open chat windows, and no notice takes
// its place anywhere. The pictures go to e2e/recall_refused/ in the build
// folder.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

namespace {

QString outPath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("recall_refused"), name);
}

QString chatText(E2eClient& client, const QString& name)
{
    const QString file = outPath(name);
    if (!client.run(QStringLiteral("chattext ") + file).isEmpty())
        return QString();
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

class RecallRefusedTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false, {QStringLiteral("--recall-limit"), QStringLiteral("0")}); }
    static void TearDownTestSuite() { stopBoth(); }
};

TEST_F(RecallRefusedTest, ARefusedRecallIsToldAndTheTextStaysOnBothSides)
{
    const QString text = QStringLiteral("这条消息发出去就撤不回了");
    E2eClient::Row sentRow, receivedRow;
    ASSERT_NO_FATAL_FAILURE(sendTextFromDemo1(text, &sentRow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text, &receivedRow); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();

    ASSERT_EQ(demo1->run(QStringLiteral("contextmenu message ") + sentRow.id), QString());
    QString said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (said = demo1->run(QStringLiteral("menu 撤回"))).isEmpty(); }, velta_test::waitLimitMs(10000)))
        << said.toStdString();
    const QString reason = QStringLiteral("撤回消息失败,消息已超过可撤回的时间，不能撤回");
    QString boxes;
    ASSERT_TRUE(waitForCommandText(*demo1, QStringLiteral("boxtext"), outPath(QStringLiteral("demo1_boxes.txt")),
        {QStringLiteral("撤回消息失败"), reason}, &boxes))
        << boxes.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("boxshot ") + outPath(QStringLiteral("demo1_recall_refused.png"))
                  + QStringLiteral(" 不能撤回")),
        QString());
    ASSERT_EQ(demo1->run(QStringLiteral("boxok 不能撤回")), QString());

    // Nothing was recalled: the text is still a text on both sides, and no
    // notice is stored or shown.
    const auto keptAsText = [&](E2eClient& client, const QString& table) {
        E2eClient::Row row;
        return client.findRow(text, &row) && row.type == 2
            && client.column(QStringLiteral("select mesSvrId from %1 where type=10").arg(table)).isEmpty();
    };
    EXPECT_TRUE(keptAsText(*demo1, sentRow.table)) << demo1->dumpRows().toStdString();
    EXPECT_TRUE(keptAsText(*demo2, receivedRow.table)) << demo2->dumpRows().toStdString();
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        const QString shown = chatText(
            *client, client == demo1.get() ? QStringLiteral("demo1_chat.txt") : QStringLiteral("demo2_chat.txt"));
        EXPECT_TRUE(shown.contains(text)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("已撤回一条消息"))) << shown.toStdString();
    }
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + outPath(QStringLiteral("demo1_chat_after.png"))), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + outPath(QStringLiteral("demo2_chat_after.png"))), QString());
}

} // namespace
