// An idle, logged-in client beside a bare Qt Widgets window, as a person
// runs them: the local server (tools/localserver, its sample organisation)
// on loopback and the client's settings written by its "configure-client",
// as tools/setup.sh does; the program started without arguments, the
// password typed into its login window (XTest key presses) and Return
// pressed; then, once its main window is on screen and a settling time has
// passed, both processes are left alone for the measured time. Read from
// /proc at both ends of that time, for each:
//   - the main thread's wake-ups (voluntary and involuntary context
//     switches, /proc/<pid>/task/<pid>/status), per second;
//   - CPU time of the whole process (utime + stime, all threads, ended ones
//     too), and of each thread (schedstat, nanoseconds), per minute;
//   - at the end VmRSS (its anonymous and file parts) and Pss.
// The threads of the first round are listed with their own wake-ups and CPU.
// In each start variant, for both (software GL, GL off, each also with the
// extra image-format plug-ins when BENCH_EXTRA_PLUGINS names them; see
// PersonLogin.h).
//   idle_bench [idle seconds, default 60] [rounds, default 3] [settle seconds, default 20]
// With IDLE_BENCH_BEFORE=<another build's velta> (its libraries where its
// run path says) that build is measured too, in every round, in turn with
// this one: before and after in one run.
// With IDLE_BENCH_WAKES=1 the clients run with wake_probe preloaded, and the
// first round lists every turn of the client's main loop in the idle time:
// when (seconds into it), its thread CPU, the pixmap cache's size and the
// events it handled (see WakeProbe.cpp).
#include "BenchProcess.h"
#include "tests/e2e/DesktopUser.h"
#include "PersonLogin.h"
#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

struct Memory
{
    double rss = 0;
    double anon = 0;
    double file = 0;
    double pss = 0;
};

QByteArray readProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double kibField(const QString& text, const char* name)
{
    const QRegularExpression field(QStringLiteral("(?m)^%1:\\s+(\\d+) kB").arg(QLatin1String(name)));
    return field.match(text).captured(1).toDouble() / 1024.0;
}

Memory memoryOf(qint64 pid)
{
    Memory memory;
    const QString status = QString::fromLatin1(readProc(QStringLiteral("/proc/%1/status").arg(pid)));
    memory.rss = kibField(status, "VmRSS");
    memory.anon = kibField(status, "RssAnon");
    memory.file = kibField(status, "RssFile");
    memory.pss = kibField(QString::fromLatin1(readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid))), "Pss");
    return memory;
}

struct ThreadCount
{
    QString name;
    qint64 switches = 0; // voluntary + involuntary
    qint64 runNs = 0;    // time on a CPU
};

// One look at a process: its threads, and its CPU time in clock ticks.
struct Sample
{
    std::map<qint64, ThreadCount> threads;
    qint64 ticks = 0;
};

qint64 switchesIn(const QByteArray& status)
{
    static const QRegularExpression field(QStringLiteral("(?m)^(?:non)?voluntary_ctxt_switches:\\s+(\\d+)"));
    qint64 sum = 0;
    for (auto it = field.globalMatch(QString::fromLatin1(status)); it.hasNext();)
        sum += it.next().captured(1).toLongLong();
    return sum;
}

Sample sampleOf(qint64 pid)
{
    Sample sample;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadCount& thread = sample.threads[tid.toLongLong()];
        thread.name = QString::fromUtf8(readProc(task + QLatin1Char('/') + tid + QStringLiteral("/comm"))).trimmed();
        thread.switches = switchesIn(readProc(task + QLatin1Char('/') + tid + QStringLiteral("/status")));
        thread.runNs = readProc(task + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
    }
    // utime and stime: fields 14 and 15, counted after the command's ")".
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    sample.ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return sample;
}

struct Idle
{
    double mainWakeUpsPerSecond = 0;
    double cpuMsPerMinute = 0;      // the process, all threads (clock ticks)
    double threadsMsPerMinute = 0;  // the threads there at both ends (nanoseconds)
    double mainMsPerMinute = 0;
    double allWakeUpsPerSecond = 0;
};

