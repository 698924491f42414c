// Two real clients (and a third person who logs in later) on the local
// server, each scenario checked on both sides, in what is stored and in what
// the windows show:
// - a box opened by a notice (the sent friend request's confirmation, the
//   main window's own box) holds no message back: texts keep arriving in the
//   open chat window, in the conversation list and in the main window's
//   unread badge while it is open, and the person asked, who was away,
//   finds the request at the next login;
// - a burn-after-reading text: once its countdown ends, the viewer with the
//   text is gone, and the row with it, on the receiver's side and in both
//   stores; also for one sent while the receiver was away, read after its
//   next login.
// The pictures go to e2e/notices/ in the build folder.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString kDemo1 = QStringLiteral("u014");  // 朱明
const QString kDemo2 = QStringLiteral("u015");  // 高超
const QString kGroup = QStringLiteral("g-launch");  // both demo accounts are members
const QString kStranger = QStringLiteral("林秀英");  // not demo1's friend; logs in later

QString picturePath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("notices"), name);
}

class NoticesTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false); }
    static void TearDownTestSuite() { stopBoth(); }

    // What the client's command wrote to its file, once the command worked.
    static QString textOf(E2eClient& client, const QString& command, const QString& name)
    {
        return commandText(client, command, picturePath(name));
    }

    // Waits until what the command writes holds every text and none of the absent ones.
    static bool waitForText(E2eClient& client, const QString& command, const QString& name, const QStringList& texts,
                            QString* seen, const QStringList& absent = {})
    {
        return waitForCommandText(client, command, picturePath(name), texts, seen, absent);
    }

    // demo2 sends demo1 a burn-after-reading text.
    static void sendBurnt(const QString& secret)
    {
        ASSERT_EQ(demo2->run(QStringLiteral("open %1 0").arg(kDemo1)).toStdString(), "");
        ASSERT_EQ(demo2->run(QStringLiteral("click chat btnBurn")).toStdString(), "");
        send(*demo2, kDemo1, 0, secret);
        ASSERT_EQ(demo2->run(QStringLiteral("click chat btnBurn")).toStdString(), "");
    }

    // demo1 opens the burn text in its viewer; the countdown runs, and when
    // it ends the viewer goes with the row, on both sides and in both stores.
    static void readOnceAndGone(const QString& secret, const QString& prefix)
    {
        const auto name = [&prefix](const char* what) { return prefix + QLatin1String(what); };
        E2eClient::Row stored;
        ASSERT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(secret, &stored); }, velta_test::waitLimitMs(30000)))
            << demo1->dumpRows().toStdString();
        ASSERT_EQ(demo1->run(QStringLiteral("open %1 0").arg(kDemo2)).toStdString(), "");
        QString seen;
        ASSERT_TRUE(waitForText(*demo1, QStringLiteral("chattext"), name("_before.txt"), {stored.id}, &seen))
            << seen.toStdString();
        ASSERT_EQ(demo1->run(QStringLiteral("invoke chat onItemClicked ") + stored.id).toStdString(), "");
        ASSERT_EQ(demo1->run(QStringLiteral("waitwin CShowBurnMsgWin ") + picturePath(name("_viewer.png")))
                      .toStdString(),
                  "");
        EXPECT_EQ(demo1->run(QStringLiteral("gonewin CShowBurnMsgWin")).toStdString(), "");
        EXPECT_TRUE(waitForText(*demo1, QStringLiteral("chattext"), name("_after.txt"), {}, &seen, {stored.id, secret}))
            << seen.toStdString();
        EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + picturePath(name("_demo1_after.png"))).toStdString(), "");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !demo1->findRow(secret); }, velta_test::waitLimitMs(30000)))
            << demo1->dumpRows().toStdString();

        // The sender's copy counted down in its open window and is gone too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !demo2->findRow(secret); }, velta_test::waitLimitMs(30000)))
            << demo2->dumpRows().toStdString();
        EXPECT_TRUE(waitForText(*demo2, QStringLiteral("chattext"), name("_sender.txt"), {}, &seen, {secret}))
            << seen.toStdString();
    }

    static void send(E2eClient& client, const QString& conversation, int kind, const QString& text)
    {
        for (const QString& line : {QStringLiteral("open %1 %2").arg(conversation).arg(kind),
                 QStringLiteral("text ") + text, QStringLiteral("send")})
            ASSERT_EQ(client.run(line).toStdString(), "") << line.toStdString();
    }
};

} // namespace

