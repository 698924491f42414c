// The transfer manager against the peer: states, cancel of a running and of a
// queued task, one run per id at a time, relays to owners, shutdown.

#include "network/http/FileServerEndpoint.h"
#include "network/http/HttpSettings.h"
#include "network/http/TransferManager.h"
#include "network/http/ZUHttpTransfer.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/http/support/TransferManagerFixture.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Drives the manager through whole task lives and compares three views of each: the state it
// lists, the reports its owner received and the requests the peer counted. Most tests slow the
// peer down by a hold or by small delayed chunks, which opens a window in which a task is surely
// still running or queued. The peer is configured before a task is added, since the download may
// start at once.
TEST_F(TransferManager, StatesOfUnknownQueuedDoneAndFailedTasks)
{
    ASSERT_TRUE(peer.putFile("good", "x"));
    peer.setConfig({{"downloads", QJsonObject{{"good", QJsonObject{{"holdMs", 300}}}}}});
    EXPECT_EQ(manager.taskState(L"nope"), TransferNone);
    EXPECT_EQ(manager.taskState(L""), TransferNone);
    manager.addDownload(&owner, L"good", L"good", local("good"));
    // The 300 ms hold keeps the download from ending before this line reads its state.
    EXPECT_EQ(manager.taskState(L"good"), TransferRunning);
    manager.addDownload(nullptr, L"bad", L"missing", local("bad"));
    // Waits for good alone: the other task has no owner to report to, so its end has to be found
    // by polling.
    ASSERT_TRUE(owner.waitFinished(1));
    // The owner-less task still runs and gets its state.
    velta_test::pollUntil([&] { return manager.taskState(L"bad") != TransferRunning; }, 30000);
    EXPECT_EQ(manager.taskState(L"good"), TransferSucceeded);
    EXPECT_EQ(manager.taskState(L"bad"), TransferFailed);
    // The failed state comes only after five requests for the missing file.
    EXPECT_EQ(downloadsOf("missing"), 5);
}

