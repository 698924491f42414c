// The account database's schema: the tables a new account gets, and the
// upgrade of a database left by an older client.
#include "StoreTestSupport.h"

#include "model/store/SchemaUpgrade.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>
#include "tests/support/WaitLimit.h"

namespace {

const QString kFixtures = QStringLiteral(VELTA_TEST_DATA_DIR "/db/");

QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

class SchemaTest : public StoreTest {
protected:
    // A file as an older client left it: its tables were made by their
    // first writes, so an empty one has none. The tests load such files
    // onto the bare connection.
    void SetUp() override
    {
        StoreTest::SetUp();
        center->closeDatabase();
        ASSERT_TRUE(QFile::remove(dbPath()));
        ASSERT_TRUE(center->store().db.open(dbPath()));
    }

    // What "sqlite3 ZU.db .schema" prints for the account database.
    QString schemaText()
    {
        const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (!cli.isEmpty()) {
            QProcess process;
            process.start(cli, { dbPath(), QStringLiteral(".schema") });
            if (process.waitForFinished(velta_test::waitLimitMs(30000)) && process.exitCode() == 0)
                return QString::fromUtf8(process.readAllStandardOutput());
        }
        // Without the shell: the same statements straight from the schema.
        QString text;
        CSqlQuery q(center->store().db);
        center->store().db.execSql(CSqlStatement("select sql from sqlite_master where sql is not null order by rowid"), &q);
        while (q.next())
            text += q.text(0) + QStringLiteral(";\n");
        return text;
    }

    QStringList columns(const QString& table)
    {
        QStringList names;
        CSqlQuery q(center->store().db);
        center->store().db.execSql(CSqlStatement(QStringLiteral("pragma table_info(\"%1\")").arg(table)), &q);
        while (q.next())
            names << q.text("name");
        return names;
    }

    void loadFixture(const QString& name)
    {
        const QByteArray script = readFile(kFixtures + name).toUtf8();
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(center->store().db.handle(), script.constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
    }

    // Every table of the account, written once through the data centre.
    void storeOneOfEverything()
    {
        CUser user;
        user.id = L"u1";
        user.name = L"One";
        ASSERT_TRUE(center->saveUser(user));
        ASSERT_TRUE(center->saveFriend(L"u1"));
        CDepartment department;
        department.id = L"d1";
        department.users.push_back(new CUser(user));
        ASSERT_TRUE(center->saveDepartmentTree(department));
        CGroup group;
        group.id = L"g1";
        group.name = L"G";
        ASSERT_TRUE(center->saveGroup(group, 1));
        CApp app;
        app.id = L"a1";
        ASSERT_TRUE(center->saveApp(app));
        CCloudFile file;
        file.id = L"f1";
        ASSERT_TRUE(center->saveFile(file));
        CHello hello;
        hello.id = L"u1";
        ASSERT_TRUE(center->saveHello(hello));
        ASSERT_TRUE(center->writeSessions(QStringLiteral("{}")));
        ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"m1", 1, textAttach(L"x"))));
    }
};

