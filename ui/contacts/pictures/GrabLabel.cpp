/*
 * Paints a darkened picture with a bright selection on top and turns mouse events into changes of
 * that selection. setImage stores the picture, derives the dark backdrop and sets the starting
 * state. The mouse handlers then update m_selection and m_state between them, leaving the
 * arithmetic to the grab functions, and render rebuilds the canvas from the backdrop. m_state ties
 * the handlers together: positive during a drag, the same number negated while idle, 0 with
 * nothing selected. Until setImage has supplied a picture, render does nothing.
 */
#include "ui/contacts/pictures/GrabLabel.h"

#include "foundation/gui/ImageHelpers.h"
#include "ui/contacts/pictures/GrabGeometry.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

const QColor kFrameColor(0x0a, 0x7c, 0xca);

QPen squarePen(const QColor& colour, int width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

QString sizeText(const QRect& r)
{
    return QString::number(r.width()) + QLatin1Char('*') + QString::number(r.height());
}

} // namespace

// Tracking delivers moves with no button down, which the idle cursor shape depends on. Top-left
// alignment puts the pixmap's corner at the label's origin, so pointer positions need no offset.
CGrabLabel::CGrabLabel(QWidget* parent) : QLabel(parent)
{
    setMouseTracking(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Truncates, so a ratio of 1.5 counts as 1; never below 1, since logicalSize divides by it.
int CGrabLabel::deviceScale()
{
    return std::max(1, static_cast<int>(qApp ? qApp->devicePixelRatio() : 1.0));
}

// Rounds down: a picture 1921 pixels wide at scale 2 gives 960, so a free-mode edge stops at
// picture pixel 1920.
QSize CGrabLabel::logicalSize() const
{
    const int e = deviceScale();
    return QSize(m_width / e, m_height / e);
}

QPoint CGrabLabel::toSelection(const QPoint& p) const
{
    return m_square ? p * deviceScale() : p;
}

QPoint CGrabLabel::limit() const
{
    if (m_square) {
        return QPoint(m_width, m_height);
    }
    const QSize size = logicalSize();
    return QPoint(size.width(), size.height());
}

// At scale 2 a free-mode selection at (10, 20) of 30 x 40 becomes (20, 40) of 60 x 80.
QRect CGrabLabel::deviceSelection() const
{
    if (m_square) {
        return m_selection;
    }
    const int e = deviceScale();
    return QRect(m_selection.topLeft() * e, m_selection.size() * e);
}

// Same formula as in hitTest: 5 in free mode, 9 picture pixels in square mode at scale 2.
int CGrabLabel::handleRadius() const
{
    return m_square ? 4 * deviceScale() + 1 : 5;
}

void CGrabLabel::setImage(const QPixmap& picture, int squareMode, int grid, const QRect& selection)
{
    if (picture.isNull()) {
        return;
    }
    m_square = squareMode;
    m_grid = grid;
    m_selection = selection;
    m_picture = picture;
    m_picture.setDevicePixelRatio(1);
    m_dimmed = QPixmap::fromImage(toGrayImage(m_picture.toImage(), 0.7));
    m_width = m_picture.width();
    m_height = m_picture.height();
    // A given selection starts idle as -4, so the next left press goes to pressOn; without one,
    // state 0 makes that press begin a new rectangle.
    m_state = (selection.width() < 1 || selection.height() < 1) ? grab::NoSelection : -grab::MoveSelection;
    render(0, 0);
}

// The backdrop, m_width and m_height stay as they are, so the new picture has to match the old one
// in size.
void CGrabLabel::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    m_picture.setDevicePixelRatio(1);
    render(0, 0);
}

// QPixmap::copy takes an empty rectangle to mean the whole picture, so without a selection free
// mode returns all of it, while square mode gets radius 0 and a null pixmap.
QPixmap CGrabLabel::grabSelection() const
{
    const QRect part = deviceSelection();
    const QPixmap cut = m_picture.copy(part);
    if (m_square) {
        return roundPixmap(cut, part.width() / 2);
    }
    return cut;
}

QPixmap CGrabLabel::selectedPixmap() const
{
    return m_picture.copy(m_selection);
}

// Scales to a square of side 2 * radius and masks off the corners; a cut 101 wide, with radius 50,
// becomes 100 x 100.
QPixmap CGrabLabel::roundPixmap(const QPixmap& pixmap, int radius)
{
    if (pixmap.isNull() || radius <= 0) {
        return QPixmap();
    }
    const QSize size(2 * radius, 2 * radius);
    QPixmap scaled = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QBitmap mask(size);
    // A new QBitmap holds undefined bits; cleared ones are transparent in the mask.
    mask.clear();
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), radius, radius);
    painter.end();
    scaled.setMask(mask);
    return scaled;
}

