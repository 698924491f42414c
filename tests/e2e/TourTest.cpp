// A tour of every window a person can reach in the real program: two clients
// (demo1 and demo2) on the local server with every feature it serves, each
// window opened through the program's own buttons, menus, hooks and start
// commands. For each window: it opens, it lies wholly on the screen, it has a
// title, and no shown text says a feature is not available; its picture goes
// to e2e/tour/ in the build folder.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/ChatToolButtonTips.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");
const QString kGroup = QStringLiteral("g-launch"); // both demo accounts are members
const QString kStranger = QStringLiteral("林秀英");  // in the organisation, not demo1's friend

QString tourPath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("tour"), name);
}

class TourTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite()
    {
        refusalTipClosed = false;
        startBoth(true);
    }
    static void TearDownTestSuite() { stopBoth(); }

    // Runs the lines that open a window, then checks the window of that
    // class (a message box: the one holding the words) and every shown text,
    // and writes its picture.
    static void visit(E2eClient& client, const QStringList& lines, const QString& windowClass, const QString& picture,
        const QString& words = QString())
    {
        for (const QString& line : lines)
            ASSERT_EQ(client.run(line).toStdString(), "") << line.toStdString();
        const QString wait = QStringLiteral("waitwin %1 %2").arg(windowClass, tourPath(picture));
        EXPECT_EQ(client.run(words.isEmpty() ? wait : wait + QLatin1Char(' ') + words).toStdString(), "")
            << picture.toStdString();
        EXPECT_EQ(client.run(QStringLiteral("nobadtext")).toStdString(), "") << picture.toStdString();
    }

    static void close(E2eClient& client, const QString& windowClass)
    {
        EXPECT_EQ(client.run(QStringLiteral("closewin ") + windowClass).toStdString(), "");
    }

    // demo2's package is refused once, at its login; the refusal is told in
    // a box of its own, which comes a moment after the refusal and reads as
    // the settings page's check later does. It is pictured and closed first,
    // so the box a check opens is the only one holding those words.
    static void closeRefusalTip()
    {
        if (refusalTipClosed)
            return;
        ASSERT_EQ(demo2->run(QStringLiteral("waitupdate refused")).toStdString(), "");
        visit(*demo2, {}, QStringLiteral("CMessageBox"), QStringLiteral("update_refusal_tip.png"),
            QStringLiteral("文件缺失或被篡改"));
        ASSERT_EQ(demo2->run(QStringLiteral("boxok 文件缺失或被篡改")).toStdString(), "");
        refusalTipClosed = true;
    }

    static inline bool refusalTipClosed = false;

};


} // namespace

TEST_F(TourTest, LaterStartsReachTheRunningClient)
{
    // Both clients were started with "singleAuth": with the cloud disk on,
    // their main windows hid and the network location opened instead. A
    // plain later start, as from the application menu, brings the running
    // client forward and opens no second login window.
    // demo1 is offered a newer version: the offer comes forward on its own
    // a while after its package has been fetched and has passed its check
    // (which may take long on a loaded machine). A person reads it and closes
    // it before going on; left open it would come up over whatever is open
    // at that moment.
    visit(*demo1, {QStringLiteral("waitupdate ready")}, QStringLiteral("CNewVersionWin"),
        QStringLiteral("new_version_offered.png"));
    close(*demo1, QStringLiteral("CNewVersionWin"));

    QString printed;
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        EXPECT_EQ(client->startAgain({}, &printed), 0) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("already running"))) << printed.toStdString();
    }
    visit(*demo1, {}, QStringLiteral("main"), QStringLiteral("main_window.png"));
    visit(*demo2, {}, QStringLiteral("main"), QStringLiteral("main_window_demo2.png"));

    // The cloud disk's two windows, asked for by the desktop through a start
    // of the program while the client runs (single-instance switch off).
    EXPECT_EQ(demo1->startAgain({QStringLiteral("auth"), QStringLiteral("//127.0.0.1/$TOKEN0/项目资料")}, &printed), 0)
        << printed.toStdString();
    visit(*demo1, {}, QStringLiteral("CAuthorizationWin"), QStringLiteral("cloud_disk_authorization.png"));
    close(*demo1, QStringLiteral("CAuthorizationWin"));
    EXPECT_EQ(demo1->startAgain({QStringLiteral("CloudDiskSearch"), QStringLiteral("//127.0.0.1/$TOKEN0/")}, &printed), 0)
        << printed.toStdString();
    visit(*demo1, {}, QStringLiteral("CFullTextSearchWin"), QStringLiteral("cloud_disk_search.png"));
    close(*demo1, QStringLiteral("CFullTextSearchWin"));
}

