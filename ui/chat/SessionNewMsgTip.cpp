/*
 * Floats a small notice of fixed size over the widget it is given, showing how many messages have
 * been counted. addCount adds to the running total and rewrites the label from it, while a click
 * on the label or on the close button goes to onClicked, which zeroes the total, closes the notice
 * and emits clicked. An event filter on the parent keeps the notice in the bottom-right corner as
 * the parent changes size. addCount neither shows nor places the notice; that is left to its user.
 */
#include "ui/chat/SessionNewMsgTip.h"

#include "ui/chat/ChatLook.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"

#include <QEvent>
#include <QBoxLayout>
#include <QPainter>

CSessionNewMsgTip::CSessionNewMsgTip(QWidget* view)
    : CHBoxLayout(view)
{
    setFixedSize(125, 35);
    boxLayout()->setContentsMargins(5, 0, 5, 0);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    if (view)
        view->installEventFilter(this);
    m_border = ChatLook::publicColor(QStringLiteral("SubWindowBorderColor"));
    auto* label = new CLabel(this);
    label->setOpenExternalLinks(false);
    label->setCursor(Qt::PointingHandCursor);
    ChatLook::setFont(label, 12, QColor(0x88, 0x88, 0x88));
    connect(label, qOverload<bool>(&CLabel::clicked), this, &CSessionNewMsgTip::onClicked);
    m_label = label;
    addWidget(label, 1);
    auto* separator = new QWidget(this);
    separator->setFixedSize(1, 27);
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window, m_border.isValid() ? m_border : QColor(0xc0, 0xc1, 0xc2));
    separator->setPalette(palette);
    addWidget(separator);
    addSpacing(5);
    auto* close = new CPushButton(this);
    close->setKeepClicks(true);
    close->setAccessibleName(ControlNames::close());
    const QPixmap picture(ChatLook::imageRoot() + QStringLiteral("/SessionView/new_msg_close.png"));
    close->setIcon(picture);
    close->setIconSize(picture.size());
    close->setFixedSize(picture.size());
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    connect(close, &QPushButton::clicked, this, &CSessionNewMsgTip::onClicked);
    addWidget(close);
}

void CSessionNewMsgTip::addCount(int n)
{
    // Adds to the total instead of replacing it: 2 and then 3 reads as 5.
    m_count += n;
    static_cast<CLabel*>(m_label)->setText(tr("有%1条新消息").arg(m_count));
}

QString CSessionNewMsgTip::text() const
{
    return static_cast<CLabel*>(m_label)->fullText();
}

void CSessionNewMsgTip::reset()
{
    m_count = 0;
    static_cast<CLabel*>(m_label)->setText(QString());
}

void CSessionNewMsgTip::onClicked()
{
    // Zeroed before the signal goes out, so a slot that reads count() already gets 0. The label
    // keeps its old words until the next addCount or reset.
    m_count = 0;
    close();
    emit clicked();
}

void CSessionNewMsgTip::placeAtCorner()
{
    // In the parent's coordinates: a parent of 600 x 400 puts this 125 x 35 notice at 465, 345.
    if (QWidget* parent = parentWidget())
        move(parent->width() - width() - 10, parent->height() - height() - 20);
}

bool CSessionNewMsgTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        placeAtCorner();
    return CHBoxLayout::eventFilter(watched, event);
}

void CSessionNewMsgTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border.isValid() ? m_border : QColor(0xc0, 0xc1, 0xc2), 1));
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    // The half-pixel inset centres the 1-pixel pen on whole pixels, so the straight edges stay
    // sharp and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
