#pragma once

// Whether another program's window answers, probed as a window manager does
// it: a _NET_WM_PING client message to a top-level window every period,
// answered by the toolkit from the window's event loop; the time to its
// answer is the loop's latency (a ping still unanswered at the end counts as
// long as it waited). The probe runs on a display connection and a thread
// of its own. Needs Xlib (PkgConfig::XLIBS).
//
//   WindowPing probe({window});
//   probe.start(10);
//   ... the case ...
//   probe.stop();
//   const PingLatency latency = pingLatencyOf(probe.delays(0));

#include <X11/Xlib.h>

#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <utility>
#include <vector>

class WindowPing
{
public:
    explicit WindowPing(std::vector<unsigned long> windows)
        : m_windows(std::move(windows))
    {
    }
    ~WindowPing() { stop(); }
    WindowPing(const WindowPing&) = delete;
    WindowPing& operator=(const WindowPing&) = delete;

    // False when the display cannot be opened.
    bool start(int periodMs)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        // The toolkit answers by sending the message back to the root window
        // (to the clients that take its structure events).
        XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask | SubstructureNotifyMask);
        XSync(m_display, False);
        m_running = true;
        m_thread = std::thread([this, periodMs] { loop(periodMs); });
        return true;
    }

    // Ends the probing; every ping still unanswered counts as its wait.
    void stop()
    {
        if (!m_running)
            return;
        m_running = false;
        m_thread.join();
        const long long now = nowUs();
        for (const auto& waiting : m_waiting)
            m_delays[waiting.second.first].push_back((now - waiting.second.second) / 1000.0);
        m_waiting.clear();
        XCloseDisplay(m_display);
        m_display = nullptr;
    }

    // Milliseconds, one per ping to the window of that index (after stop).
    const std::vector<double>& delays(size_t window) { return m_delays[window]; }

private:
    static long long nowUs()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void loop(int periodMs)
    {
        const int fd = ConnectionNumber(m_display);
        long long next = nowUs();
        unsigned long sequence = 0;
        while (m_running) {
            const long long now = nowUs();
            if (now >= next) {
                for (size_t i = 0; i < m_windows.size(); ++i)
                    send(i, ++sequence, now);
                XFlush(m_display);
                next += periodMs * 1000LL;
                if (next < now)
                    next = now + periodMs * 1000LL;
            }
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != ClientMessage || event.xclient.message_type != m_protocols
                    || static_cast<Atom>(event.xclient.data.l[0]) != m_ping)
                    continue;
                const auto found = m_waiting.find(static_cast<unsigned long>(event.xclient.data.l[1]));
                if (found == m_waiting.end())
                    continue;
                m_delays[found->second.first].push_back((nowUs() - found->second.second) / 1000.0);
                m_waiting.erase(found);
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            const long long left = std::max(0LL, next - nowUs());
            timeval wait{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
        }
    }

    void send(size_t index, unsigned long sequence, long long now)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_windows[index];
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_ping);
        event.xclient.data.l[1] = static_cast<long>(sequence); // the timestamp field, here a number
        event.xclient.data.l[2] = static_cast<long>(m_windows[index]);
        XSendEvent(m_display, m_windows[index], False, NoEventMask, &event);
        m_waiting[sequence] = {index, now};
    }

    std::vector<unsigned long> m_windows;
    Display* m_display = nullptr;
    Atom m_protocols = None;
    Atom m_ping = None;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::map<unsigned long, std::pair<size_t, long long>> m_waiting;
    std::map<size_t, std::vector<double>> m_delays;
};

// The latency percentiles and the worst stall of a run of pings, ms.
struct PingLatency
{
    double p50 = 0, p90 = 0, p99 = 0, worst = 0;
    size_t probes = 0;
};

inline double pingPercentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * values.size()));
    return values[at];
}

inline PingLatency pingLatencyOf(const std::vector<double>& delays)
{
    PingLatency latency;
    latency.p50 = pingPercentile(delays, 50);
    latency.p90 = pingPercentile(delays, 90);
    latency.p99 = pingPercentile(delays, 99);
    latency.worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    latency.probes = delays.size();
    return latency;
}
