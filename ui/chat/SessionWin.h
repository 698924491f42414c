#pragma once

#include "model/Session.h"
#include "model/SessionType.h"
#include "network/UIObserverManager.h"
#include "ui/chat/BaseSessionWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/AfterRun.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class CFileInfo;
class CGroup;
class CGroupMember;
class CMenu;
class QMenu;
class QTimer;
class CMessage;
class CSearchGroupMemberWin;
class CShowMessage;
class QImage;

// The chat window of one conversation: sends what the person typed, follows
// the conversation's notifications (new messages, acknowledgements, pages of
// history, group changes), keeps the unread count and the taskbar flashing,
// and opens the windows of the title, add, share and history buttons.
class CSessionWin : public CBaseSessionWin, public CUIObservable
{
    Q_OBJECT

public:
    static constexpr int SendTipMs = 1500;
    static constexpr int FailTipMs = 5000;
    static constexpr int BurnCountdownSeconds = 9;
    // A pulled list that would add more rows than this starts the view again
    // from its newest this many (the pull after login asks for 100 beyond
    // the unread ones).
    static constexpr int MostRowsAppendedAtOnce = 100;
    // Received messages at the end of a view read at its end: once it holds
    // more rows than this, the oldest go (see more brings them back) until
    // MostRowsAppendedAtOnce are left, so a burst costs the rows shown.
    static constexpr int MostRowsKeptLive = 2 * MostRowsAppendedAtOnce;
    // A run of at least this many received messages is a burst: once the
    // window has had none for QuietAfterBurstMs, the rows far from the
    // viewport give back their widgets and the memory the burst's rows and
    // records gave back is handed back to the system.
    static constexpr int BurstMessages = 100;
    static constexpr int QuietAfterBurstMs = 2000;

    // kind: the conversation's kind as the opener knows it, which holds
    // when the conversation is no longer in the recent list (a group that
    // went, left again on its way to this window).
    explicit CSessionWin(const QString& sessionId, int kind = SessionUnset, QWidget* parent = nullptr,
        Qt::WindowFlags flags = {});
    ~CSessionWin() override;

    const CSession& conversation() const { return m_conversation; }
    CShowMessage* messages() const { return m_messages.get(); }
    CSearchGroupMemberWin* memberPicker() const { return m_memberPicker; }
    bool hasMoreHistory() const { return m_hasMoreHistory; }
    const std::wstring& oldestMessageId() const { return m_oldestMessageId; }
    bool isFileSendBanned() const { return m_fileSendBanned; }
    // The file transfers beside a one-to-one conversation (null when none).
    QWidget* transferSide() const { return m_transferSide; }

    // ---- sending ----
    void sendEditorContent();
    void sendMessage(int kind, const QString& content, const QString& messageId = QString());
    void showQuickReplies();
    void sendFile(const QString& path);
    void sendOfflineFile(const QString& path);
    QString draftText() const override;

    // ---- life and notifications ----
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;
    void markRead(bool force);
    void onHistoryPage(const std::vector<CMessage*>* page);
    void onRecentPage(const std::vector<CMessage*>* page);
    // Counts a page (or its failure) in; true when it is one to drop.
    bool pageDropped();
    // Whether the view holds a row for the message already.
    bool isShown(const CMessage& message) const;
    void updateMembers(const CGroupMember* member);
    void onActivated() override;
    void setSplit(bool split) override;
    void onFirstShow() override;

public slots:
    void onBtnSendClicked(bool checked) override;
    void onBtnSendImageClicked(bool checked) override;
    void onBtnSendFileClicked(bool checked) override;
    void onInsertFile(const QString& path) override;
    void onBtnShakeClicked(bool checked) override;
    void onBtnCatchScreenClicked(bool checked) override;
    void onOpenCatchScreenOption(bool checked) override;
    void onCatchScreenOptionChanged(int state) override;
    void onEditLayoutHeightChanged(int height) override;
    void onSeeMore() override;
    void onTitleClicked(int button) override;
    void onTiTileCBxSChanged(int state) override;
    void onCloseGroupSet(QWidget* window);
    void onAddMemberBtnClicked(bool checked) override;
    void onBtnGroupShareClicked(bool checked) override;
    void onBtnShowHistoryClicked(bool checked) override;
    void onBtnRemoteClicked(bool checked) override;
    void onAcceptRemote() override;
    void onRefuseRemote() override;
    void onCancelRemote() override;
    void onHeadClicked(const QString& id) override;
    void onReceiveFileBtnClicked(const QString& id) override;
    // A video message opens in the player; other kinds act elsewhere.
    void onItemClicked(const QString& id) override;

    // ---- actions on a shown message ----
    void onItemContextMenu() override;
    void onActionCopy(bool checked);
    void onActionSave(bool checked);
    void onActionDel(bool checked);
    void onActionForward(bool checked);
    void onActionTurnback(bool checked);
    void onActionOpenFolder(bool checked);
    void onItemReset(const QString& id) override;
    void onItemBurnTimeOut(const QString& id) override;
    void onReeditMsg(const QString& id) override;
    // The whole text of a message whose row shows its start, read from the
    // store, in a window of its own (one per message).
    void onFullTextAsked(const QString& id) override;
    void onHeadDoubleClicked(const QString& id) override;

    // ---- the group member list ----
    void onMemberItemContexMenu() override;
    void onActionAtMember(bool checked);
    void onMemberItemDoubleClicked(const QString& id) override;

