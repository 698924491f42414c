// Shared actions between two real clients (demo1 朱明 and demo2 高超) on the
// local server, each checked on both sides, in the stored rows (ZU.db read
// through a read-only connection) and in what the windows show, also for the
// one who was away: a group disbanded while a member was offline leaves
// that member's group page and store at the next login, and its
// conversation once the member opened it and was told; the group card and the
// group settings list the owner and administrators apart from the members,
// and an administrator may remove a file another member shared; the owner
// and an administrator each see their own rights, and a refusal says why,
// also in settings left open while the owner changes the role; a group that
// goes while its window is open says so there, also when the removal's push
// names no one; an invitation
// waits for a third person who was away; people are found by name, full pinyin and initials in every search; a new
// avatar shows everywhere on both clients and after a new login, and a
// failed upload says so; a picture whose upload failed, sent again, reaches
// the other side and stays with its sender; member changes the server pushes
// of a group demo1 is not in, signed in or before the group list answers,
// leave nothing in demo1's store or windows. Pictures go to e2e/shared/ in
// the build folder.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const QString kDemo1 = QStringLiteral("u014"); // 朱明
const QString kDemo2 = QStringLiteral("u015"); // 高超
const QString kLaunch = QStringLiteral("g-launch"); // owner 朱明, administrator 高超, members 宋欣, 郑浩, 王伟

QString shotPath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("shared"), name);
}

// Runs a line that writes a listing to a file until the listing passes the
// check; the last listing goes to shown.
bool waitForListing(E2eClient& client, const QString& line, const QString& file,
    const std::function<bool(const QString&)>& check, QString* shown, int timeoutMs = 60000)
{
    return QTest::qWaitFor(
        [&] {
            if (!client.run(line.arg(file)).isEmpty())
                return false;
            *shown = readText(file);
            return check(*shown);
        },
        velta_test::waitLimitMs(timeoutMs));
}

bool hasAll(const QString& text, const QStringList& wanted)
{
    for (const QString& one : wanted) {
        if (!text.contains(one))
            return false;
    }
    return true;
}

bool hasNone(const QString& text, const QStringList& unwanted)
{
    for (const QString& one : unwanted) {
        if (text.contains(one))
            return false;
    }
    return true;
}

// A plain square of one colour, as a person's photo.
bool drawSquare(const QString& path, const QColor& colour)
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// The lines of the client's logs that hold the text (to tell why a wait failed).
QString logLines(const E2eClient& client, const QString& text)
{
    QStringList found;
    QDirIterator it(client.dataRoot(), {QStringLiteral("*.log"), QStringLiteral("*.txt")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QStringLiteral("/log/")))
            continue;
        for (const QString& line : readText(path).split(QLatin1Char('\n'))) {
            if (line.contains(text))
                found << line;
        }
    }
    return found.join(QLatin1Char('\n'));
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// The colour of the middle of the avatar file the client keeps for the user.
QColor storedAvatar(const E2eClient& client, const QString& userId)
{
    QDirIterator it(client.dataRoot(), {userId + QStringLiteral(".jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QStringLiteral("/photo/")))
            continue;
        const QImage image(path);
        if (!image.isNull())
            return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    return QColor();
}

// Whether most of the pictured area (a window's picture) has the colour.
bool mostlyOf(const QString& picture, const QRect& area, const QColor& colour)
{
    const QImage image(picture);
    if (image.isNull() || !image.rect().contains(area))
        return false;
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            matching += near(image.pixelColor(x, y), colour) ? 1 : 0;
    }
    return matching * 2 > area.width() * area.height();
}

class SharedActionsTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false, {QStringLiteral("--control-stdin")}); }
    static void TearDownTestSuite() { stopBoth(); }

    static void restart(E2eClient& client, const QString& login)
    {
        ASSERT_EQ(client.startToMainWindow(login, login + QStringLiteral("pass")).toStdString(), "");
    }

    // demo1 makes a group with demo2 and 宋欣: its id once demo1 stores it,
    // empty when it did not.
    static QString demo1CreatesGroup(const QString& name)
    {
        if (!demo1->run(QStringLiteral("creategroup %1 %2,u022").arg(name, kDemo2)).isEmpty())
            return QString();
        QString groupId;
        const bool stored = QTest::qWaitFor(
            [&] {
                groupId = demo1->column(QStringLiteral("select id from Groups where name=?"), name).value(0);
                return !groupId.isEmpty();
            },
            velta_test::waitLimitMs(60000));
        return stored ? groupId : QString();
    }

    // The group settings window's listing passes: every wanted line shows
    // and none of the unwanted.
    static bool settingsShow(E2eClient& client, const QString& file, const QStringList& wanted,
        const QStringList& unwanted, QString* shown)
    {
        return waitForListing(client, QStringLiteral("rowstext CGroupSettingsBox %1"), shotPath(file),
            [&](const QString& listing) { return hasAll(listing, wanted) && hasNone(listing, unwanted); }, shown);
    }

    // A message box saying the text shows; its picture is taken and it is
    // answered with OK.
    static bool boxSays(E2eClient& client, const QString& text, const QString& picture, QString* shown)
    {
        const bool said = waitForListing(client, QStringLiteral("boxtext %1"), shotPath(picture + QStringLiteral(".txt")),
            [&](const QString& listing) { return listing.contains(text); }, shown);
        EXPECT_EQ(client.run(QStringLiteral("boxshot %1 %2").arg(shotPath(picture + QStringLiteral(".png")), text)), QString());
        EXPECT_EQ(client.run(QStringLiteral("boxok ") + text), QString());
        return said;
    }

    // The conversation page's badge shows the sum of the unread counts of
    // the rows the list shows (hidden at none).
    static bool badgeIsTheRowsSum(E2eClient& client, const QString& file, QString* shown)
    {
        return QTest::qWaitFor(
            [&] {
                const QString rows = shotPath(file + QStringLiteral("_rows.txt"));
                const QString badge = shotPath(file + QStringLiteral("_badge.txt"));
                if (!client.run(QStringLiteral("listtext ") + rows).isEmpty()
                    || !client.run(QStringLiteral("badgetext ") + badge).isEmpty())
                    return false;
                QFile rowsFile(rows);
                QFile badgeFile(badge);
                if (!rowsFile.open(QIODevice::ReadOnly) || !badgeFile.open(QIODevice::ReadOnly))
                    return false;
                const QString listing = QString::fromUtf8(rowsFile.readAll());
                const QString said = QString::fromUtf8(badgeFile.readAll()).trimmed();
                int sum = 0;
                for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    sum += line.mid(line.lastIndexOf(QStringLiteral(" | ")) + 3).toInt();
                *shown = listing + said;
                return sum == 0 ? said.endsWith(QStringLiteral("| hidden"))
                                : said == QStringLiteral("badge: %1 | shown").arg(sum);
            },
            velta_test::waitLimitMs(60000));
    }

    // The conversations of the client's recent list as stored.
    static QString storedSessions(const E2eClient& client)
    {
        return client.column(QStringLiteral("select _content from Sessions")).join(QLatin1Char('\n'));
    }

    // demo1 picks the picture as its new avatar: personal settings, 编辑头像,
    // the picture loaded as 本地图片 loads it, 保存.
    static void changeAvatar(const QString& picture)
    {
        for (const QString& line : {QStringLiteral("invoke main onMyHeadBtnClicked me"),
                 QStringLiteral("waitwin CPersonalSettingsWin %1").arg(shotPath(QStringLiteral("personal_settings.png"))),
                 QStringLiteral("invoke CPersonalSettingsWin onBtnSetHead"),
                 QStringLiteral("waitwin CSetAvatarEx %1").arg(shotPath(QStringLiteral("avatar_editor_empty.png"))),
                 QStringLiteral("invoke CSetAvatarEx loadPicture ") + picture,
                 QStringLiteral("waitwin CSetAvatarEx %1").arg(shotPath(QStringLiteral("avatar_editor.png"))),
                 QStringLiteral("click CSetAvatarEx 保存")})
            ASSERT_EQ(demo1->run(line).toStdString(), "") << line.toStdString();
    }

    // demo2's client is closed, and demo1 picks a picture of the colour as
    // its new avatar: demo1 keeps it and shows it.
    static void changeAvatarWhileDemo2IsAway(const QString& picture, const QColor& colour, const QString& listing)
    {
        ASSERT_TRUE(demo2->stop());
        ASSERT_TRUE(drawSquare(picture, colour));
        changeAvatar(picture);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return near(storedAvatar(*demo1, kDemo1), colour); }, velta_test::waitLimitMs(60000)))
            << storedAvatar(*demo1, kDemo1).name().toStdString();
        QString shown;
        EXPECT_TRUE(avatarsShow(*demo1, kDemo1, colour, &shown, listing)) << shown.toStdString();
        EXPECT_EQ(demo1->run(QStringLiteral("closewin CPersonalSettingsWin")), QString());
    }

    // Every shown avatar of the user on the client has the colour (at least one shows).
    static bool avatarsShow(E2eClient& client, const QString& userId, const QColor& colour, QString* shown,
        const QString& file)
    {
        return waitForListing(client, QStringLiteral("heads ") + userId + QStringLiteral(" %1"), shotPath(file),
            [&](const QString& text) {
                const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (lines.isEmpty())
                    return false;
                for (const QString& line : lines) {
                    if (!near(QColor(line.section(QLatin1Char(' '), -1)), colour))
                        return false;
                }
                return true;
            },
            shown);
    }
};