// demo2 is offered a package altered after signing: the check refuses it
// before anything is offered. No new-version window comes, and the settings
// page's own check says why instead of offering it.
TEST_F(TourTest, AnAlteredPackageIsNeverOffered)
{
    closeRefusalTip();
    // Other boxes already up (the network location's) are closed first, so
    // the box read below is the check's answer.
    close(*demo2, QStringLiteral("CMessageBox"));
    visit(*demo2, {QStringLiteral("invoke main onSysConfigBtnClicked false"), QStringLiteral("click CSystemSettingsWin 升级最新版")},
        QStringLiteral("CMessageBox"), QStringLiteral("update_check_refused.png"), QStringLiteral("文件缺失或被篡改"));
    const QString said = tourPath(QStringLiteral("update_check_refused.txt"));
    ASSERT_EQ(demo2->run(QStringLiteral("boxtext ") + said).toStdString(), "");
    QFile text(said);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QStringLiteral("更新错误 | 文件缺失或被篡改")));
    EXPECT_EQ(demo2->run(QStringLiteral("rowstext CNewVersionWin ") + said).toStdString(), "no shown window CNewVersionWin");
    close(*demo2, QStringLiteral("CMessageBox"));
    close(*demo2, QStringLiteral("CSystemSettingsWin"));
}

TEST_F(TourTest, ChatWindowsAndWhatTheirTitlesOpen)
{
    // One to one, split out: the title opens the profile card, the title
    // panel's "+" the group creation with both preset.
    visit(*demo1, {QStringLiteral("open %1 0 split").arg(kDemo2)}, QStringLiteral("chat"),
        QStringLiteral("chat_one_to_one.png"));
    visit(*demo1, {QStringLiteral("invoke chat onTitleClicked 0")}, QStringLiteral("CPersonalDataWinEx"),
        QStringLiteral("profile_card.png"));
    close(*demo1, QStringLiteral("CPersonalDataWinEx"));
    visit(*demo1, {QStringLiteral("invoke chat onAddMemberBtnClicked false")}, QStringLiteral("CCreateGroupBox"),
        QStringLiteral("create_group_from_chat.png"));
    close(*demo1, QStringLiteral("CCreateGroupBox"));
    // The picture button's file dialog, in the toolkit's Chinese.
    visit(*demo1, {QStringLiteral("click chat btnSendImage")}, QStringLiteral("QFileDialog"),
        QStringLiteral("open_picture_dialog.png"));
    close(*demo1, QStringLiteral("QFileDialog"));

    // A picture sent in it opens in the picture browser.
    const QString picture = tourPath(QStringLiteral("sent_picture.png"));
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(90, 150, 220));
    QPainter painter(&image);
    painter.setBrush(QColor(250, 210, 60));
    painter.drawEllipse(QPoint(160, 120), 60, 60);
    painter.end();
    ASSERT_TRUE(image.save(picture));
    ASSERT_EQ(demo1->run(QStringLiteral("image ") + picture).toStdString(), "");
    visit(*demo1, {QStringLiteral("openpicture")}, QStringLiteral("CPhotoBrowser"), QStringLiteral("picture_browser.png"));
    // Its save-as dialog and the name it proposes.
    visit(*demo1, {QStringLiteral("click CPhotoBrowser loaddownBtn")}, QStringLiteral("QFileDialog"),
        QStringLiteral("picture_save_as.png"));
    close(*demo1, QStringLiteral("QFileDialog"));
    close(*demo1, QStringLiteral("CPhotoBrowser"));

    // The group: the member menu, the title's group settings and its pickers.
    visit(*demo1, {QStringLiteral("open %1 1 split").arg(kGroup)}, QStringLiteral("chat"),
        QStringLiteral("chat_group.png"));
    visit(*demo1, {QStringLiteral("contextmenu member %1").arg(kDemo2), QStringLiteral("menu 查看资料")},
        QStringLiteral("CPersonalDataWinEx"), QStringLiteral("profile_card_from_member_menu.png"));
    close(*demo1, QStringLiteral("CPersonalDataWinEx"));
    ASSERT_EQ(demo1->run(QStringLiteral("contextmenu member %1").arg(kDemo2)).toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("menu 发送消息")).toStdString(), "");
    visit(*demo1, {QStringLiteral("invoke chat onTitleClicked 0")}, QStringLiteral("CGroupSettingsBox"),
        QStringLiteral("group_settings.png"));
    visit(*demo1, {QStringLiteral("invoke CGroupSettingsBox onShowMembers"), QStringLiteral("invoke CGroupSettingsBox onAddbtn")},
        QStringLiteral("CCreateGroupBox"), QStringLiteral("member_picker.png"));
    close(*demo1, QStringLiteral("CCreateGroupBox"));
    visit(*demo1, {QStringLiteral("invoke CGroupSettingsBox onShowAdmins"), QStringLiteral("invoke CGroupSettingsBox onAddbtn")},
        QStringLiteral("CSelGroupAdminsWin"), QStringLiteral("admin_picker.png"));
    close(*demo1, QStringLiteral("CSelGroupAdminsWin"));
    close(*demo1, QStringLiteral("CGroupSettingsBox"));
}