// x and y are label coordinates, but rect must already be in the selection's coordinates.
int CGrabLabel::hitTest(int x, int y, const QRect& rect) const
{
    const int k = m_square ? deviceScale() : 1;
    return grab::hitTest(QPoint(x, y) * k, rect, 4 * k + 1);
}

void CGrabLabel::render(int x, int y)
{
    if (m_dimmed.isNull()) {
        return;
    }
    const int e = deviceScale();
    QPixmap canvas = m_dimmed.copy();
    const QRect device = deviceSelection();
    QPainter painter(&canvas);

    // An empty rectangle must not reach copy, which would return the whole picture and paint it
    // bright.
    if (!device.isEmpty()) {
        const QPixmap bright = m_square ? roundPixmap(m_picture.copy(m_selection), m_selection.width() / 2)
                                        : m_picture.copy(device);
        painter.drawPixmap(device.topLeft(), bright);
    }

    // The canvas is in device pixels: the magnifier and the size tip are
    // drawn e times their size, so they look the same at every scale.
    const QPoint box = grab::infoBoxOrigin(QPoint(e * x, e * y), QSize(m_width, m_height), e);
    const int bx = box.x();
    const int by = box.y();
    const int state = m_state;
    // Only the three resizing drags show the magnifier; moving (4) and the negative idle states do
    // not.
    if (m_magnifier && (state == 1 || state == 2 || state == 3)) {
        if (12 < x && x < m_width - 12 && 12 < y && y < m_height - 12) {
            // An area of 32 x 16 around the pointer is enlarged five times to 160 x 80, so the
            // cross drawn below at 90 and 50 marks the pointer's spot.
            const QPixmap source = m_picture.copy(e * (x - 16), e * (y - 8), e * 32, e * 16)
                                       .scaled(e * 160, e * 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap(QRect(bx + 10 * e, by + 10 * e, 160 * e, 80 * e), source);
        }
        painter.setPen(squarePen(QColor(0xc0, 0xc0, 0xc0), 2 * e));
        painter.drawRect(QRect(QPoint(bx + 10 * e, by + 10 * e), QPoint(bx + 170 * e, by + 90 * e)));
        painter.drawLine(bx + 90 * e, by + 10 * e, bx + 90 * e, by + 90 * e);
        painter.drawLine(bx + 10 * e, by + 50 * e, bx + 170 * e, by + 50 * e);
        painter.fillRect(QRect(bx + 10 * e, by + 90 * e, 160 * e, 40 * e), Qt::black);
        // Sized in pixels, so both lines fit the 40-pixel box on any screen.
        QFont font = painter.font();
        font.setPixelSize(15 * e);
        painter.setFont(font);
        painter.setPen(squarePen(Qt::white, 2 * e));
        painter.drawText(bx + 12 * e, by + 109 * e, sizeText(m_selection));
        const QPoint under(e * x, e * y);
        if (QRect(0, 0, m_width, m_height).contains(under)) {
            // Copying out one pixel avoids converting the whole picture to an image at each move.
            const QColor c = m_picture.copy(QRect(under, QSize(1, 1))).toImage().pixelColor(0, 0);
            painter.drawText(bx + 12 * e, by + 126 * e,
                             QStringLiteral("RBG(%1,%2,%3)").arg(c.red()).arg(c.blue()).arg(c.green()));
        }
    }

    if (m_sizeTip && state != 0) {
        // The tip sits above the selection, or just inside its top when there is no room. At scale
        // 1 a top of 100 puts it at 79; a top of 10 raises t to 35 and puts it at 14.
        int t = device.y();
        if (t < 25 * e) {
            t += 25 * e;
        }
        painter.setPen(squarePen(QColor(0x80, 0x80, 0x80), 1));
        painter.setBrush(QColor(0x80, 0x80, 0x80));
        painter.drawRect(device.x(), t - 21 * e, 80 * e, 20 * e);
        painter.setBrush(Qt::NoBrush);
        QFont font = painter.font();
        font.setPixelSize(16 * e);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(device.x() + 5 * e, t - 3 * e, sizeText(device));
    }

    if (!device.isEmpty()) {
        const QRect frame = device;
        painter.setPen(squarePen(kFrameColor, 1));
        painter.setBrush(Qt::NoBrush);
        // With a 1-pixel pen drawRect covers one pixel more each way, so the shrink keeps the
        // frame on the selection's outermost pixels.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        if (m_grid) {
            painter.setPen(squarePen(Qt::white, 1, Qt::DashLine));
            const int left = frame.x();
            const int top = frame.y();
            const int right = grab::rightOf(frame);
            const int bottom = grab::bottomOf(frame);
            for (int i = 1; i <= 2; ++i) {
                // Multiplying before dividing keeps the rounding small: a width of 101 gives lines
                // at 33 and 67.
                const int gx = left + i * frame.width() / 3;
                const int gy = top + i * frame.height() / 3;
                painter.drawLine(gx, top, gx, bottom);
                painter.drawLine(left, gy, right, gy);
            }
        }
        const int s = 4 * e;
        // Relies on the handle codes running from 1 to 8 without a gap.
        for (int handle = grab::TopLeft; handle <= grab::RightMiddle; ++handle) {
            const QPoint at = grab::handlePoint(frame, handle);
            painter.fillRect(QRect(at.x() - s / 2, at.y() - s / 2, s, s), kFrameColor);
        }
    }
    painter.end();
    // Set only after painting, or the painter would scale the device coordinates above once more.
    canvas.setDevicePixelRatio(qApp ? qApp->devicePixelRatio() : 1.0);
    setPixmap(canvas);
}

