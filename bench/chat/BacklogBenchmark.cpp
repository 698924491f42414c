// A backlog handed to an open chat window: a person whose client was off
// for a day starts it with the conversation open, and the pull after login
// brings 1,500 texts. Everything below runs on the GUI thread, which is the
// time the window cannot answer.
//
//   Window/BacklogPulled  the open window (the newest page of the store shown,
//                         as its first show leaves it) is handed the pulled
//                         list through the UI notification bus: the bus's
//                         delivery, the window's handling, the layout and
//                         the first paint. One stall; worst_ms is the longest.
//   Window/BacklogPushed  the same texts pushed one by one while the window is
//                         open, as the bus delivers them: 100 records a tick
//                         (a burst); the time of a tick, worst_ms the longest.
//   PlainList/Backlog     raw baseline: the same 1,500 texts added to a plain
//                         QListWidget that shows ten already, scrolled to the
//                         end, laid out and painted.
//
// Run offscreen:  QT_QPA_PLATFORM=offscreen ./build/bench/chat/chat_backlog_bench
#include "bench/chat/ChatBenchMain.h"
#include "model/DataList.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatUi.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kBacklog = 1500;
constexpr int kShownBefore = 10;
constexpr int kPushTick = 100;
const std::wstring kPeer = L"peer";
constexpr qint64 kStart = 1765700000000LL;

QString backlogText(int i)
{
    return QStringLiteral("backlog-%1 第%2条消息").arg(i, 4, 10, QLatin1Char('0')).arg(i);
}

// The i-th text of the conversation, from the peer, a second apart (a burst).
CMessage backlogMessage(int i)
{
    return receivedText(QStringLiteral("b%1").arg(i, 6, 10, QLatin1Char('0')).toStdWString(), kStart + i * 1000LL,
        kPeer, backlogText(i));
}

// Messages [from, to) as the bus carries them.
std::unique_ptr<CDataList> messages(int from, int to)
{
    auto list = std::make_unique<CDataList>();
    for (int i = from; i < to; ++i) {
        CMessage m = backlogMessage(i);
        list->add(&m);
    }
    return list;
}

// A chat window that is open on the conversation and reads it: active, its
// editor focused (every arrival counts as read at once).
class OpenWin : public CSessionWin
{
public:
    using CSessionWin::CSessionWin;
    bool isActiveAndVisible() const override { return true; }
    bool isEditFocused() const override { return true; }
};

struct Scene {
    FakeWindowControls controls;
    CUIObserverManager bus;
    std::unique_ptr<OpenWin> win;

    Scene()
    {
        CSession peer;
        peer.id = kPeer;
        peer.name = L"张三";
        peer.belong = SessionUser;
        controls.chatFake.sessions = {peer};
        win = std::make_unique<OpenWin>(QString::fromStdWString(kPeer));
        win->resize(710, 600);
        win->show();
        // The first show asked for the newest page; the store had the ten
        // before the backlog.
        post(UiNotifyModule::HistoryPage, *messages(-kShownBefore, 0));
        bus.deliver();
        settle(win.get());
    }
    ~Scene()
    {
        win.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void post(int module, const CDataBase& payload)
    {
        bus.notify(module, UiNotifyResult::Succeeded, kPeer, std::wstring(), &payload);
    }
};

void Window_BacklogPulled(benchmark::State& state)
{
    double worst = 0;
    int rows = 0;
    const auto pulled = messages(0, kBacklog);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        // Posted by the dispatcher thread, outside the GUI thread's time.
        scene->post(UiNotifyModule::LastContactsLoaded, *pulled);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        scene->bus.deliver();
        settle(scene->win.get());
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        rows = scene->win->messageView()->count();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["rows"] = rows;
}

void Window_BacklogPushed(benchmark::State& state)
{
    double worst = 0;
    double total = 0;
    int ticks = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int from = 0; from < kBacklog; from += kPushTick) {
            state.PauseTiming();
            for (int i = from; i < std::min(kBacklog, from + kPushTick); ++i) {
                const CMessage m = backlogMessage(i);
                scene->bus.notify(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, kPeer,
                                  std::wstring(), &m);
            }
            state.ResumeTiming();
            QElapsedTimer timer;
            timer.start();
            scene->bus.deliver();
            settle(scene->win.get());
            const double ms = timer.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            ++ticks;
        }
        state.PauseTiming();
        rows = scene->win->messageView()->count();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["tick_ms"] = ticks ? total / ticks : 0;
    state.counters["worst_ms"] = worst;
    state.counters["rows"] = rows;
}

void PlainList_Backlog(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<QListWidget>();
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->resize(710, 420);
        list->show();
        for (int i = -kShownBefore; i < 0; ++i)
            list->addItem(backlogText(i));
        list->scrollToBottom();
        settle(list.get());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kBacklog; ++i)
            list->addItem(backlogText(i));
        list->scrollToBottom();
        settle(list.get());
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}

} // namespace

BENCHMARK(PlainList_Backlog)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Window_BacklogPulled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Window_BacklogPushed)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return runChatBenchmarks(argc, argv);
}
