/*
 * Paints a rounded box behind a row's contents. setFill stores the colours and requests a repaint,
 * and an invalid colour leaves out its part.
 */
#include "ui/chat/ChatPanel.h"

#include <QPainter>

CChatPanel::CChatPanel(QWidget* parent)
    : CHBoxLayout(parent)
{
}

void CChatPanel::setFill(const QColor& color, int radius, const QColor& border)
{
    m_fill = color;
    m_radius = radius;
    m_border = border;
    update();
}

void CChatPanel::paintEvent(QPaintEvent*)
{
    if (!m_fill.isValid() && !m_border.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, m_radius, m_radius);
}
