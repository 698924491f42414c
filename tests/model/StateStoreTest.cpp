// Presence: newer wins, offline removes, one record per user even under
// concurrent updates, and the online count below a department.

#include "model/State.h"
#include "model/StateStore.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace {

// Checks the presence store by feeding it records through update() and reading the outcome with
// find(), size() and countOnlineIn(). The helper below builds those records; status 0 means
// online, and the paths are comma-separated department chains. The first tests fix the rules for a
// single user and for the presence words, the later ones the department counts, also while records
// move or go. One test runs several threads on a shared store, and the last replays its steps on a
// simple model to get the expected counts.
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
    // The path tags each record, so the one read back tells which update survived. Only a strictly
    // greater time replaces: 100 then 100 keeps the first, while -5 then -4 takes the second, so
    // times compare as signed numbers.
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
    // Time 1 is far older than the stored 100, yet the record goes: the time check holds for
    // online records only.
    store.update(presence(L"u", 1, 1));
    CState out;
    EXPECT_FALSE(store.find(L"u", out));
    // Going offline must not create a record for a user who was never stored.
    store.update(presence(L"nobody", 1, 5));
    EXPECT_EQ(store.size(), 0u);
}

TEST(StateStore, PresenceWords)
{
    EXPECT_EQ(stateFromText(L"ONLINE"), 0);
    EXPECT_EQ(stateFromText(L"online"), 0);
    // Any word other than online, the empty one included, reads as offline.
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
    // User a has d2 on both paths but counts once, and c adds the second. The d22 of user b must
    // not match, as it would in a plain substring search.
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
                // 7 and 200 share no factor, so each worker passes through every time from 0 to
                // 199 once, starting 13 further on than the worker before. Each user is thus sent
                // time 199 by all four workers, mixed with older ones.
                const int time = (t * 7 + w * 13) % kTimes;
                for (int u = 0; u < kUsers; ++u)
                    store.update(presence(L"u" + std::to_wstring(u), 0, time));
                // These reads only run against the writes of the other workers; their results
                // depend on timing and are not checked.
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

TEST(StateStore, DepartmentCountsFollowRecordsThatMoveAndGo)
{
    // The counts kept as records come and go against a count made afresh
    // from the records stored, after each step.
    struct Step {
        const wchar_t* id;
        int status;
        std::int64_t time;
        std::list<std::wstring> paths;
    };
    const std::vector<Step> steps = {
        {L"a", 0, 1, {L"d1,d2"}},
        {L"b", 0, 1, {L"d1,d3", L"d1,d2"}},
        {L"a", 0, 2, {L"d1,d3"}},    // moved
        {L"a", 0, 2, {L"d9"}},       // not newer: ignored
        {L"c", 0, 1, {L"d2,d2"}},    // a department twice on one path
        {L"b", 1, 0, {}},            // offline, whatever the time
        {L"x", 1, 5, {L"d1"}},       // offline and never online
        {L"a", 0, 3, {}},            // no department any more
        {L"c", 0, 4, {L"d3", L"d1,d2,d3"}},
    };
    const std::vector<std::wstring> departments = {L"d1", L"d2", L"d3", L"d9", L""};
    CStateStore store;
    std::map<std::wstring, Step> live;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        store.update(presence(step.id, step.status, step.time, step.paths));
        // The model follows the store's rules: offline erases at any time, online replaces only
        // when newer. The d9 step has the same time 2 as the record it meets, so d9 stays at 0.
        if (step.status != 0)
            live.erase(step.id);
        else if (!live.count(step.id) || live.at(step.id).time < step.time)
            live[step.id] = step;
        for (const std::wstring& department : departments) {
            int expected = 0;
            for (const auto& entry : live) {
                bool below = false;
                for (const std::wstring& path : entry.second.paths) {
                    // The added comma closes the last part too: "d1,d2" becomes "d1,d2," and
                    // yields d1 and d2. The flag is set per user, so "d2,d2" still adds one.
                    std::wstring rest = path + L",";
                    for (std::size_t at = 0, comma; (comma = rest.find(L',', at)) != std::wstring::npos; at = comma + 1)
                        below = below || rest.substr(at, comma - at) == department;
                }
                expected += below ? 1 : 0;
            }
            EXPECT_EQ(store.countOnlineIn(department), expected) << "after step " << i << " in " << department;
        }
    }
    // User c is still below d3 here, so a count left over from before the clear would show as 1.
    store.clear();
    EXPECT_EQ(store.countOnlineIn(L"d3"), 0);
}
