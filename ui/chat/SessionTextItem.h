#pragma once

#include "ui/chat/SessionRichItem.h"

class CShowTextEdit;
class CTextSketch;
class QTextDocument;

// A text message: rich text with faces and links inside the bubble. Until
// the row is first shown its text is a sketch (a laid-out document drawn by
// a plain widget, of the same size); the text view with its selection and
// links takes its place then, or as soon as someone asks for it.
class CSessionTextItem : public CSessionRichItem
{
    Q_OBJECT

public:
    explicit CSessionTextItem(int direction, QWidget* parent = nullptr);

    // Links become anchors (http, https, ftp and "www." only) before showing.
    void setMessageHtml(const QString& html);
    void copySelection();
    void selectAllText();
    QString selectedText() const;
    CShowTextEdit* textView() const;
    // The document the row shows, the sketch's or the text view's, without
    // making the text view (readers of a whole conversation: rows scrolled
    // out of sight were never shown). Null before any text.
    const QTextDocument* shownDocument() const;

public slots:
    bool updateItemHeight() override;

protected:
    QList<QWidget*> watchedParts() const override;
    void showEvent(QShowEvent* event) override;

private:
    CShowTextEdit* ensureTextView();

    int m_direction = 0;
    QString m_html;
    CShowTextEdit* m_textView = nullptr;
    CTextSketch* m_sketch = nullptr;
};
