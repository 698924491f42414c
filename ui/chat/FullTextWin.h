#pragma once

#include "ui/kit/Frame.h"

#include <QString>

class CLabel;
class QPlainTextEdit;

// The whole text of a message whose row shows only its start: read only,
// selectable and copyable, in a window of its own. Only the part scrolled
// into view is laid out and drawn, so a text of megabytes opens and scrolls
// without holding the window up.
class CFullTextWin : public CFrame
{
    Q_OBJECT

public:
    // The longest piece laid out as one paragraph: a text without line
    // breaks is shown in pieces of this many characters, one under the
    // other, each wrapped at the window's width.
    static constexpr int MostParagraphChars = 1000;

    explicit CFullTextWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The text (plain; nothing in it is read as markup) and who sent it.
    void showText(const QString& text, const QString& from);
    QString text() const;
    QPlainTextEdit* textView() const { return m_text; }

    // The paragraphs the view shows: each line of the text, and within a
    // longer line each run of MostParagraphChars characters (a character of
    // two UTF-16 halves is never split). Copying a selection across such a
    // run's end gives a line break there; text() is the text as it came.
    static QStringList paragraphs(const QString& text);

protected:
    void loadSkin() override;

private:
    CLabel* m_from = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QString m_whole;
};
