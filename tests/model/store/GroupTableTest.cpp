// The Groups table and the group cache.
#include "StoreTestSupport.h"

namespace {

// Returns a raw pointer that the caller has to place somewhere; the test below puts each one
// straight into a group's `members` or `heads` list.
CGroupMember* member(const std::wstring& id, const std::wstring& name, int role)
{
    auto* m = new CGroupMember;
    m->id = id;
    m->name = name;
    m->role = role;
    return m;
}

// The flag is stored as a number, 1 or 0. It decides whether clearGroups deletes the row and
// whether searches and the shorter group list show it.
CGroup makeGroup(const std::wstring& id, const std::wstring& name, bool fixed)
{
    CGroup g;
    g.id = id;
    g.name = name;
    g.fixed = fixed ? 1 : 0;
    return g;
}

using GroupTableTest = StoreTest;

// A sort of -1 means that none is given. Saving g1 with 5 and then with -1 reads back 0, so the
// second save does not keep the position of the first.
TEST_F(GroupTableTest, SortColumnIsWrittenOnlyWhenGiven)
{
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g1", L"One", true), 5));
    EXPECT_EQ(scalar(QStringLiteral("select sort from Groups where id='g1'")), 5);
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g1", L"One", true), -1));
    EXPECT_EQ(scalar(QStringLiteral("select sort from Groups where id='g1'")), 0);

    // The statement is edited in place: with -1 both placeholders are cut out together, which
    // keeps the column list and the value list the same length. The blanks before them remain.
    QString statement = QStringLiteral("x (a :SortName) values (:a :SortValue)");
    CGroupTable::applySortColumn(statement, -1);
    EXPECT_EQ(statement, QStringLiteral("x (a ) values (:a )"));
}

// Saves a group, checks the stored text itself, then reads it back through the parser, so writer
// and reader are tested against the format and not just against each other.
TEST_F(GroupTableTest, MembersAndHeadsRoundTripWithRolesAndAwkwardNames)
{
    CGroup g = makeGroup(L"g1", L"Team", true);
    g.ownerId = L"A";
    g.createTime = 1700000000;
    g.disturb = 0;
    g.top = 1;
    g.count = 2;
    g.memberMd5 = L"mm";
    g.members.push_back(member(L"A", L"Ann", 1));
    g.members.push_back(member(L"B", L"Bo;b@home", 0));
    g.heads.push_back(member(L"A", L"Ann", 1));
    ASSERT_TRUE(center->saveGroup(g, 3));
    // Entries are id@name@role joined by ";". The ";" and "@" inside Bo's name are replaced by
    // tokens, because otherwise the name would split into a second entry. Heads are stored as
    // id@name alone.
    EXPECT_EQ(text(QStringLiteral("select members from Groups")),
        QStringLiteral("A@Ann@1;B@Bojxq_happyyoumeshe886_1bjxq_happyyoumeshe886_2home@0"));
    EXPECT_EQ(text(QStringLiteral("select heads from Groups")), QStringLiteral("A@Ann"));

    center->reset(); // empty the cache: read from the table
    CGroup read;
    ASSERT_TRUE(center->getGroup(L"g1", read));
    ASSERT_EQ(read.members.size(), 2u);
    EXPECT_EQ(read.members.front()->role, 1);
    EXPECT_EQ(read.members.back()->name, L"Bo;b@home");
    EXPECT_EQ(read.members.back()->role, 0);
    ASSERT_EQ(read.heads.size(), 1u);
    EXPECT_EQ(read.heads.front()->role, 0); // heads carry no role
    EXPECT_EQ(read.ownerId, L"A");
    EXPECT_EQ(read.createTime, 1700000000);
    EXPECT_EQ(read.disturb, 0);
    EXPECT_EQ(read.top, 1);
    // Comes from the second argument of saveGroup, 3, as the test never sets the field on the
    // group.
    EXPECT_EQ(read.sort, 3);
    EXPECT_EQ(read.joinTime, 0);

    // Rows written before names were escaped read the same.
    std::list<CGroupMember*> old;
    // Of the four parts between semicolons, the empty one and the one without an id are skipped. Y
    // stays, and its role "boss", being no number, becomes 0.
    center->store().groups.readGroupMembers(L"X@Xu@1;;@nobody@2;Y@Yi@boss", old);
    ASSERT_EQ(idsOf(old), (std::vector<std::wstring> { L"X", L"Y" }));
    EXPECT_EQ(old.back()->role, 0);
    freeAll(old);
}

// The sort values run against the ids, so ordering by id or by insertion would give a different
// list from the expected one.
TEST_F(GroupTableTest, ListsAndSearchFollowFixedFlagSortAndCount)
{
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g1", L"Alpha 50%", true), 2));
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g2", L"Alpha 500", true), 1));
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g3", L"alpha_x", false), 0));
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g4", L"a_b", true), 3));
    // A row with an empty name is never returned.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("insert into Groups (id,name,fixed,sort) values ('g5','',1,99)")));

    std::list<CGroup*> list;
    // With false only fixed groups come, by ascending sort: g2 (1), g1 (2), g4 (3). With true the
    // unfixed g3 joins them in front with its 0.
    EXPECT_TRUE(center->getGroups(list, false));
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring> { L"g2", L"g1", L"g4" }));
    freeAll(list);
    EXPECT_TRUE(center->getGroups(list, true));
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring> { L"g3", L"g2", L"g1", L"g4" }));
    freeAll(list);
    // The limit is applied after sorting: of g3, g2, g1, g4 the first two remain.
    EXPECT_TRUE(center->store().groups.selectGroups(list, true, 2));
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring> { L"g3", L"g2" }));
    freeAll(list);

    struct Case {
        std::wstring keyword;
        std::vector<std::wstring> ids;
    };
    const std::vector<Case> cases = {
        { L"ALPHA", { L"g2", L"g1" } }, // any case, fixed groups only
        { L"50%", { L"g1" } },          // "%" is no wildcard
        { L"%", { L"g1" } },
        { L"a_", { L"g4" } },
        { L"", { L"g2", L"g1", L"g4" } },
    };
    // As a wildcard, "50%" would also find "Alpha 500" and "a_" would match both Alpha names. The
    // empty keyword matches all fixed groups that have a name.
    for (const Case& c : cases) {
        center->searchGroups(c.keyword, list, 10);
        EXPECT_EQ(idsOf(list), c.ids) << QString::fromStdWString(c.keyword).toStdString();
        freeAll(list);
    }

    CGroup one;
    EXPECT_FALSE(center->store().groups.selectGroup(L"g5", one));
    ASSERT_TRUE(center->clearGroups());
    center->store().groups.selectGroups(list, true, 10);
    // g3 is the only row that is not fixed, so it alone outlives clearGroups.
    EXPECT_EQ(idsOf(list), std::vector<std::wstring> { L"g3" });
    freeAll(list);
}

