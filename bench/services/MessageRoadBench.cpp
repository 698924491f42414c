// Pushed text messages per second from the messaging peer through the whole
// client road: socket, framing, deciphering, parsing, acknowledgement,
// dispatch to the message service, storing in the account database, the
// recent list and the UI notification, with the log folder set as in the
// client; and the same texts handed to the dispatcher at once (its storing
// side alone). Beside them, in the same run: the same lines deciphered,
// parsed and inserted in process, one statement each and in one batch.

#include "bench/ArrivalCount.h"
#include "foundation/LocalEnvironment.h"
#include "model/AttachmentJson.h"
#include "model/Message.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/DataCenter.h"
#include "network/BusinessBase.h"
#include "network/BusinessObserverManager.h"
#include "network/SessionCipher.h"
#include "network/UiNotify.h"
#include "network/WireCodec.h"
#include "network/controller/BusFacade.h"
#include "network/controller/BusLogin.h"
#include "network/controller/Sower.h"
#include "network/http/HttpSettings.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/support/MessagingPeer.h"
#include "tests/support/InMemorySecretStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 5000;

QJsonObject ok(const QJsonValue& data)
{
    return QJsonObject{{"code", "0000"}, {"msg", ""}, {"data", data}};
}

// One chat text from u20 to u1 as the server pushes it.
QJsonObject pushedText(const QString& id)
{
    return QJsonObject{{"type", "message"}, {"action", "request"}, {"id", id},
        {"data", QJsonObject{{"id", id}, {"time", 1700000000000.0}, {"sourceId", "u20"}, {"sourceName", "张伟"},
                     {"type", "user"}, {"targetId", "u1"}, {"targetName", "Alice"}, {"callback", "0"},
                     {"read", false}, {"msgType", 2},
                     {"message", QJsonObject{{"txt", QStringLiteral("今天下午三点在三楼会议室开会，请带上上周的进度表和预算草案。")}}}}}};
}

// Registered after the facade. The message service stores a burst in
// batches that end before anything else is handled, at the latest with the
// burst's last message: when that reaches the counter, the message service
// has stored and announced the whole burst.
class CountingService : public CBusinessBase
{
public:
    explicit CountingService(CBusinessObserverManager* bus)
        : CBusinessBase(bus)
    {
    }
    ~CountingService() override { leaveBus(); }
    bool onRequest(const QJsonObject& push) override
    {
        if (push.value(QLatin1String("type")).toString() != QLatin1String("message"))
            return true;
        arrivals.arrived();
        return true;
    }
    bench::ArrivalCount arrivals;
};

// The whole core, logged in as u1 against the two peers.
struct Road
{
    QTemporaryDir root;
    FilePeer filePeer;
    MessagingPeer msgPeer;
    CSower sower;
    std::unique_ptr<CountingService> counter;
    bool ready = false;

    Road()
    {
        if (!filePeer.start() || !msgPeer.start())
            return;
        CHttpSettings::setCaFile(filePeer.caFile());
        const QJsonObject server{{"serverId", "s1"}, {"ip", "127.0.0.1"}, {"socketPort", msgPeer.port()},
            {"httpsPort", filePeer.port()}, {"count", 0}};
        const QString list = QString::fromUtf8(QJsonDocument(ok(QJsonObject{{"message", QJsonArray{server}},
                                                                  {"resource", QJsonArray{server}}}))
                                                   .toJson(QJsonDocument::Compact));
        filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200}, {"body", list}}}});
        msgPeer.reply("clientConfig", ok(QJsonObject()));
        msgPeer.reply("login", ok(QJsonObject{{"ticket", "T-1"}, {"userId", "u1"}, {"name", "Alice"}}));
        msgPeer.reply("listLastContact", ok(QJsonObject{{"list", QJsonArray()}}));
        CSowerOptions options;
        options.environment.rootDir = root.path();
        options.environment.secretStore = std::make_shared<InMemorySecretStore>();
        options.environment.autoStartDir = root.filePath("autostart");
        if (!sower.init(options))
            return;
        sower.setServer(L"127.0.0.1", filePeer.port());
        sower.facade()->login->guard().setDirectory(root.path());
        counter = std::make_unique<CountingService>(sower.businessBus());
        sower.login(L"alice", L"pw", false);
        for (int i = 0; i < 2000 && sower.dataCenter()->currentUserId().empty(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ready = !sower.dataCenter()->currentUserId().empty();
        // The peer drops the acknowledgements unread by its slow path.
        msgPeer.command(QJsonObject{{"cmd", "ignore"}, {"on", true}});
    }
    ~Road()
    {
        counter.reset();
        sower.shutdown();
    }
};

