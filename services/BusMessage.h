#pragma once

#include "model/Message.h"
#include "network/http/IZUHttpTransfer.h"
#include "network/http/LockedList.h"
#include "foundation/ThreadAnnotations.h"
#include "services/CatchUpState.h"
#include "services/DelayedCall.h"
#include "services/OutgoingOrder.h"
#include "services/ServiceBase.h"
#include "services/ShakeLimiter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CCloudFile;
class CCommunication;
class CDataList;
class CSession;
class CRecentSessionList;
class IMessageTransfers;
class IMonotonicClock;

// Chat messages: sending, receiving, read state, recall, the history pulls
// after login and when scrolling back. It is also the listener of the
// attachment transfers of the messages it sends.
class CBusMessage : public CServiceBase, public IZUHttpTransfer
{
public:
    // The page size of a history request.
    static constexpr int kHistoryPage = 10;
    // The most unread messages of a conversation a pull after login asks
    // for at once (a server's count is clamped to it).
    static constexpr int kMostUnreadAsked = 9900;
    // The page size when a gap is filled as a conversation opens.
    static constexpr int kGapPage = 500;
    // The most pages one pull goes back through before it leaves the rest
    // as a recorded gap.
    static constexpr int kMostPagesPerPull = 100;
    // A forwarded message at least this old (8 days) is uploaded again.
    static constexpr qint64 kForwardReuploadMs = 691200000;
    // Longest side of an image thumbnail.
    static constexpr int kThumbWidth = 256;
    static constexpr int kThumbHeight = 128;
    // The most pushed messages stored in one batch.
    static constexpr int kReceiveBatch = 200;
    // While pushes keep coming, the recent list they change is written at
    // most once in this time (the first change after a quiet spell at once).
    static constexpr int kRecentSaveSpacingMs = 100;
    // While pushes keep coming (a batch was stored less than
    // kRecentSaveSpacingMs ago), a push with none queued behind it waits up
    // to this long, from the first one held, for more to be stored in the
    // same transaction; another object behind them ends the wait before it
    // is handled. The first push after a quiet spell is stored at once.
    static constexpr int kReceiveGatherMs = 20;
    // A run of at least kBurstTexts pushes stored, then none for
    // kBurstQuietMs: the store lets go of the page cache the run filled.
    // The quiet comes well before the chat window trims the heap after a
    // burst (it waits 2 s after its last text), so what is let go here is
    // free by then and leaves the process with the rest.
    static constexpr int kBurstTexts = 100;
    static constexpr int kBurstQuietMs = 500;

    CBusMessage() = default;
    explicit CBusMessage(CBusinessObserverManager* bus);
    ~CBusMessage() override;

    // The connection whose side channel carries history pulls and which is
    // dropped when a pull after login fails; the transfers of attachments.
    // Neither is owned; both may be null (nothing is pulled or moved).
    void setConnection(CCommunication* connection) { m_connection = connection; }
    void setTransfers(IMessageTransfers* transfers) { m_transfers = transfers; }
    // The clock of the nudge limiter (tests); null: the steady clock.
    void setClock(const IMonotonicClock* clock) { m_shakeLimiter.setClock(clock); }
    // How long a push of a stream waits for more (kReceiveGatherMs unless
    // set; 0 stores every run of pushes as soon as nothing is queued
    // behind it). Any thread.
    void setReceiveGatherMs(int ms) { m_receiveGatherMs.store(ms); }

    // When a history pull after login fails, the connection is dropped so
    // that the next login asks again, but only after a pause: the first
    // after a failure, doubled for each failure in a row up to the longest,
    // and back to the first once a synchronisation has ended well.
    static constexpr int kFirstPullRetryMs = 1000;
    static constexpr int kLongestPullRetryMs = 60000;
    void setPullRetry(int firstMs, int longestMs)
    {
        m_firstRetryMs = firstMs;
        m_longestRetryMs = longestMs;
    }

