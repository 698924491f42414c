// The data centre's own state: caches and their logout reset, the URLs built
// from the login state, the quick-reply file, the recent row and the report
// of an unusable database.
#include "StoreTestSupport.h"

#include "foundation/LocalEnvironment.h"

#include "model/store/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class DataCenterTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(center->localEnvironment().openAccount(L"me"));
    }

    QByteArray quickReplyFile()
    {
        QFile file(center->quickReplyPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static CQuickReply replies(const std::wstring& md5, const QStringList& values)
    {
        CQuickReply r;
        r.md5 = md5;
        r.values = values;
        return r;
    }
};

TEST_F(DataCenterTest, LogoutClearsEveryAccountScopedCacheAndSecret)
{
    logIn();
    CServerInfo conn;
    conn.ip = L"10.0.0.1";
    center->setServers(conn, conn);
    center->setTicket(L"ticket-1");
    CLoginSettings settings;
    settings.NNHelpAuthCode = L"auth-code";
    settings.appUrl = L"app.example";
    center->setLoginSettings(settings);
    center->setCloudDiskToken(L"disk-token");
    center->setSsoIdentity(QStringLiteral("sso-user"));
    center->setLoginName(L"zhang");
    CCircleMessage circle;
    circle.news = 3;
    center->setCircleMessage(circle);
    ASSERT_TRUE(center->saveQuickReplies(replies(L"x", { QStringLiteral("a") })));
    CApp app;
    app.id = L"a1";
    app.unreadCount = 2;
    ASSERT_TRUE(center->saveApp(app));
    CState online;
    online.id = L"u1";
    online.status = PresenceOnline;
    center->updateState(online);
    CSession session;
    session.id = L"peer";
    center->recentSessions().addSession(session);

    center->reset();

    EXPECT_EQ(center->ticket(), L"");
    EXPECT_EQ(center->loginSettings().NNHelpAuthCode, L"");
    EXPECT_EQ(center->loginSettings().appUrl, L"");
    EXPECT_EQ(center->cloudDiskToken(), L"");
    EXPECT_EQ(center->ssoIdentity(), QString());
    EXPECT_EQ(center->circleMessage().news, 0);
    EXPECT_EQ(center->appUnreadCount(), 0);
    EXPECT_EQ(center->appCache().size(), 0u);
    CState state;
    EXPECT_FALSE(center->getState(L"u1", state));
    EXPECT_EQ(center->recentSessions().size(), 0u);
    // The quick replies are read again from the account's file, not kept.
    CQuickReply loaded;
    QFile::remove(center->quickReplyPath());
    center->loadQuickReplies(loaded);
    EXPECT_EQ(loaded.md5, L"");
    // What is not account-scoped stays: the user (windows still show it while
    // they close), the login name and the servers; and the stored recent row.
    EXPECT_EQ(center->currentUserId(), L"me");
    EXPECT_EQ(center->loginName(), L"zhang");
    EXPECT_EQ(center->connServer().ip, L"10.0.0.1");
    EXPECT_TRUE(center->selectSessions().contains(QStringLiteral("peer")));
}

TEST_F(DataCenterTest, SignedServerUrlsEncodeTheirValues)
{
    CServerInfo conn;
    conn.ip = L"10.0.0.1";
    conn.httpsPort = 8443;
    CServerInfo files;
    files.ip = L"files.example";
    files.httpsPort = 443;
    center->setServers(conn, files);
    center->setTicket(L"a+b/c");
    const std::wstring mac = center->localEnvironment().deviceInfo().deviceId;
    ASSERT_EQ(mac.size(), 36u);

    EXPECT_EQ(center->resourceUrl(L"base/download.do", false), L"https://files.example:443/base/download.do");
    EXPECT_EQ(center->resourceUrl(L"base/download.do?id=1", true),
        L"https://files.example:443/base/download.do?id=1&ticket=a%2Bb%2Fc&mac=" + mac);
    EXPECT_EQ(center->serverUrl(L"client/location.html", true),
        L"https://10.0.0.1:8443/client/location.html?ticket=a%2Bb%2Fc&mac=" + mac);
}

TEST_F(DataCenterTest, ApplicationUrlsFillTheirPlaceholders)
{
    logIn();
    CLoginSettings settings;
    settings.appUrl = L"app.example:8080";
    center->setLoginSettings(settings);
    center->setTicket(L"a+b/c");
    center->setLoginName(L"zhang san");
    const std::wstring mac = center->localEnvironment().deviceInfo().deviceId;

    EXPECT_EQ(center->expandAppUrl(L"/oa/i?t=${ticket}&u=${userId}&l=${loginId}&x=${userLoginId}&d=${deviceType}"
                                   L"&r=${rootDeptId}&m=${mac}&s=${oaauthidBase64}&k=${other}",
                  L"root/1"),
        L"http://app.example:8080/oa/i?t=a%2Bb%2Fc&u=me&l=zhang%20san&x=zhang%20san&d=pc&r=root%2F1&m=" + mac
            + L"&s=${oaauthidBase64}&k=${other}");
    EXPECT_EQ(center->expandAppUrl(L"http://elsewhere/x?t=${ticket}", L""), L"http://elsewhere/x?t=a%2Bb%2Fc");

    center->setSsoIdentity(QStringLiteral("张三"));
    EXPECT_EQ(center->expandAppUrl(L"p?s=${oaauthidBase64}", L""), L"http://app.example:8080/p?s=5byg5LiJ");
}

TEST_F(DataCenterTest, CloudDiskNameShortensLongNames)
{
    struct Case {
        std::wstring name;
        std::wstring disk;
    };
    for (const Case& c : std::vector<Case> { { L"张三丰", L"张三丰的微盘" }, { L"欧阳小明", L"欧阳.的微盘" }, { L"", L"的微盘" } }) {
        CUser me;
        me.id = L"me";
        me.name = c.name;
        ASSERT_TRUE(center->setCurrentUser(me));
        EXPECT_EQ(center->cloudDiskName(), c.disk);
    }
}

TEST_F(DataCenterTest, QuickRepliesLiveInMemoryAndInTheAccountFile)
{
    CQuickReply loaded;
    center->loadQuickReplies(loaded); // no file yet
    EXPECT_EQ(loaded.md5, L"");
    EXPECT_TRUE(loaded.values.isEmpty());

    ASSERT_TRUE(center->saveQuickReplies(replies(L"x", { QStringLiteral("好的"), QStringLiteral("b") })));
    EXPECT_EQ(quickReplyFile(), QByteArray("{\"md5\":\"x\",\"values\":\"好的|b\"}\n"));

    // After a save the file is not read again.
    ASSERT_TRUE(QFile::remove(center->quickReplyPath()));
    center->loadQuickReplies(loaded);
    EXPECT_EQ(loaded.md5, L"x");
    EXPECT_EQ(loaded.values, (QStringList { QStringLiteral("好的"), QStringLiteral("b") }));

    // A phrase with the separator is refused whole; nothing changes.
    QString error;
    EXPECT_FALSE(center->saveQuickReplies(replies(L"y", { QStringLiteral("a|b") }), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("a|b")));
    center->loadQuickReplies(loaded);
    EXPECT_EQ(loaded.md5, L"x");

    // With an empty digest in memory the file is read.
    ASSERT_TRUE(center->saveQuickReplies(replies(L"z", { QStringLiteral("c"), QString() })));
    center->reset();
    center->loadQuickReplies(loaded);
    EXPECT_EQ(loaded.md5, L"z");
    EXPECT_EQ(loaded.values, (QStringList { QStringLiteral("c"), QString() }));
}

TEST_F(DataCenterTest, RecentListIsStoredInItsRowAndLoadsBack)
{
    center->installModelContext();
    CSession a;
    a.id = L"a";
    a.name = L"A";
    CSession b;
    b.id = L"b";
    center->recentSessions().addSession(a);
    center->recentSessions().addSession(b);
    EXPECT_TRUE(center->selectSessions().contains(QStringLiteral("\"id\":\"b\"")));

    auto other = std::make_unique<CDataCenter>(makeTestEnvironment(dir.path()));
    ASSERT_TRUE(other->openDatabase(dbPath().toStdWString()));
    other->recentSessions().load();
    std::list<CSession*> sessions;
    EXPECT_TRUE(other->getSessions(sessions));
    EXPECT_EQ(idsOf(sessions), (std::vector<std::wstring> { L"b", L"a" }));
    freeAll(sessions);
}

TEST_F(DataCenterTest, PresenceIsForwardedToTheStore)
{
    CState s;
    s.id = L"u1";
    s.status = PresenceOnline;
    s.paths = { L"d0,d1" };
    center->updateState(s);
    CState read;
    EXPECT_TRUE(center->getState(L"u1", read));
    EXPECT_EQ(center->onlineCount(L"d1"), 1);
    center->clearStates();
    EXPECT_FALSE(center->getState(L"u1", read));
}

TEST_F(DataCenterTest, DatabaseThatCannotBeOpenedIsReported)
{
    QStringList problems;
    center->setStoreProblemHandler([&problems](const QString& message) { problems << message; });
    // The database's folder cannot be made: a file has its name.
    const QString blocked = dir.filePath(QStringLiteral("blocked/db/ZU.db"));
    QFile blocker(dir.filePath(QStringLiteral("blocked/db")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("blocked"))));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SchemaUpgradeResult result = center->openAccountDatabase(blocked.toStdWString(), L"", L"3.0.7.1");
    EXPECT_EQ(result.status, SchemaUpgradeResult::Status::NotOpen);
    EXPECT_FALSE(result.advanceVersion());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_FALSE(center->storeProblem().isEmpty());
    // Later statements fail cleanly.
    EXPECT_FALSE(center->saveMessage(makeMessage(L"peer", L"m", 1, textAttach(L"x"))));
    // Every reconnect opens the account again: the same problem is told once.
    center->openAccountDatabase(blocked.toStdWString(), L"", L"3.0.7.1");
    EXPECT_EQ(problems.size(), 1);

    // A usable file clears the report.
    const SchemaUpgradeResult ok = center->openAccountDatabase(dbPath().toStdWString(), L"", L"3.0.7.1");
    EXPECT_TRUE(ok.advanceVersion());
    EXPECT_TRUE(center->storeProblem().isEmpty());
    EXPECT_TRUE(center->saveMessage(makeMessage(L"peer", L"m", 1, textAttach(L"x"))));
    // ... so that the problem, if it comes back, is told again.
    center->openAccountDatabase(blocked.toStdWString(), L"", L"3.0.7.1");
    EXPECT_EQ(problems.size(), 2);
}

