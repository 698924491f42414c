// Acting on a shown message: which context-menu entries each kind and state
// offers, save-as with names a peer chose, burn-after-reading messages, and
// the buttons of file messages, against the fake controls.

#include "ChatAccountFixture.h"

#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "model/DataList.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/InMemorySecretStore.h"
#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ForwardMsgWin.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionTipBoxItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/ListTypes.h"
#include "ui/kit/Menu.h"
#include "ui/kit/SearchBar.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// Puts messages into a real chat window and calls the slots behind its context menu and buttons,
// then checks what reached the fake controls, the shell, the clipboard and the disk. The usual
// path is to store a message, create its row, make that row the context item and call an action,
// which works on the context item or on an id passed to it. Dialogs, confirmations and menus run
// through global hooks that the tests replace with recorders or scripted answers, so nothing waits
// for a user. The last tests cover the forward picker, mentions and the group member list in the
// same way.
class MessageActionsTest : public ChatAccountFixture
{
protected:
    void SetUp() override
    {
        // The base setup goes first; the hook and the conversations below are added on top of what
        // it prepares.
        ChatAccountFixture::SetUp();
        // Replaces the save dialog: each call records "caption|suggestion" and returns the current
        // answer. Since answer is read at call time, a test can change it between two saves; an
        // empty one stands for a cancelled dialog.
        chatHooks().saveFileAs = [this](QWidget*, const QString& caption, const QString& suggestion) {
            asked << caption + QLatin1Char('|') + suggestion;
            return answer;
        };
        // One conversation of each sort the tests need: another person, oneself, a group and a
        // reminder, which must not appear as a forward target.
        controls.chatFake.sessions = {sessionOf(L"peer", L"张三", SessionUser),
            sessionOf(L"me", L"我", SessionUser), sessionOf(L"grp", L"项目组", SessionGroup),
            sessionOf(L"app", L"通知", SessionAppRemind)};
    }
    // Stores the message, shows it and makes its row the context item.
    void put(CSessionWin& win, const CMessage& message)
    {
        // Filed under the message's own sessionId(), so a message meant for a group or for oneself
        // needs its target set before it gets here.
        controls.chatFake.messages[message.sessionId()].push_back(message);
        win.messages()->createItem(message, true);
        CSessionItem* row = win.messageView()->itemById(QString::fromStdWString(message.id));
        // A fatal assertion leaves only this helper, not the calling test.
        ASSERT_NE(row, nullptr);
        win.messageView()->setContextItem(row);
    }
    // Lists the texts of the visible entries in menu order. Hidden actions are skipped, and a null
    // menu gives an empty list.
    static QStringList shown(CMenu* menu)
    {
        QStringList out;
        if (!menu)
            return out;
        for (QAction* action : menu->actions()) {
            if (action->isVisible())
                out << action->text();
        }
        return out;
    }
    QString writeFile(const QString& path, const QByteArray& bytes = "data")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file message with the name the sender gave it and, separately, the path of the local copy.
    // An empty path means there is no local copy.
    CMessage fileMessage(const QString& id, bool received, const QString& name, const QString& localPath)
    {
        CMessage message = makeMessage(id, MsgFile, received, 1765700000000, name);
        message.attachment->attachPath = localPath.toStdWString();
        return message;
    }
    // Read from the account's settings and not from a widget, so it shows what was really
    // remembered.
    QString lastFolder() const { return QString::fromStdWString(env->userConfig().settings().defaultFileSaves); }

    QStringList asked;
    QString answer;
};

} // namespace