// A group demo1 made and demo2 chatted in is disbanded while demo2's client
// is closed, after one more message: at demo2's next login the group is
// gone from the group page and the stored groups, and its conversation is
// still listed, the badge the sum of what the rows show unread. Opened, the
// server's answer tells demo2 the group is gone, in a box and in the chat
// window; the row goes once demo2 leaves it, and its message stays stored.
TEST_F(SharedActionsTest, AGroupDisbandedWhileAMemberWasAwayIsToldWhenOpened)
{
    const QString name = QStringLiteral("临时项目组");
    const QString text = QStringLiteral("临时项目组的第一条消息");
    const QString groupId = demo1CreatesGroup(name);
    ASSERT_FALSE(groupId.isEmpty());
    for (const QString& line : {QStringLiteral("open %1 1").arg(groupId), QStringLiteral("text ") + text,
             QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();

    // demo2 has the group: its message stored, its conversation listed and shown.
    E2eClient::Row received;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text, &received); }, velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return storedSessions(*demo2).contains(groupId); }, velta_test::waitLimitMs(60000)))
        << storedSessions(*demo2).toStdString();
    ASSERT_EQ(demo2->run(QStringLiteral("page 0")), QString());
    QString shown;
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("booktext %1"), shotPath(QStringLiteral("demo2_before_disband.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("list: ") + name); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_before_disband.png"))), QString());

    // demo2 closes its client; demo1 writes once more and disbands the group.
    ASSERT_TRUE(demo2->stop());
    for (const QString& line : {QStringLiteral("text 解散前的最后一句"), QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    ASSERT_EQ(demo1->run(QStringLiteral("disband ") + groupId), QString());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return demo1->column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty()
                && !storedSessions(*demo1).contains(groupId);
        },
        velta_test::waitLimitMs(60000)))
        << storedSessions(*demo1).toStdString();

    // demo2 logs in again: the group leaves its store and its group page;
    // the conversation stays listed, and the badge counts what the rows show.
    restart(*demo2, QStringLiteral("demo2"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return demo2->column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty(); },
        velta_test::waitLimitMs(60000)))
        << logLines(*demo2, QStringLiteral("群组")).toStdString();
    ASSERT_EQ(demo2->run(QStringLiteral("page 0")), QString());
    const QString row = QStringLiteral("row: ") + groupId + QStringLiteral(" |");
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("listtext %1"), shotPath(QStringLiteral("demo2_after_disband_rows.txt")),
        [&](const QString& listing) { return listing.contains(row); }, &shown))
        << shown.toStdString();
    EXPECT_TRUE(badgeIsTheRowsSum(*demo2, QStringLiteral("demo2_after_disband"), &shown)) << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_after_disband.png"))), QString());
    for (const QString& line : {QStringLiteral("page 1"), QStringLiteral("entry GroupList")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("booktext %1"), shotPath(QStringLiteral("demo2_groups_after.txt")),
        [&](const QString& listing) {
            return !listing.contains(name) && listing.contains(QStringLiteral("list: 新版本发布"));
        },
        &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_groups_after_disband.png"))), QString());

    // Opened, the conversation says what became of the group.
    for (const QString& line : {QStringLiteral("page 0"), QStringLiteral("open %1 1").arg(groupId)})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(boxSays(*demo2, QStringLiteral("该群聊不存在或已解散"), QStringLiteral("demo2_told_disbanded"), &shown))
        << shown.toStdString();
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_told_disbanded_chat.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("line: 该群聊已解散，或你已被移出该群聊")); },
        &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_told_disbanded_chat.png"))), QString());
    // Left, it goes from the list and the store.
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("listtext %1"), shotPath(QStringLiteral("demo2_left_disbanded.txt")),
        [&](const QString& listing) { return !listing.contains(row) && listing.contains(QStringLiteral("row: ") + kLaunch); },
        &shown))
        << shown.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !storedSessions(*demo2).contains(groupId); }, velta_test::waitLimitMs(60000)))
        << storedSessions(*demo2).toStdString();
    EXPECT_TRUE(badgeIsTheRowsSum(*demo2, QStringLiteral("demo2_left_disbanded"), &shown)) << shown.toStdString();
    EXPECT_TRUE(demo2->findRow(text)) << demo2->dumpRows().toStdString();
}

// demo2 typed something in a group and went to another conversation (the
// group's row shows the draft) when demo1 disbands the group: the row stays,
// with the draft, through other conversations chosen. Chosen, its window
// says the group is gone; left, the row goes and stays gone through the
// chat window closed and the next login.
TEST_F(SharedActionsTest, ADisbandedGroupsRowStaysUntilItsWindowSaysSo)
{
    const QString name = QStringLiteral("草稿里的小组");
    const QString hello = QStringLiteral("草稿里的小组开张了");
    const QString typed = QStringLiteral("写了一半的话");
    const QString groupId = demo1CreatesGroup(name);
    ASSERT_FALSE(groupId.isEmpty());
    for (const QString& line : {QStringLiteral("open %1 1").arg(groupId), QStringLiteral("text ") + hello,
             QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(hello); }, velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString();
    for (const QString& line : {QStringLiteral("page 0"), QStringLiteral("open %1 1").arg(groupId)})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    // The window has the group and its message before demo2 types and goes
    // to another conversation (updates that come later keep the draft).
    const QString row = QStringLiteral("row: ") + groupId + QStringLiteral(" |");
    QString shown;
    EXPECT_TRUE(waitForListing(
        *demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("draft_opened.txt")),
        [&](const QString& listing) {
            return hasAll(listing, {hello, QStringLiteral("members: 群成员(3)")});
        },
        &shown))
        << shown.toStdString();
    for (const QString& line : {QStringLiteral("text ") + typed, QStringLiteral("open %1 1").arg(kLaunch)})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("listtext %1"), shotPath(QStringLiteral("draft_before.txt")),
        [&](const QString& listing) { return listing.contains(row) && listing.contains(typed); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("draft_before.png"))), QString());

    ASSERT_EQ(demo1->run(QStringLiteral("disband ") + groupId), QString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return demo2->column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty(); },
        velta_test::waitLimitMs(60000)));
    // Not seen yet: the row stays, through another conversation chosen.
    for (const QString& line : {QStringLiteral("open %1 0").arg(kDemo1), QStringLiteral("open %1 1").arg(kLaunch)})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("listtext %1"), shotPath(QStringLiteral("draft_disbanded.txt")),
        [&](const QString& listing) { return listing.contains(row) && listing.contains(typed); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("draft_disbanded.png"))), QString());
    EXPECT_TRUE(storedSessions(*demo2).contains(groupId));
    // Chosen: its window says so.
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(groupId)), QString());
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("draft_seen.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("line: 该群聊已解散，或你已被移出该群聊")); },
        &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("draft_seen.png"))), QString());
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
    const auto gone = [&](const QString& file) {
        QString listing;
        const bool left = waitForListing(*demo2, QStringLiteral("listtext %1"), shotPath(file + QStringLiteral(".txt")),
            [&](const QString& text) { return !text.contains(row) && text.contains(QStringLiteral("row: ") + kLaunch); },
            &listing);
        EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(file + QStringLiteral(".png"))), QString());
        EXPECT_FALSE(storedSessions(*demo2).contains(groupId)) << file.toStdString();
        return left ? QString() : listing;
    };
    EXPECT_EQ(gone(QStringLiteral("draft_left")).toStdString(), "");
    // Another conversation and back: the one chosen before the group's.
    for (const QString& line : {QStringLiteral("open %1 0").arg(kDemo1), QStringLiteral("open %1 1").arg(kLaunch)})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_EQ(gone(QStringLiteral("draft_switched")).toStdString(), "");
    ASSERT_EQ(demo2->run(QStringLiteral("closewin CSessionWin")), QString());
    EXPECT_EQ(gone(QStringLiteral("draft_closed")).toStdString(), "");
    ASSERT_TRUE(demo2->stop());
    restart(*demo2, QStringLiteral("demo2"));
    ASSERT_EQ(demo2->run(QStringLiteral("page 0")), QString());
    EXPECT_EQ(gone(QStringLiteral("draft_restarted")).toStdString(), "");
}