TEST_F(SchemaTest, NewAccountHasTheTablesAndColumnsOfTheStoredFormat)
{
    // Every fixed table is there when the new account's file is opened.
    center->closeDatabase();
    ASSERT_TRUE(QFile::remove(dbPath()));
    const SchemaUpgradeResult result = center->openAccountDatabase(dbPath().toStdWString(), L"", L"3.0.7.1");
    EXPECT_EQ(result.status, SchemaUpgradeResult::Status::Upgraded);
    EXPECT_EQ(center->store().db.tableNames(),
        QStringList({"Users", "UserRelation", "Departments", "DepartmentUser", "Groups", "App", "Files", "Hello",
            "Sessions", "HoleMarks", "CatchUpGaps", "RemovedMessages"}));
    storeOneOfEverything();
    EXPECT_EQ(schemaText(), readFile(kFixtures + QStringLiteral("account-schema.golden")));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SchemaTest, UpgradeRunsTheStepsNewerThanTheStoredVersion)
{
    // On a new, empty database (the first login of an account) no table is
    // there yet: every step has nothing to do, runs no statement, and no SQL
    // error reaches the log; the pass counts as done.
    for (const std::wstring& stored : { std::wstring(), std::wstring(L"2.0.1.7"), std::wstring(L"3.0.7.1") }) {
        CSchemaUpgrade upgrade(center->store().db);
        const SchemaUpgradeResult result = upgrade.upgradeLocalSchema(stored, L"3.0.7.1");
        EXPECT_TRUE(result.advanceVersion()) << result.message.toStdString();
        EXPECT_TRUE(upgrade.executedStatements().isEmpty()) << upgrade.executedStatements().join('\n').toStdString();
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();

    // With the tables there, the steps newer than the stored version run.
    struct Case {
        std::wstring stored;
        QStringList firstWords; // the first statement of each step that ran
    };
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create table Users (id TEXT)")));
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create table Departments (id TEXT, md5 TEXT)")));
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create table App (id TEXT)")));
    const std::vector<Case> cases = {
        { L"2.0.1.7", { QStringLiteral("alter table App add unreadUrl TEXT") } },
        { L"2.0.1.10", { QStringLiteral("alter table App add unreadUrl TEXT") } },
        { L"3.0.3.5", {} },
        { L"2.0.1.6", { QStringLiteral("alter table Users add room INTEGER DEFAULT 1"),
                          QStringLiteral("alter table App add unreadUrl TEXT") } },
    };
    for (const Case& c : cases) {
        CSchemaUpgrade upgrade(center->store().db);
        const SchemaUpgradeResult result = upgrade.upgradeLocalSchema(c.stored, L"3.0.7.1");
        EXPECT_TRUE(result.advanceVersion()) << result.message.toStdString();
        EXPECT_EQ(upgrade.executedStatements(), c.firstWords) << QString::fromStdWString(c.stored).toStdString();
    }
}

TEST_F(SchemaTest, LegacyDatabaseGainsEveryColumnAndMarksOwnUnconfirmedMessages)
{
    loadFixture(QStringLiteral("legacy-2.0.1.1.sql"));
    const SchemaUpgradeResult result = center->upgradeLocalSchema(L"", L"3.0.7.1");
    EXPECT_EQ(result.status, SchemaUpgradeResult::Status::Upgraded) << result.message.toStdString();

    const QStringList users = columns(QStringLiteral("Users"));
    for (const char* column : { "qq", "weiXin", "idNumber", "talk1", "right1", "open1", "group1", "room" })
        EXPECT_TRUE(users.contains(QLatin1String(column))) << column;
    EXPECT_TRUE(columns(QStringLiteral("App")).contains(QStringLiteral("unreadUrl")));
    EXPECT_EQ(text(QStringLiteral("select md5 from Departments where id='d1'")), QStringLiteral(""));

    const QString a = QStringLiteral("Chat_0cc175b9c0f1b6a831c399e269772661");
    const QString b = QStringLiteral("CHAT_92EB5FFEE6AE2FEC3AD71C777531578F");
    for (const QString& table : { a, b }) {
        const QStringList cols = columns(table);
        for (const char* column : { "isLocal", "callback", "isDel" })
            EXPECT_TRUE(cols.contains(QLatin1String(column))) << table.toStdString() << " " << column;
        // The capitals are kept and the table gets the time index and the
        // index of hole marks.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and tbl_name='%1'").arg(table)), 3);
    }
    EXPECT_EQ(text(QStringLiteral("select group_concat(mesSvrId) from (select mesSvrId from %1 where isLocal=1 order by time)").arg(a)),
        QStringLiteral("own-failed,own-sending"));
    EXPECT_EQ(text(QStringLiteral("select group_concat(mesSvrId) from %1 where isLocal=1").arg(b)), QStringLiteral("own-sending"));

    // The upgraded rows read through the data centre; the old user keeps its
    // permissions switched on.
    std::list<CMessage*> page;
    EXPECT_TRUE(center->getMessagePage(page, L"a", SessionUser, L"", false, 10, 0));
    EXPECT_EQ(page.size(), 6u);
    freeAll(page);
    CUser old;
    ASSERT_TRUE(center->getUser(L"u1", old));
    EXPECT_EQ(old.talk1, 1);
    EXPECT_EQ(old.group1, 1);

    // A second pass with the version lost again changes nothing and still counts as done.
    EXPECT_TRUE(center->upgradeLocalSchema(L"", L"3.0.7.1").advanceVersion());
}

TEST_F(SchemaTest, OnlyStepsAfterTheStoredVersionRun)
{
    loadFixture(QStringLiteral("legacy-2.0.1.1.sql"));
    EXPECT_TRUE(center->upgradeLocalSchema(L"2.0.2.3", L"3.0.7.1").advanceVersion());
    EXPECT_FALSE(columns(QStringLiteral("Users")).contains(QStringLiteral("qq")));
    EXPECT_TRUE(columns(QStringLiteral("Chat_0cc175b9c0f1b6a831c399e269772661")).contains(QStringLiteral("isLocal")));
    EXPECT_EQ(text(QStringLiteral("select md5 from Departments where id='d1'")), QStringLiteral("stale-md5"));
}

TEST_F(SchemaTest, FirstColumnOfTheChainDecidesTheRest)
{
    // No Users table: it is made with every column when first used.
    {
        CSchemaUpgrade upgrade(center->store().db);
        EXPECT_TRUE(upgrade.upgradeTo2012());
        EXPECT_TRUE(upgrade.executedStatements().isEmpty());
    }
    // qq left by a pass that was cut short: the chain goes on and finishes.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create table Users (id TEXT, qq TEXT)")));
    CSchemaUpgrade upgrade(center->store().db);
    EXPECT_TRUE(upgrade.upgradeTo2012());
    EXPECT_EQ(upgrade.executedStatements(),
        (QStringList { QStringLiteral("alter table Users add qq TEXT"), QStringLiteral("alter table Users add weiXin TEXT"),
            QStringLiteral("alter table Users add idNumber TEXT") }));
    EXPECT_EQ(columns(QStringLiteral("Users")),
        (QStringList { QStringLiteral("id"), QStringLiteral("qq"), QStringLiteral("weiXin"), QStringLiteral("idNumber") }));
}

TEST_F(SchemaTest, AStepThatReallyFailsKeepsTheVersionForTheNextLogin)
{
    // A view where the table should be: the column cannot be added.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create table Other (id TEXT)")));
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create view App as select * from Other")));
    const SchemaUpgradeResult result = center->upgradeLocalSchema(L"3.0.0.0", L"3.0.7.1");
    EXPECT_EQ(result.status, SchemaUpgradeResult::Status::Failed);
    EXPECT_FALSE(result.advanceVersion());
    EXPECT_EQ(result.failedStatements, QStringList { QStringLiteral("alter table App add unreadUrl TEXT") });
    EXPECT_FALSE(result.message.isEmpty());
}

TEST_F(SchemaTest, DatabaseOfANewerClientIsRefused)
{
    ASSERT_TRUE(center->saveUser(CUser()));
    QStringList problems;
    center->setStoreProblemHandler([&problems](const QString& message) { problems << message; });
    const SchemaUpgradeResult result = center->upgradeLocalSchema(L"3.1.0.0", L"3.0.7.1");
    EXPECT_EQ(result.status, SchemaUpgradeResult::Status::TooNew);
    EXPECT_FALSE(result.advanceVersion());
    EXPECT_TRUE(result.message.contains(QStringLiteral("3.1.0.0")));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0], result.message);
    // Nothing more is written to that file this session.
    EXPECT_FALSE(center->store().db.isOpen());
    EXPECT_FALSE(center->saveUser(CUser()));
}

} // namespace
