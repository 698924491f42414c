// The windows a conversation opens beside its chat window: the
// burn-after-reading viewer, against the fake controls and a recording
// desktop.

#include "ChatAccountFixture.h"

#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/InMemorySecretStore.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/CountdownWidget.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/NewMsgPreviewWin.h"
#include "ui/chat/PhotoBrowser.h"
#include "ui/chat/RemoteDesktopSide.h"
#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionOperTip.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/MsgPreViewItem.h"
#include "ui/kit/NewMsgTipBox.h"
#include "network/UiNotify.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/ShowBurnMsgWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/Label.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/PushButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Each test starts with a chat window on "peer" already open. Messages go in through put(), are
// clicked through win->onItemClicked(), and viewer() then finds the window that opened. Tests that
// need something set up before the window is built reset win and build it again.
class ChatViewersTest : public ChatAccountFixture
{
protected:
    // The base class goes first, because open() needs what it sets up. A failed ASSERT in the base
    // only returns from the base's own SetUp, so the check is needed to stop before a window is
    // opened on a half-built account.
    void SetUp() override
    {
        ChatAccountFixture::SetUp();
        if (HasFatalFailure())
            return;
        win = open(QStringLiteral("peer"));
    }
    // The chat window goes first, and with it its rows. Viewers are top-level windows that a
    // failed test may leave open, so they are deleted by hand while the base fixture is still up.
    // topLevelWidgets() returns its own list, so deleting during the walk does not disturb the
    // loop.
    void TearDown() override
    {
        win.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<CBaseShowBurnMsgWin*>(top))
                delete top;
        }
        ChatAccountFixture::TearDown();
    }

    // The message goes into the fake's store before the row is made, so that a lookup by the row
    // or its viewer can already find it. Both steps are needed: a row alone has no stored message
    // behind it, and a stored message alone has no row to click.
    void put(const CMessage& message)
    {
        controls.chatFake.messages[message.sessionId()].push_back(message);
        win->messages()->createItem(message, true);
    }
    // A received file message marked burn-after-reading by callback = 1. The text is the bare file
    // name and attachPath the full path. Nothing is written here, so the caller decides whether
    // the file exists when the download is reported finished.
    CMessage burnFile(const QString& id, const QString& path)
    {
        CMessage message = makeMessage(id, MsgFile, true, 1765700000000, QFileInfo(path).fileName());
        message.attachment->attachPath = path.toStdWString();
        message.callback = 1;
        return message;
    }
    // Writes a file under the test's own root and returns its full path. A failed open is reported
    // but does not stop the test. The QFile closes as it leaves scope, so the bytes are on the
    // disk before the caller uses the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = root.path() + QStringLiteral("/dl/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // True only while the row exists, is a rich item, has a countdown and that countdown's timer
    // runs. A row already taken away therefore gives false, the same as one whose countdown never
    // started.
    bool countingDown(const QString& id)
    {
        auto* item = qobject_cast<CSessionRichItem*>(win->messageView()->itemById(id));
        return item && item->countdown() && item->countdown()->timer()->isActive();
    }
    // Finds an open viewer by its message id. The result is null when no such window exists or
    // when the window found is of another type.
    static CShowBurnMsgWin* viewer(const QString& id)
    {
        return qobject_cast<CShowBurnMsgWin*>(findChildWindow(id));
    }
    // processEvents() does not carry out deleteLater() requests, so these are sent by hand.
    // Without the second call a closed window would still be alive and the QPointer checks after
    // settle() would fail.
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Owned by the fixture, but tests may reset or replace it, so it can be null in the middle of
    // a test.
    std::unique_ptr<CSessionWin> win;
};

} // namespace

TEST_F(ChatViewersTest, BurnFileWhoseDownloadFailsIsNeitherCountedDownNorReceiptedNorOpened)
{
    // No file is ever written at this path, so the later report of success has nothing to show for
    // it.
    const QString path = root.path() + QStringLiteral("/dl/report.pdf");
    put(burnFile(QStringLiteral("b1"), path));
    win->onItemClicked(QStringLiteral("b1"));
    QPointer<CShowBurnMsgWin> shown = viewer(QStringLiteral("b1"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tipText(), QStringLiteral("张三悄悄向你发送文件"));
    // Opening the viewer starts the download by itself; the count of 1 is the base for the retry
    // check below.
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 1);

    // Another download, then the failure, then a success that left no file.
    shown->onFinished(L"other", 200);
    // The report for "other" just before must leave the viewer alone; this one carries its own id
    // and a failing status, so the failure label appears and the window stays open.
    shown->onFinished(L"b1", 404);
    settle();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->failureLabel()->isVisible());
    // The "thumbnail_" prefix still names this message, and 200 means success, but the path is
    // empty on disk. The viewer must check for the file itself before it counts down, opens
    // anything or closes.
    shown->onFinished(L"thumbnail_b1", 200);
    settle();
    ASSERT_TRUE(shown) << "a success without the file is a failure";
    EXPECT_FALSE(countingDown(QStringLiteral("b1")));
    EXPECT_TRUE(shell.calls.isEmpty());
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 0);

    // The retry asks again; clicking the row again finds the same viewer.
    shown->retryButton()->click();
    // One request from opening the viewer and one from the retry button. The click on the row
    // further down must leave the count at 2, which shows that finding an open viewer does not
    // download again.
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 2);
    EXPECT_FALSE(shown->failureLabel()->isVisible());
    win->onItemClicked(QStringLiteral("b1"));
    EXPECT_EQ(viewer(QStringLiteral("b1")), shown.data());
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 2);
}