// The group card of the address book and the group settings' pages list
// the owner and the administrator under "管理员" and the others under
// "群组成员", on the owner's client and on the administrator's.
TEST_F(SharedActionsTest, GroupDetailsListTheAdministratorsApartFromTheMembers)
{
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        const QString who = client == demo1.get() ? QStringLiteral("demo1") : QStringLiteral("demo2");
        for (const QString& line : {QStringLiteral("page 1"), QStringLiteral("entry GroupList"),
                 QStringLiteral("clickrow main ") + kLaunch})
            ASSERT_EQ(client->run(line), QString()) << line.toStdString();
        QString shown;
        EXPECT_TRUE(waitForListing(*client, QStringLiteral("rowstext main %1"), shotPath(who + QStringLiteral("_group_card.txt")),
            [](const QString& listing) {
                return hasAll(listing, {QStringLiteral("label: 朱明,高超"), QStringLiteral("label: 宋欣,郑浩,王伟")});
            },
            &shown))
            << shown.toStdString();
        EXPECT_EQ(client->run(QStringLiteral("shot ") + shotPath(who + QStringLiteral("_group_card.png"))), QString());
        ASSERT_EQ(client->run(QStringLiteral("page 0")), QString());

        for (const QString& line : {QStringLiteral("open %1 1 split").arg(kLaunch),
                 QStringLiteral("invoke chat onTitleClicked 0"),
                 QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(who + QStringLiteral("_group_settings.png"))),
                 QStringLiteral("invoke CGroupSettingsBox onShowAdmins")})
            ASSERT_EQ(client->run(line), QString()) << line.toStdString();
        EXPECT_TRUE(waitForListing(*client, QStringLiteral("rowstext CGroupSettingsBox %1"),
            shotPath(who + QStringLiteral("_group_admins.txt")),
            [](const QString& listing) {
                return hasAll(listing, {QStringLiteral("row: u014 | 朱明"), QStringLiteral("row: u015 | 高超")})
                    && hasNone(listing, {QStringLiteral("row: u022"), QStringLiteral("row: u023"), QStringLiteral("row: u001")});
            },
            &shown))
            << shown.toStdString();
        EXPECT_EQ(client->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(who + QStringLiteral("_group_admins.png")))),
            QString());
        ASSERT_EQ(client->run(QStringLiteral("invoke CGroupSettingsBox onShowMembers")), QString());
        EXPECT_TRUE(waitForListing(*client, QStringLiteral("rowstext CGroupSettingsBox %1"),
            shotPath(who + QStringLiteral("_group_members.txt")),
            [](const QString& listing) {
                return hasAll(listing, {QStringLiteral("row: u014 | 朱明"), QStringLiteral("row: u015 | 高超"),
                    QStringLiteral("row: u022 | 宋欣"), QStringLiteral("row: u023 | 郑浩"), QStringLiteral("row: u001 | 王伟")});
            },
            &shown))
            << shown.toStdString();
        // The administrator picker offers only the ordinary members.
        ASSERT_EQ(client->run(QStringLiteral("invoke CGroupSettingsBox onShowAdmins")), QString());
        if (client == demo1.get()) {
            ASSERT_EQ(client->run(QStringLiteral("invoke CGroupSettingsBox onAddbtn")), QString());
            EXPECT_TRUE(waitForListing(*client, QStringLiteral("rowstext CSelGroupAdminsWin %1"),
                shotPath(QStringLiteral("demo1_admin_picker.txt")),
                [](const QString& listing) {
                    return hasAll(listing, {QStringLiteral("row: u022 | 宋欣"), QStringLiteral("row: u001 | 王伟")})
                        && hasNone(listing, {QStringLiteral("row: u014"), QStringLiteral("row: u015")});
                },
                &shown))
                << shown.toStdString();
            EXPECT_EQ(client->run(QStringLiteral("waitwin CSelGroupAdminsWin %1").arg(shotPath(QStringLiteral("demo1_admin_picker.png")))),
                QString());
            EXPECT_EQ(client->run(QStringLiteral("closewin CSelGroupAdminsWin")), QString());
        }
        EXPECT_EQ(client->run(QStringLiteral("closewin CGroupSettingsBox")), QString());
        EXPECT_EQ(client->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
    }
}

