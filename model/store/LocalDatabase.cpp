#include "model/store/LocalDatabase.h"

#include "foundation/Clock.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/SafePath.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <utility>

#include <sys/stat.h>

namespace {

// Idle prepared statements kept per connection. Message tables give each
// conversation its own statement texts, so the cache is bounded.
constexpr std::size_t kStatementCacheLimit = 256;

QString driverText(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database not open");
}

// A file that is there but holds no usable database.
bool isDamage(int rc)
{
    return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
}

} // namespace

CLocalDatabase::CLocalDatabase() = default;

CLocalDatabase::~CLocalDatabase()
{
    close();
}

bool CLocalDatabase::open(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (reopen(path, false))
        return true;
    processLevelLog().error((QStringLiteral("打开数据失败 - ") + m_openError + QStringLiteral(" - ") + path).toStdWString());
    if (m_openFailure == OpenFailure::Damaged && m_damagedAside.isEmpty())
        m_damagedAside = setAside(path); // a folder in its place: no connection was made
    if (!m_damagedAside.isEmpty())
        processLevelLog().error((QStringLiteral("damaged database moved aside - ") + m_damagedAside).toStdWString());
    return false;
}

bool CLocalDatabase::openExisting(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return reopen(path, true);
}

bool CLocalDatabase::reopen(const QString& path, bool asIs)
{
    close();
    ++m_generation;
    m_path = path;
    m_openError.clear();
    m_openFailure = OpenFailure::None;
    m_damagedAside.clear();
    const int rc = openFile(path, asIs);
    if (rc == SQLITE_OK)
        return true;
    m_openFailure = isDamage(rc) ? OpenFailure::Damaged : OpenFailure::Unusable;
    return false;
}

bool CLocalDatabase::takeConnection(CLocalDatabase& other)
{
    if (&other == this)
        return false;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    if (m_transactionDepth > 0 || other.m_transactionDepth > 0)
        return false;
    close();
    ++m_generation;
    m_db = std::exchange(other.m_db, nullptr);
    m_path = other.m_path;
    m_cache = std::move(other.m_cache);
    other.m_cache.clear();
    m_openError.clear();
    m_openFailure = OpenFailure::None;
    m_damagedAside.clear();
    ++other.m_generation;
    return true;
}

QString CLocalDatabase::damagedAside() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_damagedAside;
}

QString CLocalDatabase::setAside(const QString& path)
{
    const QString stamp = processClock().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // rename() moves a link or a folder as it is, never what it points to.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    // The log and index of the damaged file belong to it: a new file must
    // not pick them up.
    for (const char* side : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(side);
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(aside + QLatin1String(side)).constData());
    }
    return aside;
}

