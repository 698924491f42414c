#pragma once

#include "model/store/SqlStatement.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class CSqlQuery;

// The one connection to an account's SQLite file (ZU.db) and the thin layer
// every table of it goes through.
//
// Threads: the business dispatcher, the controller's history worker, the
// transfer threads and the GUI thread all run statements here. Every use of
// the connection happens with mutex() held: execSql() holds it while it
// prepares, binds and runs a statement, and a reader (CSqlQuery) holds it
// from its construction until it is destroyed, so no other thread prepares,
// runs or reads on the connection while a reader walks its rows. The reader
// and execSql() take the lock on the same thread, hence a recursive mutex.
//
// A batch (dbTransaction ... dbCommit/rollback) holds the same lock from
// its BEGIN to its end. A single statement or reader of another thread
// therefore waits until the batch is over: it never becomes part of another
// thread's batch (a rolled-back batch never takes it along) and never reads
// rows that batch has not committed. Batches stay short for that reason,
// and code inside a batch takes no lock that is held elsewhere while a
// statement waits (the recent-conversation list's lock among them).
// Lock order: the recent-conversation list's lock, then this lock.
//
// The connection uses the sqlite3 C API directly: Qt's SQL handles belong to
// the thread that made them, while this connection is shared by design.
class CLocalDatabase {
public:
    CLocalDatabase();
    ~CLocalDatabase();
    CLocalDatabase(const CLocalDatabase&) = delete;
    CLocalDatabase& operator=(const CLocalDatabase&) = delete;

    std::recursive_mutex& mutex() const { return m_mutex; }

    // Why the last open failed.
    enum class OpenFailure {
        None,
        Unusable, // cannot be opened or made, or reached through a link
        Damaged,  // the file is there but is no (readable) SQLite database
    };

    // Opens (creating when missing) the database file, first making its
    // folder (0700). Closes the previous file. The file and its -wal/-shm
    // are set to 0600. Neither the folder's path nor the file may hold a
    // symbolic link (pass a path whose folder is in canonical form). A file
    // that cannot be opened gives false, one "打开数据失败 - " error log
    // line, and openError() and openFailure() say why. Damaged: no SQLite
    // database, a folder or other non-file in its place, or a file that fails
    // the quick integrity check run at every open (within its budget; a
    // check cut short by the budget takes the file as it is). A damaged
    // file is moved aside (see damagedAside) so that the next open makes a
    // new one.
    bool open(const QString& path);
    // Opens the file as open() does, but only a file that is there, a
    // regular file and sound: nothing is made (no folder, no file) and a
    // file that fails is left where it is, unlogged; a later open() makes,
    // sets aside and reports. For a store opened ahead of the login that
    // would use it, which may never come.
    bool openExisting(const QString& path);
    // Takes over other's connection: its file, its open state and its
    // prepared statements. This connection is closed first; other is left
    // closed (its generation moves on as well). Neither may be in a batch:
    // false, and nothing changes.
    bool takeConnection(CLocalDatabase& other);
    // Where the last open set a damaged file aside, with its -wal and -shm
    // ("<file>.damaged-<date>-<time>"); empty when it did not.
    QString damagedAside() const;
    // How long the integrity check at open may take (default 3 s); past it
    // the check is interrupted. Zero or less: no check.
    void setIntegrityCheckBudget(std::chrono::milliseconds budget);
    // Writes the log into the file (a checkpoint that empties it) and closes
    // the connection; the path stays until the next open.
    void close();
    bool isOpen() const;
    QString path() const;
    // Changes with every open and close: tells callers that remember facts
    // about the file (tables made) that the connection is another one.
    std::uint64_t generation() const;
    QString openError() const;
    OpenFailure openFailure() const;

    // Runs one statement. With a query, the statement's rows are left on it
    // for the caller to read (the caller already holds the lock through the
    // query); without one, the statement runs to its end here. A failure
    // gives false and one "sql错误-" error log line with the driver's text
    // and the statement text; nothing is retried.
    bool execSql(const CSqlStatement& statement, CSqlQuery* query = nullptr);
    bool execSql(const char* sql);

