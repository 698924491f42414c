/*
 * Fills a pop-up with the stored phrases and closes on a choice, leaving the result in two fields
 * for the opener to read.
 */
#include "ui/chat/QuickReplyWin.h"

#include "network/controller/api/IWindowControls.h"

CQuickReplyWin::CQuickReplyWin(QWidget* parent, Qt::WindowFlags flags) : CBaseQuickReplyWin(parent, flags)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setShowPosition(ShowKeepOrAtCursor);
    clearItems();
    for (const QString& phrase : windowControls().chat().getQuickReplies()) {
        if (!phrase.isEmpty())
            appendItem(phrase);
    }
}

void CQuickReplyWin::onBtnSetQuick()
{
    // Set before close(), so anything that closing triggers already sees it.
    m_setRequested = true;
    close();
}

void CQuickReplyWin::onClickItem(const QString& text)
{
    m_chosenText = text;
    close();
}
