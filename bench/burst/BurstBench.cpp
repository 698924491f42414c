// A burst as a person has it: the real program logged in to the local
// server (tools/localserver) as demo1, its main window shown and the
// conversation with demo2 open in a chat window of its own; a second account
// (the burst peer, tests/e2e/burstsender.py, as demo2 on loopback) sends a
// run of numbered texts as fast as the server takes them. Beside it, on the
// same display, a bare Qt Widgets window (bare_window) that nothing loads.
//
// Both event loops are probed alike, as a window manager does it: a
// _NET_WM_PING client message to a top-level window every 10 ms, answered by
// the toolkit from the window's event loop; the time to its answer is the
// loop's latency (a ping still unanswered at the end counts as long as it
// waited). Reported per round, for the client and the bare window:
//   - the latency percentiles (50, 90, 99) and the worst stall, over the
//     burst and until every text is stored and the client has gone quiet;
//   - the client's CPU (all threads, and its main thread) per text, and the
//     bare window's over the same span (what answering the probe costs); the
//     client counts as quiet once it uses under 20 ms a second more than the
//     bare window does;
//   - for each thread of the client and of the bare window (summed by
//     name), its CPU per text and how often per text it went to sleep by
//     itself (voluntary context switches: each ends with a wake-up);
//   - the time from the first text sent to every text stored;
//   - its VmRSS before the burst, at the peak (sampled every 50 ms) and
//     after it (once quiet, and again after a settling time);
//   - how long the sender took, and the load.
//
//   burst_bench [texts, default 3000] [rounds, default 3] [settle seconds, default 5]
//
// The client is the end-to-end tests' copy of the program (the program and
// its test-only script driver), which opens the conversation as a person
// would; it starts Xvfb itself when DISPLAY is not set. With
// BURST_BENCH_LIBS=<folder> the client takes the project's libraries from
// that folder (another build's, copied there): the same run before a change.
// With BURST_BENCH_BEFORE_LIBS=<folder> a second client runs beside it, the
// same program with the libraries of that folder (another build's, copied
// there), logged in as demo1 too with the same windows: the server pushes
// every text to both, so each round measures before and after on the same
// burst, at the same load (each row is marked with its build).
// With BURST_BENCH_PERF=<file> the client is profiled (perf record -g) from
// the burst's start until it is quiet again; with BURST_BENCH_PERF_MAIN=1 too,
// its main thread alone, with DWARF call chains, with
// BURST_BENCH_PERF_THREAD=<name> the thread of that name alone (velta-reader,
// velta-dispatch, velta-log ...), and with BURST_BENCH_PERF_TRACE=1 the file
// gets the count and time of every thread's system calls instead.
// With BURST_BENCH_WAKES=<file> the client runs with the idle benchmark's
// wake_probe preloaded, which lists each turn of its main loop in the file
// (the events it handled and their CPU; see bench/startup/WakeProbe.cpp).
// BURST_BENCH_RATE=<texts a second> paces the sender (by default it sends
// as fast as the server takes them, which varies with the machine's load,
// and so does the number of texts the client gets in one read).
#include "bench/startup/BenchProcess.h"
#include "bench/startup/PersonLogin.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Last of the project's: Xlib's names.
#include "tests/support/WindowPing.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QByteArray readProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double rssMiB(qint64 pid)
{
    static const QRegularExpression field(QStringLiteral("(?m)^VmRSS:\\s+(\\d+) kB"));
    return field.match(QString::fromLatin1(readProc(QStringLiteral("/proc/%1/status").arg(pid)))).captured(1).toDouble()
        / 1024.0;
}

// CPU of the whole process (utime + stime, ended threads too), ms.
double processCpuMs(qint64 pid)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double tickMs = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * tickMs;
}

// CPU of the main thread, ms (schedstat, nanoseconds).
double mainThreadCpuMs(qint64 pid)
{
    return readProc(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid)).split(' ').value(0).toLongLong() / 1e6;
}

// The id of the process's thread of that name, -1 when it has none.
qint64 threadOf(qint64 pid, const QString& name)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QString::fromLocal8Bit(readProc(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"))).trimmed()
            == name)
            return task.toLongLong();
    }
    return -1;
}

