/*
 * Builds a window around one plain-text view and feeds it text cut into bounded paragraphs.
 * showText keeps the original string and inserts each piece as a text block, so the view can hold
 * more line breaks than text() returns. paragraphs does the cutting without a widget, and loadSkin
 * finds the widgets by the object names set in the constructor.
 */
#include "ui/chat/FullTextWin.h"
#include "ui/chat/ChatLook.h"

#include "foundation/gui/WindowHelpers.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

CFullTextWin::CFullTextWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setObjectName(QStringLiteral("CFullTextWin"));
    setWindowTitle(QStringLiteral("消息全文"));
    setMinimumSize(360, 300);
    resize(560, 520);

    auto* inner = new CVBoxLayout(this);
    inner->setObjectName(QStringLiteral("fullTextInner"));
    inner->setContentsMargins(14, 0, 14, 14);

    auto* head = new CHBoxLayout(inner);
    head->setFixedHeight(36);
    m_from = new CLabel(head);
    m_from->setObjectName(QStringLiteral("fullTextFrom"));
    // Keeps a sender's name that looks like markup from being read as such.
    m_from->setTextFormat(Qt::PlainText);
    QWidget* bar = createTitleBar();
    if (auto* title = qobject_cast<CCustomTitleBar*>(bar))
        title->setMinBtnVisible(false);
    head->addWidget(m_from);
    head->addWidget(bar, 1);

    auto* line = new QWidget(inner);
    line->setObjectName(QStringLiteral("fullTextLine"));
    line->setFixedHeight(1);

    // A plain-text view lays out only the paragraphs in view.
    m_text = new QPlainTextEdit(inner);
    m_text->setObjectName(QStringLiteral("fullText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setUndoRedoEnabled(false);

    inner->addWidget(head);
    inner->addWidget(line);
    inner->addSpacing(10);
    inner->addWidget(m_text, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(inner);
    setRoundMask(true);
    initShadow(inner);
    updateMask();
}

// A line of 2500 characters gives pieces of 1000, 1000 and 500. "a\n\nb" gives "a", "" and "b",
// and an empty text gives one empty piece.
QStringList CFullTextWin::paragraphs(const QString& text)
{
    QStringList pieces;
    int start = 0;
    for (;;) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        int at = start;
        // The body runs at least once, so an empty line still yields its piece.
        do {
            int length = std::min(MostParagraphChars, end - at);
            // A character of two UTF-16 halves stays whole.
            if (at + length < end && text.at(at + length - 1).isHighSurrogate())
                --length;
            pieces << text.mid(at, length);
            at += length;
        } while (at < end);
        // A found line break lies before size(), so equality means the last line is done.
        if (end == text.size())
            break;
        start = end + 1;
    }
    return pieces;
}

void CFullTextWin::showText(const QString& text, const QString& from)
{
    // Kept apart, as the blocks cannot tell a cut from a real line break.
    m_whole = text;
    m_from->setText(from);
    QTextDocument* document = m_text->document();
    document->clear();
    QTextCursor cursor(document);
    // Groups the insertions into one change of the document.
    cursor.beginEditBlock();
    bool first = true;
    for (const QString& piece : paragraphs(text)) {
        // A cleared document already has one block; the first piece goes there, or a blank line
        // would stand on top.
        if (!first)
            cursor.insertBlock();
        cursor.insertText(piece);
        first = false;
    }
    cursor.endEditBlock();
    // Opens the text at its first line rather than where the insertions ended.
    m_text->moveCursor(QTextCursor::Start);
}

QString CFullTextWin::text() const
{
    return m_whole;
}

void CFullTextWin::loadSkin()
{
    setStyleSheet(ChatLook::subWindowFrameRule(QStringLiteral("CFullTextWin"))
        + QStringLiteral("#fullTextLine { background: #ffe6e6e6; }"
                         "#fullTextFrom { font-family: \"Microsoft YaHei\"; font-size: 12px; color: #ff666666; }"
                         "#fullText { font-family: \"Microsoft YaHei\"; font-size: 14px; color: #ff282828;"
                         " border: 0px; background: transparent; }"));
}
