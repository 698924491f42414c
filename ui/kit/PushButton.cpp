#include "ui/kit/PushButton.h"

#include <QMouseEvent>

CPushButton::CPushButton(QWidget* parent) : QPushButton(parent)
{
    setWidget(this);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

CPushButton::CPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setWidget(this);
}

void CPushButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    if (!isKeepClicks()) {
        QWidget::mousePressEvent(event);
    }
}

void CPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    if (!isKeepClicks()) {
        QWidget::mouseReleaseEvent(event);
    }
}

void CPushButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