Idle idleBetween(qint64 pid, const Sample& first, const Sample& last, double seconds)
{
    Idle idle;
    const double tickMs = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    idle.cpuMsPerMinute = (last.ticks - first.ticks) * tickMs * 60.0 / seconds;
    qint64 ns = 0;
    qint64 switches = 0;
    for (const auto& [tid, thread] : last.threads) {
        const auto before = first.threads.find(tid);
        const ThreadCount start = before == first.threads.end() ? ThreadCount() : before->second;
        ns += thread.runNs - start.runNs;
        switches += thread.switches - start.switches;
        if (tid == pid) {
            idle.mainWakeUpsPerSecond = (thread.switches - start.switches) / seconds;
            idle.mainMsPerMinute = (thread.runNs - start.runNs) / 1e6 * 60.0 / seconds;
        }
    }
    idle.threadsMsPerMinute = ns / 1e6 * 60.0 / seconds;
    idle.allWakeUpsPerSecond = switches / seconds;
    return idle;
}

void printThreads(qint64 pid, const Sample& first, const Sample& last, double seconds)
{
    std::printf("  velta's threads over the idle time (wake-ups/s, CPU ms/min):\n");
    for (const auto& [tid, thread] : last.threads) {
        const auto before = first.threads.find(tid);
        const ThreadCount start = before == first.threads.end() ? ThreadCount() : before->second;
        std::printf("    %-16s %s %8.2f %8.2f%s\n", qPrintable(thread.name), tid == pid ? "(main)" : "      ",
            (thread.switches - start.switches) / seconds, (thread.runNs - start.runNs) / 1e6 * 60.0 / seconds,
            before == first.threads.end() ? "  (started meanwhile)" : "");
    }
}

// The mappings that hold most of a process's resident memory, summed per
// file (a library's code, its relocated data and its private pages
// together) or per kind of anonymous memory: what a cut would have to cut.
void printLargestMappings(qint64 pid, int count)
{
    struct Usage
    {
        double rss = 0;
        double anon = 0;
    };
    QMap<QString, Usage> byName;
    QString current;
    const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\d+\\s*(.*)$"));
    const QRegularExpression field(QStringLiteral("^(Rss|Anonymous):\\s+(\\d+) kB"));
    for (const QByteArray& raw : readProc(QStringLiteral("/proc/%1/smaps").arg(pid)).split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        if (const QRegularExpressionMatch match = header.match(line); match.hasMatch()) {
            current = match.captured(1).trimmed();
            if (current.isEmpty())
                current = QStringLiteral("[anonymous]");
            continue;
        }
        if (const QRegularExpressionMatch match = field.match(line); match.hasMatch()) {
            Usage& usage = byName[current];
            (match.captured(1) == QLatin1String("Rss") ? usage.rss : usage.anon) += match.captured(2).toDouble() / 1024.0;
        }
    }
    QVector<QPair<double, QString>> order;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        order.append({it->rss, it.key()});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList formatPlugins;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.key().contains(QLatin1String("/imageformats/")))
            formatPlugins << it.key().section(QLatin1Char('/'), -1);
    }
    std::printf("  velta's image-format plug-ins mapped: %d %s\n", int(formatPlugins.size()),
        qPrintable(formatPlugins.join(QLatin1Char(' '))));
    std::printf("  velta's largest mappings (Rss MiB, of it private/anonymous MiB):\n");
    for (int i = 0; i < std::min(count, int(order.size())); ++i)
        std::printf("    %7.1f %7.1f  %s\n", order[i].first, byName[order[i].second].anon,
            qPrintable(order[i].second.section(QLatin1Char('/'), -1)));
}

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The probe's lines stamped between from and to (monotonic seconds).
void printWakes(const QString& log, double from, double to)
{
    std::printf("  velta's main-loop turns over the idle time (s into it, CPU ms, pixmap cache KiB | events):\n");
    for (const QByteArray& line : readProc(log).split('\n')) {
        const double at = line.left(line.indexOf(' ')).toDouble();
        if (at >= from && at <= to)
            std::printf("    %7.2f %s\n", at - from, line.mid(line.indexOf(' ') + 1).constData());
    }
}