using Latency = PingLatency;

// One thread's CPU (ns) and how often it went to sleep by itself (each of
// which ends with a wake-up), as last read.
struct ThreadUse
{
    QString name;
    qint64 cpuNs = 0;
    qint64 wakes = 0;
};

// Every thread of the process now, by thread id.
std::map<qint64, ThreadUse> threadsOf(qint64 pid)
{
    static const QRegularExpression voluntary(QStringLiteral("(?m)^voluntary_ctxt_switches:\\s+(\\d+)"));
    std::map<qint64, ThreadUse> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tasks + QLatin1Char('/') + task;
        ThreadUse use;
        use.name = QString::fromLocal8Bit(readProc(folder + QStringLiteral("/comm"))).trimmed();
        use.cpuNs = readProc(folder + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
        use.wakes =
            voluntary.match(QString::fromLatin1(readProc(folder + QStringLiteral("/status")))).captured(1).toLongLong();
        threads[task.toLongLong()] = use;
    }
    return threads;
}

// What each thread of the client did over a span, summed by thread name: a
// thread that ends within the span (a worker that stops when idle) counts
// with what it had done when last sampled.
class ThreadWatch
{
public:
    explicit ThreadWatch(qint64 pid)
        : m_pid(pid),
          m_before(threadsOf(pid))
    {
        sample();
    }
    void sample()
    {
        for (auto& [tid, use] : threadsOf(m_pid))
            m_last[tid] = use;
    }
    // Name → (CPU ms, wake-ups) over the span.
    std::map<QString, std::pair<double, qint64>> byName() const
    {
        std::map<QString, std::pair<double, qint64>> sums;
        for (const auto& [tid, use] : m_last) {
            const auto before = m_before.find(tid);
            const bool same = before != m_before.end() && before->second.name == use.name;
            auto& sum = sums[use.name];
            sum.first += (use.cpuNs - (same ? before->second.cpuNs : 0)) / 1e6;
            sum.second += use.wakes - (same ? before->second.wakes : 0);
        }
        return sums;
    }

private:
    qint64 m_pid;
    std::map<qint64, ThreadUse> m_before;
    std::map<qint64, ThreadUse> m_last;
};

// The burst peer as demo2, to demo1.
class Sender
{
public:
    Sender(int socketPort, const QString& tag, int count)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(VELTA_SOURCE_DIR "/tests/e2e/burstsender.py"),
            QString::number(socketPort), QStringLiteral("demo2"), QStringLiteral("demo2pass"), QStringLiteral("u014"),
            tag, QString::number(count), QString::number(qEnvironmentVariableIntValue("BURST_BENCH_RATE"))});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
    }
    ~Sender()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    bool succeeded() const { return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0; }

private:
    QProcess m_process;
};

// How many texts of the run the receiver's database holds.
int storedTexts(const E2eClient& client, const QString& tag)
{
    int count = 0;
    // The names come from the database's own list of tables.
    for (const QString& table :
        client.column(QStringLiteral("select name from sqlite_master where type='table' and name like 'Chat%'"))) {
        count += client
                     .column(QStringLiteral("select count(*) from \"%1\" where instr(message, ?) > 0").arg(table),
                         tag + QLatin1Char('-'))
                     .value(0)
                     .toInt();
    }
    return count;
}

struct Round
{
    Latency velta, bare;
    double senderSeconds = 0;
    double storedSeconds = 0;  // from the first text sent to every text stored
    double drainedSeconds = 0; // from the first text sent to every text stored and the client quiet
    double cpuMsPerText = 0;
    double mainCpuMsPerText = 0;
    // The bare window's CPU over the same span, per text: what answering the
    // probe costs a window that does nothing else.
    double bareCpuMsPerText = 0;
    // The client's CPU per text above the bare window's: the burst's own cost.
    double netCpuMsPerText = 0;
    double rssBefore = 0, rssPeak = 0, rssQuiet = 0, rssSettled = 0;
    double load = 0;
    // Per thread name: CPU ms and wake-ups per text.
    std::map<QString, std::pair<double, double>> threads, bareThreads;
};

