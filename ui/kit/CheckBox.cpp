/*
 * Handles each press and release as a check box, then hands it to QWidget's handler, which ignores
 * it so that it travels on.
 */
#include "ui/kit/CheckBox.h"

CCheckBox::CCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setWidget(this);
}

void CCheckBox::mousePressEvent(QMouseEvent* event)
{
    QCheckBox::mousePressEvent(event);
    if (!isKeepClicks()) {
        QWidget::mousePressEvent(event);
    }
}

void CCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    QCheckBox::mouseReleaseEvent(event);
    if (!isKeepClicks()) {
        QWidget::mouseReleaseEvent(event);
    }
}
