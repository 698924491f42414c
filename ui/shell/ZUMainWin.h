#pragma once

#include "network/UIObserverManager.h"
#include "ui/chat/MsgShowWinHost.h"
#include "ui/kit/AfterRun.h"
#include "ui/shell/BaseVZUMainWin.h"
#include "ui/shell/StartCommandTarget.h"
#include "ui/shell/StartParam.h"
#include "ui/shell/panes/MainWinControl.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CApplicationWin;
class CBaseContentBox;
class CMessage;
class CMessageBox;
class CConversationBox;
class CMsgShowWinManager;
class CSession;
class CGlobalShortcut;
class QImage;
class CSoundPlayer;
class CSystemTrayIcon;
struct SearchResultEntry;

// The main window of a logged-in user: its pages, the server's navigation
// configuration, the window-wide notifications (badges, flashing, sounds,
// search results, lost login), the road that opens conversations, the tray
// and its menu, logout and quit. Other folders reach it through
// mainWinControl(); the conversation-window manager embeds chat windows in
// its conversation page through IMsgShowWinHost.
class CZUMainWin : public CBaseVZUMainWin,
                   public CUIObservable,
                   public IStartCommandTarget,
                   public IMainWinControl,
                   public IMsgShowWinHost
{
    Q_OBJECT

public:
    // Shows a message (title, text, with a Cancel button); true for OK.
    using MessagePresenter = std::function<bool(const QString& title, const QString& text, bool withCancel)>;
    // Starts a detached process (program, arguments); false when it failed.
    using ProcessLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // Built at once for the user logged in.
    explicit CZUMainWin(QWidget* parent = nullptr);
    // Built ahead of the login, a part at a time: its frame now, the rest
    // with buildNextPart(). Until bindAccount() it holds and reads nothing of
    // an account, listens to no notification and is no one's main window, so
    // a login that failed may leave it for the next try.
    struct AheadOfLogin
    {
    };
    CZUMainWin(AheadOfLogin, QWidget* parent = nullptr);
    ~CZUMainWin() override;

    // Builds the next part of a window built ahead (the tool bar's groups and
    // the content area, each in a part of its own, then the conversation
    // pane, then its rows' stamp); false once all are built. Each new widget
    // is polished (styled) in the event loop's next turn, as Qt asks it to be.
    bool buildNextPart();
    // Draws a window built ahead once off the screen, a part per call (the
    // frame with its tool bar and content area, then the conversation
    // pane), so that its first frame finds their layout, styles, pictures
    // and fonts ready. It is never shown or mapped and holds nothing of an
    // account; false once every part is drawn, or once bound (the login's
    // road does not wait for it).
    bool warmNextPart();
    // Makes it the window of the user now logged in: it listens to the
    // notifications (with its conversation pane), becomes the main window
    // and the chat windows' host, takes the user's window size and the
    // server's navigation. What it shows of the account is read when it is
    // first shown. Once; a window built at once is bound by its constructor.
    void bindAccount();
    bool isBound() const { return m_bound; }
    // While the server checks the password, a window built ahead and not
    // bound shows in its hidden conversation pane the rows of the account
    // the login is expected for (CConversationBox::startPrefill): made a
    // few per call of prefillNextPart, then the pane drawn once off the
    // screen; false once done. Nothing else of the account, and nothing is
    // asked of the core or heard. bindAccount keeps the rows only for the
    // user logged in; dropPrefill removes them.
    void prefillAccount(const std::wstring& userId, std::vector<CSession> sessions);
    bool prefillNextPart();
    void dropPrefill();
    // The account whose rows the window holds; empty when none.
    const std::wstring& prefilledAccount() const { return m_prefilledAccount; }

    static void setMessagePresenter(MessagePresenter presenter);
    static void setProcessLauncher(ProcessLauncher launcher);
    // Replaces the speakers (shake true for the nudge sound); null restores them.
    static void setSoundHook(std::function<void(bool shake)> hook);

    void applyModuleConfig();
    CConversationBox* conversationBox() const { return m_conversationBox; }
    CApplicationWin* applicationWin() const { return m_appWin; }
    CSystemTrayIcon* systemTrayIcon() const { return m_systemTrayIcon; }

    // The conversation road.
    void openSession(const QString& id, int kind, bool split) override;
    void showSession(const CSession& session, bool split);
    void openSessionByKindText(const QString& id, const QVariant& kind) override;
    QString openFirstUnreadSession();
    bool isSplitScreen(int kind) const;
    void hideSessionWin(const QString& id);

    // Search.
    void onSearchResult(const std::vector<CSession*>& entities, const QString& key);
    // The search for key failed (the server refused it or did not answer):
    // the panel or pane that asked says so instead of searching on.
    void onSearchFailed(const QString& key, const QString& reason);
    void showSearchResults(const QMap<QString, QList<SearchResultEntry>>& groups, const QStringList& order,
                           const QStringList& cut = QStringList());
    // The reply to a pane's own search, as rows of the pane's search list.
    void showPaneSearchResults(CBaseContentBox* page, const std::vector<CSession*>& entities);

    // The extensions' single windows. The new-version window: at once for a
    // check the user asked for (delayMs 0; "当前已是最新版本!" when there is
    // nothing newer), or after delayMs for an update notice unless the
    // version is the one the user ignores.
    void showNewVersionWin(int delayMs) override;
    void showAboutWin();
    // The single personal settings, system settings and message manager windows.
    void showPersonalSettingsWin();
    void showSystemSettingsWin();
    void showMsgHistoryWin();
    // The main menu at the top right of the content: settings and the message manager.
    void showSystemMenu();
    // The cloud disk's windows for a start command; each empties the start
    // parameter (the command is done).
    void showAuthorizationWin(const QString& sharePath);
    void showFullTextSearchWin(const QString& folder);
    // Only video messages; the player downloads the video when needed.
    void showVideoPlayer(const CMessage& message);
    // The single picture browser, on the message's picture.
    void showPhotoBrowser(const CMessage& message);
    // The single new-message pop-up above the tray icon, filled afresh.
    void showNewMsgPreview();
    bool isMouseOverTrayIcon() const;
    // The delay of the prompt after an update notice (10000 ms; tests shorten it).
    static void setUpdatePromptDelay(int ms);

    // Logout and quit.
    bool confirmExit();
    bool logout() override;
    void closeAllWindows() override;

    // IMainWinControl.
    QWidget* mainWindow() override { return this; }
    void createGroupChat(const QStringList& memberIds, const QString& namePrefix, QWidget* parent) override;
    void createGroupChatWithSelf() override;
    void showAddFriendWin(const QString& userId) override;
    void showGroupSettings(const QString& groupId) override;
    void showPersonalDataWin(const QString& userId, QWidget* parent) override;
    void setLeftMenuRedDot(int pageId, bool visible) override { CBaseVZUMainWin::setLeftMenuRedDot(pageId, visible); }
    // The system-wide keys: the screenshot key and the key that brings the
    // main window up. The saved ones are registered when the window is made.
    QString setScreensHotKey(int key, int modifiers) override;
    QString setOpenMainPanelHotKey(int key, int modifiers) override;
    void suspendGlobalHotKeys(bool suspended) override;
    // Grabs the key (a key character and Qt modifier bits) in the shortcut:
    // "" on success, else "热键<key text>注册失败!". A key without
    // modifiers, no shortcut or a key the desktop refuses fails; the
    // shortcut then holds no key.
    static QString registerHotKey(int key, int modifiers, CGlobalShortcut* shortcut);

    // The screenshot. The capture asks the person to mark a part of the
    // screen and answers its picture, a null image when they cancel; it
    // never touches the clipboard.
    using ScreenCapture = std::function<QImage(QWidget* parent)>;
    // Replaces the capture window (CGrabForm; tests); null restores it.
    static void setScreenCapture(ScreenCapture capture);
    // chatWin: the chat window whose editor gets the picture, or null.
    // hideWin: the window hidden while capturing when the user's setting
    // asks for it (null: chatWin's top-level window, else the main window).
    // The picture is saved as "ZU_CatchTempPic.jpg" in a new private folder
    // under the user's temporary folder and put on the clipboard. Answers
    // its path; "" when nothing was saved or a screenshot already runs.
    QString catchScreen(QWidget* chatWin, QWidget* hideWin);

    // IMsgShowWinHost.
    bool hasPane(Pane pane) const override;
    void embedWin(Pane pane, QWidget* win) override;
    bool showWinById(Pane pane, const QString& id) override;
    bool showWin(Pane pane, QWidget* win) override;
    bool isMainWindowActive() const override;
    // The same window for the conversations' pop-ups (the mention picker
    // closes when the main window is clicked or hidden).
    QWidget* mainWindow() const override { return const_cast<CZUMainWin*>(this); }
    void closeMainWindow() override;

    // The cloud disk's network location (with the support switch
    // windowsShare). The local folder that stands for it; "" when the cloud
    // disk's name cannot be a location.
    QString networkShortcutPath() const;
    // Opens the location in the file manager. Unless forced, only for a
    // start command (which is then done). While the folder does not exist
    // yet, tries again every 100 ms, 101 times at most.
    void openShareDisk(bool force);
    // The tray menu's "企业微盘": opens the location as openShareDisk(true)
    // does, and tells the user when it cannot be opened.
    void openShareDiskAsked();
    // Removes the location of exactly the cloud disk's name.
    void deleteNetworkLocation();
    // The pause between two tries of openShareDisk (100 ms; tests shorten it).
    static void setShareDiskRetryInterval(int ms);

    void dealStartCommand(const StartParam& param) override;
    const StartParam& startParam() const { return m_startParam; }
    bool isBanMainWinMode() const;
    void setBanMainWinMode(bool on);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    // The screenshot key: for the chat window that has the input focus.
    void onCatchScreen();
    void onOpenMainWin();
    void onSearchKeyChanged(const QString& key);
    void onMouseInTrayIcon(bool inside);
    void onAddFriend(const QString& userId);
    void onRestart();
    void onTimerShowNewVersionWin();

    void onAboutTrayMenuClicked() override;
    void onModefyPsdTrayMenuClicked() override;
    void onQuitTrayMenuClicked() override;
    void onMyHeadBtnClicked(const QString& id) override;
    bool onLeftMenuButtonClicked(int id) override;
    void onSysConfigBtnClicked(bool checked) override;
    void onTrayIconActive(QSystemTrayIcon::ActivationReason reason) override;
    void onMsgManagerBtnClicked() override;
    void onSysMenuBtnClicked() override;
    void onMainWinSearchKeyChanged(const QString& text) override;
    void onSearchItemClicked(const QString& id, const QVariant& params) override;
    void onSearchItemContextMenu() override;
    void onAddGroupBtnClicked() override;

protected:
    void onFirstShow() override;
    void preparePage(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page of recent conversations, hidden until the first show; it
    // listens from the binding on.
    void makeConversationBox();
    // What the first frame shows of the account (avatar, badges, red dots).
    void showAccountAtFirstShow();
    // The tray icon, the system-wide keys, the tray menu's entries for the
    // account, the requests for the applications and the work circle and a
    // pending update's offer: in the turn after the first frame (or after
    // the window went away without one).
    void setUpAfterFirstFrame();
    // The pages out of sight at the first show (address book, work
    // assistant, applications) are made after the window's first frame, or
    // when one is first asked for, whichever comes first. Until then the
    // window keeps every notification it takes, and hands them, in order, to
    // the receivers the pages bring once they are made.
    void buildHiddenPanes();
    void buildHiddenPanesSoon();
    struct HeldNotice
    {
        int module = 0;
        int subCode = 0;
        std::wstring text;
        std::wstring text2;
        std::shared_ptr<CDataBase> payload;
    };
    bool showMessage(const QString& title, const QString& text, bool withCancel);
    // A server's notice in a box of its own: returns at once, so the window
    // keeps taking its notifications while the box is open; `closed` runs
    // once the user has closed it.
    CMessageBox* showNoticeBox(const QString& title, const QString& text, std::function<void()> closed = {});
    // Whether a box with that title and text is shown.
    static bool noticeShown(const QString& title, const QString& text);
    void flashWindow();
    void clearStoredLogin();
    // A run of notifications the bus delivers in one go changes the unread
    // badge and rings once, when the run has been delivered, not once a
    // record.
    void settle();

    bool m_bound = false;
    std::wstring m_prefilledAccount;
    bool m_prefillDrawn = false;
    int m_partsBuilt = 0;
    int m_partsWarmed = 0;
    CConversationBox* m_conversationBox = nullptr;
    CApplicationWin* m_appWin = nullptr;
    CSystemTrayIcon* m_systemTrayIcon = nullptr;
    std::unique_ptr<CGlobalShortcut> m_screensHotKey;
    std::unique_ptr<CGlobalShortcut> m_mainPanelHotKey;
    std::unique_ptr<CSoundPlayer> m_soundPlayer;
    std::unique_ptr<CMsgShowWinManager> m_ownManager;
    StartParam m_startParam;
    // The held system-wide keys while suspended (how deep), to take again.
    int m_hotKeysSuspended = 0;
    std::pair<int, int> m_suspendedScreensKey;
    std::pair<int, int> m_suspendedMainPanelKey;
    // The lost login's box while it waits to be closed: one box, one logout.
    QPointer<CMessageBox> m_loginLostBox;
    CAfterRun m_settleAfterRun{this, [this] { settle(); }};
    bool m_panesDue = false;
    bool m_panesBuildPosted = false;
    bool m_setUpDue = false;
    bool m_setUpPosted = false;
    std::optional<int> m_loginNoticeForTray;
    std::vector<HeldNotice> m_heldForPanes;
    // The badge is due, with the conversation the latest change was of.
    bool m_unreadDue = false;
    QString m_unreadChangedId;
    enum class Ring { None, Message, Shake };
    Ring m_ringDue = Ring::None;

    void tellShareDiskFailure(const QString& text);
};
