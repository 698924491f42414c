// The transfer notification bus: order, thread, kinds, and observers that
// come and go while records are delivered.

#include "network/http/TransferObserver.h"
#include "network/http/TransferObserverManager.h"
#include "tests/support/DialogLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

#include <memory>
#include <thread>
#include "tests/support/WaitLimit.h"

namespace {

class Recorder : public CTransferObserver
{
public:
    void onProgress(const std::wstring& id, int percent) override
    {
        log << QStringLiteral("%1 progress %2").arg(QString::fromStdWString(id)).arg(percent);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (hook)
            hook();
    }
    void onFinished(const std::wstring& id, int status) override
    {
        log << QStringLiteral("%1 finished %2").arg(QString::fromStdWString(id)).arg(status);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void onText(const std::wstring& id, const std::wstring& text) override
    {
        log << QStringLiteral("%1 text %2").arg(QString::fromStdWString(id), QString::fromStdWString(text));
    }
    QStringList log;
    bool onGuiThread = true;
    std::function<void()> hook;
};

// Overrides only what it needs; the rest arrive at the empty defaults.
class FinishOnly : public CTransferObserver
{
public:
    void onFinished(const std::wstring&, int status) override { statuses << status; }
    QList<int> statuses;
};

TEST(TransferBus, WorkerPostsReachObserversOnTheGuiThreadInOrder)
{
    CTransferObserverManager bus;
    Recorder a;
    FinishOnly b;
    std::thread worker([&bus] {
        bus.postProgress(L"t1", 10);
        bus.postProgress(L"t1", 20);
        bus.postText(L"t1", L"F1");
        bus.postFinished(L"t1", 200);
    });
    worker.join();
    EXPECT_TRUE(a.log.isEmpty()); // nothing before the next tick
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.log.size() >= 4; }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(a.log, QStringList({"t1 progress 10", "t1 progress 20", "t1 text F1", "t1 finished 200"}));
    EXPECT_TRUE(a.onGuiThread);
    EXPECT_EQ(b.statuses, QList<int>({200}));
}

// A failure's reason travels with its end to those that ask for it; the
// others still get the status alone.
TEST(TransferBus, AFailuresReasonReachesOnEnded)
{
    class Reasons : public CTransferObserver
    {
    public:
        void onEnded(const std::wstring& id, int status, const std::wstring& reason) override
        {
            log << QStringLiteral("%1 %2 %3").arg(QString::fromStdWString(id)).arg(status).arg(QString::fromStdWString(reason));
        }
        QStringList log;
    };
    CTransferObserverManager bus;
    Reasons reasons;
    FinishOnly plain;
    bus.postFinished(L"u", 4003, L"文件服务器暂不可用");
    bus.postFinished(L"d", 200);
    bus.deliver();
    bus.deliver();
    EXPECT_EQ(reasons.log, QStringList({"u 4003 文件服务器暂不可用", "d 200 "}));
    EXPECT_EQ(plain.statuses, QList<int>({4003, 200}));
}

TEST(TransferBus, KindZeroIsDroppedAndRegistrationIsCheckedAtDelivery)
{
    CTransferObserverManager bus;
    auto early = std::make_unique<Recorder>();
    TransferNotify empty;
    empty.transferId = L"x";
    bus.post(empty);
    bus.postProgress(L"x", 5);
    Recorder late; // registered after the post, before the tick
    early.reset(); // gone before the tick
    bus.deliver();
    EXPECT_EQ(late.log, QStringList({"x progress 5"}));
}

TEST(TransferBus, HandlersMayOpenAndCloseObservers)
{
    CTransferObserverManager bus;
    Recorder opener;
    auto closed = std::make_unique<Recorder>();
    std::unique_ptr<Recorder> opened;
    opener.hook = [&] {
        closed.reset();
        if (!opened)
            opened = std::make_unique<Recorder>();
    };
    bus.postProgress(L"y", 1);
    bus.postFinished(L"y", 200);
    bus.deliver(); // must neither deadlock nor call the closed observer
    EXPECT_EQ(opener.log, QStringList({"y progress 1", "y finished 200"}));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->log, QStringList({"y finished 200"}));
}

TEST(TransferBus, NestedEventLoopCausesNoNestedDelivery)
{
    CTransferObserverManager bus;
    Recorder modal;
    int depth = 0;
    int deepest = 0;
    bool posted = false;
    modal.hook = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (!posted)
            bus.postProgress(L"z", 99);
        posted = true;
        QEventLoop loop; // what a modal dialog does
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
    };
    bus.postProgress(L"z", 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal.log.size() >= 2; }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(modal.log, QStringList({"z progress 1", "z progress 99"}));
}

TEST(TransferBus, ObserversWithoutABusAreHarmless)
{
    ASSERT_EQ(CTransferObserverManager::instance(), nullptr);
    Recorder orphan;
    CTransferObserverManager bus;
    EXPECT_EQ(CTransferObserverManager::instance(), &bus);
}

} // namespace

// Its timer runs only while records wait: an idle bus never wakes the GUI
// thread, and a record posted from a worker still arrives.
TEST(TransferBus, TheTimerRunsOnlyWhileRecordsWait)
{
    CTransferObserverManager bus;
    Recorder recorder;
    QCoreApplication::processEvents();
    EXPECT_FALSE(bus.deliveryDue());
    for (int round = 0; round < 3; ++round) {
        std::thread worker([&bus, round] { bus.postProgress(L"t", round); });
        worker.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.log.size() == round + 1 && !bus.deliveryDue(); }, velta_test::waitLimitMs(20000)))
            << recorder.log.size() << (bus.deliveryDue() ? ", timer running" : ", timer idle");
    }
    EXPECT_EQ(recorder.log.back(), QStringLiteral("t progress 2"));
}

// A window that opens a modal dialog in its handler holds back only itself:
// what is posted meanwhile reaches the other windows at once, and the window
// with the dialog once its handler has returned, in order.
TEST(TransferBus, AModalHandlerHoldsBackOnlyItsOwnWindow)
{
    CTransferObserverManager bus;
    Recorder modal;
    Recorder other;
    bool reached = false;
    modal.hook = [&] {
        if (modal.log.size() != 1)
            return;
        std::thread worker([&bus] {
            bus.postProgress(L"m", 50);
            bus.postFinished(L"m", 200);
        });
        worker.join();
        reached = runDialogUntil([&] { return other.log.size() == 3 && !bus.deliveryDue(); });
        EXPECT_EQ(modal.log.size(), 1) << "called again inside its own handler";
    };
    bus.postProgress(L"m", 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal.log.size() == 3; }, velta_test::waitLimitMs(60000)));
    EXPECT_TRUE(reached) << other.log.join(QStringLiteral(", ")).toStdString();
    const QStringList expected{"m progress 1", "m progress 50", "m finished 200"};
    EXPECT_EQ(other.log, expected);
    EXPECT_EQ(modal.log, expected);
}
