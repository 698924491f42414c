// A new account's database, opened as the login opens it: every operation
// the services may run before anything was ever written to its table (a
// delete before a list is saved, a read of a list, an update) works on the
// real file and fails no statement.
#include "StoreTestSupport.h"

#include "foundation/LocalEnvironment.h"

#include <functional>

namespace {

// One row of the table below. `run` is called a single time on a centre whose database was just
// made, and its result is compared with `expected`. A false `expected` therefore means a lookup
// that finds nothing, such as getUser on an empty account, and not a failing statement; failing
// statements are caught separately by the test.
struct FirstOperation {
    const char* name;
    std::function<bool(CDataCenter&)> run;
    bool expected; // what it gives on an empty account
};

// The one department handed to clearDepartments. That call takes pointers, so whoever uses this
// value must keep it in a variable for as long as the call runs.
CDepartment corporation()
{
    CDepartment corp;
    corp.id = L"corp";
    corp.name = L"Corp";
    return corp;
}

// `fixed` is 1 so that the row belongs to the groups that clearGroups deletes; with 0 it would
// survive the delete and the save sequence would not be tested as a replacement of the list.
CGroup group(const wchar_t* id)
{
    CGroup g;
    g.id = id;
    g.name = L"Group";
    g.fixed = 1;
    return g;
}

// Adapts a reader that fills a list of raw pointers to the bool that FirstOperation wants: true
// when no row came back. The reader's own return value is dropped, so a read that failed would
// also look like an empty list here. The failure observer in the test is what tells the two apart.
template <typename T>
bool listing(const std::function<bool(std::list<T*>&)>& read)
{
    std::list<T*> list;
    read(list);
    // Taken before the clean-up, so that the answer is about what the reader delivered.
    const bool empty = list.empty();
    freeAll(list);
    return empty;
}

// Built once, on the first call, and then shared. The order of the rows has no effect on the
// outcome, since the test gives each one a database of its own; a new operation can be added
// anywhere.
const std::vector<FirstOperation>& firstOperations()
{
    static const std::vector<FirstOperation> operations = {
        // The group list is saved by deleting the fixed groups first.
        {"clearGroups", [](CDataCenter& c) { return c.clearGroups(); }, true},
        {"clearGroups then saveGroup",
            [](CDataCenter& c) { return c.clearGroups() && c.saveGroup(group(L"g1"), 0) && c.saveGroup(group(L"g2"), 1); },
            true},
        {"getGroups", [](CDataCenter& c) { return listing<CGroup>([&c](auto& l) { return c.getGroups(l, true); }); },
            true},
        {"searchGroups",
            [](CDataCenter& c) { return listing<CGroup>([&c](auto& l) { return c.searchGroups(L"a", l, 10); }); },
            true},
        {"getGroup", [](CDataCenter& c) { CGroup g; return c.getGroup(L"g1", g); }, false},
        {"deleteGroup", [](CDataCenter& c) { return c.deleteGroup(L"g1"); }, true},
        {"clearFriends", [](CDataCenter& c) { return c.clearFriends(); }, true},
        {"deleteFriend", [](CDataCenter& c) { return c.deleteFriend(L"u1"); }, true},
        {"getFriends", [](CDataCenter& c) { return listing<CUser>([&c](auto& l) { return c.getFriends(l); }); },
            true},
        {"getUser", [](CDataCenter& c) { CUser u; return c.getUser(L"u1", u); }, false},
        {"updateUserHeadImg", [](CDataCenter& c) { return c.updateUserHeadImg(L"u1", L"md5"); }, true},
        {"updateUserHeadImg2", [](CDataCenter& c) { return c.updateUserHeadImg2(L"u1", L"md5"); }, true},
        {"getDepartment", [](CDataCenter& c) { CDepartment d; return c.getDepartment(L"d1", d); }, false},
        {"clearDepartments",
            [](CDataCenter& c) {
                // A named local, because the list passed on the next line holds its address; it
                // has to outlive the call.
                CDepartment corp = corporation();
                return c.clearDepartments({&corp});
            },
            true},
        {"selectHellos", [](CDataCenter& c) { return listing<CHello>([&c](auto& l) { return c.selectHellos(l); }); },
            true},
        {"updateHelloStatus", [](CDataCenter& c) { return c.updateHelloStatus(L"u1", 1); }, true},
        {"getHello", [](CDataCenter& c) { CHello h; return c.getHello(L"m1", h); }, false},
        {"selectSessions", [](CDataCenter& c) { return c.selectSessions().isEmpty(); }, true},
        {"getSessions",
            [](CDataCenter& c) { return listing<CSession>([&c](auto& l) { return c.getSessions(l); }); }, true},
        {"getFile", [](CDataCenter& c) { CCloudFile f; return c.getFile(L"f1", f); }, false},
        {"getApp", [](CDataCenter& c) { CApp a; return c.getApp(L"a1", a); }, false},
        {"appUnreadCount", [](CDataCenter& c) { return c.appUnreadCount() == 0; }, true},
        // A conversation that never stored a message.
        {"hasMessage", [](CDataCenter& c) { return c.hasMessage(L"peer", L"m1"); }, false},
        {"getMessagePage",
            [](CDataCenter& c) {
                // T must be named, since it cannot be deduced from a lambda; the lambda's `auto&`
                // then becomes std::list<CMessage*>&. The message readers take the conversation as
                // an argument, here a peer for whom nothing was ever saved.
                return listing<CMessage>(
                    [&c](auto& l) { return c.getMessagePage(l, L"peer", SessionUser, L"", true, 20, 0); });
            },
            true},
        {"getLastMessage", [](CDataCenter& c) { CMessage m; return c.getLastMessage(L"peer", SessionUser, m); }, false},
        {"searchMessages",
            [](CDataCenter& c) { return listing<CMessage>([&c](auto& l) { return c.searchMessages(l, L"peer", L"x", 9); }); },
            true},
        {"deleteMessage", [](CDataCenter& c) { return c.deleteMessage(L"peer", L"m1"); }, true},
        {"updateMessageStatus", [](CDataCenter& c) { return c.updateMessageStatus(L"peer", L"m1", 2); }, true},
        {"updateMessageId", [](CDataCenter& c) { return c.updateMessageId(L"peer", L"l1", L"m1", 5, 2); }, true},
        {"updateAttachPath", [](CDataCenter& c) { return c.updateAttachPath(L"peer", L"m1", L"/p"); }, true},
        {"updateContinuity", [](CDataCenter& c) { return c.updateContinuity(L"peer", L"m1", true); }, true},
    };
    return operations;
}

// Runs the whole table, with a new directory and centre in each round. If they shared one file, an
// operation that creates a table or row, such as saveGroup, would hide a fault in a later one.
TEST(FreshStoreTest, EveryFirstOperationWorksOnANewAccountsFile)
{
    for (const FirstOperation& operation : firstOperations()) {
        SCOPED_TRACE(operation.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        CDataCenter center(makeTestEnvironment(dir.path()));
        const QString path = dir.filePath(QStringLiteral("Users/me/db/ZU.db"));
        // An empty second argument stands for an account with no version recorded yet, and the
        // third is the environment's own version. Even a file that did not exist before is
        // expected to report Upgraded.
        const SchemaUpgradeResult upgrade = center.openAccountDatabase(path.toStdWString(), std::wstring(),
            center.localEnvironment().deviceInfo().version);
        ASSERT_TRUE(center.databaseOpen());
        EXPECT_EQ(upgrade.status, SchemaUpgradeResult::Status::Upgraded) << upgrade.message.toStdString();
        QStringList failures;
        // Installed after the open, so statements run while the file is being set up are not
        // collected, and before the operation, so all of its failures are. Each entry keeps the
        // error together with its SQL.
        center.store().db.setFailureObserver(
            [&failures](const QString& error, const QString& sql) { failures << error + " | " + sql; });

        // The two checks are independent: getGroup must give false and still leave the failure
        // list empty, which it would not do if its table were absent.
        EXPECT_EQ(operation.run(center), operation.expected);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }
}

// Complements the table above: there the saves only have to succeed, here their rows must survive
// a close and come back in order.
TEST(FreshStoreTest, ANewAccountKeepsTheGroupListItSaves)
{
    // The group list's save on a new account: delete the fixed groups, then
    // write each; both groups are there to read afterwards, also after the
    // file is opened again.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users/me/db/ZU.db"));
    {
        // This centre lives in its own block so that it is destroyed before the file is opened
        // again; the read below then cannot be answered from its cache.
        CDataCenter center(makeTestEnvironment(dir.path()));
        center.openAccountDatabase(path.toStdWString(), std::wstring(), L"3.0.7.1");
        ASSERT_TRUE(center.beginTransaction());
        ASSERT_TRUE(center.clearGroups());
        // The second argument is the sort position. The ids are chosen against the alphabet, so a
        // list ordered by id would put g-design first and fail the comparison at the end.
        ASSERT_TRUE(center.saveGroup(group(L"g-launch"), 0));
        ASSERT_TRUE(center.saveGroup(group(L"g-design"), 1));
        ASSERT_TRUE(center.commitTransaction());
    }
    CDataCenter center(makeTestEnvironment(dir.path()));
    // Now both versions are the same, as on a later login with nothing to upgrade.
    center.openAccountDatabase(path.toStdWString(), L"3.0.7.1", L"3.0.7.1");
    std::list<CGroup*> groups;
    ASSERT_TRUE(center.getGroups(groups, true));
    // Compares the whole vector, so a missing group, a duplicate or a swapped order would each be
    // noticed.
    EXPECT_EQ(idsOf(groups), (std::vector<std::wstring>{L"g-launch", L"g-design"}));
    freeAll(groups);
}

} // namespace