    // ---- sending ----
    void sendText(const std::wstring& targetId, int conversationKind, const std::wstring& text, int callback,
        CMessage* message);
    void sendImage(const std::wstring& targetId, int conversationKind, const std::wstring& imagePath, int callback,
        CMessage* message);
    void sendFile(const std::wstring& targetId, int conversationKind, const std::wstring& filePath, int callback,
        CMessage* message);
    // Empty when the nudge went out, else why it did not.
    std::wstring sendShake(const std::wstring& targetId, int conversationKind, CMessage* message);
    void resendMessage(const CMessage& message);
    // Empty on success, else why the copy was not sent.
    std::wstring forwardMessage(CMessage* message, const std::wstring& targetId, int conversationKind);
    void sendFileInfoMessage(const std::wstring& targetId, int conversationKind, const CCloudFile& sharedFile);
    void sendBurnReceipt(const CMessage& message);
    // A burn-after-reading message left the store: its conversation, with
    // the newest message left, is announced with the message's id, so that
    // a window still showing it lets it go.
    static void announceBurnt(const std::wstring& conversationId, const CMessage& message);
    // Deletes a message for good; when it was the conversation's newest,
    // the conversation is announced with the one before it (as above).
    bool deleteMessage(const std::wstring& conversationId, const std::wstring& messageId);

    // ---- read state and recall ----
    // Sends "read" {id, type}, clears the conversation's unread count and
    // posts module 8 with the conversation.
    void sendRead(const std::wstring& conversationId, int conversationKind);
    // Sends "read" {id, type} alone: the server, and through it the user's
    // other devices, take the conversation as read; nothing here changes.
    void sendReadMark(const std::wstring& conversationId, int conversationKind);
    void recallMessage(const std::wstring& conversationId, int conversationKind, const std::wstring& recalledId,
        CMessage* message);

    // ---- history ----
    // A page of history older than the message (the newest page when the id
    // is empty); posts module 10. Runs on the controller's history worker.
    void loadHistory(const std::wstring& conversationId, int conversationKind, const std::wstring& fromMessageId);
    // Appends the stored page older than the message (the newest when the
    // id is empty), newest first, at most limit, to list (the caller frees
    // it); answers the first of them that may follow a gap, or null.
    const CMessage* loadLocalPage(const std::wstring& conversationId, int conversationKind,
        const std::wstring& fromMessageId, int limit, std::list<CMessage*>& list);
    // Sends "listLastContact" {fromTime}.
    void requestLastContacts(double fromTime);

    // Completes and stores one received message (pushed or pulled).
    void storeReceived(CMessage& message);

    // The pull after login and the filling of holes ask the server over the
    // side channel, each on a worker of its own: a request that hangs never
    // holds back the dispatcher, which goes on storing pushes meanwhile.
    // Ends both for good (program end, once the side channel is cancelled).
    void stopPulls();

    // Stores and announces the pushed messages held for a batch. A run of
    // pushed messages waiting on the dispatcher is stored in one batch, which
    // ends before any other object is handled; shutdown calls this once the
    // dispatcher has stopped, so nothing acknowledged stays unstored.
    void flushReceived();

    // The number of messages waiting for an acknowledgement or an upload.
    std::size_t pendingCount() { return m_pending.size(); }

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;
    // A connection began or ended: what arrives from now on may follow
    // messages that went into the lost one.
    bool onState(int kind, const QJsonObject& object) override;
    void onLater() override;

    void onImageSize(const std::wstring& taskId, int width, int height) override;
    void onText(const std::wstring& taskId, const std::wstring& text) override;
    void onFinished(const std::wstring& taskId, int status, const std::wstring& text) override;

    // The conversation entry of a message, with the stored entry's name
    // (when the message has none), unread count, disturb and pin flags.
    static void makeSession(const CMessage& message, CSession& out);
    // Puts the conversation first in the recent list and announces it.
    static void publishSession(const CSession& conversation);
    // Announces the conversation as the recent list holds it.
    static void announceSession(const CSession& conversation);

private:
    // Work that must wait until a batch is committed (notifications, the
    // downloads and file deletions it implies, settings files), in order.
    using AfterCommit = std::vector<std::function<void()>>;

    void submitMessage(CMessage& message, bool isResend);
    void queueUpload(const CMessage& message);
    // False when the request could not be queued (no send queue).
    bool sendMessageRequest(const CMessage& message);
    // Sends the pending message with that id; false when it is not pending
    // or could not be queued.
    bool sendPending(const std::wstring& id);
    void storeAndAnnounce(const CMessage& message);

