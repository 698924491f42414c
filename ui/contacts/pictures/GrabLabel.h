#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QMouseEvent;

// Shows a picture darkened and lets the user pull out a rectangular
// selection, shown bright inside a blue frame with eight handles; the
// selection is drawn, resized by its handles and moved. Extras on top: a
// magnifier with the size and the colour under the pointer, a size tip, and
// a rule-of-thirds grid. In square mode the selection stays square and is
// cut out as a circle. Every mouse event also goes to the owner through
// the four signals.
//
// The selection is in label coordinates in free mode and in picture pixels
// in square mode; in square mode the pointer is turned into picture pixels
// before it is used.
class CGrabLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CGrabLabel(QWidget* parent = nullptr);

    // Ignored for a null picture. An empty selection means none.
    void setImage(const QPixmap& picture, int squareMode, int grid, const QRect& selection);
    // Replaces the picture only: changes show inside the selection.
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return m_picture; }
    QRect selection() const { return m_selection; }
    // The picture's part under the selection, a circle in square mode.
    QPixmap grabSelection() const;
    // The picture's part at the selection, square and unmasked.
    QPixmap selectedPixmap() const;
    static QPixmap roundPixmap(const QPixmap& pixmap, int radius);
    int hitTest(int x, int y, const QRect& rect) const;
    void render(int x, int y);

    int dragState() const { return m_state; }
    bool isSquareMode() const { return m_square != 0; }
    void setMagnifier(bool on) { m_magnifier = on; }
    void setSizeTip(bool on) { m_sizeTip = on; }
    void setSelectionEditable(bool on) { m_editable = on; }
    bool isSelectionEditable() const { return m_editable; }
    // The application's device pixel ratio as a whole number.
    static int deviceScale();

signals:
    void grab_mousemove(QMouseEvent* event);
    void grab_mousepress(QMouseEvent* event);
    void grab_mouserelease(QMouseEvent* event);
    void grab_mouseDoubleClick(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The pointer in the selection's coordinates.
    QPoint toSelection(const QPoint& labelPoint) const;
    // The largest edge coordinate a selection may take.
    QPoint limit() const;
    // The selection in the picture's own pixels.
    QRect deviceSelection() const;
    int handleRadius() const;
    QSize logicalSize() const;

    QPixmap m_picture;
    QPixmap m_dimmed;
    int m_width = 0;
    int m_height = 0;
    QRect m_selection;
    int m_state = 0;
    QPoint m_anchor;
    QPoint m_pressCentre;
    QPoint m_last;
    int m_square = 0;
    int m_grid = 0;
    bool m_magnifier = false;
    bool m_sizeTip = false;
    bool m_editable = true;
};
