// The entity list's add-or-merge, FIFO and ownership rules.

#include "model/Entities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

CUser user(const std::wstring& id, const std::wstring& name)
{
    CUser u;
    u.id = id;
    u.name = name;
    return u;
}

std::vector<std::wstring> names(const CDataList& list)
{
    std::vector<std::wstring> result;
    for (const CDataBase* item : list.items)
        result.push_back(item->name);
    return result;
}

}  // namespace

TEST(DataList, SameIdMergesInPlaceEmptyIdsAppend)
{
    CDataList list;
    list.add(nullptr);  // ignored
    CUser a1 = user(L"a", L"first");
    CUser b = user(L"b", L"b");
    CUser a2 = user(L"a", L"second");
    a2.mobile = L"138";
    list.add(&a1);
    list.add(&b);
    list.add(&a2);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"second", L"b"}));
    EXPECT_EQ(static_cast<CUser*>(list.items.front())->mobile, L"138");
    // The list keeps its own clones.
    EXPECT_NE(list.items.front(), &a2);

    CUser e1 = user(L"", L"e1");
    CUser e2 = user(L"", L"e2");
    list.add(&e1);
    list.add(&e2);
    EXPECT_EQ(list.items.size(), 4u);
}

TEST(DataList, KindsWithoutClassAreNotAdded)
{
    CDataList list;
    CUser a = user(L"a", L"a");
    list.add(&a);
    for (int kind : {17, 20}) {
        CDataBase plain;
        plain.kind = kind;
        plain.id = L"x";
        list.add(&plain);
        // Not even over an item of the same id.
        plain.id = L"a";
        list.add(&plain);
    }
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items.front()->kind, KindUser);
    EXPECT_EQ(list.items.front()->name, L"a");
}

TEST(DataList, AnotherKindUnderTheSameIdReplacesTheItem)
{
    CDataList list;
    CUser a = user(L"x", L"user");
    CUser b = user(L"y", L"other");
    list.add(&a);
    list.add(&b);
    CGroup group;
    group.id = L"x";
    group.name = L"group";
    group.members.push_back(new CGroupMember());
    list.add(&group);
    ASSERT_EQ(list.items.size(), 2u);
    auto* stored = dynamic_cast<CGroup*>(list.items.front());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, L"group");
    EXPECT_EQ(stored->members.size(), 1u);
    EXPECT_EQ(list.items.back()->name, L"other");
}

TEST(DataList, TakeFirstIsFifoAndLeavesOutAloneWhenEmpty)
{
    CDataList list;
    for (const wchar_t* id : {L"1", L"2", L"3"}) {
        CUser u = user(id, std::wstring(L"n") + id);
        list.add(&u);
    }
    CUser out;
    std::vector<std::wstring> taken;
    while (list.takeFirst(&out))
        taken.push_back(out.id);
    EXPECT_EQ(taken, (std::vector<std::wstring>{L"1", L"2", L"3"}));
    out.id = L"untouched";
    EXPECT_FALSE(list.takeFirst(&out));
    EXPECT_EQ(out.id, L"untouched");
}

TEST(DataList, RemoveFindAndGetData)
{
    CDataList list;
    CUser e1 = user(L"", L"e1");
    CUser e2 = user(L"", L"e2");
    CUser a = user(L"a", L"a");
    list.add(&e1);
    list.add(&e2);
    list.add(&a);
    list.remove(L"missing");
    EXPECT_EQ(list.items.size(), 3u);
    list.remove(L"");
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items.front()->name, L"e2");

    EXPECT_EQ(list.find(L"A"), nullptr);  // ids compare exactly
    CUser out;
    EXPECT_TRUE(list.getData(L"a", &out));
    EXPECT_EQ(out.name, L"a");
    EXPECT_FALSE(list.getData(L"b", &out));
}

TEST(DataList, CloneOfAListIsDeep)
{
    CDataList source;
    for (const wchar_t* id : {L"a", L"b", L"c"}) {
        CUser u = user(id, id);
        u.positions.push_back(new CPosition());
        source.add(&u);
    }
    source.id = L"list-id";
    CDataBase* clone = cloneData(&source);
    ASSERT_NE(clone, nullptr);
    auto* list = static_cast<CDataList*>(clone);
    EXPECT_EQ(list->kind, KindDataList);
    EXPECT_TRUE(list->id.empty());
    ASSERT_EQ(list->items.size(), 3u);
    auto src = source.items.begin();
    for (CDataBase* item : list->items) {
        EXPECT_NE(item, *src);
        EXPECT_EQ(item->id, (*src)->id);
        ++src;
    }
    deleteData(clone);
    ASSERT_EQ(source.items.size(), 3u);
    EXPECT_EQ(static_cast<CUser*>(source.items.back())->positions.size(), 1u);
}

TEST(DataList, CopyingASharedListWhileItChanges)
{
    // The data centre clones its caches for windows while workers add to
    // them; the copy reads the source under its lock.
    CDataList shared;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            CUser u = user(std::to_wstring(i % 50), L"n");
            shared.add(&u);
            if (i % 7 == 0)
                shared.remove(std::to_wstring(i % 50));
        }
        stop = true;
    });
    int copies = 0;
    while (!stop || copies == 0) {
        CDataBase* clone = cloneData(&shared);
        ASSERT_NE(clone, nullptr);
        EXPECT_LE(static_cast<CDataList*>(clone)->items.size(), 50u);
        deleteData(clone);
        ++copies;
    }
    writer.join();
}

TEST(DataList, ClearFreesEverything)
{
    CDataList list;
    CGroup g;
    g.id = L"g";
    g.members.push_back(new CGroupMember());
    list.add(&g);
    list.reset();
    EXPECT_TRUE(list.items.empty());
    list.add(&g);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}
