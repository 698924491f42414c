// Pushed messages per second from the peer through framing, deciphering,
// parsing, acknowledgement and dispatch to a service that does nothing;
// beside it, in the same run, the in-process cost of framing, deciphering
// and parsing the same lines. The ratio of the two rates is what the
// transport (socket, reader thread, bus, logging) costs. The transport runs
// twice: with the log folder set, as the client always runs (/1, the
// headline figure; the time runs until every entry is in its file), and with
// nothing logged (/0). Then how long a keep-alive sent behind a burst of
// 10,000 pushes waits for its answer, and the round trip of one request and
// its reply on loopback.

#include "network/BusinessBase.h"
#include "network/BusinessObserverManager.h"
#include "network/Communication.h"
#include "network/LineFramer.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"
#include "network/SessionCipher.h"
#include "network/WireCodec.h"

#include "bench/ArrivalCount.h"
#include "tests/network/support/MessagingPeer.h"

#include <benchmark/benchmark.h>

#include "foundation/Log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 20000;

// One chat message as the server pushes it (about 300 bytes of JSON).
QJsonObject pushedMessage()
{
    const QJsonObject message{{"txt", QStringLiteral("今天下午三点在三楼会议室开会，请带上上周的进度表和预算草案。Meeting at 3 pm.")}};
    const QJsonObject data{{"msgType", 2},
                           {"fromId", "u-1024"},
                           {"fromName", QStringLiteral("张伟")},
                           {"toId", "u-2048"},
                           {"sessionId", "s-88"},
                           {"time", 1700000000123.0},
                           {"message", message}};
    return QJsonObject{{"type", "message"}, {"action", "request"}, {"data", data}};
}

// The service that does nothing but count, so the run knows when the burst
// has been dispatched.
class CountingService : public CBusinessBase
{
public:
    explicit CountingService(CBusinessObserverManager* bus)
        : CBusinessBase(bus)
    {
    }
    ~CountingService() override { leaveBus(); }

    bool onRequest(const QJsonObject&) override
    {
        arrivals.arrived();
        return true;
    }
    bool onResponse(const QJsonObject& reply) override
    {
        if (reply.value(QLatin1String("type")).toString() == QLatin1String("encryptKey"))
            keyText = replyData(reply, QStringLiteral("key")).toString();
        std::lock_guard<std::mutex> lock(mutex);
        ++responses;
        changed.notify_all();
        return true;
    }

    bench::ArrivalCount arrivals;
    // The replies to the run's own requests.
    std::mutex mutex;
    std::condition_variable changed;
    int responses = 0;
    QString keyText;
};

// The network core wired as the controller wires it, connected to the peer
// and past the key exchange.
struct Wire
{
    MessagingPeer peer;
    CBusinessObserverManager bus;
    CMessageTimeOut watch{&bus};
    CCommunication connection{&bus};
    CMessageQueue queue{&connection};
    CountingService service{&bus};
    bool ready = false;

