#include "model/store/DataCenter.h"

#include "model/App.h"
#include "model/Group.h"
#include "model/Session.h"
#include "model/State.h"
#include "model/store/AccountStore.h"
#include "model/store/SchemaUpgrade.h"

#include "foundation/Clock.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>

namespace {

std::atomic<CDataCenter*> g_dataCenter { nullptr };

} // namespace

CDataCenter* dataCenter()
{
    return g_dataCenter.load(std::memory_order_acquire);
}

void setDataCenter(CDataCenter* center)
{
    g_dataCenter.store(center, std::memory_order_release);
}

void CDataCenter::installModelContext()
{
    ModelContext::setCurrentUserSource(this);
    ModelContext::setGroupSource(this);
    ModelContext::setAccountDirs(this);
    ModelContext::setRecentSessions(&m_recentSessions);
}

// ---- lifecycle and login state ---------------------------------------------

void CDataCenter::reset()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_ticket.clear();
        m_loginSettings = CLoginSettings();
        m_cloudDiskToken.clear();
        m_ssoIdentity.clear();
        m_circleMessage = CCircleMessage();
        m_quickReply = CQuickReply();
    }
    dropPreparedAccount();
    m_recentSessions.clear();
    m_groupCache.clear();
    m_appCache.clear();
    m_stateStore.clear();
    resetEnvironmentOnLogout();
}

void CDataCenter::setServers(const CServerInfo& connServer, const CServerInfo& resourceServer)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_connServer.assign(connServer);
    m_resourceServer.assign(resourceServer);
}

CServerInfo CDataCenter::connServer() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_connServer;
}

CServerInfo CDataCenter::resourceServer() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_resourceServer;
}

bool CDataCenter::setCurrentUser(const CUser& user)
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_currentUser.copy(user);
    }
    return m_store->contacts.insertUser(user);
}

bool CDataCenter::getCurrentUser(CBasicData& out) const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    out.copy(m_currentUser);
    return true;
}

CUser CDataCenter::currentUserCopy() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_currentUser;
}

std::wstring CDataCenter::currentUserId() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_currentUser.id;
}

std::wstring CDataCenter::ticket() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_ticket;
}

void CDataCenter::setTicket(const std::wstring& ticket)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_ticket = ticket;
}

CLoginSettings CDataCenter::loginSettings() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_loginSettings;
}

void CDataCenter::setLoginSettings(const CLoginSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_loginSettings = settings;
}

std::wstring CDataCenter::cloudDiskToken() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_cloudDiskToken;
}

void CDataCenter::setCloudDiskToken(const std::wstring& token)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_cloudDiskToken = token;
}

std::wstring CDataCenter::loginName() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_loginName;
}

void CDataCenter::setLoginName(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_loginName = name;
}

QString CDataCenter::ssoIdentity() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_ssoIdentity;
}

void CDataCenter::setSsoIdentity(const QString& identity)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_ssoIdentity = identity;
}

CCircleMessage CDataCenter::circleMessage() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_circleMessage;
}

void CDataCenter::setCircleMessage(const CCircleMessage& counters)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_circleMessage.copy(counters);
}

CCircleMessage CDataCenter::changeCircleMessage(const std::function<void(CCircleMessage&)>& change)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    change(m_circleMessage);
    return m_circleMessage;
}

// ---- store connection --------------------------------------------------------

namespace {

// The path with the data root in canonical form, so that a link above the
// root (a home folder reached through one) is no reason to refuse the file,
// while any link below the root still is.
QString canonicalUnderRoot(const QString& path, const QString& root)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanRoot.isEmpty() || !cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        return path;
    const QString canonicalRoot = QFileInfo(cleanRoot).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return path;
    return canonicalRoot + cleanPath.mid(cleanRoot.size());
}

} // namespace

namespace {

// The recent conversations a store holds, read as the login's own load of
// the list reads them.
class CStoredRecentRow : public IRecentRowStore
{
public:
    explicit CStoredRecentRow(CLocalDatabase& db) : m_records(db) {}
    QString selectSessions() override { return m_records.selectSessions(); }
    bool writeSessions(const QString&) override { return false; }

private:
    CRecordTables m_records;
};

std::vector<CSession> storedRecentSessions(CLocalDatabase& db)
{
    CStoredRecentRow row(db);
    CRecentSessionList list(&row);
    list.load();
    std::list<CSession*> copies;
    list.copySessions(copies);
    std::vector<CSession> sessions;
    sessions.reserve(copies.size());
    for (CSession* session : copies) {
        sessions.push_back(*session);
        deleteData(session);
    }
    return sessions;
}

} // namespace

