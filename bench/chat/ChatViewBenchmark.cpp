// The message view on a generated account: one conversation of 10,000 stored
// messages (texts with faces and links, pictures, files, nudges).
//
//   Read/...       the page read alone (the data centre's page call);
//                  .../AfterRelease the same with the store's page cache
//                  let go just before each read;
//   PlainList/...  the page read plus a plain QListWidget of its texts,
//                  painted: the floor for showing a page at all (older
//                  pages go in at the top with the position kept);
//   View/...       the message view: rows built by kind, time rows, bubbles,
//                  faces, laid out and painted.
//   Avatar/...     a page of 20 avatar buttons made, shown and painted; the
//                  same with a style sheet set on each button (how avatar
//                  buttons used to be made) beside it.
//   View/ScrollUp  scrolling up through pages already read in, a step at a
//                  time: rows are built as they come into view.
// Goals: View/OpenNewest <= 50 ms, View/OlderPage <= 16 ms per page.
//
// Run offscreen:  QT_QPA_PLATFORM=offscreen ./build/bench/chat/chat_view_bench
#include "bench/BenchAccount.h"
#include "bench/BenchData.h"
#include "bench/chat/ChatBenchMain.h"
#include "model/Entities.h"
#include "model/store/AccountStore.h"
#include "model/store/DataCenter.h"
#include "model/store/DbTransaction.h"
#include "tests/support/FakeChatControl.h"
#include "ui/chat/ChatRowControl.h"
#include "ui/chat/ChatUi.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/SessionPager.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "foundation/gui/ImageLoader.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidgetManager.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr int kPage = CSessionPager::PageSize;
const std::wstring kPeer = L"bench-peer";

// A row of the conversation: texts with faces and links, a picture every
// 17th, a file every 29th, a nudge every 53rd.
int conversationRow(int i, char* text, std::size_t size)
{
    int type = 2;
    if (i % 17 == 0) {
        type = 3;
        std::snprintf(text, size,
                      "{\"attachExt\":\"png\",\"attachId\":\"img%07d\",\"length\":20480,\"thumbh\":120,"
                      "\"thumbw\":160}",
                      i);
    } else if (i % 29 == 0) {
        type = 6;
        std::snprintf(text, size,
                      "{\"attachExt\":\"pdf\",\"attachId\":\"f%07d\",\"length\":204800,\"txt\":\"报告%d.pdf\"}",
                      i, i);
    } else if (i % 53 == 0) {
        type = 9;
        std::snprintf(text, size, "{\"txt\":\"\"}");
    } else {
        std::snprintf(text, size, "{\"txt\":\"第%d条消息[微笑]，详见 www.example.com/p/%d 谢谢%s\"}", i,
                      i, i % 5 == 0 ? "[强][OK] 一段更长一些的文字，让这个气泡换到第二行去看看效果" : "");
    }
    return type;
}

struct Account {
    QTemporaryDir dir;
    std::unique_ptr<CDataCenter> center;

    Account()
    {
        center = bench::openAccount(dir.path());
        center->store().groups.createGroupsTable();
        bench::fillConversation(*center, CMessageTables::chatTableName(kPeer), kMessages, 1765000000000LL, 90000,
                                conversationRow);
    }
};

Account& account()
{
    static Account instance;
    return instance;
}

// The window-facing reads the view uses, answered by the data centre.
class StoreChat : public FakeChatControl, public IChatRowControl
{
public:
    bool getMessagePage(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
                        const std::wstring& key, PageDirection direction, int count, MsgType filter) override
    {
        std::list<CMessage*> read;
        const bool found = account().center->getMessagePage(read, conversationId, kind, key,
                                                            direction == PageDirection::Older, count, filter);
        for (CMessage* m : read)
            out.emplace_back(m);
        return found;
    }
    QString currentUserId() const override { return QStringLiteral("me"); }
    bool getMessage(CMessage&, const QString&, const QString&, int) override { return false; }
    bool deleteMessage(const QString&, const QString&) override { return false; }
    int transferState(const QString&) override { return TransferNone; }
};

// A chat-window-sized page holding the view.
struct Window {
    QWidget page;
    CSessionView* view = nullptr;
    StoreChat chat;
    CShowMessage show{&chat};
    std::unique_ptr<CSessionPager> pager;

