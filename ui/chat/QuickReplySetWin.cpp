/*
 * Edits the quick replies as plain text, one phrase per line. The constructor joins the stored
 * phrases into the editor, and saving splits the text again through phrases(). The save button
 * closes the window only after saveReplies() succeeds; a refusal shows a message and leaves the
 * text open for correction.
 */
#include "ui/chat/QuickReplySetWin.h"

#include "foundation/StringUtil.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"

#include <QTextEdit>

CQuickReplySetWin::CQuickReplySetWin(QWidget* parent, Qt::WindowFlags flags) : CBaseQuickReplySetWin(parent, flags)
{
    QStringList phrases;
    for (const QString& phrase : windowControls().chat().getQuickReplies()) {
        if (!phrase.isEmpty())
            phrases.append(phrase);
    }
    setEditText(phrases.join(QLatin1Char('\n')));
}

QString CQuickReplySetWin::editText() const
{
    return edit() ? edit()->toPlainText() : QString();
}

void CQuickReplySetWin::setEditText(const QString& text)
{
    if (edit())
        edit()->setPlainText(text);
}

QStringList CQuickReplySetWin::phrases() const
{
    QStringList kept;
    for (const QString& line : editText().split(QLatin1Char('\n'))) {
        // Whitespace is stripped only for this test: a line "  ok " is kept with its blanks, a
        // line of three blanks is dropped.
        if (!removeWhitespace(line).isEmpty())
            kept.append(line);
    }
    return kept;
}

bool CQuickReplySetWin::saveReplies()
{
    const QStringList kept = phrases();
    // Each phrase is checked before anything is stored, so one bad line leaves the stored list
    // unchanged.
    for (const QString& phrase : kept) {
        if (phrase.contains(QLatin1Char('|')))
            return false;
    }
    windowControls().chat().setQuickReply(kept);
    m_saved = true;
    return true;
}

void CQuickReplySetWin::onBtnSave()
{
    if (removeWhitespace(editText()).isEmpty()) {
        chatHooks().showMessage(this, QStringLiteral("提示"), emptyText());
        return;
    }
    if (!saveReplies()) {
        chatHooks().showMessage(this, QStringLiteral("提示"), separatorText());
        return;
    }
    close();
}

void CQuickReplySetWin::onBtnCancel()
{
    close();
}