int CLocalDatabase::openFile(const QString& path, bool asIs)
{
    if (path.isEmpty()) {
        m_openError = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        return SQLITE_CANTOPEN;
    }
    // A missing "db/" folder would otherwise lose the account's history for
    // the whole session. The history is the user's alone: folder 0700, the
    // file and its -wal/-shm (which take the file's mode) 0600.
    // Nothing is made or opened through a symbolic link: a link planted in
    // the folder's path or in the file's place would send the account's
    // tables into another file (and a dangling one would create it). The
    // folders are made one level at a time from the data root, each refused
    // when it is a link.
    const QString folder = QFileInfo(path).absolutePath();
    QString folderError;
    if (asIs) {
        // Only a regular file that is there; nothing is made.
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_openError = QStringLiteral("no such regular file");
            return SQLITE_CANTOPEN;
        }
    } else if (!SafePath::makeDir(folder, &folderError)) {
        m_openError = folderError;
        return SQLITE_CANTOPEN;
    }
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || canonical != QDir::cleanPath(folder)) {
        m_openError = QStringLiteral("the folder is missing or reached through a symbolic link");
        return SQLITE_CANTOPEN;
    }
    // A folder (or any other non-file) where the database belongs can never
    // become one: told apart from a link, so that it is set aside like a
    // damaged file instead of costing the account its history for good.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        m_openError = QStringLiteral("%1 is no regular file").arg(QFileInfo(path).fileName());
        return SQLITE_NOTADB;
    }
    for (const QString& file : {path, path + QLatin1String("-wal"), path + QLatin1String("-shm")}) {
        if (!makePrivateFile(file, file == path && !asIs)) {
            m_openError = QStringLiteral("%1 is a symbolic link or no regular file").arg(QFileInfo(file).fileName());
            return SQLITE_CANTOPEN;
        }
    }

    const QByteArray file = QFile::encodeName(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &db,
        SQLITE_OPEN_READWRITE | (asIs ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (rc == SQLITE_OK) {
        // SQLite opens lazily; reading the schema tells a file that is no
        // database (or is locked for good) right here instead of at every
        // later statement.
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = checkIntegrity(db);
    if (rc == SQLITE_OK) {
        // Crash-safe and far cheaper per received message than a rollback
        // journal with a sync on every statement.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // Deleted rows (a recalled or burnt message) are overwritten, not
        // left readable in free pages.
        sqlite3_exec(db, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr);
        m_db = db;
        return SQLITE_OK;
    }
    if (m_openError.isEmpty())
        m_openError = db ? driverText(db) : QString::fromUtf8(sqlite3_errstr(rc));
    if (db) {
        if (!isDamage(rc) && sqlite3_extended_errcode(db))
            rc = sqlite3_extended_errcode(db);
        // A damaged file is set aside while the connection still holds it:
        // closing it would delete its -wal and -shm, and with them the
        // last writes that never reached the file.
        if (isDamage(rc) && !asIs)
            m_damagedAside = setAside(path);
        sqlite3_close_v2(db);
    }
    return rc;
}

namespace {

// Interrupts the statements of a connection once a time is up, from a
// thread of its own (the check's page walk is one step of its statement: a
// progress handler is not called while it runs).
class InterruptWatch {
public:
    InterruptWatch(sqlite3* db, std::chrono::milliseconds budget)
        : m_thread([this, db, budget] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_for(lock, budget, [this] { return m_done; })) {
                m_fired = true;
                sqlite3_interrupt(db);
            }
        })
    {
    }
    ~InterruptWatch() { stop(); }
    // Stops the watch; whether it had fired.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

int CLocalDatabase::checkIntegrity(sqlite3* db)
{
    // An intact header says nothing about the pages behind it: a file damaged
    // further in opens, and then every statement that touches the damage
    // fails as "malformed" for the whole session. The quick check reads
    // every page once; on a very large file it is cut short at its budget
    // and the file is taken as it is.
    QString verdict;
    int rc = SQLITE_OK;
    bool cutShort = m_integrityBudget.count() <= 0;
    if (!cutShort) {
        InterruptWatch watch(db, m_integrityBudget);
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        cutShort = watch.stop() && (rc != SQLITE_OK || verdict == QLatin1String("interrupted"));
    }
    if (cutShort || (rc & 0xff) == SQLITE_INTERRUPT) {
        processLevelLog().info(L"数据库完整性检查超时，未检查完 - " + m_path.toStdWString());
        return SQLITE_OK;
    }
    if (rc == SQLITE_OK && verdict == QLatin1String("ok"))
        return SQLITE_OK;
    if (rc == SQLITE_OK || rc == SQLITE_DONE) {
        m_openError = QStringLiteral("integrity check: ") + verdict;
        return SQLITE_CORRUPT;
    }
    // The check itself could not read the file (damaged, or no database).
    m_openError = driverText(db);
    return (rc & 0xff) == SQLITE_NOTADB ? SQLITE_NOTADB : (rc & 0xff) == SQLITE_CORRUPT ? SQLITE_CORRUPT : rc;
}

void CLocalDatabase::setIntegrityCheckBudget(std::chrono::milliseconds budget)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_integrityBudget = budget;
}

void CLocalDatabase::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_db)
        return;
    // The log is written into the file and emptied first: a reader still
    // open elsewhere would keep the close from doing so, and the file would
    // then hold only part of the account's data until the next open.
    if (sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    finalizeCache();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    ++m_generation;
}

bool CLocalDatabase::isOpen() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_db != nullptr;
}

QString CLocalDatabase::path() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_path;
}

std::uint64_t CLocalDatabase::generation() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_generation;
}

CLocalDatabase::OpenFailure CLocalDatabase::openFailure() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_openFailure;
}

