// How the history operations grow with the conversation: the newest page and
// a keyword search on conversations of 10,000, 100,000 and 1,000,000
// messages, and storing 10,000 messages one by one and in batches of 100 and
// 10,000. Each data-centre operation runs beside the same statement through
// the raw sqlite3 C API, in the same run.
//
// The three conversations (1.11 million rows) are generated once into
// <temp>/velta-bench-scaling-1/ and reused by later runs; remove the folder
// to generate them again.
#include "bench/BenchAccount.h"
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

constexpr int kPage = 20;
constexpr int kInserts = 10000;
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

    Account()
    {
        root = QDir::tempPath() + QStringLiteral("/velta-bench-scaling-1");
        const QString done = root + QStringLiteral("/complete");
        if (!QFile::exists(done)) {
            QDir(root).removeRecursively();
            QDir().mkpath(root);
        }
        center = bench::openAccount(root);
        if (QFile::exists(done))
            return;
        QElapsedTimer timer;
        timer.start();
        for (int size : kSizes)
            generate(size);
        QFile marker(done);
        marker.open(QIODevice::WriteOnly);
        std::fprintf(stderr, "generated %d+%d+%d messages in %.1f s\n", kSizes[0], kSizes[1], kSizes[2],
            timer.elapsed() / 1000.0);
    }

    void generate(int size)
    {
        CUser peer;
        peer.id = peerOf(size);
        peer.name = L"Peer";
        center->saveUser(peer);
        const QString table = CMessageTables::chatTableName(peer.id);
        center->store().messages.createChatTable(table);
        sqlite3* db = center->store().db.handle();
        CDbTransaction batch(center->store().db);
        std::lock_guard<std::recursive_mutex> lock(center->store().db.mutex());
        const std::string sql = "insert into " + table.toStdString()
            + " (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) "
              "values (?,?,?,2,?,?,'',1,0,0)";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        char id[32];
        char text[160];
        for (int i = 0; i < size; ++i) {
            std::snprintf(id, sizeof id, "m%07d", i);
            const int type = i % 97 == 0 ? 10 : (i % 13 == 0 ? 3 : 2);
            if (type == 3)
                std::snprintf(text, sizeof text,
                    "{\"attachExt\":\"png\",\"attachId\":\"img%07d\",\"length\":20480,\"thumbh\":120,\"thumbw\":160}", i);
            else
                std::snprintf(text, sizeof text, "{\"txt\":\"message %d of the long conversation%s\"}", i,
                    i % 1000 == 7 ? " needle" : "");
            sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, 1600000000000LL + i * 1000LL);
            sqlite3_bind_text(st, 3, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 4, type);
            sqlite3_bind_int(st, 5, i % 2);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        batch.commit();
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
    sqlite3_reset(st);
    return rows;
}

void runRaw(benchmark::State& state, const std::string& sql, const std::vector<std::string>& texts, int limit)
{
    Account& a = account();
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
        if (page.size() != kPage)
            state.SkipWithError("short page");
        for (CMessage* m : page)
            deleteData(m);
    }
}

void Raw_Search(benchmark::State& state)
{
    const std::string t = tableOf(static_cast<int>(state.range(0)));
    runRaw(state,
        "select * from " + t + " where message LIKE ? ESCAPE '\\' or message LIKE ? ESCAPE '\\'"
                               " order by time desc, rowid desc LIMIT ?",
        {"%{\"txt\":\"%needle%\"}%", "%\"title\":\"%needle%\"%"}, 50);
}

void DataCenter_Search(benchmark::State& state)
{
    Account& a = account();
    const std::wstring peer = peerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::list<CMessage*> found;
        a.center->searchMessages(found, peer, L"needle", 50);
        if (found.empty())
            state.SkipWithError("nothing found");
        for (CMessage* m : found)
            deleteData(m);
    }
}

// ---- storing 10,000 messages, one by one or in batches of range(0) ----------------------

CMessage receivedMessage(const std::wstring& conv, int i)
{
    CMessage m;
    m.id = L"in-" + std::to_wstring(i);
    m.sourceId = conv;
    m.targetId = L"me";
    m.des = 1;
    m.belong = SessionUser;
    m.status = MessageAcked;
    m.time = 1700000000000LL + i;
    auto* text = new CMsgText;
    text->text = L"received message " + std::to_wstring(i);
    m.setAttachment(text);
    return m;
}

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
        const std::string sql = "replace into " + table.toStdString()
            + " (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) values "
              "(?,?,?,?,?,?,?,?,?,?)";
        state.ResumeTiming();
        std::lock_guard<std::recursive_mutex> lock(a.center->store().db.mutex());
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        char id[32];
        char text[96];
        for (int i = 0; i < kInserts; ++i) {
            if (batch > 1 && i % batch == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            std::snprintf(id, sizeof id, "in-%d", i);
            std::snprintf(text, sizeof text, "{\"txt\":\"received message %d\"}", i);
            sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, 1700000000000LL + i);
            sqlite3_bind_text(st, 3, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 4, 2);
            sqlite3_bind_int(st, 5, 2);
            sqlite3_bind_int(st, 6, 1);
            sqlite3_bind_text(st, 7, "", 0, SQLITE_STATIC);
            sqlite3_bind_int(st, 8, 0);
            sqlite3_bind_int(st, 9, 0);
            sqlite3_bind_int(st, 10, 0);
            sqlite3_step(st);
            sqlite3_reset(st);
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
        for (int i = 0; i < kInserts; ++i)
            messages.push_back(receivedMessage(conv, i));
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
BENCHMARK(Raw_Search)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DataCenter_Search)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Insert)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DataCenter_Insert)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    account();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
