// Renders the chat windows to PNG files under <build>/gallery/: embedded in
// a stand-in main window and split out, one-to-one and group, the quick
// replies and the work assistant.

#include "ChatTestSupport.h"
#include "tests/ui/kit/GallerySnapshot.h"

#include "model/DataList.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ForwardMsgWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/NewMsgPreviewWin.h"
#include "ui/chat/PhotoBrowser.h"
#include "ui/chat/QuickReplySetWin.h"
#include "ui/chat/QuickReplyWin.h"
#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/ShowBurnMsgWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/chat/WorkAssistantWin.h"
#include "ui/chat/FaceManager.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Menu.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/contacts/pictures/PicturesUi.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

class ChatWindowGalleryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hooks are cleared here and again in TearDown, so one test's hooks do not reach the next.
        resetChatHooks();
        CSession peer;
        peer.id = L"peer";
        peer.name = L"张三";
        peer.belong = SessionUser;
        CSession group;
        group.id = L"grp";
        group.name = L"产品讨论组";
        group.belong = SessionGroup;
        CSession notices;
        notices.id = L"app";
        notices.name = L"通知公告";
        notices.belong = SessionAppRemind;
        // The order matters: the pop-up test picks these by index, 0 for the person, 1 for the
        // group and 2 for the notices.
        controls.chatFake.sessions = {peer, group, notices};
        controls.chatFake.quickReplies = QStringList{QStringLiteral("好的，收到"), QStringLiteral("稍后回复你"),
                                          QStringLiteral("我在开会，晚点联系")};
        CGroup stored;
        stored.id = L"grp";
        stored.name = L"产品讨论组";
        stored.intro = L"本周五下午三点评审新版本，请提前看完需求文档。";
        for (const wchar_t* name : {L"张三", L"李四", L"王五", L"赵六", L"钱七"}) {
            auto* member = new CGroupMember;
            member->id = std::wstring(L"u-") + name;
            member->name = name;
            stored.members.push_back(member);
        }
        // Set by hand beside the list, so it has to be changed together with the five names above.
        stored.count = 5;
        controls.contactsFake.groups.push_back(stored);
        controls.accountFake.currentUser.id = L"me";
        controls.accountFake.currentUser.name = L"我";

        main.resize(980, 640);
        // The rule selects by object name, so it takes effect through the name set on the next
        // line and does not spread to the child widgets.
        main.setStyleSheet(QStringLiteral("#mainStandIn { background: #ff2b3a4a; }"));
        main.setObjectName(QStringLiteral("mainStandIn"));
        auto* row = new CHBoxLayout(&main);
        row->setObjectName(QStringLiteral("mainRow"));
        auto* left = new QLabel(QStringLiteral("会话列表"), row);
        left->setFixedWidth(260);
        left->setAlignment(Qt::AlignCenter);
        left->setStyleSheet(QStringLiteral("background: #ffe9ecf0; color: #ff767676;"));
        row->addWidget(left);
        pane = new CVBoxLayout(row);
        auto* logo = new QLabel(QStringLiteral("Velta"), pane);
        logo->setAlignment(Qt::AlignCenter);
        logo->setProperty("id", QStringLiteral("logo"));
        pane->addWidget(logo, 1);
        // The stretch of 1 gives the pane the width left beside the fixed 260 pixel list.
        row->addWidget(pane, 1);
        auto* layout = new QVBoxLayout(&main);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
        main.show();
        // Conversations and the work assistant share one pane, so an embedded window of either
        // kind appears in the same place.
        manager.setSessionContainer(pane);
        manager.setAssistantContainer(pane);
    }
    void TearDown() override { resetChatHooks(); }

    // Gives a conversation four messages, seven minutes apart, as one history page. Even ones are
    // received and odd ones sent: in a one-to-one chat message 0 goes to "me" and message 1 to the
    // peer. The cast requires win to be a CSessionWin, so the work assistant's window cannot be
    // passed here.
    void fill(CMsgShowWin* win, const std::wstring& id, bool group)
    {
        CDataList page;
        const char* lines[] = {"早上好，方案看了吗？", "看了，整体没问题，第三部分的数据需要再核对一下。",
                               "好的，我下午改完发你 [微笑]", "收到，谢谢！"};
        for (int i = 0; i < 4; ++i) {
            CMessage m = makeMessage(QStringLiteral("m%1").arg(i), MsgText, i % 2 == 0, kStart + i * 7 * kMinute,
                                     QString::fromUtf8(lines[i]));
            m.targetId = i % 2 == 0 ? L"me" : id;
            if (group) {
                // In a group every message is addressed to the group, whoever wrote it, so the
                // target chosen above is replaced and the sender is told apart by name.
                m.targetId = id;
                m.belong = SessionGroup;
                m.sourceName = i % 2 == 0 ? L"李四" : L"我";
            }
            page.add(&m);
        }
        static_cast<CSessionWin*>(win)->notify(UiNotifyModule::HistoryPage, 2, id, L"", &page);
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
    QWidget main;
    CVBoxLayout* pane = nullptr;
    // Declared last and therefore destroyed first, while the main window, its pane and the fakes
    // still exist.
    CMsgShowWinManager manager;
};

