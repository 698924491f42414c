#include "ui/chat/SessionTextItem.h"

#include "foundation/HtmlUtil.h"
#include "ui/chat/Bubble.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/ShowTextEdit.h"
#include "ui/kit/TextViewPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <deque>

namespace {

constexpr int kTextMaxWidth = 355;

QColor textColour(int direction)
{
    return direction == BubbleRight ? QColor(Qt::white) : QColor(0x28, 0x28, 0x28);
}

// Links in the text colour of one's own bubble, underlined: the link blue
// is hard to read on its colour.
const QString& ownLinkStyle()
{
    static const QString style = QStringLiteral("a{color:#ffffff;text-decoration:underline;}");
    return style;
}

QFont textFont()
{
    QFont font;
    font.setFamily(ChatLook::fontFamily());
    font.setPixelSize(14);
    return font;
}

} // namespace

// A document that takes built-in pictures (faces) from the shared cache,
// set up as the text view sets up its own. Outside the anonymous namespace:
// the row, declared in the header, may hold one.
class CSketchDocument : public QTextDocument
{
public:
    explicit CSketchDocument(QObject* parent = nullptr)
        : QTextDocument(parent)
    {
        setDocumentMargin(0);
        setDefaultFont(textFont());
    }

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

// The text of a shown row, drawn from the row's document as the text view
// draws it, until the view takes its place: a text view is a scroll area
// with a viewport, scroll bars and a text control, made and polished for
// every row that shows, while most rows of a conversation are only looked
// at. The pointer coming over the text makes the view (its cursor shapes,
// link hovers and selection are the view's); a button or context menu
// pressed on the drawing without that goes to the view, made for it.
class CDrawnText : public QWidget
{
public:
    CDrawnText(CSessionTextItem* row, QWidget* parent) : QWidget(parent), m_row(row) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QTextDocument* document = m_row->sketch();
        if (!document)
            return;
        QPainter painter(this);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.palette.setColor(QPalette::Text, textColour(m_row->direction()));
        context.clip = event->rect();
        painter.setClipRect(event->rect());
        document->documentLayout()->draw(&painter, context);
    }

    void enterEvent(QEvent* event) override
    {
        QWidget::enterEvent(event);
        m_row->ensureTextView();
    }

    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (CShowTextEdit* view = m_row->ensureTextView()) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                QMouseEvent passed(mouse->type(), mouse->localPos(), mouse->windowPos(), mouse->screenPos(),
                                   mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->source());
                QCoreApplication::sendEvent(view->viewport(), &passed);
                return true;
            }
            break;
        case QEvent::ContextMenu:
            if (CShowTextEdit* view = m_row->ensureTextView()) {
                const auto* menu = static_cast<QContextMenuEvent*>(event);
                QContextMenuEvent passed(menu->reason(), menu->pos(), menu->globalPos(), menu->modifiers());
                QCoreApplication::sendEvent(view->viewport(), &passed);
                return true;
            }
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

private:
    CSessionTextItem* m_row;
};

CSessionTextItem::CSessionTextItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, PartsWhenShown, parent)
{
    m_type = ItemText;
}

CSessionTextItem::~CSessionTextItem() = default;

namespace {

// Sizes of texts measured before, by html: conversations repeat short texts
// ("好的", a face alone) and a resized or reopened window asks again.
// Bounded by the characters the kept texts hold (with room for each entry's
// own keeping), not by their number: a message can be long.
QCache<QString, QSize>& knownTextSizes()
{
    static QCache<QString, QSize> sizes(1 << 19);
    return sizes;
}

// Lays `document` out as the text view lays its text out when it fits
// itself to it, and gives the text's size. A document made afresh is laid
// out here for the first time, once unwrapped and, for a text wider than
// a bubble, once more at the bubble's width: every other change of a laid
// out document (its html, its width, its options) lays it all out again.
QSize fitDocument(QTextDocument* document)
{
    const QSize size = CShowTextEdit::fittedSize(document, kTextMaxWidth, true);
    if (document->textWidth() > 0 && document->documentLayout()->property("contentHasAlignment").toBool())
        document->setTextWidth(size.width());
    return size;
}

} // namespace

QSize CSessionTextItem::textSize(const QString& html)
{
    if (const QSize* known = knownTextSizes().object(html))
        return *known;
    CSketchDocument document;
    document.setHtml(html);
    const QSize size = fitDocument(&document);
    knownTextSizes().insert(html, new QSize(size), html.size() + 64);
    return size;
}

QSize CSessionTextItem::measuredSize() const
{
    if (m_textSize.isValid())
        return m_textSize;
    if (const QSize* known = knownTextSizes().object(m_html)) {
        m_textSize = *known;
        return m_textSize;
    }
    // Measured on the document the row draws from: a row that shows soon
    // draws the text as it was laid out to be measured.
    const QSize size = sketchSize();
    knownTextSizes().insert(m_html, new QSize(size), m_html.size() + 64);
    keepSketchAWhile();
    return size;
}

QSize CSessionTextItem::sketchSize() const
{
    if (!m_sketchFitted) {
        if (CSketchDocument* document = sketch()) {
            m_textSize = fitDocument(document);
            m_sketchFitted = true;
        }
    }
    return m_textSize;
}

