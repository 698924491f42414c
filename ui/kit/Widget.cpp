/*
 * Joins QWidget to the kit's custom-widget base: the constructor hands itself over through
 * setWidget(), and each paint draws the style's background first and then updates the round mask,
 * if one is on.
 */
#include "ui/kit/Widget.h"

#include <QPainter>
#include <QStyleOption>

CWidget::CWidget(QWidget* parent) : QWidget(parent)
{
    setWidget(this);
}

void CWidget::setStyleSheet(const QString& sheet)
{
    QWidget::setStyleSheet(sheet);
}

QWidget* CWidget::topWindow() const
{
    QObject* last = const_cast<CWidget*>(this);
    for (QObject* p = parent(); p; p = p->parent()) {
        last = p;
    }
    if (last != this && last->inherits("QWidget")) {
        return static_cast<QWidget*>(last);
    }
    return const_cast<CWidget*>(this);
}

void CWidget::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass ignores its style sheet's background without this call.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.end();
    QWidget::paintEvent(event);
    if (isRoundMask()) {
        updateRoundMask(this);
    }
}
