/*
 * Works out sizes and rectangles for fitting, zooming and dragging a picture, keeping no state
 * between calls. Two scales meet here: views are in picture pixels, while zoom is the size the
 * whole picture would have on screen, so their ratio converts pointer distances and area sizes.
 * zoomStep and panStep return the next view for the caller to hold on to, and both pass partial
 * views through keepInside so that rounding cannot push them off the picture.
 */
#include "ui/contacts/pictures/PhotoGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace photo {

namespace {

constexpr int kMinAreaWidth = 600;
constexpr int kMinAreaHeight = 430;

// The 64-bit product keeps large sizes from overflowing. The result is truncated, and a
// denominator of 0 or less returns value unchanged.
int scaleInt(int value, int numerator, int denominator)
{
    if (denominator <= 0) {
        return value;
    }
    return static_cast<int>(static_cast<std::int64_t>(value) * numerator / denominator);
}

} // namespace

QSize screenDisplayArea(const QSize& available)
{
    return QSize(std::max(1, available.width() - 2), std::max(1, available.height() - 72));
}

// One side of the area shrinks only if the picture leaves space along it: 2000 x 1200 in 1600 x
// 1400 gives 1600 x 960. A picture at least as large both ways leaves the area alone. The minimum
// is applied last, so the result can exceed the area passed in.
QSize displayAreaFor(const QSize& picture, const QSize& area)
{
    const int w = picture.width();
    const int h = picture.height();
    int areaW = area.width();
    int areaH = area.height();
    if (w >= areaW) {
        if (h < areaH) {
            areaH = scaleInt(h, areaW, w);
        }
    } else if (h < areaH) {
        areaW = w;
        areaH = h;
    } else {
        areaW = scaleInt(w, areaH, h);
    }
    return QSize(std::max(areaW, kMinAreaWidth), std::max(areaH, kMinAreaHeight));
}

QSize fittedSize(const QSize& picture, const QSize& area)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0) {
        return QSize();
    }
    if (w <= area.width() && h <= area.height()) {
        return picture;
    }
    // Cross-multiplied to compare the two scale factors without rounding. For 4000 x 2000 in 1000
    // x 800, 2,000,000 is less than 3,200,000, so the width is the tighter side and the result is
    // 1000 x 500.
    const std::int64_t narrow = static_cast<std::int64_t>(area.width()) * h;
    const std::int64_t wide = static_cast<std::int64_t>(w) * area.height();
    if (narrow < wide) {
        return QSize(area.width(), std::max(1, scaleInt(h, area.width(), w)));
    }
    return QSize(std::max(1, scaleInt(w, area.height(), h)), area.height());
}

QPoint centredPosition(const QSize& area, const QSize& shown, int border)
{
    return QPoint((area.width() - shown.width()) / 2 + border, (area.height() - shown.height()) / 2 + border);
}

// The size is settled first because the largest allowed position depends on it: x 90 with width 20
// in bounds of 100 moves to 80. The inner max calls keep each upper limit from falling below its
// lower one, which std::clamp requires.
QRect keepInside(const QRect& rect, const QSize& bounds)
{
    const int w = std::clamp(rect.width(), 1, std::max(1, bounds.width()));
    const int h = std::clamp(rect.height(), 1, std::max(1, bounds.height()));
    const int x = std::clamp(rect.x(), 0, std::max(0, bounds.width() - w));
    const int y = std::clamp(rect.y(), 0, std::max(0, bounds.height() - h));
    return QRect(x, y, w, h);
}

// Only the sign of wheelDelta matters; a larger delta does not zoom further. A refused step leaves
// the other fields at their defaults, so check refused before using them.
ZoomStep zoomStep(const QSize& picture, const QSize& zoom, const QRect& view, const QSize& area, int wheelDelta)
{
    ZoomStep step;
    const int w = picture.width();
    const int h = picture.height();
    const int steps = wheelDelta * 31 / 10;
    if (w <= 0 || h <= 0 || zoom.isEmpty() || steps == 0) {
        step.refused = true;
        return step;
    }
    // The integer division lets zooming in go on until the picture is shown at 51 times its width.
    if ((steps > 0 && zoom.width() / w > 50) || (steps < 0 && zoom.width() < 40)) {
        step.refused = true;
        return step;
    }
    // The factors do not cancel out: 1000 goes up to 1100 and back down to 990.
    const double factor = steps > 0 ? 1.1 : 0.9;
    step.zoom = QSize(std::max(1, static_cast<int>(zoom.width() * factor)),
                      std::max(1, static_cast<int>(zoom.height() * factor)));
    const QSize s = step.zoom;
    // The new view is centred on the middle of the old one, until keepInside has to shift it.
    const double cx = view.x() + view.width() / 2.0;
    const double cy = view.y() + view.height() / 2.0;
    const QSize bounds(w, h);

    if (s.width() <= area.width() && s.height() <= area.height()) {
        step.view = QRect(0, 0, w, h);
        step.target = s;
        step.mode = Qt::KeepAspectRatio;
    } else if (s.height() <= area.height()) {
        // The picture columns that fill the area's width: 2000 columns zoomed to 1100 in an area
        // of 1000 give 1818.
        const int u = static_cast<int>(static_cast<double>(w) * area.width() / s.width());
        step.view = keepInside(QRect(static_cast<int>(cx - u / 2.0), 0, u, h), bounds);
        step.target = QSize(area.width(), s.height());
        step.mode = Qt::KeepAspectRatio;
    } else if (s.width() <= area.width()) {
        const int v = static_cast<int>(static_cast<double>(h) * area.height() / s.height());
        step.view = keepInside(QRect(0, static_cast<int>(cy - v / 2.0), w, v), bounds);
        step.target = QSize(s.width(), area.height());
        step.mode = Qt::KeepAspectRatio;
    } else {
        // Picture pixels per screen pixel, one factor for both axes: 4000 x 3000 zoomed to 2000 x
        // 1500 gives 2, so an area of 1000 x 800 shows 2000 x 1600.
        const double k = h < w ? static_cast<double>(h) / s.height() : static_cast<double>(w) / s.width();
        const int vw = static_cast<int>(area.width() * k);
        const int vh = static_cast<int>(area.height() * k);
        step.view = keepInside(QRect(static_cast<int>(cx - vw / 2.0), static_cast<int>(cy - vh / 2.0), vw, vh),
                               bounds);
        step.target = area;
        step.mode = Qt::IgnoreAspectRatio;
    }
    return step;
}

