#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// The main-window operations that panes and windows of other folders call
// (open a conversation, start a group chat, show a card, log out...). The
// main window registers itself through setMainWinControl when it is built and
// clears the registration when it goes; until then mainWinControl() is null
// and callers say the main window is not available yet.
class IMainWinControl
{
public:
    virtual ~IMainWinControl() = default;

    // The main window itself (a parent for dialogs, its title), or null.
    virtual QWidget* mainWindow() = 0;
    // Finds the conversation in the recent list or creates it there, then
    // shows its chat window (embedded, or split out when `split`). Kind 0 is
    // a person, 1 a group. An empty id does nothing.
    virtual void openSession(const QString& id, int kind, bool split) = 0;
    // openSession with the kind given as text ("0", "1"), not split.
    virtual void openSessionByKindText(const QString& id, const QVariant& kind) = 0;
    // Runs the create-group dialog with the preset members and name start.
    virtual void createGroupChat(const QStringList& memberIds, const QString& namePrefix,
                                 QWidget* parent) = 0;
    // The same with the signed-in user preset.
    virtual void createGroupChatWithSelf() = 0;
    // Runs the add-friend dialog for the user, modally.
    virtual void showAddFriendWin(const QString& userId) = 0;
    // Shows the settings window of the group, one per group.
    virtual void showGroupSettings(const QString& groupId) = 0;
    // Shows the user's profile card.
    virtual void showPersonalDataWin(const QString& userId, QWidget* parent) = 0;
    // Shows or hides the small red dot on a navigation button (1 = address book).
    virtual void setLeftMenuRedDot(int pageId, bool visible) = 0;
    // Marks the program as quitting, closes every window, then the main window.
    virtual void closeAllWindows() = 0;
    // Asks the user, logs out and starts the login again; false when the
    // user cancelled.
    virtual bool logout() = 0;
    // Registers the system-wide screenshot or open-the-main-window key (a Qt
    // key with Qt modifier bits) in place of the one held before. "" when it
    // works; otherwise the text to show ("热键%1注册失败!"), and the old key
    // stays. Without a main window nothing can be registered.
    virtual QString setScreensHotKey(int key, int modifiers);
    virtual QString setOpenMainPanelHotKey(int key, int modifiers);
    // While a dialog captures a new combination, the program's own
    // system-wide keys are let go (suspended true) and taken again after
    // (false); calls nest. A held combination would reach its shortcut, not
    // the dialog.
    virtual void suspendGlobalHotKeys(bool suspended);
    // Shows the new-version window after a delay (0: at once).
    virtual void showNewVersionWin(int delayMs);
};

// The registered main window, or null before it exists and after it is gone.
IMainWinControl* mainWinControl();
// Registers (or, with null, clears) the main window. GUI thread only.
void setMainWinControl(IMainWinControl* control);
// The text shown when an operation needs the main window and none exists.
QString mainWinUnavailableText();
// "热键%1注册失败!" with the shortcut's text.
QString hotKeyFailureText(int key, int modifiers);