TEST_F(MessageActionsTest, MenuEntriesByKindAndState)
{
    // The file name must equal the attachId plus "." plus the attachExt set below, since that is
    // how the picture is found on disk.
    const QString picture = QString::fromStdWString(dirs.imageDir()) + QStringLiteral("pic1.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    auto image = [](const QString& id, bool received, bool onDisk) {
        CMessage m = makeMessage(id, MsgImage, received, 1765700000000);
        m.attachment->attachId = onDisk ? L"pic1" : L"absent";
        m.attachment->attachExt = L"png";
        return m;
    };
    // A callback of 1 makes any message burn-after-reading. The message is taken by value, so the
    // lambda can wrap a freshly made one.
    auto burn = [](CMessage m) {
        m.callback = 1;
        return m;
    };
    const QString copy = QStringLiteral("复制"), save = QStringLiteral("另存为"), del = QStringLiteral("删除"),
                  fwd = QStringLiteral("转发"), recall = QStringLiteral("撤回"), folder = QStringLiteral("打开文件夹");
    struct Case {
        const char* what;
        QString conversation;
        CMessage message;
        QStringList expected;
    };
    // The expected lists are compared in order. Recall is offered for one's own messages, except
    // in the conversation with oneself. A picture can be saved only once it is on disk, while a
    // file or video offers saving without a local copy. Burning removes everything but delete and,
    // for one's own message, recall.
    const Case cases[] = {
        {"own text", "peer", makeMessage("t1", MsgText, false, 1, "hi"), {copy, del, fwd, recall}},
        {"peer's text", "peer", makeMessage("t2", MsgText, true, 1, "hi"), {copy, del, fwd}},
        {"text to oneself", "me", makeMessage("t3", MsgText, false, 1, "hi"), {copy, del, fwd}},
        {"picture not downloaded", "peer", image("i1", false, false), {copy, del, fwd, recall}},
        {"picture on disk", "peer", image("i2", true, true), {copy, save, del, fwd}},
        {"position", "peer", makeMessage("p1", MsgPosition, true, 1, "某地"), {del, fwd}},
        {"file", "peer", fileMessage("f1", true, "a.txt", QString()), {save, del, fwd, folder}},
        {"own video", "peer", makeMessage("v1", MsgVideo, false, 1), {save, del, fwd, recall, folder}},
        {"burn text", "peer", burn(makeMessage("b1", MsgText, true, 1, "once")), {del}},
        {"burn picture on disk", "peer", burn(image("b2", true, true)), {del}},
        {"burn file", "peer", burn(fileMessage("b3", true, "a.txt", picture)), {del}},
        {"own burn text", "peer", burn(makeMessage("b4", MsgText, false, 1, "once")), {del, recall}},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, so rows and context items of earlier cases cannot affect
        // the menu.
        auto win = open(c.conversation);
        CMessage message = c.message;
        // A text to oneself has to be addressed to "me" to belong to that conversation. The table
        // is const, so the copy is changed.
        if (c.conversation == QLatin1String("me") && message.des == 0)
            message.targetId = L"me";
        put(*win, message);
        std::unique_ptr<CMenu> menu = win->makeItemMenu();
        EXPECT_EQ(shown(menu.get()), c.expected) << c.what;
    }

    auto win = open(QStringLiteral("peer"));
    win->messageView()->setContextItem(nullptr);
    EXPECT_EQ(win->makeItemMenu(), nullptr) << "no menu without an item";
}

TEST_F(MessageActionsTest, CopyAndSelectionOfATextAndAPictureNotYetDownloaded)
{
    auto win = open(QStringLiteral("peer"));
    put(*win, makeMessage("t1", MsgText, true, 1, "全部文字"));
    win->makeItemMenu();
    // Emptied first, so that text left over from before cannot pass for the copied one.
    QApplication::clipboard()->clear();
    win->onActionCopy(false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("全部文字")) << "without a selection all is copied";

    CMessage picture = makeMessage("i1", MsgImage, true, 2);
    // No file of this id exists in the image folder, so the copy has no picture to take and ends
    // in a notice.
    picture.attachment->attachId = L"absent";
    picture.attachment->attachExt = L"png";
    put(*win, picture);
    win->onActionCopy(false);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("提示:图片尚未下载,请先点击下载!")});
}

