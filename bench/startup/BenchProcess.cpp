/*
 * Runs programs as child processes and turns what the kernel and their output say into figures. A
 * display has to be ensured first, because children find it through the DISPLAY variable they
 * inherit; a private home's variables are then handed to runChild for each start. Time to first
 * frame works across processes because parent and child both read CLOCK_MONOTONIC. The pipes are
 * made close-on-exec, so end of file on one means the child's side is gone.
 */
#include "BenchProcess.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

long long monotonicUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

VirtualDisplay::~VirtualDisplay()
{
    // The pid stays 0 when a display was already there, so only an Xvfb started here is ended.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool VirtualDisplay::ensure()
{
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        // Only the write end stays open in Xvfb, which writes the number there.
        const int keep = dup(fds[1]);
        const std::string fd = std::to_string(keep);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end still open, the read below would never see end of
    // file if Xvfb failed to start.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (m_pid < 0 || number.empty()) {
        std::fprintf(stderr, "no display: Xvfb did not start (install xvfb or run under xvfb-run -a)\n");
        return false;
    }
    // A number of 99 becomes ":99"; children started from now on inherit it.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

PrivateHome::PrivateHome()
{
    char pattern[] = "/tmp/velta-bench-XXXXXX";
    if (mkdtemp(pattern))
        m_path = pattern;
    // mkdir makes one level only, so /data has to come before /data/velta.
    for (const char* sub : {"/data", "/data/velta", "/config", "/cache", "/run"})
        mkdir((m_path + sub).c_str(), 0700);
    // The built-in server is loopback already; port 1 makes sure nothing answers.
    std::ofstream(m_path + "/data/velta/config.txt") << "{\"host\": \"127.0.0.1\", \"port\": 1}\n";
}

PrivateHome::~PrivateHome()
{
    if (!m_path.empty())
        std::system(("rm -rf '" + m_path + "'").c_str());
}

std::vector<std::string> PrivateHome::environment() const
{
    return {"HOME=" + m_path, "XDG_DATA_HOME=" + m_path + "/data", "XDG_CONFIG_HOME=" + m_path + "/config",
        "XDG_CACHE_HOME=" + m_path + "/cache", "XDG_RUNTIME_DIR=" + m_path + "/run"};
}

ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int timeoutMs)
{
    ChildRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return run;
    // Taken before the fork, so the cost of fork, exec and loading counts towards the first frame.
    run.startUs = monotonicUs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        // The address the program gives itself when the desktop has no bus:
        // unset, the bare window would launch a bus and count its start.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);
        unsetenv("VELTA_TEST_SCRIPT");
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("QT_XCB_GL_INTEGRATION");
        unsetenv("QT_PLUGIN_PATH");
        // putenv keeps the pointer, not a copy; the strings live until execv. Coming after the
        // lines above, the caller's pairs win over them.
        for (const std::string& pair : environment)
            putenv(const_cast<char*>(pair.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    const long long deadline = run.startUs + static_cast<long long>(timeoutMs) * 1000;
    char buffer[4096];
    for (;;) {
        const long long left = (deadline - monotonicUs()) / 1000;
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd wait {fds[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which alone decides
        // when to kill.
        if (poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    rusage usage {};
    // Reaps the child, also after a kill, and yields the usage of this child rather than a sum
    // over all children so far.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.maxRssKiB = usage.ru_maxrss;
    run.cpuRunMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    // A child ended by a signal, as on timeout, reports -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const size_t at = run.output.find("first-paint ");
    if (at != std::string::npos) {
        run.firstPaintUs = std::atoll(run.output.c_str() + at + 12);
        // A figure not later than the start cannot come from this run; the exit status plays no
        // part in ok.
        run.ok = run.firstPaintUs > run.startUs;
        const size_t end = run.output.find('\n', at);
        const size_t cpu = run.output.find(" cpu ", at);
        // The CPU figure counts only on the same line: "first-paint 5000000 cpu 123456" gives
        // 123.456 ms, and without " cpu " the field keeps its -1.
        if (cpu != std::string::npos && (end == std::string::npos || cpu < end))
            run.cpuToFrameMs = std::atoll(run.output.c_str() + cpu + 5) / 1000.0;
    }
    return run;
}

double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count takes the mean of the middle two: 1, 2, 3, 10 gives 2.5.
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.min = values.front();
    spread.max = values.back();
    return spread;
}
