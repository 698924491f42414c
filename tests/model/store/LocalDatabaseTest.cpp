// The connection and statement layer over a real SQLite file.
#include "model/store/DbTransaction.h"
#include "model/store/LikePattern.h"
#include "model/store/ListText.h"
#include "model/store/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <vector>

namespace {

// Gives each test its own directory with an open database and a record of the statements that
// failed in it. `dir` is declared before `db` and members are destroyed in reverse order, so the
// connection is gone before the directory is removed.
class LocalDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The "db" folder does not exist yet; open has to make it.
        path = dir.filePath(QStringLiteral("db/ZU.db"));
        ASSERT_TRUE(db.open(path));
        // Set after the open, so `failures` holds only what the test itself provoked, each entry
        // as error, " | " and SQL.
        db.setFailureObserver([this](const QString& error, const QString& sql) {
            failures << error + QStringLiteral(" | ") + sql;
        });
    }

    // Reads the first column of the first row. It gives -1 when the statement fails or has no row,
    // which keeps a failure apart from a real count of 0; one test below uses that to show that a
    // connection is closed.
    int count(const char* sql)
    {
        CSqlQuery q(db);
        if (!db.execSql(CSqlStatement(sql), &q) || !q.next())
            return -1;
        return q.int32(0);
    }

    QTemporaryDir dir;
    QString path;
    CLocalDatabase db;
    QStringList failures;
};

TEST(ListTextTest, EscapesSeparatorsAndRoundTrips)
{
    // ";" turns into the token ending in _1 and "@" into the one ending in _2; the other
    // characters are copied as they are.
    EXPECT_EQ(escapeListText(L"a;b@c"), L"ajxq_happyyoumeshe886_1bjxq_happyyoumeshe886_2c");
    EXPECT_EQ(unescapeListText(escapeListText(L"a;b@c;;@")), L"a;b@c;;@");
    // The tokens are part of the stored format: one typed by a user reads
    // back as the separator it stands for.
    EXPECT_EQ(unescapeListText(escapeListText(L"xjxq_happyyoumeshe886_1y")), L"x;y");
    EXPECT_EQ(escapeListText(L"plain"), L"plain");
}

TEST(LikePatternTest, WildcardsMatchThemselves)
{
    // The backslash has to be doubled as well as the two wildcards: left single, it would act as
    // the escape for the character behind it. SQLite has no escape character for LIKE by default,
    // so a query using this text must name the backslash in an ESCAPE clause.
    EXPECT_EQ(escapeLikeKeyword(QStringLiteral("50%_a\\b")), QStringLiteral("50\\%\\_a\\\\b"));
    EXPECT_EQ(escapeLikeKeyword(QStringLiteral("中文")), QStringLiteral("中文"));
}

TEST_F(LocalDatabaseTest, OpensInAMissingFolderAndStoresBoundTextUnchanged)
{
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(db.execSql("create table t (a TEXT, n INTEGER)"));
    // Pasted into the SQL, the first apostrophe would end the literal. Bound as a value, the text
    // is never parsed, so it must come back unchanged and also match itself in the where clause.
    const QString tricky = QStringLiteral("it's; a@b \"q\" ') drop table t; --");
    CSqlStatement insert("insert into t (a, n) values (:a, :n)");
    insert.bindText("a", tricky);
    // Larger than 32 bits can hold (4294967295 at most), so a column narrowed anywhere on the way
    // would show.
    insert.bindInt64("n", 5000000000LL);
    ASSERT_TRUE(db.execSql(insert));

    CSqlQuery q(db);
    CSqlStatement select("select * from t where a=:a");
    select.bindText("a", tricky);
    ASSERT_TRUE(db.execSql(select, &q));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("a"), tricky);
    EXPECT_EQ(q.int64("N"), 5000000000LL); // names match without regard to case
    // An unknown column is no error: its index is -1 and its text is empty. A misspelt name
    // therefore yields blank data and no failure.
    EXPECT_EQ(q.column("missing"), -1);
    EXPECT_EQ(q.text("missing"), QString());
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(failures.isEmpty());
}