struct Figures
{
    std::vector<double> mainWakeUps, cpu, threadsCpu, mainCpu, allWakeUps, rss, anon, pss;
    void add(const Idle& idle, const Memory& memory)
    {
        mainWakeUps.push_back(idle.mainWakeUpsPerSecond);
        cpu.push_back(idle.cpuMsPerMinute);
        threadsCpu.push_back(idle.threadsMsPerMinute);
        mainCpu.push_back(idle.mainMsPerMinute);
        allWakeUps.push_back(idle.allWakeUpsPerSecond);
        rss.push_back(memory.rss);
        anon.push_back(memory.anon);
        pss.push_back(memory.pss);
    }
};

void printSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    const Spread spread = spreadOf(values);
    std::printf("  %-46s median %8.2f %-9s range %.2f – %.2f\n", what, spread.median, unit, spread.min, spread.max);
}

void printFigures(const char* who, const Figures& figures)
{
    const std::string prefix = std::string(who) + " ";
    printSpread((prefix + "main-thread wake-ups").c_str(), figures.mainWakeUps, "/s");
    printSpread((prefix + "wake-ups, all threads").c_str(), figures.allWakeUps, "/s");
    printSpread((prefix + "CPU, process (ticks)").c_str(), figures.cpu, "ms/min");
    printSpread((prefix + "CPU, threads (ns)").c_str(), figures.threadsCpu, "ms/min");
    printSpread((prefix + "CPU, main thread").c_str(), figures.mainCpu, "ms/min");
    printSpread((prefix + "VmRSS").c_str(), figures.rss, "MiB");
    printSpread((prefix + "RssAnon").c_str(), figures.anon, "MiB");
    printSpread((prefix + "Pss").c_str(), figures.pss, "MiB");
}

struct Measured
{
    bool ok = false;
    Idle velta;
    Memory veltaMemory;
    Idle bare;
    Memory bareMemory;
};

