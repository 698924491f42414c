#pragma once

#include "model/CircleMessage.h"
#include "model/DataList.h"
#include "model/LoginSettings.h"
#include "model/MessageContinuity.h"
#include "model/ModelContext.h"
#include "model/QuickReply.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/ServerInfo.h"
#include "model/StateStore.h"
#include "model/User.h"
#include "model/store/SchemaUpgradeResult.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct CAccountStore;
class CLocalDatabase;
class CApp;
class CCloudFile;
class CDepartment;
class CEntrance;
class CGroup;
class CGroupMember;
class CHello;
class CLocalEnvironment;
class CMessage;
class CPosition;
class CSession;
class CState;

// The one process-wide data centre: the logged-in user and the login state,
// the chosen servers, the presence store, the recent-conversation list, the
// local environment, the group, application and quick-reply caches, and the
// front door of the account's SQLite store.
//
// Threads: the GUI thread, the business dispatcher, the login service, the
// controller's history worker and the transfer threads all call it.
// - Statements and the reading of their rows hold the store's recursive
//   connection lock (CLocalDatabase); a batch (beginTransaction ...
//   commitTransaction) holds it from its start to its end, so another
//   thread's statement waits for the batch instead of joining it. Keep
//   batches short, and touch neither the recent list nor anything else that
//   runs statements under a lock of its own inside one.
// - The login state (current user, ticket, login settings, server records,
//   tokens and names, circle counters) and the quick replies are guarded by
//   a lock of their own; readers get copies. That lock is never held while
//   a statement runs or the recent list is touched.
// - The group and application caches, the recent list and the presence
//   store guard themselves.
// Entities handed out are copies the caller owns and frees by kind; entities
// handed in are copied and never kept.
//
// The tables live in classes of their own (CAccountStore: contacts and
// departments, groups, message tables, records), which this front forwards
// to; callers never see the SQL layer.
class CDataCenter : public IRecentRowStore,
                    public ICurrentUserSource,
                    public IGroupSource,
                    public IAccountDirs {
public:
    // Builds the local environment of this user's data root (the start-up's
    // case).
    CDataCenter();
    // Takes over a prepared environment (tests give one on a temporary root).
    explicit CDataCenter(std::unique_ptr<CLocalEnvironment> environment);
    ~CDataCenter() override;
    CDataCenter(const CDataCenter&) = delete;
    CDataCenter& operator=(const CDataCenter&) = delete;

    // Installs this data centre as the data model's source of the current
    // user, stored groups, account folders and recent list (ModelContext).
    void installModelContext();

    // ---- lifecycle and login state --------------------------------------

    // Logout: empties every account-scoped cache and secret: the ticket, the
    // in-memory recent list (the stored row stays), the group and
    // application caches, the presence store, the login settings, the
    // cloud-disk token, the single-sign-on identity, the quick replies and
    // the circle counters; reloads the module configuration.
    void reset();

    void setServers(const CServerInfo& connServer, const CServerInfo& resourceServer);
    CServerInfo connServer() const;
    CServerInfo resourceServer() const;

    // Copies the user into the current user, then stores it.
    bool setCurrentUser(const CUser& user);
    // Fills out (a CUser) with a copy of the current user.
    bool getCurrentUser(CBasicData& out) const;
    CUser currentUserCopy() const;
    std::wstring currentUserId() const;
    std::wstring currentUserId() override { return std::as_const(*this).currentUserId(); }

    std::wstring ticket() const;
    void setTicket(const std::wstring& ticket);
    CLoginSettings loginSettings() const;
    void setLoginSettings(const CLoginSettings& settings);
    std::wstring cloudDiskToken() const;
    void setCloudDiskToken(const std::wstring& token);
    std::wstring loginName() const;
    void setLoginName(const std::wstring& name);
    QString ssoIdentity() const;
    void setSsoIdentity(const QString& identity);
    CCircleMessage circleMessage() const;
    void setCircleMessage(const CCircleMessage& counters);
    // Changes the counters in one step under the data centre's lock, so a
    // push and a clear never lose each other's change; the counters after it.
    CCircleMessage changeCircleMessage(const std::function<void(CCircleMessage&)>& change);

    CRecentSessionList& recentSessions() { return m_recentSessions; }
    CLocalEnvironment& localEnvironment() { return *m_environment; }
    // Application cache: the application and message services also empty,
    // refill and update it through the list's own operations.
    CDataList& appCache() { return m_appCache; }
    CDataList& groupCache() { return m_groupCache; }
    // The account database and its tables (model/store/AccountStore.h), for
    // the schema upgrade, the store's tests and its benchmark only.
    CAccountStore& store() { return *m_store; }

    // ---- store connection (account database) ----------------------------

    bool openDatabase(const std::wstring& path);
    void closeDatabase();
    // Whether the account database is open (it stays closed for a session
    // whose file could not be opened or belongs to a newer client).
    bool databaseOpen() const;
    // One batch of writes on the account database, ended by commit or
    // rollback on the same thread (nested batches only count).
    bool beginTransaction();
    bool commitTransaction();
    // Whether this thread is inside a batch (waits for another thread's).
    bool inBatch() const;
    // Ends an open batch without keeping it.
    bool rollbackTransaction();
    // Gives the memory of the pages the account database keeps cached back
    // to the heap (once a run of writes that filled the cache is over); the
    // next reads take them from the file. Not inside a batch of this thread
    // (false); waits for another thread's batch to end.
    bool releaseStoreCache();

    // The login's store steps in one: closes the previous file, opens the
    // account's file and upgrades its schema from the stored version.
    // Anything that keeps the history from being kept (the file cannot be
    // opened, or it belongs to a newer client and is refused) is reported
    // through the store-problem handler and in the result; the login goes on.
    SchemaUpgradeResult openAccountDatabase(const std::wstring& path, const std::wstring& storedVersion,
        const std::wstring& clientVersion);
    // Runs the schema steps newer than the stored version (see
    // CSchemaUpgrade). Refuses a database of a newer client.
    SchemaUpgradeResult upgradeLocalSchema(const std::wstring& storedVersion, const std::wstring& clientVersion);

    // ---- an account's store opened ahead of its login --------------------

    // The login expects this account (the user id remembered for the login
    // name): its store may be opened ahead, while the server checks the
    // password. Replaces an earlier expectation, dropping a store opened for
    // another account; empty expects none.
    void expectAccount(const std::wstring& userId);
    // Opens the expected account's database file, on the calling thread (a
    // worker), unless it is the open store already or is not there (a first
    // login makes it). Nothing reads or writes it meanwhile: the login that
    // opens the same file (openDatabase) takes the connection over, waiting
    // for an open of it under way; an open of another file, another
    // expectation or dropPreparedAccount closes it. Those never wait for
    // the open (its integrity check may take a while).
    void prepareExpectedAccount();
    // Closes the store opened ahead and forgets the expectation (a failed
    // login, a logout, the program's end).
    void dropPreparedAccount();
    // The file of the store opened ahead; empty when none.
    QString preparedAccountFile() const;
    // The account whose store was opened ahead: its user id and its recent
    // conversations as its store holds them, in list order, read on the
    // worker as the store opened (nothing reads the store after that until
    // the login takes it). Kept while the account is expected and once its
    // login took the store; forgotten by another expectation, the open of
    // another file, dropPreparedAccount and reset. False when none.
    bool preparedAccount(std::wstring& userId, std::vector<CSession>& sessions) const;
    // Called, on the thread that made the change and with no lock held,
    // whenever what preparedAccount answers changed. Null: none.
    void setPreparedAccountHandler(std::function<void()> changed);

    // Called (on the thread that met it) with a user-facing text whenever
    // the account database cannot be used, or a damaged one was moved aside
    // (under "ZU.db.damaged-<date>-<time>") and replaced by a fresh one; the
    // controller turns it into a tip for the user. Set once at start-up.
    void setStoreProblemHandler(std::function<void(const QString& message)> handler);
    // The last such text; empty while the store is usable.
    QString storeProblem() const;
    // Whether the last open made a new file (a new account's, or one made in
    // place of a damaged file set aside): it holds nothing yet.
    bool newDatabaseFile() const;
    // The session goes on without an account database, as the user was told
    // (the file could not be opened or was refused): nothing is kept. Before
    // the login has opened the file this is false: a write then fails.
    bool keepsNoHistory() const;

    // The outcome of a batch of received messages. A failure for want of
    // disk space is told to the user once ("磁盘空间不足，消息无法保存"),
    // and again only after a later batch was stored. True for a failure
    // for want of disk space (told now or before).
    bool noteMessageWrite(bool stored);

    // ---- users, friends, departments -------------------------------------

    bool saveUser(const CUser& user);
    bool getUser(const std::wstring& id, CUser& user);
    bool updateUserHeadImg(const std::wstring& id, const std::wstring& value);
    bool updateUserHeadImg2(const std::wstring& id, const std::wstring& value);
    // The users whose downloaded avatar is older than the version announced
    // for them (a user record stored since carried a new one).
    std::vector<std::wstring> usersWithNewHead();
    bool saveDepartment(const CDepartment& department);
    bool saveDepartmentTree(const CDepartment& department);
    bool clearDepartments(const std::list<CDataBase*>& corporations);
    bool getDepartment(const std::wstring& id, CDepartment& department);

    bool saveFriend(const std::wstring& userId);
    bool deleteFriend(const std::wstring& userId);
    bool clearFriends();
    bool getFriends(std::list<CUser*>& list);

    // ---- groups ------------------------------------------------------------

    bool saveGroup(const CGroup& group, std::int32_t sort);
    bool getGroup(const std::wstring& id, CGroup& group);
    bool getGroups(std::list<CGroup*>& list, bool all);
    bool searchGroups(const std::wstring& keyword, std::list<CGroup*>& list, std::int32_t count);
    bool deleteGroup(const std::wstring& id);
    bool clearGroups();

    // ---- applications, files, friend requests, recent row ------------------

    // The friend-request list, newest first; the caller owns the entries.
    bool selectHellos(std::list<CHello*>& list);
    bool writeSessions(const QString& json) override;
    bool writeSessionsUtf8(const std::string& json) override;
    QString selectSessions() override;

    bool saveFile(const CCloudFile& file);
    bool getFile(const std::wstring& fileId, CCloudFile& file);
    bool saveApp(const CApp& app);
    bool getApp(const std::wstring& id, CApp& app);
    std::int32_t appUnreadCount();
    bool getSessions(std::list<CSession*>& list);
    bool saveHello(const CHello& hello);
    bool updateHelloStatus(const std::wstring& targetId, std::int32_t status);
    bool getHello(const std::wstring& mesSvrId, CHello& hello);

    // ---- presence ------------------------------------------------------------

    void updateState(const CState& state);
    void clearStates();
    bool getState(const std::wstring& userId, CState& state);
    std::int32_t onlineCount(const std::wstring& departmentId);

    // ---- message tables ------------------------------------------------------

    bool saveMessage(const CMessage& message);
    bool deleteMessage(const std::wstring& conv, const std::wstring& mesSvrId);
    // Deletes a message the user deleted or read as burnt here, and keeps
    // its id (in the same batch) so that it stays gone: a pull that brings
    // it again does not store it. Also for a message not stored yet.
    bool removeMessageForGood(const std::wstring& conv, const std::wstring& mesSvrId);
    // Whether the message was removed for good.
    bool isRemovedMessage(const std::wstring& conv, const std::wstring& mesSvrId);
    bool updateMessageId(const std::wstring& conv, const std::wstring& localId, const std::wstring& serverId,
        std::int64_t time, std::int32_t status);
    bool updateMessageStatus(const std::wstring& conv, const std::wstring& msgId, std::int32_t status);
    bool updateAttachPath(const std::wstring& conv, const std::wstring& mesSvrId, const std::wstring& path);
    // Sets the row's continuity mark (MessageContinuity; true and false are
    // ContinuityFollows and ContinuityGap).
    bool updateContinuity(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t mark);
    bool hasMessage(const std::wstring& conv, const std::wstring& mesSvrId);
    bool getMessage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind, CMessage& out);
    bool getLastMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    bool getLastServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The oldest acknowledged message: where the stored history begins.
    bool getOldestServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // Where the history after login resumes: the newest acknowledged message
    // below the newest gap that has held messages under it (the run above
    // such a gap was stored without what precedes it), else the newest
    // acknowledged message. False when the conversation holds none.
    bool getResumeMessage(const std::wstring& conv, std::int32_t kind, CMessage& out);
    // The same for a catch-up from the last time since: the newest message
    // held before the first gap newer than it was stored, and older than
    // that gap, when there is one (every gap made since then, and every
    // message that arrived after it, lies above the message answered), else
    // as above.
    bool getResumeMessage(const std::wstring& conv, std::int32_t kind, std::int64_t since, CMessage& out);
    // That newest gap: the acknowledged message marked as not following its
    // predecessor, and the newest acknowledged message below it. False when
    // there is no such gap.
    bool getInnerGap(const std::wstring& conv, std::int32_t kind, CMessage& gap, CMessage& below);
    // The time of the oldest message stored as following a hole (messages a
    // failed write lost below it); false when the conversation has none.
    bool getOldestHoleMark(const std::wstring& conv, std::int64_t& time);
    // The hole marks the conversation holds now (read as a pull begins).
    bool getHoleMarks(const std::wstring& conv, HoleMarkSet& out);
    // Clears the known hole marks from floorTime up once a pull has filled
    // them; marks made since stay.
    bool clearHoleMarks(const std::wstring& conv, std::int64_t floorTime, const HoleMarkSet& known);
    // The gaps the catch-up recorded (CatchUpGap, CatchUpGaps): opened in
    // the batch that stores the message revealing a gap, before its row
    // (unless one is recorded already), from the newest acknowledged
    // message stored then, or from a start the caller gives; read as a
    // pull begins; closed once a pull from at or below its start has
    // committed everything up to the newest message.
    bool openCatchUpGap(const std::wstring& conv, std::int32_t kind, std::int64_t openedTime);
    bool openCatchUpGapFrom(const CatchUpGap& gap);
    bool getCatchUpGap(const std::wstring& conv, CatchUpGap& out);
    bool getCatchUpGaps(std::vector<CatchUpGap>& out);
    bool closeCatchUpGap(const std::wstring& conv, std::int64_t coveredFrom);
    bool getMessagePage(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        const std::wstring& mesSvrId, bool before, std::int32_t count, std::int32_t typeFilter);
    bool getMessagesBefore(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
        std::int32_t limit, std::list<CMessage*>& list);
    bool getMessagesAround(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        const std::wstring& mesSvrId, std::int32_t count);
    bool getMessagesByDate(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
        std::int64_t dayStart, std::int32_t limit, std::int32_t typeFilter);
    bool getNeighbourImage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
        bool previous, CMessage& out);
    bool searchMessages(std::list<CMessage*>& list, const std::wstring& conv, const std::wstring& keyword,
        std::int32_t limit);

    // ---- URLs ----------------------------------------------------------------

    std::wstring serverUrl(const std::wstring& path, bool withTicket) const;
    std::wstring resourceUrl(const std::wstring& path, bool withTicket) const;
    std::wstring expandAppUrl(const std::wstring& urlTemplate, const std::wstring& rootDepartmentId) const;
    std::wstring cloudDiskName() const;

    // ---- quick replies ---------------------------------------------------------

    // Fills out from memory, reading the account's "QuickReply.txt" while
    // the record in memory has no digest.
    void loadQuickReplies(CQuickReply& out);
    // Takes the record and writes the file. A phrase holding "|" (the
    // file's separator) is refused whole: false, and error says why; a file
    // that cannot be written gives false too (the record is kept in memory).
    bool saveQuickReplies(const CQuickReply& replies, QString* error = nullptr);
    // The account's quick-reply file; empty before login.
    QString quickReplyPath() const;

    // ---- interfaces for the data model ----------------------------------------

    bool currentUser(CUser& out) override;
    bool storedGroup(const std::wstring& groupId, CGroup& out) override;
    std::wstring imageDir() override;
    std::wstring thumbnailDir() override;
    std::wstring audioDir() override;
    std::wstring videoDir() override;