TEST_F(MessageActionsTest, SaveAsSuggestionIsAPlainNameInsideTheFolder)
{
    struct Case {
        QString offered;
        QString folder;
        QString expected;
    };
    // Only the last path component of the offered name survives, with both slash and backslash
    // counting as separators: "../../.bashrc" in "/home/u/" becomes "/home/u/.bashrc". Control
    // characters are dropped, so "a\nb\x01.txt" becomes "ab.txt". An empty expected value means
    // the replacement name is not fixed here, only its form.
    const Case cases[] = {
        {"report.pdf", "", "report.pdf"},
        {"report.pdf", "/home/u/文档/", "/home/u/文档/report.pdf"},
        {"../../.bashrc", "/home/u/", "/home/u/.bashrc"},
        {"/etc/passwd", "", "passwd"},
        {"C:\\Windows\\evil.exe", "/d/", "/d/evil.exe"},
        {"a\nb\x01.txt", "", "ab.txt"},
        {"..", "/d/", ""},
        {"", "/d/", ""},
    };
    for (const Case& c : cases) {
        const CMessage message = fileMessage("f", true, c.offered, QString());
        const QString got = saveAsSuggestion(message, c.folder);
        EXPECT_TRUE(got.startsWith(c.folder)) << c.offered.toStdString();
        const QString name = got.mid(c.folder.size());
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << c.offered.toStdString() << " " << got.toStdString();
        // Also holds for the offers ".." and "": some usable name must still be suggested.
        EXPECT_FALSE(name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) << c.offered.toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(got, c.expected) << c.offered.toStdString();
        }
    }
    CMessage video = makeMessage("v", MsgVideo, true, 1);
    video.attachment->attachId = L"ab-cd-ef";
    video.attachment->attachExt = L"mp4";
    // A video message carries no name here, so the suggestion is built from the attachment:
    // "ab-cd-ef" without dashes, plus ".mp4".
    EXPECT_EQ(saveAsSuggestion(video, QString()), QStringLiteral("abcdef.mp4")) << "a video's name loses its dashes";
}

TEST_F(MessageActionsTest, SaveAsCopiesOrDownloadsAndRemembersTheFolderOnlyOnSuccess)
{
    auto win = open(QStringLiteral("peer"));
    const QString out = root.path() + QStringLiteral("/out");
    QDir().mkpath(out);

    // A received file already on disk is copied at once.
    const QString local = writeFile(root.path() + QStringLiteral("/dl/a.txt"), "payload");
    put(*win, fileMessage("f1", true, "../a.txt", local));
    answer = out + QStringLiteral("/copy.txt");
    win->onSaveFileBtnClicked(QStringLiteral("f1"));
    // The name offered was "../a.txt". The suggestion has lost the parent step and has no folder
    // in front, because none has been remembered yet.
    EXPECT_EQ(asked.value(0), QStringLiteral("另存为|a.txt"));
    QFile copied(answer);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("payload"));
    // The folder is stored with its trailing slash, so a name can be appended directly.
    EXPECT_EQ(lastFolder(), out + QLatin1Char('/'));

    // One never downloaded goes to the chosen file; the next suggestion is in
    // the remembered folder.
    CMessage video = makeMessage("v1", MsgVideo, true, 2);
    video.attachment->attachId = L"vid";
    video.attachment->attachExt = L"mp4";
    put(*win, video);
    answer = out + QStringLiteral("/film.mp4");
    win->onActionSave(false);
    // The folder remembered from the first save now leads the suggestion.
    EXPECT_EQ(asked.value(1), QStringLiteral("另存为|") + out + QStringLiteral("/vid.mp4"));
    EXPECT_EQ(controls.chatFake.lastArgs("downloadAttachment").value(1), answer);

    // A copy that cannot be written says so and keeps the old folder.
    win->messageView()->setContextItem(win->messageView()->itemById(QStringLiteral("f1")));
    // The parent folders do not exist, so writing the copy must fail.
    answer = root.path() + QStringLiteral("/missing/dir/x.txt");
    win->onActionSave(false);
    EXPECT_TRUE(boxes.value(0).startsWith(QStringLiteral("提示：另存为失败"))) << boxes.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(lastFolder(), out + QLatin1Char('/'));

    // Cancelling the dialog does nothing; an online file that is gone stops
    // before the dialog.
    answer.clear();
    // The video above has already counted as a download, so the count is compared with this value
    // and not with zero.
    const int downloads = controls.chatFake.count("downloadAttachment");
    win->onActionSave(false);
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), downloads);
    CMessage online = fileMessage("o1", true, "b.txt", root.path() + QStringLiteral("/gone.txt"));
    // The cast holds because a MsgFile message carries a CMsgFile attachment. The flag makes it an
    // online file, and its path points to nothing.
    static_cast<CMsgFile*>(online.attachment)->isOnline = 1;
    put(*win, online);
    const int dialogs = asked.size();
    win->onActionSave(false);
    // No new dialog was recorded: the missing source is found before the user is asked for a
    // target.
    EXPECT_EQ(asked.size(), dialogs);
    EXPECT_EQ(boxes.last(), QStringLiteral("提示：在线文件:%1不存在，无法另存为。").arg(root.path() + "/gone.txt"));
}

