// The account database file itself: private whatever the umask, never
// reached through a link planted under the data root, and a damaged file
// moved aside for a fresh one.
#include "StoreTestSupport.h"

#include "foundation/LocalEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

unsigned modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class StoreFileTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        center->closeDatabase();
        center->setStoreProblemHandler([this](const QString& message) { told << message; });
    }

    // A second account's database path, its folder not yet made.
    QString otherDb() const { return dir.filePath(QStringLiteral("Users/other/db/ZU.db")); }

    QStringList told;
};

TEST_F(StoreFileTest, TheFileItsJournalsAndFolderArePrivateWhateverTheUmask)
{
    const mode_t old = ::umask(0);
    const bool opened = center->openDatabase(otherDb().toStdWString());
    ::umask(old);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"m1", 1, textAttach(L"x"))));
    EXPECT_EQ(modeOf(QFileInfo(otherDb()).absolutePath()), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(modeOf(otherDb() + suffix), 0600u) << suffix;

    // A file an older version left readable to others is made private.
    center->closeDatabase();
    ASSERT_TRUE(QFile::setPermissions(otherDb(), QFileDevice::Permissions(0x6644)));
    ASSERT_TRUE(center->openDatabase(otherDb().toStdWString()));
    EXPECT_EQ(modeOf(otherDb()), 0600u);
}

