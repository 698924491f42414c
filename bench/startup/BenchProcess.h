#pragma once
// Helpers of the start-up benchmarks: a virtual display of their own, a
// private home for the program, child processes with their resource usage,
// and medians.
#include <sys/types.h>

#include <string>
#include <vector>

// When DISPLAY is not set, starts Xvfb on a free display (1600 x 1000) and
// points DISPLAY at it; it is ended when the object goes. False when no
// display could be had.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    bool ensure();

private:
    pid_t m_pid = 0;
};

// A new private folder (HOME, XDG data, config, cache and runtime folders
// inside) with the program's settings pointing at a loopback port where no
// server listens; removed when the object goes.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();
    const std::string& path() const { return m_path; }
    // NAME=value pairs for a child's environment (the rest is inherited,
    // without the session bus and test-driver variables).
    std::vector<std::string> environment() const;

private:
    std::string m_path;
};

struct ChildRun
{
    bool ok = false;
    long long firstPaintUs = 0; // the child's "first-paint" figure, monotonic clock
    long long startUs = 0;      // just before the child was started, same clock
    long maxRssKiB = 0;         // peak resident set of the child (wait4)
    double cpuToFrameMs = -1;   // the child's CPU (every thread) to its first frame, as it
                                // printed it after "cpu"; -1 when it printed none
    double cpuRunMs = 0;        // the child's CPU from its start to its end (wait4: user and system)
    int exitStatus = -1;
    std::string output;
};

long long monotonicUs();
// Runs the program to its end with the extra environment; reads its
// standard output for a "first-paint <us> [cpu <us>]" line. Gives up after
// timeoutMs.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
    int timeoutMs = 60000);
// The machine's load over the last minute (/proc/loadavg).
double loadAverage();
// What a shell command printed (standard error too).
std::string commandOutput(const std::string& command);

struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
};
Spread spreadOf(std::vector<double> values);
