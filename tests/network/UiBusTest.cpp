#include "network/UIObserverManager.h"

#include "model/User.h"
#include "tests/support/DialogLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/WaitLimit.h"

namespace {

struct Delivery
{
    int module;
    int subCode;
    std::wstring text;
    std::wstring text2;
    std::wstring payloadName; // "<null>" when there was none
    QThread* thread;
};

class Window : public CUIObservable
{
public:
    explicit Window(std::string name, std::vector<std::string>* order = nullptr, bool reg = true)
        : CUIObservable(reg)
        , m_name(std::move(name))
        , m_order(order)
    {
    }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override
    {
        deliveries.push_back({module, subCode, text, text2, payload ? payload->name : L"<null>",
                              QThread::currentThread()});
        if (m_order)
            m_order->push_back(m_name + ":" + std::to_string(module));
        if (onNotify)
            onNotify();
    }

    std::vector<Delivery> deliveries;
    std::function<void()> onNotify;

private:
    std::string m_name;
    std::vector<std::string>* m_order;
};

} // namespace

TEST(UiBusTest, AWorkersNotificationsReachEveryWindowOnTheGuiThreadInOrder)
{
    CUIObserverManager manager;
    std::vector<std::string> order;
    Window a("a", &order);
    Window b("b", &order);

    std::thread worker([&manager] {
        CUser* user = new CUser();
        user->id = L"u1";
        user->name = L"张三";
        manager.notify(UiNotifyModule::UserLoaded, UiNotifyResult::Succeeded, L"first", L"", user);
        // The poster frees its entity at once; the bus holds its own clone.
        deleteData(user);
        manager.notify(UiNotifyModule::Tip, UiNotifyResult::Failed, L"second", L"shown", nullptr);
    });
    worker.join();

    ASSERT_TRUE(QTest::qWaitFor([&] { return b.deliveries.size() == 2; }, velta_test::waitLimitMs(5000)));
    for (const Window* w : {&a, &b}) {
        ASSERT_EQ(w->deliveries.size(), 2u);
        EXPECT_EQ(w->deliveries[0].module, UiNotifyModule::UserLoaded);
        EXPECT_EQ(w->deliveries[0].subCode, UiNotifyResult::Succeeded);
        EXPECT_EQ(w->deliveries[0].payloadName, L"张三");
        EXPECT_EQ(w->deliveries[1].payloadName, L"<null>");
        EXPECT_EQ(w->deliveries[1].text2, L"shown");
        EXPECT_EQ(w->deliveries[0].thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(w->deliveries[1].thread, QCoreApplication::instance()->thread());
    }
    // Each record reaches every window before the next reaches any.
    EXPECT_EQ(order, (std::vector<std::string>{"a:37", "b:37", "a:18", "b:18"}));
}

// A login's outcome, which the person who pressed Return waits for, does not
// wait for the next tick when it follows a delivery closely (as it follows
// the login's start); what was queued before it goes with it, in order.
TEST(UiBusTest, ALoginsOutcomeGoesInTheNextTurnWithWhatCameBefore)
{
    struct Case
    {
        int module;
        int subCode;
    };
    for (const Case& c :
        {Case{UiNotifyModule::Login, UiNotifyResult::Succeeded}, Case{UiNotifyModule::Login, UiNotifyResult::Failed},
            Case{UiNotifyModule::LoginLost, UiNotifyResult::Failed}}) {
        CUIObserverManager manager;
        Window window("w");
        manager.notify(UiNotifyModule::Login, UiNotifyResult::Started, L"", L"", nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.deliveries.size() == 1; }, velta_test::waitLimitMs(5000)));
        std::thread worker([&manager, &c] {
            manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"before", L"", nullptr);
            manager.notify(c.module, c.subCode, L"outcome", L"", nullptr);
        });
        worker.join();
        // One turn of the GUI thread: what was posted before this call has run.
        bool turned = false;
        QMetaObject::invokeMethod(
            &manager, [&turned] { turned = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, velta_test::waitLimitMs(5000)));
        ASSERT_EQ(window.deliveries.size(), 3u) << "module " << c.module << ": the outcome waited for the tick";
        EXPECT_EQ(window.deliveries[1].text, L"before");
        EXPECT_EQ(window.deliveries[2].text, L"outcome");
        EXPECT_EQ(window.deliveries[2].module, c.module);
    }
}