TEST_F(StoreFileTest, LinksPlantedUnderTheRootAreNotFollowed)
{
    // ZU.db as a link to another database, as a dangling link, and the db
    // folder as a link to a folder elsewhere.
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    writeBytes(outside + "/victim.db", QByteArray());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherDb()).absolutePath()));

    ASSERT_TRUE(QFile::link(outside + "/victim.db", otherDb()));
    EXPECT_FALSE(center->openDatabase(otherDb().toStdWString()));
    EXPECT_EQ(bytesOf(outside + "/victim.db"), QByteArray());

    ASSERT_TRUE(QFile::remove(otherDb()));
    ASSERT_TRUE(QFile::link(outside + "/made-by-link.db", otherDb()));
    EXPECT_FALSE(center->openDatabase(otherDb().toStdWString()));
    EXPECT_FALSE(QFileInfo::exists(outside + "/made-by-link.db")) << "a dangling link must not create its target";

    const QString thirdDb = dir.filePath(QStringLiteral("Users/third/db/ZU.db"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Users/third"))));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("Users/third/db"))));
    EXPECT_FALSE(center->openDatabase(thirdDb.toStdWString()));
    EXPECT_FALSE(QFileInfo::exists(outside + "/ZU.db"));

    // The link and the dangling link in ZU.db's place are the same refusal
    // of the same file: told once, like a problem met again at a reconnect.
    EXPECT_EQ(told.size(), 2) << "each refusal is told once";
    EXPECT_FALSE(center->storeProblem().isEmpty());
}

TEST_F(StoreFileTest, ADamagedFileIsMovedAsideAndAFreshOneMade)
{
    const QByteArray garbage(8192, 'x');
    writeBytes(otherDb(), garbage);

    ASSERT_TRUE(center->openDatabase(otherDb().toStdWString()));
    EXPECT_TRUE(center->storeProblem().isEmpty()) << "the store is usable";
    ASSERT_EQ(told.size(), 1);
    const QStringList aside = QDir(QFileInfo(otherDb()).absolutePath())
                                  .entryList({QStringLiteral("ZU.db.damaged-*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(told.first().contains(aside.first())) << told.first().toStdString();
    EXPECT_TRUE(aside.first().contains(QRegularExpression(QStringLiteral("^ZU\\.db\\.damaged-\\d{8}-\\d{6}$"))));
    EXPECT_EQ(bytesOf(QFileInfo(otherDb()).absolutePath() + "/" + aside.first()), garbage) << "kept for rescue";

    EXPECT_TRUE(center->saveMessage(makeMessage(L"peer", L"m1", 1, textAttach(L"x"))));
    CMessage read;
    EXPECT_TRUE(center->getMessage(L"peer", L"m1", SessionUser, read));
}

// A real database of some pages, written and closed.
void writeDatabase(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table Kept (id INTEGER PRIMARY KEY, body TEXT);"
                               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                               " insert into Kept select i, hex(randomblob(60)) from n;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

void overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST_F(StoreFileTest, EachKindOfDamageIsSetAsideWithItsJournalsAndToldOnce)
{
    struct Damage {
        const char* name;
        std::function<void(const QString& path)> make;
        bool folder;
    };
    const std::vector<Damage> damages = {
        {"damaged header",
            [](const QString& path) {
                writeDatabase(path);
                overwrite(path, 0, QByteArray(16, 'x'));
            },
            false},
        {"intact header, damaged later pages",
            [](const QString& path) {
                writeDatabase(path);
                overwrite(path, 4096, QByteArray(4096 * 8, '\xab'));
            },
            false},
        {"a folder named ZU.db",
            [](const QString& path) {
                ASSERT_TRUE(QDir().mkpath(path));
                writeBytes(path + "/inside", "kept");
            },
            true},
    };
    int account = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        told.clear();
        const QString db = dir.filePath(QStringLiteral("Users/a%1/db/ZU.db").arg(++account));
        damage.make(db);
        writeBytes(db + "-wal", "old log");
        writeBytes(db + "-shm", "old index");

        ASSERT_TRUE(center->openDatabase(db.toStdWString()));
        EXPECT_TRUE(center->storeProblem().isEmpty()) << "the store is usable";
        ASSERT_EQ(told.size(), 1) << "told once";

        const QDir folder(QFileInfo(db).absolutePath());
        const QStringList aside = folder.entryList({QStringLiteral("ZU.db.damaged-*")},
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        ASSERT_EQ(aside.size(), 3) << aside.join(' ').toStdString() << " | "
                                   << folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden).join(' ').toStdString();
        const QString kept = folder.filePath(aside.first());
        EXPECT_TRUE(told.first().contains(aside.first())) << told.first().toStdString();
        EXPECT_EQ(QFileInfo(kept).isDir(), damage.folder);
        if (damage.folder) {
            EXPECT_EQ(bytesOf(kept + "/inside"), QByteArray("kept"));
        }
        EXPECT_EQ(bytesOf(kept + "-wal"), QByteArray("old log")) << "the journals go with it";
        EXPECT_TRUE(QFileInfo::exists(kept + "-shm")); // an index SQLite rebuilds: its bytes are not kept

        // A new database in its place that works, and no second notice at
        // the next open.
        EXPECT_TRUE(QFileInfo(db).isFile());
        EXPECT_TRUE(center->saveMessage(makeMessage(L"peer", L"m1", 1, textAttach(L"x"))));
        CMessage read;
        EXPECT_TRUE(center->getMessage(L"peer", L"m1", SessionUser, read));
        center->closeDatabase();
        ASSERT_TRUE(center->openDatabase(db.toStdWString()));
        EXPECT_EQ(told.size(), 1);
        EXPECT_TRUE(center->getMessage(L"peer", L"m1", SessionUser, read));
        center->closeDatabase();
    }
}

TEST_F(StoreFileTest, ALockedFileIsNotTakenForADamagedOne)
{
    // Another connection holds the file for writing: the open fails for
    // this session, but the history stays where it is.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherDb()).absolutePath()));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(otherDb()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "create table Kept (id TEXT); insert into Kept values ('history');"
                                   "begin exclusive; insert into Kept values ('pending');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);

    EXPECT_FALSE(center->openDatabase(otherDb().toStdWString()));
    EXPECT_FALSE(center->storeProblem().isEmpty());
    EXPECT_TRUE(QDir(QFileInfo(otherDb()).absolutePath())
                    .entryList({QStringLiteral("ZU.db.damaged-*")}, QDir::Files)
                    .isEmpty());

    ASSERT_EQ(sqlite3_exec(holder, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    ASSERT_TRUE(center->openDatabase(otherDb().toStdWString()));
    EXPECT_EQ(text(QStringLiteral("select group_concat(id) from Kept")), QStringLiteral("history,pending"));
}

// The digests of the lists (groups, friends) and the friend-request flag
// kept in the account's settings describe what its database holds: a new
// file, made for a new account or in place of a damaged one, starts without
// them, so that every list is asked for whole; an intact file keeps them.
TEST_F(StoreFileTest, ANewFileStartsWithoutTheDigestsOfWhatTheOldOneHeld)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> prepare;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"new account", [](const QString&) {}, false},
        {"damaged file", [](const QString& path) { writeBytes(path, QByteArray(8192, 'x')); }, false},
        {"intact file",
            [this](const QString& path) {
                ASSERT_TRUE(center->openDatabase(path.toStdWString()));
                ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"m1", 1, textAttach(L"x"))));
                center->closeDatabase();
            },
            true},
    };
    int account = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("Users/a%1/db/ZU.db").arg(++account));
        c.prepare(path);
        center->localEnvironment().userConfig().update([](CUserSettings& settings) {
            settings.friendsMd5 = L"friends-digest";
            settings.groupsMd5 = L"groups-digest";
            settings.existNewFriend = true;
        });
        center->openAccountDatabase(path.toStdWString(), L"", L"9.0.0.0");
        const CUserSettings settings = center->localEnvironment().userConfig().settings();
        EXPECT_EQ(settings.friendsMd5.empty(), !c.kept);
        EXPECT_EQ(settings.groupsMd5.empty(), !c.kept);
        EXPECT_EQ(settings.existNewFriend, c.kept);
        center->closeDatabase();
    }
}

