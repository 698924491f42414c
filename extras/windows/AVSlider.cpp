/*
 * Extends a horizontal slider so that its owner learns where the mouse hovers and a left press on
 * the bar jumps straight to that spot. Mouse moves, entry and exit are sent out as signals first
 * and then passed to QSlider.
 */
#include "extras/windows/AVSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

CAVSlider::CAVSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    // Without tracking, Qt sends moves only while a button is held, so hovering would emit
    // nothing.
    setMouseTracking(true);
}

int CAVSlider::valueAtX(int x) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The handle's centre cannot reach the slider's ends, so half a handle is taken off x. With
    // width 110 and handle 11 the span is 100, and x 55 gives position 50, the middle value.
    const int handle = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    return QStyle::sliderValueFromPosition(
        minimum(), maximum(), x - (handle - 1) / 2, width() - handle + 1, option.upsideDown);
}

void CAVSlider::mouseMoveEvent(QMouseEvent* event)
{
    emit onHover(event->x(), valueAtX(event->x()));
    QSlider::mouseMoveEvent(event);
}

void CAVSlider::mousePressEvent(QMouseEvent* event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (event->button() != Qt::LeftButton || handle.contains(event->pos())) {
        QSlider::mousePressEvent(event);
        return;
    }
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int handleWidth = handle.width();
    const int position = event->pos().x() - handleWidth / 2;
    const int value = QStyle::sliderValueFromPosition(minimum(), maximum(), position - groove.x(),
        groove.right() - handleWidth + 1 - groove.x(), option.upsideDown);
    // QSlider never sees this press, so the value is committed and both signals are emitted by
    // hand.
    setSliderPosition(value);
    triggerAction(SliderMove);
    setRepeatAction(SliderNoAction);
    emit sliderMoved(value);
    emit sliderPressed();
    event->accept();
}

void CAVSlider::enterEvent(QEvent* event)
{
    emit onEnter();
    QSlider::enterEvent(event);
}

void CAVSlider::leaveEvent(QEvent* event)
{
    emit onLeave();
    QSlider::leaveEvent(event);
}
