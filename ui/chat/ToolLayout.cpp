/*
 * Turns mouse moves over the bar into a cursor shape and, with the left button held, into a new
 * height for the target widget. Press, move and release share m_pressPos and m_pressed.
 */
#include "ui/chat/ToolLayout.h"

#include <QCursor>
#include <QMouseEvent>

#include <cstdlib>

CToolLayout::CToolLayout(QWidget* parent) : CHBoxLayout(parent)
{
    // Without tracking, Qt sends moves only while a button is down, and the cursor could not
    // change before the press.
    setMouseTracking(true);
}

void CToolLayout::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->globalPos();
    m_pressed = event->button() == Qt::LeftButton;
    CHBoxLayout::mousePressEvent(event);
}

void CToolLayout::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    CHBoxLayout::mouseReleaseEvent(event);
}

void CToolLayout::mouseMoveEvent(QMouseEvent* event)
{
    CHBoxLayout::mouseMoveEvent(event);
    if (m_pressed && cursor().shape() == Qt::SizeVerCursor) {
        // Upward moves make the target taller: at height 100, five pixels up give dy = -5 and
        // height 105.
        const int dy = event->globalPos().y() - m_pressPos.y();
        m_pressPos = event->globalPos();
        if (!m_target)
            return;
        const int height = m_target->height() - dy;
        if (height >= MinHeight && height <= MaxHeight) {
            m_target->setFixedHeight(height);
            emit objHeightChanged(height);
        }
        return;
    }
    // While dragging the cursor stays as it is, so the drag goes on wherever
    // the mouse moves until the button is released.
    setCursor(std::abs(event->pos().y()) <= Band ? Qt::SizeVerCursor : Qt::ArrowCursor);
}
