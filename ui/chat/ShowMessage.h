#pragma once

#include "model/Session.h"
#include "network/http/TransferObserver.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

class CMessage;
class CSessionItem;
class CSessionOnlineFileItem;
class CSessionRichItem;
class CSessionTimeItem;
class CSessionView;
class CSessionTextItem;
class CFileTransferPanel;
class IChatRowControl;

// Transfer states as the controller reports them.
enum TransferState : int {
    TransferDone = 0,
    TransferFailed = 1,
    TransferRunning = 2,
    TransferNone = 3,
};

// Turns the messages of one conversation into rows of its message view:
// picks the row by attachment kind, puts time rows between groups, keeps
// rows in step with later changes and follows the conversation's transfers.
class CShowMessage : public CTransferObserver
{
    Q_DECLARE_TR_FUNCTIONS(CShowMessage)

public:
    // Without a control the rows ask the controller's window-facing controls.
    explicit CShowMessage(IChatRowControl* control = nullptr);
    virtual ~CShowMessage();

    void init(CSessionView* view, const CSession& session);
    // The chat window's transfer list (none for the work assistant).
    void setTransferPanel(CFileTransferPanel* panel) { m_transferPanel = panel; }
    CFileTransferPanel* transferPanel() const { return m_transferPanel; }
    CSessionView* view() const { return m_view; }
    const CSession& session() const { return m_session; }
    QString sessionId() const;

    // The message's row (the one shown already, when there is one); at the
    // end it scrolls there, or counts in the new-message tip while the
    // person reads further up.
    CSessionItem* createItem(const CMessage& message, bool atEnd);
    // Messages, oldest first, put at the end in one go: the view is laid out
    // and scrolled once for all of them, not once a row; received texts'
    // rows make their widgets once placed or asked for. The rows put in.
    int appendItems(const std::vector<const CMessage*>& messages);
    // At the end; the view goes to its end when the event loop turns again,
    // once for every row that came meanwhile (a burst the notification bus
    // delivers in one go), not once a row. While the person reads further
    // up, a received row counts in the new-message tip instead. A received
    // text's row makes its widget only once it is placed or asked for
    // (CSessionView::addDeferredRow). Whether a row was put in.
    bool appendScrollingSoon(const CMessage& message);
    // Every message row goes but those in `keep` (taken out to be put back);
    // the see-more row stays.
    void clearRows(const QSet<CSessionItem*>& keep = {});
    // A row of the view as it is to be laid out again: one shown already,
    // kept with its widget and whatever it shows live (a transfer's
    // progress, a message being sent), or a message to make a row for.
    struct ViewRow {
        CSessionItem* kept = nullptr;
        const CMessage* message = nullptr;
    };
    // Lays the view out again with these rows, top to bottom, time rows
    // between them as when added one by one; rows shown before and not kept
    // go. Nothing is scrolled. Received texts' rows make their widgets once
    // placed or asked for.
    void arrangeRows(const std::vector<ViewRow>& rows);
    // Lets the oldest message rows go (with the time rows among them) until
    // `keep` are left; a page put on top later is headed against the oldest
    // row kept. That row's message id, or empty when nothing went.
    QString dropOldestRows(int keep);
    CSessionTimeItem* addTimeItem(const CMessage& message, bool atEnd, bool force);
    CSessionItem* refreshItem(const CMessage& message);
    void refreshItemById(const QString& id);
    bool getMessage(CMessage& out, const QString& id);
    // The message goes from the store for good, its row from the view.
    bool deleteItem(CSessionItem* item);
    bool deleteItemById(const QString& id);
    // The row goes from the view only; the stored message stays (a failed
    // message about to be sent again under its id). False when not shown.
    bool dropItemById(const QString& id);
    void renameItem(const QString& oldId, const QString& newId);
    void forceToEnd();
    void forceToTop();
    void setLoadState(int state);
    int loadState() const;
    void setSeeMoreState(int state);
    int seeMoreState() const;

    // Transfer reports, delivered on the GUI thread.
    void onProgress(const std::wstring& id, int percent) override;
    void onFinished(const std::wstring& id, int status) override;

