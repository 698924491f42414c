// The chat window's widgets: the input area's height drag, drops, sending
// allowed or not, tabs, the side panel's fold buttons and Esc.

#include "ChatTestSupport.h"

#include "model/Group.h"
#include "model/GroupMember.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/FaceWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/ToolLayout.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace {

// Drives a real chat window through synthetic events and direct slot calls, then reads back widget
// sizes, visibility and the arguments recorded by fake controls. The setup fills those fakes with
// one person, "peer", and one group, "grp", before a window is made, and each test opens its
// window by one of those ids. The chat hooks, the window manager and the face manager are reached
// through global accessors, so the setup and teardown reset the hooks, and the test that installs
// a window manager removes it again.
class ChatWindowLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        // Notices go through a hook; this empty one swallows them, so a notice raised along the
        // way does not affect a layout test.
        chatHooks().showMessage = [](QWidget*, const QString&, const QString&) {};
        CSession peer;
        peer.id = L"peer";
        peer.name = L"张三";
        peer.belong = SessionUser;
        CSession group;
        group.id = L"grp";
        group.name = L"组";
        group.belong = SessionGroup;
        controls.chatFake.sessions = {peer, group};
        CGroup stored;
        stored.id = L"grp";
        // Kept equal to the number of members pushed below.
        stored.count = 1;
        auto* member = new CGroupMember;
        member->id = L"u1";
        member->name = L"李四";
        stored.members.push_back(member);
        controls.contactsFake.groups.push_back(stored);
    }
    void TearDown() override { resetChatHooks(); }

    // Delivers one mouse event straight to the target. The y is local to it, so a negative value
    // is above its top edge, as when the cursor drags a bar upwards. A move carries no button of
    // its own in Qt; the held ones are passed in buttons.
    static void mouse(QWidget* target, QEvent::Type type, int y, Qt::MouseButtons buttons)
    {
        const QPoint local(20, y);
        QMouseEvent event(type, local, target->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
};

TEST_F(ChatWindowLayoutTest, DraggingTheToolBarEdgeResizesTheInputArea)
{
    CSessionWin win(QStringLiteral("peer"));
    win.show();
    CToolLayout* bar = win.toolLayout();
    QWidget* area = win.editLayout();
    QSignalSpy heights(bar, &CToolLayout::objHeightChanged);

    mouse(bar, QEvent::MouseButtonPress, 20, Qt::LeftButton); // outside the band
    mouse(bar, QEvent::MouseMove, 10, Qt::LeftButton);
    EXPECT_EQ(area->height(), CBaseSessionWin::DefaultEditHeight) << "a press outside the band does not drag";
    mouse(bar, QEvent::MouseMove, 2, Qt::LeftButton); // entering the band while pressed
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeVerCursor);
    // The first step counts from the press.
    mouse(bar, QEvent::MouseMove, -98, Qt::LeftButton);
    // The press was at 20 and the cursor is now at -98, so the area grows by 20 + 98 = 118. The
    // steps at 10 and 2 changed nothing and are not lost.
    EXPECT_EQ(area->height(), CBaseSessionWin::DefaultEditHeight + 118);
    mouse(bar, QEvent::MouseMove, -328, Qt::LeftButton);
    // Later steps count from the previous cursor position: -98 to -328 adds 230, which lands
    // exactly on 465.
    EXPECT_EQ(area->height(), 465) << "the upper bound itself is allowed";
    mouse(bar, QEvent::MouseMove, -400, Qt::LeftButton);
    EXPECT_EQ(area->height(), 465) << "past 465 nothing changes";
    mouse(bar, QEvent::MouseMove, -330, Qt::LeftButton);
    // The refused move to -400 still became the reference point. Going from -400 to -330 is 70
    // down, and 465 - 70 = 395.
    EXPECT_EQ(area->height(), 395) << "coming back shrinks from where the cursor is";
    mouse(bar, QEvent::MouseMove, 10, Qt::LeftButton);
    // From -330 to 10 is 340 down, which would leave 395 - 340 = 55, under the lower bound, so the
    // step is refused whole and not cut to 60.
    EXPECT_EQ(area->height(), 395) << "below 60 nothing changes";
    // One signal for each accepted step, +118, +230 and -70; the refused steps emit nothing.
    EXPECT_EQ(heights.count(), 3);
    mouse(bar, QEvent::MouseButtonRelease, 10, Qt::NoButton);
    // With no button held, the cursor enters the band again and moves away, which must not start a
    // new drag.
    mouse(bar, QEvent::MouseMove, 2, Qt::NoButton);
    mouse(bar, QEvent::MouseMove, -50, Qt::NoButton);
    EXPECT_EQ(area->height(), 395) << "no drag after the release";

    // Zero is ignored and the current height stays, while a height inside the bounds is taken as
    // given.
    win.setEditHeight(0);
    EXPECT_EQ(area->height(), 395);
    win.setEditHeight(80);
    EXPECT_EQ(area->height(), 80);
}