CLocalDatabase::ContentStamp CLocalDatabase::contentStamp() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ContentStamp stamp;
    stamp.generation = m_generation;
    // Inside a batch nothing read can be trusted to last: a rollback takes
    // its rows back without changing any count.
    if (!m_db || !sqlite3_get_autocommit(m_db))
        return stamp;
    stamp.changes = sqlite3_total_changes64(m_db);
    unsigned version = 0;
    stamp.known = sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
    stamp.dataVersion = version;
    return stamp;
}

bool CLocalDatabase::releaseCacheMemory()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A batch of this thread (another's cannot be open while the lock is
    // ours) keeps the pages it changed: not now.
    if (!m_db || m_transactionDepth > 0 || !sqlite3_get_autocommit(m_db))
        return false;
    return sqlite3_db_release_memory(m_db) == SQLITE_OK;
}

std::int64_t CLocalDatabase::cacheMemoryUsed() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int used = 0;
    int highest = 0;
    if (!m_db || sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK)
        return 0;
    return used;
}

QString CLocalDatabase::openError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_openError;
}

QString CLocalDatabase::lastError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastError;
}

bool CLocalDatabase::lastErrorIsDiskFull() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastError == QString::fromUtf8(sqlite3_errstr(SQLITE_FULL));
}

std::uint64_t CLocalDatabase::diskFullCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_diskFullFailures;
}

std::uint64_t CLocalDatabase::failureCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_failures;
}

void CLocalDatabase::setFailureObserver(std::function<void(const QString&, const QString&)> observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_failureObserver = std::move(observer);
}

void CLocalDatabase::finalizeCache()
{
    for (auto& entry : m_cache)
        sqlite3_finalize(entry.second);
    m_cache.clear();
}

CLocalDatabase::CachedStatement CLocalDatabase::acquire(const std::string& sql)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database not open");
        return {};
    }
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return m_cache.extract(it);

    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        // An error, or only white space or a comment: nothing to run.
        m_lastError = rc != SQLITE_OK ? driverText(m_db) : QStringLiteral("empty statement");
        sqlite3_finalize(stmt);
        return {};
    }
    // Made once per text: a node of our own that travels with the statement.
    StatementCache scratch;
    scratch.emplace(sql, stmt);
    return scratch.extract(scratch.begin());
}

void CLocalDatabase::release(CachedStatement statement)
{
    if (statement.empty())
        return;
    sqlite3_stmt* stmt = statement.mapped();
    if (!m_db || sqlite3_db_handle(stmt) != m_db) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_cache.size() >= kStatementCacheLimit)
        finalizeCache();
    auto inserted = m_cache.insert(std::move(statement));
    if (!inserted.inserted)
        sqlite3_finalize(inserted.node.mapped()); // the same text ran twice at once (nested reader)
}

bool CLocalDatabase::bindAll(sqlite3_stmt* stmt, const CSqlStatement& statement, bool copyTexts)
{
    for (const CSqlStatement::Binding& b : statement.bindings()) {
        if (b.position < 0)
            b.position = sqlite3_bind_parameter_index(stmt, b.placeholder.c_str());
        const int index = b.position;
        if (index == 0)
            continue; // attached but not named by this text: nothing to bind
        int rc = SQLITE_OK;
        switch (b.type) {
        case CSqlStatement::ValueType::Null:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case CSqlStatement::ValueType::Integer:
            rc = sqlite3_bind_int64(stmt, index, b.integer);
            break;
        case CSqlStatement::ValueType::Text:
            rc = sqlite3_bind_text(stmt, index, b.text.data(), static_cast<int>(b.text.size()),
                copyTexts ? SQLITE_TRANSIENT : SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK) {
            m_lastError = driverText(m_db);
            return false;
        }
    }
    return true;
}

void CLocalDatabase::reportFailure(const std::string& sql)
{
    ++m_failures;
    if (lastErrorIsDiskFull())
        ++m_diskFullFailures;
    const QString text = QString::fromStdString(sql);
    writeErrorLogQ(QStringLiteral("sql错误-") + m_lastError, text);
    if (m_failureObserver)
        m_failureObserver(m_lastError, text);
}

bool CLocalDatabase::execSql(const char* sql)
{
    return execSql(CSqlStatement(sql));
}

bool CLocalDatabase::execSql(const CSqlStatement& statement, CSqlQuery* query)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (query)
        query->detach();

    const std::string& sql = statement.sql();
    CachedStatement cached = acquire(sql);
    if (cached.empty()) {
        reportFailure(sql);
        return false;
    }
    sqlite3_stmt* stmt = cached.mapped();
    // A reader walks its rows after the statement object may have gone, and
    // SQLite reads bound values while it steps: such texts are copied.
    if (!bindAll(stmt, statement, query != nullptr)) {
        release(std::move(cached));
        reportFailure(sql);
        return false;
    }

    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_lastError = driverText(m_db);
        release(std::move(cached));
        reportFailure(sql);
        return false;
    }
    if (query) {
        query->attach(std::move(cached), rc == SQLITE_ROW);
        return true;
    }
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        m_lastError = driverText(m_db);
    release(std::move(cached));
    if (!ok)
        reportFailure(sql);
    return ok;
}

