#pragma once

#include "ui/chat/FaceManager.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UserMenuHost.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QTranslator>

#include <functional>
#include <memory>

class CZUApplication;
class QWidget;
class QWidget;

// Decodes a downloaded picture and stores it again (source, target).
using PictureRecoder = bool (*)(const QString& sourcePath, const QString& targetPath);

// What the shell needs of the process's core beyond the window-facing
// controls: building it, and handing it the re-encoder of downloaded
// pictures, which lives on the GUI side with the image code.
struct ShellCoreHooks
{
    std::function<bool()> init;      // builds the core once; false when it failed
    std::function<void(PictureRecoder)> setPictureRecoder;
};

// The process-wide services of the shell, created by initApplication and
// freed by the teardown.
struct ShellServices
{
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<CSkinManager> skins;
    // The owner of every conversation window; the main window hosts them.
    std::unique_ptr<CMsgShowWinManager> windows;
    // The avatar registry of every window; pictures come from the core.
    std::unique_ptr<CHeadWidgetManagerEx> heads;
    // The emoticon table the chat windows and the conversation list use.
    std::unique_ptr<CFaceManager> faces;
    // What the user context menu (CUserMenu) asks: the core for who is who,
    // the main window for the card, the add-friend dialog and the chat.
    std::unique_ptr<IUserMenuHost> userMenuHost;
};

// The user context menu's host of the running program.
class CShellUserMenuHost : public CUserMenuCoreHost
{
public:
    void showPersonalDataWin(const QString& userId) override;
    void showAddFriendWin(const QString& userId) override;
    void openSession(const QString& userId, int kind, bool split) override;
};

// From the moment the login window closes on a login that succeeded until
// the main window has been built (and resumes the bus), the window bus holds
// its records: what follows the login is the main window's (a refused
// update package, a tip, counters), and the closing login window would be
// their only receiver.
class CBaseLoginWnd;
void holdNotificationsOnceLoggedIn(CBaseLoginWnd* login);
// Once the window's first frame is drawn (never before: the loader is busy
// with the window's own libraries until then), the login is asked to ready
// its first steps while the user types; once.
void prepareLoginOnceDrawn(QWidget* login);

// Once the login window's first frame is drawn (never before: it must not
// come later for it), the main window is built ahead while the user types
// and the server answers; once.
class CMainWinAhead;
void buildMainWindowOnceDrawn(QWidget* login, CMainWinAhead* ahead);

// Deletes a window that is done with (the login window once logged in) in
// the turn after the watched window's first paint, or after the watched
// window went away without one, so its deletion is not on that frame's road.
// The pointer turns null once it is deleted; whoever ends the stage before
// then deletes it.
QPointer<QWidget> deleteAfterFirstFrame(std::unique_ptr<QWidget> doomed, QWidget* watched);

// How the start-up loop ended.
enum class ShellLoopEnd
{
    HandedOff,   // a running instance took this start
    NotAnswered, // a running instance holds the channel but did not answer
    LoginClosed, // the login window closed without a login
    MainStageEnded,
};

// Registers the shell's pictures and the toolkit's translation (static
// libraries do not register their resources by themselves).
void initShellResources();

// The translation of the toolkit's own texts (standard dialogs, edit menus).
extern const char* const kQtTranslationResource; // "://qt_zh_CN.qm"

// The toolkit speaks Chinese whatever the session's locale: the translation
// of its own texts is loaded into translator and installed (false when it
// could not be loaded), and dates, day and month names (the calendar, the
// file dialogs) follow the Chinese locale.
bool installChineseToolkit(QTranslator& translator);

// One-time start of the shell: the toolkit's Chinese texts, the core, the
// skin, the default avatars, the user context menu, the product names, the picture re-encoder of
// downloads and the temporary folder (cleared only by a first instance: a
// later start must not delete what a running client still uses).
bool initApplication(CZUApplication& app, ShellServices& services, const ShellCoreHooks& core);

// What the start-up loop calls on its way, each when given.
struct ShellLoopHooks
{
    // In the turn after the main window's first frame: once, not on that
    // frame's road.
    std::function<void()> mainWindowDrawn;
};

// The login stage, then the main stage. Returns with the last window still
// alive in lastWindow, so that the workers stop before any window goes.
ShellLoopEnd runApplicationLoop(CZUApplication& app, std::unique_ptr<QWidget>& lastWindow,
    const ShellLoopHooks& hooks = {});

// Quits the way the user quits, without asking (a signal that asks the
// program to end, at log-out): in the main stage as the main menu's "退出"
// does, in the login stage by closing the login window; the loop then ends
// and the teardown runs.
void quitOnRequest(CZUApplication& app);

// The end of the program, in this order: the workers stop delivering, the
// last window goes, the duplicate-login marker is freed, then the skin
// manager and the other shell services (a window may still write as it
// goes), then the account's database is closed, its log written into the
// file. The application object goes last, with main's stack.
struct ShellTeardownSteps
{
    std::function<void()> stopCore;
    std::function<void()> deleteLastWindow;
    std::function<void()> clearLoginGuard;
    std::function<void()> deleteSkinManager;
    std::function<void()> closeStore;
    std::function<void()> deleteTranslator;
};
void runTeardown(const ShellTeardownSteps& steps);

// Decodes a downloaded picture and stores it again at quality 60 in the
// format its name's suffix gives.
bool recodeDownloadedPicture(const QString& sourcePath, const QString& targetPath);
