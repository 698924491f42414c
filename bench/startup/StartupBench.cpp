// Start-up of the real program beside a bare Qt Widgets window, in one run:
// both are started with --quit-after-first-paint, alternately (the program
// first in even rounds, the bare window first in odd ones), on the same
// virtual display with the same private home. Per round and as median and
// range: the time from starting the process to its first painted window,
// the ratio of the two, and each one's peak RSS. Once with the system's GL
// (software rendering on a virtual display) and once with
// QT_XCB_GL_INTEGRATION=none for both. Then the program's shared libraries
// (ldd) and the dynamic loader's relocations (LD_DEBUG=statistics). A
// window's time ends when its first frame is on the screen: painted, flushed
// and drawn by the display server. Last, the start to the logged-in main
// window after Return in its login window, against the local server on
// loopback, beside the bare window.
//   startup_bench [rounds, default 11]
// With STARTUP_BENCH_BEFORE set to another build's program (and
// STARTUP_BENCH_BEFORE_LIBS to the folder of its libraries, if they are not
// where its run path says), that build runs in every round too, in turn with
// the other two, so a change is measured before and after in the same run.
#include "BenchProcess.h"

#include "tests/e2e/DesktopUser.h"
#include "PersonLogin.h"
#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kVelta = VELTA_EXECUTABLE;
const std::string kBare = BARE_WINDOW_EXECUTABLE;

double ms(const ChildRun& run)
{
    return (run.firstPaintUs - run.startUs) / 1000.0;
}

double mib(long kib)
{
    return kib / 1024.0;
}

void printSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    const Spread spread = spreadOf(values);
    std::printf("  %-22s median %8.2f %s   range %.2f – %.2f\n", what, spread.median, unit, spread.min, spread.max);
}

// The loader's statistics of one start of the program with --version.
void printLoaderFigures()
{
    const std::string ldd = commandOutput("ldd '" + kVelta + "'");
    int lines = 0;
    int own = 0;
    std::istringstream in(ldd);
    for (std::string line; std::getline(in, line);) {
        ++lines;
        if (line.find(".so") != std::string::npos && line.find("/usr/") == std::string::npos
            && line.find("/lib/") == std::string::npos && line.find("linux-vdso") == std::string::npos)
            ++own;
    }
    std::printf("ldd velta: %d lines (%d of them the project's own libraries)\n", lines, own);
    std::printf("ldd bare_window: %s lines\n",
        commandOutput("ldd '" + kBare + "' | wc -l | tr -d '\\n'").c_str());
    for (const std::string& program : {kVelta, kBare}) {
        const std::string stats = commandOutput("LD_DEBUG=statistics '" + program + "' --version </dev/null");
        std::istringstream lines2(stats);
        std::printf("LD_DEBUG=statistics %s --version:\n", program == kVelta ? "velta" : "bare_window");
        for (std::string line; std::getline(lines2, line);) {
            if (line.find("number of relocations") != std::string::npos
                || line.find("relative relocations") != std::string::npos
                || line.find("total startup time") != std::string::npos
                || line.find("objects loaded") != std::string::npos) {
                const size_t colon = line.find(':');
                std::string figure = line.substr(colon == std::string::npos ? 0 : colon + 1);
                figure.erase(0, figure.find_first_not_of(" \t"));
                std::printf("  %s\n", figure.c_str());
            }
        }
    }
}

// The login as a person does it, against the local server on loopback: the
// program started without arguments (its settings written as tools/setup.sh
// has them written), the password typed into its login window and Return
// pressed; the clock runs from Return to the main window's first frame on
// the screen (--quit-after-main-window). Beside it the bare window, start to
// its first frame, in turn. Each round is a first login of the account.
void printLoggedInStart(int rounds)
{
    E2eServer server;
    DesktopUser desk;
    if (!desk.ok() || !server.start()) {
        std::printf("== Return in the login window to the main window: %s\n",
            desk.ok() ? "the local server did not start" : "no display for the key presses");
        return;
    }
    std::printf("== Return in the login window to the main window's first frame (local server on loopback), "
                "%d rounds\n", rounds);
    std::printf("%5s %14s %12s %7s\n", "round", "velta main ms", "bare ms", "ratio");
    std::vector<double> veltaMs, bareMs, ratios;
    for (int round = 0; round < rounds; ++round) {
        PrivateHome bareHome;
        const ChildRun bare = runChild({kBare, "--quit-after-first-paint"}, bareHome.environment());
        QTemporaryDir home;
        const QProcessEnvironment env = personEnvironment(home, false);
        if (const QString problem = configureClientHome(env, home.path(), server, QStringLiteral("demo1")); !problem.isEmpty()) {
            std::printf("%5d failed: %s\n", round, qPrintable(problem));
            continue;
        }
        QProcess velta;
        velta.setProcessEnvironment(env);
        velta.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velta.start(QString::fromStdString(kVelta), {QStringLiteral("--quit-after-main-window")});
        velta.waitForStarted(10000);
        const unsigned long login = waitForWindow(desk, velta, 60000, isLoginWindow);
        long long returnUs = 0;
        QByteArray printed;
        if (login) {
            typePassword(desk, login, "demo1pass");
            returnUs = monotonicUs();
            QElapsedTimer clock;
            clock.start();
            while (!printed.contains("main-window ") && clock.elapsed() < 120000
                && velta.state() != QProcess::NotRunning) {
                velta.waitForReadyRead(1000);
                printed += velta.readAllStandardOutput();
            }
        }
        endProcess(velta);
        const int at = printed.indexOf("main-window ");
        if (at < 0 || !bare.ok) {
            std::printf("%5d failed: velta %s, bare window %s\n", round,
                !login ? "showed no login window" : at < 0 ? "showed no main window" : "logged in",
                bare.ok ? "painted" : "never painted");
            continue;
        }
        veltaMs.push_back((std::atoll(printed.constData() + at + 12) - returnUs) / 1000.0);
        bareMs.push_back(ms(bare));
        ratios.push_back(veltaMs.back() / bareMs.back());
        std::printf("%5d %14.2f %12.2f %7.2f\n", round, veltaMs.back(), bareMs.back(), ratios.back());
    }
    std::printf("summary (%zu good rounds):\n", ratios.size());
    printSpread("Return to the main window", veltaMs, "ms");
    printSpread("bare to first paint", bareMs, "ms");
    printSpread("ratio", ratios, "x");
}

} // namespace

