// Windows on a real X server without a window manager or a compositor, as
// on a bare X session: where they open and how they are drawn.

#include "KitTestEnvironment.h"
#include "tests/support/FirstFrameProbe.h"
#include "tests/support/ScreenPicture.h"

#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/Frame.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/Menu.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

class CContentWindow : public CFrame
{
public:
    explicit CContentWindow(const QSize& size, bool withShadow, QWidget* parent = nullptr)
        : CFrame(parent)
    {
        resize(size);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        content = new QWidget(this);
        outer->addWidget(content);
        if (withShadow)
            initShadow(content);
    }

    QWidget* content = nullptr;
};

TEST(FrameOnBareX, NoShadowBandWithoutACompositor)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Xvfb runs no compositing manager: a transparent band would be black.
    CContentWindow window(QSize(400, 300), true);
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(window.content->graphicsEffect(), nullptr);
    EXPECT_EQ(window.size(), QSize(400, 300));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab();
    EXPECT_EQ(window.contentsMargins(), QMargins(0, 0, 0, 0)) << "painting does not bring it back";
}

TEST(FrameOnBareX, AWindowNobodyPlacedOpensCentredOnItsOpener)
{
    CContentWindow opener(QSize(600, 400), false);
    opener.move(200, 150);
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));

    auto* dialog = new CContentWindow(QSize(200, 100), false, &opener);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->pos(), QPoint(400, 300)) << "not at the screen's corner";

    // A window placed by its owner stays where it was put.
    CContentWindow placed(QSize(200, 100), false);
    placed.move(30, 40);
    placed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&placed));
    EXPECT_EQ(placed.pos(), QPoint(30, 40));

    // Without an opener on screen: the middle of the screen.
    opener.hide();
    placed.hide();
    CContentWindow alone(QSize(200, 100), false);
    alone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone));
    const QRect area = alone.screen()->availableGeometry();
    EXPECT_TRUE(QRect(alone.pos(), alone.size()).intersects(QRect(area.center(), QSize(1, 1))));
}

} // namespace

TEST(FrameOnBareX, NoWindowOpensLargerThanTheScreenAndItsContentStaysReachable)
{
    // At a large scale factor a window's logical size can exceed the screen:
    // it opens within the work area, and what does not fit scrolls.
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Case
    {
        const char* name;
        bool fixed;
        QSize size;
        int contentHeight; // the least height of the laid-out content
        bool scrolls;
    };
    const Case cases[] = {
        {"resizable, minimum too large, content can shrink", false, area + QSize(130, 100), 0, false},
        {"resizable, content too tall", false, QSize(300, 200), area.height() + 200, true},
        {"fixed, too wide", true, QSize(area.width() + 10, 100), 0, true},
        {"fixed, too tall", true, QSize(200, area.height() + 300), 0, true},
        {"fixed, too large both ways", true, area * 2, 0, true},
        {"fixed, fits", true, QSize(200, 100), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContentWindow window(QSize(400, 300), false);
        auto* column = new QVBoxLayout(window.content);
        column->setContentsMargins(0, 0, 0, 0);
        // The title bar at the window's top, its close button at the right.
        auto* bar = qobject_cast<CCustomTitleBar*>(window.createTitleBar());
        ASSERT_NE(bar, nullptr);
        window.setTitleBar(bar);
        // Glyphs made for a dark picture; the content here is a white page.
        bar->setLightGlyphs(true);
        column->addWidget(bar, 0, Qt::AlignRight);
        auto* top = new QLabel(QStringLiteral("设置"), window.content);
        column->addWidget(top);
        column->addStretch();
        // The bottom of the content: it must be reachable however far down it is.
        auto* last = new QLabel(QStringLiteral("升级最新版"), window.content);
        column->addWidget(last, 0, Qt::AlignLeft);
        window.content->setMinimumHeight(c.contentHeight);
        if (c.fixed) {
            window.setFixedSize(c.size);
        } else {
            window.setMinimumSize(c.size);
            window.resize(c.size);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_LE(window.width(), area.width());
        EXPECT_LE(window.height(), area.height());
        EXPECT_LE(window.minimumWidth(), area.width());
        EXPECT_LE(window.minimumHeight(), area.height());
        auto* scroller = window.findChild<QScrollArea*>();
        ASSERT_EQ(scroller != nullptr, c.scrolls);
        EXPECT_TRUE(top->isVisible());
        EXPECT_TRUE(last->isVisible());
        if (!scroller) {
            if (c.fixed) {
                EXPECT_EQ(window.size(), c.size) << "a window that fits keeps its size";
            }
            continue;
        }
        // The content keeps the size it was laid out for, and its last line
        // can be scrolled into view.
        EXPECT_GE(window.content->height(), std::max(c.contentHeight, c.fixed ? c.size.height() : 0));
        QToolButton* close = bar->closeBtn();
        const QRect closeAtTop(close->mapTo(&window, QPoint(0, 0)), close->size());
        scroller->ensureWidgetVisible(last, 0, 0);
        QApplication::processEvents();
        const QRect shown(last->mapTo(&window, QPoint(0, 0)), last->size());
        EXPECT_TRUE(window.rect().contains(shown)) << "the last line is reachable";
        // Scrolled to the end, the title bar has not moved with the content:
        // its close button is where it was, uncovered, and closes the window.
        for (QScrollBar* scrollBar : {scroller->verticalScrollBar(), scroller->horizontalScrollBar()})
            scrollBar->setValue(scrollBar->maximum());
        QApplication::processEvents();
        ASSERT_GT(scroller->verticalScrollBar()->value() + scroller->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(QRect(close->mapTo(&window, QPoint(0, 0)), close->size()), closeAtTop);
        EXPECT_TRUE(window.rect().contains(closeAtTop)) << "the close button is on the window";
        EXPECT_EQ(window.childAt(closeAtTop.center()), close) << "nothing covers the close button";
        EXPECT_FALSE(scroller->geometry().intersects(closeAtTop)) << "it is not in the scroll area";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->lightGlyphs(); }, 20000))
            << "dark glyphs over the white page under the title bar";
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 20000));
    }
}