private:
    // The store is unusable: remembered as storeProblem() and told.
    void reportStoreProblem(const QString& message);
    // Told only: the store is usable.
    void reportStoreNotice(const QString& message);
    // The seam to the local environment: everything the data centre reads
    // from it goes through these.
    void resetEnvironmentOnLogout();
    // A new file (a new account's, or one made in place of a damaged file):
    // every digest of a list kept beside it, and every copy of its rows held
    // in memory, is dropped, so that each list is asked for whole.
    void forgetWhatTheFileHeld();
    std::wstring deviceIdentifier() const;
    std::wstring accountDirectory() const;
    std::wstring signedUrl(const CServerInfo& server, const std::wstring& path, bool withTicket) const;

    std::unique_ptr<CAccountStore> m_store;

    // The store opened ahead (m_aheadMutex, taken before the store's own
    // lock and never held while a file opens or closes).
    mutable std::mutex m_aheadMutex;
    std::condition_variable m_aheadOpened;
    std::wstring m_aheadUserId;
    // Moves on with every change of the expectation: an open that began
    // before it is not kept.
    std::uint64_t m_aheadGeneration = 0;
    // The file the worker opens now; empty when none.
    QString m_aheadOpening;
    std::unique_ptr<CLocalDatabase> m_aheadDb;
    // What preparedAccount answers (m_aheadMutex).
    std::wstring m_aheadPreviewUserId;
    std::vector<CSession> m_aheadPreview;
    std::function<void()> m_aheadChanged;
    // Forgets the account read ahead, under m_aheadMutex; true when there
    // was one (the handler is then due once the lock is let go).
    bool forgetPreviewLocked();
    void tellPreparedAccountChanged();
    // Expects userId (empty: none) from now on: the store opened ahead is
    // closed unseen and what was read of it forgotten. Nothing happens when
    // it is expected already, unless evenIfSame.
    void setExpectation(const std::wstring& userId, bool evenIfSame);
    // The store opened ahead for the file, closed (false) when another.
    bool takePreparedStore(const QString& file);

    mutable std::mutex m_stateMutex; // login state, servers, tokens, quick replies
    CUser m_currentUser;
    CLoginSettings m_loginSettings;
    std::wstring m_ticket;
    CServerInfo m_connServer;
    CServerInfo m_resourceServer;
    std::wstring m_cloudDiskToken;
    std::wstring m_loginName;
    CCircleMessage m_circleMessage;
    QString m_ssoIdentity;
    CQuickReply m_quickReply;

    CStateStore m_stateStore;
    CRecentSessionList m_recentSessions;
    std::unique_ptr<CLocalEnvironment> m_environment;
    CDataList m_groupCache;
    CDataList m_appCache;

    mutable std::mutex m_problemMutex;
    std::function<void(const QString&)> m_problemHandler;
    QString m_storeProblem;
    // The file of the last open had no tables (a new account's).
    bool m_newDatabaseFile = false;
    // A full disk has been told and no batch was stored since.
    bool m_diskFullTold = false;
    // The store's count of writes failed for want of space when room was
    // last found after a notice: a failure counted no later was told.
    std::uint64_t m_diskFullsWhenRoom = 0;
};

// The process-wide data centre: made once by the controller's start-up and
// reached through here by every subsystem. Null before the start-up.
CDataCenter* dataCenter();
void setDataCenter(CDataCenter* center);