bool CLocalDatabase::dbTransaction()
{
    // Held until the batch ends: other threads' statements wait for it.
    m_mutex.lock();
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return true;
    }
    if (!execSql("BEGIN")) {
        m_mutex.unlock();
        return false;
    }
    m_transactionOwner = std::this_thread::get_id();
    m_transactionDepth = 1;
    return true;
}

bool CLocalDatabase::endTransaction(bool keep)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (m_transactionDepth == 0 || m_transactionOwner != std::this_thread::get_id())
        return false; // nothing open, or another thread's batch: not ours to end
    bool ok = true;
    if (m_transactionDepth == 1) {
        ok = execSql(keep ? "COMMIT" : "ROLLBACK");
        if (!ok && keep) {
            // A batch that cannot be committed must not stay open and
            // swallow every later statement of the session.
            if (m_db && !sqlite3_get_autocommit(m_db))
                execSql("ROLLBACK");
        }
        m_transactionOwner = std::thread::id();
    }
    --m_transactionDepth;
    m_mutex.unlock(); // the hold taken by the matching begin
    return ok;
}

bool CLocalDatabase::dbCommit()
{
    return endTransaction(true);
}

bool CLocalDatabase::rollback()
{
    return endTransaction(false);
}

bool CLocalDatabase::inTransaction() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_db && !sqlite3_get_autocommit(m_db);
}

QStringList CLocalDatabase::tableNames()
{
    QStringList names;
    CSqlQuery query(*this);
    if (!execSql(CSqlStatement("select name from sqlite_master where type='table' "
                            "and name not like 'sqlite\\_%' escape '\\' order by rowid"),
            &query))
        return names;
    while (query.next())
        names << query.text(0);
    return names;
}

// ---------------------------------------------------------------------------

CSqlQuery::CSqlQuery(CLocalDatabase& db)
    : m_db(db)
    , m_lock(db.m_mutex)
{
}

CSqlQuery::~CSqlQuery()
{
    detach();
}

void CSqlQuery::attach(CLocalDatabase::CachedStatement statement, bool hasRow)
{
    detach();
    m_statement = std::move(statement);
    m_stmt = m_statement.mapped();
    m_columns = m_stmt ? sqlite3_column_count(m_stmt) : 0;
    m_pendingRow = hasRow;
    m_onRow = false;
}

void CSqlQuery::detach()
{
    m_db.release(std::move(m_statement));
    m_statement = CLocalDatabase::CachedStatement();
    m_stmt = nullptr;
    m_columns = 0;
    m_pendingRow = false;
    m_onRow = false;
}

bool CSqlQuery::next()
{
    if (!m_stmt)
        return false;
    if (m_pendingRow) {
        m_pendingRow = false;
        m_onRow = true;
        return true;
    }
    if (!m_onRow)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_onRow = false;
    if (rc != SQLITE_DONE) {
        m_db.m_lastError = driverText(m_db.m_db);
        m_db.reportFailure(m_statement.key());
    }
    return false;
}

int CSqlQuery::columnCount() const
{
    return m_columns;
}

int CSqlQuery::column(const char* name) const
{
    if (!m_stmt)
        return -1;
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char* columnName = sqlite3_column_name(m_stmt, i);
        if (columnName && sqlite3_stricmp(columnName, name) == 0)
            return i;
    }
    return -1;
}