TEST(UiBusTest, RecordsWithNobodyToReceiveThemAreDropped)
{
    CUIObserverManager manager;
    manager.notify(UiNotifyModule::Login, UiNotifyResult::Started, L"nobody", L"", nullptr);
    manager.notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"nobody", L"", nullptr);
    manager.deliver();
    EXPECT_EQ(manager.pendingCount(), 0);
    Window late("late");
    manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"", L"seen", nullptr);
    manager.deliver();
    ASSERT_EQ(late.deliveries.size(), 1u);
    EXPECT_EQ(late.deliveries[0].text2, L"seen");
}

TEST(UiBusTest, UnregisteredAndDestroyedWindowsReceiveNothing)
{
    CUIObserverManager manager;
    Window silent("silent", nullptr, false);
    Window kept("kept");
    auto* closed = new Window("closed");
    manager.notify(UiNotifyModule::Login, UiNotifyResult::Started, L"queued", L"", nullptr);
    delete closed; // destroyed while a record is queued
    EXPECT_EQ(manager.observerCount(), 1);
    manager.deliver();
    EXPECT_TRUE(silent.deliveries.empty());
    EXPECT_EQ(kept.deliveries.size(), 1u);
}

TEST(UiBusTest, AReceiverThatDestroysAnotherDuringDeliveryIsSafe)
{
    CUIObserverManager manager;
    Window first("first");
    auto* second = new Window("second");
    Window third("third");
    first.onNotify = [&second] {
        delete second;
        second = nullptr;
    };
    manager.notify(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, L"", L"", nullptr);
    manager.notify(UiNotifyModule::GroupQuit, UiNotifyResult::Succeeded, L"", L"", nullptr);
    manager.deliver();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first.deliveries.size(), 2u);
    EXPECT_EQ(third.deliveries.size(), 2u);
}

// The first window opens a modal dialog on the first record; records posted
// while it is open reach the other window at once, in order, and the first
// window only after its dialog has closed, in the same order, never inside
// the call that opened the dialog.
TEST(UiBusTest, AModalDialogInsideNotifyHoldsBackOnlyTheWindowThatOpenedIt)
{
    CUIObserverManager manager;
    std::vector<std::string> order;
    Window first("first", &order);
    Window second("second", &order);
    int depth = 0;
    bool opened = false;
    std::vector<std::string> seenInside;
    first.onNotify = [&] {
        EXPECT_EQ(depth, 0) << "the window was called again inside its own call";
        if (opened)
            return;
        opened = true;
        ++depth;
        std::thread worker([&] {
            manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"", L"one", nullptr);
            manager.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
        });
        worker.join();
        // The dialog stays open until the other window has both records.
        runDialogUntil([&] { return second.deliveries.size() == 3; });
        seenInside = order;
        --depth;
    };
    manager.notify(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded, L"", L"", nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.deliveries.size() == 3; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(seenInside, (std::vector<std::string>{"first:42", "second:42", "second:18", "second:39"}));
    EXPECT_EQ(order, (std::vector<std::string>{"first:42", "second:42", "second:18", "second:39", "first:18",
                         "first:39"}));
    EXPECT_EQ(first.deliveries[1].text2, L"one");
    EXPECT_EQ(manager.pendingCount(), 0);
}

// Dialogs in two windows at once, one inside the other's loop, and a window
// that closes while records wait for it: every open window gets every
// record once, in posting order, and the closed one nothing more.
TEST(UiBusTest, NestedDialogsAndAClosedWaitingWindowLoseAndRepeatNothing)
{
    CUIObserverManager manager;
    std::vector<std::string> order;
    Window outer("outer", &order);
    auto* closing = new Window("closing", &order);
    Window inner("inner", &order);
    Window plain("plain", &order);
    bool outerOpened = false;
    bool innerOpened = false;
    // Kept outside the closing window: the window is destroyed while this runs.
    const std::function<void()> closingAct = [&] {
        // On the second record, while outer's dialog runs, it opens a dialog
        // of its own and is closed from elsewhere while records wait for it.
        if (closing->deliveries.size() != 2)
            return;
        manager.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
        runDialogUntil([&] { return plain.deliveries.size() >= 3; });
    };
    closing->onNotify = [&closingAct] { closingAct(); };
    outer.onNotify = [&] {
        if (outerOpened)
            return;
        outerOpened = true;
        manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"", L"", nullptr);
        runDialogUntil([&] { return innerOpened; });
    };
    inner.onNotify = [&] {
        if (innerOpened || inner.deliveries.size() < 3)
            return;
        innerOpened = true;
        delete closing;
        closing = nullptr;
        manager.notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"", L"", nullptr);
        runDialogUntil([&] { return plain.deliveries.size() >= 4; });
    };
    manager.notify(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded, L"", L"", nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outer.deliveries.size() == 4 && inner.deliveries.size() == 4; }, velta_test::waitLimitMs(10000)));
    for (const Window* w : {&outer, &inner, &plain}) {
        ASSERT_EQ(w->deliveries.size(), 4u);
        EXPECT_EQ(w->deliveries[0].module, UiNotifyModule::ClientConfig);
        EXPECT_EQ(w->deliveries[1].module, UiNotifyModule::Tip);
        EXPECT_EQ(w->deliveries[2].module, UiNotifyModule::Update);
        EXPECT_EQ(w->deliveries[3].module, UiNotifyModule::Login);
    }
    EXPECT_EQ(closing, nullptr);
    EXPECT_EQ(manager.pendingCount(), 0);
}