    // Transactions. dbTransaction takes the connection lock and keeps it
    // until the matching dbCommit or rollback on the same thread; nested
    // begins on the holding thread only count. Only the thread that began a
    // batch ends it. dbCommit ends the batch whatever its statements gave (a
    // writer that wants the successful part kept relies on it) and falls back
    // to a rollback when the commit itself fails.
    bool dbTransaction();
    bool dbCommit();
    bool rollback();
    bool inTransaction() const;

    // Ordinary tables of the file (no views, no sqlite_ tables), in the order
    // the schema lists them.
    QStringList tableNames();

    // The driver's text of the last failed statement; the number of failed
    // statements since construction (for diagnostics and tests).
    QString lastError() const;
    std::uint64_t failureCount() const;
    // Whether the last failed statement failed for want of disk space.
    bool lastErrorIsDiskFull() const;
    // The number of statements since construction that failed for want of
    // disk space: a failure told late is known from one made since.
    std::uint64_t diskFullCount() const;

    // Called once for every failed statement, after it is logged, with the
    // lock still held. Tests and diagnostics only; must not run statements.
    void setFailureObserver(std::function<void(const QString& error, const QString& sql)> observer);

    // Tells whether the file's rows may have changed since an earlier stamp:
    // it differs after another open, after any row written on this
    // connection (committed or not) and after any commit to the file (one by
    // another connection is seen once a statement here has begun to read).
    // Inside a batch it is unknown, since a rollback would undo rows without
    // changing it. For caches of values read from the file; take it with the
    // lock held.
    struct ContentStamp {
        bool known = false; // false: no file, in a batch, or it cannot tell (equal to nothing)
        std::uint64_t generation = 0;
        std::int64_t changes = 0;
        unsigned dataVersion = 0;
        bool operator==(const ContentStamp& o) const
        {
            return known && o.known && generation == o.generation && changes == o.changes
                && dataVersion == o.dataVersion;
        }
        bool operator!=(const ContentStamp& o) const { return !(*this == o); }
    };
    ContentStamp contentStamp() const;

    // Lets go of the pages the connection keeps in memory (SQLite's page
    // cache, which a run of writes fills up to its cap and which then stays
    // full for the session): they go back to the heap, and later reads take
    // what they need from the file again (from the system's file cache as a
    // rule). Not inside a batch: false, and nothing is let go. Takes the
    // lock, so it waits for another thread's batch to end.
    bool releaseCacheMemory();
    // The bytes the connection's page cache holds now.
    std::int64_t cacheMemoryUsed() const;

    // The raw connection, for the benchmark's side-by-side measurements.
    sqlite3* handle() const { return m_db; }

private:
    friend class CSqlQuery;
    friend class CSqlRowStatement;
    // Idle prepared statements by text. A statement in use is taken out of
    // the cache (with its node, so putting it back copies nothing), and a
    // reader may run the same text again while it walks its rows.
    using StatementCache = std::unordered_map<std::string, sqlite3_stmt*>;
    using CachedStatement = StatementCache::node_type;

    // Opens path into m_db; the SQLite result code (extended when known).
    // asIs: nothing is made and nothing set aside (openExisting).
    int openFile(const QString& path, bool asIs = false);
    // Closes what is open and opens path (openFile), noting the path, the
    // error and the kind of failure (m_mutex held).
    bool reopen(const QString& path, bool asIs);
    // PRAGMA quick_check within the budget: SQLITE_OK, or the damage's code
    // with m_openError set.
    int checkIntegrity(sqlite3* db);
    // Renames the file and its -wal/-shm to a dated name beside them; the
    // new name, or "" when the file could not be moved.
    static QString setAside(const QString& path);
    CachedStatement acquire(const std::string& sql);
    void release(CachedStatement statement);
    bool bindAll(sqlite3_stmt* stmt, const CSqlStatement& statement, bool copyTexts);
    void reportFailure(const std::string& sql);
    void finalizeCache();
    // Ends the batch of this thread: keeps it (COMMIT) or drops it.
    bool endTransaction(bool keep);

