// Windows on a real X server without a window manager or a compositor, as
// on a bare X session: where they open and how they are drawn.

#include "KitTestEnvironment.h"

#include "ui/kit/Frame.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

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
