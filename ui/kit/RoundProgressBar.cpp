#include "ui/kit/RoundProgressBar.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

CRoundProgressBar::CRoundProgressBar(QWidget* parent) : QWidget(parent) {}

void CRoundProgressBar::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
    if (m_min > m_max) {
        std::swap(m_min, m_max);
    }
    clampValue();
    update();
}

void CRoundProgressBar::setMinimum(double min)
{
    m_min = min;
    if (m_min > m_max) {
        std::swap(m_min, m_max);
    }
    clampValue();
    update();
}

void CRoundProgressBar::setMaximum(double max)
{
    m_max = max;
    if (m_max < m_min) {
        std::swap(m_min, m_max);
    }
    clampValue();
    update();
}

void CRoundProgressBar::clampValue()
{
    m_value = std::min(std::max(m_value, m_min), m_max);
}

void CRoundProgressBar::setValue(double value)
{
    if (value == m_value) {
        return;
    }
    m_value = value < m_min ? m_min : (value > m_max ? m_max : value);
    update();
}

void CRoundProgressBar::setValue(int value)
{
    setValue(static_cast<double>(value));
}

void CRoundProgressBar::setBarStyle(int style)
{
    if (style != m_barStyle) {
        m_barStyle = style;
        update();
    }
}

void CRoundProgressBar::setDecimals(int count)
{
    if (count < 0 || count == m_decimals) {
        return;
    }
    m_decimals = count;
    formatChanged();
}

void CRoundProgressBar::setFormat(const QString& format)
{
    if (format == m_format) {
        return;
    }
    m_format = format;
    formatChanged();
}

void CRoundProgressBar::formatChanged()
{
    m_formatFlags = 0;
    if (m_format.contains(QLatin1String("%v"))) {
        m_formatFlags |= 1;
    }
    if (m_format.contains(QLatin1String("%p"))) {
        m_formatFlags |= 2;
    }
    if (m_format.contains(QLatin1String("%m"))) {
        m_formatFlags |= 4;
    }
    update();
}

// A range of zero width has nothing to divide by: it shows as empty (0).
double CRoundProgressBar::percent(double value) const
{
    const double width = m_max - m_min;
    return width > 0 ? (value - m_min) / width * 100.0 : 0.0;
}

double CRoundProgressBar::sweepDegrees() const
{
    return percent(m_value) * 3.6;
}

double CRoundProgressBar::labelFontFactor() const
{
    return std::max(0.35 - 0.08 * m_decimals, 0.05);
}

void CRoundProgressBar::innerCircle(const QRectF&, double side, QRectF& inner, double& innerDiameter)
{
    innerDiameter = m_barStyle == StyleLine ? side - m_outlineWidth : side * static_cast<double>(m_innerRatio);
    const double d = (side - innerDiameter) / 2;
    inner = QRectF(d, d, innerDiameter, innerDiameter);
}

QString CRoundProgressBar::labelText(double value)
{
    QString text = m_format;
    if (m_formatFlags & 1) {
        text.replace(QLatin1String("%v"), QString::number(value, 'f', m_decimals));
    }
    if (m_formatFlags & 2) {
        text.replace(QLatin1String("%p"), QString::number(percent(value), 'f', m_decimals));
    }
    if (m_formatFlags & 4) {
        text.replace(QLatin1String("%m"), QString::number(m_max - m_min + 1, 'f', m_decimals));
    }
    return text;
}

void CRoundProgressBar::paintEvent(QPaintEvent*)
{
    const double side = std::min(width(), height());
    const QRectF outer(1, 1, side - 2, side - 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, rect());
    QRectF inner;
    double innerDiameter = 0;
    innerCircle(outer, side, inner, innerDiameter);
    const double sweep = sweepDegrees();
    paintTrack(painter, outer, inner);
    paintProgress(painter, outer, m_value, sweep, inner, innerDiameter);
    paintInnerDisc(painter, inner);
    paintLabel(painter, inner, innerDiameter, m_value);
    painter.end();
}

void CRoundProgressBar::paintBackground(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, palette().window());
}

void CRoundProgressBar::paintTrack(QPainter& painter, const QRectF& outer, const QRectF& inner)
{
    switch (m_barStyle) {
    case StyleDonut: {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(outer.center());
        path.addEllipse(outer);
        path.addEllipse(inner);
        painter.setPen(QPen(palette().shadow().color(), m_outlineWidth));
        painter.setBrush(palette().base());
        painter.drawPath(path);
        break;
    }
    case StylePie:
        painter.setPen(QPen(palette().link().color(), m_outlineWidth));
        painter.setBrush(palette().base());
        painter.drawEllipse(outer);
        break;
    default: {
        const double half = m_outlineWidth / 2;
        painter.setPen(QPen(palette().base().color(), m_outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(outer.adjusted(half, half, -half, -half));
        break;
    }
    }
}

void CRoundProgressBar::paintProgress(QPainter& painter, const QRectF& outer, double value, double sweep,
                                      const QRectF& inner, double)
{
    if (value == m_min) {
        return;
    }
    if (m_barStyle == StyleLine) {
        const double half = m_outlineWidth / 2;
        painter.setPen(QPen(palette().highlight().color(), m_progressWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(outer.adjusted(half, half, -half, -half), static_cast<int>(m_startAngle * 16),
                        static_cast<int>(-sweep * 16));
        return;
    }
    const QPointF centre = outer.center();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(centre);
    path.arcTo(outer, m_startAngle, -sweep);
    if (m_barStyle == StylePie) {
        path.lineTo(centre);
        painter.setPen(QPen(palette().shadow().color(), m_progressWidth));
    } else {
        const QPointF p = path.currentPosition();
        path.lineTo(centre + (p - centre) * static_cast<double>(m_innerRatio));
        path.moveTo(centre);
        path.arcTo(inner, m_startAngle - sweep, sweep);
        const QPointF q = path.currentPosition();
        path.lineTo(centre + (q - centre) * (2 - static_cast<double>(m_innerRatio)));
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(palette().highlight());
    painter.drawPath(path);
}

void CRoundProgressBar::paintInnerDisc(QPainter& painter, const QRectF& inner)
{
    if (m_barStyle == StyleDonut) {
        painter.setBrush(palette().alternateBase());
        painter.drawEllipse(inner);
    }
}

void CRoundProgressBar::paintLabel(QPainter& painter, const QRectF& inner, double innerDiameter, double value)
{
    if (m_format.isEmpty()) {
        return;
    }
    QFont f(font());
    f.setPixelSize(std::max(1, static_cast<int>(innerDiameter * labelFontFactor())));
    painter.setFont(f);
    painter.setPen(palette().text().color());
    painter.drawText(inner, Qt::AlignCenter, labelText(value));
}
