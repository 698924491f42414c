/*
 * Counts down whole seconds on a round badge. The label's text is the only store of the remaining
 * time: start() writes it, and each timer tick reads it, lowers it and writes it back.
 */
#include "ui/chat/CountdownWidget.h"

#include "ui/chat/ChatLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

CCountdownWidget::CCountdownWidget(QWidget* parent)
    : CWidget(parent)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setFixedSize(20, 20);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label->setFixedSize(13, 15);
    m_label->setAlignment(Qt::AlignCenter);
    ChatLook::setFont(m_label, 12, QColor(0xff, 0xff, 0xff));
    row->addWidget(m_label, 0, Qt::AlignCenter);
    connect(m_timer, &QTimer::timeout, this, &CCountdownWidget::onTimeOut);
}

void CCountdownWidget::start(int seconds)
{
    m_label->setText(QString::number(seconds));
    // This path stops without emitting timeOut(), which comes only from onTimeOut().
    if (seconds < 1) {
        m_timer->stop();
        hide();
        return;
    }
    m_timer->start(1000);
}

int CCountdownWidget::seconds() const
{
    return m_label->text().toInt();
}

void CCountdownWidget::onTimeOut()
{
    const int n = seconds();
    // The badge ends instead of showing 0: start(3) shows 3, 2, 1 and emits timeOut() on the third
    // tick.
    if (n - 1 <= 0) {
        m_timer->stop();
        hide();
        emit timeOut();
        return;
    }
    m_label->setText(QString::number(n - 1));
}

void CCountdownWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xde, 0x51, 0x45));
    painter.drawEllipse(QRectF(rect()));
}
