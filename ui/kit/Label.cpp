/*
 * A label that keeps its full text apart from what QLabel shows, so the text can be cut again for
 * another width. setText() and setRichText() store the text and go through showText(), which fits
 * the width, cuts with an ellipsis or turns addresses into links. When the label elides to its
 * width, resizes and font changes lead back to showElidedToWidth(), and the size hints speak for
 * the full text. Measuring and cutting rich text share one memo. Mouse events go on to the parent
 * unless the label keeps its clicks.
 */
#include "ui/kit/Label.h"

#include "foundation/HtmlUtil.h"
#include "ui/kit/KitContextMenu.h"
#include "ui/kit/LinkOpener.h"
#include "ui/kit/Menu.h"
#include "ui/kit/StyleManager.h"

#include <QApplication>
#include <QCache>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

// Text that looks like markup is escaped, so "<b>x</b>" is shown with its tags; other text needs
// no conversion.
QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

CLabel::CLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setWidget(this);
    setMouseTracking(true);
    // Links are opened here, after their scheme is checked, not by QLabel.
    QLabel::setOpenExternalLinks(false);
    // Plain until a text says otherwise, so a caller that reaches QLabel's own
    // setter never has markup interpreted by accident.
    setTextFormat(Qt::PlainText);
    connect(this, &QLabel::linkActivated, this, &CLabel::onLinkActivated);
}

CLabel::CLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags) : CLabel(parent, flags)
{
    setText(text);
}

void CLabel::onLinkActivated(const QString& link)
{
    // With link opening off, an activated link does nothing here.
    if (m_openLinks) {
        openLinkOrTell(link, this);
    }
}

namespace {

// Rich text measured and cut with a QTextDocument costs a parse and a layout
// per try, and a row's label asks again for the same text as the row is
// built, polished and laid out. Both answers depend only on the text, the
// font and the width, so the latest ones are kept (GUI thread only).
QCache<QString, QString>& richTextMemo()
{
    // Counted in characters kept (keys and answers), not in entries: a
    // message's text can be long, and a document's HTML longer still.
    static QCache<QString, QString> memo(1 << 19);
    return memo;
}

void rememberRichText(const QString& key, const QString& answer)
{
    // The cache owns the new string and drops it at once if its cost alone is over the limit, so a
    // pointer to an entry must not be kept across an insert.
    richTextMemo().insert(key, new QString(answer), key.size() + answer.size());
}

// kind 'e': the text cut to the width; 'w': the whole text's width.
// QFont::key leaves out the spacing, stretch and capitals, which change
// widths as well.
QString richTextMemoKey(QChar kind, const QString& html, const QFont& font, int width)
{
    const QString spacing = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                .arg(int(font.letterSpacingType()))
                                .arg(font.letterSpacing())
                                .arg(font.wordSpacing())
                                .arg(font.stretch())
                                .arg(int(font.capitalization()))
                                .arg(int(font.kerning()));
    // The separators keep the fields from running together, as a width next to a text that starts
    // with digits would.
    return kind + font.key() + QLatin1Char(',') + spacing + QLatin1Char('\x1f') + QString::number(width)
        + QLatin1Char('\x1f') + html;
}

QString elideRichTextUncached(const QString& html, const QFont& font, int width);

} // namespace

QString elideRichText(const QString& html, const QFont& font, int width)
{
    const QString key = richTextMemoKey(QLatin1Char('e'), html, font, width);
    // Copied out right away, since a later insert may delete the entry.
    if (const QString* known = richTextMemo().object(key)) {
        return *known;
    }
    QString elided = elideRichTextUncached(html, font, width);
    rememberRichText(key, elided);
    return elided;
}

