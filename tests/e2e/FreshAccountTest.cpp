// A new user's first start of the real program against the local server: the
// address book's group page and the message manager's tree list every group
// the user is in. Then the same start with the account's database damaged
// (its header, its later pages, or a folder in its place): the program keeps
// the damaged one aside with its -wal and -shm, makes a new one, and says so
// once in a message box the user sees. A new account's conversation menu
// knows who is a friend before the address book is opened. Pictures go to
// e2e/ in the build folder.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kSearched = QStringLiteral("林秀英"); // in the sample organisation

// The names of the sample organisation's groups that have the user as a member.
QStringList groupsOf(const QString& userId)
{
    QFile file(QStringLiteral(VELTA_SOURCE_DIR "/tools/localserver/sample_org.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).object().value("groups").toArray()) {
        const QJsonObject group = value.toObject();
        for (const QJsonValue& member : group.value("members").toArray()) {
            const QString id = member.isString() ? member.toString() : member.toObject().value("id").toString();
            if (id == userId) {
                names << group.value("name").toString();
                break;
            }
        }
    }
    return names;
}

// A real database of some pages, written and closed.
bool writeDatabase(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && sqlite3_exec(db,
               "create table Kept (id INTEGER PRIMARY KEY, body TEXT);"
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
               " insert into Kept select i, hex(randomblob(60)) from n;",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// The tables of a database file, read through a read-only connection.
QStringList tablesOf(const QString& path)
{
    QStringList tables;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* list = nullptr;
        if (sqlite3_prepare_v2(db, "select name from sqlite_master where type='table'", -1, &list, nullptr) == SQLITE_OK) {
            while (sqlite3_step(list) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        }
        sqlite3_finalize(list);
    }
    sqlite3_close(db);
    return tables;
}

class FreshAccountTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<E2eServer>();
        if (!server->start())
            server.reset();
    }

    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { ASSERT_TRUE(server) << "the local server did not start"; }

    std::unique_ptr<E2eClient> newClient()
    {
        return std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
    }

    // Waits until the listing the command writes holds every name.
    static bool waitForListed(E2eClient& client, const QString& command, const QString& file, const QStringList& names,
        QString* listed)
    {
        return QTest::qWaitFor(
            [&] {
                if (!client.run(command + QLatin1Char(' ') + file).isEmpty())
                    return false;
                *listed = readText(file);
                for (const QString& name : names) {
                    if (!listed->contains(name))
                        return false;
                }
                return true;
            },
            velta_test::waitLimitMs(30000));
    }

    static std::unique_ptr<E2eServer> server;
};

std::unique_ptr<E2eServer> FreshAccountTest::server;

} // namespace