// The same statement object is run for seven rows, so each run must use the newly bound values and
// nothing left from the row before.
TEST_F(LocalDatabaseTest, OneStatementReboundForEveryRowStoresEachRowsWideText)
{
    ASSERT_TRUE(db.execSql("create table w (k INTEGER, a TEXT, b TEXT)"));
    // One, two, three and four UTF-8 bytes per character, and code points
    // that are no characters (a lone surrogate, past U+10FFFF).
    const std::vector<std::wstring> texts{L"plain", L"é", L"张伟", std::wstring(1, wchar_t(0x1F600)),
        std::wstring(1, wchar_t(0xD800)), std::wstring(1, wchar_t(0x110000)), L""};
    // What reads back: a code point that is no character as U+FFFD.
    const auto stored = [](const std::wstring& text) {
        // Only texts of a single wide character are tested for validity; longer ones in the table
        // are valid throughout. 0xD800 lies in the surrogate range and 0x110000 is one past the
        // last code point, so both become U+FFFD, while 0x1F600 stays.
        const bool character = text.size() != 1 || (text[0] < 0xD800 || (text[0] > 0xDFFF && text[0] <= 0x10FFFF));
        return character ? text : std::wstring(1, wchar_t(0xFFFD));
    };
    CSqlStatement insert("insert into w (k, a, b) values (:k, :a, :b)");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Names bound in another order now and then: each still gets its value.
        if (i % 2) {
            // Column b takes the texts in reverse, so row 0 has "plain" and "", row 6 the
            // opposite. The lengths differ from row to row, which would expose a stale or
            // truncated buffer.
            insert.bindText("b", texts[texts.size() - 1 - i]);
            insert.bindText("a", texts[i]);
            insert.bindInt("k", static_cast<int>(i));
        } else {
            insert.bindInt("k", static_cast<int>(i));
            insert.bindText("a", texts[i]);
            insert.bindText("b", texts[texts.size() - 1 - i]);
        }
        ASSERT_TRUE(db.execSql(insert)) << i;
    }
    CSqlQuery q(db);
    // Ordering by k brings the rows back in the order of the index, which the comparison below
    // relies on.
    ASSERT_TRUE(db.execSql(CSqlStatement("select * from w order by k"), &q));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(q.next()) << i;
        EXPECT_EQ(q.wtext("a"), stored(texts[i])) << i;
        EXPECT_EQ(q.wtext("b"), stored(texts[texts.size() - 1 - i])) << i;
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LocalDatabaseTest, RealsReadAsIntegersStayInRange)
{
    // 64-bit columns are read as numbers; a damaged file may hold any real.
    CSqlQuery q(db);
    // The first two values lie far outside the 64-bit range, where a plain C++ cast from double
    // would be undefined. They are expected at the nearest limit, and the fractions are cut toward
    // zero: 12345.9 gives 12345, -7.5 gives -7.
    ASSERT_TRUE(db.execSql(CSqlStatement("select 1e300, -1e300, 12345.9, -7.5"), &q));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.int64(0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(q.int64(1), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(q.int64(2), 12345);
    EXPECT_EQ(q.int64(3), -7);
    EXPECT_EQ(q.int32(2), 12345);
}

TEST_F(LocalDatabaseTest, ReadOfATableNeverWrittenFailsOnceWithoutRows)
{
    CSqlQuery q(db);
    EXPECT_FALSE(db.execSql(CSqlStatement("select * from Absent"), &q));
    // Stepping a query whose statement failed gives no row and must not report the failure again;
    // the list size checked next would be 2 otherwise.
    EXPECT_FALSE(q.next());
    ASSERT_EQ(failures.size(), 1);
    // Compared by its beginning, so further text after the SQL is allowed.
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("no such table: Absent | select * from Absent")))
        << failures[0].toStdString();
    EXPECT_EQ(db.failureCount(), 1u);
}

// Readers load further data for a row while their own query is still open, so an inner query must
// not disturb the outer one.
TEST_F(LocalDatabaseTest, ReaderMayRunStatementsWhileWalkingItsRows)
{
    ASSERT_TRUE(db.execSql("create table t (a INTEGER)"));
    for (int i = 0; i < 3; ++i) {
        CSqlStatement st("insert into t (a) values (:a)");
        st.bindInt("a", i);
        ASSERT_TRUE(db.execSql(st));
    }
    CSqlQuery outer(db);
    ASSERT_TRUE(db.execSql(CSqlStatement("select a from t order by a"), &outer));
    int rows = 0;
    while (outer.next()) {
        // The same text again, on the same thread, while the outer walk is open.
        CSqlQuery inner(db);
        // Identical SQL is the hard case for a statement cache: if both queries shared one
        // prepared statement, running the inner would rewind the outer.
        ASSERT_TRUE(db.execSql(CSqlStatement("select a from t order by a"), &inner));
        int innerRows = 0;
        while (inner.next())
            ++innerRows;
        EXPECT_EQ(innerRows, 3);
        // The outer values must still run 0, 1, 2 after each inner walk has gone to its end.
        EXPECT_EQ(outer.int32(0), rows);
        ++rows;
    }
    EXPECT_EQ(rows, 3);
}

