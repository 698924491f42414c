#include "tests/e2e/DesktopUser.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cctype>
#include <cstring>

namespace {

// The windows looked at belong to other programs and may go at any moment
// (a login window closes as the main window opens): a request about one
// that went fails, and Xlib's own handler would end this process for it.
int passOver(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

DesktopUser::DesktopUser() : m_display(XOpenDisplay(nullptr))
{
    XSetErrorHandler(passOver);
}

DesktopUser::~DesktopUser()
{
    if (m_display)
        XCloseDisplay(m_display);
}

namespace {

// Reads at most longs 32-bit units of the window's property of that type and
// hands its data, the number of items and their format (8, 16 or 32) to
// take; nothing when the window has no such property.
template <typename Take>
void readWindowProperty(Display* display, Window window, Atom property, Atom type, long longs, Take take)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, longs, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data)
        take(data, count, format);
    if (data)
        XFree(data);
}

// A window's _NET_WM_PID (Qt sets it on every top-level window); 0 when none.
pid_t windowPid(Display* display, Window window)
{
    static Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    pid_t pid = 0;
    readWindowProperty(display, window, pidAtom, XA_CARDINAL, 1,
        [&pid](const unsigned char* data, unsigned long count, int format) {
            if (count == 1 && format == 32)
                pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
        });
    return pid;
}

std::string windowTitle(Display* display, Window window)
{
    static Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    static Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    readWindowProperty(display, window, nameAtom, utf8, 1024,
        [&title](const unsigned char* data, unsigned long count, int) {
            title.assign(reinterpret_cast<const char*>(data), count);
        });
    return title;
}

} // namespace

std::vector<ShownWindow> DesktopUser::shownWindows(pid_t pid) const
{
    std::vector<ShownWindow> found;
    if (!m_display)
        return found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (windowPid(m_display, children[i]) != pid)
            continue;
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(m_display, children[i], DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            continue;
        found.push_back({children[i], windowTitle(m_display, children[i]), x, y, attributes.width, attributes.height});
    }
    if (children)
        XFree(children);
    return found;
}

bool DesktopUser::focus(unsigned long window)
{
    XWindowAttributes attributes {};
    if (!m_display || !XGetWindowAttributes(m_display, window, &attributes))
        return false;
    // The pointer into the window, then the keyboard to it: without a window
    // manager nobody else hands it over.
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), attributes.width / 2,
        attributes.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool DesktopUser::tap(const char* keyName, bool shift)
{
    const KeySym symbol = XStringToKeysym(keyName);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    if (code == 0)
        return false;
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool DesktopUser::press(unsigned long window, const char* keyName)
{
    return focus(window) && tap(keyName, false);
}

bool DesktopUser::type(unsigned long window, const std::string& text, bool pressReturn)
{
    if (!focus(window))
        return false;
    for (const char c : text) {
        const char name[2] = {c, 0};
        const bool upper = std::isupper(static_cast<unsigned char>(c));
        if (!tap(name, upper))
            return false;
    }
    return !pressReturn || tap("Return", false);
}