// Shows both conversations in the pane, then splits them out one after the other. The pointers
// from the first showWin calls are used again after the split, so the manager has to keep the same
// window and not build a new one.
TEST_F(ChatWindowGalleryTest, EmbeddedAndSplitWindows)
{
    CMsgShowWin* user = manager.showWin(QStringLiteral("peer"), SessionUser, false);
    ASSERT_NE(user, nullptr);
    fill(user, L"peer", false);
    static_cast<CSessionWin*>(user)->msgEdit()->setPlainText(QStringLiteral("明天见"));
    snapshot(&main, QStringLiteral("chatwin_embedded_user.png"));

    CMsgShowWin* group = manager.showWin(QStringLiteral("grp"), SessionGroup, false);
    ASSERT_NE(group, nullptr);
    fill(group, L"grp", true);
    snapshot(&main, QStringLiteral("chatwin_embedded_group.png"));

    manager.showWin(QStringLiteral("grp"), SessionGroup, true);
    group->resize(710, 600);
    snapshot(group, QStringLiteral("chatwin_split_group.png"));
    // Taken after the group has left the pane, to show what remains in the main window.
    snapshot(&main, QStringLiteral("chatwin_pane_logo.png"));

    manager.showWin(QStringLiteral("peer"), SessionUser, true);
    user->resize(710, 600);
    snapshot(user, QStringLiteral("chatwin_split_user.png"));
}

// A draft that mixes plain text, characters that look like a tag and an emoticon, carried over
// into a conversation row as its summary line.
TEST_F(ChatWindowGalleryTest, DraftSummaryAsThePaneShowsIt)
{
    auto* win = static_cast<CSessionWin*>(manager.showWin(QStringLiteral("peer"), SessionUser, false));
    ASSERT_NE(win, nullptr);
    // Set as plain text, so the tag stays as typed characters in the editor and is not read as
    // bold.
    win->msgEdit()->setPlainText(QStringLiteral("明天见 <b>好 "));
    QString face = QStringLiteral("[微笑]");
    CFaceManager::instance()->faceTextToHtml(face, 24, 24, false);
    // setPlainText leaves the cursor at the start; without this move the emoticon would land in
    // front of the words.
    win->msgEdit()->moveCursor(QTextCursor::End);
    win->msgEdit()->insertHtml(face);
    CComplexHeadItem row;
    row.setFixedWidth(260);
    row.setText(QStringLiteral("张三"));
    row.setSubText(win->draftText());
    row.setTimeText(QStringLiteral("16:34"));
    row.show();
    snapshot(&row, QStringLiteral("chat_draft_row.png"));
}

TEST_F(ChatWindowGalleryTest, QuickRepliesAndWorkAssistant)
{
    CQuickReplyWin replies;
    replies.show();
    snapshot(&replies, QStringLiteral("chat_quick_replies.png"));
    CQuickReplySetWin settings;
    settings.show();
    snapshot(&settings, QStringLiteral("chat_quick_reply_settings.png"));

    CMsgShowWin* win = manager.showWin(QStringLiteral("app"), SessionAppRemind, false);
    ASSERT_NE(win, nullptr);
    CDataList page;
    for (int i = 0; i < 2; ++i) {
        // Two notices an hour apart: the first tells of a booked room, the second of a claim
        // waiting for approval.
        CMessage m = makeMessage(QStringLiteral("n%1").arg(i), MsgRichLink, true, kStart + i * 60 * kMinute,
                                 QStringLiteral("报销审批"));
        m.targetId = L"me";
        m.sourceId = L"app";
        m.belong = SessionAppRemind;
        auto* item = new RichLinkItem;
        item->title = i ? L"您有一条报销单待审批" : L"会议室预订成功";
        item->desc = L"请在今天下班前处理。";
        item->url = L"https://apps.example.test/notice";
        // The cast holds because the message was made as MsgRichLink; another type would carry a
        // different attachment.
        static_cast<CMsgRichTextLink*>(m.attachment)->items.push_back(item);
        page.add(&m);
    }
    static_cast<CWorkAssistantWin*>(win)->notify(UiNotifyModule::HistoryPage, 2, L"app", L"", &page);
    snapshot(&main, QStringLiteral("chat_work_assistant.png"));
}

