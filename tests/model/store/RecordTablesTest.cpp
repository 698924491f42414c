// Applications, group cloud files, friend requests and the recent-list row.
#include "StoreTestSupport.h"

namespace {

using RecordTablesTest = StoreTest;

TEST_F(RecordTablesTest, ApplicationsKeepVisibilityAndLargeSizes)
{
    CApp app;
    app.id = L"a1";
    app.name = L"OA";
    // The semicolon and the apostrophe would end a statement or a string literal if the text were
    // pasted into SQL unescaped.
    app.desc = L"desk; it's";
    // 2147483653, six past the largest signed 32-bit value; cut to 32 bits it would read back as
    // -2147483643.
    app.iconSize = (1LL << 31) + 5;
    app.isVisible = 0;
    app.status = 2;
    app.unreadCount = 4;
    ASSERT_TRUE(center->saveApp(app));
    CApp read;
    ASSERT_TRUE(center->getApp(L"a1", read));
    EXPECT_EQ(read.iconSize, (1LL << 31) + 5);
    EXPECT_EQ(read.isVisible, 0);
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.desc, L"desk; it's");
    // Saving the same id again has to update the stored row, and the sum further down shows that
    // a1 is still counted once.
    app.isVisible = 1;
    ASSERT_TRUE(center->saveApp(app));
    ASSERT_TRUE(center->getApp(L"a1", read));
    EXPECT_EQ(read.isVisible, 1);

    CApp other;
    other.id = L"a2";
    other.unreadCount = 3;
    ASSERT_TRUE(center->saveApp(other));
    // 4 from a1 plus 3 from a2; a second row for a1 would give 11.
    EXPECT_EQ(center->appUnreadCount(), 7);
    // A failed lookup must leave the caller's object as it was, so the name set beforehand has to
    // survive.
    CApp absent;
    absent.name = L"kept";
    EXPECT_FALSE(center->getApp(L"nope", absent));
    EXPECT_EQ(absent.name, L"kept");
}

TEST_F(RecordTablesTest, CloudFilesRoundTrip)
{
    CCloudFile file;
    file.id = L"f1";
    file.name = L"报告.pdf";
    file.description = L"d";
    // Beyond even an unsigned 32-bit integer, whose limit is 4294967295.
    file.length = 5000000000LL;
    file.createTime = 1700000000123LL;
    file.path = L"/home/u/报告.pdf";
    ASSERT_TRUE(center->saveFile(file));
    CCloudFile read;
    ASSERT_TRUE(center->getFile(L"f1", read));
    EXPECT_EQ(read.name, L"报告.pdf");
    EXPECT_EQ(read.length, 5000000000LL);
    EXPECT_EQ(read.createTime, 1700000000123LL);
    EXPECT_EQ(read.path, L"/home/u/报告.pdf");
}

TEST_F(RecordTablesTest, FriendRequestsOnePerUserNewestFirst)
{
    auto hello = [](const std::wstring& user, const std::wstring& request, std::int64_t time) {
        CHello h;
        h.id = user;
        h.name = L"name of " + user;
        h.mesSvrId = request;
        h.time = time;
        h.message = L"hi, it's " + user;
        return h;
    };
    ASSERT_TRUE(center->saveHello(hello(L"u1", L"r1", 10)));
    // Same user, new request id: r2 takes the place of r1, so r1 can no longer be found and two
    // rows remain after three saves.
    ASSERT_TRUE(center->saveHello(hello(L"u1", L"r2", 30)));
    ASSERT_TRUE(center->saveHello(hello(L"u2", L"r3", 20)));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Hello")), 2);

    CHello read;
    EXPECT_FALSE(center->getHello(L"r1", read));
    ASSERT_TRUE(center->getHello(L"r2", read));
    EXPECT_EQ(read.id, L"u1");
    // The lambda sets neither targetId nor des, yet the row read back has the user's id and 1 in
    // them.
    EXPECT_EQ(read.targetId, L"u1");
    EXPECT_EQ(read.des, 1);
    // The status is addressed by user id, while getHello looks up by request id.
    ASSERT_TRUE(center->updateHelloStatus(L"u1", 1));
    ASSERT_TRUE(center->getHello(L"r2", read));
    EXPECT_EQ(read.status, 1);

    std::list<CHello*> list;
    EXPECT_TRUE(center->selectHellos(list));
    // u1 leads with the time of its replacement, 30 against 20; had it kept 10, u2 would come
    // first.
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring> { L"u1", L"u2" }));
    freeAll(list);
}

TEST_F(RecordTablesTest, RecentRowIsOneTextReplacedWhole)
{
    EXPECT_EQ(center->selectSessions(), QString()); // before the first write: no row
    // Finding no row is a normal answer and must not be recorded as a failure.
    EXPECT_TRUE(failures.isEmpty());
    const QString json = QStringLiteral("{\"lasttime\":5,\"list\":[{\"id\":\"it's\"}]}");
    ASSERT_TRUE(center->writeSessions(json));
    EXPECT_EQ(center->selectSessions(), json);
    ASSERT_TRUE(center->writeSessions(QStringLiteral("{}")));
    EXPECT_EQ(center->selectSessions(), QStringLiteral("{}"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Sessions")), 1);
    // The row sits under one fixed key, which is what lets the second write replace the first.
    EXPECT_EQ(text(QStringLiteral("select _id from Sessions")), QStringLiteral("785182"));
}

} // namespace
