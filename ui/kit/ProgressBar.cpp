#include "ui/kit/ProgressBar.h"

#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

CProgressBar::CProgressBar(QWidget* parent) : CHBoxLayout(parent)
{
    m_bar = new CHBoxLayout(this);
    m_track = new CHBoxLayout(this);
    CStyleManager(m_bar).setBackgroundColor(QColor(0x46, 0x91, 0xc3));
    CStyleManager(m_track).setBackgroundColor(QColor(0xbc, 0xbc, 0xbc));
    m_label = new QLabel(this);
    {
        CStyleManager look(m_label);
        look.setTextColor(QColor(0x46, 0x91, 0xc3));
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(8);
    }
    m_label->setText(QStringLiteral("0%"));
    m_label->adjustSize();
    auto* column = new CVBoxLayout(this);
    column->addStretch();
    column->addWidget(m_label, 0, Qt::AlignCenter);
    column->addStretch();
    addWidget(m_bar, 1);
    addWidget(column);
    addWidget(m_track, 1);
    m_bar->setFixedWidth(0);
    m_bar->setFixedHeight(2);
    m_track->setFixedHeight(2);
    setFixedHeight(8);
}

// Values of 0 and below are ignored, as the transfer rows report 0 while
// nothing has arrived yet; the bar keeps its last state.
void CProgressBar::setValue(int value)
{
    if (value <= 0) {
        return;
    }
    m_value = qMin(value, 100);
    m_label->setText(QString::number(m_value) + QLatin1Char('%'));
    m_label->adjustSize();
    placeBar();
}

void CProgressBar::placeBar()
{
    m_label->ensurePolished();
    // The room the blue part and the grey rest share: the width less what
    // the percentage's column and the gaps take, so the three never need
    // more than the bar has and nothing runs past its end.
    QWidget* column = m_label->parentWidget();
    const int textWidth = column && column != this
        ? column->sizeHint().width()
        : QFontMetrics(m_label->font()).horizontalAdvance(m_label->text());
    const QMargins margins = boxLayout()->contentsMargins();
    const int room = std::max(0, contentsRect().width() - margins.left() - margins.right() - textWidth
                                     - 2 * std::max(0, boxLayout()->spacing()));
    m_bar->setFixedWidth(static_cast<int>(m_value / 100.0 * room));
    // Lay the line out again now: this runs inside resize events, after the
    // layout has placed the old width, and a row's layout may not be asked
    // again, which left the text and the grey rest over the blue part.
    boxLayout()->activate();
}

void CProgressBar::resizeEvent(QResizeEvent* event)
{
    CHBoxLayout::resizeEvent(event);
    if (m_value > 0) {
        placeBar();
    }
}

void CProgressBar::setTextPixelSize(int pixels)
{
    if (pixels <= 0)
        return;
    CStyleManager(m_label).setFontSize(pixels);
    m_label->ensurePolished();
    m_label->adjustSize();
    setFixedHeight(std::max(height(), m_label->sizeHint().height()));
    if (m_value > 0)
        placeBar();
}

void CProgressBar::setBarHeight(int height)
{
    if (height <= 0) {
        return;
    }
    m_bar->setFixedHeight(height);
    m_track->setFixedHeight(height);
    setFixedHeight(4 * height);
}