// The owner (demo1) and an administrator the owner named (demo2) each see
// what is theirs to do in 新版本发布's settings: dismissing, renaming and
// naming administrators are the owner's. What the server refuses is told in
// the window that asked, and nothing changes on either side.
TEST_F(SharedActionsTest, TheOwnerAndAnAdministratorSeeTheirOwnRightsAndARefusalSaysWhy)
{
    QString shown;
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        for (const QString& line : {QStringLiteral("open %1 1 split").arg(kLaunch), QStringLiteral("invoke chat onTitleClicked 0")})
            ASSERT_EQ(client->run(line), QString()) << line.toStdString();
    }

    // demo2: no 解散群组, the name as text only, no 添加/删除 among the administrators.
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_rights.txt"),
        {QStringLiteral("button: 退出群组"), QStringLiteral("readonly: 新版本发布")}, {QStringLiteral("button: 解散群组")}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("demo2_rights.png")))), QString());
    ASSERT_EQ(demo2->run(QStringLiteral("invoke CGroupSettingsBox onShowAdmins")), QString());
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_rights_admins.txt"), {QStringLiteral("row: u015 | 高超")},
        {QStringLiteral("button: 添加"), QStringLiteral("button: 删除")}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("demo2_rights_admins.png")))),
        QString());
    // demo2 manages the members, the ordinary ones only: "删除" shows on
    // their rows, not on the owner's or demo2's own.
    for (const QString& line : {QStringLiteral("invoke CGroupSettingsBox onShowMembers"),
             QStringLiteral("invoke CGroupSettingsBox onDelBtn")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_rights_members.txt"),
        {QStringLiteral("row: u022 | 宋欣 | 删除"), QStringLiteral("row: u023 | 郑浩 | 删除"), QStringLiteral("row: u001 | 王伟 | 删除"),
            QStringLiteral("row: u014 | 朱明"), QStringLiteral("row: u015 | 高超"), QStringLiteral("button: 添加"),
            QStringLiteral("button: 删除")},
        {QStringLiteral("row: u014 | 朱明 | 删除"), QStringLiteral("row: u015 | 高超 | 删除")}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("demo2_rights_members.png")))),
        QString());
    ASSERT_EQ(demo2->run(QStringLiteral("invoke CGroupSettingsBox onDelBtn")), QString());

    // demo1, the owner: 解散群组 and the administrators' 添加/删除; its own
    // 退出群组 is refused by the server, said in the settings, which stay open.
    EXPECT_TRUE(settingsShow(*demo1, QStringLiteral("demo1_rights.txt"),
        {QStringLiteral("button: 退出群组"), QStringLiteral("button: 解散群组")}, {QStringLiteral("readonly: ")}, &shown))
        << shown.toStdString();
    ASSERT_EQ(demo1->run(QStringLiteral("invoke CGroupSettingsBox onShowAdmins")), QString());
    EXPECT_TRUE(settingsShow(*demo1, QStringLiteral("demo1_rights_admins.txt"),
        {QStringLiteral("button: 添加"), QStringLiteral("button: 删除")}, {}, &shown))
        << shown.toStdString();
    for (const QString& line : {QStringLiteral("invoke CGroupSettingsBox onBackClick"), QStringLiteral("invoke CGroupSettingsBox onQuitGroup")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(boxSays(*demo1, QStringLiteral("是否退出群组"), QStringLiteral("demo1_quit_ask"), &shown)) << shown.toStdString();
    EXPECT_TRUE(boxSays(*demo1, QStringLiteral("群主不能退出群聊，请先解散群聊"), QStringLiteral("demo1_quit_refused"), &shown))
        << shown.toStdString();
    EXPECT_TRUE(settingsShow(*demo1, QStringLiteral("demo1_rights_after.txt"), {QStringLiteral("button: 解散群组")}, {}, &shown))
        << shown.toStdString();

    // Both still store the group with its owner and all five members.
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        const QString members = client->column(QStringLiteral("select members from Groups where id=?"), kLaunch).join(',');
        for (const QString& id : {QStringLiteral("u014"), QStringLiteral("u015"), QStringLiteral("u022"),
                 QStringLiteral("u023"), QStringLiteral("u001")})
            EXPECT_TRUE(members.contains(id)) << members.toStdString();
        EXPECT_EQ(client->run(QStringLiteral("closewin CGroupSettingsBox")), QString());
        EXPECT_EQ(client->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
    }
}

// A group goes while demo2 has its conversation open: disbanded by demo1
// (pushed), demo2 taken out of it by demo1 (pushed), or taken out while
// demo2's connection was down (the group list of its new login leaves the
// group out). demo2's window says so, shows no members, refuses to send and
// keeps what demo2 typed; the group leaves demo2's store. Invited back by
// demo1, demo2 sends what it typed from the same window and demo1 gets it.
TEST_F(SharedActionsTest, AGroupThatGoesWhileItsWindowIsOpenSaysSo)
{
    struct Case {
        QString name;
        std::function<bool(const QString& groupId)> act;
        bool removed; // demo1 took demo2 out and keeps the group
        bool invitedBack;
    };
    const Case cases[] = {
        {QStringLiteral("解散中的小组"),
            [](const QString& groupId) { return demo1->run(QStringLiteral("disband ") + groupId).isEmpty(); }, false,
            false},
        {QStringLiteral("调整中的小组"),
            [](const QString& groupId) {
                return demo1->run(QStringLiteral("members remove %1 %2").arg(groupId, kDemo2)).isEmpty();
            },
            true, true},
        // A server that tells who went only in words: the removal's push
        // names no members, and demo2's client asks for the group.
        {QStringLiteral("无名单的小组"),
            [](const QString& groupId) {
                return server->control(QJsonObject{{"cmd", "removalMembers"}, {"send", false}}).value(QStringLiteral("ok")).toBool()
                    && demo1->run(QStringLiteral("members remove %1 %2").arg(groupId, kDemo2)).isEmpty();
            },
            true, true},
        {QStringLiteral("断线时的小组"),
            [](const QString& groupId) {
                return server->control(QJsonObject{{"cmd", "leavegroup"}, {"user", kDemo2}, {"group", groupId}})
                           .value(QStringLiteral("removed")).toInt() == 1
                    && server->control(QJsonObject{{"cmd", "drop"}, {"user", kDemo2}})
                           .value(QStringLiteral("dropped")).toInt() > 0;
            },
            false, true},
    };
    // Removal pushes name their members again once the test ends, however it ends.
    struct NamedRemovals {
        ~NamedRemovals() { server->control(QJsonObject{{"cmd", "removalMembers"}, {"send", true}}); }
    } named;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString tag = QString::number(++n);
        const QString typed = QStringLiteral("还没发出的话") + tag;
        const QString groupId = demo1CreatesGroup(c.name);
        ASSERT_FALSE(groupId.isEmpty());
        // demo1 writes in it; demo2 gets the message, opens the group (its
        // window asks for it) and types something not sent yet.
        const QString hello = c.name + QStringLiteral("开始了");
        for (const QString& line : {QStringLiteral("open %1 1").arg(groupId), QStringLiteral("text ") + hello,
                 QStringLiteral("send")})
            ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(hello); }, velta_test::waitLimitMs(60000)))
            << demo2->dumpRows().toStdString();
        for (const QString& line : {QStringLiteral("open %1 1").arg(groupId), QStringLiteral("text ") + typed})
            ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !demo2->column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty(); },
            velta_test::waitLimitMs(60000)));

        ASSERT_TRUE(c.act(groupId));
        QString shown;
        EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_gone_%1.txt").arg(tag)),
            [&](const QString& listing) {
                return hasAll(listing, {QStringLiteral("line: 该群聊已解散，或你已被移出该群聊"), QStringLiteral("members: 群成员(0)")});
            },
            &shown))
            << shown.toStdString();
        ASSERT_EQ(demo2->run(QStringLiteral("send")), QString());
        EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_gone_send_%1.txt").arg(tag)),
            [&](const QString& listing) {
                return listing.contains(QStringLiteral("tip: 你已不在该群聊中，无法发送消息"))
                    && listing.contains(QStringLiteral("editor: ") + typed);
            },
            &shown))
            << shown.toStdString();
        EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_gone_%1.png").arg(tag))), QString());
        EXPECT_FALSE(demo2->findRow(typed)) << "nothing was stored to send";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return demo2->column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty(); },
            velta_test::waitLimitMs(60000)));
        // demo1 keeps the group it removed demo2 from, without demo2.
        if (c.removed) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QString members =
                        demo1->column(QStringLiteral("select members from Groups where id=?"), groupId).join(',');
                    return members.contains(QStringLiteral("u022")) && !members.contains(kDemo2);
                },
                velta_test::waitLimitMs(60000)));
        }
        if (c.invitedBack) {
            // demo1 invites demo2 again: demo2's window, still on screen,
            // lists the members and sends again.
            ASSERT_EQ(demo1->run(QStringLiteral("members add %1 %2").arg(groupId, kDemo2)), QString());
            EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_back_%1.txt").arg(tag)),
                [&](const QString& listing) { return listing.contains(QStringLiteral("members: 群成员(3)")); }, &shown))
                << shown.toStdString();
            ASSERT_EQ(demo2->run(QStringLiteral("send")), QString());
            EXPECT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(typed); }, velta_test::waitLimitMs(60000)))
                << demo1->dumpRows().toStdString();
            EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_back_send_%1.txt").arg(tag)),
                [&](const QString& listing) {
                    return listing.contains(QStringLiteral("editor: \n")) && !listing.contains(QStringLiteral("tip: 你已不在"));
                },
                &shown))
                << shown.toStdString();
            EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_back_%1.png").arg(tag))), QString());
            EXPECT_FALSE(demo2->column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty());
        }
        ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
    }
}

// demo2 has 新版本发布's settings open on the member page, deleting, when
// demo1 takes its administrator role: 添加, 删除 and every row's 删除 leave
// demo2's window at once. Named administrator again through demo1's picker,
// demo2 is offered them again in the same window.
TEST_F(SharedActionsTest, ARoleTheOwnerChangesShowsInTheOpenSettingsAtOnce)
{
    QString shown;
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        for (const QString& line : {QStringLiteral("open %1 1 split").arg(kLaunch), QStringLiteral("invoke chat onTitleClicked 0")})
            ASSERT_EQ(client->run(line), QString()) << line.toStdString();
    }
    for (const QString& line : {QStringLiteral("invoke CGroupSettingsBox onShowMembers"),
             QStringLiteral("invoke CGroupSettingsBox onDelBtn")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_role_before.txt"),
        {QStringLiteral("row: u022 | 宋欣 | 删除"), QStringLiteral("button: 添加"), QStringLiteral("button: 删除")}, {}, &shown))
        << shown.toStdString();

    // demo1 takes demo2 off its administrator list.
    for (const QString& line : {QStringLiteral("invoke CGroupSettingsBox onShowAdmins"),
             QStringLiteral("invoke CGroupSettingsBox onDelBtn"),
             QStringLiteral("invoke CGroupSettingsBox onItemDelClicked ") + kDemo2})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(boxSays(*demo1, QStringLiteral("是否要将高超移出管理员列表"), QStringLiteral("demo1_role_take"), &shown))
        << shown.toStdString();
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_role_taken.txt"),
        {QStringLiteral("row: u022 | 宋欣"), QStringLiteral("row: u015 | 高超")},
        {QStringLiteral("button: 添加"), QStringLiteral("button: 删除"), QStringLiteral("| 删除")}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("demo2_role_taken.png")))),
        QString());

    // demo1 names demo2 again.
    for (const QString& line : {QStringLiteral("invoke CGroupSettingsBox onDelBtn"),
             QStringLiteral("invoke CGroupSettingsBox onAddbtn"), QStringLiteral("clickrow CSelGroupAdminsWin ") + kDemo2,
             QStringLiteral("click CSelGroupAdminsWin 确定")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(settingsShow(*demo1, QStringLiteral("demo1_role_back.txt"), {QStringLiteral("row: u015 | 高超")}, {}, &shown))
        << shown.toStdString();
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_role_back.txt"),
        {QStringLiteral("button: 添加"), QStringLiteral("button: 删除")}, {}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("demo2_role_back.png")))),
        QString());
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        EXPECT_EQ(client->run(QStringLiteral("closewin CGroupSettingsBox")), QString());
        EXPECT_EQ(client->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
    }
}

