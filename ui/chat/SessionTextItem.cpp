#include "ui/chat/SessionTextItem.h"

#include "foundation/HtmlUtil.h"
#include "ui/chat/Bubble.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/ShowTextEdit.h"
#include "ui/kit/TextViewPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kTextMaxWidth = 355;

QColor textColour(int direction)
{
    return direction == BubbleRight ? QColor(Qt::white) : QColor(0x28, 0x28, 0x28);
}

QFont textFont()
{
    QFont font;
    font.setFamily(ChatLook::fontFamily());
    font.setPixelSize(14);
    return font;
}

} // namespace

// A document that takes built-in pictures (faces) from the shared cache.
// Outside the anonymous namespace: CTextSketch, declared in the header,
// holds one.
class CSketchDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            const QVariant picture = builtInTextPicture(name);
            if (picture.isValid())
                return picture;
        }
        return QTextDocument::loadResource(type, name);
    }
};

// The text of a row not shown yet: laid out and sized as the text view
// will be, and drawn the same way should it be painted before the view
// replaces it.
class CTextSketch : public QWidget
{
public:
    CTextSketch(const QString& html, int direction)
        : m_colour(textColour(direction))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_document.setDocumentMargin(0);
        m_document.setDefaultFont(textFont());
        m_document.setHtml(html);
        setFixedSize(CShowTextEdit::fittedSize(&m_document, kTextMaxWidth, true));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.palette.setColor(QPalette::Text, m_colour);
        context.clip = rect();
        m_document.documentLayout()->draw(&painter, context);
    }

public:
    const QTextDocument* document() const { return &m_document; }

private:
    CSketchDocument m_document;
    QColor m_colour;
};

CSessionTextItem::CSessionTextItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, parent)
    , m_direction(direction)
{
    m_type = ItemText;
}

CShowTextEdit* CSessionTextItem::ensureTextView()
{
    if (m_textView || !m_bubble || !m_bubble->contentLayout())
        return m_textView;
    m_textView = new CShowTextEdit;
    ChatLook::setFont(m_textView, 14, textColour(m_direction));
    m_textView->setMaximumWidth(kTextMaxWidth);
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
    if (m_sketch) {
        m_sketch->hide();
        m_sketch->deleteLater();
        m_sketch = nullptr;
    }
    m_bubble->setContentWidget(m_textView);
    if (!m_html.isNull()) {
        m_textView->setHtml(m_html);
        m_textView->fitToDocument();
    }
    connect(m_textView, &CShowTextEdit::sigResize, this, &CSessionTextItem::updateItemHeight);
    if (isVisible())
        m_textView->show();
    if (m_view) {
        for (QWidget* part : watchedParts())
            part->installEventFilter(this);
    }
    return m_textView;
}

CShowTextEdit* CSessionTextItem::textView() const
{
    return const_cast<CSessionTextItem*>(this)->ensureTextView();
}

const QTextDocument* CSessionTextItem::shownDocument() const
{
    if (m_textView)
        return m_textView->document();
    return m_sketch ? m_sketch->document() : nullptr;
}

void CSessionTextItem::showEvent(QShowEvent* event)
{
    CSessionRichItem::showEvent(event);
    ensureTextView();
}

void CSessionTextItem::setMessageHtml(const QString& html)
{
    if (!m_bubble || !m_bubble->contentLayout())
        return;
    QString shown = html;
    QString linked;
    if (linkifyText(shown, linked))
        shown = linked;
    m_html = shown;
    if (m_textView) {
        m_textView->setHtml(shown);
        m_textView->fitToDocument();
        return;
    }
    if (m_sketch) {
        m_sketch->hide();
        m_sketch->deleteLater();
    }
    m_sketch = new CTextSketch(shown, m_direction);
    m_bubble->setContentWidget(m_sketch);
    updateItemHeight();
}

void CSessionTextItem::copySelection()
{
    if (m_textView)
        m_textView->copy();
}

void CSessionTextItem::selectAllText()
{
    if (CShowTextEdit* view = ensureTextView())
        view->selectAll();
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
