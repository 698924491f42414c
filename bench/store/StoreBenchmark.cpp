// The account store on a generated account database: one conversation of
// 1,000,000 messages, its newest page and the pages behind it, a burst of
// received messages, a keyword search, the recent-list save and the
// recent list's unread count read while the list is saved.
//
// Each statement is measured three ways in the same run:
//   Raw/...         the statement through the sqlite3 C API, prepared once
//                   (pages read by the column calls, and by value objects);
//   Layer/...       the same statement through CLocalDatabase / CSqlQuery;
//   DataCenter/...  the public data-centre operation (entities, JSON, names).
// Layer over Raw/values (the reads the layer makes) is the cost of our
// statement layer.
#include "bench/BenchAccount.h"
#include "bench/BenchData.h"
#include "model/Entities.h"
#include "model/store/DataCenter.h"
#include "model/store/AccountStore.h"
#include "model/store/DbTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// Times the same reads and writes at three depths on a temporary account that account() fills with
// a million messages on first use. The raw and layer versions of a read share one SQL builder, so
// they differ in how the statement is run and not in its text. Their row readers drain the result
// and return the id of the last row, which the paging benchmarks feed back as the next anchor.
// Bursts go to conversations of their own and leave the large one unchanged, while the recent-list
// benchmarks that use the account's own list share its contents from one to the next.
constexpr int kMessages = 1000000;
constexpr int kPage = 20;
constexpr int kBurst = 10000;
const std::wstring kPeer = L"bench-peer";

// The generated account, made once per run.
struct Account {
    // Declared before center so that it is destroyed after it: the account is closed first, then
    // the folder holding its database is removed.
    QTemporaryDir dir;
    std::unique_ptr<CDataCenter> center;
    QString table;
    // The same name as table, converted once because the raw statements are built as UTF-8
    // std::string.
    std::string tableUtf8;
    double generationSeconds = 0;
    // Incremented by all three burst benchmarks before they name a conversation, so no two
    // iterations in a run write to the same one.
    int burst = 0;

    Account()
    {
        center = bench::openAccount(dir.path());
        CUser peer;
        peer.id = kPeer;
        peer.name = L"Peer";
        center->saveUser(peer);
        table = CMessageTables::chatTableName(kPeer);
        tableUtf8 = table.toStdString();
        // Must come last: it needs the open account and the table name set above.
        generate();
    }

    void generate()
    {
        QElapsedTimer timer;
        timer.start();
        bench::fillConversation(*center, table, kMessages, 1600000000000LL, 1000, bench::longConversationRow);
        generationSeconds = timer.elapsed() / 1000.0;
    }
};

Account& account()
{
    static Account instance;
    return instance;
}

// The statements of the paging operations, as the data centre runs them.
std::string newestPageSql(const std::string& t)
{
    // rowid settles the order of messages with equal times, so the page is the same on each read.
    // The one parameter, :count, is number 1 for the C API.
    return "select * from " + t + " where type!=10 order by time desc, rowid desc LIMIT :count";
}

std::string olderPageSql(const std::string& t)
{
    // The pair comparison takes rows with an earlier time, or the same time and a smaller rowid.
    // If the anchor is at (500, 12), then (500, 11) and (499, 40) qualify and (500, 13) does not,
    // so messages sharing a time are neither skipped nor repeated. An unknown anchor makes the
    // subquery NULL and the page empty. For the C API, :mesSvrId is parameter 1 and :count is 2.
    return "select * from " + t + " where (time,rowid) < (select time,rowid from " + t
        + " where mesSvrId=:mesSvrId) and type!=10 order by time desc, rowid desc LIMIT :count";
}

// Reads every column of every row the way a reader does, and returns the
// id of the oldest row (the next anchor). byValue: each column through its
// value object (sqlite3_column_value, one call into the statement per
// column), as the store's row readers do; otherwise by the column calls.
std::string readRowsRaw(sqlite3_stmt* st, bool byValue = false)
{
    // Overwritten by each row, so it ends as the last one; that is the oldest because the queries
    // sort newest first. It stays empty when there are no rows, which the paging benchmarks use to
    // detect the start of the conversation.
    std::string oldest;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        for (int c = 0; c < columns; ++c) {
            if (byValue) {
                sqlite3_value* v = sqlite3_column_value(st, c);
                if (sqlite3_value_type(v) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_value_text(v));
                else
                    benchmark::DoNotOptimize(sqlite3_value_int64(v));
            } else if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            } else {
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            }
        }
        // Copied at once, because sqlite3 keeps the text valid only until the next step or reset.
        // Column 0 has to be the id and must not be NULL.
        oldest = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    // Makes the statement ready to be bound and stepped again by the caller's next iteration.
    sqlite3_reset(st);
    return oldest;
}

