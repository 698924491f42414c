/*
 * Drives frame windows and their title bar with hand-made Qt events and direct calls, then checks
 * geometry, cursor, window state, flags and lifetime. The fixture tests share one setup, a shown
 * 400x300 window at (100, 100), while the plain tests build their own windows because they need a
 * shadow, a parent, a modal loop or heap ownership. Mouse gestures go straight to the window as
 * hover, press, drag and release, in that order, and each step is handled before the next is sent.
 * The test window counts its hook calls instead of loading a skin. Some checks need no window at
 * all, such as the one that fits a saved rectangle onto a list of screens.
 */
#include "KitTestEnvironment.h"

#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/Frame.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/WndBaseZu.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A window as the client builds one: a content widget holding the title bar.
class CTestWindow : public CFrame
{
    Q_OBJECT

public:
    // The size is set first and the shadow comes last, because the shadow adds its band around the
    // size the window already has.
    explicit CTestWindow(bool withShadow = false)
    {
        resize(400, 300);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        content = new QWidget(this);
        outer->addWidget(content);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // The cast is not checked at run time: it relies on createTitleBar() making a
        // CCustomTitleBar.
        bar = static_cast<CCustomTitleBar*>(createTitleBar());
        column->addWidget(bar);
        column->addStretch();
        setTitleBar(bar);
        if (withShadow) {
            initShadow(content);
        }
    }

    // Both overrides only count, so a test can tell a hook that ran once from one that ran again.
    void loadSkin() override { ++skinLoads; }
    void onFirstShow() override { ++firstShows; }

    QWidget* content = nullptr;
    CCustomTitleBar* bar = nullptr;
    int skinLoads = 0;
    int firstShows = 0;
};