bool CDataCenter::openDatabase(const std::wstring& path)
{
    const QString file = canonicalUnderRoot(QString::fromStdWString(path),
        QString::fromStdWString(m_environment->paths().rootDir));
    // The login's store may have been opened ahead, while the server
    // checked the password; what follows applies to it as to a fresh open.
    bool opened = takePreparedStore(file) || m_store->db.open(file);
    QString notice;
    if (!opened && m_store->db.openFailure() == CLocalDatabase::OpenFailure::Damaged) {
        // Unreadable history must not cost every later message of the
        // account: keep the damaged file for rescue and start a fresh one.
        const QString aside = m_store->db.damagedAside();
        if (!aside.isEmpty()) {
            processLevelLog().error((QStringLiteral("damaged database moved aside - ") + aside).toStdWString());
            opened = m_store->db.open(file);
            if (opened) {
                notice = QCoreApplication::translate("CDataCenter",
                    "本地聊天记录数据库已损坏，已另存为“%1”并新建了数据库，此前的聊天记录不会显示。")
                             .arg(QFileInfo(aside).fileName());
            }
        }
    }
    // A file without tables is new: it is made in the current form and has
    // nothing to upgrade.
    m_newDatabaseFile = opened && m_store->db.tableNames().isEmpty();
    if (opened && !m_store->createTables()) {
        // A file that takes no table is of no use for the session either.
        reportStoreProblem(QCoreApplication::translate("CDataCenter",
            "本地数据库无法使用（%1），本次登录的聊天记录将不会保存。")
                               .arg(m_store->db.lastError()));
        m_store->db.close();
        return false;
    }
    if (opened) {
        {
            std::lock_guard<std::mutex> lock(m_problemMutex);
            m_storeProblem.clear();
        }
        if (!notice.isEmpty())
            reportStoreNotice(notice);
        return true;
    }
    reportStoreProblem(QCoreApplication::translate("CDataCenter",
        "本地数据库无法打开（%1），本次登录的聊天记录将不会保存。")
                           .arg(m_store->db.openError()));
    return false;
}

void CDataCenter::expectAccount(const std::wstring& userId)
{
    setExpectation(userId, false);
}

void CDataCenter::setExpectation(const std::wstring& userId, bool evenIfSame)
{
    std::unique_ptr<CLocalDatabase> stale;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_aheadMutex);
        if (!evenIfSame && userId == m_aheadUserId)
            return;
        m_aheadUserId = userId;
        ++m_aheadGeneration;
        stale = std::move(m_aheadDb);
        changed = forgetPreviewLocked();
    }
    stale.reset();
    if (changed)
        tellPreparedAccountChanged();
}

void CDataCenter::prepareExpectedAccount()
{
    // Again when the expectation changed while a file was opening (another
    // name typed): the newest one is what the login will want.
    for (bool again = true; again;) {
        QString file;
        std::wstring userId;
        std::uint64_t generation = 0;
        std::unique_ptr<CLocalDatabase> stale;
        {
            std::lock_guard<std::mutex> lock(m_aheadMutex);
            if (m_aheadUserId.empty() || !m_aheadOpening.isEmpty())
                return;
            userId = m_aheadUserId;
            const std::wstring path = m_environment->paths().accountDbPathOf(m_aheadUserId);
            file = canonicalUnderRoot(QString::fromStdWString(path),
                QString::fromStdWString(m_environment->paths().rootDir));
            if (m_aheadDb && m_aheadDb->path() == file)
                return;
            stale = std::move(m_aheadDb);
            // A login again to the account whose store is open keeps that one.
            if (file.isEmpty() || (m_store->db.isOpen() && m_store->db.path() == file))
                return;
            m_aheadOpening = file;
            generation = m_aheadGeneration;
        }
        stale.reset();
        // Opened without the lock: an expectation changed meanwhile (a name
        // typed on the GUI thread) never waits for the integrity check.
        auto db = std::make_unique<CLocalDatabase>();
        const bool opened = db->openExisting(file);
        // Read while the file still counts as opening: the login's open of
        // it waits, so this thread is the connection's only user.
        std::vector<CSession> sessions;
        if (opened)
            sessions = storedRecentSessions(*db);
        bool kept = false;
        {
            std::lock_guard<std::mutex> lock(m_aheadMutex);
            m_aheadOpening.clear();
            again = generation != m_aheadGeneration;
            if (opened && !again) {
                m_aheadDb = std::move(db);
                m_aheadPreviewUserId = userId;
                m_aheadPreview = std::move(sessions);
                kept = true;
            }
        }
        m_aheadOpened.notify_all();
        if (kept)
            tellPreparedAccountChanged();
        // Not wanted any more: closed here, unseen.
        db.reset();
    }
}

