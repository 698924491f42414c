/*
 * Paints one picture stretched over a widget that lets mouse events through to what lies beneath;
 * a side fixed by setPicture takes the picture's size, which is 0 for a null picture.
 */
#include "ui/chat/BubblePiece.h"

#include <QPainter>

CBubblePiece::CBubblePiece(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CBubblePiece::setPicture(const QImage& picture, bool fixWidth, bool fixHeight)
{
    m_picture = picture;
    if (fixWidth)
        setFixedWidth(picture.width());
    if (fixHeight)
        setFixedHeight(picture.height());
    update();
}

void CBubblePiece::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
}