// demo1 (the owner) shares a file with the group; demo2, an administrator
// but not its owner, is offered 删除 for it and removes it: it leaves
// demo2's list, and demo1's list when demo1 opens the group's files again.
TEST_F(SharedActionsTest, AGroupAdministratorRemovesAnotherMembersSharedFile)
{
    QTemporaryDir files;
    const QString name = QStringLiteral("季度计划.txt");
    ASSERT_TRUE(writeFile(files.filePath(name), QByteArray("quarter plan\n").repeated(100)));
    const auto listed = [&](E2eClient& client, const QString& file, bool present) {
        QString shown;
        const bool ok = waitForListing(client, QStringLiteral("sharetext %1"), shotPath(file),
            [&](const QString& listing) {
                return listing.contains(QStringLiteral("window: shown"))
                    && listing.contains(QStringLiteral("| ") + name + QStringLiteral(" |")) == present;
            },
            &shown);
        return ok ? QString() : shown;
    };
    // demo2 has the group's files on screen before demo1 shares one.
    for (const QString& line : {QStringLiteral("open %1 1").arg(kLaunch), QStringLiteral("tab 1")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    ASSERT_EQ(listed(*demo2, QStringLiteral("demo2_shared_none.txt"), false), QString());
    for (const QString& line : {QStringLiteral("open %1 1").arg(kLaunch), QStringLiteral("groupshare"),
             QStringLiteral("shareupload ") + files.filePath(name)})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    ASSERT_EQ(listed(*demo1, QStringLiteral("demo1_shared_before.txt"), true), QString());
    // demo1 lists its upload as soon as it is sent, and tells the group of
    // it with a file message: demo2's list on screen shows the file once
    // that word has come, without being opened again.
    const auto told = [&] { return demo2->findRow(name, nullptr, 6); };
    ASSERT_TRUE(QTest::qWaitFor(told, velta_test::waitLimitMs(60000))) << demo2->dumpRows().toStdString();
    ASSERT_EQ(listed(*demo2, QStringLiteral("demo2_shared_before.txt"), true), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath(QStringLiteral("demo2_shared_before.png"))), QString());
    for (const QString& line : {QStringLiteral("contextmenu share ") + name, QStringLiteral("menu 删除")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    QString shown;
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("boxtext %1"), shotPath(QStringLiteral("demo2_shared_remove.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("是否删除") + name); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("boxshot %1 是否删除%2").arg(shotPath(QStringLiteral("demo2_shared_remove.png")), name)), QString());
    ASSERT_EQ(demo2->run(QStringLiteral("boxok 是否删除") + name), QString());
    EXPECT_EQ(listed(*demo2, QStringLiteral("demo2_shared_after.txt"), false), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath(QStringLiteral("demo2_shared_after.png"))), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("tab 0")), QString());

    for (const QString& line : {QStringLiteral("closewin CGroupShareWin"), QStringLiteral("groupshare")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    EXPECT_EQ(listed(*demo1, QStringLiteral("demo1_shared_after.txt"), false), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("shareshot ") + shotPath(QStringLiteral("demo1_shared_after.png"))), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("closewin CGroupShareWin")), QString());
}

// A person is found by name, full pinyin (with or without a blank) and
// initials: in the main search and the create-group picker (both through
// the server's search), and in the local filters of the group settings'
// member page and the group chat's member list.
TEST_F(SharedActionsTest, PeopleAreFoundByNameFullPinyinAndInitials)
{
    struct Case {
        QString key;
        QString row; // the found person's row
    };
    // Both searches ask the server: every form of a name finds its person in each.
    const Case people[] = {{QStringLiteral("王伟"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("wangwei"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("wang wei"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("WangWei"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("ww"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("高超"), QStringLiteral("row: u015 | 高超")},
        {QStringLiteral("gaochao"), QStringLiteral("row: u015 | 高超")},
        {QStringLiteral("gao chao"), QStringLiteral("row: u015 | 高超")},
        {QStringLiteral("gc"), QStringLiteral("row: u015 | 高超")},
        {QStringLiteral("lxy"), QStringLiteral("row: u016 | 林秀英")}};
    // Types the key where the line starts and waits for the listing to hold
    // the person; a key that finds nobody goes first, so that the previous
    // key's listing is not taken for this one's.
    const auto finds = [&](const QString& type, const QString& list, const QString& file, const Case& c) {
        QString shown;
        if (!demo1->run(type + QStringLiteral("无此人")).isEmpty()
            || !waitForListing(*demo1, list, shotPath(file),
                [&](const QString& listing) { return !listing.contains(c.row); }, &shown))
            return ::testing::AssertionFailure() << "the listing kept " << c.row.toStdString();
        if (!demo1->run(type + c.key).isEmpty()
            || !waitForListing(*demo1, list, shotPath(file),
                [&](const QString& listing) { return listing.contains(c.row); }, &shown))
            return ::testing::AssertionFailure() << c.key.toStdString() << "\n" << shown.toStdString();
        return ::testing::AssertionSuccess();
    };
    for (const Case& c : people)
        EXPECT_TRUE(finds(QStringLiteral("search "), QStringLiteral("searchtext %1"), QStringLiteral("main_search.txt"), c));
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath(QStringLiteral("main_search_initials.png"))), QString());
    ASSERT_EQ(demo1->run(QStringLiteral("search")), QString());

    // The create-group picker.
    ASSERT_EQ(demo1->run(QStringLiteral("invoke main onAddGroupBtnClicked")), QString());
    for (const Case& c : people)
        EXPECT_TRUE(finds(QStringLiteral("typein CCreateGroupBox "), QStringLiteral("rowstext CCreateGroupBox %1"),
            QStringLiteral("create_group_search.txt"), c));
    EXPECT_EQ(demo1->run(QStringLiteral("waitwin CCreateGroupBox %1").arg(shotPath(QStringLiteral("create_group_search.png")))),
        QString());
    EXPECT_EQ(demo1->run(QStringLiteral("closewin CCreateGroupBox")), QString());

    // The local filters: the group settings' member page and the group chat's members.
    const Case local[] = {{QStringLiteral("ww"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("wang wei"), QStringLiteral("row: u001 | 王伟")},
        {QStringLiteral("songxin"), QStringLiteral("row: u022 | 宋欣")},
        {QStringLiteral("郑"), QStringLiteral("row: u023 | 郑浩")}};
    for (const QString& line : {QStringLiteral("open %1 1 split").arg(kLaunch), QStringLiteral("invoke chat onTitleClicked 0"),
             QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("group_settings_for_search.png"))),
             QStringLiteral("invoke CGroupSettingsBox onShowMembers")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    for (const QString& window : {QStringLiteral("CGroupSettingsBox"), QStringLiteral("chat")}) {
        for (const Case& c : local) {
            ASSERT_EQ(demo1->run(QStringLiteral("typein %1 %2").arg(window, c.key)), QString()) << window.toStdString();
            QString shown;
            EXPECT_TRUE(waitForListing(*demo1, QStringLiteral("rowstext ") + window + QStringLiteral(" %1"),
                shotPath(QStringLiteral("local_filter.txt")),
                [&](const QString& listing) {
                    // The person, and no other member of the group.
                    int people = 0;
                    for (const QString& id : {QStringLiteral("u014"), QStringLiteral("u015"), QStringLiteral("u022"),
                             QStringLiteral("u023"), QStringLiteral("u001")})
                        people += listing.contains(QStringLiteral("row: ") + id + QStringLiteral(" |")) ? 1 : 0;
                    return listing.contains(c.row) && people == 1;
                },
                &shown))
                << window.toStdString() << " " << c.key.toStdString() << "\n" << shown.toStdString();
        }
        if (window == QLatin1String("chat"))
            EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath(QStringLiteral("chat_member_filter.png"))), QString());
        else
            EXPECT_EQ(demo1->run(QStringLiteral("waitwin CGroupSettingsBox %1").arg(shotPath(QStringLiteral("group_member_filter.png")))),
                QString());
        ASSERT_EQ(demo1->run(QStringLiteral("typein %1 ").arg(window)), QString());
    }
    EXPECT_EQ(demo1->run(QStringLiteral("closewin CGroupSettingsBox")), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("open %1 1").arg(kLaunch)), QString());
}

// demo1 picks a new avatar: it shows in demo1's windows and demo2's and is
// kept by both; a second one, picked while demo2's client is closed, shows
// on demo2 after its next login, also when the server kept no notice of it
// for demo2; an upload the server refuses is told.
TEST_F(SharedActionsTest, ANewAvatarShowsOnBothClientsAlsoAfterTheNextLogin)
{
    QTemporaryDir pictures;
    const QColor orange(240, 130, 20);
    const QString first = pictures.filePath(QStringLiteral("orange.png"));
    ASSERT_TRUE(drawSquare(first, orange));
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 0 split").arg(kDemo1)), QString());
    changeAvatar(first);

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return near(storedAvatar(*demo1, kDemo1), orange); }, velta_test::waitLimitMs(60000)))
        << storedAvatar(*demo1, kDemo1).name().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return near(storedAvatar(*demo2, kDemo1), orange); }, velta_test::waitLimitMs(60000)))
        << storedAvatar(*demo2, kDemo1).name().toStdString();
    QString shown;
    EXPECT_TRUE(avatarsShow(*demo1, kDemo1, orange, &shown, QStringLiteral("demo1_heads.txt"))) << shown.toStdString();
    EXPECT_TRUE(avatarsShow(*demo2, kDemo1, orange, &shown, QStringLiteral("demo2_heads.txt"))) << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo1_new_avatar.png"))), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("waitwin CPersonalSettingsWin %1").arg(shotPath(QStringLiteral("demo1_personal_settings_new_avatar.png")))),
        QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath(QStringLiteral("demo2_chat_new_avatar.png"))), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("closewin CPersonalSettingsWin")), QString());

    // Changed again while demo2 is away: shown after demo2's next login.
    const QColor teal(20, 150, 160);
    changeAvatarWhileDemo2IsAway(pictures.filePath(QStringLiteral("teal.png")), teal,
        QStringLiteral("demo1_heads_again.txt"));
    restart(*demo2, QStringLiteral("demo2"));
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 0 split").arg(kDemo1)), QString());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return near(storedAvatar(*demo2, kDemo1), teal); }, velta_test::waitLimitMs(60000)))
        << storedAvatar(*demo2, kDemo1).name().toStdString() << "\n"
        << logLines(*demo2, QStringLiteral("头像")).toStdString() << "\n"
        << logLines(*demo2, QStringLiteral("组织架构")).toStdString() << "\n"
        << demo2->column(QStringLiteral("select headImg || ' ' || headImg2 from Users where id=?"), kDemo1)
               .join(',')
               .toStdString();
    EXPECT_TRUE(avatarsShow(*demo2, kDemo1, teal, &shown, QStringLiteral("demo2_heads_after_login.txt"))) << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath(QStringLiteral("demo2_chat_avatar_after_login.png"))), QString());

    // Changed once more while demo2 is away, and the server keeps no notice
    // of it for demo2: the organisation's tree that demo2's login fetches
    // names the new version, and that is enough; demo2 opens no department.
    const QColor violet(130, 60, 200);
    changeAvatarWhileDemo2IsAway(pictures.filePath(QStringLiteral("violet.png")), violet,
        QStringLiteral("demo1_heads_violet.txt"));
    const QJsonObject forgotten = server->control(QJsonObject{{"cmd", "forgetheads"}, {"user", kDemo2}});
    ASSERT_EQ(forgotten.value("forgotten").toInt(), 1) << QJsonDocument(forgotten).toJson().toStdString();
    restart(*demo2, QStringLiteral("demo2"));
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 0 split").arg(kDemo1)), QString());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return near(storedAvatar(*demo2, kDemo1), violet); }, velta_test::waitLimitMs(60000)))
        << storedAvatar(*demo2, kDemo1).name().toStdString() << "\n"
        << logLines(*demo2, QStringLiteral("组织架构")).toStdString() << "\n"
        << demo2->column(QStringLiteral("select headImg || ' ' || headImg2 from Users where id=?"), kDemo1)
               .join(',')
               .toStdString();
    EXPECT_TRUE(avatarsShow(*demo2, kDemo1, violet, &shown, QStringLiteral("demo2_heads_from_tree.txt"))) << shown.toStdString();
    EXPECT_EQ(
        demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_main_avatar_from_tree.png"))), QString());

    // demo1 logs in again: its main window's own avatar (top left) and its
    // personal settings' picture (the top of the card) are the picture it
    // picked, not its letter.
    ASSERT_TRUE(demo1->stop());
    restart(*demo1, QStringLiteral("demo1"));
    const QString mainShot = shotPath(QStringLiteral("demo1_main_avatar_after_login.png"));
    const QString cardShot = shotPath(QStringLiteral("demo1_personal_settings_after_login.png"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return demo1->run(QStringLiteral("shot ") + mainShot).isEmpty()
                && mostlyOf(mainShot, QRect(10, 8, 40, 40), violet);
        },
        velta_test::waitLimitMs(60000)))
        << mainShot.toStdString();
    for (const QString& line : {QStringLiteral("invoke main onMyHeadBtnClicked me"),
             QStringLiteral("waitwin CPersonalSettingsWin ") + cardShot})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(mostlyOf(cardShot, QRect(20, 40, 280, 200), violet)) << cardShot.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("closewin CPersonalSettingsWin")), QString());

    // The file server refuses the next upload: demo1 is told, and every
    // client keeps the avatar it had.
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "uploads"}, {"refuse", true}}).value("ok").toBool());
    const QString third = pictures.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(drawSquare(third, QColor(220, 30, 30)));
    changeAvatar(third);
    EXPECT_TRUE(waitForListing(*demo1, QStringLiteral("boxtext %1"), shotPath(QStringLiteral("avatar_upload_failed.txt")),
        [](const QString& listing) { return listing.contains(QStringLiteral("头像上传失败")); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("boxshot %1 头像上传失败").arg(shotPath(QStringLiteral("avatar_upload_failed.png")))), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("boxok 头像上传失败")), QString());
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "uploads"}, {"refuse", false}}).value("ok").toBool());
    EXPECT_TRUE(near(storedAvatar(*demo1, kDemo1), violet));
    EXPECT_TRUE(near(storedAvatar(*demo2, kDemo1), violet));
    EXPECT_EQ(demo1->run(QStringLiteral("closewin CPersonalSettingsWin")), QString());
}