TEST_F(DataCenterTest, AReconnectsLoginKeepsTheOpenDatabaseAndTheBatchInIt)
{
    ASSERT_TRUE(center->openAccountDatabase(dbPath().toStdWString(), L"", L"3.0.7.1").advanceVersion());
    // The dispatcher stores a run of pushed messages in one batch ...
    ASSERT_TRUE(center->beginTransaction());
    ASSERT_TRUE(center->saveMessage(makeMessage(L"peer", L"m1", 1, textAttach(L"one"))));
    // ... while the connection comes back and logs in to the same account.
    EXPECT_TRUE(center->openAccountDatabase(dbPath().toStdWString(), L"3.0.7.1", L"3.0.7.1").advanceVersion());
    EXPECT_TRUE(center->databaseOpen());
    EXPECT_TRUE(center->saveMessage(makeMessage(L"peer", L"m2", 2, textAttach(L"two"))));
    ASSERT_TRUE(center->commitTransaction());
    std::list<CMessage*> page;
    ASSERT_TRUE(center->getMessagesBefore(L"peer", std::wstring(), SessionUser, 10, page));
    EXPECT_EQ(page.size(), 2u);
    freeAll(page);
}

// The store of the account a login is expected for, opened while the
// server checks the password.
TEST_F(DataCenterTest, AStoreOpenedAheadIsTakenOnlyByTheOpenOfItsFile)
{
    CSession kept;
    kept.id = L"kept";
    center->recentSessions().addSession(kept);
    center->recentSessions().clear();
    center->closeDatabase();
    {
        CLocalDatabase other;
        ASSERT_TRUE(other.open(dir.filePath(QStringLiteral("Users/other/db/ZU.db"))));
    }

    // What is read of the account as its store opens ahead, and each time
    // that changed.
    int told = 0;
    center->setPreparedAccountHandler([&told] { ++told; });
    const auto prepared = [this]() -> std::wstring {
        std::wstring userId;
        std::vector<CSession> sessions;
        if (!center->preparedAccount(userId, sessions))
            return L"none";
        for (const CSession& session : sessions)
            userId += L"/" + session.id;
        return userId;
    };

    // Only a file that is there: nothing is made for an account never seen.
    center->expectAccount(L"nobody");
    center->prepareExpectedAccount();
    EXPECT_TRUE(center->preparedAccountFile().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Users/nobody"))));
    EXPECT_EQ(prepared(), L"none");
    EXPECT_EQ(told, 0);

    // Another expectation closes what was opened for the last one, and
    // forgets what was read of it at once.
    center->expectAccount(L"other");
    center->prepareExpectedAccount();
    EXPECT_TRUE(center->preparedAccountFile().endsWith(QStringLiteral("Users/other/db/ZU.db")));
    EXPECT_EQ(prepared(), L"other") << "a store without a recent list";
    EXPECT_EQ(told, 1);
    center->expectAccount(L"me");
    EXPECT_TRUE(center->preparedAccountFile().isEmpty());
    EXPECT_EQ(prepared(), L"none");
    EXPECT_EQ(told, 2);
    center->prepareExpectedAccount();
    ASSERT_TRUE(center->preparedAccountFile().endsWith(QStringLiteral("Users/me/db/ZU.db")));
    EXPECT_FALSE(center->databaseOpen()) << "nothing reads the store opened ahead";
    EXPECT_EQ(prepared(), L"me/kept");
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(center->currentUserId().empty());

    // The login's open of that file takes the very connection: the file
    // moved away meanwhile is still the one read.
    for (const char* side : {"", "-wal", "-shm"}) {
        const QString from = dbPath() + QLatin1String(side);
        if (QFileInfo::exists(from)) {
            ASSERT_TRUE(QFile::rename(from, from + QStringLiteral(".moved")));
        }
    }
    EXPECT_TRUE(center->openAccountDatabase(dbPath().toStdWString(), L"3.0.7.1", L"3.0.7.1").advanceVersion());
    EXPECT_TRUE(center->databaseOpen());
    EXPECT_TRUE(center->preparedAccountFile().isEmpty());
    EXPECT_EQ(prepared(), L"me/kept") << "taken by its own login";
    EXPECT_EQ(told, 3);
    center->recentSessions().load();
    CSession read;
    EXPECT_TRUE(center->recentSessions().getSession(L"kept", read));
    EXPECT_TRUE(center->storeProblem().isEmpty());

    // Expected again while that store is open: it is not opened twice.
    center->expectAccount(L"me");
    center->prepareExpectedAccount();
    EXPECT_TRUE(center->preparedAccountFile().isEmpty());

    // The open of another account's file closes a store opened ahead unseen.
    center->expectAccount(L"other");
    center->prepareExpectedAccount();
    ASSERT_FALSE(center->preparedAccountFile().isEmpty());
    const QString third = dir.filePath(QStringLiteral("Users/third/db/ZU.db"));
    EXPECT_EQ(prepared(), L"other");
    EXPECT_TRUE(center->openAccountDatabase(third.toStdWString(), L"", L"3.0.7.1").advanceVersion());
    EXPECT_TRUE(center->preparedAccountFile().isEmpty());
    EXPECT_EQ(prepared(), L"none") << "another account's open";
    EXPECT_TRUE(center->store().db.path().endsWith(QStringLiteral("Users/third/db/ZU.db")));
    // And a late open for the expectation that login settled finds none.
    center->prepareExpectedAccount();
    EXPECT_TRUE(center->preparedAccountFile().isEmpty());
    EXPECT_EQ(prepared(), L"none");
    center->setPreparedAccountHandler(nullptr);
}

TEST_F(DataCenterTest, ModelContextReachesTheDataCentre)
{
    center->installModelContext();
    logIn();
    CUser me;
    EXPECT_TRUE(ModelContext::currentUser(me));
    EXPECT_EQ(me.name, L"Me");
    EXPECT_EQ(ModelContext::accountDirs()->imageDir(), center->localEnvironment().paths().imageDir);
    CGroup g;
    g.id = L"g1";
    g.name = L"G";
    ASSERT_TRUE(center->saveGroup(g, -1));
    CGroup stored;
    EXPECT_TRUE(ModelContext::groupSource()->storedGroup(L"g1", stored));
    center.reset();
    EXPECT_EQ(ModelContext::currentUserSource(), nullptr);
}

} // namespace
