// Start-up of the real program beside a bare Qt Widgets window, in one run,
// as a person starts it, on the same virtual display. Each round goes
// through every start variant (software GL and GL off, each also with the
// extra image-format plug-ins when BENCH_EXTRA_PLUGINS names them; see
// PersonLogin.h) and runs in each, in an order that turns from round to
// round:
//   - the bare window, start to its first frame on the screen;
//   - the program with --quit-after-first-paint, start to the login
//     window's first frame on the screen (a private home whose settings
//     point at a loopback port where nothing answers);
//   - the program logged in to the local server on loopback: started
//     without arguments with --quit-after-main-window, the password typed
//     into its login window as soon as that is on the screen and Return
//     pressed, to the main window's first frame on the screen. The account
//     logged in once before the rounds, as on every day after the first.
// A window's time ends when its first frame is on the screen: painted,
// flushed and drawn by the display server. Per round the machine's load;
// per variant medians and ranges, ratios to the bare window of the same
// round (Return to the main window's first frame, too, against the bare
// window's whole start), peak RSS to the first frame, and the CPU each
// used: to its first frame (all threads, as the process reads it then; for
// a login, to the main window's first frame, typing included) and
// over its whole run (start to end, as perf stat counts it); in the GL-off
// variants the bare window also runs with GL off (QT_XCB_GL_INTEGRATION=none)
// beside its run with Qt's default, so the CPU is also compared like with
// like. Then the shared
// objects each initialised up to its first frame (the image-format plug-ins
// among them), the program's libraries (ldd) and the loader's relocations.
//   startup_bench [rounds, default 7]
// With STARTUP_BENCH_BEFORE set to another build's program (and
// STARTUP_BENCH_BEFORE_LIBS to the folder of its libraries, if they are not
// where its run path says), that build runs in every round too, in turn with
// the others, so a change is measured before and after in the same run.
// With STARTUP_BENCH_TYPING_MS set, Return comes that many milliseconds
// after the login window is seen, as when a person types the password;
// without it, at once.
#include "BenchProcess.h"

#include "tests/e2e/DesktopUser.h"
#include "PersonLogin.h"
#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kVelta = VELTA_EXECUTABLE;
const std::string kBare = BARE_WINDOW_EXECUTABLE;
const char kPassword[] = "demo1pass";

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
    if (values.empty()) {
        std::printf("  %-34s no good round\n", what);
        return;
    }
    const Spread spread = spreadOf(values);
    std::printf("  %-34s median %8.2f %-3s range %.2f – %.2f\n", what, spread.median, unit, spread.min, spread.max);
}

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A program of the measurement: this build's, or the one to compare with.
struct Program
{
    std::string name;
    std::string path;
    std::string libraries; // LD_LIBRARY_PATH, when not where its run path says
};

std::vector<std::string> programEnvironment(const Program& program, std::vector<std::string> environment)
{
    if (!program.libraries.empty())
        environment.push_back("LD_LIBRARY_PATH=" + program.libraries);
    return environment;
}

// The program's account on the local server in one variant: a home of its
// own, configured as tools/setup.sh configures it.
class Account
{
public:
    Account(const Program& program, const StartVariant& variant, const E2eServer& server)
        : m_program(program)
    {
        m_env = personEnvironment(m_home.path(), variant);
        if (!program.libraries.empty())
            m_env.insert(QStringLiteral("LD_LIBRARY_PATH"), QString::fromStdString(program.libraries));
        m_problem = configureClientHome(m_env, m_home.path(), server, QStringLiteral("demo1"));
    }
    const QString& problem() const { return m_problem; }
    const QProcessEnvironment& environment() const { return m_env; }
    const Program& program() const { return m_program; }

private:
    Program m_program;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QString m_problem;
};

struct LoggedIn
{
    bool ok = false;
    double startToMainMs = 0;  // the process started to the main window's first frame
    double typingMs = 0;       // of it: the login window seen on the screen to Return
    double returnToMainMs = 0; // Return to the main window's first frame
    double cpuToMainMs = -1;   // the CPU the process used to that frame (all threads)
    std::string problem;
};

// How long a person takes to type the password (STARTUP_BENCH_TYPING_MS).
int typingPauseMs()
{
    const char* pause = std::getenv("STARTUP_BENCH_TYPING_MS");
    return pause ? std::max(0, std::atoi(pause)) : 0;
}