// Waits until the process used less than 20 ms of CPU in 1 s more than the
// bare window did in the same second (both answer the probe while it runs), at
// most the limit.
void waitQuiet(qint64 pid, qint64 barePid, int limitMs, const std::function<void()>& meanwhile)
{
    QElapsedTimer clock;
    clock.start();
    double last = processCpuMs(pid);
    double bareLast = processCpuMs(barePid);
    while (clock.elapsed() < limitMs) {
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(50);
            meanwhile();
        }
        const double now = processCpuMs(pid);
        const double bareNow = processCpuMs(barePid);
        if ((now - last) - (bareNow - bareLast) < 20)
            return;
        last = now;
        bareLast = bareNow;
    }
}

// One client under measure: the program of this build, or another build's
// beside it.
struct Subject
{
    const char* build;
    E2eClient* client;
    unsigned long window = 0;
};

// What one subject had when the burst began.
struct Start
{
    double cpu = 0, main = 0;
    std::unique_ptr<ThreadWatch> threads;
};

bool runRound(const std::vector<Subject>& subjects, qint64 barePid, unsigned long bareWindow, const E2eServer& server,
    int texts, int settleSeconds, int round, std::vector<Round>& results)
{
    const QString tag = QStringLiteral("burst%1r%2").arg(QCoreApplication::applicationPid()).arg(round);
    const qint64 clientPid = subjects.front().client->pid();
    for (const Subject& subject : subjects)
        waitQuiet(subject.client->pid(), barePid, 30000, [] {});
    results.assign(subjects.size(), Round());
    std::vector<Start> starts(subjects.size());
    for (size_t i = 0; i < subjects.size(); ++i) {
        const qint64 pid = subjects[i].client->pid();
        results[i].load = loadAverage();
        results[i].rssBefore = rssMiB(pid);
        results[i].rssPeak = results[i].rssBefore;
        starts[i].cpu = processCpuMs(pid);
        starts[i].main = mainThreadCpuMs(pid);
        starts[i].threads = std::make_unique<ThreadWatch>(pid);
    }
    const double bareBefore = processCpuMs(barePid);
    ThreadWatch bareThreads(barePid);
    std::vector<unsigned long> windows;
    for (const Subject& subject : subjects)
        windows.push_back(subject.window);
    windows.push_back(bareWindow);
    WindowPing probe(windows);
    if (!probe.start(10)) {
        std::fprintf(stderr, "the probe could not open the display\n");
        return false;
    }
    // BURST_BENCH_PERF_MAIN=1: the main thread alone, with DWARF call
    // chains (the system's libraries keep no frame pointers);
    // BURST_BENCH_PERF_THREAD=<name>: the same for the client's thread of
    // that name, profiled from when it shows (a worker that ends when idle
    // starts with the burst); BURST_BENCH_PERF_TRACE=1: no samples, the
    // count and time of the system calls of every thread (perf trace -s),
    // with BURST_BENCH_PERF_THREAD too from when that thread shows.
    QProcess perf;
    const QByteArray perfOutput = qgetenv("BURST_BENCH_PERF");
    const QString perfThread = qEnvironmentVariable("BURST_BENCH_PERF_THREAD");
    const bool perfTrace = qEnvironmentVariableIntValue("BURST_BENCH_PERF_TRACE") == 1;
    const bool perfOneThread = qEnvironmentVariableIntValue("BURST_BENCH_PERF_MAIN") == 1 || !perfThread.isEmpty();
    bool perfWanted = !perfOutput.isEmpty();
    // Starts the profiler once the thread it waits for is there; true once started.
    auto startPerf = [&](bool wait) {
        if (!perfWanted)
            return true;
        const qint64 threadId = perfThread.isEmpty() ? clientPid : threadOf(clientPid, perfThread);
        if (threadId < 0)
            return false;
        perfWanted = false;
        QStringList arguments;
        if (perfTrace) {
            arguments << QStringLiteral("trace") << QStringLiteral("-s") << QStringLiteral("-p")
                      << QString::number(clientPid);
        } else {
            arguments << QStringLiteral("record") << QStringLiteral("-F")
                      << (perfOneThread ? QStringLiteral("300") : QStringLiteral("999"));
            arguments << (perfOneThread
                    ? QStringList{QStringLiteral("--call-graph"), QStringLiteral("dwarf,16384"), QStringLiteral("-t")}
                    : QStringList{QStringLiteral("-g"), QStringLiteral("-p")});
            arguments << QString::number(threadId);
        }
        arguments << QStringLiteral("-o") << QString::fromLocal8Bit(perfOutput);
        perf.setProcessChannelMode(QProcess::ForwardedChannels);
        perf.start(QStringLiteral("perf"), arguments);
        perf.waitForStarted(10000);
        if (wait)
            QTest::qWait(1000);
        return true;
    };
    if (perfThread.isEmpty())
        startPerf(true);
    QElapsedTimer clock;
    clock.start();
    auto samplePeak = [&] {
        for (size_t i = 0; i < subjects.size(); ++i) {
            results[i].rssPeak = std::max(results[i].rssPeak, rssMiB(subjects[i].client->pid()));
            starts[i].threads->sample();
        }
        bareThreads.sample();
    };
    double senderSeconds = 0;
    {
        Sender sender(server.socketPort(), tag, texts);
        while (sender.running() && clock.elapsed() < 600000) {
            QTest::qWait(50);
            samplePeak();
            startPerf(false);
        }
        senderSeconds = clock.elapsed() / 1000.0;
        if (!sender.succeeded()) {
            std::fprintf(stderr, "the burst peer failed\n");
            return false;
        }
    }
    for (size_t i = 0; i < subjects.size(); ++i) {
        QElapsedTimer checked;
        checked.start();
        int stored = 0;
        while ((stored = storedTexts(*subjects[i].client, tag)) < texts && checked.elapsed() < 300000) {
            for (int k = 0; k < 4; ++k) {
                QTest::qWait(50);
                samplePeak();
            }
        }
        if (stored < texts) {
            std::fprintf(stderr, "only %d of %d texts were stored (%s)\n", stored, texts, subjects[i].build);
            probe.stop();
            return false;
        }
        results[i].storedSeconds = clock.elapsed() / 1000.0;
    }
    for (size_t i = 0; i < subjects.size(); ++i) {
        waitQuiet(subjects[i].client->pid(), barePid, 60000, samplePeak);
        results[i].drainedSeconds = clock.elapsed() / 1000.0;
    }
    probe.stop();
    if (perf.state() != QProcess::NotRunning) {
        kill(static_cast<pid_t>(perf.processId()), SIGINT);
        perf.waitForFinished(60000);
    }
    const double bareCpuMsPerText = (processCpuMs(barePid) - bareBefore) / texts;
    bareThreads.sample();
    for (size_t i = 0; i < subjects.size(); ++i) {
        Round& result = results[i];
        const qint64 pid = subjects[i].client->pid();
        result.senderSeconds = senderSeconds;
        result.cpuMsPerText = (processCpuMs(pid) - starts[i].cpu) / texts;
        result.mainCpuMsPerText = (mainThreadCpuMs(pid) - starts[i].main) / texts;
        result.bareCpuMsPerText = bareCpuMsPerText;
        result.netCpuMsPerText = result.cpuMsPerText - result.bareCpuMsPerText;
        starts[i].threads->sample();
        for (const auto& [name, use] : starts[i].threads->byName())
            result.threads[name] = {use.first / texts, static_cast<double>(use.second) / texts};
        for (const auto& [name, use] : bareThreads.byName())
            result.bareThreads[name] = {use.first / texts, static_cast<double>(use.second) / texts};
        result.rssQuiet = rssMiB(pid);
    }
    QTest::qWait(settleSeconds * 1000);
    for (size_t i = 0; i < subjects.size(); ++i) {
        results[i].rssSettled = rssMiB(subjects[i].client->pid());
        results[i].velta = pingLatencyOf(probe.delays(i));
        results[i].bare = pingLatencyOf(probe.delays(subjects.size()));
    }
    return true;
}

