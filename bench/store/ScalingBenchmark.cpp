// How the history operations grow with the conversation: the newest page and
// a keyword search on conversations of 10,000, 100,000 and 1,000,000
// messages (a word that is there, whose 50 newest hits end the scan early,
// and a word that is nowhere, which reads the whole conversation), and storing 10,000 messages one by one and in batches of 100 and
// 10,000. Each data-centre operation runs beside the same statement through
// the raw sqlite3 C API, in the same run.
//
// The three conversations (1.11 million rows) are generated once into
// <temp>/velta-bench-scaling-1/ and reused by later runs; remove the folder
// to generate them again.
#include "bench/BenchAccount.h"
#include "bench/BenchData.h"
#include "model/Entities.h"
#include "model/store/AccountStore.h"
#include "model/store/DataCenter.h"
#include "model/store/DbTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares growing conversations read and written through the data centre and through sqlite3, all
// on one Account that account() builds on first use. The read benchmarks take a conversation size
// from range(0) and turn it into a peer id and a table name, so they find rows just for sizes that
// were generated. The insert benchmarks take a batch size instead and write to conversations
// numbered by a counter kept in the Account. The raw reads go through runRaw, which prepares once,
// then binds and drains the statement per iteration.
constexpr int kPage = 20;
constexpr int kInserts = 10000;
// The Arg values registered at the end of the file have to come from this list, since a size that
// is not here gets no conversation. The constructor's report also indexes three entries.
const int kSizes[] = {10000, 100000, 1000000};

std::wstring peerOf(int size)
{
    return L"scale-" + std::to_wstring(size);
}

struct Account {
    QString root;
    std::unique_ptr<CDataCenter> center;
    std::unique_ptr<QTemporaryDir> scratch; // the inserts' conversations
    int inserts = 0;

    // The folder counts as usable when its "complete" marker exists. Without the marker, whatever
    // an interrupted run left behind is deleted before the account is opened, because the database
    // lives inside that folder.
    Account()
    {
        root = QDir::tempPath() + QStringLiteral("/velta-bench-scaling-1");
        const QString done = root + QStringLiteral("/complete");
        if (!QFile::exists(done)) {
            QDir(root).removeRecursively();
            QDir().mkpath(root);
        }
        center = bench::openAccount(root);
        // Nothing above creates the marker, so this test gives the same answer as the first: if it
        // is there, the conversations are on disk and generation is skipped.
        if (QFile::exists(done))
            return;
        QElapsedTimer timer;
        timer.start();
        for (int size : kSizes)
            generate(size);
        // Opening for writing creates an empty file, and its existence is all that is tested. It
        // has to come after the loop, or a run stopped halfway would be taken for a finished one.
        QFile marker(done);
        marker.open(QIODevice::WriteOnly);
        std::fprintf(stderr, "generated %d+%d+%d messages in %.1f s\n", kSizes[0], kSizes[1], kSizes[2],
            timer.elapsed() / 1000.0);
    }

    // The saved user and the chat table both derive from peerOf(size), so a benchmark can find the
    // conversation again from the size alone: 10000 gives the peer "scale-10000".
    void generate(int size)
    {
        CUser peer;
        peer.id = peerOf(size);
        peer.name = L"Peer";
        center->saveUser(peer);
        bench::fillConversation(*center, CMessageTables::chatTableName(peer.id), size, 1600000000000LL, 1000,
                                bench::longConversationRow);
    }
};

Account& account()
{
    static Account instance;
    return instance;
}

std::string tableOf(int size)
{
    return CMessageTables::chatTableName(peerOf(size)).toStdString();
}

// Reads every column of every row, as a reader would.
int readRowsRaw(sqlite3_stmt* st)
{
    // A column that is not text, NULL included, is read as an integer; sqlite3 returns 0 for NULL.
    // The loop stops on the end of the rows and on an error alike.
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
        }
        ++rows;
    }
    // A statement that has been stepped must be reset before sqlite3 accepts new bindings, and
    // runRaw binds again in its next iteration.
    sqlite3_reset(st);
    return rows;
}

// The SQL needs one placeholder per text, in order, followed by one for the limit. With the two
// search patterns the limit is parameter 3; with no texts it is parameter 1.
void runRaw(benchmark::State& state, const std::string& sql, const std::vector<std::string>& texts, int limit)
{
    Account& a = account();
    // Held for the whole run, so the timed loop contains no locking.
    std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(a.center->store().db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError("prepare failed");
        return;
    }
    for (auto _ : state) {
        int at = 1;
        for (const std::string& text : texts)
            sqlite3_bind_text(st, at++, text.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(st, at, limit);
        benchmark::DoNotOptimize(readRowsRaw(st));
    }
    sqlite3_finalize(st);
}

void Raw_NewestPage(benchmark::State& state)
{
    const std::string t = tableOf(static_cast<int>(state.range(0)));
    runRaw(state, "select * from " + t + " where type!=10 order by time desc, rowid desc LIMIT ?", {}, kPage);
}

void DataCenter_NewestPage(benchmark::State& state)
{
    Account& a = account();
    const std::wstring peer = peerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::list<CMessage*> page;
        a.center->getMessagePage(page, peer, SessionUser, L"", false, kPage, 0);
        // The smallest conversation has 10,000 messages, so a page of fewer than 20 means the read
        // went wrong and its time would mean nothing.
        if (page.size() != kPage)
            state.SkipWithError("short page");
        for (CMessage* m : page)
            deleteData(m);
    }
}

