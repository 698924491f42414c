// The photo viewer's arithmetic, case by case: the display area, the fitted
// size, wheel steps (refusals and the part in view) and dragging at the
// picture's edges.

#include "ui/contacts/pictures/PhotoGeometry.h"

#include <gtest/gtest.h>

using namespace photo;

TEST(PhotoGeometry, AreaAndFittedSize)
{
    struct Case
    {
        QSize picture;
        QSize area;
        QSize wantArea;
        QSize wantShown;
    };
    const Case cases[] = {
        // Small on a large screen: raised to the minimum, shown as it is.
        {{300, 200}, {1918, 1008}, {600, 430}, {300, 200}},
        // Larger than the minimum area: scaled on the tighter side.
        {{1600, 1200}, {600, 430}, {600, 430}, {573, 430}},
        // Wider than the screen: the area takes the picture's shape.
        {{4000, 1000}, {1918, 1008}, {1918, 479}, {1916, 479}},
        // Taller than the screen.
        {{1000, 3000}, {1918, 1008}, {600, 1008}, {336, 1008}},
        // Fits the screen in both directions.
        {{1200, 900}, {1918, 1008}, {1200, 900}, {1200, 900}},
    };
    for (const Case& c : cases) {
        const QSize area = displayAreaFor(c.picture, c.area);
        EXPECT_EQ(area, c.wantArea) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(fittedSize(c.picture, area), c.wantShown) << c.picture.width() << "x" << c.picture.height();
    }
    EXPECT_EQ(centredPosition({600, 430}, {300, 200}, 1), QPoint(151, 116));
    EXPECT_EQ(screenDisplayArea({1920, 1080}), QSize(1918, 1008));
}

TEST(PhotoGeometry, WheelSteps)
{
    const QSize picture(300, 200);
    const QSize area(600, 430);
    const QRect whole(0, 0, 300, 200);
    struct Case
    {
        const char* what;
        QSize zoom;
        QRect view;
        int delta;
        bool refused;
        QSize wantZoom;
        Qt::AspectRatioMode mode;
    };
    const Case cases[] = {
        {"in, still inside", {300, 200}, whole, 120, false, {330, 220}, Qt::KeepAspectRatio},
        {"out", {300, 200}, whole, -120, false, {270, 180}, Qt::KeepAspectRatio},
        {"in beyond the area on both sides", {900, 600}, whole, 120, false, {990, 660}, Qt::IgnoreAspectRatio},
        {"in past fifty times", {15300, 10200}, {100, 100, 10, 7}, 120, true, {}, Qt::KeepAspectRatio},
        {"in at exactly fifty times", {15000, 10000}, {100, 100, 10, 7}, 120, false, {16500, 11000},
         Qt::IgnoreAspectRatio},
        {"out below forty", {39, 26}, whole, -120, true, {}, Qt::KeepAspectRatio},
        {"no turn", {300, 200}, whole, 0, true, {}, Qt::KeepAspectRatio},
    };
    for (const Case& c : cases) {
        const ZoomStep step = zoomStep(picture, c.zoom, c.view, area, c.delta);
        EXPECT_EQ(step.refused, c.refused) << c.what;
        if (c.refused) {
            continue;
        }
        EXPECT_EQ(step.zoom, c.wantZoom) << c.what;
        EXPECT_EQ(step.mode, c.mode) << c.what;
        // The part in view is never empty and never leaves the picture,
        // however far the picture is zoomed.
        EXPECT_FALSE(step.view.isEmpty()) << c.what;
        EXPECT_TRUE(QRect(QPoint(0, 0), picture).contains(step.view)) << c.what;
    }

    // Deep in: the view shrinks to the area's share of the picture around
    // the middle of what was in view.
    const ZoomStep deep = zoomStep(picture, {3000, 2000}, {140, 90, 20, 20}, area, 120);
    ASSERT_FALSE(deep.refused);
    EXPECT_EQ(deep.zoom, QSize(3300, 2200));
    EXPECT_EQ(deep.target, area);
    EXPECT_EQ(deep.view.size(), QSize(54, 39));
    EXPECT_NEAR(deep.view.center().x(), 150, 1);
    EXPECT_NEAR(deep.view.center().y(), 100, 1);

    // Wider than the area only: full height, a band of columns.
    const ZoomStep band = zoomStep(QSize(1000, 100), {900, 90}, {0, 0, 1000, 100}, area, 120);
    EXPECT_EQ(band.zoom, QSize(990, 99));
    EXPECT_EQ(band.view, QRect(197, 0, 606, 100));
    EXPECT_EQ(band.target, QSize(600, 99));
}

TEST(PhotoGeometry, DraggingStopsAtTheEdges)
{
    const QSize picture(300, 200);
    const QSize area(600, 430);
    const QSize zoom(3000, 2000);
    const QRect view(100, 60, 60, 43);
    struct Case
    {
        const char* what;
        QPoint pointer;
        QRect wantView;
        bool subPixel;
    };
    const QPoint press(300, 200);
    const Case cases[] = {
        {"a little left and up", {280, 190}, {102, 61, 60, 43}, true},
        {"far right: stops at the left edge", {5000, 200}, {0, 60, 60, 43}, false},
        {"far left: stops at the right edge", {-5000, 200}, {240, 60, 60, 43}, false},
        {"far down", {300, 5000}, {100, 0, 60, 43}, false},
        {"far up", {300, -5000}, {100, 157, 60, 43}, false},
    };
    for (const Case& c : cases) {
        const PanStep step = panStep(picture, zoom, view, area, area, press, c.pointer);
        ASSERT_TRUE(step.moves) << c.what;
        EXPECT_EQ(step.view, c.wantView) << c.what;
        EXPECT_TRUE(QRect(QPoint(0, 0), picture).contains(step.source)) << c.what;
        EXPECT_EQ(!step.cut.isNull(), c.subPixel) << c.what;
        if (c.subPixel) {
            EXPECT_TRUE(QRect(QPoint(0, 0), step.scaled).contains(step.cut)) << c.what;
        }
    }
    // A picture inside the area does not move.
    EXPECT_FALSE(panStep(picture, {300, 200}, {0, 0, 300, 200}, area, {300, 200}, press, {0, 0}).moves);
}
