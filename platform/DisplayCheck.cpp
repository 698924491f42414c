#include "platform/DisplayCheck.h"

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The platform Qt would start: "-platform name" or "-platform=name" wins over
// the environment; a list ("wayland;xcb") is tried in order by Qt, so its
// first entry counts.
std::string chosenPlatform(int argc, char** argv)
{
    std::string platform = environment("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc)
            platform = argv[i + 1];
        else if (std::strncmp(argv[i], "-platform=", 10) == 0)
            platform = argv[i] + 10;
    }
    platform = platform.substr(0, platform.find(';'));
    platform = platform.substr(0, platform.find(':')); // options follow a colon
    return platform.empty() ? std::string("xcb") : platform;
}

// The connection is tried on a thread of its own: a server that accepts
// but never answers (stopped, or a forwarded display whose far end is gone)
// would keep xcb_connect waiting for ever. After the wait the thread is left
// to itself; the process ends right after a failed probe.
bool x11DisplayAnswers(const std::string& display, int answerTimeoutMs)
{
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([display, answer] {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        const bool ok = connection != nullptr && xcb_connection_has_error(connection) == 0;
        if (connection != nullptr)
            xcb_disconnect(connection);
        answer->set_value(ok);
    }).detach();
    return answered.wait_for(std::chrono::milliseconds(answerTimeoutMs)) == std::future_status::ready
        && answered.get();
}

bool waylandSocketThere()
{
    const std::string name = environment("WAYLAND_DISPLAY");
    if (!name.empty() && name.front() == '/')
        return true; // an absolute socket path: left to the compositor
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty())
        return false;
    struct stat info {};
    return ::stat((runtime + "/" + (name.empty() ? std::string("wayland-0") : name)).c_str(), &info) == 0
        && S_ISSOCK(info.st_mode);
}

} // namespace

std::string displayProblem(int argc, char** argv, int answerTimeoutMs)
{
    const std::string platform = chosenPlatform(argc, argv);
    if (platform == "xcb") {
        const std::string display = environment("DISPLAY");
        if (display.empty())
            return "no display: DISPLAY is not set; start the client in a desktop session, "
                   "or under a virtual display with \"xvfb-run -a\"";
        if (!x11DisplayAnswers(display, answerTimeoutMs))
            return "no display: the X server at DISPLAY=" + display
                + " does not answer; start the client in a desktop session, "
                  "or under a virtual display with \"xvfb-run -a\"";
        return std::string();
    }
    if (platform.compare(0, 7, "wayland") == 0 && !waylandSocketThere())
        return "no display: no Wayland compositor (WAYLAND_DISPLAY); start the client in a desktop session, "
               "or under a virtual display with \"xvfb-run -a\"";
    return std::string();
}
