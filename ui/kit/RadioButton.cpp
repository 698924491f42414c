#include "ui/kit/RadioButton.h"

#include "ui/kit/StyleManager.h"
#include "ui/kit/Widget.h"

CRadioButton::CRadioButton(QWidget* parent) : QRadioButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setWidget(this);
    setKeepClicks(true);
}

void CRadioButton::setRedDotVisible(bool visible)
{
    if (!m_redDot) {
        m_redDot = new CWidget(this);
        m_redDot->setFixedSize(6, 6);
        m_redDot->move(22, 0);
        CStyleManager look(m_redDot);
        look.setBackgroundColor(QColor(0xf4, 0x3e, 0x3e));
        look.setRadius(3);
    }
    m_redDot->setVisible(visible);
}

void CRadioButton::mousePressEvent(QMouseEvent* event)
{
    QRadioButton::mousePressEvent(event);
    if (!isKeepClicks()) {
        QWidget::mousePressEvent(event);
    }
}

void CRadioButton::mouseReleaseEvent(QMouseEvent* event)
{
    QRadioButton::mouseReleaseEvent(event);
    if (!isKeepClicks()) {
        QWidget::mouseReleaseEvent(event);
    }
}