TEST_F(LocalDatabaseTest, TransactionGuardRollsBackWhatWasNotCommitted)
{
    ASSERT_TRUE(db.execSql("create table t (a INTEGER)"));
    {
        // The guard begins the transaction when constructed and rolls it back when destroyed
        // without a commit, so an early return leaves nothing half written.
        CDbTransaction batch(db);
        ASSERT_TRUE(batch.isActive());
        EXPECT_TRUE(db.execSql("insert into t values (1)"));
        EXPECT_TRUE(db.inTransaction());
    } // left without commit
    EXPECT_FALSE(db.inTransaction());
    // The insert itself succeeded, so a count of 0 can only come from the rollback.
    EXPECT_EQ(count("select count(*) from t"), 0);

    {
        CDbTransaction batch(db);
        EXPECT_TRUE(db.execSql("insert into t values (2)"));
        // A failing statement inside the batch does not undo what succeeded.
        EXPECT_FALSE(db.execSql("insert into missing values (3)"));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(count("select count(*) from t"), 1);

    // Nested batches on one thread end with the outermost one.
    ASSERT_TRUE(db.dbTransaction());
    // The second begin opens no new transaction but adds a level. The first commit takes that
    // level away and leaves the transaction open; the second one really commits.
    ASSERT_TRUE(db.dbTransaction());
    EXPECT_TRUE(db.execSql("insert into t values (4)"));
    EXPECT_TRUE(db.dbCommit());
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.dbCommit());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(db.dbCommit()); // nothing open
    // The rows holding 2 and 4. The 1 was rolled back and the 3 had no table to go to.
    EXPECT_EQ(count("select count(*) from t"), 2);
}

// The content is wrong from the first byte, so the open itself must fail. SQLite reads a file
// lazily, so merely getting a connection would not reveal this.
TEST_F(LocalDatabaseTest, AFileThatIsNoDatabaseIsReportedAtOpen)
{
    const QString bogus = dir.filePath(QStringLiteral("bogus.db"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    CLocalDatabase other;
    // After a failed open the object counts as closed but keeps the reason in openError, and later
    // statements give their own fixed error text.
    EXPECT_FALSE(other.open(bogus));
    EXPECT_FALSE(other.isOpen());
    EXPECT_FALSE(other.openError().isEmpty());
    // Statements on a closed connection fail cleanly.
    EXPECT_FALSE(other.execSql("select 1"));
    EXPECT_EQ(other.lastError(), QStringLiteral("database not open"));
}

// Here the header is valid, so only a check that walks the pages can find the damage. The test
// covers both results: with the normal budget the file is refused and moved, without one it is
// opened.
TEST_F(LocalDatabaseTest, DamageBehindAnIntactHeaderIsFoundAtOpenWithinTheChecksBudget)
{
    ASSERT_TRUE(db.execSql("create table Kept (id INTEGER PRIMARY KEY, body TEXT)"));
    ASSERT_TRUE(db.execSql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                        " insert into Kept select i, hex(randomblob(60)) from n"));
    // Closed before the file is altered, so that the rows are in the main file and the connection
    // cannot write over the damage.
    db.close();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The first 4096 bytes, with the header, stay as they were; the next 32768 are
        // overwritten. The 2000 rows of 120 characters each take far more room than that, so the
        // damage falls within data in use.
        ASSERT_TRUE(file.seek(4096));
        file.write(QByteArray(4096 * 8, '\xab'));
    }

    EXPECT_FALSE(db.open(path));
    EXPECT_EQ(db.openFailure(), CLocalDatabase::OpenFailure::Damaged);
    EXPECT_TRUE(db.openError().startsWith(QStringLiteral("integrity check: "))) << db.openError().toStdString();
    // Copied now, because the next open resets it. A damaged file is renamed and not deleted, so
    // this path is the only way to reach its content again.
    const QString aside = db.damagedAside();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    // Without a budget for the check the file is taken as it is (as when
    // the check of a large history is cut short).
    db.setIntegrityCheckBudget(std::chrono::milliseconds(0));
    EXPECT_TRUE(db.open(aside));
    EXPECT_EQ(db.openFailure(), CLocalDatabase::OpenFailure::None);
    EXPECT_TRUE(db.damagedAside().isEmpty());
}