// demo1 adds 刘敏 and 陈静 to a group while 刘敏's client (a third one) is
// closed: the server keeps the invitation for 刘敏, who finds it at the next
// login naming exactly the two people added, with the group's conversation in
// the list; demo2, online, is told the same invitation from its side, and
// demo1 has it too, once, as it has the group's creation ("你邀请 …").
TEST_F(SharedActionsTest, AnInvitationWaitsForAMemberWhoWasAway)
{
    const QString name = QStringLiteral("季度复盘组");
    const QString liuMin = QStringLiteral("u004");
    E2eClient demo3(QStringLiteral("demo3"), server->httpsPort(), server->caFile());
    ASSERT_EQ(demo3.startToMainWindow(QStringLiteral("liu.min"), QStringLiteral("velta004")).toStdString(), "");
    ASSERT_TRUE(demo3.stop());

    const QString groupId = demo1CreatesGroup(name);
    ASSERT_FALSE(groupId.isEmpty());
    ASSERT_EQ(demo1->run(QStringLiteral("members add %1 %2,u005").arg(groupId, liuMin)), QString());
    // demo2 is told at once: 朱明 invited exactly the two (stored as JSON
    // text), and the group's chat window shows it so.
    const auto stored = [](QString text) { return text.replace(QLatin1Char('"'), QStringLiteral("\\\"")); };
    const QString toDemo2 = QStringLiteral("\"朱明\" 邀请 \"刘敏、陈静\" 加入群聊");
    EXPECT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(stored(toDemo2)); }, velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString();
    QString shown;
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(groupId)), QString());
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_invited.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("line: ") + toDemo2); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_invited.png"))), QString());

    // The actor's own client is told as well, in the group's table.
    E2eClient::Row own;
    EXPECT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(stored(toDemo2), &own); }, velta_test::waitLimitMs(60000)))
        << demo1->dumpRows().toStdString();
    const auto noticesOf = [&](const QString& text) {
        int count = 0;
        for (const E2eClient::Row& row : demo1->rows())
            count += row.table == own.table && row.message.contains(text) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(noticesOf(stored(toDemo2)), 1) << demo1->dumpRows().toStdString();
    EXPECT_EQ(noticesOf(QStringLiteral("你邀请 ")), 1) << demo1->dumpRows().toStdString();
    ASSERT_EQ(demo1->run(QStringLiteral("open %1 1").arg(groupId)), QString());
    EXPECT_TRUE(waitForListing(*demo1, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo1_invited.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("line: ") + toDemo2); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo1_invited.png"))), QString());

    // 刘敏 logs in: the kept invitation names 刘敏 as "你" and 陈静, nobody else.
    ASSERT_EQ(demo3.startToMainWindow(QStringLiteral("liu.min"), QStringLiteral("velta004")).toStdString(), "");
    const QString toDemo3 = QStringLiteral("\"朱明\" 邀请 \"你、陈静\" 加入群聊");
    E2eClient::Row notice;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return demo3.findRow(stored(toDemo3), &notice); }, velta_test::waitLimitMs(60000)))
        << demo3.dumpRows().toStdString();
    QString invitations;
    for (const E2eClient::Row& row : demo3.rows()) {
        if (row.message.contains(QStringLiteral("邀请")))
            invitations += row.message + QLatin1Char('\n');
    }
    EXPECT_EQ(invitations.count(QStringLiteral("邀请")), 1) << invitations.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !demo3.column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty(); },
        velta_test::waitLimitMs(60000)));
    // The group has its conversation in 刘敏's list, the invitation as its text.
    EXPECT_TRUE(waitForListing(demo3, QStringLiteral("listtext %1"), shotPath(QStringLiteral("demo3_list.txt")),
        [&](QString listing) {
            // The row shows its text as markup.
            listing.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
            return listing.contains(QStringLiteral("row: %1 | %2 | %3 |").arg(groupId, name, toDemo3));
        },
        &shown))
        << shown.toStdString();
    EXPECT_EQ(demo3.run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo3_list.png"))), QString());
    ASSERT_EQ(demo3.run(QStringLiteral("open %1 1").arg(groupId)), QString());
    EXPECT_TRUE(waitForListing(demo3, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo3_invited.txt")),
        [&](const QString& listing) { return listing.contains(QStringLiteral("line: ") + toDemo3); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo3.run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo3_invited.png"))), QString());
    EXPECT_TRUE(demo3.stop());
}

// While demo2's client is closed, demo1 names demo2 administrator of one
// group and takes demo2 out of another. At demo2's next login both changes
// come as notices, each in its group's conversation: the first group's
// settings offer demo2 an administrator's 删除, the second group leaves
// demo2's store. demo1 keeps the same two notices.
TEST_F(SharedActionsTest, ARoleChangeAndARemovalWhileAMemberWasAwayComeAsNotices)
{
    const QString named = QStringLiteral("值班安排组");
    const QString left = QStringLiteral("外包对接组");
    const QString namedId = demo1CreatesGroup(named);
    const QString leftId = demo1CreatesGroup(left);
    ASSERT_FALSE(namedId.isEmpty());
    ASSERT_FALSE(leftId.isEmpty());
    // A notice stored in the group's conversation table.
    const auto noticeIn = [](const E2eClient& client, const QString& groupId, const QString& words) {
        const QString table = QStringLiteral("Chat_")
            + QString::fromLatin1(QCryptographicHash::hash(groupId.toUtf8(), QCryptographicHash::Md5).toHex());
        for (const E2eClient::Row& row : client.rows()) {
            if (row.table == table && row.message.contains(words))
                return true;
        }
        return false;
    };
    const auto stored = [](const E2eClient& client, const QString& groupId) {
        return !client.column(QStringLiteral("select id from Groups where id=?"), groupId).isEmpty();
    };
    // demo2 was told of both groups (the creation's notice).
    const QString invited = QStringLiteral("邀请");
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeIn(*demo2, namedId, invited) && noticeIn(*demo2, leftId, invited); },
        velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString();

    ASSERT_TRUE(demo2->stop());
    ASSERT_EQ(demo1->run(QStringLiteral("members admin %1 %2").arg(namedId, kDemo2)), QString());
    ASSERT_EQ(demo1->run(QStringLiteral("members remove %1 %2").arg(leftId, kDemo2)), QString());
    const QString madeAdmin = QStringLiteral("为群聊管理员");
    const QString takenOut = QStringLiteral("请出群聊");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return noticeIn(*demo1, namedId, madeAdmin) && noticeIn(*demo1, leftId, takenOut); },
            velta_test::waitLimitMs(60000)))
        << demo1->dumpRows().toStdString();

    restart(*demo2, QStringLiteral("demo2"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return noticeIn(*demo2, namedId, madeAdmin) && noticeIn(*demo2, leftId, takenOut); },
            velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString() << "\n"
        << logLines(*demo2, QStringLiteral("群组")).toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !stored(*demo2, leftId) && stored(*demo2, namedId); }, velta_test::waitLimitMs(60000)));
    QString shown;
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(namedId)), QString());
    EXPECT_TRUE(waitForListing(
        *demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_named_away.txt")),
        [&](const QString& listing) { return listing.contains(madeAdmin); }, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_named_away.png"))), QString());
    for (const QString& line :
        {QStringLiteral("invoke chat onTitleClicked 0"), QStringLiteral("invoke CGroupSettingsBox onShowMembers"),
            QStringLiteral("invoke CGroupSettingsBox onDelBtn")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(settingsShow(*demo2, QStringLiteral("demo2_named_away_settings.txt"),
        {QStringLiteral("row: u022 | 宋欣 | 删除"), QStringLiteral("button: 删除")}, {}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("closewin CGroupSettingsBox")), QString());
    // Opened again from what is stored, the group demo2 was taken out of
    // says so as it would have while open, and refuses to send what demo2
    // types.
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(leftId)), QString());
    EXPECT_TRUE(waitForListing(
        *demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_removed_away.txt")),
        [&](const QString& listing) {
            return hasAll(listing, {takenOut, QStringLiteral("line: 该群聊已解散，或你已被移出该群聊"),
                                       QStringLiteral("members: 群成员(0)")});
        },
        &shown))
        << shown.toStdString();
    const QString typed = QStringLiteral("写给外包对接组的话");
    for (const QString& line : {QStringLiteral("text ") + typed, QStringLiteral("send")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_TRUE(waitForListing(*demo2, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo2_removed_away_send.txt")),
        [&](const QString& listing) {
            return hasAll(listing, {QStringLiteral("tip: 你已不在该群聊中，无法发送消息"), QStringLiteral("editor: ") + typed});
        },
        &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_removed_away.png"))), QString());
    EXPECT_FALSE(demo2->findRow(typed)) << "nothing was stored to send";
    // Opened again from what is stored, the group the server no longer
    // answers for leaves the list once another conversation is chosen, and
    // stays out of it.
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 1").arg(namedId)), QString());
    EXPECT_TRUE(waitForListing(
        *demo2, QStringLiteral("listtext %1"), shotPath(QStringLiteral("demo2_removed_away_list.txt")),
        [&](const QString& listing) {
            return !listing.contains(QStringLiteral("row: ") + leftId)
                && listing.contains(QStringLiteral("row: %1 | %2 |").arg(namedId, named));
        },
        &shown))
        << shown.toStdString();
    EXPECT_FALSE(storedSessions(*demo2).contains(leftId)) << storedSessions(*demo2).toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath(QStringLiteral("demo2_removed_away_list.png"))), QString());
}

// The file server refuses demo1's picture; once it takes uploads again,
// demo1 sends the failed picture again with its red mark. demo2 receives
// it, and demo1 keeps it: in its store under the same id, acknowledged, and
// in its open conversation, not as failed.
TEST_F(SharedActionsTest, AFailedPictureSentAgainStaysWithItsSender)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("retry.png"));
    ASSERT_TRUE(drawSquare(picture, QColor(30, 140, 220)));
    // The ids of the client's stored pictures (ids are unique across conversations).
    const auto pictureIds = [](E2eClient& client) {
        QStringList ids;
        for (const E2eClient::Row& row : client.rows()) {
            if (row.type == 3)
                ids << row.id;
        }
        return ids;
    };
    const QStringList before = pictureIds(*demo1);

    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "uploads"}, {"refuse", true}}).value("ok").toBool());
    for (const QString& line : {QStringLiteral("open %1 0").arg(kDemo2), QStringLiteral("image ") + picture})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    QString failedId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const E2eClient::Row& row : demo1->rows()) {
                if (row.type == 3 && row.status == 0 && !before.contains(row.id))
                    failedId = row.id;
            }
            return !failedId.isEmpty();
        },
        velta_test::waitLimitMs(60000)))
        << demo1->dumpRows().toStdString();
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "uploads"}, {"refuse", false}}).value("ok").toBool());

    ASSERT_EQ(demo1->run(QStringLiteral("invoke chat onItemReset ") + failedId), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictureIds(*demo2).contains(failedId); },
        velta_test::waitLimitMs(60000)))
        << demo2->dumpRows().toStdString();

    // The sender's copy is acknowledged, never marked as removed, and shown.
    QString shown;
    EXPECT_TRUE(waitForListing(*demo1, QStringLiteral("chattext %1"), shotPath(QStringLiteral("demo1_picture_sent_again.txt")),
        [&](const QString& listing) {
            for (const E2eClient::Row& row : demo1->rows()) {
                if (row.id == failedId)
                    return row.status == 2 && listing.contains(QStringLiteral("image: /"))
                        && !listing.contains(QStringLiteral(" failed "));
            }
            return false;
        },
        &shown))
        << shown.toStdString() << demo1->dumpRows().toStdString();
    EXPECT_TRUE(demo1->column(QStringLiteral("select mesSvrId from RemovedMessages where mesSvrId=?"), failedId).isEmpty())
        << "a message sent again is not one deleted";
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath(QStringLiteral("demo1_picture_sent_again.png"))), QString());
}