TEST_F(MessageActionsTest, BurnMessagesAreNeverCopiedSavedForwardedOrShownAndReceiptOnlyAtTheEnd)
{
    auto win = open(QStringLiteral("peer"));
    // The file really exists, so the refusals below come from the burn flag and not from a missing
    // source.
    const QString local = writeFile(root.path() + QStringLiteral("/dl/secret.txt"));
    CMessage message = fileMessage("b1", true, "secret.txt", local);
    message.callback = 1;
    put(*win, message);
    // A usable target is ready, so a save that got through would leave a file behind to be
    // noticed.
    answer = root.path() + QStringLiteral("/leak.txt");
    QApplication::clipboard()->clear();

    // Both routes are tried, the menu actions on the context item and the buttons by id, since
    // each has to refuse by itself.
    win->onActionCopy(false);
    win->onActionSave(false);
    win->onSaveFileBtnClicked(QStringLiteral("b1"));
    win->onActionForward(false);
    win->onActionOpenFolder(false);
    win->onOpenFileFolderBtnClicked(QStringLiteral("b1"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(answer));
    // The refusals are silent: no notice is raised for a burn message.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(shell.calls.isEmpty());
    EXPECT_EQ(controls.chatFake.count("forwardMessage"), 0);
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 0) << "nothing is receipted before the countdown ends";

    win->onItemBurnTimeOut(QStringLiteral("unknown"));
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 0);
    // The end of the countdown is what sends the receipt, once, and only for an id that has a row.
    win->onItemBurnTimeOut(QStringLiteral("b1"));
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 1);
}

TEST_F(MessageActionsTest, OpenFolderCancelResendForwardAndDelete)
{
    auto win = open(QStringLiteral("peer"));
    const QString local = writeFile(root.path() + QStringLiteral("/dl/a.txt"));
    put(*win, fileMessage("f1", true, "a.txt", local));
    // Nothing is written at this path, so the message names a file that is gone.
    put(*win, fileMessage("f2", false, "moved.txt", root.path() + QStringLiteral("/moved.txt")));
    const QString missing = QStringLiteral("提示：此文件不存在，可能被删除或者被移动到其它位置。");

    // The last put() made f2 the context item; the menu action below is meant for f1.
    win->messageView()->setContextItem(win->messageView()->itemById(QStringLiteral("f1")));
    win->onActionOpenFolder(false);
    win->onOpenFileBtnClicked(QStringLiteral("f1"));
    // The fake shell notes "show" for revealing a file in its folder and "open" for opening it.
    EXPECT_EQ(shell.calls, (QStringList{QStringLiteral("show ") + local, QStringLiteral("open ") + local}));

    win->onOpenFileBtnClicked(QStringLiteral("f2"));
    win->onResendFileBtnClicked(QStringLiteral("f2"));
    EXPECT_EQ(boxes, (QStringList{missing, missing}));
    // Resending checks the file first, so with the file gone only the notice appears and nothing
    // is sent.
    EXPECT_EQ(controls.chatFake.count("sendMessage"), 0);
    win->onResendFileBtnClicked(QStringLiteral("f1"));
    EXPECT_EQ(controls.chatFake.lastArgs("sendMessage").value(0), QStringLiteral("f1"));

    win->onCancelFileBtnClicked(QStringLiteral("f2"));
    EXPECT_EQ(controls.filesFake.lastArgs("cancelTransfer").value(0), QStringLiteral("f2"));

    // Forwarding: a closed picker forwards nothing; a confirmed target gets
    // the message; the controller's refusal is shown.
    QString pick;
    // Takes the place of running the picker modally. pick is captured by reference, so setting it
    // later changes what the next run clicks; while it is empty the picker returns unconfirmed.
    chatHooks().execWindow = [&pick](CFrame* window) {
        auto* picker = qobject_cast<CForwardMsgWin*>(window);
        ASSERT_NE(picker, nullptr);
        picker->show();
        if (!pick.isEmpty())
            picker->onClickItem(pick);
    };
    chatHooks().confirm = [](QWidget*, const QString&, const QString&) { return true; };
    // Drops the two notices from above, so that the later checks see only what forwarding raises.
    boxes.clear();
    win->onActionForward(false);
    EXPECT_EQ(controls.chatFake.count("forwardMessage"), 0);
    pick = QStringLiteral("grp");
    win->onActionForward(false);
    EXPECT_EQ(controls.chatFake.lastArgs("forwardMessage"),
              (QStringList{QStringLiteral("f1"), QStringLiteral("grp"), QString::number(SessionGroup)}));
    EXPECT_TRUE(boxes.isEmpty());
    // A non-empty answer from the fake is the reason for a refusal, and the window shows it after
    // the title.
    controls.chatFake.answers["forwardMessage"] = QStringLiteral("源文件不存在");
    win->onActionForward(false);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("转发源文件不存在")});

    win->onActionDel(false);
    // Deleting removes the row from the view and also tells the controller, so the message is gone
    // from both.
    EXPECT_EQ(win->messageView()->itemById(QStringLiteral("f1")), nullptr);
    EXPECT_EQ(controls.chatFake.lastArgs("deleteMessage").value(1), QStringLiteral("f1"));
}

