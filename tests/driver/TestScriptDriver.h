#pragma once

#include <QFile>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class CSessionWin;
class CZUMainWin;

// A test-only driver of the running program, used by the end-to-end tests:
// it is linked only into their copy of the program (tests/e2e), never into
// the program itself, and exists only when the environment variable
// VELTA_TEST_SCRIPT names a file of this user's that nobody else may write.
// It follows that file as lines are appended
// to it and works each line like a person at the windows would (open a
// conversation, type, pick an emoticon, press send, pick a picture), then
// appends "ok N" or "error N <why>" for line N to the file "<script>.out".
// A line waits, without an answer, until the main window exists.
//
//   waitmain                  the main window is shown
//   open <id> <kind> [split]  opens the conversation (kind 0 one person, 1 group)
//                             in the main window, or as a window of its own
//   text <words>              types the words into the open conversation's editor
//   face <key>                picks the emoticon, e.g. [微笑]
//   send                      presses the send button
//   image <path>              the picture button, picking this file
//   insertimage <path>        puts the picture into the editor at the cursor (sent
//                             with the rest of the editor by the next send)
//   file <path>               the file button, picking this file
//   receive <message id>      the receive button of that file message
//   tab <n>                   the chat window's tab n (1 the group's files)
//   groupshare                the group chat window's share button
//   shareupload <path>        the file dropped on the group's shared-files window
//                             (the window of the share button, else the file tab)
//   sharedownload <name>      the download button of that window's row of that file
//   sharetext <file>          the rows of that window, one "share: id | name | state" each
//   shareshot <png>           a picture of that window
//   page <n>                  shows the main window's page n (1 the address book)
//   entry <key>               clicks the address book's entry, e.g. CorpAddBook
//   booktext <file>           the rows the page's shown trees list, one "tree: <text>" each,
//                             and those of its shown flat lists, "list: <text>" each
//   shot <png>                a picture of the main window
//   screenpage <png>          the display's own pixels where the main window's
//                             current page is (web pages drawn by GL included)
//   shotchat <png>            a picture of the open conversation's window
//   chattext <file>           the texts and pictures the open conversation shows, its
//                             prompt lines ("line: "), the tip along its bottom while it
//                             shows ("tip: ") and what its editor holds ("editor: ")
//   history <row id>          opens the message manager and that row of its tree
//                             (0 the organisation, 1 the groups, 2 the friends)
//   historytext <file>        the rows its tree lists, one "tree: <text>" each
//   historyshot <png>         a picture of the message manager
//   boxtext <file>            every shown message box, one "box: <title> | <text>"
//                             line each, or nothing (also before the main window exists)
//   boxshot <png> [words]     a picture of the shown message box whose title or text
//                             holds the words; without words, of the only one shown
//                             (the path ends at ".png" and may hold spaces)
//   boxok [words]             presses that box's OK button
//                             (several boxes shown and no words: an error naming them)
//   quit                      quits the program as the tray menu does
//
// The tour of the windows. <class> is a window class (CSessionWin,
// CGroupSettingsBox...), "main" the main window, "chat" the open conversation's
// window; a button is named by its object name or its text. What a click
// opens runs after the line has been answered, so a modal dialog it opens
// leaves the driver working.
//   waitwin <class> <png>     waits (a minute at most) for a shown window of the class and
//                             checks it: wholly on its screen and with a title; writes
//                             the picture of that part of the screen
//   waitwin CMessageBox <png> [words]  the same for the shown message box whose title
//                             or text holds the words (also before the main window
//                             exists); several such boxes shown: an error naming them
//   nobadtext                 no shown window, menu or tip says "该功能暂不可用" or "尚不可用"
//   click <class> <button>    clicks the shown button of that window
//   waitbutton <class> <text> waits (a minute at most) for a shown button with the text
//   invoke <class> <slot> [arg] calls the window's slot (one argument: true/false, a
//                             number or a word), as its own button or key would
//   closewin <class>          closes the shown windows of the class
//   gonewin <class>           waits (a minute at most) until no window of the class is shown
//   listtext <file>           the conversation list's rows, one
//                             "row: <id> | <name> | <last text> | <unread>" each
//   badgetext <file>          the main window's unread badge, "badge: <count> | <shown|hidden>"
//   search <key>              types the key into the main window's search bar
//   clicktree <id>            clicks that row of a tree of the current page (a
//                             department opens; waits a minute at most for it)
//   contextmenu search <n>    right-clicks row n of the main window's search results
//                             (waits a minute at most for it)
//   contextmenu session <id>  right-clicks that row of the conversation list
//   contextmenu member <id>   right-clicks that member of the open group chat window
//   contextmenu share <name>  right-clicks that file of the open group's shared files
//   contextmenu message <id>  right-clicks that message of the open conversation (its bubble)
//   menu <text>               picks the entry of the open menu (waits a minute at most;
//                             also before the main window exists)
//   menutext <file>           the open menu's entries, one a line, and closes it
//                             (waits a minute at most for a menu)
//   openpicture               clicks the newest picture of the open conversation
//   acceptfriend              the first "接受" button of the friend requests shown
//                             (waits a minute at most for one)
//   rowstext <class> <file>   the window's shown labels, "label: <text>", the shown
//                             rows of its lists, "row: <id> | <text>", its shown buttons,
//                             "button: <text>" (" (disabled)" after it), and its shown
//                             edits that cannot be changed, "readonly: <text>"
//   searchtext <file>         the shown rows of the main window's search results,
//                             "row: <id> | <text>"
//   searchtips <file>         the tooltips of those rows, each asked for as the
//                             pointer resting on the row asks, "tip: <id> | <text>"
//                             (the tooltip's lines joined by " / ")
//   typein <class> <text>     types the text into the window's shown search bar
//   settext <class> <name> <text>  types the text over that of the window's shown,
//                             editable field of that accessible name (its caption)
//   fieldstext <class> <file> the window's shown named fields, "field: <name> | <text>"
//   clickrow <class> <id>     clicks that shown row of a list of the window (waits a minute)
//   heads <id> <file>         every shown avatar of the id, "head: <window> <colour>"
//                             with the colour of the picture's middle
//   creategroup <name> <ids>  creates a group with those members (ids joined by ","),
//                             as the create-group dialog does once confirmed
//   disband <group id>        removes the group, as its settings do once confirmed
//   members <add|remove|admin|unadmin> <group id> <ids>  adds or removes those
//                             members or administrators (ids joined by ","), as
//                             the group settings do once confirmed
//   waitupdate <ready|refused> waits (3 min at most) until the update check's package
//                             has passed its check, or was refused
class CTestScriptDriver : public QObject
{
    Q_OBJECT

public:
    explicit CTestScriptDriver(const QString& scriptPath, QObject* parent = nullptr);