// The same reads through the layer: texts as views, like the raw reader.
QString readRowsLayer(CSqlQuery& q)
{
    std::string oldest;
    const int columns = q.columnCount();
    while (q.next()) {
        for (int c = 0; c < columns; ++c) {
            // The text columns are fixed by position here, where the raw reader asks each value
            // for its type. In the column list of Layer_InsertBurst, places 0, 2 and 6 are
            // mesSvrId, message and attachPath. A change to the table's column order has to be
            // followed here.
            if (c == 0 || c == 2 || c == 6)
                benchmark::DoNotOptimize(q.textView(c).data());
            else
                benchmark::DoNotOptimize(q.int64(c));
        }
        oldest = std::string(q.textView(0));
    }
    return QString::fromStdString(oldest);
}

// ---- newest page ----------------------------------------------------------------------

void Raw_NewestPage(benchmark::State& state, bool byValue)
{
    Account& a = account();
    // Taken once around the loop, so the raw figure includes no locking per page.
    std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(a.center->store().db.handle(), newestPageSql(a.tableUtf8).c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        // The limit would survive the reset, but binding it again keeps a bind inside the timed
        // work, as in the layer version.
        sqlite3_bind_int(st, 1, kPage);
        benchmark::DoNotOptimize(readRowsRaw(st, byValue));
    }
    sqlite3_finalize(st);
}

void Layer_NewestPage(benchmark::State& state)
{
    Account& a = account();
    // The SQL text is built once outside the loop. The query and statement objects are made anew
    // per iteration, so their cost is part of the result.
    const std::string sql = newestPageSql(a.tableUtf8);
    for (auto _ : state) {
        CSqlQuery q(a.center->store().db);
        CSqlStatement st(sql);
        st.bindInt("count", kPage);
        a.center->store().db.execSql(st, &q);
        benchmark::DoNotOptimize(readRowsLayer(q));
    }
}

void DataCenter_NewestPage(benchmark::State& state)
{
    Account& a = account();
    for (auto _ : state) {
        std::list<CMessage*> page;
        // The messages put into the list belong to the caller, so they are freed below, within the
        // timed part.
        a.center->getMessagePage(page, kPeer, SessionUser, L"", false, kPage, 0);
        if (page.size() != kPage)
            state.SkipWithError("short page");
        for (CMessage* m : page)
            deleteData(m);
    }
}

// ---- paging back ----------------------------------------------------------------------
// Each iteration reads the page before the previous one, from the newest
// message back through the conversation.

void Raw_OlderPage(benchmark::State& state, bool byValue)
{
    Account& a = account();
    std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(a.center->store().db.handle(), olderPageSql(a.tableUtf8).c_str(), -1, &st, nullptr);
    // The starting anchor has to be the id of a generated message. The first page read is the one
    // just behind it.
    std::string anchor = "m0999999";
    for (auto _ : state) {
        // SQLITE_TRANSIENT makes sqlite3 take its own copy, which is needed because anchor is
        // assigned a new value below while the binding is still in place.
        sqlite3_bind_text(st, 1, anchor.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, kPage);
        anchor = readRowsRaw(st, byValue);
        // An empty result means the walk has passed the oldest message, so it starts over from the
        // newest. With 1,000,000 messages and 20 to a page, that happens after at most about
        // 50,000 pages.
        if (anchor.empty())
            anchor = "m0999999";
    }
    sqlite3_finalize(st);
}

void Layer_OlderPage(benchmark::State& state)
{
    Account& a = account();
    const std::string sql = olderPageSql(a.tableUtf8);
    QString anchor = QStringLiteral("m0999999");
    for (auto _ : state) {
        CSqlQuery q(a.center->store().db);
        CSqlStatement st(sql);
        st.bindText("mesSvrId", anchor);
        st.bindInt("count", kPage);
        a.center->store().db.execSql(st, &q);
        // The id comes back as a QString because bindText takes it in that form in the next
        // iteration, so the conversion counts towards the layer's time.
        anchor = readRowsLayer(q);
        if (anchor.isEmpty())
            anchor = QStringLiteral("m0999999");
    }
}