TEST_F(MessageActionsTest, ARowRecalledOrDeletedWhileItsDialogIsOpenIsNeitherForwardedNorSaved)
{
    auto win = open(QStringLiteral("peer"));
    const QString local = writeFile(root.path() + QStringLiteral("/dl/a.txt"));
    put(*win, fileMessage("f1", true, "a.txt", local));
    put(*win, fileMessage("f2", true, "b.txt", root.path() + QStringLiteral("/dl/b.txt")));
    CMessage recall = makeMessage("r1", MsgRecall, true, 1765700000001);
    // Names the message being withdrawn; showing this recall is what takes f1 away.
    static_cast<CMsgTurnback*>(recall.attachment)->recallId = L"f1";

    win->messageView()->setContextItem(win->messageView()->itemById(QStringLiteral("f1")));
    // The order matters: the picker is open, the recall arrives, and only then is a target
    // clicked. The window must therefore look the message up again after the picker returns
    // instead of trusting what it held before.
    chatHooks().execWindow = [&](CFrame* window) {
        auto* picker = qobject_cast<CForwardMsgWin*>(window);
        ASSERT_NE(picker, nullptr);
        picker->show();
        win->messages()->createItem(recall, true);
        picker->onClickItem(QStringLiteral("grp"));
    };
    chatHooks().confirm = [](QWidget*, const QString&, const QString&) { return true; };
    win->onActionForward(false);
    EXPECT_EQ(controls.chatFake.count("forwardMessage"), 0);

    const QString target = root.path() + QStringLiteral("/saved.txt");
    chatHooks().saveFileAs = [&](QWidget*, const QString&, const QString&) {
        // The row disappears while the save dialog is open, yet the dialog still returns a valid
        // path. Since f2 has no file on disk, going on would have shown up as a download.
        win->messages()->deleteItemById(QStringLiteral("f2"));
        return target;
    };
    win->onSaveFileBtnClicked(QStringLiteral("f2"));
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 0);
    EXPECT_FALSE(QFileInfo::exists(target));
    // Both actions end quietly, without a notice about the vanished row.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
}

TEST_F(MessageActionsTest, SavingAFileOntoItselfThroughALinkedFolderKeepsIt)
{
    auto win = open(QStringLiteral("peer"));
    const QString local = writeFile(root.path() + QStringLiteral("/dl/a.txt"), "keep me");
    // The link gives the same folder a second path, so the source and the target differ as strings
    // but are one file.
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/dl"), root.path() + QStringLiteral("/linked")));
    put(*win, fileMessage("f1", true, "a.txt", local));
    answer = root.path() + QStringLiteral("/linked/a.txt");
    // Comparing the path texts would not notice the match, and clearing the target before copying
    // would destroy the source.
    win->onSaveFileBtnClicked(QStringLiteral("f1"));
    QFile kept(local);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
}

