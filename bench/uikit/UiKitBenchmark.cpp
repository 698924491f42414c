// Lists and trees of organisation size. Each kit benchmark has a plain
// QListWidget baseline beside it in the same run:
//   fill:   10,000 rows inserted, laid out and the visible ones drawn;
//   filter: a group's member list as its search box filters it, key by key
//           as a person types a name's pinyin (CCommonList::filterBySearchKey:
//           name, full pinyin or initials; each row keeps its pinyin), the
//           list laid out and drawn again; beside it the plain list hiding
//           the rows whose text lacks the key (QString::contains);
//   filter key by key: the member list's filter timed per key, each kind
//           of key (first, later, a character taken back, cleared) apart;
//   scroll: one page further down, new rows placed and drawn;
//   memory: heap bytes per row after the fill (counter "bytes_per_row").
#include "foundation/PinyinMatch.h"
#include "model/Photo.h"
#include "network/UIObserverManager.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QStringList kSurnames = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄", "周", "吴"};

QString nameOf(int i)
{
    return kSurnames.at(i % kSurnames.size()) + QString::number(i);
}

// Names as people have them: a surname and one or two given characters,
// 10 x 30 x 31 of them before any repeats.
QString personNameOf(int i)
{
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉");
    const int first = (i / kSurnames.size()) % given.size();
    const int second = (i / kSurnames.size() / given.size()) % (given.size() + 1);
    QString name = kSurnames.at(i % kSurnames.size()) + given.at(first);
    if (second < given.size()) {
        name += given.at(second);
    }
    return name;
}

// Typed one key after another, then taken back: 张伟 by its pinyin, then
// by its initials.
const QStringList kTypedKeys = {"z", "zh", "zha", "zhan", "zhang", "zhangw", "zhangwe", "zhangwei", "", "z", "zw", ""};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void settle(QWidget* widget)
{
    QApplication::processEvents();
    widget->repaint();
}

// A shown list of rows made and added one by one, laid out and drawn.
template <class MakeRow>
std::unique_ptr<CCommonList> makeListOf(int rows, MakeRow makeRow)
{
    auto list = std::make_unique<CCommonList>();
    list->resize(280, 600);
    list->show();
    for (int i = 0; i < rows; ++i) {
        makeRow(*list, i);
    }
    settle(list.get());
    return list;
}

std::unique_ptr<CCommonList> makeConversationList(int rows)
{
    return makeListOf(rows, [](CCommonList& list, int i) {
        auto* row = new CComplexHeadItem;
        row->setId(QString("c%1").arg(i));
        row->setText(nameOf(i));
        row->setSubText(QStringLiteral("最后一条消息 ") + QString::number(i));
        row->setTimeText(QStringLiteral("10:24"));
        row->setNoDisturb(i % 7 == 0);
        row->setUnreadCount(i % 5);
        row->setAvatar(row->id(), 0);
        list.addItem(row);
    });
}

// A group's members as its settings list them.
std::unique_ptr<CCommonList> makeMemberList(int rows)
{
    return makeListOf(rows, [](CCommonList& list, int i) {
        auto* row = new CSimpleHeadItem;
        row->setId(QString("u%1").arg(i));
        row->setBottomLine(true);
        list.addItem(row);
        row->setText(personNameOf(i));
        row->setAvatar(row->id(), 0);
    });
}

std::unique_ptr<QListWidget> makeRawListOf(int rows, QString (*name)(int))
{
    auto list = std::make_unique<QListWidget>();
    list->resize(280, 600);
    list->show();
    for (int i = 0; i < rows; ++i) {
        auto* row = new QListWidgetItem(name(i));
        row->setSizeHint(QSize(0, 60));
        list->addItem(row);
    }
    settle(list.get());
    return list;
}

std::unique_ptr<QListWidget> makeRawList(int rows)
{
    return makeRawListOf(rows, nameOf);
}

void BM_ConversationListFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto list = makeConversationList(rows);
        bytes = heapInUse() - before;
        state.PauseTiming();
        list.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / rows;
}