void DataCenter_OlderPage(benchmark::State& state)
{
    Account& a = account();
    std::wstring anchor = L"m0999999";
    for (auto _ : state) {
        std::list<CMessage*> page;
        a.center->getMessagePage(page, kPeer, SessionUser, anchor, true, kPage, 0);
        // The next anchor is the front of this list, where the row readers use the last row, so
        // the walk back depends on the page being ordered oldest first. The id is copied before
        // the loop below frees the message.
        anchor = page.empty() ? std::wstring(L"m0999999") : page.front()->id;
        for (CMessage* m : page)
            deleteData(m);
    }
}

// ---- a burst of received messages, stored in one batch --------------------------------------

void Raw_InsertBurst(benchmark::State& state)
{
    Account& a = account();
    sqlite3* db = a.center->store().db.handle();
    for (auto _ : state) {
        // Creating the table and building the SQL are kept out of the time; preparing the
        // statement and the transaction are in it.
        state.PauseTiming();
        const QString conv = QStringLiteral("raw-burst-%1").arg(++a.burst);
        const QString table = CMessageTables::chatTableName(conv.toStdWString());
        a.center->store().messages.createChatTable(table);
        const std::string sql = bench::receivedRowSql(table);
        state.ResumeTiming();
        std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        for (int i = 0; i < kBurst; ++i)
            bench::stepReceivedRow(st, "burst-", i);
        // Finalized before COMMIT, since sqlite3 refuses to commit while a write statement is
        // still in progress.
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void Layer_InsertBurst(benchmark::State& state)
{
    Account& a = account();
    for (auto _ : state) {
        state.PauseTiming();
        const QString conv = QStringLiteral("layer-burst-%1").arg(++a.burst);
        const QString table = CMessageTables::chatTableName(conv.toStdWString());
        a.center->store().messages.createChatTable(table);
        // The placeholder names must match the bind calls below, which give them without the
        // colon.
        const std::string sql = "replace into " + table.toStdString()
            + " (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) values "
              "(:mesSvrId,:time,:message,:status,:type,:des,:attachPath,:isContinuity,:isLocal,:callback)";
        state.ResumeTiming();
        // Created after the clock resumes and committed before the iteration ends, so the cost of
        // the transaction is measured as in the raw version.
        CDbTransaction batch(a.center->store().db);
        char id[32];
        // Both buffers have room for the longest values: the last id, "burst-9999", takes 10
        // characters, and its JSON text takes 31.
        char text[96];
        for (int i = 0; i < kBurst; ++i) {
            // Formatting the id and text happens inside the timed loop here, whereas
            // DataCenter_InsertBurst prepares its messages while the clock is paused.
            std::snprintf(id, sizeof id, "burst-%d", i);
            std::snprintf(text, sizeof text, "{\"txt\":\"received message %d\"}", i);
            CSqlStatement st(sql);
            st.bindText("mesSvrId", std::string(id));
            st.bindInt64("time", 1700000000000LL + i);
            st.bindText("message", std::string(text));
            st.bindInt("status", 2);
            st.bindInt("type", 2);
            st.bindInt("des", 1);
            st.bindText("attachPath", std::string());
            st.bindInt("isContinuity", 0);
            st.bindInt("isLocal", 0);
            st.bindInt("callback", 0);
            a.center->store().db.execSql(st);
        }
        batch.commit();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void DataCenter_InsertBurst(benchmark::State& state)
{
    Account& a = account();
    for (auto _ : state) {
        state.PauseTiming();
        const std::wstring conv = L"center-burst-" + std::to_wstring(++a.burst);
        // Built before the clock resumes, so the loop below measures saving finished entities
        // inside one transaction.
        std::vector<CMessage> messages;
        messages.reserve(kBurst);
        for (int i = 0; i < kBurst; ++i)
            messages.push_back(bench::receivedMessage(conv, i, L"burst-"));
        state.ResumeTiming();
        a.center->beginTransaction();
        for (const CMessage& m : messages)
            a.center->saveMessage(m);
        a.center->commitTransaction();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

// ---- keyword search -------------------------------------------------------------------------

std::string searchSql(const std::string& t)
{
    // The parameters are numbered in order of appearance for the C API: :text is 1, :title is 2
    // and :limit is 3.
    return "select * from " + t + " where message LIKE :text ESCAPE '\\' or message LIKE :title ESCAPE '\\'"
                                  " order by time desc, rowid desc LIMIT :limit";
}

void Raw_Search(benchmark::State& state, const char* keyword)
{
    Account& a = account();
    std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(a.center->store().db.handle(), searchSql(a.tableUtf8).c_str(), -1, &st, nullptr);
    // For "needle" this gives %{"txt":"%needle%"}%, which matches a stored {"txt":"a needle
    // here"}. The keyword is inserted as it is, so one containing % or _ would act as a wildcard.
    const std::string text = std::string("%{\"txt\":\"%") + keyword + "%\"}%";
    const std::string title = std::string("%\"title\":\"%") + keyword + "%\"%";
    for (auto _ : state) {
        // SQLITE_STATIC avoids a copy and is valid here because both pattern strings outlive the
        // loop and do not change.
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, 50);
        benchmark::DoNotOptimize(readRowsRaw(st));
    }
    sqlite3_finalize(st);
}

void Layer_Search(benchmark::State& state, const char* keyword)
{
    Account& a = account();
    const std::string sql = searchSql(a.tableUtf8);
    // The same two patterns as in Raw_Search, made once before the loop so that building them is
    // not measured.
    const QString text = QStringLiteral("%{\"txt\":\"%") + QLatin1String(keyword) + QStringLiteral("%\"}%");
    const QString title = QStringLiteral("%\"title\":\"%") + QLatin1String(keyword) + QStringLiteral("%\"%");
    for (auto _ : state) {
        CSqlQuery q(a.center->store().db);
        CSqlStatement st(sql);
        st.bindText("text", text);
        st.bindText("title", title);
        st.bindInt("limit", 50);
        a.center->store().db.execSql(st, &q);
        benchmark::DoNotOptimize(readRowsLayer(q));
    }
}

void DataCenter_Search(benchmark::State& state, const wchar_t* keyword)
{
    Account& a = account();
    for (auto _ : state) {
        std::list<CMessage*> found;
        // Takes the bare keyword, not a LIKE pattern, with the same limit of 50 as the other two
        // versions.
        a.center->searchMessages(found, kPeer, keyword, 50);
        for (CMessage* m : found)
            deleteData(m);
    }
}

// ---- recent-list save -------------------------------------------------------------------------

void fillRecentList(CRecentSessionList& list)
{
    // Gives ids conversation-0 to conversation-98, so the conversation-50 used by the setUnread
    // calls exists. The unread counts cycle through 0 to 4: 19 full cycles add 190 and the last
    // four entries add 6, for a total of 196.
    for (int i = 0; i < 99; ++i) {
        CSession s;
        s.id = L"conversation-" + std::to_wstring(i);
        s.name = L"会话 " + std::to_wstring(i);
        s.desc = L"the last message of conversation " + std::to_wstring(i);
        s.time = 1700000000000LL + i;
        s.unread = i % 5;
        list.addSession(s);
    }
}

void Raw_RecentSave(benchmark::State& state)
{
    Account& a = account();
    // A separate list, used just to produce a JSON text of realistic size; the account's own list
    // is not touched.
    CRecentSessionList list(nullptr);
    fillRecentList(list);
    const std::string json = QString::fromStdWString(list.storedText()).toStdString();
    a.center->writeSessions(QStringLiteral("{}"));
    sqlite3* db = a.center->store().db.handle();
    std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "replace into Sessions (_id,_content) values ('785182',?)", -1, &st, nullptr);
    // No BEGIN is issued, so each step is a transaction of its own and its commit is part of the
    // time. The same _id is written on each pass.
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, json.c_str(), static_cast<int>(json.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

void Layer_RecentSave(benchmark::State& state)
{
    Account& a = account();
    CRecentSessionList list(nullptr);
    fillRecentList(list);
    // The text is made once before the loop, so this measures the write alone, while
    // DataCenter_RecentSave also pays for producing the text.
    const QString json = QString::fromStdWString(list.storedText());
    for (auto _ : state)
        a.center->writeSessions(json);
}

void DataCenter_RecentSave(benchmark::State& state)
{
    // What every change of the list costs: the JSON text of 99 entries and
    // the row write, as the list's own operations do it.
    Account& a = account();
    CRecentSessionList& list = a.center->recentSessions();
    fillRecentList(list);
    CSession out;
    // Counts the calls so that the unread value differs from the previous one each time: 1, 2, up
    // to 6, then 0 and 1 again. A repeated value could let a save be skipped as no change.
    int n = 0;
    for (auto _ : state)
        list.setUnread(L"conversation-50", ++n % 7, out);
}

// What the window's unread count (read once per tick) costs while another
// thread changes the list, every change written through the account
// database as the list's own operations write it: the mean read, and the
// longest one as "longest_us". Raw_RecentUnread is the same read with no
// writer.
void recentUnread(benchmark::State& state, bool saving)
{
    Account& a = account();
    CRecentSessionList& list = a.center->recentSessions();
    // The list belongs to the account and may already have been filled by DataCenter_RecentSave,
    // which is registered earlier. When this benchmark is run alone it is still empty.
    if (list.size() == 0)
        fillRecentList(list);
    std::atomic<bool> stop{false};
    // Serves both as the source of the changing unread value and as the number of saves reported
    // at the end.
    std::atomic<int> saves{0};
    std::thread writer;
    if (saving) {
        writer = std::thread([&] {
            CSession out;
            while (!stop.load()) {
                list.setUnread(L"conversation-50", saves.fetch_add(1) % 7, out);
            }
        });
        // Delays the measurement until the writer is busy, so that thread start-up does not count
        // as time without saving. The counter goes up before the save it belongs to, so at 10 at
        // least nine saves have finished.
        while (saves.load() < 10)
            std::this_thread::yield();
    }
    // Each read is also timed on its own, because the benchmark's mean would hide a single read
    // that waited for the writer. The two clock calls are included in that mean.
    std::int64_t longestNs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(list.unreadTotal());
        const std::int64_t ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        longestNs = std::max(longestNs, ns);
    }
    // The writer uses stop, saves and list by reference, so it has to be stopped and joined before
    // this function returns. Destroying a thread that is still joinable would also end the
    // program. Without saving, no thread was started and the join is skipped.
    stop.store(true);
    if (writer.joinable())
        writer.join();
    // Nanoseconds to microseconds: 2500 becomes 2.5.
    state.counters["longest_us"] = static_cast<double>(longestNs) / 1000.0;
    // Read after the join, so the number is final. It is 0 when there was no writer.
    state.counters["saves"] = saves.load();
}

void Raw_RecentUnread(benchmark::State& state)
{
    recentUnread(state, false);
}

void DataCenter_RecentUnreadWhileSaving(benchmark::State& state)
{
    recentUnread(state, true);
}

} // namespace

// The tag becomes part of the benchmark's name and the last argument is byValue, so "columns" and
// "values" are the same statement read in the two ways.
BENCHMARK_CAPTURE(Raw_NewestPage, columns, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Raw_NewestPage, values, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layer_NewestPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(DataCenter_NewestPage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Raw_OlderPage, columns, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Raw_OlderPage, values, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layer_OlderPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(DataCenter_OlderPage)->Unit(benchmark::kMicrosecond);
// Five iterations write 50,000 rows per benchmark. The fixed count keeps the three versions
// comparable and bounds how much the database grows.
BENCHMARK(Raw_InsertBurst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Layer_InsertBurst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DataCenter_InsertBurst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Raw_Search, present, "needle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Layer_Search, present, "needle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DataCenter_Search, present, L"needle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Raw_Search, absent, "haystack")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Layer_Search, absent, "haystack")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DataCenter_Search, absent, L"haystack")->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_RecentSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layer_RecentSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(DataCenter_RecentSave)->Unit(benchmark::kMicrosecond);
// At least a second of reads gives both unread benchmarks many samples, and the one with a writer
// time to meet many saves, which the longest read depends on.
BENCHMARK(Raw_RecentUnread)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(DataCenter_RecentUnreadWhileSaving)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "generating %d messages...\n", kMessages);
    // The account is generated while this call's argument is evaluated, which is why the line
    // before it is printed separately. It also keeps generation out of the first benchmark's time.
    std::fprintf(stderr, "generated in %.2f s\n", account().generationSeconds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
