// The organisation pane of the address book (CAddressTreeShowBox) on a real
// account store (CDataCenter on a ZU.db in a temporary folder), answered as
// the controller answers it: departments and users from the store, presence
// and online counts from its presence records. Offscreen.
//   open:     a department of 900 people clicked open in a pane about a
//             dozen rows high, until its first frame is painted: the
//             department read from the store, its rows made, the rows in
//             view drawn. Counters: rss_added_KiB (VmRSS after the frame
//             less before the click) and per row;
//   picker:   the same department opened in the group-creation dialog's
//             organisation tree (the people picked for a new group), with
//             the same counters;
//   baseline: a plain QListWidget of the same size given the 900 names as
//             text items and painted, with the same counters;
//   3,000:    a department of 3,000 opened in the pane until painted, then
//             scrolled through a page at a time, each page painted, and
//             200 of its person rows given their widgets as the pointer
//             gives them (heap_added_KiB: the heap in use it added), beside
//             a plain QTreeWidget of the same names opened and scrolled;
//   presence: one presence change (the store updated, the pane told, as the
//             presence service and the UI bus do it) with 1,000 or 100,000
//             people online and 900 or 18,000 people's rows in the tree.
//             The time of one change should not grow with either.
#include "bench/BenchAccount.h"
#include "bench/contacts/WidgetBenchMain.h"
#include "model/Department.h"
#include "model/Photo.h"
#include "model/State.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/AddressTreeShowBox.h"
#include "ui/contacts/BaseCreateGroupTreeShowBox.h"
#include "ui/contacts/CreateGroupBox.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <list>
#include <memory>
#include <string>

namespace {

constexpr int kMembers = 900;
// Departments of 900 people beside the big one, opened for the larger tree.
constexpr int kOtherDepartments = 20;
// The largest department, of 3,000 people, after all the others' people.
constexpr int kHuge = 3000;
constexpr int kHugeFirst = kMembers * (kOtherDepartments + 1);
const std::wstring kCorp = L"corp";
const std::wstring kBig = L"dbig";
const std::wstring kHugeId = L"dhuge";

// Bytes the heap holds for the program (small blocks and mapped ones).
long heapKiB()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

QString personName(int i)
{
    static const QString surnames = QStringLiteral("张李王赵陈刘杨黄周吴");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉");
    return QString(surnames.at(i % surnames.size())) + given.at((i / 10) % given.size()) +
        given.at((i / 300) % given.size());
}

std::wstring userId(int i)
{
    return QStringLiteral("u%1").arg(i, 6, 10, QLatin1Char('0')).toStdWString();
}

std::wstring otherDepartment(int d)
{
    return QStringLiteral("d%1").arg(d, 3, 10, QLatin1Char('0')).toStdWString();
}

// The department a person belongs to: the big one holds the first 900,
// each other one the next 900, people beyond them are in departments of
// their own that no row shows.
std::wstring departmentOf(int person)
{
    const int d = person / kMembers;
    return d == 0 ? kBig : otherDepartment(d - 1);
}

CDepartment* newDepartment(const std::wstring& id, const std::wstring& parent, int count)
{
    auto* department = new CDepartment;
    department->id = id;
    department->corpId = kCorp;
    department->name = (id == kCorp ? QStringLiteral("公司") : QStringLiteral("部门") + QString::fromStdWString(id))
                           .toStdWString();
    department->parentId = parent;
    department->userCount = count;
    department->md5 = L"md5-" + id;
    return department;
}

// The account store with the company: the big department and the others
// under the corporation, each with its people.
struct Account
{
    QTemporaryDir dir;
    std::unique_ptr<CDataCenter> center;