TEST_F(NoticesTest, ABoxOpenedByANoticeHoldsNoMessageBack)
{
    const QString toPerson1 = QStringLiteral("框开着的时候发来的第一条");
    const QString toPerson2 = QStringLiteral("框开着的时候发来的第二条");
    const QString toGroup = QStringLiteral("框开着的时候群里的消息");
    ASSERT_EQ(demo1->run(QStringLiteral("open %1 0").arg(kDemo2)).toStdString(), "");

    // The main window's unread badge before anything arrives.
    const auto badgeCount = [&](const char* name) {
        const QString badge = textOf(*demo1, QStringLiteral("badgetext"), name);
        return badge.contains(QStringLiteral("| shown")) ? badge.section(QLatin1Char(' '), 1, 1).toInt() : 0;
    };
    const int badgeBefore = badgeCount("badge_before.txt");

    // demo1 asks 林秀英 to be a friend; the server's answer comes as a
    // notice, and the main window tells it in a box.
    ASSERT_EQ(demo1->run(QStringLiteral("search ") + kStranger).toStdString(), "");
    for (const QString& line : {QStringLiteral("contextmenu search 1"), QStringLiteral("menu 加为好友")})
        ASSERT_EQ(demo1->run(line).toStdString(), "") << line.toStdString();
    ASSERT_EQ(demo1->run(QStringLiteral("waitwin CAddNewFriendWin ") + picturePath("add_friend.png")).toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("click CAddNewFriendWin 发送验证")).toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("waitwin CMessageBox %1 好友请求已发送").arg(picturePath("friend_request_sent.png")))
                  .toStdString(),
              "");
    const QString box = QStringLiteral("box: 添加好友 | 好友请求已发送，等待对方确认");
    ASSERT_TRUE(textOf(*demo1, QStringLiteral("boxtext"), "box.txt").contains(box))
        << textOf(*demo1, QStringLiteral("boxtext"), "box.txt").toStdString();

    // While the box is open, demo2 writes to demo1 and to the group.
    send(*demo2, kDemo1, 0, toPerson1);
    send(*demo2, kDemo1, 0, toPerson2);
    send(*demo2, kGroup, 1, toGroup);
    for (const QString& text : {toPerson1, toPerson2, toGroup})
        EXPECT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(text); }, velta_test::waitLimitMs(30000)))
            << text.toStdString() << demo1->dumpRows().toStdString();

    // demo1's open chat window shows both texts, and its conversation list
    // the group's text with its unread count, the box still open.
    QString seen;
    EXPECT_TRUE(waitForText(*demo1, QStringLiteral("chattext"), "chat_while_box.txt", {toPerson1, toPerson2}, &seen))
        << seen.toStdString();
    EXPECT_TRUE(waitForText(*demo1, QStringLiteral("listtext"), "list_while_box.txt",
                            {QStringLiteral("row: %1 | ").arg(kGroup), toGroup}, &seen))
        << seen.toStdString();
    const QString groupRow = seen.mid(seen.indexOf(QStringLiteral("row: %1 | ").arg(kGroup))).section('\n', 0, 0);
    EXPECT_TRUE(groupRow.contains(toGroup) && !groupRow.endsWith(QStringLiteral("| 0"))) << groupRow.toStdString();
    // The box is the main window's own, and the main window's badge counts
    // the group's text all the same.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return badgeCount("badge_while_box.txt") > badgeBefore; }, velta_test::waitLimitMs(30000)))
        << "before " << badgeBefore << ", now "
        << textOf(*demo1, QStringLiteral("badgetext"), "badge_while_box.txt").toStdString();
    EXPECT_TRUE(textOf(*demo1, QStringLiteral("boxtext"), "box_after.txt").contains(box)) << "the box was closed";
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + picturePath("demo1_main_while_box.png")).toStdString(), "");
    // A path with a space, as under a build folder whose name has one.
    EXPECT_EQ(demo1->run(QStringLiteral("boxshot %1 好友请求已发送").arg(picturePath("demo1 box.png"))).toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("boxok 好友请求已发送")).toStdString(), "");
    EXPECT_EQ(textOf(*demo1, QStringLiteral("boxtext"), "box_closed.txt").trimmed().toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("search")).toStdString(), "");

    // 林秀英 was away: at the login the request is there, and accepting it
    // is confirmed by the server.
    E2eClient third(QStringLiteral("lin"), server->httpsPort(), server->caFile());
    ASSERT_EQ(third.startToMainWindow(QStringLiteral("lin.xiuying"), QStringLiteral("velta016")).toStdString(), "");
    for (const QString& line : {QStringLiteral("page 1"), QStringLiteral("entry NewFriend")})
        ASSERT_EQ(third.run(line).toStdString(), "") << line.toStdString();
    EXPECT_TRUE(waitForText(third, QStringLiteral("booktext"), "lin_requests.txt", {QStringLiteral("朱明")}, &seen))
        << seen.toStdString();
    ASSERT_EQ(third.run(QStringLiteral("acceptfriend")).toStdString(), "");
    EXPECT_EQ(third.run(QStringLiteral("waitbutton main 已验证")).toStdString(), "");
    EXPECT_EQ(third.run(QStringLiteral("shot ") + picturePath("lin_request_accepted.png")).toStdString(), "");
    EXPECT_TRUE(third.stop());
}

TEST_F(NoticesTest, ABurntTextLeavesNoViewerOpen)
{
    const QString secret = QStringLiteral("只给你看一次的口令");
    sendBurnt(secret);
    readOnceAndGone(secret, QStringLiteral("burn"));
}

// demo1 is away while demo2 sends it a burn-after-reading text: it waits for
// demo1's next login, and goes the same way once read.
TEST_F(NoticesTest, ABurntTextSentWhileTheReceiverWasAwayGoesOnceRead)
{
    const QString secret = QStringLiteral("你不在的时候留下的口令");
    ASSERT_TRUE(demo1->stop());
    sendBurnt(secret);
    EXPECT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(secret); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    ASSERT_EQ(demo1->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    readOnceAndGone(secret, QStringLiteral("burn_away"));
}