bool CSqlQuery::columnNamed(int index, const char* name) const
{
    if (!m_stmt || index < 0 || index >= m_columns)
        return false;
    const char* columnName = sqlite3_column_name(m_stmt, index);
    return columnName && sqlite3_stricmp(columnName, name) == 0;
}

bool CSqlQuery::isNull(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns)
        return true;
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString CSqlQuery::text(int column) const
{
    if (isNull(column))
        return QString();
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

std::string_view CSqlQuery::textView(int column) const
{
    // A NULL value has no text: sqlite3_column_text gives a null pointer.
    if (!m_onRow || column < 0 || column >= m_columns)
        return std::string_view();
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!data)
        return std::string_view();
    return std::string_view(data, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

std::wstring CSqlQuery::wtext(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns)
        return std::wstring();
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    const auto* data = reinterpret_cast<const unsigned char*>(sqlite3_value_text(v));
    if (!data)
        return std::wstring();
    const int size = sqlite3_value_bytes(v);
    // Ids, paths and most texts are ASCII: widened byte by byte; anything
    // else goes through the UTF-8 decoder.
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    for (int i = 0; i < size; ++i) {
        if (data[i] >= 0x80)
            return QString::fromUtf8(reinterpret_cast<const char*>(data), size).toStdWString();
        out[static_cast<std::size_t>(i)] = static_cast<wchar_t>(data[i]);
    }
    return out;
}

std::int32_t CSqlQuery::int32(int column) const
{
    return static_cast<std::int32_t>(int64(column));
}

namespace {

// The integer of a value that is one; a real out of the 64-bit range (or
// NaN) in a damaged or foreign file must not reach the conversion, whose
// result is undefined.
// Values are read through the column's value object: one call into the
// statement per column instead of two (the lock this connection holds around
// every reader is what makes that use of the object safe).
std::int64_t integerOf(sqlite3_stmt* stmt, int column)
{
    sqlite3_value* v = sqlite3_column_value(stmt, column);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return 0;
    if (type == SQLITE_FLOAT) {
        const double value = sqlite3_value_double(v);
        if (!(value > -9223372036854775808.0))
            return value < 0 ? std::numeric_limits<std::int64_t>::min() : 0;
        if (value >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(value);
    }
    return sqlite3_value_int64(v);
}

} // namespace

std::int64_t CSqlQuery::int64(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns)
        return 0;
    return integerOf(m_stmt, column);
}

void CSqlQuery::int64s(const int* columns, std::int64_t* out, int count) const
{
    for (int i = 0; i < count; ++i) {
        const int column = columns[i];
        out[i] = m_onRow && column >= 0 && column < m_columns ? integerOf(m_stmt, column) : 0;
    }
}

double CSqlQuery::real(int column) const
{
    if (isNull(column))
        return 0.0;
    return sqlite3_column_double(m_stmt, column);
}

// ---- statements run row by row ------------------------------------------------

CSqlRowStatement::CSqlRowStatement(CLocalDatabase& db, const char* sql)
    : m_db(db)
    , m_lock(db.m_mutex)
{
    m_statement = m_db.acquire(sql);
    if (m_statement.empty()) {
        m_db.reportFailure(sql);
        return;
    }
    m_stmt = m_statement.mapped();
    m_texts.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(m_stmt)) + 1);
}

CSqlRowStatement::~CSqlRowStatement()
{
    m_db.release(std::move(m_statement));
}

void CSqlRowStatement::bindText(int position, const std::wstring& value)
{
    if (!m_stmt || position < 1 || static_cast<std::size_t>(position) >= m_texts.size())
        return;
    std::string& text = m_texts[static_cast<std::size_t>(position)];
    encodeUtf8(value, text);
    // The storage stays as it is until the row has run (run() clears the
    // bindings before anything is written into it again).
    sqlite3_bind_text(m_stmt, position, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void CSqlRowStatement::bindInt(int position, std::int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, position, value);
}

bool CSqlRowStatement::run()
{
    if (!m_stmt)
        return false;
    int rc = sqlite3_step(m_stmt);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        m_db.m_lastError = driverText(m_db.m_db);
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (!ok)
        m_db.reportFailure(m_statement.key());
    return ok;
}