// One round for one program: the bare window started beside it, the
// program logged in as a person logs in, both left alone for the idle time.
Measured measure(const QString& velta, const E2eServer& server, DesktopUser& desk, const StartVariant& variant,
    int settleSeconds,
    int idleSeconds, bool details)
{
    Measured result;
    QTemporaryDir bareHome;
    QProcess bare;
    bare.setProcessEnvironment(personEnvironment(bareHome.path(), variant));
    bare.setProcessChannelMode(QProcess::ForwardedChannels);
    bare.start(QStringLiteral(BARE_WINDOW_EXECUTABLE), QStringList());
    bare.waitForStarted(10000);

    QTemporaryDir home;
    QProcessEnvironment env = personEnvironment(home.path(), variant);
    const QString wakesLog = home.filePath(QStringLiteral("wakes.log"));
    if (const char* wakes = std::getenv("IDLE_BENCH_WAKES"); wakes && *wakes && *wakes != '0') {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(WAKE_PROBE_LIBRARY));
        env.insert(QStringLiteral("IDLE_BENCH_WAKES_LOG"), wakesLog);
    }
    if (const QString problem = configureClientHome(env, home.path(), server, QStringLiteral("demo1")); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        endProcess(bare);
        return result;
    }
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(velta, QStringList());
    client.waitForStarted(10000);
    const unsigned long login = waitForWindow(desk, client, 60000, isLoginWindow);
    unsigned long main = 0;
    if (login) {
        typePassword(desk, login, "demo1pass");
        main = waitForWindow(desk, client, 120000, isMainWindow);
    }
    const bool bareShown = waitForWindow(desk, bare, 30000, [](const ShownWindow&) { return true; }) != 0;
    if (!login || !main || !bareShown) {
        std::fprintf(stderr, "%s\n", !login ? "velta showed no login window"
                                   : !main ? "velta showed no main window after the login"
                                           : "the bare window did not show");
        endProcess(client);
        endProcess(bare);
        return result;
    }
    QTest::qWait(settleSeconds * 1000);

    const double idleStart = monotonicSeconds();
    const Sample veltaFirst = sampleOf(client.processId());
    const Sample bareFirst = sampleOf(bare.processId());
    QElapsedTimer clock;
    clock.start();
    // Nothing here touches either program meanwhile.
    QTest::qWait(idleSeconds * 1000);
    const Sample veltaLast = sampleOf(client.processId());
    const Sample bareLast = sampleOf(bare.processId());
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The figures are of the main window shown: it is still on the screen.
    const std::vector<ShownWindow> shown = desk.shownWindows(static_cast<pid_t>(client.processId()));
    if (std::none_of(shown.begin(), shown.end(), isMainWindow)) {
        std::fprintf(stderr, "velta's main window was not on the screen at the end of the idle time\n");
        endProcess(client);
        endProcess(bare);
        return result;
    }
    result.veltaMemory = memoryOf(client.processId());
    result.bareMemory = memoryOf(bare.processId());
    result.velta = idleBetween(client.processId(), veltaFirst, veltaLast, seconds);
    result.bare = idleBetween(bare.processId(), bareFirst, bareLast, seconds);
    if (details) {
        printThreads(client.processId(), veltaFirst, veltaLast, seconds);
        printLargestMappings(client.processId(), 20);
        if (env.contains(QStringLiteral("IDLE_BENCH_WAKES_LOG")))
            printWakes(wakesLog, idleStart, idleStart + seconds);
    }
    endProcess(client);
    endProcess(bare);
    result.ok = true;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    VirtualDisplay display;
    if (!display.ensure())
        return 1;
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int settleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 20;
    struct Program
    {
        const char* name;
        QString path;
        Figures figures;
        Figures bare;
    };
    std::vector<Program> programs{{"velta", QStringLiteral(VELTA_EXECUTABLE), {}, {}}};
    if (const char* before = std::getenv("IDLE_BENCH_BEFORE"); before && *before)
        programs.push_back({"before", QString::fromLocal8Bit(before), {}, {}});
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
    for (const Program& program : programs)
        std::printf("%s: %s\n", program.name, qPrintable(program.path));
    for (const StartVariant& variant : startVariants()) {
        std::printf("== %s, settle %d s, idle %d s, %d rounds\n", variant.name.c_str(), settleSeconds, idleSeconds,
            rounds);
        std::printf("%5s %-7s| %9s %9s %9s %9s %9s | %9s %9s %9s %9s\n", "round", "", "wake/s", "cpu ms/m",
            "main ms/m", "RSS MiB", "Pss MiB", "bare w/s", "cpu ms/m", "RSS MiB", "Pss MiB");
        for (Program& program : programs) {
            program.figures = Figures();
            program.bare = Figures();
        }
        for (int round = 0; round < rounds; ++round) {
            // Each program goes first in turn.
            for (size_t i = 0; i < programs.size(); ++i) {
                Program& program = programs[(round + i) % programs.size()];
                const Measured measured =
                    measure(program.path, server, desk, variant, settleSeconds, idleSeconds, round == 0);
                if (!measured.ok)
                    return 1;
                program.figures.add(measured.velta, measured.veltaMemory);
                program.bare.add(measured.bare, measured.bareMemory);
                std::printf("%5d %-7s| %9.2f %9.1f %9.1f %9.1f %9.1f | %9.2f %9.1f %9.1f %9.1f\n", round,
                    program.name, measured.velta.mainWakeUpsPerSecond, measured.velta.cpuMsPerMinute,
                    measured.velta.mainMsPerMinute, measured.veltaMemory.rss, measured.veltaMemory.pss,
                    measured.bare.mainWakeUpsPerSecond, measured.bare.cpuMsPerMinute, measured.bareMemory.rss,
                    measured.bareMemory.pss);
                std::fflush(stdout);
            }
        }
        std::printf("summary:\n");
        for (const Program& program : programs) {
            printFigures(program.name, program.figures);
            printFigures((std::string("bare beside ") + program.name).c_str(), program.bare);
        }
    }
    return 0;
}
