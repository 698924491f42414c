#include "network/UIObserverManager.h"

#include "model/User.h"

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

    ASSERT_TRUE(QTest::qWaitFor([&] { return b.deliveries.size() == 2; }, 5000));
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

TEST(UiBusTest, AModalLoopInsideNotifyDelaysButNeitherLosesNorRepeats)
{
    CUIObserverManager manager;
    std::vector<std::string> order;
    Window modal("modal", &order);
    bool opened = false;
    modal.onNotify = [&] {
        if (opened)
            return;
        opened = true;
        // A dialog's own event loop: timer ticks run meanwhile, and a record
        // posted now must wait until the dialog is closed.
        manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"during", L"", nullptr);
        QEventLoop dialog;
        QTimer::singleShot(3 * CUIObserverManager::kIntervalMs, &dialog, &QEventLoop::quit);
        dialog.exec();
        EXPECT_EQ(order.size(), 1u); // nothing delivered inside the dialog
    };
    manager.notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"before", L"", nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal.deliveries.size() == 2; }, 5000));
    manager.deliver();
    EXPECT_EQ(order, (std::vector<std::string>{"modal:0", "modal:18"}));
    EXPECT_EQ(manager.pendingCount(), 0);
}

// Two windows; the first opens a modal dialog on the first record while a
// worker posts two more. The second window still gets the first record
// before anything later, and the later records reach both windows in
// posting order once the dialog has closed.
TEST(UiBusTest, RecordsPostedDuringAModalDialogFollowInOrderForEveryWindow)
{
    CUIObserverManager manager;
    std::vector<std::string> order;
    Window first("first", &order);
    Window second("second", &order);
    bool opened = false;
    first.onNotify = [&] {
        if (opened)
            return;
        opened = true;
        std::thread worker([&] {
            manager.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"", L"one", nullptr);
            manager.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
        });
        worker.join();
        QEventLoop dialog;
        QTimer::singleShot(3 * CUIObserverManager::kIntervalMs, &dialog, &QEventLoop::quit);
        dialog.exec();
    };
    manager.notify(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded, L"", L"", nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.deliveries.size() == 3; }, 5000));
    EXPECT_EQ(order, (std::vector<std::string>{"first:42", "second:42", "first:18", "second:18", "first:39",
                         "second:39"}));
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