TEST_F(ChatViewersTest, BurnFileThatArrivedCountsDownOpensSafelyAndCloses)
{
    // Each case pairs a file with the call the desktop must receive. The document and the picture
    // are opened; the scripts, the jar and the archive are only shown. "readme" has no extension
    // and begins with "#!", so a missing extension must not lead to opening.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* call;
    } cases[] = {
        {"report.pdf", "%PDF-1.4\n", "open "},
        {"photo.png", QByteArray::fromHex("89504e470d0a1a0a"), "open "},
        {"install.sh", "#!/bin/sh\necho hi\n", "show "},
        {"tool.jar", "PK\x03\x04", "show "},
        {"notes.zip", "PK\x03\x04", "show "},
        {"readme", "#!/bin/sh\n", "show "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new id for each case, f1 to f6, gives each file its own row, viewer and countdown
        // within the one chat window.
        const QString id = QStringLiteral("f%1").arg(++n);
        const QString path = writeFile(QLatin1String(c.name), c.bytes);
        put(burnFile(id, path));
        win->onItemClicked(id);
        QPointer<CShowBurnMsgWin> shown = viewer(id);
        ASSERT_TRUE(shown) << c.name;
        shown->onProgress(L"other", 10);
        EXPECT_TRUE(shown->progressBar()->isHidden()) << "another download's progress is not shown";
        shown->onProgress(id.toStdWString(), 40);
        EXPECT_FALSE(shown->progressBar()->isHidden());
        // Emptied for each case, so that the comparison below sees exactly one call, for example
        // "open " followed by the path of report.pdf, and nothing left from the case before.
        shell.calls.clear();
        // The thumbnail's report counts as the message's own.
        shown->onFinished((QStringLiteral("thumbnail_") + id).toStdWString(), 206);
        // Status 206 must count as success just as 200 does. The viewer's deletion has to be
        // carried out before the pointer is read, hence settle().
        settle();
        // A null QPointer means that the viewer was destroyed, which is stronger than being
        // hidden.
        EXPECT_FALSE(shown) << c.name << ": the viewer closes";
        EXPECT_TRUE(countingDown(id)) << c.name;
        EXPECT_EQ(shell.calls, QStringList{QLatin1String(c.call) + path}) << c.name;
    }
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 0) << "the receipt waits for the countdown";
}