// Shows one file row in the middle of its transfer, then the same window with the row's menu drawn
// over it.
TEST_F(ChatWindowGalleryTest, ReceivingFileAndMessageMenu)
{
    CMsgShowWin* shown = manager.showWin(QStringLiteral("peer"), SessionUser, true);
    ASSERT_NE(shown, nullptr);
    auto* win = static_cast<CSessionWin*>(shown);
    win->resize(710, 600);
    fill(win, L"peer", false);
    // Forty minutes after the start is later than the last filled message at 21 minutes, so the
    // file belongs at the end of the conversation.
    CMessage file = makeMessage(QStringLiteral("f1"), MsgFile, true, kStart + 40 * kMinute,
                                QStringLiteral("季度报告-终稿.pdf"));
    file.targetId = L"me";
    file.attachment->length = 3.5 * 1024 * 1024;
    // The running state is stored before the row is created, so that a row which looks it up finds
    // a transfer in progress. The message id ties the state, the row and the progress together.
    controls.filesFake.states[L"f1"] = TransferStatus::Running;
    controls.chatFake.messages[L"peer"].push_back(file);
    win->messages()->createItem(file, true);
    win->messages()->onProgress(L"f1", 40);
    win->messages()->forceToEnd();
    snapshot(win, QStringLiteral("chat_file_receiving.png"));

    // The menu of the file row, drawn where a right click on it opens it.
    CSessionItem* row = win->messageView()->itemById(QStringLiteral("f1"));
    ASSERT_NE(row, nullptr);
    // makeItemMenu takes no argument, so the row it is meant for has to be set first.
    win->messageView()->setContextItem(row);
    std::unique_ptr<CMenu> menu = win->makeItemMenu();
    ASSERT_NE(menu, nullptr);
    menu->adjustSize();
    menu->show();
    QApplication::processEvents();
    // The menu is a window of its own and is not part of this grab, so its picture is painted on
    // afterwards. The inner block ends the painter before the image is saved.
    QImage picture = win->grab().toImage();
    {
        QPainter painter(&picture);
        const QPoint at = row->mapTo(win, QPoint(row->width() / 3, row->height() / 2));
        painter.drawImage(at, menu->grab().toImage());
    }
    menu->hide();
    EXPECT_TRUE(picture.save(galleryPath(QStringLiteral("chat_message_menu.png"))));
}

TEST_F(ChatWindowGalleryTest, ForwardPicker)
{
    // Avatars come from the registry: the built-in pictures, nothing fetched.
    CHeadWidgetManagerEx registry([](const QString&, int, CPhoto&) {});
    // Created after the registry, so it is destroyed before it and can use it for its whole life.
    CForwardMsgWin picker;
    picker.show();
    snapshot(&picker, QStringLiteral("chat_forward_picker.png"));
}