TEST_F(TransferManager, CancelOfARunningDownloadReports101AndKeepsItsTemporaryFile)
{
    QByteArray data(64 * 1024, 'z');
    ASSERT_TRUE(peer.putFile("slow", data));
    // 64 KiB in chunks of 1024 bytes is 64 chunks; at 30 ms each they take about 1.9 s, long
    // enough to cancel in the middle.
    peer.setConfig({{"downloads", QJsonObject{{"slow", QJsonObject{{"chunk", 1024}, {"delayMs", 30}}}}}});
    manager.addDownload(&owner, L"slow", L"slow", local("slow.bin"));
    // Waiting for progress makes sure the cancel meets a running transfer and not a queued one.
    ASSERT_TRUE(owner.waitProgress(L"slow"));
    manager.cancelTask(L"slow");
    ASSERT_TRUE(owner.waitFinished(1));
    EXPECT_EQ(owner.statuses(L"slow"), std::vector<int>({kTransferCancelled}));
    EXPECT_EQ(manager.taskState(L"slow"), TransferFailed);
    EXPECT_TRUE(QFile::exists(dir.filePath("slow.bin.zutemp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("slow.bin")));
    // A single request: a cancel is not retried the way a failed download is.
    EXPECT_EQ(downloadsOf("slow"), 1);
}

TEST_F(TransferManager, CancelOfAQueuedTaskFinishesItWithoutRunning)
{
    QJsonObject downloads;
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("busy%1").arg(i);
        ASSERT_TRUE(peer.putFile(id, "b"));
        downloads.insert(id, QJsonObject{{"holdMs", 1000}});
    }
    ASSERT_TRUE(peer.putFile("queued", "q"));
    // The ten busy files are held for 1000 ms and take up all ten places, so the eleventh task has
    // to wait in the queue.
    peer.setConfig({{"downloads", downloads}});
    for (int i = 0; i < 10; ++i) {
        const std::wstring id = QStringLiteral("busy%1").arg(i).toStdWString();
        manager.addDownload(&owner, id, id, local(QString::fromStdWString(id)));
    }
    manager.addDownload(&owner, L"queued", L"queued", local("queued"));
    manager.cancelTask(L"queued");
    // Checked without waiting, so the owner must have been told by the time cancelTask returns.
    EXPECT_EQ(owner.statuses(L"queued"), std::vector<int>({kTransferCancelled}));
    EXPECT_EQ(manager.taskState(L"queued"), TransferFailed);
    ASSERT_TRUE(owner.waitFinished(11));
    EXPECT_EQ(downloadsOf("queued"), 0);
    // Looked at again after the busy tasks have ended, when places were free: the cancelled task
    // must not have been started or reported a second time.
    EXPECT_EQ(owner.statuses(L"queued"), std::vector<int>({kTransferCancelled}));
}

TEST_F(TransferManager, AnIdRunsOnceAtATimeAndAgainAfterItEnds)
{
    ASSERT_TRUE(peer.putFile("dup", "d"));
    peer.setConfig({{"downloads", QJsonObject{{"dup", QJsonObject{{"holdMs", 300}}}}}});
    EXPECT_TRUE(manager.addDownload(&owner, L"dup", L"dup", local("dup")));
    // The hold keeps the first run going, so this add is refused. It brings no report of its own
    // either: three adds leave two statuses at the end.
    EXPECT_FALSE(manager.addDownload(&owner, L"dup", L"dup", local("dup")));
    ASSERT_TRUE(owner.waitFinished(1));
    EXPECT_EQ(downloadsOf("dup"), 1);

    EXPECT_TRUE(manager.addDownload(&owner, L"dup", L"dup", local("dup")));
    EXPECT_EQ(manager.taskState(L"dup"), TransferRunning);
    ASSERT_TRUE(owner.waitFinished(2));
    EXPECT_EQ(downloadsOf("dup"), 2);
    EXPECT_EQ(owner.statuses(L"dup"), std::vector<int>({200, 200}));
    EXPECT_EQ(manager.taskState(L"dup"), TransferSucceeded);
}

// A retrying owner reads the outcome and adds the id again from its own
// onFinished: the outcome is listed by then, so the add is not refused as a
// second add of a running task, and the new run is not marked done.
TEST_F(TransferManager, AnOwnerSeesTheOutcomeAndMayAddTheIdAgainFromItsHandler)
{
    ASSERT_TRUE(peer.putFile("again", "a"));
    struct Retrying : IZUHttpTransfer {
        CZUHttpTransferMamager* manager = nullptr;
        std::wstring path;
        // Atomic because the handler runs on another thread than the test, which is blocked in its
        // wait meanwhile.
        std::atomic<int> calls{0};
        std::mutex lock;
        std::condition_variable changed;
        std::vector<int> states;
        std::vector<bool> added;
        void onFinished(const std::wstring& id, int, const std::wstring&) override
        {
            // Read before the add below, which would set the state back to running.
            const int state = manager->taskState(id);
            // The add happens in the first call only; the && skips it in the second, which ends
            // the chain after two runs.
            const bool again = calls++ == 0 && manager->addDownload(this, id, id, path);
            // Taken after the calls into the manager, so the handler does not hold its lock while
            // the manager works.
            std::lock_guard<std::mutex> g(lock);
            states.push_back(state);
            added.push_back(again);
            // Notified with the lock held, so the test cannot leave its wait and destroy the
            // condition variable before this call has returned.
            changed.notify_all();
        }
    } retrying;
    retrying.manager = &manager;
    retrying.path = local("again");
    ASSERT_TRUE(manager.addDownload(&retrying, L"again", L"again", retrying.path));
    std::unique_lock<std::mutex> g(retrying.lock);
    ASSERT_TRUE(retrying.changed.wait_for(g, velta_test::waitLimit(20s), [&] { return retrying.states.size() == 2; }));
    EXPECT_EQ(retrying.states, std::vector<int>({TransferSucceeded, TransferSucceeded}));
    EXPECT_EQ(retrying.added, std::vector<bool>({true, false}));
    EXPECT_EQ(downloadsOf("again"), 2);
}

TEST_F(TransferManager, UploadRelaysItsServerIdAndMessage)
{
    QFile file(dir.filePath("up.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("upload me");
    file.close();
    peer.setConfig({{"register", QJsonObject{{"fileId", "UP1"}}}, {"breakpoint", QJsonObject{{"msg", "已保存"}}}});
    // No file id is given, so the upload has to register first; the id from that reply, UP1,
    // reaches the owner as text, and the msg of the reply to the data becomes the finish text.
    manager.addUpload(&owner, L"u", L"", L"target", UploadOffline, local("up.txt"));
    ASSERT_TRUE(owner.waitFinished(1));
    EXPECT_EQ(owner.statuses(L"u"), std::vector<int>({200}));
    EXPECT_EQ(owner.texts[L"u"], L"UP1");
    EXPECT_EQ(owner.finishText[L"u"], L"已保存");
    EXPECT_EQ(owner.progress[L"u"], 100);
    EXPECT_EQ(peer.uploaded("UP1"), QByteArray("upload me"));
}

// Unlike cancelTask, which reports kTransferCancelled, a shutdown ends the running download
// without telling its owner.
TEST_F(TransferManager, ShutdownCancelsWhatRunsAndCallsNoOwnerAfterwards)
{
    ASSERT_TRUE(peer.putFile("long", QByteArray(64 * 1024, 'l')));
    // 64 chunks at 50 ms each need about 3.2 s, so the download is still under way when shutdown
    // is called.
    peer.setConfig({{"downloads", QJsonObject{{"long", QJsonObject{{"chunk", 1024}, {"delayMs", 50}}}}}});
    manager.addDownload(&owner, L"long", L"long", local("long"));
    ASSERT_TRUE(owner.waitProgress(L"long"));
    manager.shutdown();
    // Read with no wait in between: shutdown returns only once nothing is running.
    EXPECT_EQ(manager.runningCount(), 0);
    EXPECT_TRUE(owner.statuses(L"long").empty());
    EXPECT_FALSE(manager.addDownload(&owner, L"later", L"long", local("later")));
}

} // namespace