void printSpread(const char* what, const std::vector<Round>& rounds, double Round::*field, const char* unit)
{
    std::vector<double> values;
    for (const Round& round : rounds)
        values.push_back(round.*field);
    const Spread spread = spreadOf(values);
    std::printf("  %-44s median %9.2f %-7s range %.2f – %.2f\n", what, spread.median, unit, spread.min, spread.max);
}

void printLatency(const char* who, const std::vector<Round>& rounds, Latency Round::*which)
{
    for (const auto& [name, field] : {std::pair{"p50", &Latency::p50}, std::pair{"p90", &Latency::p90},
             std::pair{"p99", &Latency::p99}, std::pair{"worst stall", &Latency::worst}}) {
        std::vector<double> values;
        for (const Round& round : rounds)
            values.push_back((round.*which).*field);
        const Spread spread = spreadOf(values);
        std::printf("  %-44s median %9.2f %-7s range %.2f – %.2f\n",
            (std::string(who) + " event-loop latency, " + name).c_str(), spread.median, "ms", spread.min, spread.max);
    }
}

// Starts a client of demo1 (with another build's libraries when libs is
// set), logs it in and opens the conversation; its main window, 0 when that failed.
unsigned long startSubject(E2eClient& client, DesktopUser& desk, const QString& libs)
{
    // The program as a person starts it: no GL integration named.
    client.setEnvironment(QStringLiteral("QT_XCB_GL_INTEGRATION"), QString());
    if (const char* wakes = std::getenv("BURST_BENCH_WAKES"); wakes && *wakes && libs.isEmpty()) {
        client.setEnvironment(QStringLiteral("LD_PRELOAD"), QStringLiteral(WAKE_PROBE_LIBRARY));
        client.setEnvironment(QStringLiteral("IDLE_BENCH_WAKES_LOG"), QString::fromLocal8Bit(wakes));
    }
    if (!libs.isEmpty())
        client.setEnvironment(QStringLiteral("LD_LIBRARY_PATH"), libs);
    if (const QString problem = client.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass"));
        !problem.isEmpty()) {
        std::fprintf(stderr, "the client did not log in: %s\n", qPrintable(problem));
        return 0;
    }
    if (const QString problem = client.run(QStringLiteral("open u015 0 split")); !problem.isEmpty()) {
        std::fprintf(stderr, "the conversation did not open: %s\n", qPrintable(problem));
        return 0;
    }
    for (const ShownWindow& window : desk.shownWindows(static_cast<pid_t>(client.pid()))) {
        if (isMainWindow(window))
            return window.id;
    }
    std::fprintf(stderr, "no main window of the client on the screen\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    VirtualDisplay display;
    if (!display.ensure())
        return 1;
    QCoreApplication app(argc, argv);
    const int texts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int settleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 5;
    DesktopUser desk;
    if (!desk.ok()) {
        std::fprintf(stderr, "cannot reach the display %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    E2eServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    const StartVariant variant{"GL off", {}, {}};
    QTemporaryDir bareHome;
    QProcess bare;
    bare.setProcessEnvironment(personEnvironment(bareHome.path(), variant));
    bare.setProcessChannelMode(QProcess::ForwardedChannels);
    bare.start(QStringLiteral(BARE_WINDOW_EXECUTABLE), QStringList());
    const unsigned long bareWindow =
        bare.waitForStarted(10000) ? waitForWindow(desk, bare, 30000, [](const ShownWindow&) { return true; }) : 0;
    if (!bareWindow) {
        std::fprintf(stderr, "no bare window\n");
        return 1;
    }

    E2eClient client(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    const QString libs = qEnvironmentVariable("BURST_BENCH_LIBS");
    if (!libs.isEmpty())
        std::printf("the client's libraries: %s\n", qPrintable(libs));
    std::vector<Subject> subjects{{"this", &client, startSubject(client, desk, libs)}};
    const QString beforeLibs = qEnvironmentVariable("BURST_BENCH_BEFORE_LIBS");
    E2eClient beforeClient(QStringLiteral("demo1-before"), server.httpsPort(), server.caFile());
    if (!beforeLibs.isEmpty()) {
        std::printf("beside it the libraries of %s (before)\n", qPrintable(beforeLibs));
        subjects.push_back({"before", &beforeClient, startSubject(beforeClient, desk, beforeLibs)});
    }
    for (const Subject& subject : subjects) {
        if (!subject.window) {
            endProcess(bare);
            return 1;
        }
    }
    std::printf("burst of %d texts from demo2 to demo1, %d rounds; the client's windows:\n", texts, rounds);
    for (const ShownWindow& window : desk.shownWindows(static_cast<pid_t>(client.pid())))
        std::printf("  %s %dx%d\n", window.title.c_str(), window.width, window.height);
    std::printf("%5s %6s | %8s %8s %8s %8s | %8s %8s %8s | %7s %7s %7s %7s | %7s %7s %7s %7s | %6s %6s %6s %5s\n",
        "round", "build", "p50 ms", "p90 ms", "p99 ms", "worst", "bare p50", "p99", "worst", "cpu/txt", "main/txt",
        "bare", "net", "RSS0", "peak", "quiet", "settled", "send s", "stored", "done s", "load");
    std::vector<std::vector<Round>> results(subjects.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<Round> these;
        if (!runRound(subjects, bare.processId(), bareWindow, server, texts, settleSeconds, round, these)) {
            endProcess(bare);
            return 1;
        }
        for (size_t i = 0; i < subjects.size(); ++i) {
            const Round& result = these[i];
            results[i].push_back(result);
            std::printf("%5d %6s | %8.1f %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f | %7.3f %7.3f %7.3f %7.3f | %7.1f "
                        "%7.1f %7.1f %7.1f | %6.1f %6.1f %6.1f %5.1f\n",
                round, subjects[i].build, result.velta.p50, result.velta.p90, result.velta.p99, result.velta.worst,
                result.bare.p50, result.bare.p99, result.bare.worst, result.cpuMsPerText, result.mainCpuMsPerText,
                result.bareCpuMsPerText, result.netCpuMsPerText, result.rssBefore, result.rssPeak, result.rssQuiet,
                result.rssSettled, result.senderSeconds, result.storedSeconds, result.drainedSeconds, result.load);
            std::printf("      per text, by thread (CPU ms / wake-ups):");
            for (const auto& [name, use] : result.threads)
                std::printf(" %s %.3f/%.2f", qPrintable(name), use.first, use.second);
            std::printf("; bare window's:");
            for (const auto& [name, use] : result.bareThreads)
                std::printf(" %s %.3f/%.2f", qPrintable(name), use.first, use.second);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    for (size_t i = 0; i < subjects.size(); ++i) {
        std::printf("summary of %s build (medians of the rounds):\n", subjects[i].build);
        printLatency("velta", results[i], &Round::velta);
        printLatency("bare window", results[i], &Round::bare);
        printSpread("velta CPU per text, all threads", results[i], &Round::cpuMsPerText, "ms");
        printSpread("velta CPU per text, main thread", results[i], &Round::mainCpuMsPerText, "ms");
        printSpread("bare window CPU over the span, per text", results[i], &Round::bareCpuMsPerText, "ms");
        printSpread("velta CPU per text above the bare window", results[i], &Round::netCpuMsPerText, "ms");
        printSpread("velta VmRSS before the burst", results[i], &Round::rssBefore, "MiB");
        printSpread("velta VmRSS at the peak", results[i], &Round::rssPeak, "MiB");
        printSpread("velta VmRSS once quiet", results[i], &Round::rssQuiet, "MiB");
        printSpread("velta VmRSS after settling", results[i], &Round::rssSettled, "MiB");
        printSpread("sender's time for the burst", results[i], &Round::senderSeconds, "s");
        printSpread("first text sent to every text stored", results[i], &Round::storedSeconds, "s");
        printSpread("first text sent to the client quiet", results[i], &Round::drainedSeconds, "s");
    }
    for (const Subject& subject : subjects)
        subject.client->stop();
    endProcess(bare);
    return 0;
}
