// The friends of the address book's main list (CAddressBox) rebuilt as the
// friend list arrives or changes, on a real account store (CDataCenter on a
// ZU.db in a temporary folder): the page shown with its friends, then told
// the friends were loaded (as the friend service's FriendsLoaded reaches
// it), until the next frame is painted. Offscreen.
//   rebuild:  500 or 2,000 friends read from the store, their rows and
//             letter rows taken out (and deleted) and made again, the
//             frame painted;
//   baseline: a plain QListWidget of the same size cleared and given the
//             same names and letters as text items, then painted.
//   ./build/bench/contacts/friend_list_bench
#include "bench/BenchAccount.h"
#include "bench/contacts/WidgetBenchMain.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/AddressBox.h"
#include "ui/contacts/FriendLetters.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

QString personName(int i)
{
    static const QString surnames = QStringLiteral("张李王赵陈刘杨黄周吴高林何郭马罗梁宋郑谢");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉");
    return QString(surnames.at(i % surnames.size())) + given.at((i / 20) % given.size())
        + given.at((i / 600) % given.size());
}

std::wstring userId(int i)
{
    return QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')).toStdWString();
}

// An account store holding `count` friends.
struct Account
{
    QTemporaryDir dir;
    std::unique_ptr<CDataCenter> center;

    explicit Account(int count)
    {
        center = bench::openAccount(dir.path());
        setDataCenter(center.get());
        for (int i = 0; i < count; ++i) {
            CUser user;
            user.id = userId(i);
            user.name = personName(i).toStdWString();
            user.md5 = L"m" + user.id;
            if (!center->saveUser(user) || !center->saveFriend(user.id))
                qFatal("the friends were not stored");
        }
    }
    ~Account() { setDataCenter(nullptr); }
};

Account& account(int count)
{
    static std::map<int, std::unique_ptr<Account>> accounts;
    std::unique_ptr<Account>& slot = accounts[count];
    if (!slot)
        slot = std::make_unique<Account>(count);
    setDataCenter(slot->center.get());
    return *slot;
}

// The controller's answer to the page: the friends from the account store.
class StoreContacts : public FakeContactsControl
{
public:
    CDataCenter* center = nullptr;
    bool getFriends(EntityList<CUser>& out, bool) override
    {
        std::list<CUser*> read;
        const bool stored = center->getFriends(read);
        for (CUser* user : read)
            out.emplace_back(user);
        return stored;
    }
    void requestPhoto(const std::wstring&, AvatarKind, CPhoto&) override { }
    void requestShownPhoto(const std::wstring&, AvatarKind, CPhoto&) override { }
};

struct Windows : FakeWindowControls
{
    IContactsControl& contacts() override { return store; }
    StoreContacts store;
};

int friendRows(CAddressBox& box)
{
    int rows = 0;
    CCommonList* list = box.getMainList();
    for (int i = 0; i < list->count(); ++i)
        rows += box.isFriendRow(list->item(i)) ? 1 : 0;
    return rows;
}

void Box_RebuildFriends(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Windows windows;
    windows.store.center = account(count).center.get();
    auto box = std::make_unique<CAddressBox>();
    box->resize(800, 600);
    box->show();
    QApplication::processEvents();
    box->repaint();
    if (friendRows(*box) != count) {
        state.SkipWithError("the page did not list every friend");
        return;
    }
    for (auto _ : state) {
        box->notify(UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), nullptr);
        // The rows taken out go at the event loop's next turn, as in the
        // program.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        box->repaint();
    }
    state.counters["rows"] = box->getMainList()->count();
    box.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Baseline_PlainList(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QStringList rows;
    {
        std::list<CUser> users;
        QList<const CUser*> friends;
        for (int i = 0; i < count; ++i) {
            users.emplace_back();
            users.back().id = userId(i);
            users.back().name = personName(i).toStdWString();
            friends << &users.back();
        }
        for (const FriendLetterSection& section : groupFriendsByLetter(friends)) {
            rows << section.letter;
            for (const CUser* user : section.friends)
                rows << QString::fromStdWString(user->name);
        }
    }
    QListWidget list;
    list.resize(260, 600);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        list.clear();
        list.addItems(rows);
        QApplication::processEvents();
        list.repaint();
    }
    state.counters["rows"] = list.count();
}

} // namespace

BENCHMARK(Baseline_PlainList)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Box_RebuildFriends)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
