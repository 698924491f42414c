// The chat window's tool buttons on a real X server: the pointer resting on
// each shows its tip, as a person sees it.

#include "ChatTestSupport.h"

#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/SessionWin.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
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

TEST(ChatToolTips, ThePointerOnEachToolButtonShowsItsTip)
{
    ASSERT_TRUE(QX11Info::isPlatformX11());
    resetChatHooks();
    FakeWindowControls controls;
    TempAccountDirs dirs;
    CSession peer;
    peer.id = L"peer";
    peer.name = L"张三";
    peer.belong = SessionUser;
    controls.chatFake.sessions = {peer};

    CSessionWin win(QStringLiteral("peer"));
    win.move(0, 0);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    win.activateWindow();

    struct Case
    {
        const char* button;
        const char* tip;
    };
    const Case cases[] = {
        {"btnShake", "向好友发送抖动"},
        {"btnSendFile", "发送文件"},
        {"btnBurn", "阅后即焚"},
        {"btnCatchScreen", "截图"},
        {"btnExpression", "表情"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = win.findChild<QWidget*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint middle = button->mapToGlobal(button->rect().center());
        movePointerTo(middle + QPoint(1, 0));
        QTRY_COMPARE(QApplication::widgetAt(QCursor::pos()), button);
        movePointerTo(middle);
        const QString tip = QString::fromUtf8(c.tip);
        QTRY_VERIFY(QToolTip::isVisible() && QToolTip::text().startsWith(tip));
        movePointerTo(QPoint(0, 0));
    }
    resetChatHooks();
}

} // namespace