void CDataCenter::dropPreparedAccount()
{
    // Also when nothing is expected any more: what a login took is let go.
    setExpectation(std::wstring(), true);
}

bool CDataCenter::preparedAccount(std::wstring& userId, std::vector<CSession>& sessions) const
{
    std::lock_guard<std::mutex> lock(m_aheadMutex);
    if (m_aheadPreviewUserId.empty())
        return false;
    userId = m_aheadPreviewUserId;
    sessions = m_aheadPreview;
    return true;
}

void CDataCenter::setPreparedAccountHandler(std::function<void()> changed)
{
    std::lock_guard<std::mutex> lock(m_aheadMutex);
    m_aheadChanged = std::move(changed);
}

bool CDataCenter::forgetPreviewLocked()
{
    if (m_aheadPreviewUserId.empty())
        return false;
    m_aheadPreviewUserId.clear();
    m_aheadPreview.clear();
    return true;
}

void CDataCenter::tellPreparedAccountChanged()
{
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> lock(m_aheadMutex);
        changed = m_aheadChanged;
    }
    if (changed)
        changed();
}

QString CDataCenter::preparedAccountFile() const
{
    std::lock_guard<std::mutex> lock(m_aheadMutex);
    return m_aheadDb ? m_aheadDb->path() : QString();
}

bool CDataCenter::takePreparedStore(const QString& file)
{
    std::unique_ptr<CLocalDatabase> ahead;
    bool changed = false;
    {
        std::unique_lock<std::mutex> lock(m_aheadMutex);
        // The open of this very file under way is waited for: it does what
        // the login's own open would do, and the file is never open twice.
        m_aheadOpened.wait(lock, [&] { return m_aheadOpening != file; });
        // Whatever was expected, this open settles it: a store opened for
        // another account is closed unseen, and one still opening is
        // closed as it ends. What was read of the account stays only when
        // its login takes the store.
        m_aheadUserId.clear();
        ++m_aheadGeneration;
        ahead = std::move(m_aheadDb);
        if (!ahead || ahead->path() != file)
            changed = forgetPreviewLocked();
    }
    const bool taken = ahead && ahead->path() == file && m_store->db.takeConnection(*ahead);
    ahead.reset();
    if (changed)
        tellPreparedAccountChanged();
    return taken;
}

void CDataCenter::closeDatabase()
{
    m_store->db.close();
}

bool CDataCenter::databaseOpen() const
{
    return m_store->db.isOpen();
}

bool CDataCenter::beginTransaction()
{
    return m_store->db.dbTransaction();
}

bool CDataCenter::commitTransaction()
{
    return m_store->db.dbCommit();
}

bool CDataCenter::inBatch() const
{
    return m_store->db.inTransaction();
}

bool CDataCenter::rollbackTransaction()
{
    return m_store->db.rollback();
}

bool CDataCenter::releaseStoreCache()
{
    return m_store->db.releaseCacheMemory();
}

SchemaUpgradeResult CDataCenter::upgradeLocalSchema(const std::wstring& storedVersion,
    const std::wstring& clientVersion)
{
    CSchemaUpgrade upgrade(m_store->db);
    SchemaUpgradeResult result = upgrade.upgradeLocalSchema(storedVersion, clientVersion);
    if (result.status == SchemaUpgradeResult::Status::TooNew) {
        // Writing with this client's statements could damage what the newer
        // client keeps there: leave the file alone for this session.
        m_store->db.close();
    }
    if (result.status == SchemaUpgradeResult::Status::TooNew)
        reportStoreProblem(result.message);
    return result;
}

