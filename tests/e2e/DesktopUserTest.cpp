// The benchmarks' desktop user looks at windows that other programs own and
// may close at any moment (the login window goes as the main window comes).
// A window gone between the listing and the look is passed over, and typing
// into it fails; the benchmark itself goes on.
#include "tests/e2e/DesktopUser.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The process's shown window of that id; an id of 0 when it is not shown.
ShownWindow listed(const DesktopUser& desk, Window window)
{
    const std::vector<ShownWindow> shown = desk.shownWindows(getpid());
    const auto it = std::find_if(shown.begin(), shown.end(), [window](const ShownWindow& w) { return w.id == window; });
    return it == shown.end() ? ShownWindow() : *it;
}

TEST(DesktopUser, AWindowGoneMeanwhileIsPassedOver)
{
    // As in a benchmark, no toolkit has put its own error handler in place
    // (the test's application has): Xlib's own ends the process.
    const XErrorHandler toolkit = XSetErrorHandler(nullptr);
    DesktopUser desk;
    ASSERT_TRUE(desk.ok());
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 17, 23, 40, 30, 0, 0, 0);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(own, window, XInternAtom(own, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(own, window);
    XSync(own, False);
    // Without a window manager the map is done once the server has it.
    const ShownWindow shown = listed(desk, window);
    ASSERT_EQ(shown.id, window);
    EXPECT_EQ((std::vector<int>{shown.x, shown.y, shown.width, shown.height}), (std::vector<int>{17, 23, 40, 30}));
    ASSERT_TRUE(desk.press(window, "Tab"));

    XDestroyWindow(own, window);
    XSync(own, False);
    EXPECT_EQ(listed(desk, window).id, 0u);
    EXPECT_FALSE(desk.press(window, "Tab"));
    EXPECT_FALSE(desk.type(window, "abc", true));
    XCloseDisplay(own);
    XSetErrorHandler(toolkit);
}

} // namespace