// The opposite risk to the test above: running out of time must not be read as damage, or a large
// healthy history would be moved away at login.
TEST_F(LocalDatabaseTest, AGoodFileWhoseCheckIsCutShortIsKept)
{
    // Large enough that the check's page walk outlasts the budgets below.
    ASSERT_TRUE(db.execSql("create table Kept (id INTEGER PRIMARY KEY, body TEXT)"));
    // Stores each body a second time, which gives the check more pages to walk. With 60000 rows of
    // 400 characters, that makes about 48 million characters in table and index.
    ASSERT_TRUE(db.execSql("create index KeptBody on Kept (body)"));
    ASSERT_TRUE(db.execSql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000)"
                        " insert into Kept select i, hex(randomblob(200)) from n"));
    db.close();

    // Several budgets, so that the check may be interrupted at different points of its walk.
    for (const int budget : {1, 2, 5, 10, 20}) {
        db.setIntegrityCheckBudget(std::chrono::milliseconds(budget));
        EXPECT_TRUE(db.open(path)) << budget << " ms: " << db.openError().toStdString();
        EXPECT_EQ(db.openFailure(), CLocalDatabase::OpenFailure::None) << budget << " ms";
        EXPECT_TRUE(db.damagedAside().isEmpty()) << budget << " ms";
        ASSERT_TRUE(QFileInfo::exists(path)) << budget << " ms";
        // Run on the same connection, this shows that an interrupted check does not leave it in a
        // state where ordinary statements fail.
        EXPECT_EQ(count("select count(*) from Kept"), 60000);
        db.close();
    }
}

// A lock is a passing condition. Taken for damage, it would have the file renamed while another
// connection is still writing to it.
TEST_F(LocalDatabaseTest, AFileLockedByAnotherConnectionIsNotTakenForDamage)
{
    ASSERT_TRUE(db.execSql("create table Kept (id INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.execSql("insert into Kept values (1)"));
    db.close();
    // Another process holds the file for itself.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; insert into Kept values (2)", nullptr, nullptr, nullptr),
        SQLITE_OK);

    EXPECT_FALSE(db.open(path));
    // Unusable means that the open failed but the file stays where it is, so a later attempt can
    // succeed, as the one below does.
    EXPECT_EQ(db.openFailure(), CLocalDatabase::OpenFailure::Unusable) << db.openError().toStdString();
    EXPECT_TRUE(db.damagedAside().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));

    sqlite3_close_v2(holder);
    EXPECT_TRUE(db.open(path));
    // The second row is the holder's, so its write was kept as well.
    EXPECT_EQ(count("select count(*) from Kept"), 2);
}

TEST_F(LocalDatabaseTest, ReopeningSwitchesFilesAndTablesAreListed)
{
    ASSERT_TRUE(db.execSql("create table Chat_a (x)"));
    ASSERT_TRUE(db.execSql("create table b (x)"));
    ASSERT_TRUE(db.execSql("create view v as select * from b"));
    // The view v is left out: only tables are listed.
    EXPECT_EQ(db.tableNames(), (QStringList { QStringLiteral("Chat_a"), QStringLiteral("b") }));

    const auto before = db.generation();
    ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("other/ZU.db"))));
    // The number differs after the switch, so code that remembered the old one can tell that its
    // state belongs to another file.
    EXPECT_NE(db.generation(), before);
    EXPECT_TRUE(db.tableNames().isEmpty());
    db.close();
    EXPECT_FALSE(db.isOpen());
    // Closing does not clear the path; it still names the file opened last.
    EXPECT_EQ(db.path(), dir.filePath(QStringLiteral("other/ZU.db")));
}

// A store opened ahead of a login that may not come: nothing is made and
// nothing set aside; the connection is then handed over whole.
TEST_F(LocalDatabaseTest, OpeningAheadMakesAndMovesNothing)
{
    // A second connection object, apart from the fixture's `db`, which stays open on its own file.
    CLocalDatabase ahead;
    const QString missing = dir.filePath(QStringLiteral("other/db/ZU.db"));
    EXPECT_FALSE(ahead.openExisting(missing));
    EXPECT_FALSE(ahead.isOpen());
    // Not even the parent folder may appear, whereas a plain open makes missing folders.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("other"))));

    // Placed in the folder that SetUp's open has already made.
    const QString bogus = dir.filePath(QStringLiteral("db/bogus.db"));
    {
        QFile file(bogus);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(ahead.openExisting(bogus));
    // The damage is recognised just as by a plain open, but only reported; the checks below make
    // sure that the file is neither moved nor copied.
    EXPECT_EQ(ahead.openFailure(), CLocalDatabase::OpenFailure::Damaged);
    EXPECT_TRUE(QFileInfo::exists(bogus)) << "left for the login's own open to set aside and report";
    EXPECT_TRUE(ahead.damagedAside().isEmpty());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("db"))).entryList({QStringLiteral("bogus.db.damaged*")}).size(), 0);
}

