/*
 * Makes a label act as a link: underlined while the mouse is over it, and clicked when the left
 * button is released inside it.
 */
#include "ui/chat/ChatLinkButton.h"

#include "ui/chat/ChatLook.h"

#include <QMouseEvent>

CChatLinkButton::CChatLinkButton(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    ChatLook::setFont(this, 12, QColor(0x26, 0x85, 0xe3));
}

void CChatLinkButton::enterEvent(QEvent* event)
{
    // Works on a copy of the present font, so the family and size set in the constructor stay.
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QLabel::enterEvent(event);
}

void CChatLinkButton::leaveEvent(QEvent* event)
{
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    QLabel::leaveEvent(event);
}

void CChatLinkButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the text before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked(false);
    QLabel::mouseReleaseEvent(event);
}
