#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CFileInfo;
class CFrame;
class CMessage;
class CRemoteDesktopSide;
class QMenu;
class QWidget;

// What the chat windows need of windows that live in other folders (the main
// window's user card, group settings, group creation, screenshot, message
// manager, shared files) and of the desktop (taskbar flashing, modal boxes,
// file pickers). The application fills the entries at start-up; an entry
// left empty makes its action say that it is not available yet. Tests put
// recording functions in. GUI thread only.
struct ChatHooks
{
    // The profile card of a user.
    std::function<void(const QString& userId)> showPersonalDataWin;
    // Finds or makes the single settings window of a group and shows it; the
    // window (a CFrame that signals winClose(QWidget*)) or null.
    std::function<QWidget*(const QString& groupId)> showGroupSettings;
    // Starts making a group with preset members and a name seed.
    std::function<void(const QStringList& members, const QString& nameSeed, QWidget* from)> createGroupChat;
    // Takes a screenshot for the window; hideWindow is hidden meanwhile.
    std::function<void(QWidget* window, bool hideWindow)> catchScreen;
    // The message manager opened from a chat window, on the conversation.
    std::function<void(const QString& sessionId, int kind, QWidget* from)> showMessageHistory;
    // The shared files of a group, as a window of its own or to embed in
    // the group's chat window; null when the files windows are absent.
    std::function<QWidget*(const QString& groupId, const QString& groupName, bool ownWindow)> makeGroupShareWin;
    // The file transfers of a one-to-one conversation, a side column of its
    // chat window that shows itself while it has rows; and a row for a file
    // the window has just started sending.
    std::function<QWidget*(const QString& sessionId, QWidget* parent)> makeTransferSide;
    std::function<void(QWidget* side, const CFileInfo& record)> addTransferRow;
    // The remote-desktop side of a one-to-one chat window (the extensions'
    // real-time panel); the window's own CRemoteDesktopBar when empty.
    std::function<CRemoteDesktopSide*(const QString& sessionId, QWidget* parent)> makeRemoteDesktopSide;
    // Opens the picture browser on a picture message.
    std::function<void(const CMessage& message)> showPhotoBrowser;
    // Plays a video message in the single player window.
    std::function<void(const CMessage& message)> showVideoPlayer;

    // The desktop's attention request for a window, and its end.
    std::function<void(QWidget* window)> flashWindow;
    std::function<void(QWidget* window)> stopFlashWindow;
    // A modal message box with OK only.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> showMessage;
    // Runs a context menu at the mouse and returns when it has closed.
    std::function<void(QMenu* menu)> runMenu;
    // A modal question with OK and Cancel; true for OK.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    // Runs a small window modally (quick replies and their settings).
    std::function<void(CFrame* window)> execWindow;
    // Existing files picked by the person; empty when cancelled.
    std::function<QStringList(QWidget* parent, const QString& caption, const QString& filter)> pickFiles;
    // Where to save a copy: the chosen path or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggestion)> saveFileAs;
    // Opens a checked http(s) address in the browser.
    std::function<bool(const QString& url)> openUrl;
};

// The process-wide hooks; the desktop entries are filled with working
// defaults, the window entries are empty until the application sets them.
ChatHooks& chatHooks();
// Puts the defaults back (tests).
void resetChatHooks();
// The text shown when a hook is missing.
QString chatNotAvailableText();