    void onMessageAck(const QJsonObject& reply);
    void onRecallReply(const QJsonObject& reply);
    // What a recall asked: the message and its conversation.
    struct RecallAsked
    {
        std::wstring conversationId;
        int kind = 0;
        std::wstring recalledId;
    };
    // The recall's notice in the store and the windows, once the server
    // answered that it recalled the message (in time, or after its
    // time-out). An answer is not taken for someone else's message, nor
    // when its notice id is another stored message's.
    void applyRecall(const QJsonObject& reply, const std::wstring& envelopeId, const RecallAsked& asked);
    // A recall whose request timed out was reported failed, but the server
    // may still do it and answer late: its answer names only the notice,
    // so what it asked is kept by the request's id for as long as that
    // answer may come, on the same connection (dispatcher thread only; at
    // most kTimedOutRecalls, the oldest going first). A recall is final, so
    // a late success is applied as one in time would have been.
    void holdTimedOutRecall(const std::wstring& envelopeId, const RecallAsked& asked);
    // The held recall of that request id, forgotten here; false when none.
    bool takeTimedOutRecall(const std::wstring& envelopeId, RecallAsked& out);
    // A recall done here (answered, pulled or pushed), kept so that a
    // failure of another request for the same message (a second recall
    // asked before the first was answered, or again after its time-out) is
    // not told as the recall failing: the message is recalled. At most
    // kDoneRecalls, the oldest going first; any thread.
    void noteRecallDone(const std::wstring& conversationId, const std::wstring& recalledId);
    bool recallDone(const std::wstring& conversationId, const std::wstring& recalledId) const;
    void onMessagePush(const QJsonObject& push);
    void onReadPush(const QJsonObject& push);