// The offset is measured from the press on every call, so rounding does not build up over a drag;
// viewAtPress and pressPoint must stay the same until it ends. Moving the pointer left moves the
// view right.
PanStep panStep(const QSize& picture, const QSize& zoom, const QRect& viewAtPress, const QSize& area,
                const QSize& shown, const QPoint& pressPoint, const QPoint& pointer)
{
    PanStep step;
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0 || zoom.isEmpty()) {
        return step;
    }
    const double scaleX = static_cast<double>(w) / zoom.width();
    const double scaleY = static_cast<double>(h) / zoom.height();
    const double dxf = scaleX * (pressPoint.x() - pointer.x());
    const double dyf = scaleY * (pressPoint.y() - pointer.y());
    int dx = static_cast<int>(dxf);
    int dy = static_cast<int>(dyf);
    const double fx = dxf - dx;
    const double fy = dyf - dy;

    const int left = viewAtPress.x();
    const int top = viewAtPress.y();
    const int vw = viewAtPress.width();
    const int vh = viewAtPress.height();
    bool stoppedX = false;
    bool stoppedY = false;
    // Merely touching an edge counts as stopped too. If neither axis is stopped, at least one
    // picture pixel is left on all four sides, which the widened source below needs.
    if (left + dx >= w - vw) {
        dx = w - left - vw;
        stoppedX = true;
    }
    if (left + dx <= 0) {
        dx = -left;
        stoppedX = true;
    }
    if (top + dy >= h - vh) {
        dy = h - top - vh;
        stoppedY = true;
    }
    if (top + dy <= 0) {
        dy = -top;
        stoppedY = true;
    }

    const bool wide = zoom.width() > area.width();
    const bool tall = zoom.height() > area.height();
    if (zoom.width() < area.width() && zoom.height() < area.height()) {
        return step;
    }
    step.moves = true;
    if (wide && !tall) {
        step.source = QRect(left + dx, top, vw, vh);
        step.scaled = QSize(area.width(), shown.height());
        step.mode = Qt::KeepAspectRatio;
        step.view = viewAtPress.translated(dx, 0);
    } else if (tall && !wide) {
        step.source = QRect(left, top + dy, vw, vh);
        step.scaled = QSize(shown.width(), area.height());
        step.mode = Qt::KeepAspectRatio;
        step.view = viewAtPress.translated(0, dy);
    } else if (!stoppedX && !stoppedY) {
        // One picture pixel more on each side, so the shown piece can follow
        // the pointer by fractions of a picture pixel.
        const double perPixelX = static_cast<double>(zoom.width()) / w;
        const double perPixelY = static_cast<double>(zoom.height()) / h;
        step.source = QRect(left + dx - 1, top + dy - 1, vw + 2, vh + 2);
        step.scaled = QSize(static_cast<int>(perPixelX * 2 + area.width()),
                            static_cast<int>(perPixelY * 2 + area.height()));
        step.mode = Qt::IgnoreAspectRatio;
        // Skips the extra pixel plus the fraction lost in dx. At 4 screen pixels per picture
        // pixel, a pointer 5 to the left gives dxf 1.25, dx 1 and fx 0.25, so the cut starts at 5.
        // fx lies between -1 and 1, so the start is never negative.
        step.cut = QRect(static_cast<int>((fx + 1) * perPixelX), static_cast<int>((fy + 1) * perPixelY),
                         area.width(), area.height());
        step.view = viewAtPress.translated(dx, dy);
    } else {
        // At an edge there is no spare pixel to read, so the view moves by whole picture pixels
        // and cut stays null.
        step.source = QRect(left + dx, top + dy, vw, vh);
        step.scaled = area;
        step.mode = Qt::IgnoreAspectRatio;
        step.view = viewAtPress.translated(dx, dy);
    }
    step.source = keepInside(step.source, picture);
    step.view = keepInside(step.view, picture);
    return step;
}

} // namespace photo
