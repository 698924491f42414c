// The selection arithmetic of the crop label and the screenshot form:
// handles, presses, drags in free and square mode, moves against the
// border, the magnifier box, the tool bar's place and the arrow.

#include "ui/contacts/pictures/GrabGeometry.h"

#include <gtest/gtest.h>

using namespace grab;

// Table-driven: hitTest() names the handle under a point, and pressOn() turns a press into a drag
// state plus the anchor that dragTo() later holds still.
TEST(GrabGeometry, HandlesAndPresses)
{
    struct HitCase
    {
        const char* what;
        QPoint point;
        QRect rect;
        int want;
    };
    // Each rectangle is x, y, width, height, so the first one's far corner is (300, 200). The
    // radius passed below is 5 and is exclusive: (105, 100) lies exactly 5 from the top-left
    // corner and hits nothing. In the 8 by 8 case the top middle is (104, 100), 4 from both top
    // corners, so the test order decides.
    const HitCase hits[] = {
        {"top-left corner", {101, 101}, {100, 100, 200, 100}, TopLeft},
        {"bottom-right corner", {300, 200}, {100, 100, 200, 100}, BottomRight},
        {"right middle", {298, 150}, {100, 100, 200, 100}, RightMiddle},
        {"5 px away is outside the radius", {105, 100}, {100, 100, 200, 100}, NoHandle},
        {"inside, far from handles", {160, 130}, {100, 100, 200, 100}, NoHandle},
        // A tiny selection: the midpoint is near both corners; the edge wins.
        {"small: top middle over the corners", {104, 100}, {100, 100, 8, 8}, TopMiddle},
        {"tiny: right middle wins over all", {103, 101}, {100, 100, 3, 3}, RightMiddle},
        {"empty selection", {100, 100}, {100, 100, 0, 50}, NoHandle},
    };
    for (const HitCase& c : hits) {
        EXPECT_EQ(hitTest(c.point, c.rect, 5), c.want) << c.what;
    }

    const QRect sel(100, 100, 200, 100); // right 300, bottom 200
    struct PressCase
    {
        const char* what;
        QPoint point;
        bool ignored;
        int state;
        QPoint anchor;
    };
    // A corner press anchors the opposite corner: top-left (100, 100) gives (300, 200). An edge
    // press anchors a corner on the opposite edge, of which the drag needs one coordinate. The
    // press at (97, 130) is 3 px left of the selection, within the radius of 5, so it still moves
    // it.
    const PressCase presses[] = {
        {"far outside", {50, 50}, true, 0, {}},
        {"just outside is still a press", {97, 130}, false, MoveSelection, {97, 130}},
        {"inside moves", {150, 150}, false, MoveSelection, {150, 150}},
        {"top-left", {100, 100}, false, DragCorner, {300, 200}},
        {"top-right", {300, 100}, false, DragCorner, {100, 200}},
        {"bottom-left", {100, 200}, false, DragCorner, {300, 100}},
        {"bottom-right", {300, 200}, false, DragCorner, {100, 100}},
        {"top middle", {200, 100}, false, DragTopBottom, {100, 200}},
        {"bottom middle", {200, 200}, false, DragTopBottom, {100, 100}},
        {"left middle", {100, 150}, false, DragLeftRight, {300, 100}},
        {"right middle", {300, 150}, false, DragLeftRight, {100, 100}},
    };
    for (const PressCase& c : presses) {
        const Press press = pressOn(sel, c.point, 5);
        EXPECT_EQ(press.ignored, c.ignored) << c.what;
        // An ignored press starts no drag, so its state and anchor are left unchecked.
        if (!c.ignored) {
            EXPECT_EQ(press.state, c.state) << c.what;
            EXPECT_EQ(press.anchor, c.anchor) << c.what;
        }
    }
}

TEST(GrabGeometry, Drags)
{
    // The far corner of the picture; points and moved selections are clamped between (0, 0) and
    // this.
    const QPoint limit(640, 480);
    struct Case
    {
        const char* what;
        int state;
        QRect selection;
        QPoint anchor;
        QPoint centre;
        QPoint point;
        bool square;
        QRect want;
    };
    // The clamped case turns (900, -40) into (640, 0), which with anchor (600, 400) spans 40 by
    // 400. In the square top-bottom case the height is 260 - 100 = 160, so the width becomes 160
    // around the centre x of 150, from 70 to 230. The side edge works the same way: 60 wide, hence
    // y = 150 - 30 = 120.
    const Case cases[] = {
        {"down and right", DragCorner, {}, {100, 100}, {}, {300, 250}, false, {100, 100, 200, 150}},
        {"up and left gives the same", DragCorner, {}, {300, 250}, {}, {100, 100}, false, {100, 100, 200, 150}},
        {"clamped to the picture", DragCorner, {}, {600, 400}, {}, {900, -40}, false, {600, 0, 40, 400}},
        {"square, wider than tall: keeps the height", DragCorner, {}, {10, 10}, {}, {210, 110}, true,
         {10, 10, 100, 100}},
        {"square, taller than wide: keeps the width", DragCorner, {}, {10, 10}, {}, {60, 210}, true,
         {10, 10, 50, 50}},
        {"edge: top and bottom only", DragTopBottom, {100, 100, 200, 100}, {100, 200}, {}, {250, 50}, false,
         {100, 50, 200, 150}},
        {"edge: left and right only", DragLeftRight, {100, 100, 200, 100}, {100, 100}, {}, {400, 10}, false,
         {100, 100, 300, 100}},
        {"square edge keeps the other axis' centre", DragTopBottom, {100, 100, 100, 100}, {100, 100}, {150, 150},
         {180, 260}, true, {70, 100, 160, 160}},
        {"square side edge", DragLeftRight, {100, 100, 100, 100}, {100, 100}, {150, 150}, {160, 170}, true,
         {100, 120, 60, 60}},
    };
    for (const Case& c : cases) {
        const QRect got = dragTo(c.state, c.selection, c.anchor, c.centre, c.point, limit, c.square);
        EXPECT_EQ(got, c.want) << c.what;
        // QRect::contains() is false for a null rectangle, so an empty result is accepted
        // separately.
        EXPECT_TRUE(QRect(0, 0, 640, 480).contains(got) || got.isEmpty()) << c.what;
        if (c.square) {
            EXPECT_EQ(got.width(), got.height()) << c.what;
        }
    }

    struct MoveCase
    {
        const char* what;
        QPoint delta;
        QRect want;
    };
    // A move keeps the size and stops at the border: the largest x is 640 - 100 = 540 and the
    // largest y is 480 - 50 = 430.
    const MoveCase moves[] = {
        {"free", {10, -20}, {110, 80, 100, 50}},
        {"against the left", {-500, 0}, {0, 100, 100, 50}},
        {"against the top", {0, -500}, {100, 0, 100, 50}},
        {"against the right", {900, 0}, {540, 100, 100, 50}},
        {"against the bottom corner", {900, 900}, {540, 430, 100, 50}},
    };
    for (const MoveCase& c : moves) {
        EXPECT_EQ(moveBy(QRect(100, 100, 100, 50), c.delta, limit), c.want) << c.what;
    }
}