// Follows one connection from `ahead` to `db`: the receiver has to be closed first, the giver is
// closed afterwards, and the prepared statements go along.
TEST_F(LocalDatabaseTest, ATakenConnectionGoesOnWithItsFileAndStatements)
{
    ASSERT_TRUE(db.execSql("create table Kept (id INTEGER PRIMARY KEY, body TEXT)"));
    ASSERT_TRUE(db.execSql("insert into Kept values (1, 'first')"));
    db.close();

    CLocalDatabase ahead;
    ASSERT_TRUE(ahead.openExisting(path));
    EXPECT_EQ(count("select count(*) from Kept"), -1) << "the receiver is closed";
    {
        // The block ends this query before the connection is handed over. Its SQL is the same text
        // that count uses afterwards, so the later call meets a statement prepared under the
        // former owner.
        CSqlQuery q(ahead);
        ASSERT_TRUE(ahead.execSql(CSqlStatement("select count(*) from Kept"), &q));
    }
    const std::uint64_t before = db.generation();
    const std::uint64_t aheadBefore = ahead.generation();
    ASSERT_TRUE(db.takeConnection(ahead));
    EXPECT_FALSE(ahead.isOpen());
    // The number changes on both sides, as each object now stands for something else than before:
    // one has lost its connection, the other has gained one.
    EXPECT_NE(ahead.generation(), aheadBefore);
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(db.path(), path);
    EXPECT_NE(db.generation(), before);
    // The statement prepared on it before is run again from its cache.
    EXPECT_EQ(count("select count(*) from Kept"), 1);
    ASSERT_TRUE(db.execSql("insert into Kept values (2, 'second')"));
    // The giver must not keep a usable handle. If this insert went through, the count after the
    // reopening would be 3 and not 2.
    EXPECT_FALSE(ahead.execSql("insert into Kept values (3, 'lost')"));
    db.close();
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(count("select count(*) from Kept"), 2);

    // Not while either is in a batch.
    CLocalDatabase other;
    ASSERT_TRUE(other.openExisting(path));
    ASSERT_TRUE(db.dbTransaction());
    // A refused transfer changes nothing: `other` stays open and the batch of `db` can still be
    // committed.
    EXPECT_FALSE(db.takeConnection(other));
    EXPECT_TRUE(other.isOpen());
    ASSERT_TRUE(db.dbCommit());
}

} // namespace

// Checks that closing moves the write-ahead log into the main file, so that a copy of that one
// file carries the complete account.
TEST_F(LocalDatabaseTest, CloseLeavesTheWholeAccountInTheFile)
{
    // Another connection to the file stays open (a read-only look, a tool):
    // closing ours would otherwise leave the log as it is.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_TRUE(db.execSql("create table t (a TEXT)"));
    ASSERT_TRUE(db.dbTransaction());
    for (int i = 0; i < 2000; ++i) {
        CSqlStatement insert("insert into t (a) values (:a)");
        insert.bindText("a", QStringLiteral("row %1 ").arg(i).repeated(8));
        ASSERT_TRUE(db.execSql(insert));
    }
    ASSERT_TRUE(db.dbCommit());
    // Makes sure that there is something in the log to move; without this, the size of 0 after the
    // close would prove nothing.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    db.close();
    // QFileInfo gives 0 for a missing file too, so an emptied log and a removed one both pass.
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    sqlite3_close_v2(other);

    // The file alone, its log ignored, holds every row.
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?immutable=1";
    sqlite3* file = nullptr;
    // SQLITE_OPEN_URI is needed for the "file:" form to be parsed; without it the whole string
    // could be taken for a plain file name. With immutable=1 SQLite skips locking and does not
    // look at a log, so the count comes from the main file alone.
    ASSERT_EQ(sqlite3_open_v2(uri.constData(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(file, "select count(*) from t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2000);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(file);
}
