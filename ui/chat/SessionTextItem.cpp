#include "ui/chat/SessionTextItem.h"

#include "foundation/HtmlUtil.h"
#include "ui/chat/Bubble.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/ShowTextEdit.h"

#include <QTextCursor>

CSessionTextItem::CSessionTextItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, parent)
{
    m_textView = new CShowTextEdit;
    ChatLook::setFont(m_textView, 14, direction == BubbleRight ? QColor(Qt::white) : QColor(0x28, 0x28, 0x28));
    m_textView->setMaximumWidth(355);
    // Set directly rather than by a style sheet on every row: transparent,
    // no frame or padding, and the editor keeps the keyboard.
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setAttribute(Qt::WA_TranslucentBackground);
    m_textView->document()->setDocumentMargin(0);
    // Long texts wrap at the bubble's width, at a word or anywhere.
    m_textView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_textView->setHugWrappedText(true);
    connect(m_textView, &CShowTextEdit::sigResize, this, &CSessionTextItem::updateItemHeight);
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
    m_textView->setHtml(shown);
    m_textView->fitToDocument();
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
