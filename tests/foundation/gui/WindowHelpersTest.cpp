/*
 * Checks the helpers that size, place, hit-test and activate windows. Expected positions are
 * worked out from the primary screen's geometry at run time, so the tests hold for different
 * screen sizes, and several cases pass null to show that it is accepted.
 */
#include "foundation/gui/WindowHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(WindowHelpers, FitSizeLeavesFittingSizesAlone)
{
    // Halving 800x600 would give 400x300; the expected size is one less each way. A size that
    // exactly equals the limit is kept.
    EXPECT_EQ(fitSize(800, 600, 400, 400), QSize(399, 299));
    EXPECT_EQ(fitSize(300, 200, 400, 400), QSize(300, 200));
    EXPECT_EQ(fitSize(400, 400, 400, 400), QSize(400, 400));
}

TEST(WindowHelpers, PopupRectFlipsAtTheScreenEdges)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(popupRectAt(QPoint(10, 20), QSize(100, 50)), QRect(10, 20, 100, 50));
    const QPoint nearCorner(screen.width() - 10, screen.height() - 10);
    const QRect flipped = popupRectAt(nearCorner, QSize(100, 50));
    // At 10 pixels from both edges a 100x50 popup does not fit, so it opens up and to the left,
    // its size subtracted from the point.
    EXPECT_EQ(flipped.topLeft(), nearCorner - QPoint(100, 50));
    // Never below 0, even for something wider than the screen.
    EXPECT_EQ(popupRectAt(QPoint(5, 5), QSize(screen.width() + 1, 10)).left(), 0);
}

TEST(WindowHelpers, CenterWindowOnParentClampsToZero)
{
    QWidget parent;
    parent.setGeometry(0, 0, 200, 100);
    QWidget dialog;
    dialog.resize(400, 300);
    // Centring would give x = (200 - 400) / 2 = -100 and y = (100 - 300) / 2 = -100; both become
    // 0.
    EXPECT_EQ(centerWindow(&dialog, &parent), 0);
    EXPECT_EQ(dialog.pos(), QPoint(0, 0));

    parent.setGeometry(100, 100, 600, 400);
    centerWindow(&dialog, &parent);
    EXPECT_EQ(dialog.pos(), parent.pos() + QPoint(100, 50));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    centerWindow(&dialog, nullptr);
    EXPECT_EQ(dialog.pos(), QPoint(std::max(0, area.left() + (area.width() - 400) / 2),
                                   std::max(0, area.top() + (area.height() - 300) / 2)));
    EXPECT_EQ(centerWindow(nullptr, &parent), 0);

    // A window taller than its parent near the screen's bottom stays inside
    // the work area, so its title bar can be reached.
    parent.setGeometry(area.left() + 50, area.bottom() - 150, 300, 100);
    // With a height of 500, plain centring puts the top 200 above the parent's, and the dialog
    // would end about 150 pixels below the work area. Only y has to move: x stays at (300 - 200) /
    // 2 = 50 from the parent.
    dialog.resize(200, std::min(area.height(), 500));
    centerWindow(&dialog, &parent);
    EXPECT_TRUE(area.contains(QRect(dialog.pos(), dialog.size()))) << dialog.pos().y();
    EXPECT_EQ(dialog.pos().x(), parent.pos().x() + 50);
}

TEST(WindowHelpers, PointInWidgetIncludesEdges)
{
    QWidget widget;
    widget.setGeometry(50, 60, 100, 40);
    widget.show();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(isPointInWidget(&widget, origin));
    // The last pixel of a 100x40 widget is (99, 39); x = 100 is already outside.
    EXPECT_TRUE(isPointInWidget(&widget, origin + QPoint(99, 39)));
    EXPECT_FALSE(isPointInWidget(&widget, origin + QPoint(100, 39)));
    EXPECT_FALSE(isPointInWidget(nullptr, origin));
}

TEST(WindowHelpers, ShowAndActivateShowsHiddenAndRestoresMinimised)
{
    QWidget window;
    showAndActivate(&window);
    EXPECT_TRUE(window.isVisible());

    window.showMaximized();
    // Adds the minimised flag and keeps the maximised one, so activating must clear only the
    // first; a plain showNormal would lose the maximised state.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    showAndActivate(&window);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_FALSE(window.isMinimized());
    showAndActivate(nullptr);
}

} // namespace