// A batch of messages refused for want of disk space is told once, in
// words; other refusals are not told so, and the notice comes again only
// after a batch was stored with room on the disk again.
TEST_F(StoreFileTest, AFullDiskIsToldOnceUntilMessagesAreStoredAgain)
{
    ASSERT_TRUE(center->openDatabase(otherDb().toStdWString()));
    ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"m0", 1, textAttach(L"x"))));
    const long long pages = scalar(QStringLiteral("pragma page_count"));
    const auto fill = [&](const wchar_t* prefix) {
        // The file may not grow: the next rows find no room.
        scalar(QStringLiteral("pragma max_page_count=%1").arg(pages + 1));
        bool refused = false;
        for (int i = 0; i < 200 && !refused; ++i) {
            refused = !center->saveMessage(makeMessage(L"peer", prefix + std::to_wstring(i), 10 + i,
                textAttach(std::wstring(2000, L'y'))));
        }
        return refused;
    };
    ASSERT_TRUE(fill(L"a"));
    EXPECT_TRUE(center->noteMessageWrite(false));
    ASSERT_TRUE(fill(L"b"));
    EXPECT_TRUE(center->noteMessageWrite(false));
    // The first message of a conversation, whose table finds no room either.
    EXPECT_FALSE(center->saveMessage(makeMessage(L"newcomer", L"n0", 5, textAttach(L"x"))));
    EXPECT_TRUE(center->noteMessageWrite(false));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first(), QStringLiteral("磁盘空间不足，消息无法保存"));

    // A writer slower to report than another is to store: its batch failed
    // while the disk was full, and it says so only after the room came back
    // and another batch was stored. That disk was told of already.
    ASSERT_TRUE(fill(L"late"));
    scalar(QStringLiteral("pragma max_page_count=1073741823"));
    ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"r0", 400, textAttach(L"x"))));
    center->noteMessageWrite(true);
    EXPECT_TRUE(center->noteMessageWrite(false)) << "a failure for want of space, reported late";
    EXPECT_EQ(told.size(), 1) << "told once";

    // Room again: stored, then full once more.
    scalar(QStringLiteral("pragma max_page_count=1073741823"));
    ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"c0", 500, textAttach(L"x"))));
    center->noteMessageWrite(true);
    ASSERT_TRUE(fill(L"d"));
    center->noteMessageWrite(false);
    EXPECT_EQ(told.size(), 2);

    // A refusal of another kind (the file held by another writer) is not.
    scalar(QStringLiteral("pragma max_page_count=1073741823"));
    center->noteMessageWrite(true);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(otherDb()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(center->saveMessage(makeMessage(L"peer", L"e0", 900, textAttach(L"x"))));
    EXPECT_FALSE(center->noteMessageWrite(false));
    sqlite3_exec(holder, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(told.size(), 2);
}

} // namespace
