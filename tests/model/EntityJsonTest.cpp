// Golden fixtures of every entity reader (tests/data/json/readers) and the
// merge rules of the group reader against a stored group.

#include "model/EntityJson.h"
#include "model/Entities.h"
#include "model/JsonRead.h"
#include "tests/model/EntityDump.h"
#include "tests/model/GoldenFiles.h"
#include "tests/model/ModelFakes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <map>
#include <memory>

namespace {

using Reader = std::function<CDataBase*(const QJsonObject&)>;

// Adapts a typed reader to the common Reader signature. T is deduced from the second parameter of
// the function passed in, so each table entry creates the entity type its reader fills. The caller
// owns the returned object; the tests put it in a unique_ptr at once.
template <class T>
Reader reader(void (*read)(const QJsonObject&, T*))
{
    return [read](const QJsonObject& json) {
        auto* entity = new T();
        read(json, entity);
        return entity;
    };
}

// Built on the first call and shared afterwards, so an iterator from one call may be compared with
// end() from another, as ReaderGolden does. The keys are the names fixtures give under "reader". A
// reader left out of the table can be named by no fixture and is skipped by the empty and mistyped
// input test.
const std::map<QString, Reader>& readers()
{
    static const std::map<QString, Reader> table{
        {"appListFromJson", reader(&appListFromJson)},
        {"appExtraConfigFromJson", reader(&appExtraConfigFromJson)},
        {"helloFromJson", reader(&helloFromJson)},
        {"friendRequestFromJson", reader(&friendRequestFromJson)},
        {"friendEventFromJson", reader(&friendEventFromJson)},
        {"userFromJson", reader(&userFromJson)},
        {"corpFromJson", reader(&corpFromJson)},
        {"positionFromJson", reader(&positionFromJson)},
        {"departmentFromJson", reader(&departmentFromJson)},
        {"groupMemberFromJson", reader(&groupMemberFromJson)},
        {"groupFromJson", reader(&groupFromJson)},
        {"lastContactsFromJson", reader(&lastContactsFromJson)},
        {"stateFromJson", reader(&stateFromJson)},
        {"fileInfoFromJson", reader(&fileInfoFromJson)},
        {"cloudFileFromJson", reader(&cloudFileFromJson)},
        {"shareFolderFromJson", reader(&shareFolderFromJson)},
        {"shareMembersFromJson", reader(&shareMembersFromJson)},
    };
    return table;
}

QString compactJson(const QJsonObject& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

}  // namespace

class ReaderGolden : public ::testing::TestWithParam<GoldenFile> {};

// Runs once per golden file. The fixture names the reader, gives its input, and lists under
// "expect" just the fields that matter; the rest of the dump is not compared but is printed on
// failure.
TEST_P(ReaderGolden, FillsTheEntity)
{
    const QJsonObject fixture =
        readJsonFile(QStringLiteral(VELTA_TEST_DATA_DIR "/json/readers/") + GetParam().name);
    // readJsonFile reports a missing or malformed file as an empty object, so this stops the test
    // before it goes on with no data.
    ASSERT_FALSE(fixture.isEmpty()) << GetParam().name.toStdString();
    ScopedModelContext context;
    // Falls back to u-self when the fixture has no currentUserId or it is not a string. The user
    // must be installed before the reader runs, so that a result depending on the current user is
    // reproducible.
    context.installUser(fixture.value("currentUserId").toString(QStringLiteral("u-self")).toStdWString());
    auto it = readers().find(fixture.value("reader").toString());
    // Has to be an ASSERT: going on with an unknown reader name would dereference end().
    ASSERT_NE(it, readers().end()) << fixture.value("reader").toString().toStdString();

    std::unique_ptr<CDataBase> entity(it->second(fixture.value("input").toObject()));
    const QJsonObject dump = dumpEntity(*entity);
    // A fixture without "expect" yields an undefined value here, which does not equal the dumped
    // object, so it fails instead of passing with nothing checked.
    const QString mismatch = subsetMismatch(fixture.value("expect"), dump);
    EXPECT_TRUE(mismatch.isEmpty()) << mismatch.toStdString() << "\n" << compactJson(dump).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderGolden, ::testing::ValuesIn(goldenFiles("readers")),
                         [](const auto& info) { return goldenName(info.param); });

// Feeds each reader an empty object and one where common keys hold an array of a number, a string
// and an object. The pointer is never null, as the wrapper allocates it, so the substance of the
// test is that every call returns normally.
TEST(EntityJson, EveryReaderSurvivesAnEmptyAndAMistypedObject)
{
    QJsonObject mistyped;
    for (const char* key : {"userId", "name", "children", "members", "heads", "entrance", "position", "path",
                            "lastMessage", "status", "time", "sn", "role", "fileSize", "extalConfig", "type"})
        mistyped.insert(key, QJsonArray{1, "x", QJsonObject{}});
    for (const auto& [name, read] : readers()) {
        for (const QJsonObject& json : {QJsonObject(), mistyped}) {
            std::unique_ptr<CDataBase> entity(read(json));
            EXPECT_NE(entity, nullptr) << name.toStdString();
        }
    }
}

// List fields are appended to, not replaced: one entrance read twice gives two. Code that
// refreshes an entity in place must therefore start from a fresh one or clear the lists first.
TEST(EntityJson, ReadingAUserTwiceAppendsTwice)
{
    const QJsonObject json{{"userId", "u"}, {"entrance", QJsonArray{QJsonObject{{"corpId", "c"}}}}};
    CUser user;
    userFromJson(json, &user);
    userFromJson(json, &user);
    EXPECT_EQ(user.entrances.size(), 2u);
}

// The elements 1 and "x" each still produce an entity with an empty id, and both land in users,
// not in children. Code walking the users must be ready for blank ids.
TEST(EntityJson, ArrayElementsThatAreNotObjectsStillMakeEntities)
{
    CDepartment department;
    departmentFromJson(QJsonObject{{"children", QJsonArray{1, "x"}}}, &department);
    EXPECT_EQ(department.users.size(), 2u);
    EXPECT_TRUE(department.users.front()->id.empty());
}

namespace {

// The baseline for the merge tests below: versions m1, h1 and mm1 for settings, heads and members,
// with two members, one head and a count of 2. Expected values further down rely on these numbers,
// so changing one here means updating them too.
CGroup storedGroup()
{
    CGroup group;
    group.id = L"g1";
    group.name = L"stored name";
    group.intro = L"stored intro";
    group.ownerId = L"owner";
    group.top = 1;
    group.count = 2;
    group.md5 = L"m1";
    group.headMd5 = L"h1";
    group.memberMd5 = L"mm1";
    group.sort = 4;
    for (const wchar_t* id : {L"a", L"b"}) {
        auto* member = new CGroupMember();
        member->id = id;
        group.members.push_back(member);
    }
    auto* head = new CGroupMember();
    head->id = L"a";
    group.heads.push_back(head);
    return group;
}

}  // namespace

// All three versions equal the stored ones, so the incoming name, intro, owner, top and empty
// member list are ignored. The target starts out blank and the JSON has no sort, so the 4 can come
// only from the stored group.
TEST(GroupFromJson, SameVersionsKeepTheStoredGroup)
{
    ScopedModelContext context;
    context.groups.groups[L"g1"] = storedGroup();
    // The source is registered by address, so the context has to stay alive until groupFromJson
    // has returned.
    ModelContext::setGroupSource(&context.groups);
    CGroup group;
    groupFromJson(QJsonObject{{"groupId", "g1"}, {"md5", "m1"}, {"headMd5", "h1"}, {"memberMd5", "mm1"},
                              {"name", "new"}, {"intro", "new"}, {"ownerId", "x"}, {"top", false},
                              {"members", QJsonArray{}}},
                  &group);
    EXPECT_EQ(group.id, L"g1");
    EXPECT_EQ(group.name, L"stored name");
    EXPECT_EQ(group.intro, L"stored intro");
    EXPECT_EQ(group.ownerId, L"owner");
    EXPECT_EQ(group.top, 1);
    EXPECT_EQ(group.members.size(), 2u);
    EXPECT_EQ(group.sort, 4);
}

// Only memberMd5 differs (mm2 against mm1), so only the member part is reread, and an empty list
// there really means no members. The head and the name stay because h1 and m1 still match. The
// count follows the JSON here, and also in the next test, where it is md5 that changed.
TEST(GroupFromJson, NewMemberVersionWithEmptyListLeavesNoMembers)
{
    ScopedModelContext context;
    context.groups.groups[L"g1"] = storedGroup();
    ModelContext::setGroupSource(&context.groups);
    CGroup group;
    groupFromJson(QJsonObject{{"groupId", "g1"}, {"md5", "m1"}, {"headMd5", "h1"}, {"memberMd5", "mm2"},
                              {"count", 0}, {"members", QJsonArray{}}, {"name", "ignored"}},
                  &group);
    EXPECT_TRUE(group.members.empty());
    EXPECT_EQ(group.memberMd5, L"mm2");
    EXPECT_EQ(group.count, 0);
    EXPECT_EQ(group.heads.size(), 1u);
    EXPECT_EQ(group.name, L"stored name");
}

// A new md5 replaces the settings as a whole: intro is absent from the JSON and becomes empty
// instead of keeping the stored text. The members survive because mm1 still matches.
TEST(GroupFromJson, NewSettingsVersionRereadsTheSettings)
{
    ScopedModelContext context;
    context.groups.groups[L"g1"] = storedGroup();
    ModelContext::setGroupSource(&context.groups);
    CGroup group;
    // The JSON has no groupId, so the stored group can be found only through the id the target
    // already holds.
    group.id = L"g1";
    groupFromJson(QJsonObject{{"md5", "m2"}, {"headMd5", "h1"}, {"memberMd5", "mm1"}, {"name", "new"},
                              {"top", false}, {"count", 9}},
                  &group);
    EXPECT_EQ(group.id, L"g1");  // the id it already held
    EXPECT_EQ(group.name, L"new");
    EXPECT_EQ(group.top, 0);
    EXPECT_EQ(group.intro, L"");
    EXPECT_EQ(group.count, 9);
    EXPECT_EQ(group.md5, L"m2");
    EXPECT_EQ(group.members.size(), 2u);
}

TEST(GroupFromJson, AbsentVersionKeysKeepTheStoredPartsAndFillANewGroup)
{
    // An object without a version key says nothing about that part: a
    // stored group keeps it (a group object with "groupId" only once blanked
    // the name, members and heads); a group with nothing stored takes what
    // the object carries.
    const QJsonObject carries{{"groupId", "g1"}, {"name", "pushed"}, {"count", 1},
        {"members", QJsonArray{QJsonObject{{"userId", "c"}}}}, {"heads", QJsonArray{}}};
    struct Case
    {
        const char* what;
        bool stored;
        QJsonObject versions; // the version keys the object carries
        // From here on the fields are the expected results after reading, the last two being list
        // sizes.
        std::wstring name, md5, memberMd5;
        std::size_t members, heads;
    };
    // Each row changes one version at most. With a new memberMd5 the two stored members give way
    // to the single pushed one, while the stored head stays although the JSON carries an empty
    // heads list, because no headMd5 came with it. An empty memberMd5 is present and differs from
    // mm1, so it counts as a new version and triggers the same reread.
    const Case cases[] = {
        {"stored, no version key", true, {}, L"stored name", L"m1", L"mm1", 2, 1},
        {"stored, new memberMd5 only", true, {{"memberMd5", "new"}}, L"stored name", L"m1", L"new", 1, 1},
        {"stored, new md5 only", true, {{"md5", "new"}}, L"pushed", L"new", L"mm1", 2, 1},
        {"stored, same md5", true, {{"md5", "m1"}}, L"stored name", L"m1", L"mm1", 2, 1},
        {"stored, empty memberMd5", true, {{"memberMd5", ""}}, L"stored name", L"m1", L"", 1, 1},
        {"not stored, no version key", false, {}, L"pushed", L"", L"", 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh context per row keeps the group stored for earlier rows out of the last one,
        // which needs an empty store.
        ScopedModelContext context;
        if (c.stored)
            context.groups.groups[L"g1"] = storedGroup();
        ModelContext::setGroupSource(&context.groups);
        QJsonObject json = carries;
        for (auto it = c.versions.begin(); it != c.versions.end(); ++it)
            json.insert(it.key(), it.value());
        CGroup group;
        groupFromJson(json, &group);
        EXPECT_EQ(group.id, L"g1") << c.what;
        EXPECT_EQ(group.name, c.name) << c.what;
        EXPECT_EQ(group.md5, c.md5) << c.what;
        EXPECT_EQ(group.memberMd5, c.memberMd5) << c.what;
        EXPECT_EQ(group.members.size(), c.members) << c.what;
        EXPECT_EQ(group.heads.size(), c.heads) << c.what;
    }
}

// A peer's count is held to a range that sums and "+ 1" cannot overflow.
TEST(EntityJson, UnreadCountsAreHeldToTheirRange)
{
    // Pairs of the value sent and the count expected. Negative numbers, fractions and strings
    // become 0, so 2.5 is not cut to 2. Oversized numbers are capped at kMaxCount; 1e300 has to be
    // caught while still a double, since converting it to int is undefined in C++.
    const struct {
        QJsonValue sent;
        int read;
    } cases[] = {
        {3, 3}, {0, 0}, {-5, 0}, {2.5, 0}, {"7", 0}, {2147483647.0, JsonRead::kMaxCount},
        {1e300, JsonRead::kMaxCount}, {JsonRead::kMaxCount, JsonRead::kMaxCount},
    };
    for (const auto& c : cases) {
        // A new session per row, so a count left over from the previous row cannot pass for a
        // correct read.
        CSession session;
        lastContactsFromJson(QJsonObject{{"unread", c.sent}}, &session);
        EXPECT_EQ(session.unread, c.read) << c.sent.toVariant().toString().toStdString();
    }
}