TEST(UiBusTest, RecordsLeftAtShutdownAreFreedUndelivered)
{
    auto* manager = new CUIObserverManager();
    Window w("w");
    CUser user;
    user.name = L"left";
    manager->notify(UiNotifyModule::UserLoaded, UiNotifyResult::Succeeded, L"", L"", &user);
    delete manager; // the clone is freed with the record (ASan watches)
    EXPECT_TRUE(w.deliveries.empty());
}

// The delivery timer runs only while notifications wait: an idle bus never
// wakes the GUI thread. Many posters at once must still have every record
// delivered, with none stranded by a timer that settled while they posted.
TEST(UiBusTest, TheTimerRunsOnlyWhileNotificationsWait)
{
    CUIObserverManager manager;
    Window window("w");
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.deliveryDue());

    constexpr int kPosters = 4;
    constexpr int kEach = 300;
    for (int burst = 0; burst < 3; ++burst) {
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&manager] {
                for (int i = 0; i < kEach; ++i)
                    manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"t", L"", nullptr);
            });
        }
        // Delivering while they post, as the GUI thread does.
        const size_t expected = static_cast<size_t>((burst + 1) * kPosters * kEach);
        const bool settled = QTest::qWaitFor(
            [&] { return window.deliveries.size() == expected && !manager.deliveryDue(); }, velta_test::waitLimitMs(20000));
        for (auto& poster : posters)
            poster.join();
        ASSERT_TRUE(settled) << "burst " << burst << ": " << window.deliveries.size() << " of " << expected
                             << (manager.deliveryDue() ? ", timer running" : ", timer idle");
        EXPECT_EQ(manager.pendingCount(), 0);
    }
    // One from the GUI thread itself arms it as well.
    manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"own", L"", nullptr);
    EXPECT_TRUE(manager.deliveryDue());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.deliveryDue(); }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(window.deliveries.back().text, L"own");
}

// A dialog left open in a notify with nothing to deliver wakes no timer; a
// record posted meanwhile starts one, reaches the other window, and the
// timer stops again once it has.
TEST(UiBusTest, ADialogLeftOpenWithNothingToDeliverWakesNoTimer)
{
    CUIObserverManager manager;
    Window modal("modal");
    Window other("other");
    bool idle = false;
    bool late = false;
    bool idleAgain = false;
    modal.onNotify = [&] {
        if (modal.deliveries.size() != 1)
            return;
        idle = runDialogUntil([&] { return other.deliveries.size() == 1 && !manager.deliveryDue(); });
        std::thread worker([&] { manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"", L"late", nullptr); });
        worker.join();
        late = runDialogUntil([&] { return other.deliveries.size() == 2; });
        idleAgain = runDialogUntil([&] { return !manager.deliveryDue(); });
        EXPECT_EQ(modal.deliveries.size(), 1u) << "called again inside its own call";
    };
    manager.notify(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded, L"", L"", nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal.deliveries.size() == 2; }, velta_test::waitLimitMs(60000)));
    EXPECT_TRUE(idle) << "a timer ran with nothing to deliver";
    EXPECT_TRUE(late) << "the record posted while the dialog was open did not arrive";
    EXPECT_TRUE(idleAgain) << "the timer went on after the record was delivered";
    EXPECT_EQ(modal.deliveries[1].text2, L"late");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.deliveryDue(); }, velta_test::waitLimitMs(10000)));
}