void BM_RawListWidgetFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto list = makeRawList(rows);
        bytes = heapInUse() - before;
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / rows;
}

// A widget on every row, built at once: what the lists would cost without
// placing rows lazily.
void BM_EagerWidgetPerRowFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QListWidget list;
        list.resize(280, 600);
        list.show();
        for (int i = 0; i < rows; ++i) {
            auto* row = new CComplexHeadItem;
            row->setText(nameOf(i));
            row->setSubText(QStringLiteral("最后一条消息"));
            row->ensureContent();
            auto* item = new QListWidgetItem;
            item->setSizeHint(QSize(0, 60));
            list.addItem(item);
            list.setItemWidget(item, row);
        }
        settle(&list);
    }
}

template <class Visit>
void filterRows(int count, const QString& key, Visit visit)
{
    for (int i = 0; i < count; ++i) {
        visit(i, key);
    }
}

const QStringList kKeys = {"张", "", "李1", ""};

void filterConversations(CCommonList& list, const QList<CCommonListItem*>& rows, const QString& key)
{
    for (CCommonListItem* row : rows) {
        list.setItemHidden(row, !row->text().contains(key));
    }
    settle(&list);
}

QList<CCommonListItem*> rowsOf(const CCommonList& list)
{
    QList<CCommonListItem*> rows;
    for (int i = 0; i < list.count(); ++i) {
        rows << list.item(i);
    }
    return rows;
}

// Rows already shown once: the keys have been typed before.
void BM_ConversationListFilter(benchmark::State& state)
{
    auto list = makeConversationList(static_cast<int>(state.range(0)));
    const QList<CCommonListItem*> rows = rowsOf(*list);
    for (const QString& key : kKeys) {
        filterConversations(*list, rows, key);
    }
    int round = 0;
    for (auto _ : state) {
        filterConversations(*list, rows, kKeys.at(round++ % kKeys.size()));
    }
}

// The first key on a fresh list: the rows it brings into view are built.
void BM_ConversationListFilterFirstKey(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = makeConversationList(static_cast<int>(state.range(0)));
        const QList<CCommonListItem*> rows = rowsOf(*list);
        state.ResumeTiming();
        filterConversations(*list, rows, kKeys.at(0));
        state.PauseTiming();
        list.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The keys in turn on a plain list: a row hidden when its text lacks the key.
void rawFilter(benchmark::State& state, std::unique_ptr<QListWidget> list, const QStringList& keys)
{
    int round = 0;
    for (auto _ : state) {
        const QString key = keys.at(round++ % keys.size());
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* row = list->item(i);
            row->setHidden(!row->text().contains(key));
        }
        settle(list.get());
    }
}

void BM_RawListWidgetFilter(benchmark::State& state)
{
    rawFilter(state, makeRawList(static_cast<int>(state.range(0))), kKeys);
}

// The member list's search box, a key after the first: every row's pinyin
// was worked out by an earlier key.
void BM_MemberListFilter(benchmark::State& state)
{
    auto list = makeMemberList(static_cast<int>(state.range(0)));
    for (const QString& key : kTypedKeys) {
        list->filterBySearchKey(key);
        settle(list.get());
    }
    int round = 0;
    for (auto _ : state) {
        list->filterBySearchKey(kTypedKeys.at(round++ % kTypedKeys.size()));
        settle(list.get());
    }
}

// For comparison in the same run: the same keys with each row's pinyin
// worked out again for every key, as the lists filtered before their rows
// kept it.
void BM_MemberListFilterPinyinPerKey(benchmark::State& state)
{
    auto list = makeMemberList(static_cast<int>(state.range(0)));
    const QList<CCommonListItem*> rows = rowsOf(*list);
    int round = 0;
    for (auto _ : state) {
        const QString key = kTypedKeys.at(round++ % kTypedKeys.size());
        for (CCommonListItem* row : rows) {
            list->setItemHidden(row, !matchesSearchKey(row->text(), key));
        }
        settle(list.get());
    }
}

