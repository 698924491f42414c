#include "tests/network/support/TransportFixture.h"

#include <QElapsedTimer>

// The real time-out, unshortened: a request the server never answers comes
// back as the client's own "7788" reply 20 to 21 seconds after it was written.
TEST_F(TransportFixture, AnUnansweredRequestTimesOutAfterTwentySecondsInRealTime)
{
    connectAndExchangeKey();
    QJsonObject request = CBusinessBase::makeEnvelope(ActionCode::getUser);
    request.insert("data", QJsonObject{{"userId", "u1"}});
    queue.push(request);
    ASSERT_TRUE(peer.waitForLines(2));
    QElapsedTimer sinceWritten;
    sinceWritten.start();
    const QString id = request.value("id").toString();
    ASSERT_TRUE(service.waitForReply(id, 30000));
    const qint64 elapsed = sinceWritten.elapsed();
    EXPECT_GE(elapsed, 19500); // the write reached the peer a moment after the watch began
    EXPECT_LE(elapsed, 22000);
    int timeOuts = 0;
    for (const RecordingService::Event& e : service.events()) {
        if (e.kind == RecordingService::Event::Response && e.object.value("id").toString() == id) {
            EXPECT_EQ(e.object.value("code").toString(), QStringLiteral("7788"));
            EXPECT_EQ(e.object.value("msg").toString(), QStringLiteral("请求超时"));
            EXPECT_FALSE(e.object.contains("data"));
            ++timeOuts;
        }
    }
    EXPECT_EQ(timeOuts, 1);
    drainBus();
    EXPECT_TRUE(queue.findRequest(id.toStdWString()).isEmpty());
}