    // ---- the buttons of a file message ----
    void onOpenFileBtnClicked(const QString& id) override;
    void onOpenFileFolderBtnClicked(const QString& id) override;
    void onSaveFileBtnClicked(const QString& id) override;
    void onCancelFileBtnClicked(const QString& id) override;
    void onResendFileBtnClicked(const QString& id) override;

public:
    // ---- remote assistance ----
    // The own request's tab: waiting (the request goes out; false when a
    // remote-desktop tab was already shown and nothing was sent) or running.
    bool showOutgoingRemote(bool running);
    // The peer's request: waiting (accept, refuse) or running (cancel).
    void showIncomingRemote(bool running);
    // A tip row for one of the person's own steps; never stored or sent.
    void addRemoteControlTip(int action);
    void onRemoteNotify(int module, const std::wstring& peerId, const std::wstring& text);

    // Starts the burn-after-reading countdown of a shown message (the
    // player does when it starts a burning video).
    void startItemCountdown(const QString& messageId);
    // The thumbnail is fetched when missing; the player shows the message.
    void openVideo(const CMessage& message);
    // The position's map page in the browser.
    void openLocation(const CMessage& message);
    // The thumbnail is fetched when missing; the picture browser shows it.
    void openImage(const CMessage& message);
    // The single viewer of a received burn-after-reading text or file.
    void openBurnViewer(const CMessage& message);

    // The context menu of the view's context item with the entries that
    // apply to its message shown; null when the item is no message item.
    std::unique_ptr<CMenu> makeItemMenu();
    // The user menu of the member list's context item, with "@" and the
    // member's name for anyone but oneself; null without an item.
    std::unique_ptr<QMenu> makeMemberMenu();
    // Shows the conversation's newest stored message when it is not shown
    // yet (a message forwarded here from another window).
    void showNewestStored();
    // The kind and content to send a stored message again with.
    static void messageContent(const CMessage& message, int& kind, QString& content);

protected:
    bool onEditKeyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool isGroup() const;
    // The message rows of the view, top to bottom (no time rows).
    std::vector<CSessionItem*> messageRows() const;
    // A row of the view to be, with what orders it: its message's time,
    // then its rank (its place in the list it came with).
    struct TimedRow {
        qint64 time;
        std::size_t rank;
        CShowMessage::ViewRow row;
    };
    // Lays the view out again with these rows in that order.
    void arrangeInTimeOrder(std::vector<TimedRow>& order);
    void setupConversation(int kind);
    void showConversationAvatar();
    void setAvatarIcon(const QImage& image);
    void openGroupSettings();
    void appendMessage(const CMessage& message);
    void flash();
    void stopFlash();
    // What a run of received messages leaves to do is done once for the
    // whole run, when the bus has delivered it: the conversation marked
    // read (once), or the window flashed (once), and the oldest rows let go.
    void settleReceived();
    // A window gone quiet after a burst lets the rows far from the viewport
    // give back their widgets, and the allocator the pages freed memory lies
    // in (it keeps them for later allocations otherwise).
    void releaseBurstMemory();
    void showUnavailable();
    // The group is no longer the user's (disbanded, taken out of it, or
    // left): a line in the view says so, the member panel empties, and
    // sending is refused with a tip that keeps what was typed in the editor
    // (false when sending may go on), until the group lists the user again.
    void showGroupGone(int module);
    bool refuseWhileGroupGone();
    static bool listsCurrentUser(const CGroup& group);
    static QString goneTipText();
    void updateHotKeyTips();
    bool contextMessage(CMessage& out);
    // Asks where to save the message's attachment and copies or downloads
    // it there; the folder is remembered once that has started.
    void saveAttachmentAs(const CMessage& message);
    // The message still has its row and its stored record (not deleted or
    // recalled while a dialog was open).
    bool stillShown(const CMessage& message);
    void openAttachment(const CMessage& message, bool select);

    CSession m_conversation;
    std::unique_ptr<CShowMessage> m_messages;
    bool m_hasMoreHistory = true;
    bool m_scrollToEndOnPage = true;
    // Pages asked for and not answered yet, and how many of them were asked
    // before the view started again from a pulled backlog: those go above
    // rows they no longer join, and are dropped.
    int m_pagesAsked = 0;
    int m_pagesToDrop = 0;
    bool m_loadHistoryOnShow = true;
    std::wstring m_oldestMessageId;
    QPointer<QWidget> m_groupSettingsWin;
    CSearchGroupMemberWin* m_memberPicker = nullptr;
    bool m_fileSendBanned = false;
    QPointer<QWidget> m_transferSide;
    QString m_atMemberName;
    bool m_groupGone = false;
    CAfterRun m_settleAfterRun{this, [this] { settleReceived(); }};
    bool m_readDue = false;
    bool m_flashDue = false;
    int m_receivedSinceQuiet = 0;
    QTimer* m_quietAfterBurst = nullptr;
};

// Hands one message to the controller by kind (text, image, file, nudge,
// recall); the controller fills `message`. The refusal text, else empty.
QString sendChatMessage(CMessage& message, int kind, int sessionKind, const QString& sessionId,
                        const QString& content, bool burn);

// The save-as suggestion for a message's attachment: a plain, safe file name
// (a file's name as its sender gave it, a picture's or video's local name
// without "-"), after the last save-as folder when there is one.
QString saveAsSuggestion(const CMessage& message, const QString& lastFolder);

// A picture to send: GIF pictures as they are, others re-encoded as a JPEG
// copy of quality 100 in a new private temporary folder (removed by the
// sender once the copy is sent); the file itself when it does not decode or
// the copy cannot be written.
QString prepareImageForSending(const QString& path);
