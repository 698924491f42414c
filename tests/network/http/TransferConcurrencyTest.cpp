// The transfer manager never runs more than ten transfers at the same time:
// the peer counts concurrent requests.

#include "network/http/FileServerEndpoint.h"
#include "network/http/HttpSettings.h"
#include "network/http/TransferManager.h"
#include "network/http/ZUHttpTransfer.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/http/support/TransferManagerFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Adds twelve downloads, two more than may run together, and compares the peer's peak of
// simultaneous requests with the limit. Each file is held for 1500 ms so that the first ten
// overlap, while the last two wait for a free place. Each task must still report exactly one
// status, 200.
TEST_F(TransferManager, TwelveTasksRunTenAtATime)
{
    QJsonObject downloads;
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        ASSERT_TRUE(peer.putFile(id, id.toUtf8()));
        downloads.insert(id, QJsonObject{{"holdMs", 1500}});
    }
    peer.setConfig({{"downloads", downloads}});
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        EXPECT_TRUE(manager.addDownload(&owner, id.toStdWString(), id.toStdWString(), local(id)));
    }
    ASSERT_TRUE(owner.waitFinished(12));
    // Equality checks both directions: 11 or 12 would break the limit, and a lower peak would mean
    // that places stayed unused.
    EXPECT_EQ(peer.maxActive(), 10);
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        EXPECT_EQ(owner.statuses(id.toStdWString()), std::vector<int>({200}));
        EXPECT_EQ(manager.taskState(id.toStdWString()), TransferSucceeded);
    }
}

} // namespace