TEST(FrameOnBareX, ASavedSizeIsKeptUnlessTheDesktopCannotHoldIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* name;
        QSize saved;
        QSize shown;
    };
    const Case cases[] = {
        {"fits", QSize(area.width() - 50, area.height() - 40), QSize(area.width() - 50, area.height() - 40)},
        {"larger than the desktop", area.size() + QSize(300, 200), area.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContentWindow window(QSize(400, 300), false);
        window.setMinimumSize(200, 100);
        window.restoreSize(c.saved);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.size(), c.shown);
        EXPECT_TRUE(area.contains(window.geometry())) << "on the desktop";
    }
}

TEST(FrameOnBareX, AWindowKeptUnseenUntilDrawnIsSeeThroughUntilItsFirstFrame)
{
    const struct
    {
        const char* name;
        bool shownBefore; // shown and put away before
        int asked;        // times it is asked to before the show
    } cases[] = {{"first show", false, 1}, {"asked twice", false, 2}, {"shown again", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CContentWindow window(QSize(300, 200), false);
        if (c.shownBefore) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.hide();
        }
        for (int i = 0; i < c.asked; ++i)
            keepUnseenUntilDrawn(&window);
        FirstFrameProbe probe(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(probe.seen(), 0.0) << "see-through while the first frame is drawn";
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->opacity() == 1.0; }, 20000))
            << "opaque once drawn";
    }
}

namespace {

// The share of a picture's pixels that the test accepts.
double shareOf(const QImage& picture, const std::function<bool(const QColor&)>& test)
{
    int hits = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            hits += test(picture.pixelColor(x, y));
    }
    return picture.isNull() ? 0.0 : double(hits) / (double(picture.width()) * picture.height());
}

} // namespace

TEST(FrameOnBareX, WindowsOpenedOverAShownWindowAreOnTheDisplay)
{
    // What the X server shows, read back from it: a pop-up menu and a second
    // window opened over a window already drawn show their own pictures, not
    // a black block.
    CContentWindow opener(QSize(600, 400), false);
    opener.content->setAutoFillBackground(true);
    opener.content->setStyleSheet(QStringLiteral("background: #7f7f7f;"));
    opener.move(100, 100);
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));
    const QColor grey(0x7f, 0x7f, 0x7f);
    ASSERT_TRUE(waitForScreen(QRect(opener.pos() + QPoint(20, 20), QSize(40, 40)),
        [&](const QImage& picture) { return shareOf(picture, [&](const QColor& c) { return nearColour(c, grey); }) > 0.9; }))
        << "the first window is drawn";

    const QColor white(0xff, 0xff, 0xff);
    const auto isBlack = [](const QColor& c) { return c.red() < 24 && c.green() < 24 && c.blue() < 24; };
    {
        SCOPED_TRACE("pop-up menu");
        CMenu menu(&opener);
        for (const char* text : {"系统设置", "消息管理", "关于", "退出"})
            menu.addAction(QString::fromUtf8(text));
        menu.popup(opener.pos() + QPoint(300, 60));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        // Within the border and the rounded corners.
        const QRect inside = menu.geometry().adjusted(4, 4, -4, -4);
        QImage seen;
        EXPECT_TRUE(waitForScreen(inside, [&](const QImage& picture) {
            return shareOf(picture, [&](const QColor& c) { return nearColour(c, white); }) > 0.7
                && shareOf(picture, isBlack) < 0.05 && colourCount(picture, 1) > 3;
        }, &seen)) << "white with its rows' text; black share " << shareOf(seen, isBlack);
        menu.close();
    }
    {
        SCOPED_TRACE("second window");
        CContentWindow second(QSize(300, 200), false, &opener);
        second.content->setAutoFillBackground(true);
        second.content->setStyleSheet(QStringLiteral("background: #3a7bd5;"));
        second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
        const QColor blue(0x3a, 0x7b, 0xd5);
        QImage seen;
        EXPECT_TRUE(waitForScreen(second.geometry().adjusted(4, 4, -4, -4), [&](const QImage& picture) {
            return shareOf(picture, [&](const QColor& c) { return nearColour(c, blue); }) > 0.9;
        }, &seen)) << "its own colour; black share " << shareOf(seen, isBlack);
    }
}
