// Users, friends and the organisation tree in the account database.
#include "StoreTestSupport.h"

namespace {

// Stores users, friends and departments through the data centre and reads them back, partly with
// its getters and partly with SQL on the tables, where a getter would hide details such as null
// against empty text. Two small builders supply the records, and each test then changes the fields
// it is about. The tree tests use the md5 column as the marker of a completely stored tree: they
// make single rows fail with a trigger, then check that the other rows are kept and the marker is
// emptied. Lists of pointers filled by a call are freed by the test with freeAll().
CUser makeUser(const std::wstring& id, const std::wstring& name)
{
    CUser u;
    u.id = id;
    u.name = name;
    return u;
}

// The md5 is left unset, so a test that needs the marker of a complete tree sets it itself.
CDepartment makeDepartment(const std::wstring& id, const std::wstring& parent, int sort)
{
    CDepartment d;
    d.id = id;
    d.name = L"dept " + id;
    d.parentId = parent;
    d.corpId = L"corp";
    d.sort = sort;
    d.userCount = 3;
    return d;
}

using ContactTablesTest = StoreTest;

TEST_F(ContactTablesTest, StoringAUserAgainKeepsItsSecondAvatar)
{
    CUser u = makeUser(L"u1", L"Zhang");
    u.headImg2 = L"ignored";
    u.topTime = 1700000000;
    u.talk1 = 0;
    ASSERT_TRUE(center->saveUser(u));
    CUser read;
    ASSERT_TRUE(center->getUser(L"u1", read));
    EXPECT_EQ(read.headImg2, L""); // a new user gets an empty one
    EXPECT_EQ(read.topTime, 1700000000);
    EXPECT_EQ(read.talk1, 0);
    EXPECT_EQ(read.right1, 1);

    // Both avatars are written straight to the stored row while u still has an empty headImg. The
    // save that follows therefore shows which column is kept and which is overwritten.
    ASSERT_TRUE(center->updateUserHeadImg2(L"u1", L"avatar-2"));
    ASSERT_TRUE(center->updateUserHeadImg(L"u1", L"avatar-1"));
    u.headImg2 = L"other";
    u.name = L"Zhang San";
    ASSERT_TRUE(center->saveUser(u));
    ASSERT_TRUE(center->getUser(L"u1", read));
    EXPECT_EQ(read.headImg2, L"avatar-2");
    EXPECT_EQ(read.headImg, L""); // headImg, unlike headImg2, comes from the given user
    EXPECT_EQ(read.name, L"Zhang San");

    // The object still holds u1 from the read before, so the empty id below proves that a failed
    // read leaves no old user behind.
    EXPECT_FALSE(center->getUser(L"absent", read));
    EXPECT_TRUE(read.id.empty()); // reset before the read
}

TEST_F(ContactTablesTest, SavingTheLoggedInUserUpdatesTheCurrentUser)
{
    logIn();
    CUser me = makeUser(L"me", L"New Name");
    // Saving a user with the id of the logged-in one also refreshes the current user held by the
    // data centre. The later save under another id must leave that copy alone.
    ASSERT_TRUE(center->saveUser(me));
    CUser current;
    center->getCurrentUser(current);
    EXPECT_EQ(current.name, L"New Name");
    ASSERT_TRUE(center->saveUser(makeUser(L"other", L"Other")));
    center->getCurrentUser(current);
    EXPECT_EQ(current.id, L"me");
    EXPECT_EQ(current.name, L"New Name");
}

TEST_F(ContactTablesTest, ListColumnsKeepSeparatorsInNames)
{
    CUser u = makeUser(L"u2", L"Li");
    auto* e = new CEntrance;
    e->id = L"c1";
    // In the column, @ separates the fields of an entry and ; the entries. Both characters are put
    // into the name to show that they survive.
    e->name = L"Corp; Ltd@HQ";
    e->subUnitId = L"s1";
    e->subUnitName = L"Sub@1";
    u.entrances.push_back(e);
    auto* p = new CPosition;
    p->id = L"p1";
    p->name = L"Boss;Chief";
    p->corpId = L"c1";
    p->corpName = L"Corp";
    p->departmentId = L"d1";
    p->departmentName = L"R@D";
    p->pathName = L"Corp/R@D";
    u.positions.push_back(p);
    ASSERT_TRUE(center->saveUser(u));

    // Each separator inside a name is replaced by a marker word ending in _1 for ; and _2 for @.
    // The text therefore ends in _21: the marker for @ followed by the 1 of "Sub@1". Only the @
    // signs between the four fields remain as they are.
    EXPECT_EQ(text(QStringLiteral("select entrances from Users where id='u2'")),
        QStringLiteral("c1@Corpjxq_happyyoumeshe886_1 Ltdjxq_happyyoumeshe886_2HQ@s1@Subjxq_happyyoumeshe886_21"));
    CUser read;
    ASSERT_TRUE(center->getUser(L"u2", read));
    ASSERT_EQ(read.entrances.size(), 1u);
    EXPECT_EQ(read.entrances.front()->name, L"Corp; Ltd@HQ");
    EXPECT_EQ(read.entrances.front()->subUnitName, L"Sub@1");
    ASSERT_EQ(read.positions.size(), 1u);
    const CPosition* back = read.positions.front();
    EXPECT_EQ(back->name, L"Boss;Chief");
    EXPECT_EQ(back->departmentName, L"R@D");
    EXPECT_EQ(back->pathName, L"Corp/R@D");

    // A user without lists stores two empty texts and reads back none.
    ASSERT_TRUE(center->saveUser(makeUser(L"u3", L"Bare")));
    // In SQL, joining with null gives null, so a lone bar shows that both columns hold empty text
    // and not null.
    EXPECT_EQ(text(QStringLiteral("select entrances || '|' || positions from Users where id='u3'")), QStringLiteral("|"));
    ASSERT_TRUE(center->getUser(L"u3", read));
    EXPECT_TRUE(read.entrances.empty());
    EXPECT_TRUE(read.positions.empty());

    // An entrance with an empty id is dropped.
    std::list<CEntrance*> entrances;
    // The middle entry has a name but no id. It is skipped without ending the read, so c after it
    // is still found.
    center->store().contacts.readEntrances(L"a@A@@;@B@@;c@C@@", entrances);
    EXPECT_EQ(idsOf(entrances), (std::vector<std::wstring> { L"a", L"c" }));
    freeAll(entrances);
}

TEST_F(ContactTablesTest, FriendsComeAndGo)
{
    ASSERT_TRUE(center->saveUser(makeUser(L"f1", L"A")));
    ASSERT_TRUE(center->saveUser(makeUser(L"f2", L"B")));
    ASSERT_TRUE(center->saveFriend(L"f1"));
    ASSERT_TRUE(center->saveFriend(L"f2"));
    // Adding the same friend again succeeds but must not list that friend twice.
    ASSERT_TRUE(center->saveFriend(L"f2"));
    std::list<CUser*> friends;
    EXPECT_TRUE(center->getFriends(friends));
    EXPECT_EQ(friends.size(), 2u);
    freeAll(friends);
    ASSERT_TRUE(center->deleteFriend(L"f1"));
    center->getFriends(friends);
    EXPECT_EQ(idsOf(friends), std::vector<std::wstring> { L"f2" });
    freeAll(friends);
    ASSERT_TRUE(center->clearFriends());
    // With no friends left the call returns false, so false here means an empty list.
    EXPECT_FALSE(center->getFriends(friends));
}

TEST_F(ContactTablesTest, DepartmentTreeIsStoredWithItsMarkerLast)
{
    CDepartment d = makeDepartment(L"d1", L"root", 4);
    d.md5 = L"tree-md5";
    // The children are added as 3, 1, 2 and come back by their sort value. The users have no such
    // value and keep the order in which they were added, u9 before u1.
    d.children.push_back(new CDepartment(makeDepartment(L"c3", L"d1", 3)));
    d.children.push_back(new CDepartment(makeDepartment(L"c1", L"d1", 1)));
    d.children.push_back(new CDepartment(makeDepartment(L"c2", L"d1", 2)));
    d.users.push_back(new CUser(makeUser(L"u9", L"Nine")));
    d.users.push_back(new CUser(makeUser(L"u1", L"One")));

    // On a fresh database the first tree already counts as complete.
    EXPECT_TRUE(center->saveDepartmentTree(d));
    EXPECT_EQ(text(QStringLiteral("select md5 from Departments where id='d1'")), QStringLiteral("tree-md5"));
    // Children are stored as rows without a marker of their own: null says that their own trees
    // have not been stored, while the parent has its md5.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Departments where parentId='d1' and md5 is null")), 3);

    CDepartment read;
    ASSERT_TRUE(center->getDepartment(L"d1", read));
    EXPECT_EQ(idsOf(read.users), (std::vector<std::wstring> { L"u9", L"u1" }));
    EXPECT_EQ(idsOf(read.children), (std::vector<std::wstring> { L"c1", L"c2", L"c3" }));
    EXPECT_EQ(read.md5, L"tree-md5");

    // Stored again with one member whose row cannot be written: the rest is
    // kept, the marker stays empty so the tree is asked for again.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement(
        "create trigger refuse before insert on Users when new.id='u1' begin select raise(abort,'refused'); end")));
    EXPECT_FALSE(center->saveDepartmentTree(d));
    // A save that reports failure must still end its transaction, or later statements would run
    // inside it.
    EXPECT_FALSE(center->store().db.inTransaction());
    EXPECT_EQ(text(QStringLiteral("select md5 from Departments where id='d1'")), QStringLiteral(""));
    // Only the Users row of u1 is refused; its membership row goes to another table and is
    // written, so both members are still counted.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DepartmentUser where departmentId='d1'")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Departments where parentId='d1'")), 3);

    // The object is still filled from d1, so the empty lists below show that a failed read clears
    // them.
    EXPECT_FALSE(center->getDepartment(L"absent", read));
    EXPECT_TRUE(read.users.empty());
    EXPECT_TRUE(read.children.empty());
}