void CSessionTextItem::keepSketchAWhile() const
{
    // The newest rows measured keep their documents for when they show;
    // an older one not shown by then lets its document go (its size stays),
    // so a burst of rows that never show holds no document per row.
    static std::deque<QPointer<CSessionTextItem>> kept;
    kept.emplace_back(const_cast<CSessionTextItem*>(this));
    while (kept.size() > MostSketchesKept) {
        CSessionTextItem* row = kept.front();
        kept.pop_front();
        if (row && !row->m_drawn && !row->m_textView) {
            row->m_document.reset();
            row->m_sketchFitted = false;
        }
    }
}

QSize CSessionTextItem::sizeHint() const
{
    if (partsMade() || !view() || m_html.isNull()) {
        const_cast<CSessionTextItem*>(this)->makeParts();
        return CSessionRichItem::sizeHint();
    }
    return view()->bubbleRowSize(direction(), CSessionRichItem::text(), measuredSize());
}

QSize CSessionTextItem::rowSize(bool* exact) const
{
    *exact = true;
    if (partsMade() || !view() || m_html.isNull())
        return sizeHint();
    if (m_textSize.isValid())
        return view()->bubbleRowSize(direction(), CSessionRichItem::text(), m_textSize);
    if (const QSize* known = knownTextSizes().object(m_html))
        return view()->bubbleRowSize(direction(), CSessionRichItem::text(), *known);
    *exact = false;
    return guessedRowSize(view(), direction(), CSessionRichItem::text(), m_html);
}

QSize CSessionTextItem::guessedRowSize(CSessionView* view, int direction, const QString& senderName,
                                       const QString& html)
{
    // About as wide as its characters, wrapped at the bubble's width: the
    // html's markup and a face's picture counting as a few characters each
    // make it too large rather than too small.
    static const QFontMetrics metrics(textFont());
    const int perChar = metrics.averageCharWidth() + 1;
    const int wide = html.size() * perChar;
    const int lines = qMax(1, (wide + kTextMaxWidth - 1) / kTextMaxWidth);
    const QSize guess(qMin(wide, kTextMaxWidth), lines * metrics.lineSpacing());
    return view->bubbleRowSize(direction, senderName, guess);
}

void CSessionTextItem::fillParts()
{
    if (m_viewAsked) {
        ensureTextView();
        return;
    }
    if (m_drawn || !m_bubble || !m_bubble->contentLayout())
        return;
    m_drawn = new CDrawnText(this, m_bubble);
    m_bubble->setContentWidget(m_drawn);
    drawText();
    if (isVisible())
        m_drawn->show();
}

void CSessionTextItem::forgetSketch()
{
    m_document.reset();
    m_sketchFitted = false;
    m_textSize = QSize();
}

CSketchDocument* CSessionTextItem::sketch() const
{
    if (!m_document && !m_html.isNull()) {
        m_document = std::make_unique<CSketchDocument>();
        if (direction() == BubbleRight)
            m_document->setDefaultStyleSheet(ownLinkStyle());
        m_document->setHtml(m_html);
    }
    return m_document.get();
}

void CSessionTextItem::drawText()
{
    m_drawn->setFixedSize(sketch() ? sketchSize() : QSize(0, 0));
}

QWidget* CSessionTextItem::drawnText() const
{
    return m_textView ? nullptr : m_drawn.data();
}

CShowTextEdit* CSessionTextItem::ensureTextView()
{
    m_viewAsked = true;
    makeParts();
    if (m_textView || !m_bubble || !m_bubble->contentLayout())
        return m_textView;
    m_textView = new CShowTextEdit;
    ChatLook::setFont(m_textView, 14, textColour(direction()));
    m_textView->setMaximumWidth(kTextMaxWidth);
    // Set directly rather than by a style sheet on every row: transparent,
    // no frame or padding, and the editor keeps the keyboard.
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setAttribute(Qt::WA_TranslucentBackground);
    m_textView->document()->setDocumentMargin(0);
    // Links in the text colour of the bubble, underlined: the link blue is
    // hard to read on the coloured bubble of one's own messages.
    if (direction() == BubbleRight)
        m_textView->document()->setDefaultStyleSheet(ownLinkStyle());
    // Long texts wrap at the bubble's width, at a word or anywhere.
    m_textView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_textView->setHugWrappedText(true);
    if (m_drawn) {
        // Asked from the drawing's own events: it goes once they are done.
        m_drawn->hide();
        m_drawn->deleteLater();
    }
    m_bubble->setContentWidget(m_textView);
    forgetSketch();
    if (!m_html.isNull()) {
        m_textView->setHtml(m_html);
        m_textView->fitToDocument();
    }
    connect(m_textView, &CShowTextEdit::sigResize, this, &CSessionTextItem::updateItemHeight);
    connect(m_textView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.toString() == QLatin1String(FullTextLink) && view())
            emit view()->fullTextAsked(id());
    });
    if (isVisible())
        m_textView->show();
    if (view()) {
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
    return sketch();
}

void CSessionTextItem::setMessageHtml(const QString& html, bool cut)
{
    QString shown = html;
    QString linked;
    if (linkifyText(shown, linked))
        shown = linked;
    m_cut = cut;
    if (cut) {
        shown += QStringLiteral("\u2026<br><a href=\"%1\">%2</a>")
                     .arg(QLatin1String(FullTextLink), QStringLiteral("查看全文"));
    }
    m_html = shown;
    forgetSketch();
    if (m_textView) {
        m_textView->setHtml(shown);
        m_textView->fitToDocument();
        return;
    }
    if (m_drawn) {
        drawText();
        m_drawn->update();
    }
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
