// How long a window waits for a notification a worker posts on the UI
// notification bus: from the worker's notify to the window's notify on the
// GUI thread. The first record after a quiet spell (the bus idle for longer
// than its interval, as when a search answer comes) beside, in the same run,
// the raw hop the bus cannot beat: a bare queued call from a worker to the
// GUI thread. Then a record posted right after a delivered one, which waits
// for the bus's next tick with the rest of its burst. Part of network_bench:
//   ./build/bench/network/network_bench --benchmark_filter='Record|Queued'

#include "network/UIObserverManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class Window : public CUIObservable
{
public:
    void notify(int, int, const std::wstring&, const std::wstring&, CDataBase*) override
    {
        reached = Clock::now();
        ++count;
    }
    Clock::time_point reached;
    int count = 0;
};

// Runs the GUI thread's loop until the condition holds.
template <typename Done>
void runUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Longer than the bus's interval, with nothing posted.
void quietSpell()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(CUIObserverManager::kIntervalMs * 3 / 2));
    QCoreApplication::processEvents();
}

void BM_FirstRecordAfterAQuietSpell(benchmark::State& state)
{
    CUIObserverManager bus;
    Window window;
    for (auto _ : state) {
        quietSpell();
        const int before = window.count;
        Clock::time_point posted;
        std::thread worker([&] {
            posted = Clock::now();
            bus.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"t", L"", nullptr);
        });
        runUntil([&] { return window.count != before; });
        worker.join();
        state.SetIterationTime(std::chrono::duration<double>(window.reached - posted).count());
    }
}

void BM_RecordRightAfterADeliveredOne(benchmark::State& state)
{
    CUIObserverManager bus;
    Window window;
    for (auto _ : state) {
        quietSpell();
        bus.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"t", L"", nullptr);
        runUntil([&] { return window.count % 2 == 1; });
        Clock::time_point posted;
        std::thread worker([&] {
            posted = Clock::now();
            bus.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"t", L"", nullptr);
        });
        runUntil([&] { return window.count % 2 == 0; });
        worker.join();
        state.SetIterationTime(std::chrono::duration<double>(window.reached - posted).count());
    }
}

void BM_BareQueuedCallBaseline(benchmark::State& state)
{
    QObject receiver;
    for (auto _ : state) {
        quietSpell();
        std::atomic<bool> done{false};
        Clock::time_point posted;
        Clock::time_point reached;
        std::thread worker([&] {
            posted = Clock::now();
            QMetaObject::invokeMethod(&receiver, [&] {
                reached = Clock::now();
                done = true;
            }, Qt::QueuedConnection);
        });
        runUntil([&] { return done.load(); });
        worker.join();
        state.SetIterationTime(std::chrono::duration<double>(reached - posted).count());
    }
}

} // namespace

BENCHMARK(BM_FirstRecordAfterAQuietSpell)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_BareQueuedCallBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_RecordRightAfterADeliveredOne)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
