#pragma once

#include "ui/chat/SessionRichItem.h"

#include <QPointer>

#include <memory>

class CDrawnText;
class CShowTextEdit;
class CSketchDocument;
class QTextDocument;

// A text message: rich text with faces and links inside the bubble. The row
// makes its parts (avatar, bubble) only when it is first shown, or as soon as
// someone asks for one: until then its size comes from its text laid out on
// its own and what a bubble row adds around its content in the view, so a
// long conversation costs what the person sees. A shown row draws its text
// itself; the text view with its selection, links and cursors takes its place
// once the pointer comes over the text, a button presses it or someone asks
// for the view (select all, copy, a reader of the view).
class CSessionTextItem : public CSessionRichItem
{
    Q_OBJECT

public:
    // The most characters of a message a row lays out and draws: a longer
    // text shows its start, then "…" and the link to the whole text.
    static constexpr int MostShownChars = 2000;
    // The link's target in the row's text.
    static constexpr const char* FullTextLink = "#fulltext";

    explicit CSessionTextItem(int direction, QWidget* parent = nullptr);
    ~CSessionTextItem() override;

    // Links become anchors (http, https, ftp and "www." only) before showing.
    // A cut text ends in "…" and the "查看全文" link, which asks the view
    // for the whole text (CSessionView::fullTextAsked).
    void setMessageHtml(const QString& html, bool cut = false);
    // A guess at the size of a row not made yet that would show `html` in
    // `view`, from the text's length (see rowSize).
    static QSize guessedRowSize(CSessionView* view, int direction, const QString& senderName, const QString& html);
    bool isCut() const { return m_cut; }
    void copySelection();
    void selectAllText();
    QString selectedText() const;
    CShowTextEdit* textView() const;
    // The view made so far, without making it: null while the row draws
    // its text itself.
    CShowTextEdit* madeTextView() const { return m_textView; }
    // The widget drawing the text while there is no view; null otherwise.
    QWidget* drawnText() const;
    // The document the row shows, without making the text view (readers of
    // a whole conversation: rows scrolled out of sight were never shown).
    // Null before any text.
    const QTextDocument* shownDocument() const;
    QSize sizeHint() const override;
    // Exact once the text was measured (this row's, or the same text
    // before); else a guess from the text's length, without laying it out.
    QSize rowSize(bool* exact) const override;

    // The size the text view gives the laid-out text of `html` (after the
    // links were made anchors), remembered by html.
    static QSize textSize(const QString& html);

public slots:
    bool updateItemHeight() override;

protected:
    QList<QWidget*> watchedParts() const override;
    void fillParts() override;

private:
    friend class CDrawnText;
    CShowTextEdit* ensureTextView();
    CSketchDocument* sketch() const;
    // The size of the text, measured once: the row's own document laid out
    // (the one it draws), unless the same text was measured before.
    QSize measuredSize() const;
    // The row's document laid out for drawing, and the text's size there.
    QSize sketchSize() const;
    void forgetSketch();
    void keepSketchAWhile() const;
    static constexpr std::size_t MostSketchesKept = 48;
    void drawText();

    QString m_html;
    bool m_cut = false;
    bool m_viewAsked = false;
    CShowTextEdit* m_textView = nullptr;
    QPointer<CDrawnText> m_drawn;
    // The text of a row never shown, made only when someone reads it.
    mutable std::unique_ptr<CSketchDocument> m_document;
    // The text's size once known; whether m_document is laid out for drawing.
    mutable QSize m_textSize;
    mutable bool m_sketchFitted = false;
};