SchemaUpgradeResult CDataCenter::openAccountDatabase(const std::wstring& path,
    const std::wstring& storedVersion, const std::wstring& clientVersion)
{
    // Every reconnect logs in again to the same account: its database stays
    // open. Closed and opened again, it was pulled from under the threads
    // that store pushed messages and read meanwhile, whose statements and
    // open batch failed with "database not open" and lost their rows. An
    // upgrade that failed before is still tried again.
    const QString file = canonicalUnderRoot(QString::fromStdWString(path),
        QString::fromStdWString(m_environment->paths().rootDir));
    if (m_store->db.isOpen() && m_store->db.path() == file) {
        dropPreparedAccount();
        return upgradeLocalSchema(storedVersion, clientVersion);
    }
    closeDatabase();
    if (openDatabase(path) && m_newDatabaseFile) {
        forgetWhatTheFileHeld();
        return SchemaUpgradeResult();
    }
    return upgradeLocalSchema(storedVersion, clientVersion);
}

void CDataCenter::setStoreProblemHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard<std::mutex> lock(m_problemMutex);
    m_problemHandler = std::move(handler);
}

bool CDataCenter::newDatabaseFile() const
{
    return m_newDatabaseFile;
}

bool CDataCenter::keepsNoHistory() const
{
    return !databaseOpen() && !storeProblem().isEmpty();
}

bool CDataCenter::noteMessageWrite(bool stored)
{
    // Counted before the disk is looked at: a failure counted later is one
    // made after the room was found.
    const std::uint64_t fulls = m_store->db.diskFullCount();
    {
        std::lock_guard<std::mutex> lock(m_problemMutex);
        if (stored && !m_diskFullTold)
            return false;
    }
    if (stored) {
        // A write fits now and then while the disk is still full (into room
        // the log file had already): told again only once space is back.
        constexpr qint64 kRoomAgain = 8 * 1024 * 1024;
        const QStorageInfo volume(QFileInfo(m_store->db.path()).absolutePath());
        if (volume.isValid() && volume.bytesAvailable() >= kRoomAgain) {
            std::lock_guard<std::mutex> lock(m_problemMutex);
            m_diskFullTold = false;
            m_diskFullsWhenRoom = fulls;
        }
        return false;
    }
    if (!m_store->db.lastErrorIsDiskFull())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_problemMutex);
        // Several writers (pushes, acknowledgements, pulls) report their own
        // batches, each in its own time: one whose batch failed before the
        // room came back may report after another has stored since. Its
        // failure was told then; only one made after the room came back is
        // news.
        if (m_diskFullTold || fulls <= m_diskFullsWhenRoom)
            return true;
        m_diskFullTold = true;
    }
    reportStoreNotice(QCoreApplication::translate("CDataCenter", "磁盘空间不足，消息无法保存"));
    return true;
}

QString CDataCenter::storeProblem() const
{
    std::lock_guard<std::mutex> lock(m_problemMutex);
    return m_storeProblem;
}

void CDataCenter::reportStoreProblem(const QString& message)
{
    {
        std::lock_guard<std::mutex> lock(m_problemMutex);
        // Every reconnect opens the account again: a problem that stays
        // is told once, not in a new message box each time.
        if (m_storeProblem == message)
            return;
        m_storeProblem = message;
    }
    reportStoreNotice(message);
}

void CDataCenter::reportStoreNotice(const QString& message)
{
    std::function<void(const QString&)> handler;
    {
        std::lock_guard<std::mutex> lock(m_problemMutex);
        handler = m_problemHandler;
    }
    if (handler)
        handler(message);
}

// ---- records ------------------------------------------------------------------

bool CDataCenter::selectHellos(std::list<CHello*>& list)
{
    return m_store->records.selectHellos(list);
}

bool CDataCenter::writeSessions(const QString& json)
{
    return m_store->records.writeSessions(json);
}

bool CDataCenter::writeSessionsUtf8(const std::string& json)
{
    return m_store->records.writeSessionsUtf8(json);
}

QString CDataCenter::selectSessions()
{
    return m_store->records.selectSessions();
}

// ---- presence ----------------------------------------------------------------

void CDataCenter::updateState(const CState& state)
{
    m_stateStore.update(state);
}

void CDataCenter::clearStates()
{
    m_stateStore.clear();
}

bool CDataCenter::getState(const std::wstring& userId, CState& state)
{
    return m_stateStore.find(userId, state);
}

std::int32_t CDataCenter::onlineCount(const std::wstring& departmentId)
{
    return m_stateStore.countOnlineIn(departmentId);
}

// ---- interfaces for the data model ---------------------------------------------

bool CDataCenter::currentUser(CUser& out)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_currentUser.id.empty())
        return false;
    out.copy(m_currentUser);
    return true;
}

bool CDataCenter::storedGroup(const std::wstring& groupId, CGroup& out)
{
    return getGroup(groupId, out);
}