    Window()
    {
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        // Styled as the chat window styles itself and its view: every row
        // then lives under style sheets, as it does in the window.
        page.setObjectName(QStringLiteral("page"));
        page.setStyleSheet(QStringLiteral("QWidget#page { background: #ffffffff; }"));
        view = new CSessionView(&page);
        view->setStyleSheet(QStringLiteral("QListWidget { background: #fff5f5f5; border: none; }"));
        layout->addWidget(view);
        page.resize(710, 420);
        page.show();
        CSession session;
        session.id = kPeer;
        session.belong = SessionUser;
        show.init(view, session);
        pager = std::make_unique<CSessionPager>(&show, &chat);
    }
};

// Reads one page of the conversation (the newest, or the one above
// anchor) and frees it; returns the id of its oldest message.
std::wstring readPageAndFree(const std::wstring& anchor, bool above)
{
    std::list<CMessage*> page;
    account().center->getMessagePage(page, kPeer, SessionUser, anchor, above, kPage, 0);
    benchmark::DoNotOptimize(page.size());
    std::wstring oldest = page.empty() ? std::wstring() : page.front()->id;
    for (CMessage* m : page)
        delete m;
    return oldest;
}

void Read_NewestPage(benchmark::State& state)
{
    account();
    for (auto _ : state) {
        readPageAndFree(std::wstring(), false);
    }
}

void PlainList_NewestPage(benchmark::State& state)
{
    account();
    for (auto _ : state) {
        QListWidget list;
        list.resize(710, 420);
        list.show();
        std::list<CMessage*> page;
        account().center->getMessagePage(page, kPeer, SessionUser, L"", false, kPage, 0);
        for (CMessage* m : page) {
            list.addItem(QString::fromStdWString(m->attachment ? m->attachment->text : std::wstring()));
            delete m;
        }
        list.scrollToBottom();
        settle(&list);
    }
}

void View_OpenNewest(benchmark::State& state)
{
    account();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Window window;
        window.pager->showNewestPage();
        settle(&window.page);
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        window.page.hide();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}

void View_OlderPage(benchmark::State& state)
{
    account();
    Window window;
    window.pager->showNewestPage();
    settle(&window.page);
    double worst = 0;
    double topWorst = 0;
    double topTotal = 0;
    int pages = 0;
    for (auto _ : state) {
        // The person goes to the top of the view and asks for more there
        // (the see-more row, or the wheel there). Both are in the clock: the
        // jump to the top builds the rows of the page read last, which come
        // into view only then, and that is part of showing a page. The jump
        // alone is reported beside it (top_ms).
        QElapsedTimer timer;
        timer.start();
        window.view->verticalScrollBar()->setValue(0);
        settle(&window.page);
        const double topMs = timer.nsecsElapsed() / 1e6;
        topWorst = std::max(topWorst, topMs);
        topTotal += topMs;
        const int added = window.pager->onSeeMore();
        settle(&window.page);
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(added);
        ++pages;
    }
    state.counters["worst_ms"] = worst;
    state.counters["rows"] = window.view->count();
    state.counters["top_ms"] = pages ? topTotal / pages : 0;
    state.counters["top_worst_ms"] = topWorst;
}

// Scrolling up through a conversation already read in (the newest page and
// ten older ones), two wheel notches (120 px) a step, each step laid out and
// painted: the rows that come into view are placed, and built if they never
// were.
void View_ScrollUp(benchmark::State& state)
{
    account();
    Window window;
    window.pager->showNewestPage();
    settle(&window.page);
    for (int i = 0; i < 10; ++i) {
        window.view->verticalScrollBar()->setValue(0);
        settle(&window.page);
        window.pager->onSeeMore();
        settle(&window.page);
    }
    QScrollBar* bar = window.view->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle(&window.page);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() - 120);
        settle(&window.page);
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
    }
    state.counters["worst_ms"] = worst;
    state.counters["left_px"] = bar->value();
}

