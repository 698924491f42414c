/*
 * Shows a prompt as grey, centred text in a row whose height is worked out again on each setText.
 * The label's width is fixed first, then its height, then the row's, and last the view is told.
 */
#include "ui/chat/SessionOnlineFileErr.h"

#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatPanel.h"

#include <QLabel>

CSessionOnlineFileErr::CSessionOnlineFileErr(QWidget* parent)
    : CSessionItem(parent)
{
    m_type = ItemPrompt;
    setMinimumHeight(32);
    addStretch();
    auto* box = new CChatPanel(this);
    box->setFill(QColor(0xcf, 0xd2, 0xdc), 3);
    m_label = new QLabel(box);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(313);
    m_label->setContextMenuPolicy(Qt::NoContextMenu);
    m_label->setContentsMargins(0, 3, 0, 3);
    ChatLook::setFont(m_label, 12);
    box->addSpacing(10);
    box->addWidget(m_label);
    box->addSpacing(10);
    addWidget(box);
    addStretch();
}

void CSessionOnlineFileErr::setText(const QString& text)
{
    m_label->setText(text);
    // A wrapped prompt is taller: the row follows.
    const int textWidth = m_label->fontMetrics().horizontalAdvance(text);
    const int width = qMin(textWidth + 1, m_label->maximumWidth());
    m_label->setFixedWidth(width);
    // The height of wrapped text depends on its width, so the width has to be settled first.
    m_label->setFixedHeight(m_label->heightForWidth(width));
    // A label 40 high gives a row of 52; one of 20 or less gives 32.
    setFixedHeight(qMax(32, m_label->height() + 12));
    updateItemHeight();
}

QString CSessionOnlineFileErr::text() const
{
    return m_label->text();
}