// One start of the program to its logged-in main window (see the top).
LoggedIn logIn(const Account& account, DesktopUser& desk)
{
    LoggedIn result;
    if (!account.problem().isEmpty()) {
        result.problem = account.problem().toStdString();
        return result;
    }
    QProcess velta;
    velta.setProcessEnvironment(account.environment());
    velta.setStandardErrorFile(QProcess::nullDevice());
    const long long startUs = monotonicUs();
    velta.start(QString::fromStdString(account.program().path), {QStringLiteral("--quit-after-main-window")});
    velta.waitForStarted(10000);
    const unsigned long login = waitForWindow(desk, velta, 60000, isLoginWindow);
    const long long seenUs = monotonicUs();
    long long returnUs = 0;
    QByteArray printed;
    if (login) {
        if (const int typingMs = typingPauseMs(); typingMs > 0)
            QThread::msleep(static_cast<unsigned long>(typingMs));
        typePassword(desk, login, kPassword);
        returnUs = monotonicUs();
        QElapsedTimer clock;
        clock.start();
        while (!printed.contains("main-window ") && clock.elapsed() < 120000
            && velta.state() != QProcess::NotRunning) {
            velta.waitForReadyRead(1000);
            printed += velta.readAllStandardOutput();
        }
        printed += velta.readAllStandardOutput();
    }
    endProcess(velta);
    const int at = printed.indexOf("main-window ");
    if (at < 0) {
        result.problem = !login ? "showed no login window" : "showed no main window";
        return result;
    }
    const long long mainUs = std::atoll(printed.constData() + at + 12);
    // "main-window <microseconds> cpu <microseconds>"
    const int cpuAt = printed.indexOf(" cpu ", at);
    const int lineEnd = printed.indexOf('\n', at);
    if (cpuAt > at && (lineEnd < 0 || cpuAt < lineEnd))
        result.cpuToMainMs = std::atoll(printed.constData() + cpuAt + 5) / 1000.0;
    result.ok = true;
    result.startToMainMs = (mainUs - startUs) / 1000.0;
    result.typingMs = (returnUs - seenUs) / 1000.0;
    result.returnToMainMs = (mainUs - returnUs) / 1000.0;
    return result;
}

struct ProgramFigures
{
    std::vector<double> firstMs, firstRatio, firstRss, mainMs, mainRatio, typingMs, returnMs, returnRatio, cpuMainMs;
    // CPU to the login frame (when the program tells it) and over the whole
    // run, and their ratios to the bare window's, with Qt's default GL and
    // with GL off.
    std::vector<double> cpuFrameMs, cpuFrameRatio, cpuFrameRatioNoGl, cpuRunMs, cpuRunRatio, cpuRunRatioNoGl;
};

struct VariantFigures
{
    std::vector<double> bareMs, bareRss, bareCpuFrameMs, bareCpuRunMs, bareNoGlCpuFrameMs, bareNoGlCpuRunMs;
    std::vector<ProgramFigures> programs;
};

// The bare window with GL off, as the program draws by default.
std::vector<std::string> withGlOff(std::vector<std::string> environment)
{
    environment.push_back("QT_XCB_GL_INTEGRATION=none");
    return environment;
}

// The shared objects initialised from the start to the first frame (the
// loader's LD_DEBUG=files), and of them the image-format plug-ins.
void printLoadedAtFirstFrame(const std::string& name, const std::string& path, const std::vector<std::string>& env)
{
    std::string command = "( env -u DBUS_SESSION_BUS_ADDRESS -u QT_PLUGIN_PATH -u QT_XCB_GL_INTEGRATION -u "
                          "QT_QPA_PLATFORM -u VELTA_TEST_SCRIPT";
    for (const std::string& pair : env)
        command += " " + shellQuoted(pair);
    command += " LD_DEBUG=files " + shellQuoted(path) + " --quit-after-first-paint 2>&1 >/dev/null )";
    const std::string output = commandOutput(command);
    int objects = 0;
    std::vector<std::string> plugins;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("calling init: ");
        if (at == std::string::npos)
            continue;
        ++objects;
        if (line.find("/imageformats/") != std::string::npos)
            plugins.push_back(line.substr(line.rfind('/') + 1));
    }
    std::printf("  %-8s %3d shared objects, %2zu image-format plug-ins:", name.c_str(), objects, plugins.size());
    for (const std::string& plugin : plugins)
        std::printf(" %s", plugin.c_str());
    std::printf("\n");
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

} // namespace