    Account()
    {
        center = bench::openAccount(dir.path());
        setDataCenter(center.get());
        CDepartment corp;
        corp.id = kCorp;
        corp.corpId = kCorp;
        corp.name = L"公司";
        corp.md5 = L"md5-corp";
        corp.userCount = kMembers * (kOtherDepartments + 1) + kHuge;
        for (int d = 0; d <= kOtherDepartments; ++d) {
            CDepartment* department = newDepartment(d == 0 ? kBig : otherDepartment(d - 1), kCorp, kMembers);
            for (int i = 0; i < kMembers; ++i) {
                const int person = d * kMembers + i;
                auto* user = new CUser;
                user->id = userId(person);
                user->name = personName(person).toStdWString();
                user->md5 = L"m" + user->id;
                department->users.push_back(user);
            }
            corp.children.push_back(department);
        }
        CDepartment* huge = newDepartment(kHugeId, kCorp, kHuge);
        for (int i = 0; i < kHuge; ++i) {
            auto* user = new CUser;
            user->id = userId(kHugeFirst + i);
            user->name = personName(kHugeFirst + i).toStdWString();
            user->md5 = L"m" + user->id;
            huge->users.push_back(user);
        }
        corp.children.push_back(huge);
        // As the organisation service stores a tree: the departments, then
        // each department with its people.
        bool stored = center->clearDepartments(std::list<CDataBase*>{&corp}) && center->saveDepartmentTree(corp);
        for (const CDepartment* department : corp.children)
            stored = stored && center->saveDepartmentTree(*department);
        if (!stored)
            qFatal("the organisation was not stored");
    }
    ~Account() { setDataCenter(nullptr); }
};

Account& account()
{
    static Account shared;
    return shared;
}

// The controller's answers to the pane, from the account store; calls are
// not recorded.
class StoreContacts : public FakeContactsControl
{
public:
    bool getDepartment(CDepartment& out, const std::wstring& id, bool) override
    {
        return account().center->getDepartment(id, out);
    }
    bool getUser(CUser& out, const std::wstring& id, bool) override { return account().center->getUser(id, out); }
    PresenceStatus getState(const std::wstring& id) override
    {
        CState state;
        return account().center->getState(id, state) ? static_cast<PresenceStatus>(state.status) : PresenceOffline;
    }
    int onlineCount(const std::wstring& departmentId) override { return account().center->onlineCount(departmentId); }
    // No picture stored: the registry shows the default one.
    void requestPhoto(const std::wstring&, AvatarKind, CPhoto&) override {}
    void requestShownPhoto(const std::wstring&, AvatarKind, CPhoto&) override {}
    void subscribeState() override {}
    void cancelSubscribe() override {}
};

struct Windows : FakeWindowControls
{
    IContactsControl& contacts() override { return store; }
    StoreContacts store;
};

// A pane shown as the address book shows it, the root departments listed.
std::unique_ptr<CAddressTreeShowBox> shownPane()
{
    auto pane = std::make_unique<CAddressTreeShowBox>();
    pane->resize(600, 600);
    pane->show();
    QApplication::processEvents();
    pane->repaint();
    return pane;
}

// A click on a department row as the tree takes it: the row opens, the pane
// fills it from the store; then the frame is painted.
bool openDepartment(CAddressTreeShowBox& pane, const std::wstring& id, int people = kMembers)
{
    CCommonListItem* row = pane.tree()->itemById(QString::fromStdWString(id));
    if (!row) {
        std::fprintf(stderr, "no row for %ls among %d rows\n", id.c_str(), pane.tree()->count());
        return false;
    }
    pane.tree()->setGroupOpen(row, true);
    pane.onItemClicked(row);
    QApplication::processEvents();
    pane.repaint();
    const int rows = pane.tree()->childItems(row).size();
    if (rows != people)
        std::fprintf(stderr, "%ls opened with %d rows\n", id.c_str(), rows);
    return rows == people;
}

void Pane_OpenDepartmentOf900(benchmark::State& state)
{
    account();
    Windows windows;
    long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CAddressTreeShowBox> pane = shownPane();
        malloc_trim(0);
        const long before = rssKiB();
        state.ResumeTiming();
        const bool opened = openDepartment(*pane, kBig);
        state.PauseTiming();
        added = rssKiB() - before;
        if (!opened) {
            state.SkipWithError("the department did not open with its 900 people");
            break;
        }
        pane.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rss_added_KiB"] = static_cast<double>(added);
    state.counters["rss_per_row_KiB"] = static_cast<double>(added) / kMembers;
}

// The group-creation dialog shown as the main window's "+" shows it (the
// friends and the root departments listed), then the same department of 900
// opened in its organisation tree until the frame is painted: the path of a
// user picking people for a new group.
void Picker_OpenDepartmentOf900(benchmark::State& state)
{
    account();
    Windows windows;
    long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<CCreateGroupBox>();
        dialog->show();
        QApplication::processEvents();
        dialog->repaint();
        CCommonTree* tree = dialog->organisationTree();
        CCommonListItem* row = tree->itemById(QString::fromStdWString(kBig));
        if (!row) {
            state.SkipWithError("the dialog lists no row for the department");
            break;
        }
        malloc_trim(0);
        const long before = rssKiB();
        state.ResumeTiming();
        tree->setGroupOpen(row, true);
        dialog->onBooksTreeGroupClick(row);
        QApplication::processEvents();
        dialog->repaint();
        state.PauseTiming();
        added = rssKiB() - before;
        const int rows = tree->childItems(row).size();
        if (rows != kMembers) {
            state.SkipWithError("the department did not open with its 900 people");
            break;
        }
        dialog.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rss_added_KiB"] = static_cast<double>(added);
    state.counters["rss_per_row_KiB"] = static_cast<double>(added) / kMembers;
}

void Baseline_PlainListOf900(benchmark::State& state)
{
    QStringList names;
    for (int i = 0; i < kMembers; ++i)
        names << personName(i);
    long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<QListWidget>();
        list->resize(600, 600);
        list->show();
        QApplication::processEvents();
        list->repaint();
        malloc_trim(0);
        const long before = rssKiB();
        state.ResumeTiming();
        for (const QString& name : names)
            list->addItem(name);
        QApplication::processEvents();
        list->repaint();
        state.PauseTiming();
        added = rssKiB() - before;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rss_added_KiB"] = static_cast<double>(added);
    state.counters["rss_per_row_KiB"] = static_cast<double>(added) / kMembers;
}

// What a step added, read after it: resident memory and the heap in use.
struct Added
{
    long rss = 0;
    long heap = 0;
    void start()
    {
        malloc_trim(0);
        rss = rssKiB();
        heap = heapKiB();
    }
    void stop()
    {
        rss = rssKiB() - rss;
        heap = heapKiB() - heap;
    }
    void report(benchmark::State& state, int rows) const
    {
        state.counters["rss_added_KiB"] = static_cast<double>(rss);
        state.counters["heap_added_KiB"] = static_cast<double>(heap);
        state.counters["heap_per_row_KiB"] = static_cast<double>(heap) / rows;
    }
};

// Scrolls the view from its top to its end a page at a time, painting each
// page as the screen would: the path of a user paging through a department.
// Gives the pages painted.
// Scrolls the view from its top to its end a page at a time, each page
// painted; with underPointer the pointer rests over the middle of the list
// and moves at each page, as under a wheel, so the row under it comes alive.
int scrollThrough(QAbstractItemView& view, bool underPointer = false)
{
    QScrollBar* bar = view.verticalScrollBar();
    const QPoint middle = view.viewport()->rect().center();
    bar->setValue(0);
    int pages = 0;
    for (;;) {
        view.viewport()->repaint();
        if (underPointer) {
            QMouseEvent move(QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &move);
            QApplication::processEvents();
        }
        ++pages;
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
    }
    return pages;
}

int builtRows(CCommonTree& tree, CCommonListItem* department)
{
    int built = 0;
    for (CCommonListItem* row : tree.childItems(department))
        built += row->isContentBuilt() ? 1 : 0;
    return built;
}

// The department of 3,000 clicked open in the pane until its first frame is
// painted (timed), with the memory it added.
void Pane_OpenDepartmentOf3000(benchmark::State& state)
{
    account();
    Windows windows;
    Added added;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CAddressTreeShowBox> pane = shownPane();
        added.start();
        state.ResumeTiming();
        const bool opened = openDepartment(*pane, kHugeId, kHuge);
        state.PauseTiming();
        added.stop();
        if (!opened) {
            state.SkipWithError("the department did not open with its 3,000 people");
            break;
        }
        pane.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    added.report(state, kHuge);
}

// The department of 3,000 open in the pane, scrolled through from its top to
// its end a page at a time, each page painted (timed, rows let go included),
// with the memory the scroll added and the person rows that have widgets
// after it; with underPointer the pointer rests over the list meanwhile.
void scrollDepartment(benchmark::State& state, bool underPointer)
{
    account();
    Windows windows;
    Added added;
    int pages = 0;
    int built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CAddressTreeShowBox> pane = shownPane();
        if (!openDepartment(*pane, kHugeId, kHuge)) {
            state.SkipWithError("the department did not open with its 3,000 people");
            break;
        }
        added.start();
        state.ResumeTiming();
        pages = scrollThrough(*pane->tree(), underPointer);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        added.stop();
        built = builtRows(*pane->tree(), pane->tree()->itemById(QString::fromStdWString(kHugeId)));
        pane.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    added.report(state, kHuge);
    state.counters["pages"] = pages;
    state.counters["rows_built"] = built;
}

void Pane_ScrollDepartmentOf3000(benchmark::State& state)
{
    scrollDepartment(state, false);
}

void Pane_ScrollUnderThePointer(benchmark::State& state)
{
    scrollDepartment(state, true);
}

// The rows of 200 people of the department open in the pane given their
// widgets, as the pointer does with a row it passes over (timed): what one
// built person row holds.
void Pane_BuildPersonRows(benchmark::State& state)
{
    constexpr int kRows = 200;
    account();
    Windows windows;
    Added added;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CAddressTreeShowBox> pane = shownPane();
        CCommonTree& tree = *pane->tree();
        if (!openDepartment(*pane, kHugeId, kHuge)) {
            state.SkipWithError("the department did not open with its 3,000 people");
            break;
        }
        const QList<CCommonListItem*> rows = tree.childItems(tree.itemById(QString::fromStdWString(kHugeId)));
        added.start();
        state.ResumeTiming();
        for (int i = 1000; i < 1000 + kRows; ++i) {
            rows.at(i)->ensureContent();
            tree.placeRowNow(rows.at(i)->listItem());
        }
        QApplication::processEvents();
        state.PauseTiming();
        added.stop();
        pane.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    added.report(state, kRows);
}

// A plain QTreeWidget given the 3,000 names under one department item, the
// item opened and painted (timed), then scrolled through as the pane is
// (timed separately, in the second argument's runs).
void Baseline_PlainTreeOf3000(benchmark::State& state)
{
    const bool scroll = state.range(0) != 0;
    QStringList names;
    for (int i = 0; i < kHuge; ++i)
        names << personName(kHugeFirst + i);
    Added added;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->setHeaderHidden(true);
        tree->resize(600, 600);
        tree->show();
        auto* department = new QTreeWidgetItem(tree.get(), QStringList(QStringLiteral("部门")));
        QApplication::processEvents();
        tree->repaint();
        if (scroll) {
            for (const QString& name : names)
                new QTreeWidgetItem(department, QStringList(name));
            department->setExpanded(true);
            QApplication::processEvents();
            tree->repaint();
        }
        added.start();
        state.ResumeTiming();
        if (scroll) {
            pages = scrollThrough(*tree);
        } else {
            for (const QString& name : names)
                new QTreeWidgetItem(department, QStringList(name));
            department->setExpanded(true);
            QApplication::processEvents();
            tree->repaint();
        }
        state.PauseTiming();
        added.stop();
        tree.reset();
        state.ResumeTiming();
    }
    added.report(state, kHuge);
    if (scroll)
        state.counters["pages"] = pages;
}

