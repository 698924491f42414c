#include "PersonLogin.h"

#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <poll.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

std::vector<StartVariant> startVariants()
{
    const char* extra = std::getenv("BENCH_EXTRA_PLUGINS");
    std::vector<StartVariant> variants;
    // GL off is the program's own default: that variant names no GL
    // integration, as a person starts the program, and the bare window
    // beside it gets Qt's default.
    for (const auto& [name, integration] : {std::pair{"software GL", "xcb_glx"}, std::pair{"GL off", ""}}) {
        variants.push_back({name, integration, {}});
        if (extra && *extra)
            variants.push_back({std::string(name) + " + extra plug-ins", integration, extra});
    }
    return variants;
}

std::vector<std::string> variantEnvironment(const StartVariant& variant)
{
    std::vector<std::string> pairs;
    if (!variant.glIntegration.empty())
        pairs.push_back("QT_XCB_GL_INTEGRATION=" + variant.glIntegration);
    if (!variant.extraPlugins.empty())
        pairs.push_back("QT_PLUGIN_PATH=" + variant.extraPlugins);
    return pairs;
}

QProcessEnvironment personEnvironment(const QString& home, const StartVariant& variant)
{
    QProcessEnvironment env = personHomeEnvironment(home);
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    // No session bus for either side (the program's own address without one;
    // unset, the bare window would launch a bus).
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null/no-session-bus"));
    for (const std::string& pair : variantEnvironment(variant)) {
        const size_t equals = pair.find('=');
        env.insert(QString::fromStdString(pair.substr(0, equals)), QString::fromStdString(pair.substr(equals + 1)));
    }
    return env;
}

namespace {

// The display's news of the top-level windows: made, mapped, their
// properties set (a title may come after the map), and drawn into (the
// damage extension: a window made is watched from then on, so its first
// frame's drawing is seen). A connection of its own, kept for the whole
// run so that nothing told between two waits is lost; the desk's
// connection asks the questions. Without a window manager, as the benches
// run, a top-level window is a child of the root and is drawn by its program.
class WindowNews
{
public:
    WindowNews() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
        const char name[] = "DAMAGE";
        xcb_query_extension_reply_t* damage = xcb_query_extension_reply(
            m_connection, xcb_query_extension(m_connection, sizeof(name) - 1, name), nullptr);
        if (damage && damage->present) {
            m_damageEvent = damage->first_event;
            // The version is asked before any other request of the extension.
            struct
            {
                uint8_t major, minor;
                uint16_t length;
                uint32_t clientMajor, clientMinor;
            } version {0, 0, 0, 1, 1};
            const unsigned int sequence = send(&version, sizeof(version), 0, false);
            std::free(xcb_wait_for_reply(m_connection, sequence, nullptr));
            m_damage = true;
        }
        std::free(damage);
        xcb_flush(m_connection);
    }
    ~WindowNews() { xcb_disconnect(m_connection); }
    WindowNews(const WindowNews&) = delete;
    WindowNews& operator=(const WindowNews&) = delete;

    bool ok() const { return m_root != 0; }

    // Takes what the display has told.
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                watch(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            } else if (type == XCB_DESTROY_NOTIFY) {
                const xcb_window_t gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                m_watched.erase(gone);
                m_drawn.erase(gone);
            } else if (m_damage && type == m_damageEvent) {
                // type, level, sequence, then the drawable drawn into
                uint32_t drawable = 0;
                std::memcpy(&drawable, reinterpret_cast<const char*>(event) + 4, sizeof(drawable));
                m_drawn.insert(drawable);
            }
            std::free(event);
        }
        xcb_flush(m_connection);
    }

    // Whether something was drawn into the window since it was made; when
    // that cannot be told (no damage extension, a window made before this
    // connection), whether it is there.
    bool isDrawn(unsigned long window) const
    {
        const auto id = static_cast<uint32_t>(window);
        return !m_damage || m_watched.count(id) == 0 || m_drawn.count(id) > 0;
    }

    // Sleeps until the display tells something or the time is up.
    void waitForNews(int timeoutMs)
    {
        pollfd watched {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&watched, 1, timeoutMs);
    }

private:
    void watch(xcb_window_t window)
    {
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
        if (!m_damage)
            return;
        m_watched.insert(window);
        // One notice when the window is first drawn into (its damage is
        // never taken away).
        struct
        {
            uint8_t major, minor;
            uint16_t length;
            uint32_t damage, drawable;
            uint8_t level, pad[3];
        } create {0, 0, 0, xcb_generate_id(m_connection), window, kReportNonEmpty, {0, 0, 0}};
        send(&create, sizeof(create), kDamageCreate, true);
    }

    unsigned int send(void* request, size_t size, uint8_t minorOpcode, bool noReply)
    {
        static xcb_extension_t damage = {"DAMAGE", 0};
        iovec parts[4] {};
        parts[2].iov_base = request;
        parts[2].iov_len = size;
        const xcb_protocol_request_t kind {1, &damage, minorOpcode, noReply ? uint8_t(1) : uint8_t(0)};
        return xcb_send_request(m_connection, noReply ? 0 : XCB_REQUEST_CHECKED, parts + 2, &kind);
    }

    static constexpr uint8_t kDamageCreate = 1;
    static constexpr uint8_t kReportNonEmpty = 3;

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    bool m_damage = false;
    uint8_t m_damageEvent = 0;
    std::set<uint32_t> m_watched;
    std::set<uint32_t> m_drawn;
};

} // namespace

unsigned long waitForWindow(const DesktopUser& desk, const QProcess& process, int timeoutMs,
    const std::function<bool(const ShownWindow&)>& wanted)
{
    // A person acts as soon as the window is on the screen, mapped and its
    // first frame drawn: the windows are looked at again on each piece of
    // news of the display, not on a clock. The process is looked at between
    // news at least every 100 ms (its end comes through the event loop).
    static WindowNews news;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        if (news.ok())
            news.drain();
        for (const ShownWindow& window : desk.shownWindows(static_cast<pid_t>(process.processId()))) {
            if (wanted(window) && news.isDrawn(window.id))
                return window.id;
        }
        if (!news.ok()) {
            QTest::qWait(50);
            continue;
        }
        news.waitForNews(100);
        QCoreApplication::processEvents();
    }
    return 0;
}

bool isLoginWindow(const ShownWindow& window)
{
    return QString::fromStdString(window.title).endsWith(QStringLiteral("登录"));
}

bool isMainWindow(const ShownWindow& window)
{
    return !isLoginWindow(window) && window.width >= 400 && window.height >= 400;
}

void typePassword(DesktopUser& desk, unsigned long loginWindow, const char* password)
{
    desk.type(loginWindow, password, true);
}

void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