namespace {

// Each try builds a fresh document from the HTML, because cutting changes the document. A text
// that fits comes back as it was given; a cut one comes back as the document's own HTML.
QString elideRichTextUncached(const QString& html, const QFont& font, int width)
{
    const auto document = [&](QTextDocument& doc) {
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setHtml(html);
    };
    QTextDocument whole;
    document(whole);
    if (whole.idealWidth() <= width) {
        return html;
    }
    // The longest start of the text that fits with the ellipsis behind it,
    // cut in the document so markup and pictures stay whole.
    const QString ellipsis(QChar(0x2026));
    const auto cutAt = [&](int keep, QTextDocument& doc) {
        document(doc);
        QTextCursor cursor(&doc);
        // Selects from the kept length to the end and puts the ellipsis in its place.
        cursor.setPosition(keep);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(ellipsis);
    };
    int low = 0;
    // The count includes the document's closing paragraph mark, which is not text to keep.
    int high = std::max(0, whole.characterCount() - 1);
    while (low < high) {
        // Rounded up so that the search ends: with low 2 and high 3 it tries 3, while rounding
        // down would try 2 again and never move.
        const int middle = (low + high + 1) / 2;
        QTextDocument doc;
        cutAt(middle, doc);
        if (doc.idealWidth() <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    QTextDocument result;
    // If nothing fits, low is still 0 and the ellipsis stands alone, even when it is wider than
    // the label.
    cutAt(low, result);
    return result.toHtml();
}

} // namespace

// The font to measure with: the widget's own, overridden by what its style sheet sets. Bold is
// taken off first, so the weight comes from the style sheet or is normal.
QFont CLabel::labelFont()
{
    ensurePolished();
    QFont measured = font();
    CStyleManager style(this);
    measured.setBold(false);
    if (style.fontWeight() > 0) {
        measured.setWeight(style.fontWeight());
    }
    if (!style.fontFamily().isEmpty()) {
        measured.setFamily(style.fontFamily());
    }
    if (style.fontSize() > 0) {
        measured.setPixelSize(style.fontSize());
    }
    return measured;
}

QFontMetrics CLabel::labelFontMetrics()
{
    return QFontMetrics(labelFont());
}

void CLabel::setElideToWidth(bool on)
{
    m_elideToWidth = on;
    // The size hints depend on this switch, so the layout has to ask for them again.
    updateGeometry();
    if (on && m_elideMode != Qt::ElideNone) {
        showElidedToWidth();
    }
}

int CLabel::fullTextWidth() const
{
    auto* self = const_cast<CLabel*>(this);
    if (m_fullTextRich) {
        const QFont font = self->labelFont();
        // The full width does not depend on the label's width, so 0 fills that field of the key.
        const QString key = richTextMemoKey(QLatin1Char('w'), m_fullText, font, 0);
        if (const QString* known = richTextMemo().object(key)) {
            return known->toInt();
        }
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setHtml(m_fullText);
        // Rounded up, so a label given this width does not cut its own text.
        const int width = static_cast<int>(std::ceil(doc.idealWidth()));
        rememberRichText(key, QString::number(width));
        return width;
    }
    return static_cast<int>(std::ceil(QFontMetricsF(self->labelFont()).horizontalAdvance(m_fullText)));
}

void CLabel::showElidedToWidth()
{
    // Polishing in labelFont() can send a font or style change, and changeEvent() would then call
    // this again.
    if (m_eliding) {
        return;
    }
    m_eliding = true;
    // contentsRect() already leaves out the contents margins; QLabel's own margin comes off on
    // both sides.
    const int available = std::max(0, contentsRect().width() - 2 * margin());
    if (m_fullTextRich) {
        setTextFormat(Qt::RichText);
        QLabel::setText(elideRichText(m_fullText, labelFont(), available));
    } else {
        setTextFormat(Qt::PlainText);
        // Measured to the fraction of a pixel: a text as wide as the label
        // (its width rounded up) is shown whole.
        const QFont font = labelFont();
        QLabel::setText(QFontMetricsF(font).horizontalAdvance(m_fullText) <= available
                            ? m_fullText
                            : QFontMetrics(font).elidedText(m_fullText, m_elideMode, available, 0));
    }
    m_eliding = false;
}

QSize CLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_elideToWidth && m_elideMode != Qt::ElideNone && !m_fullText.isEmpty()) {
        const QMargins m = contentsMargins();
        // Uses the full text, not the shown one: a hint taken from the cut text would keep the
        // label narrow when there is room again.
        hint.setWidth(fullTextWidth() + m.left() + m.right() + 2 * margin());
    }
    return hint;
}

QSize CLabel::minimumSizeHint() const
{
    QSize least = QLabel::minimumSizeHint();
    if (m_elideToWidth && m_elideMode != Qt::ElideNone) {
        const QMargins m = contentsMargins();
        const int ellipsis = const_cast<CLabel*>(this)->labelFontMetrics().horizontalAdvance(QChar(0x2026));
        // The label may shrink to its ellipsis, but a text narrower than that asks for no more
        // than its own width.
        least.setWidth(std::min(sizeHint().width(), ellipsis + m.left() + m.right() + 2 * margin()));
    }
    return least;
}

void CLabel::setText(const QString& text)
{
    // Stored before showing, because the eliding paths read the full text from here and not from
    // the argument.
    m_fullText = text;
    m_fullTextRich = false;
    showText(text, false);
}

void CLabel::setRichText(const QString& html)
{
    m_fullText = html;
    m_fullTextRich = true;
    showText(html, true);
}