    void onLoginReply(const QJsonObject& reply);
    // The reply to "ready" has no effect.
    void onReadyReply(const QJsonObject&) {}
    // Hands the list to the catch-up worker.
    void onLastContactsReply(const QJsonObject& reply);
    // The pull after login of every listed conversation, then of every
    // other conversation with a recorded gap (catch-up worker), for the
    // catch-up begun as epoch on the connection of that generation: what a
    // later connection or login began is left alone.
    void catchUp(const QJsonArray& list, std::uint64_t epoch, std::uint64_t generation, std::int64_t since)
        VELTA_EXCLUDES(m_pullMutex);
    // A conversation's unread count after the pull after login brought
    // pulledUnread unread texts, the server counting serverUnread.
    int unreadAfterPull(const std::wstring& conversationId, int pulledUnread, int serverUnread) const;
    // How a pull ended: it holds everything it was to bring, it gave up
    // before that (a page cap, a page without progress or without ids: the
    // gap it was to fill stays recorded), or it failed (error; empty when
    // cancelled by shutdown).
    struct PullResult
    {
        enum Outcome { Complete, GaveUp, Failed };
        Outcome outcome = Complete;
        std::wstring error;
        // The error is a request the server never answered (a lost side
        // channel, a stalled server), not a refusal.
        bool unanswered = false;
        bool complete() const { return outcome == Complete; }
        static PullResult failed(std::wstring why, bool unanswered = false)
        {
            return PullResult{Failed, std::move(why), unanswered};
        }
    };
    // The pull after login of one conversation from resume (added: whether
    // it stored any message; cancelled: ended by shutdown).
    PullResult syncConversation(CSession& conversation, const CCatchUpState::Resume& resume, int limit, bool& added,
        bool& cancelled);
    // The stored name of a person's or group's conversation (empty when
    // neither is stored).
    std::wstring conversationName(const std::wstring& conversationId, int conversationKind);
    // Tells the user that a conversation's messages could not be pulled,
    // by its name where one is stored.
    void tellPullFailed(const std::wstring& conversationId, int conversationKind, const std::wstring& error);
    // A pull after login failed: tells the user (once for failures in a row)
    // and drops the connection of that generation after the pause.
    void retryLastContactsLater(const std::wstring& conversationId, int conversationKind, const std::wstring& error,
        std::uint64_t generation) VELTA_REQUIRES(m_pullMutex);
    std::wstring syncHistory(CSession& conversation, const std::wstring& fromId, const std::wstring& toId,
        int limit, CDataList& list, bool* added = nullptr);
    // Pulls pages of the messages after fromId (all when empty) and before
    // the message before (the newest when empty), each page below the last,
    // until one comes back empty (without fromId: until limit messages, and
    // with a floorTime of 0 or more, filling a hole, also until a page ends
    // below that time). A pull that gives up early leaves the gap mark of a
    // hole it was filling where it stopped; one from the newest message that
    // reaches its floor (or fromId) clears the hole marks above it.
    // countBelowFloor: only the messages older than floorTime count towards
    // limit (the history below a gap where the stored history begins).
    PullResult pullBetween(CSession& conversation, const std::wstring& fromId, std::wstring before, int limit,
        CDataList& list, bool* added, std::int64_t floorTime = -1, bool countBelowFloor = false);
    // What one pulled page held: its elements, the id of the oldest, the
    // message it left marked as following a gap (the oldest stored, which a
    // notice below it may make differ from the oldest), and how many
    // messages the pull had not met before.
    struct PulledPage
    {
        int elements = 0;
        std::wstring oldestId;
        std::wstring markedId;
        int fresh = 0;
        // The time of the oldest element.
        std::int64_t oldestTime = 0;
        // No answer came (time-out, lost side channel): unlike a refusal,
        // every further request is likely to wait as long.
        bool unanswered = false;
    };
    // Pulls and stores one page. The oldest message of the page keeps a gap
    // mark unless it was held without one before or (shortPageEnds) the
    // page is shorter than asked; held as following a hole, it keeps that
    // mark. seen: the ids of this pull so far.
    std::wstring pullPage(CSession& conversation, const std::wstring& fromId, const std::wstring& toId, int limit,
        bool shortPageEnds, CDataList& list, bool* added, PulledPage& page, std::set<std::wstring>* seen);
    // ---- holes (see CCatchUpState) ----
    // Pulls the conversation from below its hole; true when filled.
    // unanswered: the pull went unanswered.
    bool fillHole(const std::wstring& conversationId, int conversationKind, bool* unanswered = nullptr);
    // Fills every hole (hole-fill worker).
    void fillHoles();
    // Has the hole-fill worker fill every hole (once a batch was stored
    // again, and once caught up).
    void scheduleHoleFill();
    QJsonObject requestHistoryPage(const std::wstring& conversationId, int conversationKind,
        const std::wstring& fromId, const std::wstring& toId, int limit);
    // stored: cleared when the store refused a write the notice needed.
    bool handleBusinessNotice(const QJsonObject& element, AfterCommit& after, bool& stored);
    bool handleBurnReceipt(const CMessage& message, CDataList& list, AfterCommit& after);
    // Deletes a message's row together with the local files of its
    // attachment (with after: the files once the batch is committed).
    void deleteWithFiles(const std::wstring& conversationId, const CMessage& message, AfterCommit* after = nullptr);
    // storeReceived inside a batch: the download it starts waits in after.
    // False when the store refused a write the message needed.
    // With storedBefore false the caller has found no row of the message
    // stored (nothing of it to keep).
    bool storeReceived(CMessage& message, AfterCommit* after, bool storedBefore = true);
    // Our acknowledged message whose row kept its local id (writing the
    // server's id failed) is remembered; when the server brings it back,
    // pushed or pulled, that row takes the server's id first, so the
    // server's copy replaces it instead of being stored beside it. With
    // after the message is forgotten once the batch is committed.
    void adoptUnrenamedRow(CDataCenter& data, const CMessage& message, AfterCommit* after);
    // Whether the object the dispatcher offers next is a pushed message.
    bool nextIsMessagePush() const;
    // The held pushes wait for more (the dispatcher calls onLater once the
    // gather time is up or another object comes); false when they are to be
    // stored now.
    bool gatherMore();
    size_t receivedHeld();
    // The recent list's saves are held from a batch of pushes on; they are
    // released (the list written) at once when the last release is
    // kRecentSaveSpacingMs old, else by the dispatcher once it is.
    void holdRecentSaves(CRecentSessionList& recent);
    void releaseRecentSavesSoon();
    void releaseRecentSaves();
    // Once a burst's pushes are stored and its recent list written, and
    // kBurstQuietMs have passed without another batch: the store's cache
    // is let go (asked for again by the dispatcher until then).
    void releaseStoreCacheSoon();

