#pragma once
// What this test process holds in memory, from /proc/self/status, in KiB
// (-1 when it cannot be read): the measure of a test's bound on what a
// read from a misbehaving peer may cost.
#include <fstream>
#include <string>

namespace velta_test {

// One size of /proc/self/status by its name ("VmRSS", "VmHWM", ...).
inline long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    }
    return -1;
}

inline long residentKiB()
{
    return statusKiB("VmRSS");
}

// The peak resident size since the start or the last restartPeakKiB.
inline long peakKiB()
{
    return statusKiB("VmHWM");
}

// Starts measuring the peak afresh, from the resident size now, and
// answers that size.
inline long restartPeakKiB()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentKiB();
}

} // namespace velta_test