TEST(GrabGeometry, BoxesBarsAndArrows)
{
    // The expected flips are by 180 across and 140 down, separately per axis: 900 + 180 passes
    // 1000, so x becomes 720, while 100 stays.
    const QSize picture(1000, 800);
    EXPECT_EQ(infoBoxOrigin({100, 100}, picture), QPoint(100, 100));
    EXPECT_EQ(infoBoxOrigin({900, 100}, picture), QPoint(720, 100));
    EXPECT_EQ(infoBoxOrigin({100, 700}, picture), QPoint(100, 560));
    EXPECT_EQ(infoBoxOrigin({900, 700}, picture), QPoint(720, 560));
    // At twice the scale the box is twice as big, so it flips sooner.
    EXPECT_EQ(infoBoxOrigin({600, 400}, picture, 2), QPoint(600, 400));
    // With scale 2 the offsets are 360 and 280: 700 - 360 = 340 and 600 - 280 = 320. The point
    // (600, 400) above still fits, ending at 960 and 680.
    EXPECT_EQ(infoBoxOrigin({700, 600}, picture, 2), QPoint(340, 320));

    const QSize bar(300, 30);
    const QSize screen(1000, 800);
    struct BarCase
    {
        const char* what;
        QRect selection;
        QPoint want;
    };
    // The wanted x is the selection's right edge minus 260, clamped to 0 and 1000 - 300 = 700. In
    // the first case 500 - 260 = 240. Below is tried first: 780 + 30 passes 800, so the bar goes
    // to 500 - 30 = 470. Where above would be negative too, y becomes 0.
    const BarCase bars[] = {
        {"under, right-aligned 260 px from the right edge", {100, 100, 400, 200}, {240, 300}},
        {"near the left edge", {10, 100, 100, 200}, {0, 300}},
        {"no room under the selection: above it", {100, 500, 400, 280}, {240, 470}},
        // The bar never leaves the screen, so finish and save stay reachable.
        {"touching the right edge", {600, 100, 400, 200}, {700, 300}},
        {"the whole screen", {0, 0, 1000, 800}, {700, 0}},
        {"from the top to near the bottom", {200, 10, 300, 780}, {240, 0}},
    };
    for (const BarCase& c : bars) {
        EXPECT_EQ(toolbarPosition(c.selection, bar, screen), c.want) << c.what;
    }

    // Long: 10 px shaft, 20 px head; short: both scale with the length.
    const QPolygonF longArrow = arrowPolygon({0, 0}, {100, 0});
    // Stops the test before the indexing below could read past the end of the polygon.
    ASSERT_EQ(longArrow.size(), 6);
    EXPECT_EQ(longArrow[1], QPointF(85, -5));
    EXPECT_EQ(longArrow[2], QPointF(85, -10));
    EXPECT_EQ(longArrow[3], QPointF(100, 0));
    EXPECT_EQ(longArrow[4], QPointF(85, 10));
    const QPolygonF shortArrow = arrowPolygon({0, 0}, {0, 40});
    ASSERT_EQ(shortArrow.size(), 6);
    // At length 40 the half-widths shrink from 5 and 10 to 4 and 8, but the head is still 15 long:
    // 40 - 15 = 25. The comparison has a tolerance because the scaled values may not be exact
    // doubles.
    EXPECT_NEAR(shortArrow[1].x(), 4, 1e-9);
    EXPECT_NEAR(shortArrow[2].x(), 8, 1e-9);
    EXPECT_NEAR(shortArrow[2].y(), 25, 1e-9);
    // Equal ends give no direction to draw in, so the polygon is empty.
    EXPECT_TRUE(arrowPolygon({5, 5}, {5, 5}).isEmpty());

    // Drawing needs some distance from the border: both (104, 150) and (150, 196) are inside the
    // selection but 4 px from an edge, and are refused.
    const QRect sel(100, 100, 100, 100);
    EXPECT_TRUE(insideForDrawing(sel, {150, 150}));
    EXPECT_FALSE(insideForDrawing(sel, {104, 150}));
    EXPECT_FALSE(insideForDrawing(sel, {150, 196}));
    EXPECT_FALSE(insideForDrawing(sel, {50, 50}));
}
