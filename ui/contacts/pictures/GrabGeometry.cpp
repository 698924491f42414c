/*
 * Does the arithmetic of the screenshot form: where handles lie, what a press takes hold of, how a
 * drag changes the selection, and where the tool bar, info box and arrow go. The functions keep no
 * state and touch no widget; results depend on the arguments alone. pressOn() turns a press into a
 * drag state and an anchor, which are what dragTo() needs to work out the new rectangle for a
 * pointer position, while moveBy() shifts a selection whole. Edges go through rightOf(),
 * bottomOf() and fromEdges(), so that all the functions mean the same thing by right and bottom.
 */
#include "ui/contacts/pictures/GrabGeometry.h"

#include <algorithm>
#include <cmath>

namespace grab {

// Middles use whole numbers: edges at 10 and 21 give 15. An unknown handle gives (0, 0), which is
// also a valid place, so callers should pass real handles.
QPoint handlePoint(const QRect& r, int handle)
{
    const int left = r.x();
    const int top = r.y();
    const int right = rightOf(r);
    const int bottom = bottomOf(r);
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    switch (handle) {
    case TopLeft:
        return {left, top};
    case TopRight:
        return {right, top};
    case BottomLeft:
        return {left, bottom};
    case BottomRight:
        return {right, bottom};
    case TopMiddle:
        return {midX, top};
    case BottomMiddle:
        return {midX, bottom};
    case LeftMiddle:
        return {left, midY};
    case RightMiddle:
        return {right, midY};
    default:
        return {};
    }
}

// A point exactly at the radius misses: an offset of (3, 4) is 5 away, a hit for radius 6 but not
// for 5.
int hitTest(const QPoint& point, const QRect& rect, int radius)
{
    if (rect.width() == 0 || rect.height() == 0) {
        return NoHandle;
    }
    // On a small selection several handles can be in reach; the one latest in the enum wins, so
    // this order decides which edge or corner is dragged.
    for (int handle = RightMiddle; handle >= TopLeft; --handle) {
        const QPoint d = point - handlePoint(rect, handle);
        const int distance = static_cast<int>(std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y()));
        if (distance < radius) {
            return handle;
        }
    }
    return NoHandle;
}

Press pressOn(const QRect& selection, const QPoint& point, int radius)
{
    Press press;
    press.anchor = point;
    const QRect grown = fromEdges(selection.x() - 5, selection.y() - 5, rightOf(selection) + 5,
                                  bottomOf(selection) + 5);
    // With edges at 100 and 300, presses from 95 to 305 count. This margin applies before the
    // handles are tested, so a larger radius does not extend it.
    if (point.x() < grown.x() || point.x() > rightOf(grown) || point.y() < grown.y() || point.y() > bottomOf(grown)) {
        press.ignored = true;
        return press;
    }
    const int left = selection.x();
    const int top = selection.y();
    const int right = rightOf(selection);
    const int bottom = bottomOf(selection);
    // The anchor is what stays in place during the drag: the opposite corner, or for a middle
    // handle a point on the opposite edge. dragTo() reads just its y for DragTopBottom and just
    // its x for DragLeftRight.
    switch (hitTest(point, selection, radius)) {
    case TopLeft:
        return {false, DragCorner, {right, bottom}};
    case TopRight:
        return {false, DragCorner, {left, bottom}};
    case BottomLeft:
        return {false, DragCorner, {right, top}};
    case BottomRight:
        return {false, DragCorner, {left, top}};
    case TopMiddle:
        return {false, DragTopBottom, {left, bottom}};
    case BottomMiddle:
        return {false, DragTopBottom, {left, top}};
    case LeftMiddle:
        return {false, DragLeftRight, {right, top}};
    case RightMiddle:
        return {false, DragLeftRight, {left, top}};
    default:
        // A move keeps the pressed point itself as the anchor.
        press.state = MoveSelection;
        return press;
    }
}

namespace {

// Shortens the longer side and keeps left and top: 80 wide and 50 high becomes 50 x 50.
void makeSquare(int& left, int& top, int& right, int& bottom)
{
    if (bottom - top < right - left) {
        right = left + (bottom - top);
    } else {
        bottom = top + (right - left);
    }
}

} // namespace

// Taking the smaller and larger of anchor and pointer lets a drag cross the anchor without turning
// the rectangle inside out. With the anchor at (300, 200) and the pointer at (350, 120), the edges
// are 300 to 350 and 120 to 200. Results are held between 0 and limit; a state that is no resize
// leaves the edges as they were.
QRect dragTo(int state, const QRect& selection, const QPoint& anchor, const QPoint& pressCentre, const QPoint& p,
             const QPoint& limit, bool square)
{
    int left = selection.x();
    int top = selection.y();
    int right = rightOf(selection);
    int bottom = bottomOf(selection);
    switch (state) {
    case DragCorner:
        left = std::max(std::min(anchor.x(), p.x()), 0);
        right = std::min(std::max(anchor.x(), p.x()), limit.x());
        top = std::max(std::min(anchor.y(), p.y()), 0);
        bottom = std::min(std::max(anchor.y(), p.y()), limit.y());
        if (square) {
            makeSquare(left, top, right, bottom);
        }
        break;
    case DragTopBottom:
        top = std::max(std::min(p.y(), anchor.y()), 0);
        bottom = std::min(std::max(anchor.y(), p.y()), limit.y());
        if (square) {
            // The width follows the height, centred on pressCentre. With y from 100 to 180 and a
            // centre x of 20, half is 40, left is cut from -20 to 0 and right is 60; makeSquare()
            // then shortens the height to 60 as well.
            const int half = (std::max(anchor.y(), p.y()) - std::min(anchor.y(), p.y())) / 2;
            left = std::max(pressCentre.x() - half, 0);
            right = std::min(pressCentre.x() + half, limit.x());
            makeSquare(left, top, right, bottom);
        }
        break;
    case DragLeftRight:
        left = std::max(std::min(p.x(), anchor.x()), 0);
        right = std::min(std::max(anchor.x(), p.x()), limit.x());
        if (square) {
            const int half = (std::max(anchor.x(), p.x()) - std::min(anchor.x(), p.x())) / 2;
            top = std::max(pressCentre.y() - half, 0);
            bottom = std::min(pressCentre.y() + half, limit.y());
            makeSquare(left, top, right, bottom);
        }
        break;
    default:
        break;
    }
    return fromEdges(left, top, right, bottom);
}