TEST_F(ContactTablesTest, LargeTreesKeepOrderAndEveryGoodRowWhenOneFails)
{
    // Eleven members: several rows to a statement, then one by one.
    CDepartment d = makeDepartment(L"big", L"c1", 1);
    d.md5 = L"big-md5";
    for (int i = 0; i < 11; ++i)
        d.users.push_back(new CUser(makeUser(L"m" + std::to_wstring(i), L"Member " + std::to_wstring(i))));
    // The same user twice: the later row wins, both positions are listed.
    d.users.push_back(new CUser(makeUser(L"m2", L"Member two again")));
    ASSERT_TRUE(center->saveDepartmentTree(d));
    CDepartment read;
    ASSERT_TRUE(center->getDepartment(L"big", read));
    std::vector<std::wstring> expected;
    for (int i = 0; i < 11; ++i)
        expected.push_back(L"m" + std::to_wstring(i));
    expected.push_back(L"m2");
    EXPECT_EQ(idsOf(read.users), expected);
    EXPECT_EQ(read.md5, L"big-md5");
    EXPECT_EQ(text(QStringLiteral("select name from Users where id='m2'")), QStringLiteral("Member two again"));

    // A user inside the first rows cannot be written: every other row is.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement(
        "create trigger refuse before insert on Users when new.id='m3' begin select raise(abort,'refused'); end")));
    // With the table emptied first, the count below shows just what the next save writes, without
    // rows left from the first one.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("delete from Users")));
    EXPECT_FALSE(center->saveDepartmentTree(d));
    // Eleven different ids less m3 make ten. The abort undoes the whole statement, so rows that
    // shared one with m3 have to be written again for the count to come out.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Users")), 10);
    // All twelve memberships are there, that of m3 too, as the trigger watches only Users.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DepartmentUser where departmentId='big'")), 12);
    EXPECT_EQ(text(QStringLiteral("select md5 from Departments where id='big'")), QStringLiteral(""));

    // The same with a membership row (its table has no key, so a row
    // written twice would show): the others once each, in their places.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("drop trigger refuse")));
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create trigger refuse before insert on DepartmentUser "
                                                      "when new.userId='m3' begin select raise(abort,'refused'); end")));
    EXPECT_FALSE(center->saveDepartmentTree(d));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Users")), 11);
    // Twelve entries less m3 make eleven. A higher count would mean that rows already written were
    // written again after the failure.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DepartmentUser where departmentId='big'")), 11);
    // As many different sort values as rows means that no two members share a position, not even
    // the two rows of m2.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct sort) from DepartmentUser where departmentId='big'")), 11);
    EXPECT_EQ(text(QStringLiteral("select md5 from Departments where id='big'")), QStringLiteral(""));
}

