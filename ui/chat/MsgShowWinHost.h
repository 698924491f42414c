#pragma once

#include <QString>

class CMsgShowWin;
class QWidget;

// What the conversation-window manager needs of the main window: its
// conversation pane, where chat windows and the work assistant are embedded,
// and a few facts about the main window itself. The main window implements
// it and hands it to the manager at start-up; CBoxLayoutWinHost serves any
// pair of CBoxLayout containers (tests, a pane built of kit containers).
class IMsgShowWinHost
{
public:
    // The two places a window can be embedded in; the pane may use one
    // widget for both.
    enum Pane : int {
        ChatPane = 0,
        AssistantPane = 1,
    };

    virtual ~IMsgShowWinHost() = default;

    // True when the pane exists and can take windows.
    virtual bool hasPane(Pane pane) const = 0;
    // Adds the window to the pane as a hidden child (stretch 0).
    virtual void embedWin(Pane pane, QWidget* win) = 0;
    // Shows the pane's children whose "id" property equals id and hides the
    // others ("logo" is the pane's empty-state placeholder); false when no
    // child has the id.
    virtual bool showWinById(Pane pane, const QString& id) = 0;
    // Shows the one child and hides the others; false for a foreign widget.
    virtual bool showWin(Pane pane, QWidget* win) = 0;
    // The main window is the active window.
    virtual bool isMainWindowActive() const = 0;
    // The main window itself (pop-ups of a conversation watch it); may be null.
    virtual QWidget* mainWindow() const { return nullptr; }
    // The person pressed Esc in an embedded conversation window.
    virtual void closeMainWindow() = 0;
    // Called after a conversation was shown embedded (id, kind, window), or
    // with an empty id, kind 4 and a null window when the pane's shown
    // conversation left for a window of its own.
    virtual void onSessionShown(const QString& id, int kind, CMsgShowWin* win)
    {
        (void)id;
        (void)kind;
        (void)win;
    }
};
