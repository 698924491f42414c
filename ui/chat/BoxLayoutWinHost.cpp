/*
 * Routes each request for a chat or assistant window to one of two box containers and answers
 * questions about the main window. All three pointers are QPointers, so one whose object has been
 * destroyed reads as null and the request does nothing or returns false.
 */
#include "ui/chat/BoxLayoutWinHost.h"

#include "ui/kit/BoxLayout.h"

#include <QWidget>

CBoxLayoutWinHost::CBoxLayoutWinHost(CBoxLayout* chatPane, CBoxLayout* assistantPane, QWidget* mainWindow)
    : m_chat(chatPane), m_assistant(assistantPane), m_main(mainWindow)
{
}

void CBoxLayoutWinHost::setChatPane(CBoxLayout* pane)
{
    m_chat = pane;
}

void CBoxLayoutWinHost::setAssistantPane(CBoxLayout* pane)
{
    m_assistant = pane;
}

CBoxLayout* CBoxLayoutWinHost::pane(Pane which) const
{
    // Any value other than AssistantPane means the chat container.
    return which == AssistantPane ? m_assistant.data() : m_chat.data();
}

bool CBoxLayoutWinHost::hasPane(Pane which) const
{
    return pane(which) != nullptr;
}

void CBoxLayoutWinHost::embedWin(Pane which, QWidget* win)
{
    CBoxLayout* box = pane(which);
    if (!box || !win)
        return;
    // Hidden before it joins the container; showWinById and showWin are the calls that ask for it
    // to appear.
    win->hide();
    box->addWidget(win, 0);
}

bool CBoxLayoutWinHost::showWinById(Pane which, const QString& id)
{
    CBoxLayout* box = pane(which);
    return box && box->showWidgetById(id) != nullptr;
}

bool CBoxLayoutWinHost::showWin(Pane which, QWidget* win)
{
    CBoxLayout* box = pane(which);
    return box && box->showWidget(win);
}

bool CBoxLayoutWinHost::isMainWindowActive() const
{
    return m_main && m_main->isActiveWindow() && m_main->isVisible();
}

void CBoxLayoutWinHost::closeMainWindow()
{
    if (m_main)
        m_main->close();
}
