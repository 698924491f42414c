// Building the list a message search hands to the windows: the hits (rows
// of one chat table, distinct ids) put into a CDataList.
//   Add/...     add() per hit, each compared with every earlier one, then
//               the hit freed (how the controller did it);
//   Append/...  append() per hit, the list taking the hit itself;
//   Raw/...     the pointers pushed onto a std::list, the floor.
#include "model/DataList.h"
#include "model/Message.h"

#include <benchmark/benchmark.h>

#include <list>
#include <string>

namespace {

std::list<CMessage*> makeHits(int count)
{
    std::list<CMessage*> hits;
    for (int i = 0; i < count; ++i) {
        auto* message = new CMessage;
        message->id = L"svr-" + std::to_wstring(1000000 + i);
        message->sourceName = L"a sender with a name";
        hits.push_back(message);
    }
    return hits;
}

void Add(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::list<CMessage*> hits = makeHits(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        CDataList list;
        for (CMessage* message : hits)
            list.add(message);
        for (CMessage* message : hits)
            deleteData(message);
        benchmark::DoNotOptimize(list.items.size());
    }
}

void Append(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::list<CMessage*> hits = makeHits(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        CDataList list;
        for (CMessage* message : hits)
            list.append(message);
        benchmark::DoNotOptimize(list.items.size());
    }
}

void Raw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::list<CMessage*> hits = makeHits(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        std::list<CDataBase*> list;
        for (CMessage* message : hits)
            list.push_back(message);
        benchmark::DoNotOptimize(list.size());
        for (CDataBase* item : list)
            delete item;
    }
}

} // namespace

BENCHMARK(Add)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Add)->Arg(99999)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Append)->Arg(1000)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw)->Arg(1000)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