    CCommunication* m_connection = nullptr;
    IMessageTransfers* m_transfers = nullptr;
    CLockedList<CMessage> m_pending;
    // Every message of ours goes through it, so that a conversation's
    // requests leave in the order its messages were written.
    COutgoingOrder m_order{[this](const std::wstring& id) { return sendPending(id); }};
    CShakeLimiter m_shakeLimiter;
    // Pushed messages waiting for the end of their batch (dispatcher thread,
    // and shutdown once the dispatcher has stopped).
    struct ReceivedPush
    {
        CMessage message;
        // Arrived once the pull after login had ended.
        bool caughtUp = false;
        // What the push weighs while it is held for its group.
        size_t bytes = 0;
        // Its time is the server's, not the time it came (which never moves
        // the last time).
        bool timeFromServer = true;
    };
    std::mutex m_receivedMutex;
    std::vector<ReceivedPush> m_received;
    // When the first of the held pushes came, and when held pushes were
    // last stored (dispatcher thread).
    std::chrono::steady_clock::time_point m_gatherStart{};
    std::chrono::steady_clock::time_point m_receivedFlushed{};
    // Pushes stored since the store's cache was last let go (dispatcher
    // thread).
    size_t m_storedSinceCacheRelease = 0;
    std::atomic<int> m_receiveGatherMs{kReceiveGatherMs};
    // The recent list whose saves a batch holds, and when the hold was last
    // released (dispatcher thread, and shutdown once it has stopped).
    CRecentSessionList* m_recentHeld = nullptr;
    std::chrono::steady_clock::time_point m_recentReleased{};
    // Recalls that timed out, by request id, oldest first (dispatcher thread).
    static constexpr size_t kTimedOutRecalls = 64;
    std::deque<std::pair<std::wstring, RecallAsked>> m_timedOutRecalls;
    // Recalls done, as (conversation id, recalled id), oldest first.
    static constexpr size_t kDoneRecalls = 64;
    mutable std::mutex m_doneRecallsMutex;
    std::deque<std::pair<std::wstring, std::wstring>> m_doneRecalls;

    // Whose conversation a pushed message is in: the user's (stored), not
    // the user's (dropped), or a group the store does not show the user in
    // (held until the server has told).
    enum class Belonging { Users, NotUsers, AskGroup };
    Belonging belongingOf(const CMessage& message) const;
    // Holds a pushed message of a group the store does not show the user in
    // and asks the server for the group, once per group. Held messages are
    // not yet received: the recent list's last time stays below them until
    // they are stored or dropped, so that a program killed meanwhile pulls
    // them again at its next login. Beyond the limits below a push is
    // dropped (logged by id) and the last time stays where it is until the
    // next login's pull, which brings it if it is the user's.
    void holdForGroup(ReceivedPush push);
    // m_heldForGroup changed: the last time moves on once nothing is held.
    void noteGroupsHeld();
    static constexpr size_t kMostGroupsHeld = 64;
    static constexpr size_t kMostPushesHeld = 2000;
    static constexpr size_t kMostBytesHeld = 32u * 1024u * 1024u;
    // The server's answer about such a group: its held messages are stored
    // when the group lists the user (or the answer does not tell), dropped
    // when the group does not exist or leaves the user out. True when the
    // reply answered such a question.
    bool onGroupAnswer(const QJsonObject& reply);
    // Stores and announces held messages as one batch.
    void storeHeld(std::vector<ReceivedPush>& held);
    // Held messages by group id, the questions by request id, and the account
    // they were held for (dispatcher thread).
    std::map<std::wstring, std::vector<ReceivedPush>> m_heldForGroup;
    std::map<QString, std::wstring> m_groupQuestions;
    std::wstring m_heldAccount;
    // The pushes and bytes held, and those dropped over the limits (for the
    // log), dispatcher thread.
    size_t m_heldPushes = 0;
    size_t m_heldBytes = 0;
    size_t m_heldDrops = 0;

    // What the catch-up knows (its own invariants and threads).
    CCatchUpState m_catchUpState;

    // History pulls after login that failed in a row, and conversations
    // whose refused pull the user was told of (the pulls' own: under the
    // pull mutex).
    int m_pullFailures VELTA_GUARDED_BY(m_pullMutex) = 0;
    std::set<std::wstring> m_refusalsTold VELTA_GUARDED_BY(m_pullMutex);
    std::atomic<int> m_firstRetryMs{kFirstPullRetryMs};
    std::atomic<int> m_longestRetryMs{kLongestPullRetryMs};
    // Drops the connection once the pause after a failed pull has passed.
    CDelayedCall m_pullRetry{"velta-pullretry"};
    // Held by the catch-up and hole-fill workers for the whole of a run:
    // their pulls never overlap. Taken before any other lock, and by no
    // other thread.
    CAnnotatedMutex m_pullMutex;
    // The workers of the pull after login and of the filling of holes (last,
    // so that they end first).
    CDelayedCall m_holeFill{"velta-holefill"};
    CDelayedCall m_catchUp{"velta-catchup"};
};

// Frees every message of the list and empties it.
void freeMessageList(std::list<CMessage*>& list);