    mutable std::recursive_mutex m_mutex;
    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_openError;
    QString m_damagedAside;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_lastError;
    std::uint64_t m_failures = 0;
    std::uint64_t m_diskFullFailures = 0;
    std::uint64_t m_generation = 1;
    std::chrono::milliseconds m_integrityBudget{3000};
    std::function<void(const QString&, const QString&)> m_failureObserver;
    StatementCache m_cache;
    // The open batch: its thread and nesting depth (guarded by m_mutex,
    // which that thread holds for the whole batch).
    std::thread::id m_transactionOwner;
    int m_transactionDepth = 0;
};

// A reader's hold on the connection: takes the statement lock when it is
// made and keeps it until it is destroyed, so the rows it reads are those of
// its own statement. Hand it to CLocalDatabase::execSql, then walk next().
class CSqlQuery {
public:
    explicit CSqlQuery(CLocalDatabase& db);
    ~CSqlQuery();
    CSqlQuery(const CSqlQuery&) = delete;
    CSqlQuery& operator=(const CSqlQuery&) = delete;

    // Moves to the next row; false after the last one or on an error.
    bool next();

    // Index of a result column by name (ignoring case), -1 when absent.
    int column(const char* name) const;
    // Whether the result column at index is the one named (ignoring case).
    bool columnNamed(int index, const char* name) const;
    int columnCount() const;

    bool isNull(int column) const;
    QString text(int column) const;
    std::wstring wtext(int column) const;
    // The UTF-8 bytes of a text column without a copy; valid until the next
    // next() or the end of the query.
    std::string_view textView(int column) const;
    std::int32_t int32(int column) const;
    std::int64_t int64(int column) const;
    // int64() of count columns at once, into out (a row reader's numbers).
    void int64s(const int* columns, std::int64_t* out, int count) const;
    double real(int column) const;

    // By name; an absent column reads as NULL (empty text, 0).
    QString text(const char* name) const { return text(column(name)); }
    std::wstring wtext(const char* name) const { return wtext(column(name)); }
    std::int32_t int32(const char* name) const { return int32(column(name)); }
    std::int64_t int64(const char* name) const { return int64(column(name)); }
    double real(const char* name) const { return real(column(name)); }
    bool isNull(const char* name) const { return isNull(column(name)); }

private:
    friend class CLocalDatabase;
    void attach(CLocalDatabase::CachedStatement statement, bool hasRow);
    void detach();

    CLocalDatabase& m_db;
    std::unique_lock<std::recursive_mutex> m_lock;
    CLocalDatabase::CachedStatement m_statement;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0; // result columns of m_stmt
    bool m_pendingRow = false;
    bool m_onRow = false;
};

// One statement run for many rows of a loop: prepared (or taken from the
// cache) once, its values bound by position ("?1", "?2" ... in the text)
// and stepped to its end by run(). It holds the connection lock from its
// construction until it is destroyed, like a reader, so make it inside the
// batch that writes the rows. A failed run is logged like execSql() and gives
// false; the next row may run again.
class CSqlRowStatement {
public:
    CSqlRowStatement(CLocalDatabase& db, const char* sql);
    ~CSqlRowStatement();
    CSqlRowStatement(const CSqlRowStatement&) = delete;
    CSqlRowStatement& operator=(const CSqlRowStatement&) = delete;

    // False when the text could not be prepared (already logged).
    bool isValid() const { return m_stmt != nullptr; }

    // Positions count from 1. A text is encoded into storage kept for its
    // position, so a loop allocates nothing once its rows have been seen.
    void bindText(int position, const std::wstring& value);
    void bindInt(int position, std::int64_t value);
    bool run();

private:
    CLocalDatabase& m_db;
    std::unique_lock<std::recursive_mutex> m_lock;
    CLocalDatabase::CachedStatement m_statement;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<std::string> m_texts;
};