    Wire()
    {
        bus.setMessageQueue(&queue);
        queue.setTimeOutWatch(&watch);
        if (!peer.start() || !peer.reply("getUser", QJsonObject{{"code", "0000"}, {"msg", ""}, {"data", QJsonObject{{"userId", "u1"}}}}))
            return;
        connection.connectServer(L"127.0.0.1", peer.port());
        if (!peer.waitForConnections(1))
            return;
        for (int i = 0; i < 1000 && !connection.isConnected(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        queue.push(CBusinessBase::makeEnvelope(ActionCode::encryptKey));
        std::unique_lock<std::mutex> lock(service.mutex);
        if (!service.changed.wait_for(lock, std::chrono::seconds(10), [this] { return service.responses >= 1; }))
            return;
        ready = connection.setSessionKey(service.keyText.toStdWString());
    }

    ~Wire()
    {
        connection.shutdown();
        bus.shutdown();
        watch.shutdown();
        queue.shutdown();
    }
};

Wire& wire()
{
    static Wire instance;
    return instance;
}

// CPU time of this process (every client thread; the peer is another
// process), in seconds. On a machine shared with other work the wall-clock
// rate depends on what else runs; the CPU spent per message does not.
double processCpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The log folder of the run: a temporary folder, as the client logs to its
// data root.
QTemporaryDir& logFolder()
{
    static QTemporaryDir dir;
    return dir;
}

void setLogging(bool on)
{
    flushLogs();
    processLevelLog().setLogDir(on ? logFolder().path().toStdWString() : std::wstring());
}

// The same lines the peer sends, enciphered in process.
std::string burstText(const std::string& key)
{
    std::string text;
    QJsonObject envelope = pushedMessage();
    for (int i = 0; i < kBurst; ++i) {
        envelope.insert(QStringLiteral("id"), QStringLiteral("b%1").arg(i));
        const QByteArray json = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        text += desEncryptBase64(json.toStdString(), key);
        text += "\r\n";
    }
    return text;
}

void BM_PushedMessagesThroughTransport(benchmark::State& state)
{
    Wire& w = wire();
    if (!w.ready) {
        state.SkipWithError("the peer or the key exchange did not come up");
        return;
    }
    // The peer drops the acknowledgements unread by Python's slow path.
    w.peer.command(QJsonObject{{"cmd", "ignore"}, {"on", true}});
    const bool logged = state.range(0) != 0;
    setLogging(logged);
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        w.service.arrivals.expect(kBurst);
        QJsonObject answer;
        if (!w.peer.command(QJsonObject{{"cmd", "burst"}, {"count", kBurst}, {"envelope", pushedMessage()}}, &answer,
                            60000)) {
            state.SkipWithError("burst failed");
            break;
        }
        if (!w.service.arrivals.waitAll(std::chrono::seconds(60))) {
            state.SkipWithError("the burst was not dispatched in time");
            break;
        }
        // The entries still queued for the log count too.
        flushLogs();
        const Clock::time_point logged = Clock::now();
        cpu += processCpuSeconds() - cpuBefore;
        // The peer enciphers the whole burst before it writes the first
        // byte: the time counts from the first dispatched message to the
        // last (and its log entries), so only the client's work is measured.
        const double seconds =
            std::chrono::duration<double>(std::max(w.service.arrivals.doneAt, logged) - w.service.arrivals.firstAt)
                .count();
        state.SetIterationTime(seconds);
        state.counters["bytes"] = answer.value("bytes").toDouble();
    }
    w.peer.command(QJsonObject{{"cmd", "ignore"}, {"on", false}});
    setLogging(false);
    state.SetItemsProcessed(state.iterations() * (kBurst - 1));
    // Client CPU per message, all threads together (compare with the
    // in-process benchmark's CPU time per message).
    if (state.iterations() > 0)
        state.counters["cpu_us_per_msg"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kBurst);
}

// A keep-alive sent right behind a burst of 10,000 pushes: the time until
// its answer is read back, with the log folder set.
void BM_KeepAliveBehindBurst(benchmark::State& state)
{
    constexpr int kKeepAliveBurst = 10000;
    Wire& w = wire();
    if (!w.ready) {
        state.SkipWithError("the peer or the key exchange did not come up");
        return;
    }
    w.peer.command(QJsonObject{{"cmd", "ignore"}, {"on", true}});
    setLogging(true);
    for (auto _ : state) {
        w.service.arrivals.expect(kKeepAliveBurst);
        if (!w.peer.command(QJsonObject{{"cmd", "burst"}, {"count", kKeepAliveBurst}, {"envelope", pushedMessage()}},
                            nullptr, 60000)
            || !w.peer.command(QJsonObject{{"cmd", "keepalive"}, {"timed", true}})) {
            state.SkipWithError("burst failed");
            break;
        }
        QJsonObject answer;
        if (!w.peer.command(QJsonObject{{"cmd", "keepaliveAnswer"}, {"timeoutMs", 30000}}, &answer, 60000)
            || !answer.value("ok").toBool()) {
            state.SkipWithError("the keep-alive was not answered");
            break;
        }
        state.SetIterationTime(answer.value("ms").toDouble() / 1000.0);
        w.service.arrivals.waitAll(std::chrono::seconds(60));
    }
    setLogging(false);
    w.peer.command(QJsonObject{{"cmd", "ignore"}, {"on", false}});
}

void BM_FrameDecipherParseInProcess(benchmark::State& state)
{
    const std::string key = MessagingPeer::defaultKey().toStdString();
    const std::string text = burstText(key);
    // The key schedule made once, as the connection keeps it.
    const CDesCipher cipher(key);
    for (auto _ : state) {
        CLineFramer framer;
        int objects = 0;
        framer.feed(text.data(), text.size(), [&](const std::string& line) {
            const ReceivedLine received = decodeReceivedLine(line, cipher);
            objects += !received.object.isEmpty();
            benchmark::DoNotOptimize(ackForServerRequest(received.object));
        });
        if (objects != kBurst)
            state.SkipWithError("lines were lost");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["cpu_us_per_msg"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBurst,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same without the JSON reading: framing and deciphering alone.
void BM_FrameDecipherInProcess(benchmark::State& state)
{
    const std::string key = MessagingPeer::defaultKey().toStdString();
    const std::string text = burstText(key);
    const CDesCipher cipher(key);
    for (auto _ : state) {
        CLineFramer framer;
        size_t bytes = 0;
        framer.feed(text.data(), text.size(),
                    [&](const std::string& line) { bytes += cipher.decryptBase64(line.data(), line.size()).size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

// Framing alone, in the reads the socket reader makes in a burst (64 KiB,
// most ending inside a line), one framer for the whole stream as the
// connection keeps it: the framer's buffer is let go whenever a read ends
// on a line's end, and this times what that costs the reads after it.
// Arg 1: the framer; arg 0, the raw baseline in the same run: the same
// lines found with memmem in a buffer reserved once and never let go.
void BM_FrameInSocketReads(benchmark::State& state)
{
    const std::string text = burstText(MessagingPeer::defaultKey().toStdString());
    constexpr size_t kRead = 64 * 1024;
    const bool framer = state.range(0) == 1;
    CLineFramer lines;
    std::string kept;
    kept.reserve(2 * kRead);
    for (auto _ : state) {
        size_t found = 0;
        for (size_t at = 0; at < text.size(); at += kRead) {
            const size_t size = std::min(kRead, text.size() - at);
            if (framer) {
                lines.feed(text.data() + at, size, [&found](const std::string&) { ++found; });
                continue;
            }
            kept.append(text.data() + at, size);
            size_t start = 0;
            while (const void* end = memmem(kept.data() + start, kept.size() - start, "\r\n", 2)) {
                const size_t next = static_cast<size_t>(static_cast<const char*>(end) - kept.data()) + 2;
                std::string line(kept, start, next - start);
                benchmark::DoNotOptimize(line.data());
                ++found;
                start = next;
            }
            kept.erase(0, start);
        }
        if (found != static_cast<size_t>(kBurst))
            state.SkipWithError("lines were lost");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.SetLabel(framer ? "CLineFramer::feed" : "memmem in a kept buffer");
}

void BM_RequestRoundTrip(benchmark::State& state)
{
    Wire& w = wire();
    if (!w.ready) {
        state.SkipWithError("the peer or the key exchange did not come up");
        return;
    }
    for (auto _ : state) {
        int before;
        {
            std::lock_guard<std::mutex> lock(w.service.mutex);
            before = w.service.responses;
        }
        QJsonObject request = CBusinessBase::makeEnvelope(ActionCode::getUser);
        request.insert(QStringLiteral("data"), QJsonObject{{"userId", "u1"}});
        const Clock::time_point start = Clock::now();
        w.queue.push(request);
        std::unique_lock<std::mutex> lock(w.service.mutex);
        if (!w.service.changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return w.service.responses > before; })) {
            state.SkipWithError("no reply");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

} // namespace

BENCHMARK(BM_PushedMessagesThroughTransport)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FrameDecipherParseInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDecipherInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameInSocketReads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepAliveBehindBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RequestRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

int main(int argc, char** argv)
{
    // The program's own log settings: every received line goes to the log
    // folder, and standard error is left as the program leaves it (errors
    // only, no handler of the benchmark's own).
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
