// The core against an HTTPS side that misbehaves while the messaging
// connection works: a server list that fails in every way a server can fail,
// history pages that never end or hang. Memory stays bounded, pushes are
// stored meanwhile, and once the server behaves the client logs in again and
// pulls what it missed on its own.

#include "tests/services/support/ServiceFixture.h"

#include "model/RecentSessionList.h"
#include "tests/support/WaitLimit.h"
#include "tests/support/ProcessMemory.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <fstream>
#include <string>

namespace {

// How far the peak resident size may grow in one case. Under
// AddressSanitizer freed memory waits in its quarantine (256 MiB by
// default) before it is used again, so the peak grows by up to that much
// more however little is held.
#ifdef VELTA_TEST_UNDER_ASAN
constexpr long kGrowthKiB = (64 + 256) * 1024;
#else
constexpr long kGrowthKiB = 64 * 1024;
#endif

constexpr qint64 kMiB = 1024 * 1024;

class HostileHttpTest : public ServiceFixture
{
protected:
    static QJsonObject contact(const QJsonObject& lastMessage, int unread)
    {
        return QJsonObject{{"lastMessage", lastMessage}, {"unread", unread}, {"top", false}, {"disturb", 1},
            {"biz", ""}};
    }
    static QJsonArray page(const QString& prefix, int count, const QString& sender, qint64 newest)
    {
        QJsonArray list;
        for (int i = count; i >= 1; --i)
            list.append(textFrom(prefix + QString::number(i), sender, "m" + QString::number(i), newest - (count - i)));
        return list;
    }
    static QString text(const QJsonObject& object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    // The side channel answers the server list with spec, and the pages of
    // u7 with pages (when not null).
    bool serve(const QJsonObject& listSpec, const QJsonValue& pages = QJsonValue())
    {
        QJsonObject config{{"ask", listSpec}};
        if (!pages.isNull())
            config.insert("askReplies", QJsonObject{{"listMessage:u7", pages}});
        return filePeer.setConfig(config);
    }
    QJsonObject goodList() const { return QJsonObject{{"status", 200}, {"body", serverList()}}; }

    // The times (ms) of the server-list requests from the index on.
    QList<double> listRequestTimes(int from)
    {
        QList<double> times;
        const QList<QJsonObject> asked = filePeer.requestsTo("base/ask.do");
        for (int i = from; i < asked.size(); ++i) {
            const QJsonObject param = QJsonDocument::fromJson(
                asked[i].value("query").toObject().value("param").toString().toUtf8()).object();
            if (param.value("type").toString() == "listServer")
                times.append(asked[i].value("time").toDouble() * 1000.0);
        }
        return times;
    }
};

// The messaging connection is lost while the server list fails: the client
// keeps trying, each time after a longer pause, never gives up the login,
// and logs in again on its own once the server is repaired.
TEST_F(HostileHttpTest, AFailedServerListIsRetriedWithGrowingPausesUntilTheServerIsBack)
{
    constexpr int kIntervalMs = 50;
    sower.facade()->login->setReconnectIntervalMs(kIntervalMs);
    ASSERT_TRUE(loginAndSettle());
    struct Case
    {
        const char* name;
        QJsonObject fault;
    };
    const std::vector<Case> cases = {
        {"HTTP 500", QJsonObject{{"fault", "status"}}},
        {"gzip bomb", QJsonObject{{"fault", "gzipBomb"}}},
        {"endless body", QJsonObject{{"fault", "endless"}, {"bytes", static_cast<double>(128 * kMiB)}}},
        {"cut short", QJsonObject{{"fault", "truncated"}}},
        {"no JSON", QJsonObject{{"status", 200}, {"body", "<html>maintenance</html>"}}},
    };
    int connections = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(serve(c.fault));
        const int asked = filePeer.requestsTo("base/ask.do").size();
        const size_t from = ui->events.size();
        const long before = velta_test::restartPeakKiB();
        ASSERT_TRUE(msgPeer.drop());
        // Tries spaced by 50, 100, 200, 400 ms at least.
        QList<double> times;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            times = listRequestTimes(asked);
            return times.size() >= 5;
        }, velta_test::waitLimitMs(60000)));
        const long grown = velta_test::peakKiB() - before;
        std::printf("%s: peak resident size %ld KiB above the start\n", c.name, grown);
        EXPECT_LT(grown, kGrowthKiB);
        EXPECT_TRUE(ui->of(UiNotifyModule::LoginLost).empty());
        EXPECT_FALSE(sower.facade()->login->isStopped());
        // A cut reply is asked 5 times at once by each try; the others once.
        if (std::string(c.name) != "cut short") {
            EXPECT_GE(times[4] - times[3], 4 * kIntervalMs - 20);
        }

        // Repaired: logged in again without anyone's help.
        ASSERT_TRUE(serve(goodList()));
        ++connections;
        EXPECT_TRUE(msgPeer.waitForConnections(connections, 30000));
        EXPECT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Succeeded, 30000, from));
    }
}

