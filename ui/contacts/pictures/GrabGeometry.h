#pragma once

// The selection arithmetic of the crop label and the screenshot form, kept
// apart from the widgets so it can be checked case by case. Rectangles are
// half-open: right = x + width and bottom = y + height, so a bare click makes
// an empty selection.

#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <Qt>

namespace grab {

// What a point on the selection's frame does: none, the four corners, then
// the four edge midpoints.
enum Handle : int
{
    NoHandle = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomLeft = 3,
    BottomRight = 4,
    TopMiddle = 5,
    BottomMiddle = 6,
    LeftMiddle = 7,
    RightMiddle = 8,
};

// The drag under way, negated while idle with a selection.
enum State : int
{
    NoSelection = 0,
    DragCorner = 1,
    DragTopBottom = 2,
    DragLeftRight = 3,
    MoveSelection = 4,
};

inline int rightOf(const QRect& r) { return r.x() + r.width(); }
inline int bottomOf(const QRect& r) { return r.y() + r.height(); }
inline QRect fromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

QPoint handlePoint(const QRect& rect, int handle);
// The handle whose point lies closer than `radius` (distance truncated);
// the highest code when several do; none for an empty rectangle.
int hitTest(const QPoint& point, const QRect& rect, int radius);

// What a left press on an existing selection starts: the new state and the
// anchor that stays fixed.
struct Press
{
    bool ignored = false;       // more than 5 px outside the selection
    int state = NoSelection;
    QPoint anchor;
};
Press pressOn(const QRect& selection, const QPoint& point, int radius);

// The selection after a drag step. `limit` is the largest coordinate a
// selection edge may take on each axis; `pressCentre` is the selection's
// centre at the press (square mode edge drags keep it).
QRect dragTo(int state, const QRect& selection, const QPoint& anchor, const QPoint& pressCentre, const QPoint& point,
             const QPoint& limit, bool square);
// The selection moved by `delta`, stopped with its size kept at 0 and at
// the limit.
QRect moveBy(const QRect& selection, const QPoint& delta, const QPoint& limit);

// The cursor over a selection while no drag is under way.
Qt::CursorShape cursorAt(const QRect& selection, const QPoint& point, int radius, bool editable);

// The top-left of the magnifier box for a pointer at `devicePoint` on a
// picture of `picture` size: right of and below the pointer, flipped near
// the right and bottom edges.
QPoint infoBoxOrigin(const QPoint& devicePoint, const QSize& picture, int scale = 1);

// Where the tool bar of `bar` size goes for a selection on a screen of
// `screen` size: under the selection, right-aligned 260 px from its right
// edge, or above it when it does not fit under; always kept on the screen.
QPoint toolbarPosition(const QRect& selection, const QSize& bar, const QSize& screen);

// The arrow from `start` to `end` as a six-point polygon; empty for a
// zero-length arrow.
QPolygonF arrowPolygon(const QPointF& start, const QPointF& end);

// Whether a tool press at `point` lies inside the selection shrunk by 5 px.
bool insideForDrawing(const QRect& selection, const QPoint& point);

} // namespace grab
