/*
 * Binds the mix-in to one widget and cuts a widget to rounded corners with a bitmap mask.
 * setRoundMask only records the choice and forgets the last built size; updateRoundMask draws the
 * mask and remembers the size and radius it used, so a call with neither changed returns early.
 */
#include "ui/kit/CustomWidget.h"

#include "ui/kit/StyleManager.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>

QWidget* CCustomWidget::topWindow() const
{
    return m_widget ? m_widget->window() : nullptr;
}

QWidget* CCustomWidget::setWidget(QWidget* widget)
{
    m_widget = widget;
    return widget;
}

void CCustomWidget::setRoundMask(bool on)
{
    m_roundMask = on;
    // An invalid size matches no real widget, so the next updateRoundMask call has to rebuild.
    m_maskSize = QSize();
    if (!on && m_widget && !m_widget->mask().isEmpty()) {
        m_widget->clearMask();
    }
}

void CCustomWidget::updateRoundMask(QWidget* widget)
{
    if (!widget) {
        return;
    }
    CStyleManager style(widget);
    int radius = style.maxRadius();
    if (radius < 0) {
        // Writes 0 as the all-corners value and for each corner.
        style.setRadius(0);
        radius = 0;
    } else if (radius == 0) {
        return;
    }
    if (widget->size() == m_maskSize && radius == m_maskRadius && !widget->mask().isEmpty()) {
        return;
    }
    m_maskSize = widget->size();
    m_maskRadius = radius;
    QBitmap bitmap(widget->size());
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(bitmap.rect(), radius, radius, Qt::AbsoluteSize);
    // The painter must release the bitmap before it is used as the mask.
    painter.end();
    widget->setMask(bitmap);
}

bool CCustomWidget::inheritsClassOf(const QObject* sample) const
{
    if (!m_widget || !sample) {
        return false;
    }
    return m_widget->inherits(sample->metaObject()->className());
}