// The server pushes demo1 the creation and member changes of a group demo1
// is not in (a creation naming others, an invitation of others, demo1's
// own removal, an administrator named):
// once while demo1 is signed in, and once more on a new connection before
// demo1's login is answered, so before its group list. demo1 keeps nothing
// of that group in its store, and its conversation list and group page
// show nothing of it; a change in demo1's own group pushed after them shows.
TEST_F(SharedActionsTest, MemberChangesOfAGroupDemo1IsNotInLeaveNothing)
{
    const QString elsewhere = QStringLiteral("g-elsewhere");
    const QString outsider = QStringLiteral("组外来人");
    const QString own = demo1CreatesGroup(QStringLiteral("巡检值守组"));
    ASSERT_FALSE(own.isEmpty());
    const QString chatTable = QStringLiteral("Chat_")
        + QString::fromLatin1(QCryptographicHash::hash(elsewhere.toUtf8(), QCryptographicHash::Md5).toHex());
    // Each push as the server writes a member change, by someone of the
    // other group; n numbers the round.
    const auto pushChanges = [&](int n) {
        const QJsonObject actor{{"userId", "u901"}, {"name", outsider}};
        const auto change = [&](const QString& kind, const QString& names, const QJsonArray& members) {
            QJsonObject data{{"groupId", elsewhere}, {"id", QStringLiteral("elsewhere-%1-%2").arg(n).arg(kind)},
                {"time", static_cast<double>(QDateTime::currentMSecsSinceEpoch())}, {"userId", "u901"},
                {"userName", outsider}, {"names", names}};
            if (!members.isEmpty())
                data.insert("members", members);
            return server->control(QJsonObject{{"cmd", "push"}, {"user", kDemo1}, {"type", kind}, {"data", data}})
                .value("ok")
                .toBool();
        };
        // Its creation, naming others only (the creator first).
        const QJsonObject created{{"groupId", elsewhere}, {"createTime", static_cast<double>(QDateTime::currentMSecsSinceEpoch())},
            {"members", QJsonArray{actor, QJsonObject{{"userId", "u022"}, {"name", "宋欣"}}}}};
        return server->control(QJsonObject{{"cmd", "push"}, {"user", kDemo1}, {"type", "createGroup"},
                       {"data", created}, {"id", QStringLiteral("elsewhere-%1-create").arg(n)}})
                   .value("ok")
                   .toBool()
            && change(QStringLiteral("addGroupMember"), QStringLiteral("宋欣、郑浩"),
                   {actor, QJsonObject{{"userId", "u022"}, {"name", "宋欣"}}, QJsonObject{{"userId", "u023"}, {"name", "郑浩"}}})
            && change(QStringLiteral("removeGroupMember"), QStringLiteral("朱明"),
                {actor, QJsonObject{{"userId", kDemo1}, {"name", "朱明"}}})
            && change(QStringLiteral("addGroupAdmin"), QStringLiteral("宋欣"), {});
    };
    // Nothing of the other group in demo1's store or windows.
    const auto leftNothing = [&](const QString& picture) {
        for (const E2eClient::Row& row : demo1->rows()) {
            EXPECT_NE(row.table, chatTable) << row.message.toStdString();
            EXPECT_FALSE(row.message.contains(outsider)) << row.message.toStdString();
        }
        EXPECT_TRUE(demo1->column(QStringLiteral("select id from Groups where id=?"), elsewhere).isEmpty());
        EXPECT_FALSE(storedSessions(*demo1).contains(elsewhere)) << storedSessions(*demo1).toStdString();
        EXPECT_EQ(demo1->run(QStringLiteral("page 0")), QString());
        QString shown;
        EXPECT_TRUE(waitForListing(*demo1, QStringLiteral("listtext %1"), shotPath(picture + QStringLiteral("_list.txt")),
            [&](const QString& listing) {
                return listing.contains(QStringLiteral("row: ") + own) && !listing.contains(elsewhere)
                    && !listing.contains(outsider);
            },
            &shown))
            << shown.toStdString();
        EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath(picture + QStringLiteral("_list.png"))), QString());
        for (const QString& line : {QStringLiteral("page 1"), QStringLiteral("entry GroupList")})
            EXPECT_EQ(demo1->run(line), QString()) << line.toStdString();
        EXPECT_TRUE(waitForListing(*demo1, QStringLiteral("booktext %1"), shotPath(picture + QStringLiteral("_groups.txt")),
            [&](const QString& listing) {
                // The page lists the fixed groups (demo1's own, made with the
                // picker, is not one).
                return listing.contains(QStringLiteral("list: 新版本发布")) && !listing.contains(elsewhere)
                    && !listing.contains(outsider);
            },
            &shown))
            << shown.toStdString();
        EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath(picture + QStringLiteral("_groups.png"))), QString());
        EXPECT_EQ(demo1->run(QStringLiteral("page 0")), QString());
    };

    // Signed in, the group list answered long ago: dropped at once. demo1
    // then names demo2 administrator of its own group, whose notice comes
    // after the pushes and is stored.
    ASSERT_TRUE(pushChanges(1));
    ASSERT_EQ(demo1->run(QStringLiteral("members admin %1 %2").arg(own, kDemo2)), QString());
    const QString madeAdmin = QStringLiteral("为群聊管理员");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const E2eClient::Row& row : demo1->rows()) {
                if (row.message.contains(madeAdmin) && row.message.contains(QStringLiteral("高超")))
                    return true;
            }
            return false;
        },
        velta_test::waitLimitMs(60000)))
        << demo1->dumpRows().toStdString();
    leftNothing(QStringLiteral("demo1_elsewhere_signed_in"));

    // A new connection whose login's reply is held back: the pushes come
    // before it, so before the group list, and wait for the list, which
    // does not name the group.
    struct GateOpened {
        ~GateOpened() { server->control(QJsonObject{{"cmd", "holdLogin"}, {"gate", false}}); }
    } opened;
    const int logins = server->control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}}).value("logins").toInt();
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "holdLogin"}, {"gate", true}}).value("ok").toBool());
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "drop"}, {"user", kDemo1}}).value("ok").toBool());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QJsonObject state = server->control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}});
            return state.value("logins").toInt() > logins && state.value("connections").toInt() > 0;
        },
        velta_test::waitLimitMs(60000)));
    ASSERT_TRUE(pushChanges(2));
    ASSERT_TRUE(server->control(QJsonObject{{"cmd", "holdLogin"}, {"gate", false}}).value("ok").toBool());
    const QString settled = QStringLiteral("held member pushes: 0 applied, 4 not the user's, 0 over the cap");
    EXPECT_TRUE(QTest::qWaitFor([&] { return logLines(*demo1, settled).contains(settled); },
        velta_test::waitLimitMs(60000)))
        << logLines(*demo1, QStringLiteral("held member pushes")).toStdString();
    leftNothing(QStringLiteral("demo1_elsewhere_before_list"));
}

} // namespace
