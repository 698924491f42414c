#pragma once

// The photo viewer's arithmetic, kept apart from the window so it can be
// checked case by case: the display area a picture gets, the size it is
// shown at, the part in view after a wheel step, and the part in view while
// the picture is dragged.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

namespace photo {

// The space a picture may take in a viewer on a screen with this available
// size: two columns of border, 72 rows for the bars.
QSize screenDisplayArea(const QSize& available);

// Shrinks `area` towards the picture's shape and raises it to at least
// 600 x 430.
QSize displayAreaFor(const QSize& picture, const QSize& area);

// The size the whole picture is shown at in `area`: scaled down keeping its
// shape when it does not fit, its own size otherwise.
QSize fittedSize(const QSize& picture, const QSize& area);

// Where a shown picture of `shown` sits centred in `area`, inside a border
// of `border` pixels.
QPoint centredPosition(const QSize& area, const QSize& shown, int border);

// `rect` moved (not resized) so that it lies inside 0..bounds; a rectangle
// larger than the bounds is cut to them.
QRect keepInside(const QRect& rect, const QSize& bounds);

// One wheel step.
struct ZoomStep
{
    bool refused = false;
    QSize zoom;                 // the whole picture's size after the step
    QRect view;                 // the part of the picture in view, in picture pixels
    QSize target;               // what that part is scaled to
    Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
};
ZoomStep zoomStep(const QSize& picture, const QSize& zoom, const QRect& view, const QSize& area, int wheelDelta);

// One pointer move while dragging a zoomed picture.
struct PanStep
{
    bool moves = false;         // false: the picture fits and nothing changes
    QRect source;               // the part copied out of the picture
    QSize scaled;               // what that part is scaled to
    Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
    QRect cut;                  // the piece of the scaled part shown; null for all of it
    QRect view;                 // the part in view afterwards
};
PanStep panStep(const QSize& picture, const QSize& zoom, const QRect& viewAtPress, const QSize& area,
                const QSize& shown, const QPoint& pressPoint, const QPoint& pointer);

} // namespace photo