// A word no message holds.
const char kAbsent[] = "zzqxabsent";

void Raw_Search(benchmark::State& state, const std::string& word)
{
    const std::string t = tableOf(static_cast<int>(state.range(0)));
    // For "needle" the patterns become %{"txt":"%needle%"}% and %"title":"%needle%"%. The word
    // goes in unescaped, which works because neither search word contains %, _ or a backslash.
    runRaw(state,
        "select * from " + t + " where message LIKE ? ESCAPE '\\' or message LIKE ? ESCAPE '\\'"
                               " order by time desc, rowid desc LIMIT ?",
        {"%{\"txt\":\"%" + word + "%\"}%", "%\"title\":\"%" + word + "%\"%"}, 50);
}

void DataCenter_Search(benchmark::State& state, const std::string& word)
{
    Account& a = account();
    const std::wstring peer = peerOf(static_cast<int>(state.range(0)));
    // word is a std::string, so this compares the characters, not the pointers.
    const bool present = word != kAbsent;
    for (auto _ : state) {
        std::list<CMessage*> found;
        // Widening char by char is correct for ASCII words, which both search words are.
        a.center->searchMessages(found, peer, std::wstring(word.begin(), word.end()), 50);
        // True in both bad cases: an empty result for the present word, and a non-empty one for
        // the absent word.
        if (found.empty() == present)
            state.SkipWithError(present ? "nothing found" : "an absent word was found");
        for (CMessage* m : found)
            deleteData(m);
    }
}

// ---- storing 10,000 messages, one by one or in batches of range(0) ----------------------

void Raw_Insert(benchmark::State& state)
{
    Account& a = account();
    const int batch = static_cast<int>(state.range(0));
    sqlite3* db = a.center->store().db.handle();
    for (auto _ : state) {
        state.PauseTiming();
        const std::wstring conv = L"raw-insert-" + std::to_wstring(++a.inserts);
        const QString table = CMessageTables::chatTableName(conv);
        a.center->store().messages.createChatTable(table);
        const std::string sql = bench::receivedRowSql(table);
        state.ResumeTiming();
        std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // With a batch of 1 no transaction is opened and each row commits by itself. With 100,
        // BEGIN comes at 0, 100, 200 and COMMIT at 99, 199, 299, which makes 100 transactions. The
        // test for the last index closes a short final batch: with 3000, the fourth begins at 9000
        // and commits at 9999.
        for (int i = 0; i < kInserts; ++i) {
            if (batch > 1 && i % batch == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            bench::stepReceivedRow(st, "in-", i);
            if (batch > 1 && (i % batch == batch - 1 || i == kInserts - 1))
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(st);
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

void DataCenter_Insert(benchmark::State& state)
{
    Account& a = account();
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::wstring conv = L"center-insert-" + std::to_wstring(++a.inserts);
        std::vector<CMessage> messages;
        messages.reserve(kInserts);
        // The entities are built while the clock is paused, so the time covers saving and
        // transactions but not making the messages.
        for (int i = 0; i < kInserts; ++i)
            messages.push_back(bench::receivedMessage(conv, i, L"in-"));
        state.ResumeTiming();
        for (int i = 0; i < kInserts; ++i) {
            if (batch > 1 && i % batch == 0)
                a.center->beginTransaction();
            a.center->saveMessage(messages[static_cast<size_t>(i)]);
            if (batch > 1 && (i % batch == batch - 1 || i == kInserts - 1))
                a.center->commitTransaction();
        }
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

} // namespace

BENCHMARK(Raw_NewestPage)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DataCenter_NewestPage)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Raw_Search, present, std::string("needle"))->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DataCenter_Search, present, std::string("needle"))->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Raw_Search, absent, std::string(kAbsent))->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DataCenter_Search, absent, std::string(kAbsent))->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Fixing the count at 3 bounds the rows written to 30,000 per batch size, instead of letting the
// library repeat the insert until its minimum time is reached.
BENCHMARK(Raw_Insert)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DataCenter_Insert)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Tested before account() is called, so a mistyped option ends the program without waiting for
    // generation.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    account();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
