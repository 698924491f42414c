#pragma once

#include "ui/chat/MsgShowWinHost.h"

#include <QPointer>

class CBoxLayout;
class QWidget;

// The manager's host over two kit containers (they may be the same one).
// The main window's state is answered by the window given, if any.
class CBoxLayoutWinHost : public IMsgShowWinHost
{
public:
    CBoxLayoutWinHost(CBoxLayout* chatPane, CBoxLayout* assistantPane, QWidget* mainWindow = nullptr);

    void setChatPane(CBoxLayout* pane);
    void setAssistantPane(CBoxLayout* pane);
    CBoxLayout* pane(Pane which) const;

    bool hasPane(Pane which) const override;
    void embedWin(Pane which, QWidget* win) override;
    bool showWinById(Pane which, const QString& id) override;
    bool showWin(Pane which, QWidget* win) override;
    bool isMainWindowActive() const override;
    QWidget* mainWindow() const override { return m_main; }
    void closeMainWindow() override;

private:
    QPointer<CBoxLayout> m_chat;
    QPointer<CBoxLayout> m_assistant;
    QPointer<QWidget> m_main;
};