TEST_F(MessageActionsTest, OpeningAFileFromAPeerNeverRunsAProgram)
{
    auto win = open(QStringLiteral("peer"));
    // The decision rests on more than the suffix: "readme" has none, but its "#!" start marks it
    // as a script.
    const struct {
        const char* name;
        QByteArray bytes;
        bool opened;
    } cases[] = {
        {"report.pdf", "%PDF-1.4\n", true},
        {"notes.txt", "plain words\n", true},
        {"tool.jar", "PK\x03\x04", false},
        {"setup.exe", "MZ", false},
        {"install.sh", "echo hi\n", false},
        {"fix.py", "print(1)\n", false},
        {"start.desktop", "[Desktop Entry]\nExec=sh\n", false},
        {"app.jnlp", "<jnlp/>", false},
        {"readme", "#!/bin/sh\necho hi\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets an id of its own, x1, x2 and so on, because all rows live in the same
        // window and are found by id.
        const QString id = QStringLiteral("x%1").arg(++n);
        const QString local = writeFile(root.path() + QStringLiteral("/dl/") + QLatin1String(c.name), c.bytes);
        put(*win, fileMessage(id, true, QLatin1String(c.name), local));
        shell.calls.clear();
        win->onOpenFileBtnClicked(id);
        // A file that may not be opened is not ignored: it is shown in its folder instead, and
        // that is the only shell call.
        EXPECT_EQ(shell.calls, QStringList{(c.opened ? QStringLiteral("open ") : QStringLiteral("show ")) + local})
            << c.name;
    }
}

namespace {

QStringList rows(CForwardMsgWin& picker)
{
    QStringList out;
    CCommonList* list = picker.targetList();
    for (int i = 0; i < list->count(); ++i) {
        CCommonListItem* row = list->item(i);
        // Flattens the list to texts, with "#" in front of section headers. The rows of type
        // ItemTypeSimpleHead are the people and groups, so the mark goes to the others.
        out << (row->itemType() == ItemTypeSimpleHead ? QString() : QStringLiteral("#")) + row->text();
    }
    return out;
}

// Plays the server's answer to a search: one hit per name, with the id "u-" plus the name. The key
// is the text the answer belongs to, which the picker compares with what is typed now.
void searchResult(CForwardMsgWin& picker, const QString& key, const std::vector<const wchar_t*>& names,
                  SessionType kind = SessionUser)
{
    CDataList hits;
    for (const wchar_t* name : names) {
        CSession hit;
        hit.id = std::wstring(L"u-") + name;
        hit.name = name;
        hit.belong = kind;
        hits.add(&hit);
    }
    picker.notify(UiNotifyModule::UserSearch, UiNotifyResult::Succeeded, key.toStdWString(), std::wstring(), &hits);
}

} // namespace

TEST_F(MessageActionsTest, ForwardTargetsSearchesAndConfirmation)
{
    CForwardMsgWin picker;
    picker.show();
    QApplication::processEvents();
    const QStringList recent{"#联系人", "张三", "我", "#群聊", "项目组"};
    EXPECT_EQ(rows(picker), recent) << "system and reminder conversations are left out";

    picker.searchBar()->setText(QStringLiteral("李"));
    EXPECT_EQ(controls.contactsFake.lastArgs("searchUser").value(0), QStringLiteral("李"));
    // The text has moved on before the first answer arrives, so the answer for the shorter text is
    // out of date.
    picker.searchBar()->setText(QStringLiteral("李四"));
    searchResult(picker, QStringLiteral("李"), {L"李一"});
    EXPECT_EQ(rows(picker), recent) << "a result for an earlier text is dropped";
    searchResult(picker, QStringLiteral("李四"), {L"李四"});
    EXPECT_EQ(rows(picker), (QStringList{"#联系人", "李四"})) << "only the section with rows gets a header";
    searchResult(picker, QStringLiteral("李四"), {});
    EXPECT_EQ(rows(picker), recent) << "nobody found shows the recent conversations";
    // A real hit is shown first, so that the return to the recent conversations is a visible
    // change and not the state left from before.
    searchResult(picker, QStringLiteral("李四"), {L"李四"});
    searchResult(picker, QStringLiteral("李四"), {L"通知"}, SessionAppRemind);
    EXPECT_EQ(rows(picker), recent) << "the reminder conversations every answer carries are no hit";
    picker.searchBar()->setText(QString());
    searchResult(picker, QStringLiteral("李四"), {L"李四"});
    EXPECT_EQ(rows(picker), recent) << "a result after clearing the text is dropped";

    // These two locals hide the fixture's members of the same names; the hook below captures the
    // locals by reference.
    bool answer = false;
    QStringList asked;
    chatHooks().confirm = [&](QWidget*, const QString& title, const QString& text) {
        asked << title + text;
        return answer;
    };
    // This is the text of a section header, not the id of a conversation.
    picker.onClickItem(QStringLiteral("联系人"));
    picker.onClickItem(QStringLiteral("nobody"));
    EXPECT_TRUE(asked.isEmpty()) << "headers and unknown ids ask nothing";
    picker.onClickItem(QStringLiteral("grp"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("转发是否转发给：项目组")});
    EXPECT_FALSE(picker.isConfirmed());
    EXPECT_TRUE(picker.isVisible()) << "cancelling keeps the window open";
    answer = true;
    picker.onClickItem(QStringLiteral("grp"));
    EXPECT_TRUE(picker.isConfirmed());
    EXPECT_FALSE(picker.isVisible());
    // Read after the window has hidden itself: the choice outlives the closing, so a caller can
    // fetch it once the picker returns.
    const CSession chosen = picker.selectedSession();
    EXPECT_EQ(chosen.id, L"grp");
    EXPECT_EQ(chosen.name, L"项目组");
    EXPECT_EQ(chosen.belong, SessionGroup);

    CForwardMsgWin closed;
    closed.show();
    closed.onBtnClose();
    EXPECT_FALSE(closed.isConfirmed());

    // Escape, typed where the keyboard is when it opens (its search box) or
    // after a search, leaves the modal picker as its close button does.
    for (const QString& typed : {QString(), QStringLiteral("李")}) {
        CForwardMsgWin escaped;
        escaped.show();
        escaped.searchBar()->setText(typed);
        // The key goes to the inner line edit and not to the window, so the picker must react even
        // when a child has the focus.
        QTest::keyClick(escaped.searchBar()->lineEdit(), Qt::Key_Escape);
        EXPECT_FALSE(escaped.isVisible()) << typed.toStdString();
        EXPECT_FALSE(escaped.isConfirmed());
    }
}

// An answer as long as the server gives is shown as any other: the people
// under "联系人", the groups under "群聊", nothing else in the list.
TEST_F(MessageActionsTest, AFullSearchAnswerIsItsTwoSectionsAlone)
{
    CForwardMsgWin picker;
    picker.show();
    QApplication::processEvents();
    picker.searchBar()->setText(QStringLiteral("王"));
    QStringList expected{"#联系人"};
    std::vector<std::wstring> names;
    // Fills the answer up to the limit itself, the length at which a notice about cut-off results
    // could be expected; none may appear among the rows.
    for (int i = 0; i < kUserSearchLimit; ++i) {
        names.push_back(L"王" + std::to_wstring(i));
        expected << QString::fromStdWString(names.back());
    }
    expected << QStringList{"#群聊", "王家群"};
    CDataList hits;
    for (const std::wstring& name : names) {
        CSession hit;
        hit.id = L"u-" + name;
        hit.name = name;
        hit.belong = SessionUser;
        hits.add(&hit);
    }
    CSession group;
    group.id = L"grp";
    group.name = L"王家群";
    group.belong = SessionGroup;
    // The group is added last and in the same answer; the picker sorts the hits into sections by
    // their kind.
    hits.add(&group);
    picker.notify(UiNotifyModule::UserSearch, UiNotifyResult::Succeeded, L"王", std::wstring(), &hits);
    EXPECT_EQ(rows(picker), expected);
    snapshot(&picker, "chat_forward_search_full.png");
}

TEST_F(MessageActionsTest, ReeditMentionAndPositionClicks)
{
    QStringList opened;
    chatHooks().openUrl = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    auto win = open(QStringLiteral("peer"));
    CMessage recall = makeMessage("r1", MsgRecall, false, 1);
    // The tags are part of the text, so they would vanish if the editor took it as rich text.
    static_cast<CMsgTurnback*>(recall.attachment)->recallText = L"<b>旧</b>文字";
    put(*win, recall);
    win->msgEdit()->setPlainText(QStringLiteral("已有"));
    // The tip's own button, clicked while the view holds the focus: the
    // text comes back into the editor, which takes the keys next.
    auto* tip = qobject_cast<CSessionTipBoxItem*>(win->messageView()->itemById(QStringLiteral("r1")));
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->reeditButton()->isVisible());
    // Qt gives a widget the focus only in an active window, so the window is activated and awaited
    // before the focus is checked.
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    // The focus starts away from the editor, so finding it there afterwards shows that the click
    // moved it.
    win->messageView()->setFocus();
    QTest::mouseClick(tip->reeditButton(), Qt::LeftButton);
    // The recalled text goes on a new line below what was already typed instead of replacing it.
    EXPECT_EQ(win->msgEdit()->toPlainText(), QStringLiteral("已有\n<b>旧</b>文字")) << "appended as plain text";
    EXPECT_TRUE(win->msgEdit()->hasFocus());
    QTest::keyClicks(win->msgEdit(), QStringLiteral("!"));
    EXPECT_EQ(win->msgEdit()->toPlainText(), QStringLiteral("已有\n<b>旧</b>文字!")) << "typed at the end";

    controls.chatFake.answers["locationUrl"] = QStringLiteral("https://maps.example.test/?q=1");
    put(*win, makeMessage("p1", MsgPosition, true, 2, "某地"));
    win->onItemClicked(QStringLiteral("p1"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://maps.example.test/?q=1")});

    auto group = open(QStringLiteral("grp"));
    CMessage said = makeMessage("g1", MsgText, true, 4, "大家好");
    // The message is redirected to the group by target and kind, so that it counts as part of that
    // conversation.
    said.targetId = L"grp";
    said.belong = SessionGroup;
    said.sourceName = L"李四";
    put(*group, said);
    group->msgEdit()->setPlainText(QStringLiteral("你好"));
    // setPlainText leaves the cursor at the start, and the mention is inserted at the cursor.
    group->msgEdit()->moveCursor(QTextCursor::End);
    group->onHeadDoubleClicked(QStringLiteral("g1"));
    group->onHeadDoubleClicked(QStringLiteral("unknown"));
    // One mention with a space after it: the unknown id added nothing.
    EXPECT_EQ(group->msgEdit()->toPlainText(), QStringLiteral("你好@李四 "));
}

TEST_F(MessageActionsTest, MemberListMentionsOthersAndOpensTheirConversation)
{
    CGroup stored;
    stored.id = L"grp";
    stored.name = L"项目组";
    for (const wchar_t* id : {L"me", L"u-li"}) {
        auto* member = new CGroupMember;
        member->id = id;
        member->name = std::wstring(id) == L"me" ? L"我" : L"李四";
        stored.members.push_back(member);
    }
    stored.count = 2;
    // The group is stored before the window opens, so the member list has people to show.
    controls.contactsFake.groups.push_back(stored);
    auto win = open(QStringLiteral("grp"));
    CCommonList* list = win->memberList();
    QApplication::processEvents();

    QStringList shownEntries;
    // Runs instead of the popup: records the entries and triggers those starting with "@", as a
    // click would. The record is cleared on each run, so it describes the last menu only.
    chatHooks().runMenu = [&shownEntries](QMenu* menu) {
        shownEntries.clear();
        for (QAction* action : menu->actions()) {
            shownEntries << action->text();
            if (action->text().startsWith(QLatin1Char('@')))
                action->trigger();
        }
    };
    auto rightClick = [list](const QString& id) {
        CCommonListItem* row = list->itemById(id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        // The event is sent to the viewport at the centre of the row, since an item view takes its
        // mouse positions in viewport coordinates.
        const QPoint at = list->visualItemRect(list->findListItem(row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    };
    win->msgEdit()->setPlainText(QStringLiteral("请看"));
    win->msgEdit()->moveCursor(QTextCursor::End);
    rightClick(QStringLiteral("u-li"));
    EXPECT_EQ(shownEntries, QStringList{QStringLiteral("@李四")});
    EXPECT_EQ(win->msgEdit()->toPlainText(), QStringLiteral("请看@李四 "));
    rightClick(QStringLiteral("me"));
    // The record still held "@李四" from the click before, so being empty shows that the menu hook
    // ran and had no entries.
    EXPECT_TRUE(shownEntries.isEmpty()) << "no mention of oneself";

    // A double click opens the person's conversation through the main window,
    // which makes it the current row of the conversation list too.
    auto doubleClick = [list](const QString& id) {
        ASSERT_NE(list->itemById(id), nullptr) << id.toStdString();
        // Emits the list's signal directly, so only the window's reaction to a double click is
        // tested.
        emit list->itemDoubleClicked(id);
    };
    QStringList told;
    chatHooks().showMessage = [&told](QWidget*, const QString&, const QString& text) { told << text; };
    {
        // The fake main window exists only inside this block. After it there is none to open the
        // conversation, and the last double click ends in a notice.
        FakeMainWinControl mainWin;
        doubleClick(QStringLiteral("me"));
        EXPECT_EQ(mainWin.count("openSession"), 0) << "not oneself";
        doubleClick(QStringLiteral("u-li"));
        EXPECT_EQ(mainWin.lastArgs("openSession"), (QStringList{"u-li", "0", "false"}));
    }
    doubleClick(QStringLiteral("u-li"));
    EXPECT_EQ(told, QStringList{mainWinUnavailableText()});
}