// Arguments: people online, departments of 900 opened in the tree.
void Pane_PresenceChange(benchmark::State& state)
{
    const int online = static_cast<int>(state.range(0));
    const int opened = static_cast<int>(state.range(1));
    Account& store = account();
    Windows windows;
    store.center->clearStates();
    std::int64_t clock = 1;
    const auto presence = [&](int person, int status) {
        CState record;
        record.id = userId(person);
        record.status = status;
        record.time = ++clock;
        record.paths.push_back(kCorp + L"," + departmentOf(person));
        return record;
    };
    for (int person = 0; person < online; ++person)
        store.center->updateState(presence(person, PresenceOnline));
    std::unique_ptr<CAddressTreeShowBox> pane = shownPane();
    for (int d = 0; d < opened; ++d) {
        if (!openDepartment(*pane, d == 0 ? kBig : otherDepartment(d - 1))) {
            state.SkipWithError("a department did not open");
            return;
        }
    }
    // People with rows, each going offline and coming back in turn.
    const int withRows = opened * kMembers;
    int next = 0;
    for (auto _ : state) {
        const int person = (next * 7919) % withRows;
        const int status = (next / withRows) % 2 == 0 ? PresenceOffline : PresenceOnline;
        ++next;
        CState record = presence(person, status);
        store.center->updateState(record);
        pane->notify(UiNotifyModule::PresenceChanged, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
    }
    state.counters["rows"] = pane->tree()->count();
    pane.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    store.center->clearStates();
}

} // namespace

BENCHMARK(Baseline_PlainListOf900)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Pane_OpenDepartmentOf900)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Picker_OpenDepartmentOf900)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Baseline_PlainTreeOf3000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pane_OpenDepartmentOf3000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pane_ScrollDepartmentOf3000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pane_BuildPersonRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pane_ScrollUnderThePointer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pane_PresenceChange)
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Args({100000, kOtherDepartments})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