int main(int argc, char** argv)
{
    // The local server's helpers (QProcess) want an application object.
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    VirtualDisplay display;
    if (!display.ensure())
        return 1;
    PrivateHome home;
    struct Mode
    {
        const char* name;
        std::vector<std::string> environment;
    };
    const char* beforeProgram = std::getenv("STARTUP_BENCH_BEFORE");
    const std::string before = beforeProgram ? beforeProgram : "";
    const char* beforeLibs = std::getenv("STARTUP_BENCH_BEFORE_LIBS");
    const Mode modes[] = {{"software GL (default)", {}}, {"QT_XCB_GL_INTEGRATION=none", {"QT_XCB_GL_INTEGRATION=none"}}};
    for (const Mode& mode : modes) {
        std::vector<std::string> environment = home.environment();
        environment.insert(environment.end(), mode.environment.begin(), mode.environment.end());
        std::vector<std::string> beforeEnvironment = environment;
        if (beforeLibs)
            beforeEnvironment.push_back(std::string("LD_LIBRARY_PATH=") + beforeLibs);
        // One start of each first: the program makes its folders, the font cache fills.
        runChild({kVelta, "--quit-after-first-paint"}, environment);
        runChild({kBare, "--quit-after-first-paint"}, environment);
        if (!before.empty())
            runChild({before, "--quit-after-first-paint"}, beforeEnvironment);
        std::printf("== %s, %d rounds (DISPLAY=%s)\n", mode.name, rounds, std::getenv("DISPLAY"));
        std::printf("%5s %12s %12s %7s %14s %14s", "round", "velta ms", "bare ms", "ratio", "velta RSS MiB",
            "bare RSS MiB");
        if (!before.empty())
            std::printf(" %12s %7s %14s", "before ms", "ratio", "before RSS MiB");
        std::printf("\n");
        std::vector<double> veltaMs, bareMs, ratios, veltaRss, bareRss, beforeMs, beforeRatios, beforeRss;
        for (int round = 0; round < rounds; ++round) {
            // Each program starts first in turn.
            const int programs = before.empty() ? 2 : 3;
            ChildRun velta, bare, old;
            for (int i = 0; i < programs; ++i) {
                switch ((round + i) % programs) {
                case 0:
                    velta = runChild({kVelta, "--quit-after-first-paint"}, environment);
                    break;
                case 1:
                    bare = runChild({kBare, "--quit-after-first-paint"}, environment);
                    break;
                default:
                    old = runChild({before, "--quit-after-first-paint"}, beforeEnvironment);
                }
            }
            if (!velta.ok || !bare.ok || (!before.empty() && !old.ok)) {
                std::printf("%5d failed: velta %s (exit %d), bare window %s (exit %d)\n", round,
                    velta.ok ? "painted" : "never painted", velta.exitStatus, bare.ok ? "painted" : "never painted",
                    bare.exitStatus);
                continue;
            }
            veltaMs.push_back(ms(velta));
            bareMs.push_back(ms(bare));
            ratios.push_back(ms(velta) / ms(bare));
            veltaRss.push_back(mib(velta.maxRssKiB));
            bareRss.push_back(mib(bare.maxRssKiB));
            std::printf("%5d %12.2f %12.2f %7.2f %14.1f %14.1f", round, veltaMs.back(), bareMs.back(),
                ratios.back(), veltaRss.back(), bareRss.back());
            if (!before.empty()) {
                beforeMs.push_back(ms(old));
                beforeRatios.push_back(ms(old) / ms(bare));
                beforeRss.push_back(mib(old.maxRssKiB));
                std::printf(" %12.2f %7.2f %14.1f", beforeMs.back(), beforeRatios.back(), beforeRss.back());
            }
            std::printf("\n");
        }
        std::printf("summary (%zu good rounds):\n", ratios.size());
        printSpread("velta to first paint", veltaMs, "ms");
        printSpread("bare to first paint", bareMs, "ms");
        printSpread("ratio", ratios, "x");
        printSpread("velta peak RSS", veltaRss, "MiB");
        printSpread("bare peak RSS", bareRss, "MiB");
        if (!before.empty()) {
            printSpread("before to first paint", beforeMs, "ms");
            printSpread("before ratio", beforeRatios, "x");
            printSpread("before peak RSS", beforeRss, "MiB");
        }
    }
    printLoggedInStart(rounds);
    printLoaderFigures();
    return 0;
}