// Shows that the cache and the table stay in step for deletes made through the centre, while SQL
// run past it goes unnoticed.
TEST_F(GroupTableTest, CacheAnswersUntilLogoutAndFollowsDeletes)
{
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g1", L"Cached", true), 1));
    ASSERT_TRUE(center->saveGroup(makeGroup(L"g3", L"Kept", false), 2));
    ASSERT_TRUE(center->clearGroups());
    CGroup read;
    // The stored fixed groups are gone, from the cache too; the others stay.
    EXPECT_FALSE(center->getGroup(L"g1", read));
    EXPECT_TRUE(center->getGroup(L"g3", read));
    EXPECT_EQ(read.name, L"Kept");
    // Drops the cache, so the next lookup has to ask the table and proves that the row itself was
    // deleted.
    center->reset();
    EXPECT_FALSE(center->getGroup(L"g1", read));

    ASSERT_TRUE(center->saveGroup(makeGroup(L"g2", L"Two", false), 1));
    // Written straight to the table, so that the two sources disagree and the name read next tells
    // which one answered.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("update Groups set name='Renamed' where id='g2'")));
    EXPECT_TRUE(center->getGroup(L"g2", read));
    EXPECT_EQ(read.name, L"Two"); // from the cache
    ASSERT_TRUE(center->deleteGroup(L"g2"));
    // A delete that removed only the row would still find "Two" in the cache here.
    EXPECT_FALSE(center->getGroup(L"g2", read));
}

} // namespace