TEST_F(ContactTablesTest, RootsAreRewrittenInCorporationOrderKeepingStoredFields)
{
    CDepartment a = makeDepartment(L"A", L"", 9);
    a.userCount = 11;
    a.corpId = L"corpA";
    CDepartment gone = makeDepartment(L"Gone", L"", 1);
    CDepartment tree = makeDepartment(L"B", L"", 9);
    tree.md5 = L"m";
    // B is stored with a marker so that the last check of this test has one to find cleared.
    ASSERT_TRUE(center->saveDepartmentTree(tree));
    ASSERT_TRUE(center->saveDepartment(a));
    ASSERT_TRUE(center->saveDepartment(gone));

    CEntrance b;
    b.id = L"B";
    b.name = L"Corp B";
    CEntrance aa;
    aa.id = L"A";
    aa.name = L"Corp A";
    // B stands before A, against the order of the ids, so the result can only follow this list.
    // "Gone" is not in it and must disappear from the roots.
    const std::list<CDataBase*> corporations = { &b, &aa };
    EXPECT_TRUE(center->clearDepartments(corporations));

    CDepartment root;
    // The empty id reads the top level: departments whose parent is empty come back as its
    // children.
    ASSERT_TRUE(center->getDepartment(L"", root));
    EXPECT_EQ(idsOf(root.children), (std::vector<std::wstring> { L"B", L"A" }));
    const CDepartment* second = root.children.back();
    // The name comes from the corporation, while corpId and userCount are carried over from the
    // stored row. The sort is numbered anew from 1, so A gets 2 in place of its 9.
    EXPECT_EQ(second->name, L"Corp A");
    EXPECT_EQ(second->corpId, L"corpA");
    EXPECT_EQ(second->userCount, 11);
    EXPECT_EQ(scalar(QStringLiteral("select sort from Departments where id='A'")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select sort from Departments where id='B'")), 1);
    // The trees below the roots count as incomplete after this call. A null md5 is not counted
    // either, since comparing null with != is not true in SQL.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Departments where md5!=''")), 0);
}

TEST_F(ContactTablesTest, OnlineStateFlagFollowsTheId)
{
    for (const auto& id : { L"v-oa123", L"v-oa.1", L"d-1" }) {
        ASSERT_TRUE(center->saveDepartmentTree(makeDepartment(id, L"p", 1)));
        CDepartment read;
        ASSERT_TRUE(center->getDepartment(id, read));
        // The flag is never set on the saved department, so the value read follows from the id.
        // Only v-oa123 gives 0; v-oa.1 begins the same way, but with a dot next, and gives 1. The
        // id is wrapped in a wstring to compare text, not pointers.
        EXPECT_EQ(read.isShowOnlineState, std::wstring(id) == L"v-oa123" ? 0 : 1)
            << QString::fromWCharArray(id).toStdString();
    }
}

TEST_F(ContactTablesTest, NameOfLooksAtUsersThenGroups)
{
    ASSERT_TRUE(center->saveUser(makeUser(L"u1", L"User One")));
    CGroup g;
    g.id = L"g1";
    g.name = L"Group One";
    ASSERT_TRUE(center->saveGroup(g, -1));
    std::int32_t kind = -1;
    EXPECT_EQ(center->store().contacts.nameOf(L"u1", kind), L"User One");
    EXPECT_EQ(kind, SessionUser);
    EXPECT_EQ(center->store().contacts.nameOf(L"g1", kind), L"Group One");
    EXPECT_EQ(kind, SessionGroup);
    EXPECT_EQ(center->store().contacts.nameOf(L"nobody", kind), L"");
    // An unknown id also ends with the group kind, so a caller has to tell it from a real group by
    // the empty name.
    EXPECT_EQ(kind, SessionGroup);
}

} // namespace
