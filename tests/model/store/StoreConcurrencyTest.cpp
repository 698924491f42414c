// Several threads on the one account connection, as the business
// dispatcher, the history worker, transfer threads and the GUI thread use it.
#include "StoreTestSupport.h"

#include "model/store/DbTransaction.h"

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace {

using StoreConcurrencyTest = StoreTest;

TEST_F(StoreConcurrencyTest, WritersReadersAndLoginStateShareTheConnection)
{
    logIn();
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 300;
    const std::wstring conversations[] = { L"c0", L"c1" };
    std::atomic<bool> writing { true };
    std::atomic<int> badPages { 0 };
    // The tables exist before the readers start (a read of a table never
    // written is a logged failure of its own).
    for (const std::wstring& conv : conversations)
        ASSERT_TRUE(center->saveMessage(makeMessage(conv, L"first", 1, textAttach(L"first"))));
    CGroup group;
    group.id = L"g0";
    group.name = L"group";
    ASSERT_TRUE(center->saveGroup(group, 0));

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kPerWriter; ++i) {
                const std::wstring conv = conversations[i % 2];
                const std::wstring id = L"w" + std::to_wstring(w) + L"-" + std::to_wstring(i);
                CMessage m = makeMessage(conv, id, 1000 + i, textAttach(id), w % 2 == 1);
                if (!center->saveMessage(m))
                    ++badPages;
                if (i % 50 == 0) {
                    CGroup g;
                    g.id = L"g" + std::to_wstring(w);
                    g.name = L"group";
                    center->saveGroup(g, i);
                }
            }
        });
    }
    // Readers page through while the writers run; every page they see is in
    // ascending time order without repeats.
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&, r] {
            while (writing.load()) {
                std::list<CMessage*> page;
                center->getMessagePage(page, conversations[r], SessionUser, L"", false, 20, 0);
                std::set<std::wstring> seen;
                std::int64_t last = -1;
                for (const CMessage* m : page) {
                    if (m->time < last || !seen.insert(m->id).second || !m->attachment)
                        ++badPages;
                    last = m->time;
                }
                freeAll(page);
                CGroup g;
                center->getGroup(L"g0", g);
            }
        });
    }
    // The login path writes the login state while others read it.
    threads.emplace_back([&] {
        int n = 0;
        while (writing.load()) {
            center->setTicket(L"ticket-" + std::to_wstring(++n));
            CUser me;
            me.id = L"me";
            me.name = L"Me " + std::to_wstring(n);
            center->saveUser(me);
            if (n % 20 == 0)
                center->reset();
        }
    });
    threads.emplace_back([&] {
        while (writing.load()) {
            const std::wstring url = center->resourceUrl(L"base/head.do", true);
            if (url.find(L"ticket=") == std::wstring::npos)
                ++badPages;
            CUser me;
            center->getCurrentUser(me);
        }
    });

    for (int w = 0; w < kWriters; ++w)
        threads[w].join();
    writing = false;
    for (std::size_t t = kWriters; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(badPages.load(), 0);
    long long total = 0;
    for (const std::wstring& conv : conversations)
        total += scalar(QStringLiteral("select count(*) from ") + CMessageTables::chatTableName(conv));
    EXPECT_EQ(total, kWriters * kPerWriter + 2);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StoreConcurrencyTest, BatchesOfTwoThreadsNeverMix)
{
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("create table t (who TEXT, n INTEGER)")));
    constexpr int kRows = 200;
    auto batch = [this](const char* who, bool keep) {
        CDbTransaction transaction(center->store().db);
        for (int i = 0; i < kRows; ++i) {
            CSqlStatement st("insert into t values (:who, :n)");
            st.bindText("who", QString::fromLatin1(who));
            st.bindInt("n", i);
            center->store().db.execSql(st);
        }
        if (keep)
            transaction.commit();
        // else: left without commit, rolled back
    };
    for (int round = 0; round < 10; ++round) {
        std::thread kept([&] { batch("kept", true); });
        std::thread dropped([&] { batch("dropped", false); });
        kept.join();
        dropped.join();
    }
    // A batch that is dropped never takes the other thread's rows with it,
    // and never leaves its own behind.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t where who='kept'")), 10 * kRows);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t where who='dropped'")), 0);
    EXPECT_FALSE(center->store().db.inTransaction());
}

TEST_F(StoreConcurrencyTest, ASingleWriteOfAnotherThreadWaitsForAnOpenBatch)
{
    logIn();
    ASSERT_TRUE(center->saveMessage(makeMessage(L"c", L"before", 1, textAttach(L"before"))));
    CGroup group; // the page read looks for a group of the conversation's id
    group.id = L"g0";
    ASSERT_TRUE(center->saveGroup(group, 0));
    for (int round = 0; round < 5; ++round) {
        std::promise<void> batchOpen;
        std::promise<void> writerStarted;
        std::atomic<bool> writerDone { false };
        std::thread batch([&] {
            ASSERT_TRUE(center->beginTransaction());
            for (int i = 0; i < 20; ++i) {
                const std::wstring id = L"a" + std::to_wstring(round) + L"-" + std::to_wstring(i);
                center->saveMessage(makeMessage(L"c", id, 100 + i, textAttach(id)));
            }
            batchOpen.set_value();
            writerStarted.get_future().wait();
            // Give the other thread's write every chance to slip in.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(writerDone.load());
            center->rollbackTransaction();
        });
        std::vector<std::wstring> seen;
        std::thread single([&] {
            batchOpen.get_future().wait();
            writerStarted.set_value();
            const std::wstring id = L"b" + std::to_wstring(round);
            EXPECT_TRUE(center->saveMessage(makeMessage(L"c", id, 1000 + round, textAttach(id))));
            writerDone = true;
            std::list<CMessage*> page;
            center->getMessagePage(page, L"c", SessionUser, L"", false, 100, 0);
            seen = idsOf(page);
            freeAll(page);
        });
        batch.join();
        single.join();
        // The rolled-back batch took none of B's write with it, and B never
        // saw A's rows.
        std::vector<std::wstring> expected { L"before" };
        for (int r = 0; r <= round; ++r)
            expected.push_back(L"b" + std::to_wstring(r));
        EXPECT_EQ(seen, expected) << "round " << round;
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ") + CMessageTables::chatTableName(L"c")), 6);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
