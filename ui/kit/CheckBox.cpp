#include "ui/kit/CheckBox.h"

CCheckBox::CCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setWidget(this);
}

void CCheckBox::mousePressEvent(QMouseEvent* event)
{
    QCheckBox::mousePressEvent(event);
    if (!isKeepMousePress()) {
        QWidget::mousePressEvent(event);
    }
}

void CCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    QCheckBox::mouseReleaseEvent(event);
    if (!isKeepMousePress()) {
        QWidget::mouseReleaseEvent(event);
    }
}
