// One long text arriving in an open message view: a person's window while a
// peer pastes megabytes into a message. Everything runs on the GUI thread:
// the time is the time the window cannot answer.
//
//   View/LongText/<MB>  a text of that many megabytes arriving at the end of
//                       a view that shows ten texts: its row made, the view
//                       laid out, scrolled to it and painted; then the view
//                       scrolled to its top and back (the row out of view and
//                       into it again). worst_ms is the longest of the three
//                       stalls. View/LongText/0, a one-line text: the floor.
//
// It uses the message view and its rows only, so another build's chat
// library runs it too (LD_LIBRARY_PATH): before and after a change.
// Run offscreen:  QT_QPA_PLATFORM=offscreen ./build/bench/chat/chat_longtext_bench
#include "bench/chat/ChatBenchMain.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kShownBefore = 10;
const std::wstring kPeer = L"peer";
constexpr qint64 kStart = 1765700000000LL;

CMessage textMessage(int i, const QString& text)
{
    return receivedText(QStringLiteral("t%1").arg(i).toStdWString(), kStart + i * 1000LL, kPeer, text);
}

void View_LongText(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    QString text = QStringLiteral("一条短消息");
    if (megabytes > 0) {
        text.clear();
        text.reserve(megabytes * 1024 * 1024);
        for (int i = 0; text.size() < megabytes * 1024 * 1024; ++i)
            text += QStringLiteral("第%1段 some words and 一些文字，").arg(i);
    }
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeWindowControls controls;
        CSessionView view;
        view.resize(710, 420);
        view.show();
        CShowMessage show;
        CSession peer;
        peer.id = kPeer;
        peer.belong = SessionUser;
        show.init(&view, peer);
        for (int i = -kShownBefore; i < 0; ++i)
            show.createItem(textMessage(i, QStringLiteral("第%1条消息").arg(i)), true);
        settle(&view);
        const CMessage message = textMessage(1, text);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        show.appendScrollingSoon(message);
        settle(&view);
        double stall = timer.nsecsElapsed() / 1e6;
        for (const bool top : {true, false}) {
            timer.restart();
            if (top)
                view.scrollToTop();
            else
                view.scrollToBottom();
            settle(&view);
            stall = std::max(stall, timer.nsecsElapsed() / 1e6);
        }
        worst = std::max(worst, stall);
    }
    state.counters["worst_ms"] = worst;
}

} // namespace

BENCHMARK(View_LongText)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return runChatBenchmarks(argc, argv);
}