    // The script named by VELTA_TEST_SCRIPT; empty when the variable is unset.
    static QString scriptFromEnvironment();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    // False when the line must wait; otherwise error says how it failed.
    bool runLine(const QString& line, QString& error);
    CZUMainWin* mainWin() const;
    CSessionWin* currentChat() const;
    void answer(const QString& text);
    // The tour's commands; false while the line waits.
    bool runTourLine(const QString& command, const QString& rest, QString& error, bool& known);
    QWidget* windowOf(const QString& name) const;
    // Checks and pictures the window once it is drawn on the screen and
    // stays as it is; false while it waits.
    bool pictureWindow(QWidget* window, const QString& path, QString& error);
    // Counts what changes the window's picture from now on (none: stops).
    void watchWindow(QWidget* window);
    bool waited(int ms) const { return m_lineClock.isValid() && m_lineClock.elapsed() > ms; }

    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_partial;
    QStringList m_lines;
    int m_lineNo = 0;
    QString m_current;
    QFile m_out;
    QTimer m_timer;
    QElapsedTimer m_lineClock;
    // The window waitwin saw: it is pictured once settled. What changed
    // its picture since (layouts, sizes, frames drawn), as counted at the
    // last look, and how many looks in a row found it changed.
    QPointer<QWidget> m_seenWindow;
    bool m_watching = false;
    int m_windowChanges = 0;
    int m_changesLastLook = -1;
    int m_restlessLooks = 0;
    static constexpr int kRestlessLooks = 50;
    // The child whose tip tiptext waits for.
    QPointer<QWidget> m_hovered;
};