void CLabel::showText(const QString& text, bool rich)
{
    // Fits the label to its text under a set maximum. With a maximum of 200, a text of 150 and
    // margins of 10 fix the width at 160, while a text of 250 raises the minimum to 200.
    if (maximumWidth() != QWIDGETSIZE_MAX && m_autoFitWidth && !text.isEmpty()) {
        const QMargins margins = contentsMargins();
        const int width = labelFontMetrics().horizontalAdvance(text) + margins.left() + margins.right();
        if (width < maximumWidth()) {
            setMinimumWidth(width);
            setMaximumWidth(width);
        } else {
            setMinimumWidth(maximumWidth());
        }
    }

    if (m_elideMode != Qt::ElideNone && m_elideToWidth) {
        // The width now comes from the layout, so no earlier maximum may hold the label back.
        setMaximumWidth(QWIDGETSIZE_MAX);
        updateGeometry();
        showElidedToWidth();
        return;
    }
    if (m_elideMode != Qt::ElideNone) {
        // Cut before the maximum is lifted on the next line, since elidedText() takes that maximum
        // as the room it has.
        const QString shown = elidedText();
        setMaximumWidth(QWIDGETSIZE_MAX);
        setTextFormat(Qt::PlainText);
        QLabel::setText(shown);
        return;
    }

    // Plain text is escaped before links are looked for, so its own "<" stays a character once the
    // result is shown as rich text. Without a link, the unescaped text is shown as plain.
    QString html = rich ? text : text.toHtmlEscaped();
    QString linked;
    if (m_openLinks && linkifyText(html, linked)) {
        html = linked;
        rich = true;
    }
    if (rich) {
        setTextFormat(Qt::RichText);
        QLabel::setText(html);
    } else {
        setTextFormat(Qt::PlainText);
        QLabel::setText(text);
    }
}

QString CLabel::elidedText()
{
    if (m_elideMode == Qt::ElideNone) {
        return m_fullText;
    }
    // Without a maximum, the current width counts as the room.
    const int available = maximumWidth() != QWIDGETSIZE_MAX ? maximumWidth() : width();
    return labelFontMetrics().elidedText(m_fullText, m_elideMode, available, 0);
}

void CLabel::setElideMode(Qt::TextElideMode mode)
{
    // The new mode is stored first, because the size hints and the cutting both read it.
    if (mode != Qt::ElideNone && m_elideToWidth) {
        m_elideMode = mode;
        updateGeometry();
        showElidedToWidth();
        return;
    }
    if (mode != Qt::ElideNone) {
        m_elideMode = mode;
        setTextFormat(Qt::PlainText);
        QLabel::setText(elidedText());
        return;
    }
    // Turning eliding off shows the kept full text again, with links if they are on; asking for no
    // eliding twice does nothing.
    if (mode != m_elideMode) {
        m_elideMode = mode;
        showText(m_fullText, m_fullTextRich);
    }
}

void CLabel::copy(bool)
{
    if (selectedText().isEmpty()) {
        return;
    }
    // Sends the label a Ctrl+C, so QLabel's own key handling does the copying.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(), false, 1);
    QApplication::sendEvent(this, &press);
}

void CLabel::selectAll()
{
    setSelection(0, text().length());
}

void CLabel::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from the parent; QLabel does not see it either.
    if (isKeepClicks()) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Both overloads fire on each release: one with false, the other with the button's number.
    emit clicked(false);
    emit clicked(static_cast<int>(event->button()));
    QLabel::mouseReleaseEvent(event);
    // The release also reaches the parent (a list row, for example).
    QWidget::mouseReleaseEvent(event);
}

void CLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    // QWidget's handler ignores the event, which lets it travel on to the parent.
    QWidget::mouseMoveEvent(event);
}

void CLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Either change can alter the text's width, so the cut is made anew.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && m_elideToWidth
        && m_elideMode != Qt::ElideNone) {
        updateGeometry();
        showElidedToWidth();
    }
}

void CLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A change of height alone does not affect the cut.
    if (m_elideToWidth && m_elideMode != Qt::ElideNone && event->oldSize().width() != event->size().width()) {
        showElidedToWidth();
    }
    // A label that has grown to its maximum wraps its text and stays at that width; sigResize
    // tells listeners.
    if (m_autoWrap && maximumWidth() != QWIDGETSIZE_MAX && width() >= maximumWidth()) {
        setWordWrap(true);
        setMinimumWidth(maximumWidth());
        emit sigResize();
    }
}

CMenu* CLabel::createContextMenu()
{
    CMenu* menu = newKitContextMenu();
    // With nothing selected the whole shown text is taken, as copy() does nothing without a
    // selection.
    if (selectedText().isEmpty()) {
        selectAll();
    }
    QAction* copyAction = menu->addAction(tr("复制"));
    connect(copyAction, &QAction::triggered, this, &CLabel::copy);
    return menu;
}

void CLabel::contextMenuEvent(QContextMenuEvent*)
{
    CMenu* menu = createContextMenu();
    // Returns once the menu has closed, so it can be deleted right after.
    menu->exec(QCursor::pos());
    delete menu;
}