// The first key typed into a fresh list's search box: each row's pinyin is
// worked out.
void BM_MemberListFilterFirstKey(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = makeMemberList(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        list->filterBySearchKey(kTypedKeys.at(0));
        settle(list.get());
        state.PauseTiming();
        list.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The raw baseline of the two above: the same names and keys in a plain
// list, a row hidden when its text lacks the key.
void BM_RawListWidgetContainsFilter(benchmark::State& state)
{
    rawFilter(state, makeRawListOf(static_cast<int>(state.range(0)), personNameOf), kTypedKeys);
}

// Typed as a person types into a member list's search box, each key with
// what it is: the first key on a list showing every row, a later key that
// extends the one before, a character taken back, the box cleared. Names
// by their pinyin, with and without blanks, and by their initials.
enum KeyKind { FirstKey, LaterKey, DeletedKey, ClearedKey, KeyKinds };
struct TypedKey
{
    const char* key;
    KeyKind kind;
};
const TypedKey kKeysByKind[] = {
    {"z", FirstKey},       {"zh", LaterKey},       {"zha", LaterKey},      {"zhan", LaterKey},
    {"zhang", LaterKey},   {"zhangw", LaterKey},   {"zhangwe", LaterKey},  {"zhangwei", LaterKey},
    {"zhangwe", DeletedKey}, {"zhangw", DeletedKey}, {"", ClearedKey},     {"w", FirstKey},
    {"wa", LaterKey},      {"wan", LaterKey},      {"wang", LaterKey},     {"wang w", LaterKey},
    {"wang we", LaterKey}, {"wang wei", LaterKey}, {"", ClearedKey},       {"z", FirstKey},
    {"zw", LaterKey},      {"", ClearedKey}};

double medianOf(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Each key filtered, laid out and drawn, timed on its own. The time of an
// iteration is the mean of its later keys; the counters give the median of
// each kind of key in milliseconds.
template <class Filter>
void filterKeyByKey(benchmark::State& state, QWidget* list, Filter filter)
{
    // A round typed before: every row's pinyin worked out once.
    for (const TypedKey& typed : kKeysByKind) {
        filter(QString::fromLatin1(typed.key));
        settle(list);
    }
    std::vector<double> times[KeyKinds];
    for (auto _ : state) {
        double later = 0;
        int laterKeys = 0;
        for (const TypedKey& typed : kKeysByKind) {
            const QString key = QString::fromLatin1(typed.key);
            const auto start = std::chrono::steady_clock::now();
            filter(key);
            settle(list);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            times[typed.kind].push_back(took.count());
            if (typed.kind == LaterKey) {
                later += took.count();
                ++laterKeys;
            }
        }
        state.SetIterationTime(later / laterKeys / 1000.0);
    }
    state.counters["first_ms"] = medianOf(times[FirstKey]);
    state.counters["later_ms"] = medianOf(times[LaterKey]);
    state.counters["later_max_ms"] = times[LaterKey].empty()
                                         ? 0
                                         : *std::max_element(times[LaterKey].begin(), times[LaterKey].end());
    state.counters["deleted_ms"] = medianOf(times[DeletedKey]);
    state.counters["cleared_ms"] = medianOf(times[ClearedKey]);
}

void BM_MemberListFilterKeyByKey(benchmark::State& state)
{
    auto list = makeMemberList(static_cast<int>(state.range(0)));
    filterKeyByKey(state, list.get(), [&list](const QString& key) { list->filterBySearchKey(key); });
}

// Its raw baseline: the same names and keys in a plain list, a row hidden
// when its text lacks the key.
void BM_RawListWidgetContainsFilterKeyByKey(benchmark::State& state)
{
    auto list = makeRawListOf(static_cast<int>(state.range(0)), personNameOf);
    filterKeyByKey(state, list.get(), [&list](const QString& key) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* row = list->item(i);
            row->setHidden(!row->text().contains(key));
        }
    });
}

template <class List>
void scrollPages(benchmark::State& state, std::unique_ptr<List> (*make)(int))
{
    auto list = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QScrollBar* bar = list->verticalScrollBar();
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            list = make(static_cast<int>(state.range(0)));
            bar = list->verticalScrollBar();
            state.ResumeTiming();
        }
        bar->setValue(bar->value() + list->viewport()->height());
        settle(list.get());
    }
}