TEST_F(TourTest, ChatToolButtonsShowTheirTipsInTheMainWindowAndSplitOut)
{
    // The pointer resting on each tool button shows its tip, in the chat
    // inside the main window as in the window split out of it (demo2: no
    // update offer comes forward over the chat meanwhile).
    for (const char* how : {"", " split"}) {
        SCOPED_TRACE(how);
        ASSERT_EQ(demo2->run(QStringLiteral("open %1 0%2").arg(kDemo1, QLatin1String(how))).toStdString(), "");
        for (const ChatToolButtonTip& c : kChatToolButtonTips) {
            SCOPED_TRACE(c.button);
            const QString said = tourPath(QStringLiteral("tip_%1.txt").arg(QLatin1String(c.button)));
            ASSERT_EQ(demo2->run(QStringLiteral("tiptext chat %1 %2").arg(QLatin1String(c.button), said)).toStdString(),
                "");
            QFile file(said);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(file.readAll()).startsWith(QStringLiteral("tip: ") + QString::fromUtf8(c.tip)));
        }
    }
    close(*demo2, QStringLiteral("CSessionWin"));
}

TEST_F(TourTest, MainWindowToolsAndMenus)
{
    visit(*demo1, {QStringLiteral("invoke main onAddGroupBtnClicked")}, QStringLiteral("CCreateGroupBox"),
        QStringLiteral("create_group.png"));
    close(*demo1, QStringLiteral("CCreateGroupBox"));

    // A found person's context menu offers the add-friend dialog.
    ASSERT_EQ(demo1->run(QStringLiteral("search ") + kStranger).toStdString(), "");
    visit(*demo1, {QStringLiteral("contextmenu search 1"), QStringLiteral("menu 加为好友")},
        QStringLiteral("CAddNewFriendWin"), QStringLiteral("add_friend.png"));
    close(*demo1, QStringLiteral("CAddNewFriendWin"));
    ASSERT_EQ(demo1->run(QStringLiteral("search")).toStdString(), "");

    visit(*demo1, {QStringLiteral("invoke main onMyHeadBtnClicked me")}, QStringLiteral("CPersonalSettingsWin"),
        QStringLiteral("personal_settings.png"));
    close(*demo1, QStringLiteral("CPersonalSettingsWin"));
    visit(*demo1, {QStringLiteral("invoke main onSysConfigBtnClicked false")}, QStringLiteral("CSystemSettingsWin"),
        QStringLiteral("system_settings.png"));
    // The settings page's own update check: the server offers a newer version.
    visit(*demo1, {QStringLiteral("click CSystemSettingsWin 升级最新版")}, QStringLiteral("CNewVersionWin"),
        QStringLiteral("new_version.png"));
    close(*demo1, QStringLiteral("CNewVersionWin"));
    close(*demo1, QStringLiteral("CSystemSettingsWin"));
    visit(*demo1, {QStringLiteral("invoke main onMsgManagerBtnClicked")}, QStringLiteral("CMsgHistoryWin"),
        QStringLiteral("message_manager.png"));
    close(*demo1, QStringLiteral("CMsgHistoryWin"));
    // No tray on this display: the main menu offers about and quit.
    visit(*demo1, {QStringLiteral("invoke main onSysMenuBtnClicked"), QStringLiteral("menu 关于")},
        QStringLiteral("CBaseAboutWin"), QStringLiteral("about.png"));
    close(*demo1, QStringLiteral("CBaseAboutWin"));

    // The application centre with an application's page open.
    ASSERT_EQ(demo1->run(QStringLiteral("invoke main onLeftMenuButtonClicked 3")).toStdString(), "");
    // Pictured once it lists the server's applications.
    const QString shown = tourPath(QStringLiteral("application_centre_heads.txt"));
    for (const QString& app : {QStringLiteral("notice"), QStringLiteral("approval"), QStringLiteral("schedule")}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return demo1->run(QStringLiteral("heads %1 %2").arg(app, shown)).isEmpty()
                    && readText(shown).contains(QStringLiteral("head: CZUMainWin"));
            },
            velta_test::waitLimitMs(120000)))
            << app.toStdString() << " is not listed";
    }
    visit(*demo1, {}, QStringLiteral("main"), QStringLiteral("application_centre.png"));
    ASSERT_EQ(demo1->run(QStringLiteral("page 0")).toStdString(), "");
}