Road& road()
{
    static Road instance;
    return instance;
}

void BM_PushedTextsThroughTheWholeRoad(benchmark::State& state)
{
    Road& r = road();
    if (!r.ready) {
        state.SkipWithError("the peers or the login did not come up");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        r.counter->arrivals.expect(kBurst);
        const QString prefix = QStringLiteral("R%1-").arg(round++);
        if (!r.msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", kBurst}, {"envelope", pushedText("x")},
                                   {"prefix", prefix}},
                nullptr, 120000)) {
            state.SkipWithError("burst failed");
            break;
        }
        if (!r.counter->arrivals.waitAll(std::chrono::seconds(120))) {
            state.SkipWithError("the burst was not stored in time");
            break;
        }
        // From the first stored message to the last: the client's work only.
        state.SetIterationTime(
            std::chrono::duration<double>(r.counter->arrivals.doneAt - r.counter->arrivals.firstAt).count());
        // The UI bus delivers on this thread's timer.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * (kBurst - 1));
}

// The storing side alone: the same texts posted straight to the business bus
// as parsed objects (what the reader hands over), all at once, so the whole
// burst waits on the dispatcher and the message service stores it in
// batches; from the first post to the last message stored and announced.
void BM_PushedTextsFromTheDispatcher(benchmark::State& state)
{
    Road& r = road();
    if (!r.ready) {
        state.SkipWithError("the login did not come up");
        return;
    }
    CBusinessObserverManager* bus = r.sower.businessBus();
    int round = 0;
    for (auto _ : state) {
        std::vector<QJsonObject> burst;
        burst.reserve(kBurst);
        for (int i = 0; i < kBurst; ++i)
            burst.push_back(pushedText(QStringLiteral("D%1-%2").arg(round).arg(i)));
        ++round;
        r.counter->arrivals.expect(kBurst);
        const Clock::time_point start = Clock::now();
        for (const QJsonObject& object : burst)
            bus->post(object, BusinessNotifyKind::Received);
        if (!r.counter->arrivals.waitAll(std::chrono::seconds(120))) {
            state.SkipWithError("the burst was not stored in time");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(r.counter->arrivals.doneAt - start).count());
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

// The lines the peer writes, enciphered in process with the same key.
std::vector<std::string> burstLines(const std::string& key)
{
    std::vector<std::string> lines;
    for (int i = 0; i < kBurst; ++i) {
        const QByteArray json = QJsonDocument(pushedText(QStringLiteral("raw-%1").arg(i))).toJson(QJsonDocument::Compact);
        lines.push_back(desEncryptBase64(json.toStdString(), key));
    }
    return lines;
}

void rawDecipherParseInsert(benchmark::State& state, bool batch)
{
    Road& r = road();
    if (!r.ready) {
        state.SkipWithError("the login did not come up");
        return;
    }
    const std::string key = MessagingPeer::defaultKey().toStdString();
    const std::vector<std::string> lines = burstLines(key);
    CDataCenter& data = *r.sower.dataCenter();
    int round = 0;
    for (auto _ : state) {
        const std::wstring conversation = (batch ? L"raw-batch-" : L"raw-single-") + std::to_wstring(round++);
        if (batch)
            data.beginTransaction();
        for (const std::string& line : lines) {
            const ReceivedLine received = decodeReceivedLine(line, key);
            CMessage message;
            messageFromJson(received.object.value(QStringLiteral("data")).toObject(), &message);
            message.sourceId = conversation;
            message.status = MessageAcked;
            message.isContinuity = 1;
            data.saveMessage(message);
        }
        if (batch)
            data.commitTransaction();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_RawDecipherParseInsertEach(benchmark::State& state)
{
    rawDecipherParseInsert(state, false);
}

void BM_RawDecipherParseInsertBatch(benchmark::State& state)
{
    rawDecipherParseInsert(state, true);
}

} // namespace

BENCHMARK(BM_PushedTextsThroughTheWholeRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PushedTextsFromTheDispatcher)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawDecipherParseInsertEach)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawDecipherParseInsertBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Standard error as the program leaves it (errors only).
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
