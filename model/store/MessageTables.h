#pragma once

#include "model/MessageContinuity.h"
#include "model/User.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

class CContactTables;
class CLocalDatabase;
class CMessage;
class CSqlQuery;
class CSqlStatement;
struct MessageColumns;

// The per-conversation message tables ("Chat_" + MD5 of the conversation
// id): writing, updating and paging messages. A table is made by the first
// message stored in it. Runs on the connection it is given; see
// CLocalDatabase for the threads.
class CMessageTables {
public:
    // The logged-in user as its messages name it.
    struct Self {
        std::wstring id;
        std::wstring name;
    };

    // contacts: the peer's stored name; currentUser: the logged-in user, the
    // sender or receiver of every message of the account.
    CMessageTables(CLocalDatabase& db, CContactTables& contacts, std::function<Self()> currentUser);

    static QString chatTableName(const std::wstring& conversationId);
    bool createChatTable(const QString& table);
    // Whether the conversation's table is there. A conversation that never
    // stored a message has none: its reads find no row and its updates
    // change none, without running (and failing) a statement.
    bool chatTableExists(const QString& table);
    // Whether this connection made or found the table (with its lock held).
    bool isKnownChatTable(const QString& table);

    bool insertMessage(const CMessage& message);
    // Deletes the message. When it follows a hole, its mark moves to the
    // next newer message, or (none stored) to HoleMarks; the row stays when
    // the mark cannot be kept. remember: the user deleted it or read it as
    // burnt here, and its id goes to RemovedMessages in the same batch
    // (also when no row of it is stored yet), so that no pull stores it
    // again.
    bool removeMessageRow(const std::wstring& conv, const std::wstring& mesSvrId, bool remember = false);
    // Whether the message was deleted or burnt here (see removeMessageRow).
    bool selectRemovedMessage(const std::wstring& conv, const std::wstring& mesSvrId);
    // The hole marks the conversation holds now.
    bool selectHoleMarks(const std::wstring& conv, HoleMarkSet& out);
    // A pull has filled the conversation's holes from floorTime up: of the
    // marks it knew when it began, those at or above it are cleared (those
    // of messages the server no longer gives back too); a mark made since
    // stays.
    bool clearHoleMarks(const std::wstring& conv, std::int64_t floorTime, const HoleMarkSet& known);
    // Records a gap of the conversation (CatchUpGaps) unless one is recorded
    // already, which keeps its lower start: from the newest acknowledged
    // message stored now (with none, from nothing). Called in the batch
    // that stores the message revealing the gap, before its row is written.
    bool openCatchUpGap(const std::wstring& conv, std::int32_t kind, std::int64_t openedTime);
    // The same from a start the caller knows (a pull that gave up).
    bool openCatchUpGapFrom(const CatchUpGap& gap);
    // The conversation's recorded gap; false when it has none.
    bool selectCatchUpGap(const std::wstring& conv, CatchUpGap& out);
    // Every recorded gap.
    bool selectCatchUpGaps(std::vector<CatchUpGap>& out);
    // A pull has committed every message from coveredFrom up to the newest:
    // the gap is filled when it starts at or above that time.
    bool closeCatchUpGap(const std::wstring& conv, std::int64_t coveredFrom);
    bool renameMessage(const std::wstring& conv, const std::wstring& localId, const std::wstring& serverId,
        std::int64_t time, std::int32_t status);
    bool setAttachPath(const std::wstring& conv, const std::wstring& mesSvrId, const std::wstring& path);
    bool setContinuity(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t mark);
    bool setMessageStatus(const std::wstring& conv, const std::wstring& msgId, std::int32_t status);

    bool selectMessageExists(const std::wstring& conv, const std::wstring& mesSvrId);
    bool selectMessage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind, CMessage& out);
    bool selectLastMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    bool selectLastServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The oldest acknowledged message, where the stored history begins.
    bool selectOldestServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The newest acknowledged message older than the newest acknowledged
    // one marked as not following its predecessor; false when there is none.
    bool selectServerMessageBelowGap(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The newest acknowledged message marked as not following its predecessor.
    bool selectNewestGap(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The time of the oldest message marked as following a hole (or of a
    // mark kept after its message was deleted); false when there is none.
    bool selectOldestHoleMark(const std::wstring& conv, std::int64_t& time);
    // The newest acknowledged message stored before, and older than, the
    // first stored gap mark newer than the time (a gap mark on the
    // conversation's oldest message, where the stored history begins, does
    // not count).
    bool selectServerMessageBelowGapSince(const std::wstring& conv, std::int32_t kind, std::int64_t since,
        CMessage& out);
    bool selectNeighbourImage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
        bool previous, CMessage& out);
    bool selectMessagesAfter(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        const std::wstring& mesSvrId, std::int32_t count, std::int32_t typeFilter);
    bool selectMessagesBefore(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        const std::wstring& mesSvrId, std::int32_t count, std::int32_t typeFilter);
    bool selectMessagePage(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        const std::wstring& mesSvrId, bool before, std::int32_t count, std::int32_t typeFilter);
    bool selectMessagesOlder(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
        std::int32_t limit, std::list<CMessage*>& list);
    bool selectMessagesAround(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        const std::wstring& mesSvrId, std::int32_t count);
    bool selectMessagesByDate(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        std::int64_t dayStart, std::int32_t limit, std::int32_t typeFilter);
    bool selectMessagesByText(std::list<CMessage*>& list, const std::wstring& conv, const std::wstring& keyword,
        std::int32_t limit);
    void readMessage(const CSqlQuery& query, CMessage& out, const std::wstring& conv, const std::wstring& peerName);
    static void splitSender(const std::wstring& text, std::wstring& senderId, std::wstring& senderName,
        std::wstring& json);

private:
    Self currentUser() const;
    bool runMessageQuery(std::list<CMessage*>& list, std::int32_t kind, const CSqlStatement& statement,
        bool atFront, const std::wstring& conv);
    bool readOneMessage(const CSqlStatement& statement, const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The newest (or oldest) acknowledged message of the conversation.
    bool selectEdgeServerMessage(const std::wstring& conv, std::int32_t kind, bool newest, CMessage& out);
    void readMessageRow(const CSqlQuery& query, const MessageColumns& columns, CMessage& out,
        const std::wstring& conv, const std::wstring& peerName, const Self& me);

    CLocalDatabase& m_db;
    CContactTables& m_contacts;
    std::function<Self()> m_currentUser;
    // Message tables known to exist on the current connection (guarded by
    // the connection lock), so a stored message does not re-run the create
    // statements every time.
    std::set<QString> m_chatTables;
    std::uint64_t m_chatTablesGeneration = 0;
};
