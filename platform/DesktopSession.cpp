#include "platform/DesktopSession.h"

#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// The window the property names, or none.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&found, xcb_get_property_value(reply), sizeof(found));
    std::free(reply);
    return found;
}

// Whether the window's WM_CLASS names the class.
bool hasClass(xcb_connection_t* connection, xcb_window_t window, const QByteArray& className)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    bool found = false;
    if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8) {
        // "name\0class\0"
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
        const QList<QByteArray> parts = value.split('\0');
        found = parts.size() >= 2 && parts.at(1) == className;
    }
    std::free(reply);
    return found;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.assign(first, first + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return children;
}

} // namespace

bool roundTripToDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QX11Info::isPlatformX11())
        return false;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return false;
    // Asking for a reply sends what is queued; the server answers in order.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

bool isWindowManagerRunning()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QX11Info::isPlatformX11())
        return true;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return false;
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_window_t announced = windowProperty(connection, QX11Info::appRootWindow(), check);
    // A manager that died leaves the property behind: its window must name itself.
    return announced != XCB_WINDOW_NONE && windowProperty(connection, announced, check) == announced;
}

bool isCompositorRunning()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QX11Info::isPlatformX11())
        return true;
    return QX11Info::isCompositingManagerRunning();
}

QList<QRect> programWindowRects(const QByteArray& className, quintptr exceptWindow)
{
    QList<QRect> rects;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QX11Info::isPlatformX11() || className.isEmpty())
        return rects;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return rects;
    for (xcb_window_t top : childrenOf(connection, QX11Info::appRootWindow())) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, top), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!shown)
            continue;
        // Without a window manager the window itself; with one that frames
        // windows, its frame, whose child carries the class.
        bool ours = hasClass(connection, top, className);
        bool excepted = top == exceptWindow;
        if (!ours) {
            for (xcb_window_t child : childrenOf(connection, top)) {
                if (hasClass(connection, child, className)) {
                    ours = true;
                    excepted = excepted || child == exceptWindow;
                    break;
                }
            }
        }
        if (!ours || excepted)
            continue;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr);
        if (geometry)
            rects << QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        std::free(geometry);
    }
    return rects;
}

QByteArray programWindowClass()
{
    return QCoreApplication::applicationName().toLocal8Bit();
}