// The floor for an older page: its texts put in at the top of a plain list
// that already holds the newest page, the kept position restored, painted.
void PlainList_OlderPage(benchmark::State& state)
{
    account();
    QListWidget list;
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.resize(710, 420);
    list.show();
    std::wstring anchor;
    auto addPage = [&](bool atTop) {
        std::list<CMessage*> page;
        account().center->getMessagePage(page, kPeer, SessionUser, anchor, atTop, kPage, 0);
        if (!page.empty())
            anchor = page.front()->id;
        for (auto it = page.rbegin(); it != page.rend(); ++it) {
            const CMessage* m = *it;
            list.insertItem(atTop ? 0 : list.count(),
                            QString::fromStdWString(m->attachment ? m->attachment->text : std::wstring()));
        }
        for (CMessage* m : page)
            delete m;
    };
    addPage(false);
    list.scrollToBottom();
    settle(&list);
    for (auto _ : state) {
        // As the view: to the top first, then the page goes in.
        list.verticalScrollBar()->setValue(0);
        settle(&list);
        const int before = list.verticalScrollBar()->maximum();
        addPage(true);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() - before);
        settle(&list);
    }
    state.counters["rows"] = list.count();
}

void Read_OlderPage(benchmark::State& state)
{
    account();
    std::wstring anchor;
    for (auto _ : state) {
        anchor = readPageAndFree(anchor, true);
    }
}

// The same reads right after the store has let go of its page cache (as it
// does once a burst is stored and quiet): every page the read needs comes
// from the file again (the system's file cache). The release itself is not
// timed. Beside Read_NewestPage / Read_OlderPage, the reads from a warm cache.
void Read_NewestPageAfterRelease(benchmark::State& state)
{
    account();
    for (auto _ : state) {
        state.PauseTiming();
        account().center->releaseStoreCache();
        state.ResumeTiming();
        readPageAndFree(std::wstring(), false);
    }
}

void Read_OlderPageAfterRelease(benchmark::State& state)
{
    account();
    std::wstring anchor;
    for (auto _ : state) {
        state.PauseTiming();
        account().center->releaseStoreCache();
        state.ResumeTiming();
        anchor = readPageAndFree(anchor, true);
    }
}

} // namespace

// A page of avatar buttons as the rows of the message view make them.
void avatarPage(benchmark::State& state, bool styleSheetEach)
{
    // The picture is made once: the buttons' own cost is measured.
    const QImage picture = CImageLoader().loadMaskedImage(
        CSkinManager::instance()->userHeadPath(), CHeadWidgetManager::kMaskPath, QSize(40, 40), false);
    for (auto _ : state) {
        QWidget page;
        page.resize(400, 900);
        for (int i = 0; i < 20; ++i) {
            auto* head = new CHeadButton(&page);
            if (styleSheetEach)
                head->button()->setStyleSheet(QStringLiteral("border-style:none"));
            head->setHeadSize(40, 40);
            head->setImage(picture, QString());
            head->move(10, i * 44);
        }
        page.show();
        settle(&page);
    }
}

void Avatar_Page(benchmark::State& state)
{
    avatarPage(state, false);
}

void Avatar_PageStyleSheetEach(benchmark::State& state)
{
    avatarPage(state, true);
}

BENCHMARK(Avatar_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(Avatar_PageStyleSheetEach)->Unit(benchmark::kMillisecond);
BENCHMARK(Read_NewestPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainList_NewestPage)->Unit(benchmark::kMillisecond);
BENCHMARK(View_OpenNewest)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(Read_OlderPage)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(Read_NewestPageAfterRelease)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read_OlderPageAfterRelease)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(PlainList_OlderPage)->Unit(benchmark::kMillisecond)->Iterations(40);
// 40 older pages (800 messages) scrolled through one view: the cost of a
// page as the view grows, each asked for at the top of the view.
BENCHMARK(View_OlderPage)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(View_ScrollUp)->Unit(benchmark::kMillisecond)->Iterations(120);

int main(int argc, char** argv)
{
    return runChatBenchmarks(argc, argv, [] {
        if (!qEnvironmentVariableIsSet("CHAT_BENCH_ORDER"))
            return;
        std::list<CMessage*> page;
        account().center->getMessagePage(page, kPeer, SessionUser, L"", false, 3, 0);
        for (CMessage* m : page)
            std::fprintf(stderr, "newest %ls\n", m->id.c_str());
        std::list<CMessage*> older;
        account().center->getMessagePage(older, kPeer, SessionUser, L"m0000100", true, 3, 0);
        for (CMessage* m : older)
            std::fprintf(stderr, "older %ls\n", m->id.c_str());
    });
}