TEST_F(ChatViewersTest, BurnTextShowsOnceFitsItsHeightAndTakesNoKeys)
{
    // The text holds a face code and a web address, so that the HTML checked below must contain
    // both an image and a link.
    CMessage shortText = makeMessage(QStringLiteral("t1"), MsgText, true, 1, QStringLiteral("只说一次[微笑] http://a.example.test"));
    shortText.callback = 1;
    // 4000 copies of one wide character need far more room than the largest viewer allows, which
    // forces the height limit and the scroll bar.
    CMessage longText = makeMessage(QStringLiteral("t2"), MsgText, true, 2, QString(4000, QChar(0x5b57)));
    longText.callback = 1;
    // callback is left unset, which makes this an ordinary text.
    CMessage plain = makeMessage(QStringLiteral("t3"), MsgText, true, 3, QStringLiteral("普通"));
    put(shortText);
    put(longText);
    put(plain);

    win->onItemClicked(QStringLiteral("t3"));
    EXPECT_EQ(viewer(QStringLiteral("t3")), nullptr) << "an ordinary text opens nothing";

    win->onItemClicked(QStringLiteral("t1"));
    CShowBurnMsgWin* small = viewer(QStringLiteral("t1"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->tipText(), QStringLiteral("张三悄悄对你说"));
    EXPECT_TRUE(countingDown(QStringLiteral("t1")));
    // The viewer sizes itself to its text: the short one must end below 200 pixels, while the long
    // one further down stops at MaxSide and scrolls.
    EXPECT_LT(small->height(), 200) << "a short text shrinks the window";
    EXPECT_TRUE(small->browser()->toHtml().contains(QStringLiteral("href=\"http://a.example.test\"")));
    EXPECT_TRUE(small->browser()->toHtml().contains(QStringLiteral("<img")));

    // A second click activates the same viewer; the countdown is not restarted.
    QTimer* timer = qobject_cast<CSessionRichItem*>(win->messageView()->itemById(QStringLiteral("t1")))
                        ->countdown()
                        ->timer();
    // The timer is stopped by hand so that a restart would show. Had it been left running, a
    // second click that restarted it would look the same as one that did nothing.
    timer->stop();
    win->onItemClicked(QStringLiteral("t1"));
    EXPECT_EQ(viewer(QStringLiteral("t1")), small);
    EXPECT_FALSE(timer->isActive());

    // A known clipboard text makes a copy visible: if Ctrl+C worked on the selected text, "before"
    // would be replaced.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    small->browser()->selectAll();
    QTest::keyClick(small->browser(), Qt::Key_C, Qt::ControlModifier);
    // Keys are sent to the viewport as well as to the browser, since the viewport is a widget of
    // its own that can receive them directly.
    QTest::keyClick(small->browser()->viewport(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    win->onItemClicked(QStringLiteral("t2"));
    CShowBurnMsgWin* large = viewer(QStringLiteral("t2"));
    ASSERT_NE(large, nullptr);
    EXPECT_LE(large->height(), CBaseShowBurnMsgWin::MaxSide);
    EXPECT_GT(large->browser()->verticalScrollBar()->maximum(), 0) << "a long text scrolls";
    // Neither text has anything to fetch, so opening their viewers must not start a download.
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 0);
}

// A burnt text's viewer goes with its row also when the row goes first:
// the chat window closed for good, or the message deleted.
TEST_F(ChatViewersTest, ATextViewerGoesWithItsRowAndItsWindow)
{
    // The first pass destroys the chat window and the second deletes only the row. The window is
    // therefore missing when the second pass starts and has to be opened again.
    for (const bool windowGoes : {true, false}) {
        SCOPED_TRACE(windowGoes ? "the window goes" : "the row goes");
        if (!win)
            win = open(QStringLiteral("peer"));
        CMessage burnt = makeMessage(QStringLiteral("w1"), MsgText, true, 1, QStringLiteral("只给你看"));
        burnt.callback = 1;
        put(burnt);
        win->onItemClicked(QStringLiteral("w1"));
        QPointer<CShowBurnMsgWin> shown = viewer(QStringLiteral("w1"));
        ASSERT_TRUE(shown && shown->isVisible());
        if (windowGoes)
            win.reset();
        else
            win->messageView()->deleteItemById(QStringLiteral("w1"));
        settle();
        // Destroyed and hidden are both accepted; what matters is that the text can no longer be
        // read on the screen.
        EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "the text is still shown in its viewer";
    }
}

// The countdown's end takes the row and the text away: an open viewer of a
// burnt text, or of a file whose countdown runs, closes with it; a viewer of
// another message stays.
TEST_F(ChatViewersTest, AViewerClosesWhenItsMessagesCountdownEnds)
{
    CMessage burnt = makeMessage(QStringLiteral("t1"), MsgText, true, 1, QStringLiteral("看完就没了"));
    burnt.callback = 1;
    CMessage other = makeMessage(QStringLiteral("t2"), MsgText, true, 2, QStringLiteral("还在读"));
    other.callback = 1;
    // Both messages burn and both viewers are open, so closing the wrong one, or both, would be
    // noticed.
    put(burnt);
    put(other);
    win->onItemClicked(QStringLiteral("t1"));
    win->onItemClicked(QStringLiteral("t2"));
    QPointer<CShowBurnMsgWin> shown = viewer(QStringLiteral("t1"));
    QPointer<CShowBurnMsgWin> kept = viewer(QStringLiteral("t2"));
    ASSERT_TRUE(shown && kept);
    ASSERT_TRUE(shown->isVisible());

    auto* item = qobject_cast<CSessionRichItem*>(win->messageView()->itemById(QStringLiteral("t1")));
    ASSERT_TRUE(item && item->countdown());
    // The end of the countdown is signalled directly, so the test does not wait for real seconds
    // to pass.
    emit item->countdown()->timeOut();
    settle();
    EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "the burnt text is still shown in its viewer";
    EXPECT_EQ(win->messageView()->itemById(QStringLiteral("t1")), nullptr);
    // The receipt goes out at the end of the countdown. Exactly one is expected: t1 has ended,
    // while t2 is still being read.
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 1);
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(kept->isVisible());
}

TEST_F(ChatViewersTest, BurnPositionOpensItsPageAndCountsDown)
{
    QStringList opened;
    // The hook stands in for opening a browser and reports success. It holds a reference to the
    // local list, so it may only be called while this test runs.
    chatHooks().openUrl = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    controls.chatFake.answers["locationUrl"] = QStringLiteral("https://maps.example.test/?q=1");
    CMessage position = makeMessage(QStringLiteral("p1"), MsgPosition, true, 1, QStringLiteral("某地"));
    position.callback = 1;
    put(position);
    win->onItemClicked(QStringLiteral("p1"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://maps.example.test/?q=1")});
    // A position has no viewer to close; opening its page is what counts as reading it, so the
    // countdown starts right after the click.
    EXPECT_TRUE(countingDown(QStringLiteral("p1")));
}

// ---- the new-message pop-up ----

namespace {

// A conversation for the pop-up's list. disturb = true stores 1, the value of a conversation that
// may notify; false stores 0, and the pop-up then leaves the conversation out however many
// messages are unread.
CSession conversation(const wchar_t* id, const wchar_t* name, int unread, bool disturb = true,
                      SessionType kind = SessionUser)
{
    CSession session;
    session.id = id;
    session.name = name;
    session.unread = unread;
    session.disturb = disturb ? 1 : 0;
    session.belong = kind;
    session.desc = L"最后一句[微笑]";
    return session;
}

// Ids from the top row to the bottom one, so that comparisons check the order as well as the
// contents.
QStringList rowIds(CNewMsgPreviewWin& popup)
{
    QStringList out;
    for (int i = 0; i < popup.list()->count(); ++i)
        out << popup.list()->item(i)->id();
    return out;
}

} // namespace

TEST(NewMsgPreviewPlacement, AboveTheIconCentredAndKeptOnItsScreen)
{
    const QRect screen(0, 0, 1920, 1040);
    const QSize size(230, 252);
    // For the bottom panel the icon's middle is 1700 + 12 = 1712, so the pop-up starts at 1712 -
    // 115 = 1597 and at 1045 - 252 = 793. At the right edge the centred pop-up would end at 2025,
    // past 1920, so it is pulled back to 8 pixels from the edge, x = 1682. With no screen known no
    // such limit applies.
    const struct {
        const char* what;
        QRect icon;
        QRect area;
        QPoint expected;
    } cases[] = {
        {"bottom panel", QRect(1700, 1045, 24, 24), screen, QPoint(1712 - 115, 1045 - 252)},
        {"odd sizes round towards zero", QRect(1001, 1045, 25, 25), screen, QPoint(1001 + 12 - 115, 1045 - 252)},
        {"icon at the right edge", QRect(1900, 1050, 20, 20), screen, QPoint(1920 - 8 - 230, 1050 - 252)},
        {"top panel: below the icon", QRect(1700, 0, 24, 24), QRect(0, 28, 1920, 1052), QPoint(1712 - 115, 28)},
        {"top panel left end", QRect(4, 2, 24, 24), QRect(0, 28, 1920, 1052), QPoint(8, 28)},
        {"second screen", QRect(3500, 1050, 24, 24), QRect(1920, 0, 1600, 1040), QPoint(3520 - 8 - 230, 1050 - 252)},
        {"second screen's left end", QRect(1922, 1050, 24, 24), QRect(1920, 0, 1600, 1040), QPoint(1920 + 8, 1050 - 252)},
        {"no screen known", QRect(1800, 1050, 24, 24), QRect(), QPoint(1812 - 115, 1050 - 252)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newMsgPreviewPosition(c.icon, size, c.area), c.expected) << c.what;
}

TEST_F(ChatViewersTest, NewMessagePopupListsUnreadConversationsAndSizesToThem)
{
    // Three of the five should be listed: "quiet" is muted despite its 5 unread messages and
    // "read" has none.
    controls.chatFake.sessions = {
        conversation(L"a", L"甲", 2),       conversation(L"quiet", L"静音", 5, false),
        conversation(L"read", L"已读", 0),  conversation(L"b", L"乙", 1),
        conversation(L"g", L"群", 4, true, SessionGroup),
    };
    // Index 3 is "b". Its text mixes markup typed by the peer with a face code: the first must
    // come out as plain characters, the second as a picture.
    controls.chatFake.sessions[3].desc = L"<b>粗</b>[微笑]";
    // The unread total is a separate answer of the fake and is what the title shows. Here 7 = 2 +
    // 1 + 4, the three listed conversations without the muted one.
    controls.chatFake.answers["unreadTotal"] = 7;
    QStringList opened;
    // The host supplies the tray icon's place, the screen area and the mouse, so the pop-up's
    // position and closing do not depend on the real desktop.
    NewMsgPreviewHost host;
    host.trayGeometry = [] { return QRect(1700, 1045, 24, 24); };
    host.screenArea = [](const QPoint&) { return QRect(0, 0, 1920, 1040); };
    host.mouseOverTray = [] { return false; };
    host.cursorPos = [] { return QPoint(5, 5); };
    host.isSplitScreen = [](int) { return false; };
    host.showSession = [&opened](const CSession& session, bool) { opened << QString::fromStdWString(session.id); };

    QPointer<CNewMsgPreviewWin> popup = new CNewMsgPreviewWin;
    // Closing must destroy the pop-up, so that the QPointer turning null at the end proves that it
    // closed.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setHost(host);
    popup->updateSessionItem(nullptr);
    popup->show();
    EXPECT_EQ(rowIds(*popup), (QStringList{"a", "b", "g"})) << "muted and read conversations are left out";
    EXPECT_EQ(popup->titleText(), QStringLiteral("新消息（7）"));
    // 60 pixels for each of the three rows plus 72 for the rest: 3 * 60 + 72 = 252.
    EXPECT_EQ(popup->size(), QSize(230, 252));
    EXPECT_EQ(popup->pos(), QPoint(1712 - 115, 1045 - 252));
    EXPECT_EQ(popup->list()->itemById("g")->property("belong").toString(), QStringLiteral("group"));
    const QString description = qobject_cast<CMsgPreViewItem*>(popup->list()->itemById("b"))->subText();
    EXPECT_TRUE(description.contains(QStringLiteral("&lt;b&gt;"))) << "a peer's text is escaped";
    EXPECT_TRUE(description.contains(QStringLiteral("<img"))) << "faces are pictures";
    EXPECT_TRUE(popup->closeTimer()->isActive());

    // A conversation read elsewhere keeps its row with 0 until the next reload.
    CSession readNow = conversation(L"b", L"乙", 0);
    popup->notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"b", std::wstring(), &readNow);
    // A changed conversation moves to the top even when its count falls to 0, and it is not added
    // a second time.
    EXPECT_EQ(rowIds(*popup), (QStringList{"b", "a", "g"}));
    CSession fresh = conversation(L"c", L"丙", 3);
    popup->notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, L"c", std::wstring(), &fresh);
    EXPECT_EQ(rowIds(*popup), (QStringList{"c", "b", "a", "g"}));
    // The new row adds 60 pixels: 4 * 60 + 72 = 312. The width stays at 230.
    EXPECT_EQ(popup->size(), QSize(230, 4 * 60 + 72));

    // A click on a row that left the recent list does nothing; a known one
    // opens its conversation and closes the pop-up.
    popup->onClickItem(QStringLiteral("c"));
    // "c" came in by notification only and is not among the fake's sessions, so the lookup finds
    // nothing to open and the pop-up stays.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(popup);
    popup->onClickItem(QStringLiteral("a"));
    settle();
    EXPECT_EQ(opened, QStringList{"a"});
    EXPECT_FALSE(popup);
}

TEST_F(ChatViewersTest, NewMessagePopupBadgeKeepsItsGapToTheRowEndAsTheCountGrows)
{
    controls.chatFake.sessions = {conversation(L"a", L"甲", 3)};
    controls.chatFake.answers["unreadTotal"] = 3;
    CNewMsgPreviewWin popup;
    popup.updateSessionItem(nullptr);
    popup.show();
    settle();
    auto* row = qobject_cast<CMsgPreViewItem*>(popup.list()->itemById("a"));
    ASSERT_NE(row, nullptr);
    // One, two and three digits, since the badge may widen with its text and must then grow to the
    // left.
    for (int count : {3, 42, 120}) {
        CSession session = conversation(L"a", L"甲", count);
        controls.chatFake.answers["unreadTotal"] = count;
        popup.notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"a", std::wstring(), &session);
        settle();
        const QRect badge = row->badge()->geometry();
        // QRect::right() is the last pixel inside the badge, hence the extra 1. In a row 200 wide
        // with a badge ending at pixel 194, 200 - 194 - 1 = 5 pixels stay free.
        EXPECT_EQ(row->width() - badge.right() - 1, 5) << count;
        // The gap within the row is not enough: a row wider than the pop-up would keep it and
        // still have its badge cut off. The badge is therefore measured in the pop-up's
        // coordinates too.
        const QRect inPopup(row->mapTo(&popup, badge.topLeft()), badge.size());
        EXPECT_LE(inPopup.right(), popup.width() - 1 - 5) << count;
    }
}

TEST_F(ChatViewersTest, NewMessagePopupClosesWhenNothingIsUnreadIgnoredOrTheMouseLeaves)
{
    controls.chatFake.sessions = {conversation(L"a", L"甲", 2), conversation(L"b", L"乙", 1)};
    // Both values are captured by reference in the host, so the test moves the mouse by changing
    // them between calls of onTimeOut().
    bool overTray = true;
    QPoint cursor(5, 5);
    NewMsgPreviewHost host;
    host.trayGeometry = [] { return QRect(1800, 1050, 24, 24); };
    host.mouseOverTray = [&overTray] { return overTray; };
    host.cursorPos = [&cursor] { return cursor; };
    auto make = [&host] {
        auto* popup = new CNewMsgPreviewWin;
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setHost(host);
        popup->show();
        return QPointer<CNewMsgPreviewWin>(popup);
    };

    // Nothing unread: it closes at once.
    QPointer<CNewMsgPreviewWin> empty = make();
    empty->updateSessionItem(nullptr);
    settle();
    EXPECT_FALSE(empty);

    // No total was set before this point, which is why the first pop-up closed although two
    // conversations have unread counts. The next two need a total above zero to stay open.
    controls.chatFake.answers["unreadTotal"] = 3;
    QPointer<CNewMsgPreviewWin> popup = make();
    popup->updateSessionItem(nullptr);
    // Calling the slot directly replaces waiting for the timer. This first call has the mouse on
    // the tray icon, the second has it on the pop-up, and neither may close it.
    popup->onTimeOut();
    cursor = popup->geometry().center();
    overTray = false;
    popup->onTimeOut();
    settle();
    ASSERT_TRUE(popup) << "open while the mouse is on the icon or on the pop-up";
    cursor = QPoint(5, 5);
    popup->onTimeOut();
    settle();
    EXPECT_FALSE(popup) << "closed once the mouse has left both";

    QPointer<CNewMsgPreviewWin> ignored = make();
    ignored->updateSessionItem(nullptr);
    ignored->ignoreButton()->click();
    settle();
    EXPECT_FALSE(ignored);
    // Ignoring sets the count of both listed conversations to 0, one call each; the last call is
    // the one for "b".
    EXPECT_EQ(controls.chatFake.count("setUnread"), 2);
    EXPECT_EQ(controls.chatFake.lastArgs("setUnread"), (QStringList{"b", "0"}));
}

// ---- remote assistance in the chat window ----

namespace {

// The text of the newest row, where the tips of remote assistance appear. An empty view gives an
// empty string instead of reading row -1.
QString lastRowText(CSessionWin& win)
{
    CSessionView* view = win.messageView();
    CSessionItem* row = view->count() > 0 ? view->itemAtRow(view->count() - 1) : nullptr;
    return row ? row->text() : QString();
}

} // namespace

TEST_F(ChatViewersTest, PeersRemoteRequestIsShownOnFirstShowAndOnlyAcceptedByTheButton)
{
    // The fixture's window was built before any request existed. It is replaced once the fake
    // knows about the request, so that the new window has to find it by asking, without a
    // notification.
    win.reset();
    controls.extrasFake.answers["isRemoteControlPeer"] = true;
    win = std::make_unique<CSessionWin>(QStringLiteral("peer"));
    win->show();
    QApplication::processEvents();
    auto* bar = qobject_cast<CRemoteDesktopBar*>(win->remoteSide());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible()) << "a request made before the window was shows when it opens";
    EXPECT_EQ(bar->text(), QStringLiteral("张三正在请求控制您的计算机..."));
    EXPECT_TRUE(bar->acceptButton()->isVisible());
    EXPECT_TRUE(bar->refuseButton()->isVisible());
    EXPECT_FALSE(bar->cancelButton()->isVisible());
    // The same request notified again changes nothing and accepts nothing.
    win->notify(UiNotifyModule::RemoteRequested, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    // Nothing may be accepted without the user's click, however often the request is reported.
    EXPECT_EQ(controls.extrasFake.count("acceptRemoteControl"), 0);

    bar->acceptButton()->click();
    // The first argument of the call is the conversation's id, so control is granted to the peer
    // of this window.
    EXPECT_EQ(controls.extrasFake.lastArgs("acceptRemoteControl").value(0), QStringLiteral("peer"));
    EXPECT_EQ(bar->text(), QStringLiteral("张三正在控制您的计算机"));
    EXPECT_FALSE(bar->acceptButton()->isVisible());
    EXPECT_FALSE(bar->refuseButton()->isVisible());
    EXPECT_TRUE(bar->cancelButton()->isVisible());
    EXPECT_EQ(lastRowText(*win), QStringLiteral("您已接受对方的远程控制请求"));

    bar->cancelButton()->click();
    EXPECT_EQ(controls.extrasFake.count("cancelRemoteControl"), 1);
    EXPECT_EQ(lastRowText(*win), QStringLiteral("您断开了远程控制请求"));
    EXPECT_FALSE(bar->isVisible());
    // The two counts are added so that a tip sent by either way would make the sum differ from 0.
    EXPECT_EQ(controls.chatFake.count("sendText") + controls.chatFake.count("sendMessage"), 0)
        << "tips are neither stored nor sent";

    // A refusal leaves a tip and takes the tab away.
    win->notify(UiNotifyModule::RemoteRequested, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    ASSERT_TRUE(bar->isVisible());
    bar->refuseButton()->click();
    EXPECT_EQ(controls.extrasFake.count("refuseRemoteControl"), 1);
    EXPECT_EQ(lastRowText(*win), QStringLiteral("您已拒绝对方的远程控制请求"));
    EXPECT_FALSE(bar->isVisible());
    // Still the one acceptance from the first half of the test; the refused request added none.
    EXPECT_EQ(controls.extrasFake.count("acceptRemoteControl"), 1);
}

TEST_F(ChatViewersTest, OwnRemoteRequestGoesOutOnceAndFollowsTheService)
{
    auto* bar = qobject_cast<CRemoteDesktopBar*>(win->remoteSide());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Requests from a sender the service is not dealing with, and reports
    // for other conversations, change nothing.
    win->notify(UiNotifyModule::RemoteRequested, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    // The fake was not told that "peer" is a remote-control peer, so the notification alone must
    // not bring up the tab. The same notification does so in the test before, where
    // isRemoteControlPeer answers true.
    EXPECT_FALSE(bar->isVisible());

    win->onBtnRemoteClicked(false);
    win->onBtnRemoteClicked(false);
    EXPECT_EQ(controls.extrasFake.count("requestRemoteControl"), 1) << "a second request while one waits sends nothing";
    EXPECT_EQ(lastRowText(*win), QStringLiteral("您向对方发起远程控制请求"));
    EXPECT_EQ(bar->text(), QStringLiteral("您正在请求控制张三的计算机..."));
    EXPECT_TRUE(bar->cancelButton()->isVisible());
    EXPECT_FALSE(bar->acceptButton()->isVisible());

    win->notify(UiNotifyModule::RemoteAccepted, UiNotifyResult::Succeeded, L"other", std::wstring(), nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("您正在请求控制张三的计算机..."));
    win->notify(UiNotifyModule::RemoteAccepted, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    // The acceptance for "other" must leave the waiting text as it is; only the one with this
    // window's id moves the tab from requesting to controlling.
    EXPECT_EQ(bar->text(), QStringLiteral("您正在控制张三的计算机"));

    // The service ends it with a reason (such as the feature being off).
    win->notify(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, L"other", L"别处", nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The reason comes with the notification. It has to outlive the tab, so it is shown as a tip
    // over the message view while the bar goes away.
    win->notify(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, L"peer", L"该功能暂不可用", nullptr);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_NE(win->messageView()->topTip(), nullptr);
    EXPECT_EQ(win->messageView()->topTip()->text(), QStringLiteral("该功能暂不可用"));
    EXPECT_TRUE(win->messageView()->topTip()->isVisible());

    // After the tab went, a new request may go out; a peer's refusal ends it.
    win->onBtnRemoteClicked(false);
    // The third click counts because the ended request no longer blocks it: one request from the
    // first two clicks and one from this.
    EXPECT_EQ(controls.extrasFake.count("requestRemoteControl"), 2);
    win->notify(UiNotifyModule::RemoteRefused, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    EXPECT_FALSE(bar->isVisible());
}

// ---- the picture browser ----

namespace {

// A received PNG message. The attachment id equals the message id, so the tests can use one id for
// download reports and for cancelling. For a group the target becomes "grp", which places the
// message in the group's conversation.
CMessage picture(const QString& id, qint64 time, SessionType kind = SessionUser)
{
    CMessage message = makeMessage(id, MsgImage, true, time);
    message.attachment->attachId = id.toStdWString();
    message.attachment->attachExt = L"png";
    message.belong = kind;
    if (kind == SessionGroup)
        message.targetId = L"grp";
    return message;
}

} // namespace

TEST_F(ChatViewersTest, PhotoBrowserFollowsTheDownloadOfItsPictureOnly)
{
    const QString path = root.path() + QStringLiteral("/p1.png");
    // The picture is on the disk from the start, but the fake does not yet give its path, so the
    // browser must treat it as missing.
    QImage(40, 30, QImage::Format_RGB32).save(path);
    {
        CPhotoBrowser browser;
        browser.resetSize();
        browser.show();
        browser.showMessageImage(picture(QStringLiteral("i1"), 1));
        // The states seen in this test are 1 while loading, 2 after a failure and 0 once the
        // picture is shown.
        EXPECT_EQ(browser.loadState(), 1) << "missing: loading";
        browser.onProgress(L"other", 70);
        EXPECT_EQ(browser.statusLabel()->text(), QStringLiteral("0%"));
        browser.onProgress(L"i1", 40);
        EXPECT_EQ(browser.statusLabel()->text(), QStringLiteral("40%"));
        browser.onFinished(L"other", 404);
        EXPECT_EQ(browser.loadState(), 1);
        browser.onFinished(L"i1", 404);
        EXPECT_EQ(browser.loadState(), 2);
        EXPECT_EQ(browser.statusLabel()->text(), QStringLiteral("图片加载失败"));

        // A later download that succeeds reads the message again and shows it.
        controls.chatFake.messages[L"peer"].push_back(picture(QStringLiteral("i1"), 1));
        controls.chatFake.answers["attachmentPath"] = path;
        // The message and its path are set before the report, because the browser looks both up
        // when the download finishes. The same browser goes from state 2 back to 0 without being
        // reopened.
        browser.onFinished(L"i1", 200);
        EXPECT_EQ(browser.loadState(), 0);
        EXPECT_EQ(browser.picturePath(), path);
        EXPECT_EQ(controls.filesFake.count("cancelTransfer"), 0);
    }
    // Checked after the inner block, since it is the browser's destruction that cancels. The call
    // comes even though the download had already succeeded.
    EXPECT_EQ(controls.filesFake.lastArgs("cancelTransfer"), QStringList{"i1"}) << "closing cancels its download";
}

TEST_F(ChatViewersTest, PhotoBrowserPagesWithinTheConversationOfEachPictureHandedOver)
{
    const QString path = root.path() + QStringLiteral("/p.png");
    QImage(40, 30, QImage::Format_RGB32).save(path);
    controls.chatFake.answers["attachmentPath"] = path;
    std::vector<CMessage>& group = controls.chatFake.messages[L"grp"];
    // The text message at time 15 lies between g1 and g2, so paging has to pass over what is not a
    // picture.
    group = {picture("g1", 10, SessionGroup), makeMessage("t", MsgText, true, 15, "字"),
             picture("g2", 20, SessionGroup), picture("g3", 30, SessionGroup)};
    group[1].targetId = L"grp";
    controls.chatFake.messages[L"peer"] = {picture("u1", 5)};

    CPhotoBrowser browser;
    browser.showMessageImage(picture("u1", 5));
    EXPECT_EQ(browser.conversationKind(), SessionUser);
    // The kind is kept as the fake recorded it and compared later, so the test does not depend on
    // how the value is written.
    const QString userKind = controls.chatFake.lastArgs("attachmentPath").value(2);
    // The same browser, handed a group's picture, reads the group's pictures.
    browser.showMessageImage(group[2]);
    EXPECT_EQ(browser.conversationKind(), SessionGroup);
    EXPECT_EQ(controls.chatFake.lastArgs("attachmentPath").value(0), QStringLiteral("grp"));
    const QString groupKind = controls.chatFake.lastArgs("attachmentPath").value(2);
    EXPECT_NE(groupKind, userKind);

    // Starting from g2: back to g1, back again stays at g1, then forward to g2 and g3, forward
    // again stays at g3, and back to g2. Both ends stop instead of wrapping round or leaving the
    // group.
    const struct {
        bool older;
        const char* expected;
    } steps[] = {{true, "g1"}, {true, "g1"}, {false, "g2"}, {false, "g3"}, {false, "g3"}, {true, "g2"}};
    for (const auto& step : steps) {
        step.older ? browser.previous() : browser.next();
        EXPECT_EQ(QString::fromStdWString(browser.messageId()), QLatin1String(step.expected));
        EXPECT_EQ(browser.conversationId(), L"grp");
        EXPECT_EQ(controls.chatFake.lastArgs("getNeighbourImage").value(2), groupKind)
            << "paging keeps the group's kind";
    }
}

TEST_F(ChatViewersTest, PhotoBrowserPagingStepsOverAReceivedBurnPicture)
{
    const QString path = root.path() + QStringLiteral("/p.png");
    QImage(40, 30, QImage::Format_RGB32).save(path);
    controls.chatFake.answers["attachmentPath"] = path;
    std::vector<CMessage>& stored = controls.chatFake.messages[L"peer"];
    stored = {picture("p1", 10), picture("b1", 20), picture("b2", 25), picture("p2", 30), picture("b3", 40)};
    // Indexes 1, 2 and 4 are b1, b2 and b3: two burn pictures in a row between p1 and p2, and one
    // after the last ordinary picture.
    for (int i : {1, 2, 4})
        stored[i].callback = 1;
    CPhotoBrowser browser;
    browser.showMessageImage(stored[3]);
    browser.previous();
    EXPECT_EQ(browser.messageId(), L"p1") << "two burn pictures stepped over";
    browser.next();
    EXPECT_EQ(browser.messageId(), L"p2");
    browser.next();
    // With only b3 beyond it, the browser keeps p2 rather than showing a burn picture or going
    // blank.
    EXPECT_EQ(browser.messageId(), L"p2") << "only a burn picture beyond: nothing to page to";
}

TEST_F(ChatViewersTest, PhotoBrowserStartsTheCountdownOfABurningPictureInItsChatWindow)
{
    const QString path = root.path() + QStringLiteral("/b.png");
    QImage(40, 30, QImage::Format_RGB32).save(path);
    controls.chatFake.answers["attachmentPath"] = path;
    // The pane is declared before the manager, so it is destroyed after it and the manager's
    // container stays valid for as long as the manager exists.
    CVBoxLayout pane;
    CMsgShowWinManager manager;
    manager.setSessionContainer(&pane);
    // The browser is given only a message, not a chat window. Making this manager the current one
    // lets it reach the row whose countdown must start.
    CMsgShowWinManager::setInstance(&manager);
    auto* chat = qobject_cast<CSessionWin*>(manager.showWin(QStringLiteral("peer"), SessionUser, true));
    ASSERT_NE(chat, nullptr);
    CMessage burning = picture(QStringLiteral("b1"), 1);
    burning.callback = 1;
    CMessage plain = picture(QStringLiteral("b2"), 2);
    // The messages are stored as well as shown as rows, one burning and one ordinary, so that the
    // two can be told apart in the same window.
    controls.chatFake.messages[L"peer"] = {burning, plain};
    chat->messages()->createItem(burning, true);
    chat->messages()->createItem(plain, true);
    const auto counting = [chat](const char* id) {
        auto* item = qobject_cast<CSessionRichItem*>(chat->messageView()->itemById(QLatin1String(id)));
        return item && item->countdown() && item->countdown()->timer()->isActive();
    };
    {
        CPhotoBrowser browser;
        auto* save = browser.findChild<QPushButton*>(QStringLiteral("loaddownBtn"));
        ASSERT_NE(save, nullptr);
        // The ordinary picture comes first, then the burning one, then the ordinary one again: the
        // save button has to be set anew for each picture and must come back after being hidden.
        browser.showMessageImage(plain);
        EXPECT_FALSE(counting("b2"));
        // isHidden() tells whether the button itself was hidden; isVisible() would also be false
        // merely because the browser is not on the screen.
        EXPECT_FALSE(save->isHidden());
        browser.showMessageImage(burning);
        EXPECT_TRUE(counting("b1"));
        EXPECT_TRUE(save->isHidden()) << "a read-once picture is not saved elsewhere";
        browser.showMessageImage(plain);
        EXPECT_FALSE(save->isHidden());
    }
    // The chat windows go while the pane still exists, and the global pointer is cleared before
    // the local manager is destroyed, so that later tests do not reach a dead object.
    manager.reset();
    CMsgShowWinManager::setInstance(nullptr);
}

TEST_F(ChatViewersTest, NewMessagePopupPaintsAWhiteBodyInsideItsBorder)
{
    // The rounded mask reads the frame's look; a look kept elsewhere was
    // overwritten at the first paint and left grey rows without a border.
    controls.chatFake.sessions = {conversation(L"a", L"甲", 2)};
    controls.chatFake.sessions[0].desc = L"周五下午三点评审，请大家提前准备好材料并发到群里 <b>粗</b>";
    controls.chatFake.answers["unreadTotal"] = 2;
    CNewMsgPreviewWin popup;
    popup.updateSessionItem(nullptr);
    popup.show();
    // Several rounds let layout and painting follow each other, since one pass may only post the
    // events for the next.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage picture = popup.grab().toImage();
    // One row: 60 + 72 = 132. The size is asserted because the pixels read below lie at fixed
    // places in the picture.
    ASSERT_EQ(picture.size(), QSize(230, 132));
    EXPECT_EQ(QColor(picture.pixel(100, 15)), QColor(Qt::white)) << "title row";
    EXPECT_EQ(QColor(picture.pixel(150, 115)), QColor(Qt::white)) << "button row";
    // A long description ends with "…" before the unread badge.
    auto* row = qobject_cast<CMsgPreViewItem*>(popup.list()->itemById("a"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->subText().startsWith(QStringLiteral("周五"))) << row->subText().toStdString();
    EXPECT_TRUE(row->subText().endsWith(QStringLiteral("…"))) << row->subText().toStdString();
    EXPECT_LE(row->subLabel()->width(), CNewMsgPreviewWin::DescriptionWidth);
    // Both ends are mapped to the pop-up because they are compared across widgets: the right end
    // of the description may touch the badge's left edge but not pass it.
    EXPECT_LE(row->subLabel()->mapTo(&popup, QPoint(row->subLabel()->width(), 0)).x(),
              row->badge()->mapTo(&popup, QPoint()).x());
    const QColor bare = popup.palette().color(QPalette::Window);
    // The three points lie on the outermost pixels of a 230 by 132 picture: left at x = 0, right
    // at x = 229 and bottom at y = 131. A border must be there, so neither white nor the bare
    // window colour will do.
    for (const QPoint& edge : {QPoint(0, 60), QPoint(229, 15), QPoint(100, 131)}) {
        const QColor colour(picture.pixel(edge));
        EXPECT_TRUE(colour != QColor(Qt::white) && colour != bare) << "border at " << edge.x() << "," << edge.y();
    }
}

TEST_F(ChatViewersTest, TransfersAndRemoteAssistanceShareOneSideColumn)
{
    // The window asks the hook for its transfer side while it is built, so the hook is set between
    // dropping the fixture's window and making the new one.
    win.reset();
    chatHooks().makeTransferSide = [](const QString&, QWidget* parent) {
        auto* side = new QWidget(parent);
        side->setObjectName(QStringLiteral("transfers"));
        side->setFixedWidth(250);
        side->hide();
        return side;
    };
    win = std::make_unique<CSessionWin>(QStringLiteral("peer"));
    win->resize(900, 600);
    win->show();
    QApplication::processEvents();
    auto* transfers = win->findChild<QWidget*>(QStringLiteral("transfers"));
    ASSERT_NE(transfers, nullptr);
    QWidget* column = win->sideColumn();
    ASSERT_NE(column, nullptr);
    // Both sides exist but are hidden, and the column must then take no room from the messages.
    EXPECT_FALSE(column->isVisible()) << "nothing to show";

    transfers->show();
    QApplication::processEvents();
    EXPECT_TRUE(column->isVisible());
    controls.extrasFake.answers["isRemoteControlPeer"] = true;
    win->notify(UiNotifyModule::RemoteRequested, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(win->remoteSide()->isVisible());
    // Both at once: one above the other in the one column, not side by side.
    const QPoint remoteAt = win->remoteSide()->mapTo(win.get(), QPoint());
    const QPoint transfersAt = transfers->mapTo(win.get(), QPoint());
    EXPECT_EQ(win->remoteSide()->parentWidget(), column);
    EXPECT_EQ(transfers->parentWidget(), column);
    EXPECT_LT(remoteAt.y(), transfersAt.y());
    // 250 is the width of one side. Two sides next to each other would need more, so this also
    // catches a wrong layout whose vertical order looks right.
    EXPECT_LE(column->width(), 250);

    transfers->hide();
    QApplication::processEvents();
    // The column follows both sides: it may go only when the last visible one has gone, which the
    // cancelled request brings about below.
    EXPECT_TRUE(column->isVisible()) << "the remote side still shows";
    win->notify(UiNotifyModule::RemoteCancelled, UiNotifyResult::Succeeded, L"peer", std::wstring(), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(column->isVisible());
}