void CGrabLabel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = toSelection(event->pos());
    if (event->button() == Qt::LeftButton) {
        m_anchor = m_last = p;
        m_state = std::abs(m_state);
        if (m_state == grab::NoSelection || m_selection.isEmpty()) {
            m_state = grab::DragCorner;
            m_selection = QRect(p, QSize(0, 0));
        } else {
            const grab::Press press = grab::pressOn(m_selection, p, handleRadius());
            if (press.ignored) {
                // Back to idle, or the following moves would count as a drag.
                m_state = -m_state;
                return;
            }
            m_pressCentre = QPoint(m_selection.x() + m_selection.width() / 2,
                                   m_selection.y() + m_selection.height() / 2);
            // While the owner draws on it the selection stays as it is:
            // a press on a handle then resizes nothing either.
            m_state = m_editable ? press.state : int(grab::MoveSelection);
            m_anchor = press.anchor;
        }
    } else if (event->button() == Qt::RightButton && !m_square) {
        if (!m_editable && parentWidget()) {
            parentWidget()->close();
        }
        // State 0 alone makes the next left press start a new rectangle; m_selection still holds
        // the old one.
        m_state = grab::NoSelection;
        setFixedSize(logicalSize());
        QPixmap dimmed = m_dimmed;
        dimmed.setDevicePixelRatio(qApp ? qApp->devicePixelRatio() : 1.0);
        setPixmap(dimmed);
    }
    emit grab_mousepress(event);
}

void CGrabLabel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = toSelection(event->pos());
    switch (m_state) {
    case grab::DragCorner:
    case grab::DragTopBottom:
    case grab::DragLeftRight:
        m_selection = grab::dragTo(m_state, m_selection, m_anchor, m_pressCentre, p, limit(), m_square != 0);
        break;
    case grab::MoveSelection:
        if (m_editable) {
            // The delta runs from the previous move, not from the press, so m_last has to advance
            // each time.
            m_selection = grab::moveBy(m_selection, p - m_last, limit());
            m_last = p;
        }
        break;
    default:
        setCursor(grab::cursorAt(m_selection, p, handleRadius(), m_editable));
        break;
    }
    // Label coordinates rather than p, because render applies the scale itself.
    render(event->pos().x(), event->pos().y());
    emit grab_mousemove(event);
}

void CGrabLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The test keeps a further release from flipping an idle state back to positive.
    if (m_state > 0) {
        m_state = -m_state;
    }
    // A click without a drag leaves no selection behind, so the next press
    // anywhere starts a new one.
    if (m_selection.isEmpty()) {
        m_state = grab::NoSelection;
    }
    setCursor(Qt::ArrowCursor);
    emit grab_mouserelease(event);
}

void CGrabLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit grab_mouseDoubleClick(event);
}
