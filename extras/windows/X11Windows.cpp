/*
 * Looks up a window of any program on the X server by its exact title. Candidates come from the
 * window manager's published list, or from the root window's direct children if that list gives
 * nothing. Each title is read as UTF-8 first and through the older name property second. Memory
 * returned by Xlib is freed in the function that asked for it.
 */
#include "extras/windows/X11Windows.h"

#include <QGuiApplication>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

std::vector<Window> clientList(Display* display, Window root)
{
    std::vector<Window> windows;
    // True means the atom is not created: None shows that no client has ever used the name on this
    // server.
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", True);
    if (list != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, list, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after,
                &data) == Success && data) {
            if (type == XA_WINDOW && format == 32) {
                // For format 32 Xlib hands out an array of long, 8 bytes per item on 64-bit Linux,
                // so reading it as 32-bit integers would give wrong ids.
                const auto* ids = reinterpret_cast<const unsigned long*>(data);
                windows.assign(ids, ids + count);
            }
            XFree(data);
        }
    }
    if (!windows.empty())
        return windows;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

QString windowTitle(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (netName != None && utf8 != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so 4096 allows 16384 bytes of title.
        if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after,
                &data) == Success && data) {
            const QString title = type == utf8 && format == 8
                ? QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count)) : QString();
            XFree(data);
            // An empty or wrongly typed value falls through to the older property.
            if (!title.isEmpty())
                return title;
        }
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const QString title = QString::fromLocal8Bit(name);
        XFree(name);
        return title;
    }
    return QString();
}

} // namespace

quintptr findTopLevelWindow(const QString& title)
{
    // An empty title would match every untitled window. The platform is checked before the display
    // is asked for.
    if (title.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb") || !QX11Info::isPlatformX11())
        return 0;
    Display* display = QX11Info::display();
    if (!display)
        return 0;
    const Window root = DefaultRootWindow(display);
    for (Window window : clientList(display, root)) {
        // The comparison is exact and case-sensitive, and the first match in list order wins.
        if (windowTitle(display, window) == title)
            return static_cast<quintptr>(window);
    }
    return 0;
}