TEST_F(FreshAccountTest, ANewAccountListsItsGroupsOnTheGroupPageAndInTheMessageManager)
{
    const QStringList groups = groupsOf(kDemo1);
    ASSERT_GE(groups.size(), 2);
    auto client = newClient();
    ASSERT_EQ(client->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    ASSERT_EQ(client->run(QStringLiteral("page 1")), QString());
    ASSERT_EQ(client->run(QStringLiteral("entry GroupList")), QString());
    QString listed;
    EXPECT_TRUE(waitForListed(*client, QStringLiteral("booktext"), e2eOutputPath(QString(), QStringLiteral("fresh_groups.txt")), groups,
        &listed))
        << listed.toStdString();
    EXPECT_EQ(client->run(QStringLiteral("shot ") + e2eOutputPath(QString(), QStringLiteral("fresh_account_groups.png"))), QString());

    ASSERT_EQ(client->run(QStringLiteral("history 1")), QString());
    EXPECT_TRUE(waitForListed(*client, QStringLiteral("historytext"), e2eOutputPath(QString(), QStringLiteral("fresh_history.txt")),
        groups, &listed))
        << listed.toStdString();
    EXPECT_EQ(client->run(QStringLiteral("historyshot ") + e2eOutputPath(QString(), QStringLiteral("fresh_account_history.png"))),
        QString());

    // The log holds no failed statement (no table missing on a new account).
    EXPECT_TRUE(client->stop());
    QStringList sqlErrors;
    QDirIterator it(client->dataRoot() + QStringLiteral("/log"), {QStringLiteral("error.log")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        for (const QString& line : readText(it.next()).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("no such table")))
                sqlErrors << line;
        }
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(QLatin1Char('\n')).toStdString();
}

// Before the address book was ever opened, the conversation list's menu on a
// friend's row does not offer to add that friend: the friend list is known
// by the time the user right-clicks.
TEST_F(FreshAccountTest, ANewAccountsConversationMenuKnowsItsFriends)
{
    const QString friendId = QStringLiteral("u015"); // demo2, demo1's friend with a conversation
    auto client = newClient();
    ASSERT_EQ(client->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    const QString file = e2eOutputPath(QString(), QStringLiteral("fresh_row_menu.txt"));
    QString entries;
    const bool known = QTest::qWaitFor(
        [&] {
            if (!client->run(QStringLiteral("contextmenu session ") + friendId).isEmpty()
                || !client->run(QStringLiteral("menutext ") + file).isEmpty())
                return false;
            entries = readText(file);
            return entries.contains(QStringLiteral("个人资料")) && !entries.contains(QStringLiteral("加为好友"));
        },
        velta_test::waitLimitMs(30000));
    EXPECT_TRUE(known) << entries.toStdString();
    EXPECT_TRUE(client->stop());
}

TEST_F(FreshAccountTest, ADamagedDatabaseIsSetAsideReplacedAndToldOnce)
{
    struct Damage {
        const char* name;
        std::function<bool(const QString& path)> make;
        bool folder;
    };
    const std::vector<Damage> damages = {
        {"damaged_header",
            [](const QString& path) { return writeDatabase(path) && overwrite(path, 0, QByteArray(16, 'x')); }, false},
        {"damaged_pages",
            [](const QString& path) { return writeDatabase(path) && overwrite(path, 4096, QByteArray(4096 * 8, '\xab')); },
            false},
        {"folder", [](const QString& path) { return writeFile(path + "/inside", "kept"); }, true},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        auto client = newClient();
        const QString db = client->dataRoot() + QStringLiteral("/Users/") + kDemo1 + QStringLiteral("/db/ZU.db");
        ASSERT_TRUE(damage.make(db));
        ASSERT_TRUE(writeFile(db + "-wal", "old log"));
        ASSERT_TRUE(writeFile(db + "-shm", "old index"));
        ASSERT_TRUE(client->start(QStringLiteral("demo1"), QStringLiteral("demo1pass")));

        // The notice comes while the login window is up, before the main window.
        const QString boxFile = e2eOutputPath(QString(), QStringLiteral("store_notice_%1.txt").arg(damage.name));
        QString box;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                box = client->run(QStringLiteral("boxtext ") + boxFile).isEmpty() ? readText(boxFile) : QString();
                return !box.isEmpty();
            },
            velta_test::waitLimitMs(90000)))
            << client->output().toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("已损坏"))) << box.toStdString();
        const QDir folder(QFileInfo(db).absolutePath());
        const QStringList aside = folder.entryList({QStringLiteral("ZU.db.damaged-*")},
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        ASSERT_EQ(aside.size(), 3) << aside.join(' ').toStdString();
        EXPECT_TRUE(box.contains(aside.first())) << box.toStdString();
        EXPECT_EQ(client->run(QStringLiteral("boxshot %1 已损坏")
                                  .arg(e2eOutputPath(QString(), QStringLiteral("store_notice_%1.png").arg(damage.name)))),
            QString());
        EXPECT_EQ(QFileInfo(folder.filePath(aside.first())).isDir(), damage.folder);
        EXPECT_EQ(readText(folder.filePath(aside.first()) + "-wal"), QStringLiteral("old log"));
        ASSERT_EQ(client->run(QStringLiteral("boxok 已损坏")), QString());

        // The login goes on into the main window with a new database, and
        // the notice does not come again: a search answered by the server
        // reaches the main window through the same notifications, after
        // everything posted before it.
        ASSERT_EQ(client->waitForMainWindow().toStdString(), "");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return tablesOf(db).contains(QStringLiteral("Groups")); }, velta_test::waitLimitMs(20000)));
        ASSERT_EQ(client->run(QStringLiteral("search ") + kSearched), QString());
        QString found;
        EXPECT_TRUE(waitForListed(*client, QStringLiteral("searchtext"),
            e2eOutputPath(QString(), QStringLiteral("store_notice_%1_search.txt").arg(damage.name)), {kSearched}, &found))
            << found.toStdString();
        ASSERT_EQ(client->run(QStringLiteral("boxtext ") + boxFile), QString());
        EXPECT_EQ(readText(boxFile), QString()) << "told once";
        EXPECT_TRUE(client->stop());
    }
}