// Pages of the pull after login that never end are refused at the reply
// limit, each try; memory stays bounded, and once the server sends real
// pages the pull stores them.
TEST_F(HostileHttpTest, AnEndlessHistoryPageIsRefusedAndPulledAgainOnceRepaired)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    messages().setPullRetry(50, 200);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(serve(goodList(), QJsonObject{{"fault", "endless"}, {"bytes", static_cast<double>(128 * kMiB)}}));
    ASSERT_TRUE(msgPeer.reply("listLastContact",
        ok(QJsonObject{{"list", QJsonArray{contact(textFrom("N-3", "u7", "m3", 5000), 1)}}})));
    const long before = velta_test::restartPeakKiB();
    messages().requestLastContacts(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls().size() >= 3; }, velta_test::waitLimitMs(60000)));
    const long grown = velta_test::peakKiB() - before;
    std::printf("endless history pages: peak resident size %ld KiB above the start\n", grown);
    EXPECT_LT(grown, kGrowthKiB);
    EXPECT_TRUE(stored(L"u7").empty());

    ASSERT_TRUE(serve(goodList(), QJsonObject{{"status", 200},
                                      {"body", text(ok(QJsonObject{{"list", page("N-", 3, "u7", 5000)}}))}}));
    ASSERT_TRUE(waitStored(L"u7", 3, 30000));
    EXPECT_TRUE(waitSent("ready", 2, 30000));
    EXPECT_EQ(stored(L"u7").size(), 3u);
}

// While a page of the pull after login hangs, pushes (of another
// conversation and of the one being pulled) are stored and shown at once.
TEST_F(HostileHttpTest, PushesAreStoredWhileAHistoryPageHangs)
{
    ASSERT_TRUE(loginAndSettle());
    const QJsonObject held{
        {"status", 200}, {"holdMs", 120000}, {"body", text(ok(QJsonObject{{"list", QJsonArray()}}))}};
    ASSERT_TRUE(serve(goodList(), held));
    ASSERT_TRUE(msgPeer.reply(
        "listLastContact", ok(QJsonObject{{"list", QJsonArray{contact(textFrom("N-3", "u7", "m3", 5000), 1)}}})));
    messages().requestLastContacts(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls().size() >= 1; }, velta_test::waitLimitMs(20000)));

    const size_t from = ui->events.size();
    ASSERT_TRUE(pushMessage(textFrom("LIVE-1", "u9", "while the pull hangs", 6000)));
    ASSERT_TRUE(pushMessage(textFrom("LIVE-2", "u7", "in the conversation pulled", 6001)));
    // The page is held for two minutes and each of its requests for 20 s:
    // the pushes wait for neither.
    EXPECT_TRUE(waitStored(L"u9", 1, 10000));
    EXPECT_TRUE(waitStored(L"u7", 1, 10000));
    for (const wchar_t* id : {L"LIVE-1", L"LIVE-2"}) {
        EXPECT_TRUE(
            ui->waitFor([id](const UiEvent& e) { return e.module == UiNotifyModule::MessageReceived && e.text == id; },
                10000, from));
    }
    // The pull still hangs.
    EXPECT_EQ(sent("ready").size(), 1);
}

} // namespace
