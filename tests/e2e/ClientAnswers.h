#pragma once
// Whether a client's windows answer while a case runs: its event loop is
// pinged through one of its shown top-level windows (they all share the one
// loop) every 10 ms, as a window manager pings it, from the first call until
// stop(). Needs DesktopUser.cpp and Xlib (PkgConfig::XTEST, PkgConfig::XLIBS).
//
// The budget a case is held to: the worst wait for an answer stays under a
// second. A loaded machine (every core busy, as the durability runs make it)
// delays single answers by a few hundred milliseconds at most; a window that
// lays out a huge text or waits for a request freezes for seconds. The
// sanitizer build's slower code has its waits' scale here too.
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/E2eClient.h"
#include "tests/support/WaitLimit.h"
#include "tests/support/WindowPing.h"

#include <QString>
#include <QTest>

#include <memory>

class ClientAnswers
{
public:
    static constexpr double kWorstStallMs = velta_test::waitLimitMs(1000);

    // Empty when the probe runs, else why it does not.
    QString start(const E2eClient& client)
    {
        unsigned long window = 0;
        DesktopUser desk;
        if (!desk.ok())
            return QStringLiteral("the display cannot be opened");
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const ShownWindow& each : desk.shownWindows(static_cast<pid_t>(client.pid()))) {
                    window = each.id;
                    return true;
                }
                return false;
            },
            velta_test::waitLimitMs(30000));
        if (!shown)
            return QStringLiteral("the client shows no window");
        m_probe = std::make_unique<WindowPing>(std::vector<unsigned long>{window});
        if (!m_probe->start(10)) {
            m_probe.reset();
            return QStringLiteral("the probe cannot open the display");
        }
        return QString();
    }

    // Ends the probing: the latencies of the window's answers.
    PingLatency stop()
    {
        if (!m_probe)
            return PingLatency();
        m_probe->stop();
        const PingLatency latency = pingLatencyOf(m_probe->delays(0));
        m_probe.reset();
        return latency;
    }

private:
    std::unique_ptr<WindowPing> m_probe;
};
