// The chat window's tool buttons on a real X server: the pointer resting on
// each shows its tip, as a person sees it: in a chat window on its own, and
// in one inside the main window or split out of it while another window has
// the keyboard (a desktop without a window manager activates no window
// after a dialog closed; the pointer alone does not).

#include "ChatTestSupport.h"

#include "tests/support/ChatToolButtonTips.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/SessionWin.h"
#include "ui/kit/VBoxLayout.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

void movePointerTo(const QPoint& global)
{
    Display* display = QX11Info::display();
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
    XFlush(display);
}

// QTRY_ macros report to Qt's test log, not to the test: waits go through this.
template <typename Condition>
bool waitFor(Condition condition)
{
    return QTest::qWaitFor(condition, 10000);
}

void expectTipsOver(QWidget* win)
{
    for (const ChatToolButtonTip& c : kChatToolButtonTips) {
        SCOPED_TRACE(c.button);
        auto* button = win->findChild<QWidget*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QToolTip::hideText();
        ASSERT_TRUE(waitFor([] { return !QToolTip::isVisible(); }));
        const QPoint middle = button->mapToGlobal(button->rect().center());
        movePointerTo(middle + QPoint(1, 0));
        ASSERT_TRUE(waitFor([button] { return QApplication::widgetAt(QCursor::pos()) == button; }));
        movePointerTo(middle);
        const QString tip = QString::fromUtf8(c.tip);
        EXPECT_TRUE(waitFor([&tip] { return QToolTip::isVisible() && QToolTip::text().startsWith(tip); }))
            << "tip shown: " << QToolTip::isVisible() << " " << QToolTip::text().toStdString();
        movePointerTo(QPoint(0, 0));
    }
}

class ChatToolTips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QX11Info::isPlatformX11());
        resetChatHooks();
        CSession peer;
        peer.id = L"peer";
        peer.name = L"张三";
        peer.belong = SessionUser;
        controls.chatFake.sessions = {peer};
    }
    void TearDown() override { resetChatHooks(); }

    FakeWindowControls controls;
    TempAccountDirs dirs;
};

TEST_F(ChatToolTips, ThePointerOnEachToolButtonShowsItsTip)
{
    CSessionWin win(QStringLiteral("peer"));
    win.move(0, 0);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    win.activateWindow();
    expectTipsOver(&win);
}

TEST_F(ChatToolTips, TipsShowInsideTheMainWindowAndSplitOutWhileAnotherWindowIsActive)
{
    // The main window as the conversation pane holds its chats.
    QWidget main;
    main.setGeometry(0, 0, 980, 640);
    auto* pane = new CVBoxLayout(&main);
    auto* logo = new QLabel(QStringLiteral("Velta"), pane);
    logo->setProperty("id", QStringLiteral("logo"));
    pane->addWidget(logo, 1);
    auto* layout = new QVBoxLayout(&main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane);
    CMsgShowWinManager manager;
    manager.setSessionContainer(pane);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Another window has the keyboard, away from the chat's buttons.
    QWidget other;
    other.setGeometry(1000, 0, 200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split out" : "inside the main window");
        CMsgShowWin* win = manager.showWin(QStringLiteral("peer"), SessionUser, split);
        ASSERT_NE(win, nullptr);
        if (split) {
            win->move(0, 0);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
        }
        ASSERT_TRUE(win->isVisible());
        other.activateWindow();
        ASSERT_TRUE(waitFor([&other] { return other.isActiveWindow(); }));
        ASSERT_FALSE(win->isActiveWindow());
        expectTipsOver(win);
    }
}

} // namespace
