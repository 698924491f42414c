#include "ui/chat/SessionTextItem.h"

#include "foundation/HtmlUtil.h"
#include "ui/chat/Bubble.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatTextView.h"
#include "ui/chat/SessionView.h"

#include <QTextCursor>

CSessionTextItem::CSessionTextItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, parent)
{
    m_textView = new CChatTextView;
    ChatLook::setFont(m_textView, 14, direction == BubbleRight ? QColor(Qt::white) : QColor(0x28, 0x28, 0x28));
    m_textView->setMaximumWidth(355);
    m_textView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(m_textView, &CChatTextView::sigResize, this, &CSessionTextItem::updateItemHeight);
    if (m_bubble && m_bubble->contentLayout())
        m_bubble->setContentWidget(m_textView);
    m_type = ItemText;
}

void CSessionTextItem::setMessageHtml(const QString& html)
{
    if (!m_textView)
        return;
    QString shown = html;
    QString linked;
    if (linkifyText(shown, linked))
        shown = linked;
    m_textView->setHtmlText(shown);
}

void CSessionTextItem::copySelection()
{
    if (m_textView)
        m_textView->copy();
}

void CSessionTextItem::selectAllText()
{
    if (m_textView)
        m_textView->selectAll();
}

QString CSessionTextItem::selectedText() const
{
    return m_textView ? m_textView->textCursor().selectedText() : QString();
}

bool CSessionTextItem::updateItemHeight()
{
    return CSessionItem::updateItemHeight();
}

QList<QWidget*> CSessionTextItem::watchedParts() const
{
    return {m_textView, m_textView ? m_textView->viewport() : nullptr};
}