TEST_F(ChatWindowLayoutTest, DropsOfFilesOnly)
{
    CSessionWin win(QStringLiteral("peer"));
    win.show();
    // The upper-case extension checks that a picture is recognised whatever the case of its
    // suffix.
    const QString picture = dirs.path() + QStringLiteral("/A.PNG");
    QImage(8, 8, QImage::Format_RGB32).save(picture, "PNG");
    const QString document = dirs.path() + QStringLiteral("/b.docx");
    QFile doc(document);
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("x");
    doc.close();

    // Sends a drag-enter with these urls to the window and tells whether the window accepted it.
    // The mime data lives on this stack frame, which is long enough because sendEvent returns
    // after the handling.
    const auto enter = [&win](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&win, &event);
        return event.isAccepted();
    };
    // One folder among the urls refuses the whole drag, even though the two files beside it would
    // be accepted alone.
    EXPECT_FALSE(enter({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(document), QUrl::fromLocalFile(dirs.path())}));
    EXPECT_FALSE(enter({QUrl(QStringLiteral("https://example.test/a.png"))}));
    EXPECT_TRUE(enter({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(document)}));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(document)});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&win, &drop);
    EXPECT_TRUE(win.msgEdit()->toHtml().contains(QStringLiteral("A.PNG"))) << "the picture goes into the editor";
    // The path is the third recorded argument. value() gives an empty string when nothing was
    // recorded, so a missing call fails the comparison instead of reading out of range.
    EXPECT_EQ(controls.filesFake.lastArgs("sendOfflineFile").value(2), document) << "the document is sent";
}

TEST_F(ChatWindowLayoutTest, SendingForbiddenDisablesTheListedWidgets)
{
    CSessionWin win(QStringLiteral("peer"));
    win.show();
    win.setSendEnabled(false);
    // The casts give the braced list a single element type, which the loop needs because the
    // buttons may be of different classes.
    for (QWidget* widget : {static_cast<QWidget*>(win.catchScreenButton()), static_cast<QWidget*>(win.expressionButton()),
                            static_cast<QWidget*>(win.sendFileButton()), static_cast<QWidget*>(win.shakeButton()),
                            static_cast<QWidget*>(win.sendButton())})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(win.historyButton()->isEnabled());
    EXPECT_TRUE(win.sendImageButton()->isEnabled());
    EXPECT_TRUE(win.burnCheckBox()->isEnabled());
    // The editor is hidden, not just disabled, and the no-permission row is visible in its place.
    EXPECT_FALSE(win.msgEdit()->isVisible());
    EXPECT_TRUE(win.noPermissionRow()->isVisible());
    EXPECT_FALSE(win.acceptDrops());
    // The property is looked up by this exact string, so its spelling has to stay the same as the
    // window's.
    EXPECT_FALSE(win.property("SendMsgEanble").toBool());
    win.setSendEnabled(true);
    EXPECT_TRUE(win.msgEdit()->isVisible());
    EXPECT_TRUE(win.acceptDrops());
}

TEST_F(ChatWindowLayoutTest, TabsRememberTheFoldButton)
{
    CSessionWin win(QStringLiteral("grp"));
    win.show();
    win.onTabClicked(0);
    EXPECT_TRUE(win.hideLeftPanelButton()->isVisible()) << "聊天 before any 文件 changes nothing";
    // The file tab hides both fold buttons, whichever of them was showing; going back to the chat
    // tab has to restore the right one.
    win.onTabClicked(1);
    EXPECT_FALSE(win.hideLeftPanelButton()->isVisible());
    EXPECT_FALSE(win.showLeftPanelButton()->isVisible());
    win.onTabClicked(0);
    EXPECT_TRUE(win.hideLeftPanelButton()->isVisible());

    // Folding the panel swaps the buttons, so the round trip through the file tab must now bring
    // back the show button and not the hide button seen earlier.
    win.onBtnHideLeftPanelClicked();
    EXPECT_FALSE(win.sidePanel()->isVisible());
    win.onTabClicked(1);
    win.onTabClicked(0);
    EXPECT_TRUE(win.showLeftPanelButton()->isVisible());
    EXPECT_FALSE(win.hideLeftPanelButton()->isVisible());
    win.onBtnShowLeftPanelClicked();
    EXPECT_TRUE(win.sidePanel()->isVisible());
    EXPECT_EQ(win.sidePanel()->width(), CBaseSessionWin::SidePanelWidth);
}

