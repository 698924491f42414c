/*
 * Centres one plain-text label in a row of fixed height; setTime also keeps the time behind the
 * text.
 */
#include "ui/chat/SessionTimeItem.h"

#include "foundation/TimeUtil.h"
#include "ui/chat/ChatLook.h"

#include <QLabel>

CSessionTimeItem::CSessionTimeItem(QWidget* parent)
    : CSessionItem(parent)
    , m_label(new QLabel(this))
{
    m_type = ItemTime;
    setFixedHeight(25);
    m_label->setTextFormat(Qt::PlainText);
    ChatLook::setFont(m_label, 12, QColor(0x88, 0x88, 0x88));
    addStretch();
    addWidget(m_label);
    addStretch();
}

void CSessionTimeItem::setText(const QString& text)
{
    m_label->setText(text);
}

QString CSessionTimeItem::text() const
{
    return m_label->text();
}

void CSessionTimeItem::setTime(qint64 time)
{
    // Kept so the view can pass it back here when the day changes; rows still at 0 are skipped
    // then.
    m_time = time;
    setText(chatDateTimeText(time));
}