    qint64 topTime() const { return m_topTime; }
    qint64 bottomTime() const { return m_bottomTime; }

    CSessionItem* createPromptItem(const CMessage& message, bool atEnd);
    CSessionItem* createTextItem(const CMessage& message, bool atEnd);
    CSessionItem* createUnsupportedItem(const CMessage& message, bool atEnd);
    CSessionItem* createImageItem(const CMessage& message, bool atEnd);
    CSessionItem* createPositionItem(const CMessage& message, bool atEnd);
    CSessionItem* createFileItem(const CMessage& message, bool atEnd);
    CSessionItem* createRichLinkItem(const CMessage& message, bool atEnd);
    CSessionItem* createVideoItem(const CMessage& message, bool atEnd);
    CSessionItem* createShakeItem(const CMessage& message, bool atEnd);
    CSessionItem* createRecallItem(const CMessage& message, bool atEnd);
    CSessionItem* createRemoteControlItem(const CMessage& message, bool atEnd);

    void fillImageItem(const CMessage& message, CSessionItem* row = nullptr);
    void fillPositionItem(const CMessage& message, CSessionItem* row = nullptr);
    void fillVideoItem(const CMessage& message, CSessionItem* row = nullptr);
    void fillFileItem(const CMessage& message, CSessionItem* row = nullptr);

    // The text of a remote-assistance tip; empty for unknown actions.
    static QString remoteControlText(int action, bool own);

private:
    void dropItem(CSessionItem* item);
    // What a received file's row says when its download ended with status.
    static QString receivedFileFailureText(int status);

    // createItem without scrolling; made tells whether a row was put in.
    // With defer, a received text's row at the end is put in with its widget
    // made only once it is placed or asked for (null is returned for it).
    CSessionItem* placeItem(const CMessage& message, bool atEnd, bool* made, bool defer = false);
    // A received text's row at the end, its widget made when wanted.
    void addDeferredTextRow(const CMessage& message);
    // The html a text's row shows, and whether the text was cut to its start.
    static QString shownTextHtml(const CMessage& message, bool* cut);
    // Whether a row that arrives while the person reads further up only
    // counts in the new-message tip (received messages other than prompts).
    static bool showsTipWhenAbove(const CMessage& message);
    QWidget* rowParent() const;
    QString ownerUserId(const CMessage& message) const;
    // The time of the lowest time row of the view, 0 without one.
    qint64 lastHeadingTime() const;
    void fillItemHeader(CSessionRichItem* row, const CMessage& message, bool burnFlag = true);
    void applySendState(CSessionRichItem* row, int status);
    // A text row's send state: own messages follow their status, received ones keep none.
    void applyTextState(CSessionTextItem* row, const CMessage& message);

    // Rows stand in the order the store gives their messages: by the time
    // the server gave them, then in the order they were stored, which is
    // the order they came to the end of this view. An own message still
    // being sent has no server time yet: it stays at the end until answered.
    //
    // Moves the message row at `at` to its place; the time rows from the
    // first row that moved down are laid out again, also when `retime`
    // though nothing moved (its time changed). Whether the row moved.
    bool settleRow(int at, bool retime);
    // Settles the row just put at the end for the message.
    void settleLast(const CMessage& message);
    // Whether the message row at `at` belongs above the one at `other`.
    bool goesBefore(int at, int other) const;
    bool isSendingRow(int at) const;
    // The time rows from the row at `at` down made again, as they would be
    // were those rows added at the end one by one.
    void retimeFrom(int at);

    IChatRowControl* m_control = nullptr;
    CSessionView* m_view = nullptr;
    CFileTransferPanel* m_transferPanel = nullptr;
    qint64 m_topTime = 0;
    qint64 m_bottomTime = 0;
    CSession m_session;
    // Own messages shown while being sent, by id.
    QSet<QString> m_sending;
    // When each message came to the end of the view, by id (none for rows
    // put on top: those were stored before).
    QHash<QString, quint64> m_arrival;
    quint64 m_arrivals = 0;
};