TEST_F(ChatWindowGalleryTest, BurnViewerPopupAndRemoteAssistance)
{
    CHeadWidgetManagerEx registry([](const QString&, int, CPhoto&) {});
    // A burn-after-reading text, and a file whose download failed.
    CShowBurnMsgWin text;
    text.setTipText(QStringLiteral("张三悄悄对你说"));
    text.showText(L"这条消息只显示一次，看完就会销毁 [微笑] 详情见 https://docs.example.test/plan");
    text.showAndActive();
    snapshot(&text, QStringLiteral("chat_burn_text.png"));
    CShowBurnMsgWin file;
    file.setTipText(QStringLiteral("张三悄悄向你发送文件"));
    file.show();
    file.setProgress(35);
    // The failure comes after some progress, so the picture shows the viewer leaving a transfer
    // that had reached 35.
    file.showFailure(QStringLiteral("文件接收失败，可重新接收。"));
    snapshot(&file, QStringLiteral("chat_burn_file_failed.png"));

    // The new-message pop-up with three conversations.
    CSession a = controls.chatFake.sessions[0];
    a.unread = 3;
    a.desc = L"好的，马上改 [微笑]";
    CSession g = controls.chatFake.sessions[1];
    g.unread = 12;
    g.desc = L"李四：<b>周五</b>下午三点评审，请提前准备材料";
    CSession n = controls.chatFake.sessions[2];
    n.unread = 1;
    n.desc = L"系统维护通知";
    controls.chatFake.sessions = {a, g, n};
    // The total is a separate answer and must match the rows: 3 + 12 + 1 = 16.
    controls.chatFake.answers["unreadTotal"] = 16;
    CNewMsgPreviewWin popup;
    popup.updateSessionItem(nullptr);
    popup.show();
    snapshot(&popup, QStringLiteral("chat_new_message_popup.png"));

    // A peer asks for remote assistance; this user accepts.
    controls.extrasFake.answers["isRemoteControlPeer"] = true;
    CMsgShowWin* shown = manager.showWin(QStringLiteral("peer"), SessionUser, true);
    ASSERT_NE(shown, nullptr);
    auto* win = static_cast<CSessionWin*>(shown);
    win->resize(900, 600);
    fill(win, L"peer", false);
    // Called by hand before accepting, so the window has done its first-show work by then.
    win->onFirstShow();
    win->onAcceptRemote();
    win->messages()->forceToEnd();
    snapshot(win, QStringLiteral("chat_remote_assistance.png"));
}

// Draws a small landscape, saves it and lets the browser open it as a received picture.
TEST_F(ChatWindowGalleryTest, PictureBrowser)
{
    initPicturesResources();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("view.png"));
    QImage scene(480, 320, QImage::Format_RGB32);
    {
        QPainter painter(&scene);
        QLinearGradient sky(0, 0, 0, 320);
        sky.setColorAt(0, QColor(0x7c, 0xb8, 0xe8));
        sky.setColorAt(1, QColor(0xdd, 0xee, 0xf8));
        painter.fillRect(scene.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xf6, 0xc4, 0x45));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(370, 80), 38, 38);
        painter.setBrush(QColor(0x4f, 0x8a, 0x5b));
        painter.drawPolygon(QPolygon({QPoint(0, 320), QPoint(150, 150), QPoint(300, 320)}));
        painter.setBrush(QColor(0x3b, 0x6e, 0x48));
        painter.drawPolygon(QPolygon({QPoint(180, 320), QPoint(340, 180), QPoint(480, 320)}));
    }
    scene.save(path);
    // Points the attachment lookup at the file just written, so the browser has a local picture to
    // show.
    controls.chatFake.answers["attachmentPath"] = path;
    CMessage message = makeMessage(QStringLiteral("pic"), MsgImage, true, kStart);
    message.targetId = L"me";
    CPhotoBrowser browser;
    browser.resetSize();
    browser.show();
    browser.showMessageImage(message);
    snapshot(&browser, QStringLiteral("chat_picture_browser.png"));
}

} // namespace

// A picture larger than the program reads dropped into the editor: the tip
// along the bottom of the messages says why nothing was put in.
TEST_F(ChatWindowGalleryTest, APictureTooLargeToSend)
{
    CMsgShowWin* user = manager.showWin(QStringLiteral("peer"), SessionUser, true);
    ASSERT_NE(user, nullptr);
    fill(user, L"peer", false);
    user->resize(710, 600);
    // One bit a pixel keeps this affordable: a line takes 1128 bytes and the whole image about 9
    // MB, against 288 MB at 32 bits, while the dimensions stay 9000 x 8000.
    QImage huge(9000, 8000, QImage::Format_Mono);
    // A new QImage holds undefined pixels; filling it makes the saved file the same on each run.
    huge.fill(0);
    const QString path = dirs.path() + QStringLiteral("/panorama.png");
    ASSERT_TRUE(huge.save(path));
    // The path goes straight to the editor's insert call, without a real drop.
    static_cast<CSessionWin*>(user)->msgEdit()->insertImage(path);
    snapshot(user, QStringLiteral("chatwin_picture_too_large.png"));
}