// `local` is passed as the window position too, which is right only when the target is itself a
// window. The global point is worked out from where the target is now, so the same local point
// means another screen point once the window has moved.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint global = target->mapToGlobal(local);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Hover and drag are the same event type and differ only in the held button. A release names the
// left button but lists none as held, as Qt does.
void hover(QWidget* w, const QPoint& p) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
void press(QWidget* w, const QPoint& p) { sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
void drag(QWidget* w, const QPoint& p) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* w, const QPoint& p) { sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

class FrameTest : public ::testing::Test
{
protected:
    // The fixed position lets the tests work out global points by hand: local (200, 20) is (300,
    // 120) on the screen.
    void SetUp() override
    {
        window.move(100, 100);
        window.show();
    }

    CTestWindow window;
};

struct HitCase
{
    QPoint local;
    BorderRegion region;
    Qt::CursorShape cursor;
};

TEST_F(FrameTest, BorderHitTestTable)
{
    ASSERT_EQ(window.size(), QSize(400, 300));
    // The left band takes in x = 5 and ends before x = 6. Where two bands meet, the corner wins:
    // (3, 3) is TopLeft, not Left or Top.
    const HitCase cases[] = {
        {{3, 100}, BorderRegion::Left, Qt::SizeHorCursor},
        {{5, 100}, BorderRegion::Left, Qt::SizeHorCursor},
        {{6, 100}, BorderRegion::None, Qt::ArrowCursor},
        {{3, 3}, BorderRegion::TopLeft, Qt::SizeFDiagCursor},
        {{396, 296}, BorderRegion::BottomRight, Qt::SizeFDiagCursor},
        {{3, 297}, BorderRegion::BottomLeft, Qt::SizeBDiagCursor},
        {{397, 2}, BorderRegion::TopRight, Qt::SizeBDiagCursor},
        {{200, 2}, BorderRegion::Top, Qt::SizeVerCursor},
        {{200, 297}, BorderRegion::Bottom, Qt::SizeVerCursor},
        {{398, 150}, BorderRegion::Right, Qt::SizeHorCursor},
        {{200, 150}, BorderRegion::None, Qt::ArrowCursor},
    };
    // One window serves all rows, so a None row after a border row also shows that the resize
    // cursor is taken back.
    for (const HitCase& c : cases) {
        hover(&window, c.local);
        EXPECT_EQ(window.hitRegion(), c.region) << c.local.x() << "," << c.local.y();
        EXPECT_EQ(window.cursor().shape(), c.cursor) << c.local.x() << "," << c.local.y();
    }
}

TEST_F(FrameTest, TopBandDragsTheWindowButNotFromTheBorder)
{
    hover(&window, {200, 20});
    press(&window, {200, 20});
    drag(&window, {250, 70});
    // The press was at global (300, 120) and the drag at (350, 170), so the window moves by (50,
    // 50) from (100, 100).
    EXPECT_EQ(window.pos(), QPoint(150, 150));
    // The window has moved under the pointer, so local (200, 20) is now global (350, 170), the
    // point where the drag ended.
    release(&window, {200, 20});

    const QPoint before = window.pos();
    // This hover finds no border, so the press at y = 4 has to be refused as a move by its own
    // position.
    hover(&window, {200, 150});
    press(&window, {200, 4});
    drag(&window, {240, 40});
    EXPECT_EQ(window.pos(), before);
    release(&window, {240, 40});
}

TEST_F(FrameTest, BorderDragResizes)
{
    hover(&window, {398, 150});
    ASSERT_EQ(window.hitRegion(), BorderRegion::Right);
    press(&window, {398, 150});
    drag(&window, {449, 150});
    // The right edge follows the pointer itself: the width is 449, not 400 plus the 51 pixels
    // dragged.
    EXPECT_EQ(window.width(), 449);
    release(&window, {449, 150});
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FrameTest, DroppingAboveTheDesktopMaximisesUnlessResizeIsDisabled)
{
    hover(&window, {200, 20});
    press(&window, {200, 20});
    // Released where the window's top would be above the desktop.
    release(&window, QPoint(200, 20) - QPoint(0, 130));
    // The release is at local (200, -110), global (300, -10). The window was held 20 below its
    // top, which would therefore be at -30.
    EXPECT_TRUE(window.isMaximized());

    // Puts the window back where it began, so that the second round differs only in the disabled
    // resize.
    window.showNormal();
    window.move(100, 100);
    window.setResizeDisabled(true);
    hover(&window, {200, 20});
    press(&window, {200, 20});
    release(&window, QPoint(200, 20) - QPoint(0, 130));
    EXPECT_FALSE(window.isMaximized());
}

TEST_F(FrameTest, TitleButtonsFollowMaximiseAndRestore)
{
    EXPECT_TRUE(window.bar->minBtn()->isVisible());
    EXPECT_TRUE(window.bar->maxBtn()->isVisible());
    EXPECT_TRUE(window.bar->closeBtn()->isVisible());
    EXPECT_FALSE(window.bar->restoreBtn()->isVisible());
    EXPECT_FALSE(window.bar->setTopBtn()->isVisible());

    // Maximise and restore take each other's place, while minimise and close stay.
    window.bar->maxBtn()->click();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(window.bar->minBtn()->isVisible());
    EXPECT_FALSE(window.bar->maxBtn()->isVisible());
    EXPECT_TRUE(window.bar->restoreBtn()->isVisible());
    EXPECT_TRUE(window.bar->closeBtn()->isVisible());

    // A double click on the top band restores it.
    hover(&window, {200, 20});
    // The restore does not go through the title bar's buttons, yet they must follow the window's
    // state.
    sendMouse(&window, QEvent::MouseButtonDblClick, {200, 20}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_TRUE(window.bar->maxBtn()->isVisible());
    EXPECT_FALSE(window.bar->restoreBtn()->isVisible());
}

TEST_F(FrameTest, DraggingAMaximisedWindowRestoresIt)
{
    window.showMaxRestore();
    ASSERT_TRUE(window.isMaximized());
    hover(&window, {200, 20});
    press(&window, {200, 20});
    drag(&window, {210, 25});
    EXPECT_FALSE(window.isMaximized());
    release(&window, {210, 25});
}

TEST_F(FrameTest, ResizeDisabledWindowDoesNotToggle)
{
    window.setResizeDisabled(true);
    // The refusal shows in the return value as well as in the unchanged state.
    EXPECT_FALSE(window.showMaxRestore());
    EXPECT_FALSE(window.isMaximized());
}

TEST_F(FrameTest, FirstShowRunsHookAndSkinOnce)
{
    // SetUp() has already shown the window, so both counts stand at 1 before the test does
    // anything.
    EXPECT_EQ(window.firstShows, 1);
    EXPECT_EQ(window.skinLoads, 1);
    EXPECT_TRUE(window.isFirstShown());
    window.hide();
    window.show();
    EXPECT_EQ(window.firstShows, 1);
    EXPECT_EQ(window.skinLoads, 1);
    EXPECT_EQ(window.objectName(), "MainFrame");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST(Frame, EscapeClosesOnlyAWindowThatAsksForIt)
{
    struct Case
    {
        const char* name;
        bool asks;
        bool embedded;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case cases[] = {
        {"a dialog-like window", true, false, Qt::NoModifier, true},
        {"a window that keeps Escape", false, false, Qt::NoModifier, false},
        {"Shift+Escape", true, false, Qt::ShiftModifier, false},
        {"a card embedded in another window", true, true, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window so that it is destroyed after it. In the embedded case the
        // host would otherwise delete a window that lives on the stack.
        QWidget host;
        CTestWindow window;
        // Qt::Widget makes the frame a plain child instead of a window of its own.
        if (c.embedded)
            window.setParent(&host, Qt::Widget);
        window.setClosesOnEscape(c.asks);
        // The key starts at a field, which leaves Escape to its window.
        auto* field = new QLineEdit(window.content);
        if (c.embedded)
            host.show();
        else
            window.show();
        // Qt passes a key press that a widget ignores on to its parent, so this one climbs from
        // the field through the content to the frame.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, c.modifiers);
        QApplication::sendEvent(field, &event);
        EXPECT_EQ(window.isVisible(), !c.closes);
    }
}

TEST(Frame, ExecReturnsAfterCloseAndRestoresModality)
{
    CTestWindow window;
    QSignalSpy closes(&window, QOverload<QWidget*>::of(&CFrame::winClose));
    // A zero timer fires once an event loop runs, here the one inside exec(), so the lambda sees
    // the window while it is modal.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
        window.close();
    });
    EXPECT_EQ(window.exec(), 0);
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowModal));
    EXPECT_EQ(closes.count(), 1);
}

TEST(Frame, ExecSurvivesDeleteOnClose)
{
    QPointer<CTestWindow> window = new CTestWindow;
    window->setDeleteOnClose(true);
    QTimer::singleShot(0, window, [&] { window->close(); });
    EXPECT_EQ(window->exec(), 0);
    // No loop runs after exec() returns, so a deletion still waiting in the queue is carried out
    // here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST(Frame, ExecReturnsWhenTheWindowIsDeletedWhileRunning)
{
    auto* parent = new QWidget;
    QPointer<CTestWindow> window = new CTestWindow;
    // Passing the flags again keeps the frame a window although it now has a parent; deleting that
    // parent then deletes the frame in the middle of its own exec().
    window->setParent(parent, window->windowFlags());
    QTimer::singleShot(0, [parent] { delete parent; });
    EXPECT_EQ(window->exec(), 0);
    EXPECT_TRUE(window.isNull());
}

TEST(Frame, StoppingAFlashReachesTheWindowsClearingSlot)
{
    // A message handler is a plain function pointer, so the lambda cannot capture; a static list
    // is how it hands back what it caught.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Qt reports a call to a slot it cannot find as a warning that names invokeMethod, not
            // as an error the caller must handle.
            if (text.contains("invokeMethod")) {
                warnings << text;
            }
        });
    CTestWindow window;
    window.show();
    flashWindow(&window);
    stopFlashWindow(&window);
    // The same again from a child widget, which has to lead to its window's slot.
    flashWindow(window.content);
    stopFlashWindow(window.content);
    // Put back before the check, so that later tests do not log through this lambda.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(Frame, ShadowGrowsTheWindowAndGoesWhenMaximised)
{
    CTestWindow window(true);
    // The band is 8 pixels on each side: 400 + 16 by 300 + 16, which leaves the content its
    // 400x300.
    EXPECT_EQ(window.size(), QSize(416, 316));
    EXPECT_EQ(window.contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_NE(window.content->graphicsEffect(), nullptr);
    // The window has not been shown yet, so this one load took place while it was being built.
    EXPECT_EQ(window.skinLoads, 1);

    window.show();
    window.showMaximized();
    window.grab(); // paints once
    EXPECT_EQ(window.contentsMargins(), QMargins(0, 0, 0, 0));
    window.showNormal();
    window.grab();
    EXPECT_EQ(window.contentsMargins(), QMargins(8, 8, 8, 8));

    window.setShadowVisible(false);
    EXPECT_EQ(window.contentsMargins(), QMargins(0, 0, 0, 0));
    // Hiding a shadow that is already hidden must not take the band off a second time.
    window.setShadowVisible(false);
    EXPECT_EQ(window.contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST(Frame, OnTheOffscreenStandInScreenWindowsKeepTheSizeTheyWereMadeWith)
{
    // Nobody looks at the offscreen platform's screen: a window larger than
    // it is pictured whole. (On a real screen it is fitted: see the tests
    // on a bare X server.)
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    CTestWindow fixed;
    fixed.setFixedSize(area.width() + 10, area.height() + 20);
    fixed.show();
    EXPECT_EQ(fixed.size(), QSize(area.width() + 10, area.height() + 20));
    EXPECT_EQ(fixed.findChild<QScrollArea*>(), nullptr);
}

TEST(Frame, ASavedSizeIsKeptWhereverTheDesktopCanHoldIt)
{
    // Two screens side by side, the right one shorter, each less a panel.
    const QList<QRect> twoScreens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    struct Case
    {
        const char* name;
        QList<QRect> areas;
        QRect wanted;
        QRect kept;
    };
    // The two areas together span 3200x1040. A window 2600 wide at x = 1500 would end at 4100, 900
    // too far, so it moves to x = 600. One 1300 high is cut to 1040 and moves up from y = 10 to 0.
    // With no areas the rectangle comes back unchanged.
    const Case cases[] = {
        {"within one screen", twoScreens, QRect(100, 50, 930, 600), QRect(100, 50, 930, 600)},
        {"wider than one screen, across both", twoScreens, QRect(0, 0, 2600, 900), QRect(0, 0, 2600, 900)},
        {"wider than one screen, moved onto the desktop", twoScreens, QRect(1500, 0, 2600, 900),
         QRect(600, 0, 2600, 900)},
        {"wider than the desktop", twoScreens, QRect(0, 0, 4000, 900), QRect(0, 0, 3200, 900)},
        {"taller than the desktop", twoScreens, QRect(10, 10, 930, 1300), QRect(10, 0, 930, 1040)},
        {"one screen, wider than it", {QRect(0, 0, 1366, 728)}, QRect(0, 0, 1600, 700), QRect(0, 0, 1366, 700)},
        {"no screen known", {}, QRect(5, 5, 930, 600), QRect(5, 5, 930, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptOnDesktop(c.wanted, c.areas), c.kept);
    }
}

TEST(Frame, FindChildWindowByItsKeyWhileAssistiveToolsReadItsTitle)
{
    auto* player = new CTestWindow;
    player->setWindowTitle(QStringLiteral("视频播放"));
    // The key is kept apart from the title, so the lookup works whatever the title says. The
    // window is never shown here and must be found all the same.
    setWindowKey(player, "CVideoPlayer");
    EXPECT_EQ(findChildWindow("CVideoPlayer"), player);
    EXPECT_EQ(findChildWindow(QString()), nullptr) << "a window without a key is not found by an empty one";
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(player);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("视频播放")) << "the key is not read out";
    // A deleted window must drop out of the lookup, or callers would get a dangling pointer.
    delete player;
    EXPECT_EQ(findChildWindow("CVideoPlayer"), nullptr);
}

TEST(TitleBar, PinningTwiceRestoresFlagsAndClosingUnpins)
{
    CTestWindow window;
    window.show();
    const Qt::WindowFlags original = window.windowFlags();
    window.bar->onSetTop();
    EXPECT_TRUE(window.bar->isPinned());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.bar->setTopBtn()->toolTip(), "取消置顶");
    window.bar->onSetTop();
    EXPECT_FALSE(window.bar->isPinned());
    EXPECT_EQ(window.windowFlags(), original);
    EXPECT_EQ(window.bar->setTopBtn()->toolTip(), "置顶");

    window.bar->onSetTop();
    // Closed while still pinned: closing has to undo the pin and restore the same flags as a
    // second click would.
    window.close();
    EXPECT_FALSE(window.bar->isPinned());
    EXPECT_EQ(window.windowFlags(), original);
    // Qt hides a shown widget when its window flags change, so such a change is usually followed
    // by a show; on the way to closing, that must not bring the window back.
    EXPECT_FALSE(window.isVisible());
}

TEST(TitleBar, ButtonsCarryNamesTipsAndImageSizes)
{
    CTestWindow window;
    EXPECT_EQ(window.bar->objectName(), "CustomTitleBar");
    EXPECT_EQ(window.bar->height(), 30);
    EXPECT_EQ(window.bar->contentsMargins(), QMargins(0, 0, 10, 0));
    const std::pair<QToolButton*, const char*> buttons[] = {
        {window.bar->closeBtn(), "关闭"}, {window.bar->maxBtn(), "最大化"}, {window.bar->minBtn(), "最小化"},
        {window.bar->restoreBtn(), "还原"}, {window.bar->setTopBtn(), "置顶"}};
    for (const auto& [button, tip] : buttons) {
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip));
        EXPECT_EQ(button->size(), QSize(30, 30));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(window.bar->closeBtn()->objectName(), "closeBtn");
    EXPECT_EQ(window.bar->createTitleLabel()->text(), "this is my titile");
    // Plain text means that markup in a title is shown as typed.
    EXPECT_EQ(window.bar->titleLabel()->textFormat(), Qt::PlainText);
    delete window.bar->titleLabel();

    // The minimise button minimises its frame; close closes it.
    window.show();
    window.bar->minBtn()->click();
    EXPECT_TRUE(window.isMinimized());
    window.showNormal();
    window.bar->closeBtn()->click();
    EXPECT_FALSE(window.isVisible());
}

} // namespace

#include "FrameTest.moc"
