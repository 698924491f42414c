// Presence: newer wins, offline removes, one record per user even under
// concurrent updates, and the online count below a department.

#include "model/State.h"
#include "model/StateStore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

CState presence(const std::wstring& id, int status, std::int64_t time,
                std::list<std::wstring> paths = {})
{
    CState state;
    state.id = id;
    state.status = status;
    state.time = time;
    state.paths = std::move(paths);
    return state;
}

}  // namespace

TEST(StateStore, NewerWinsEqualTimesKeepTheFirst)
{
    struct Case {
        std::int64_t first;
        std::int64_t second;
        std::wstring kept;
    };
    for (const Case& c : {Case{100, 90, L"first"}, Case{100, 100, L"first"}, Case{100, 101, L"second"},
                          Case{-5, -4, L"second"}}) {
        CStateStore store;
        CState a = presence(L"u", 0, c.first, {L"first"});
        CState b = presence(L"u", 0, c.second, {L"second"});
        store.update(a);
        store.update(b);
        CState out;
        ASSERT_TRUE(store.find(L"u", out));
        EXPECT_EQ(out.paths.front(), c.kept) << c.first << " then " << c.second;
        EXPECT_EQ(store.size(), 1u);
    }
}

TEST(StateStore, OfflineRemovesWhateverTheTime)
{
    CStateStore store;
    store.update(presence(L"u", 0, 100));
    store.update(presence(L"u", 1, 1));
    CState out;
    EXPECT_FALSE(store.find(L"u", out));
    store.update(presence(L"nobody", 1, 5));
    EXPECT_EQ(store.size(), 0u);
}

TEST(StateStore, PresenceWords)
{
    EXPECT_EQ(stateFromText(L"ONLINE"), 0);
    EXPECT_EQ(stateFromText(L"online"), 0);
    EXPECT_EQ(stateFromText(L"busy"), 1);
    EXPECT_EQ(stateFromText(L""), 1);
    EXPECT_EQ(stateName(0), L"online");
    EXPECT_EQ(stateName(7), L"offline");
}

TEST(StateStore, CountOnlineInMatchesWholePathParts)
{
    CStateStore store;
    store.update(presence(L"a", 0, 1, {L"d1,d2,d3", L"x,d2"}));
    store.update(presence(L"b", 0, 1, {L"d1,d22"}));
    store.update(presence(L"c", 0, 1, {L"d2"}));
    store.update(presence(L"d", 0, 1, {}));
    EXPECT_EQ(store.countOnlineIn(L"d2"), 2);
    EXPECT_EQ(store.countOnlineIn(L"d1"), 2);
    EXPECT_EQ(store.countOnlineIn(L"d22"), 1);
    EXPECT_EQ(store.countOnlineIn(L"D2"), 0);
    EXPECT_EQ(store.countOnlineIn(L"nowhere"), 0);
}

TEST(StateStore, ConcurrentUpdatesKeepOneNewestRecordPerUser)
{
    // Several workers apply shuffled presence records of the same users;
    // at the end each user holds exactly the newest online record.
    CStateStore store;
    constexpr int kUsers = 20;
    constexpr int kTimes = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&store, w] {
            for (int t = 0; t < kTimes; ++t) {
                const int time = (t * 7 + w * 13) % kTimes;
                for (int u = 0; u < kUsers; ++u)
                    store.update(presence(L"u" + std::to_wstring(u), 0, time));
                CState out;
                store.find(L"u0", out);
                store.countOnlineIn(L"d");
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(store.size(), static_cast<std::size_t>(kUsers));
    for (int u = 0; u < kUsers; ++u) {
        CState out;
        ASSERT_TRUE(store.find(L"u" + std::to_wstring(u), out));
        EXPECT_EQ(out.time, kTimes - 1);
    }
}