void BM_ConversationListScrollPage(benchmark::State& state)
{
    scrollPages<CCommonList>(state, &makeConversationList);
}

void BM_RawListWidgetScrollPage(benchmark::State& state)
{
    scrollPages<QListWidget>(state, &makeRawList);
}

// 100 departments of 100 people, every department open.
std::unique_ptr<CCommonTree> makeOrganisationTree(int rows)
{
    auto tree = std::make_unique<CCommonTree>();
    tree->resize(280, 600);
    tree->show();
    const int perGroup = 100;
    for (int g = 0; g * perGroup < rows; ++g) {
        auto* group = new CLabelItem;
        group->setId(QString("d%1").arg(g));
        group->setText(QStringLiteral("部门") + QString::number(g));
        tree->addGroupItem(group);
        for (int i = 0; i < perGroup; ++i) {
            const int n = g * perGroup + i;
            auto* person = new CSimpleHeadItem;
            person->setId(QString("u%1").arg(n));
            person->setText(nameOf(n));
            person->setAvatar(person->id(), 0);
            tree->addItem(person, group);
        }
        tree->setGroupOpen(group, true);
    }
    settle(tree.get());
    return tree;
}

void BM_OrganisationTreeFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto tree = makeOrganisationTree(rows);
        bytes = heapInUse() - before;
        state.PauseTiming();
        tree.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / rows;
}

// The pointer is in the search box while the key is typed: the tree has had
// its leave event, so its scroll bar is off as the list's is.
void BM_OrganisationTreeFilter(benchmark::State& state)
{
    auto tree = makeOrganisationTree(static_cast<int>(state.range(0)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tree.get(), &leave);
    QList<CCommonListItem*> people;
    for (int i = 0; i < tree->count(); ++i) {
        CCommonListItem* row = tree->itemOf(tree->item(i));
        if (!tree->isGroupItem(row)) {
            people << row;
        }
    }
    for (const QString& key : kKeys) {
        for (CCommonListItem* row : people) {
            row->listItem()->setHidden(!row->text().contains(key));
        }
        settle(tree.get());
    }
    int round = 0;
    for (auto _ : state) {
        const QString key = kKeys.at(round++ % kKeys.size());
        for (CCommonListItem* row : people) {
            row->listItem()->setHidden(!row->text().contains(key));
        }
        settle(tree.get());
    }
}

void BM_OrganisationTreeScrollPage(benchmark::State& state)
{
    scrollPages<CCommonTree>(state, &makeOrganisationTree);
}

// One conversation row built, and then shown and drawn on its own.
void BM_ConversationRowBuild(benchmark::State& state)
{
    for (auto _ : state) {
        CComplexHeadItem row;
        row.setText(nameOf(1));
        row.setSubText(QStringLiteral("最后一条消息"));
        row.setUnreadCount(3);
        row.ensureContent();
        if (state.range(0) == 1) {
            row.resize(280, 60);
            row.show();
            row.repaint();
        }
    }
}
BENCHMARK(BM_ConversationRowBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RawListWidgetFill)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationListFill)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EagerWidgetPerRowFill)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrganisationTreeFill)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawListWidgetFilter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationListFilter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationListFilterFirstKey)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrganisationTreeFilter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawListWidgetContainsFilter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberListFilter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberListFilterPinyinPerKey)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberListFilterFirstKey)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawListWidgetContainsFilterKeyByKey)->Arg(10000)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberListFilterKeyByKey)->Arg(10000)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawListWidgetScrollPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationListScrollPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrganisationTreeScrollPage)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initUiKit();
    CSkinManager skins(QStringLiteral("://Image/skin.ini"));
    CUIObserverManager bus;
    CHeadWidgetManagerEx avatars([](const QString&, int, CPhoto& out) {
        static const QImage head(CSkinManager::instance()->userHeadPath());
        out.image = QVariant::fromValue(head);
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