// The chat and file tabs: 16 px texts over a 3 px line in a 6 px band, the
// line only under the checked one.
TEST_F(ChatWindowLayoutTest, TabsDrawTheirTextsAndLinesInTheirOwnSizes)
{
    CSessionWin win(QStringLiteral("grp"));
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    const QList<CTabItem*> tabs = win.tabWidget()->items();
    ASSERT_EQ(tabs.size(), 2);
    for (CTabItem* tab : tabs) {
        const QString text = tab->radioLabel()->textLabel()->text();
        // The size is checked twice: as the style manager reports it and as the label's font
        // really has it.
        EXPECT_EQ(CStyleManager(tab->radioLabel()->textLabel()).fontSize(), 16) << text.toStdString();
        EXPECT_EQ(tab->radioLabel()->textLabel()->font().pixelSize(), 16) << text.toStdString();
        EXPECT_EQ(tab->line()->height(), 3) << text.toStdString();
        EXPECT_EQ(tab->line()->parentWidget()->height(), 6) << text.toStdString();
    }
    EXPECT_TRUE(tabs.at(0)->line()->isVisible()) << "the checked tab is underlined";
    EXPECT_FALSE(tabs.at(1)->line()->isVisible());
}

TEST_F(ChatWindowLayoutTest, EscapeClosesTheMainWindowOrTheSplitWindow)
{
    QWidget main;
    CBoxLayout pane(0, &main);
    main.resize(800, 600);
    main.show();
    CMsgShowWinManager manager;
    CMsgShowWinManager::setInstance(&manager);
    manager.setSessionContainer(&pane);
    // Stands in for the main window. Both panes map to the one box, and closing is only counted,
    // so the test can see the request while the window stays up.
    class Host : public IMsgShowWinHost
    {
    public:
        explicit Host(CBoxLayout* box) : m_box(box) {}
        bool hasPane(Pane) const override { return true; }
        void embedWin(Pane, QWidget* win) override { m_box->addWidget(win); }
        bool showWinById(Pane, const QString& id) override { return m_box->showWidgetById(id); }
        bool showWin(Pane, QWidget* win) override { return m_box->showWidget(win); }
        bool isMainWindowActive() const override { return false; }
        void closeMainWindow() override { ++closes; }
        int closes = 0;

    private:
        CBoxLayout* m_box;
    } host(&pane);
    manager.setHost(&host);

    CMsgShowWin* win = manager.showWin(QStringLiteral("peer"), SessionUser, false);
    ASSERT_NE(qobject_cast<CSessionWin*>(win), nullptr) << "the manager makes real chat windows";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(win, &esc);
    // Esc in an embedded chat is passed on to the host and leaves the chat itself visible.
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(win->isVisible());

    // The same conversation is now asked for as a split window. The manager reuses the existing
    // object, so win stays valid and can be checked below.
    manager.showWin(QStringLiteral("peer"), SessionUser, true);
    EXPECT_TRUE(win->isSplit());
    EXPECT_EQ(win->minimumSize(), QSize(420, 250));
    QApplication::sendEvent(win, &esc);
    // The count is still 1: Esc in a split window closes that window alone.
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(win->isSplit()) << "closing a split window puts it back";
    EXPECT_FALSE(win->isVisible());
    // The window is not destroyed but returned to the pane, hidden and without the 420 by 250
    // minimum, which would otherwise limit the pane.
    EXPECT_EQ(win->parentWidget(), &pane);
    EXPECT_EQ(win->minimumSize(), QSize(0, 0));
    // The manager is a local of this test, so the global pointer must be cleared before it goes
    // out of scope.
    CMsgShowWinManager::setInstance(nullptr);
}

} // namespace

namespace {

TEST_F(ChatWindowLayoutTest, FacePickerOpensAboveTheButtonAndServesItsOwner)
{
    CSessionWin first(QStringLiteral("peer"));
    CSessionWin second(QStringLiteral("grp"));
    first.show();
    second.show();
    // Both windows ask for the picker in turn. There is one picker for all, and the last window to
    // ask becomes its owner.
    first.onBtnExpressionClicked(false);
    second.onBtnExpressionClicked(false);
    QWidget* picker = CFaceManager::instance()->faceWin();
    ASSERT_NE(picker, nullptr);
    const QPoint button = second.expressionButton()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(picker->x(), button.x() - 115);
    // The picker's bottom edge lies 5 px below the button's top. With the button at y 600 and a
    // picker 300 high, its y is 305.
    EXPECT_EQ(picker->y(), button.y() + 5 - picker->height());
    EXPECT_TRUE(CFaceManager::instance()->isPickerOwner(&second));
    EXPECT_FALSE(CFaceManager::instance()->isPickerOwner(&first));
    // The picker comes from the face manager and not from this test, so it is hidden here instead
    // of being left open for the next one.
    picker->hide();
}

} // namespace