int main(int argc, char** argv)
{
    // The local server's helpers (QProcess) want an application object.
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    VirtualDisplay display;
    if (!display.ensure())
        return 1;
    DesktopUser desk;
    E2eServer server;
    if (!desk.ok() || !server.start()) {
        std::fprintf(stderr, "%s\n", desk.ok() ? "the local server did not start" : "no display for the key presses");
        return 1;
    }
    std::vector<Program> programs{{"velta", kVelta, {}}};
    if (const char* before = std::getenv("STARTUP_BENCH_BEFORE"); before && *before) {
        const char* libraries = std::getenv("STARTUP_BENCH_BEFORE_LIBS");
        programs.push_back({"before", before, libraries ? libraries : ""});
    }
    const std::vector<StartVariant> variants = startVariants();
    PrivateHome home;
    std::vector<std::vector<std::unique_ptr<Account>>> accounts(variants.size());
    std::vector<VariantFigures> figures(variants.size());
    for (size_t v = 0; v < variants.size(); ++v) {
        std::vector<std::string> environment = home.environment();
        const std::vector<std::string> variantPairs = variantEnvironment(variants[v]);
        environment.insert(environment.end(), variantPairs.begin(), variantPairs.end());
        figures[v].programs.resize(programs.size());
        // One start of each first: the folders are made, the font cache
        // fills, the account logs in for the first time.
        runChild({kBare, "--quit-after-first-paint"}, environment);
        for (const Program& program : programs) {
            runChild({program.path, "--quit-after-first-paint"}, programEnvironment(program, environment));
            accounts[v].push_back(std::make_unique<Account>(program, variants[v], server));
            if (const LoggedIn first = logIn(*accounts[v].back(), desk); !first.ok)
                std::printf("%s, %s: the first login failed: %s\n", variants[v].name.c_str(), program.name.c_str(),
                    first.problem.c_str());
        }
    }
    std::printf("DISPLAY=%s, %d rounds; each round every variant, the runs of a variant in turn\n",
        std::getenv("DISPLAY"), rounds);
    std::printf("%5s %6s %-30s %8s %7s", "round", "load", "variant", "bare ms", "CPU ms");
    for (const Program& program : programs)
        std::printf(" | %-6s %9s %5s %7s %7s %9s %5s %7s %7s %5s", program.name.c_str(), "login ms", "x", "RSS MiB",
            "CPU ms", "main ms", "x", "typing", "Return", "x");
    std::printf("\n");
    for (int round = 0; round < rounds; ++round) {
        for (size_t v = 0; v < variants.size(); ++v) {
            const double load = loadAverage();
            std::vector<std::string> environment = home.environment();
            const std::vector<std::string> variantPairs = variantEnvironment(variants[v]);
            environment.insert(environment.end(), variantPairs.begin(), variantPairs.end());
            ChildRun bare;
            ChildRun bareNoGl;
            std::vector<ChildRun> first(programs.size());
            std::vector<LoggedIn> loggedIn(programs.size());
            std::vector<std::function<void()>> runs{
                [&] { bare = runChild({kBare, "--quit-after-first-paint"}, environment); }};
            if (variants[v].glIntegration.empty())
                runs.push_back([&] {
                    bareNoGl = runChild({kBare, "--quit-after-first-paint"}, withGlOff(environment));
                });
            for (size_t p = 0; p < programs.size(); ++p) {
                runs.push_back([&, p] {
                    first[p] = runChild({programs[p].path, "--quit-after-first-paint"},
                        programEnvironment(programs[p], environment));
                });
                runs.push_back([&, p] { loggedIn[p] = logIn(*accounts[v][p], desk); });
            }
            for (size_t i = 0; i < runs.size(); ++i)
                runs[(round + v + i) % runs.size()]();
            std::printf("%5d %6.1f %-30s", round, load, variants[v].name.c_str());
            if (!bare.ok) {
                std::printf(" the bare window never painted\n");
                continue;
            }
            VariantFigures& figure = figures[v];
            figure.bareMs.push_back(ms(bare));
            figure.bareRss.push_back(mib(bare.maxRssKiB));
            if (bare.cpuToFrameMs >= 0)
                figure.bareCpuFrameMs.push_back(bare.cpuToFrameMs);
            figure.bareCpuRunMs.push_back(bare.cpuRunMs);
            if (bareNoGl.ok) {
                if (bareNoGl.cpuToFrameMs >= 0)
                    figure.bareNoGlCpuFrameMs.push_back(bareNoGl.cpuToFrameMs);
                figure.bareNoGlCpuRunMs.push_back(bareNoGl.cpuRunMs);
            }
            std::printf(" %8.2f %7.1f", ms(bare), bare.cpuRunMs);
            for (size_t p = 0; p < programs.size(); ++p) {
                ProgramFigures& program = figure.programs[p];
                if (first[p].ok) {
                    program.firstMs.push_back(ms(first[p]));
                    program.firstRatio.push_back(ms(first[p]) / ms(bare));
                    program.firstRss.push_back(mib(first[p].maxRssKiB));
                    program.cpuRunMs.push_back(first[p].cpuRunMs);
                    program.cpuRunRatio.push_back(first[p].cpuRunMs / bare.cpuRunMs);
                    if (bareNoGl.ok)
                        program.cpuRunRatioNoGl.push_back(first[p].cpuRunMs / bareNoGl.cpuRunMs);
                    if (first[p].cpuToFrameMs >= 0) {
                        program.cpuFrameMs.push_back(first[p].cpuToFrameMs);
                        if (bare.cpuToFrameMs > 0)
                            program.cpuFrameRatio.push_back(first[p].cpuToFrameMs / bare.cpuToFrameMs);
                        if (bareNoGl.ok && bareNoGl.cpuToFrameMs > 0)
                            program.cpuFrameRatioNoGl.push_back(first[p].cpuToFrameMs / bareNoGl.cpuToFrameMs);
                    }
                    std::printf(" | %-6s %9.2f %5.2f %7.1f %7.1f", "", ms(first[p]), program.firstRatio.back(),
                        program.firstRss.back(), first[p].cpuRunMs);
                } else {
                    std::printf(" | %-6s %31s", "", "never painted");
                }
                if (loggedIn[p].ok) {
                    program.mainMs.push_back(loggedIn[p].startToMainMs);
                    program.mainRatio.push_back(loggedIn[p].startToMainMs / ms(bare));
                    program.typingMs.push_back(loggedIn[p].typingMs);
                    program.returnMs.push_back(loggedIn[p].returnToMainMs);
                    program.returnRatio.push_back(loggedIn[p].returnToMainMs / ms(bare));
                    if (loggedIn[p].cpuToMainMs >= 0)
                        program.cpuMainMs.push_back(loggedIn[p].cpuToMainMs);
                    std::printf(" %9.2f %5.2f %7.1f %7.1f %5.2f", loggedIn[p].startToMainMs, program.mainRatio.back(),
                        loggedIn[p].typingMs, loggedIn[p].returnToMainMs, program.returnRatio.back());
                } else {
                    std::printf(" %s", loggedIn[p].problem.c_str());
                }
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("summary (medians and ranges over the good rounds):\n");
    for (size_t v = 0; v < variants.size(); ++v) {
        const VariantFigures& figure = figures[v];
        std::printf("== %s\n", variants[v].name.c_str());
        printSpread("bare: start to first frame", figure.bareMs, "ms");
        printSpread("bare: peak RSS", figure.bareRss, "MiB");
        printSpread("bare: CPU to first frame", figure.bareCpuFrameMs, "ms");
        printSpread("bare: CPU of the run", figure.bareCpuRunMs, "ms");
        if (!figure.bareNoGlCpuRunMs.empty()) {
            printSpread("bare GL off: CPU to first frame", figure.bareNoGlCpuFrameMs, "ms");
            printSpread("bare GL off: CPU of the run", figure.bareNoGlCpuRunMs, "ms");
        }
        for (size_t p = 0; p < programs.size(); ++p) {
            const ProgramFigures& program = figure.programs[p];
            const std::string name = programs[p].name + ": ";
            printSpread((name + "start to login frame").c_str(), program.firstMs, "ms");
            printSpread((name + "  ratio to bare").c_str(), program.firstRatio, "x");
            printSpread((name + "peak RSS to login frame").c_str(), program.firstRss, "MiB");
            printSpread((name + "CPU to login frame").c_str(), program.cpuFrameMs, "ms");
            printSpread((name + "  ratio to bare").c_str(), program.cpuFrameRatio, "x");
            if (!program.cpuFrameRatioNoGl.empty())
                printSpread((name + "  ratio to bare GL off").c_str(), program.cpuFrameRatioNoGl, "x");
            printSpread((name + "CPU of the run").c_str(), program.cpuRunMs, "ms");
            printSpread((name + "  ratio to bare").c_str(), program.cpuRunRatio, "x");
            if (!program.cpuRunRatioNoGl.empty())
                printSpread((name + "  ratio to bare GL off").c_str(), program.cpuRunRatioNoGl, "x");
            printSpread((name + "start to main window").c_str(), program.mainMs, "ms");
            printSpread((name + "  ratio to bare").c_str(), program.mainRatio, "x");
            printSpread((name + "  of it typing").c_str(), program.typingMs, "ms");
            printSpread((name + "Return to main window").c_str(), program.returnMs, "ms");
            printSpread((name + "  ratio to bare start").c_str(), program.returnRatio, "x");
            printSpread((name + "CPU to main window").c_str(), program.cpuMainMs, "ms");
        }
    }
    std::printf("shared objects initialised from the start to the first frame (LD_DEBUG=files):\n");
    for (const StartVariant& variant : variants) {
        std::vector<std::string> environment = home.environment();
        const std::vector<std::string> variantPairs = variantEnvironment(variant);
        environment.insert(environment.end(), variantPairs.begin(), variantPairs.end());
        std::printf(" %s\n", variant.name.c_str());
        printLoadedAtFirstFrame("bare", kBare, environment);
        for (const Program& program : programs)
            printLoadedAtFirstFrame(program.name, program.path, programEnvironment(program, environment));
    }
    printLoaderFigures();
    return 0;
}