// Keeps the size and pushes the rectangle back at the borders: 200 wide, moved to x 900 with a
// limit of 1000, it ends at 800. One larger than the limit stays at 0.
QRect moveBy(const QRect& selection, const QPoint& delta, const QPoint& limit)
{
    QRect moved = selection.translated(delta);
    if (moved.x() < 0) {
        moved.moveLeft(0);
    }
    if (moved.y() < 0) {
        moved.moveTop(0);
    }
    if (rightOf(moved) > limit.x()) {
        moved.moveLeft(std::max(0, limit.x() - moved.width()));
    }
    if (bottomOf(moved) > limit.y()) {
        moved.moveTop(std::max(0, limit.y() - moved.height()));
    }
    return moved;
}

Qt::CursorShape cursorAt(const QRect& selection, const QPoint& p, int radius, bool editable)
{
    // The inside starts more than radius from every edge. A selection too small for that has no
    // inside and shows handle cursors or the arrow.
    if (selection.x() + radius < p.x() && p.x() < rightOf(selection) - radius && selection.y() + radius < p.y()
        && p.y() < bottomOf(selection) - radius) {
        return editable ? Qt::SizeAllCursor : Qt::ArrowCursor;
    }
    switch (hitTest(p, selection, radius)) {
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft:
        return Qt::SizeBDiagCursor;
    case TopMiddle:
    case BottomMiddle:
        return Qt::SizeVerCursor;
    case LeftMiddle:
    case RightMiddle:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The distances grow with the scale because the point and the picture are in device pixels. In a
// 1920 x 1080 picture at scale 1, the point (1800, 500) gives (1620, 500): 1810 is beyond 1750, so
// x moves left by 180, while y has room.
QPoint infoBoxOrigin(const QPoint& devicePoint, const QSize& picture, int scale)
{
    const int k = std::max(1, scale);
    int bx = devicePoint.x();
    int by = devicePoint.y();
    if (bx + 10 * k > picture.width() - 170 * k) {
        bx -= 180 * k;
    }
    if (by + 10 * k > picture.height() - 130 * k) {
        by -= 140 * k;
    }
    return {bx, by};
}

QPoint toolbarPosition(const QRect& selection, const QSize& bar, const QSize& screen)
{
    int x = std::max(rightOf(selection) - 260, 0);
    int y = bottomOf(selection);
    // Without room for the bar and a gap of 5 below the selection, it goes above. A bar 30 high, a
    // screen of 1080 and a selection from 400 to 1060 need 1095, so y becomes 370.
    if (screen.height() < bar.height() + bottomOf(selection) + 5) {
        y = selection.y() - bar.height();
    }
    // A selection at the right edge, or one as tall as the screen, would
    // push buttons off the screen; they stay reachable instead.
    x = std::clamp(x, 0, std::max(0, screen.width() - bar.width()));
    // std::clamp needs its bounds in order, so the upper one is held at 0 or more; a bar larger
    // than the screen then starts at 0.
    y = std::clamp(y, 0, std::max(0, screen.height() - bar.height()));
    return {x, y};
}

// From (0, 0) to (100, 0) the base of the head is at x 85, the shaft there reaches 5 to each side
// and the head 10. The shaft is a wedge that starts as a point at start.
QPolygonF arrowPolygon(const QPointF& start, const QPointF& end)
{
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    // Press and pointer can coincide, and the division by length below needs a real distance; an
    // empty polygon draws nothing.
    if (length <= 0.0) {
        return {};
    }
    const QPointF u = d / length;
    const double a = length > 15 ? length - 15 : 0.1 * length;
    const QPointF base = start + a * u;
    const bool big = 0.9 * length > 50;
    const double shaft = big ? 5 : 0.1 * length;
    const double head = big ? 10 : 0.2 * length;
    // u turned by -90 and +90 degrees.
    const QPointF minus(u.y(), -u.x());
    const QPointF plus(-u.y(), u.x());
    return QPolygonF({start, base + shaft * minus, base + head * minus, end, base + head * plus, base + shaft * plus});
}

// The border strip is left out, as that is where the handles lie. Edges at 100 and 300 accept 106
// to 294; edges less than 12 apart accept nothing, so an empty selection cannot be drawn on.
bool insideForDrawing(const QRect& selection, const QPoint& p)
{
    return selection.x() + 5 < p.x() && p.x() < rightOf(selection) - 5 && selection.y() + 5 < p.y()
        && p.y() < bottomOf(selection) - 5;
}

} // namespace grab