TEST_F(TourTest, RemoteAssistanceBetweenTheTwo)
{
    visit(*demo1, {QStringLiteral("open %1 0 split").arg(kDemo2), QStringLiteral("click chat btnRemote")},
        QStringLiteral("chat"), QStringLiteral("remote_asked_demo1.png"));
    visit(*demo2, {QStringLiteral("open %1 0 split").arg(kDemo1), QStringLiteral("waitbutton chat 接受")},
        QStringLiteral("chat"), QStringLiteral("remote_offered_demo2.png"));
    visit(*demo2, {QStringLiteral("click chat 接受")}, QStringLiteral("chat"), QStringLiteral("remote_accepted_demo2.png"));
    // Running on both sides: each offers only to disconnect.
    visit(*demo1, {QStringLiteral("waitbutton chat 断开")}, QStringLiteral("chat"), QStringLiteral("remote_running_demo1.png"));
    visit(*demo2, {QStringLiteral("waitbutton chat 断开")}, QStringLiteral("chat"), QStringLiteral("remote_running_demo2.png"));
}

TEST_F(TourTest, FriendRequestIsAccepted)
{
    // demo2's main window, hidden by its "singleAuth" start, comes forward.
    QString printed;
    EXPECT_EQ(demo2->startAgain({}, &printed), 0) << printed.toStdString();
    // A box stays open meanwhile, as a person may leave one: the settings
    // page's update check says the package was refused. The confirmation
    // arrives all the same.
    closeRefusalTip();
    visit(*demo2, {QStringLiteral("invoke main onSysConfigBtnClicked false"), QStringLiteral("click CSystemSettingsWin 升级最新版")},
        QStringLiteral("CMessageBox"), QStringLiteral("update_refused.png"), QStringLiteral("文件缺失或被篡改"));
    const QString boxes = tourPath(QStringLiteral("boxes_while_accepting.txt"));
    const auto boxOpen = [&] {
        return demo2->run(QStringLiteral("boxtext ") + boxes).isEmpty()
            && readText(boxes).contains(QStringLiteral("更新错误 | 文件缺失或被篡改"));
    };
    ASSERT_TRUE(boxOpen()) << readText(boxes).toStdString();
    visit(*demo2, {QStringLiteral("page 1"), QStringLiteral("entry NewFriend")}, QStringLiteral("main"),
        QStringLiteral("friend_requests.png"));
    ASSERT_EQ(demo2->run(QStringLiteral("acceptfriend")).toStdString(), "");
    // The server confirms: the row's button turns to "已验证", the box still open.
    ASSERT_EQ(demo2->run(QStringLiteral("waitbutton main 已验证")).toStdString(), "");
    EXPECT_TRUE(boxOpen()) << "the box was closed: " << readText(boxes).toStdString();
    visit(*demo2, {}, QStringLiteral("main"), QStringLiteral("friend_request_accepted.png"));
    close(*demo2, QStringLiteral("CMessageBox"));
    close(*demo2, QStringLiteral("CSystemSettingsWin"));
}
