/*
 * Answers questions about the X11 session over the toolkit's own xcb connection, with fixed
 * answers on other platforms. The window search narrows the root's children step by step: viewable
 * ones, then those whose own class or a child's class matches, then their geometry. Requests and
 * replies are kept apart, with cookies held in vectors, so that a whole batch is sent before its
 * first answer is awaited. Replies are allocated by xcb and freed here, and a null reply, as for a
 * window that has just vanished, counts as no match.
 */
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
    // The 1 asks for existing atoms only, so a name that nobody has registered gives XCB_ATOM_NONE
    // instead of being created.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// The window the property names, or none.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // The length is counted in 32-bit units, so 1 asks for a single window id.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    // A missing property or one of another type fails these checks, and the result stays
    // XCB_WINDOW_NONE.
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&found, xcb_get_property_value(reply), sizeof(found));
    std::free(reply);
    return found;
}

xcb_get_property_cookie_t askClass(xcb_connection_t* connection, xcb_window_t window)
{
    // Only sends the request. 256 units of 32 bits allow up to 1024 bytes of class text.
    return xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
}

// Whether the answer to askClass names the class.
bool namesClass(xcb_connection_t* connection, xcb_get_property_cookie_t asked, const QByteArray& className)
{
    // This consumes the cookie, so each answer to askClass can be read only once.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, nullptr);
    bool found = false;
    if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8) {
        // "name\0class\0"
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
        // "demo\0Demo\0" splits into "demo", "Demo" and an empty part, so index 1 is the class.
        // The comparison is exact, case included.
        const QList<QByteArray> parts = value.split('\0');
        found = parts.size() >= 2 && parts.at(1) == className;
    }
    std::free(reply);
    return found;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_query_tree_cookie_t asked)
{
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, asked, nullptr);
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        // The ids lie inside the reply, so they are copied before it is freed.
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
    // If the atom does not exist, no client has ever set the property, so no manager has announced
    // itself.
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
    // Each step asks about all its windows before it reads the first answer:
    // a round trip to the display per step, not per window (a new window is
    // placed on the road to its first frame).
    const std::vector<xcb_window_t> tops =
        childrenOf(connection, xcb_query_tree(connection, QX11Info::appRootWindow()));
    std::vector<xcb_get_window_attributes_cookie_t> attributeAsks;
    attributeAsks.reserve(tops.size());
    for (xcb_window_t top : tops)
        attributeAsks.push_back(xcb_get_window_attributes(connection, top));
    std::vector<xcb_window_t> shown;
    for (size_t i = 0; i < tops.size(); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, attributeAsks[i], nullptr);
        // Unmapped windows, and those with an unmapped ancestor, are not viewable and drop out
        // here.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.push_back(tops[i]);
        std::free(attributes);
    }
    // Without a window manager the window itself carries the class; with one
    // that frames windows, a child of its frame does.
    std::vector<xcb_get_property_cookie_t> classAsks;
    classAsks.reserve(shown.size());
    for (xcb_window_t top : shown)
        classAsks.push_back(askClass(connection, top));
    // Both vectors run parallel to shown: index i describes the same top-level window in all
    // three.
    std::vector<bool> ours(shown.size());
    std::vector<bool> excepted(shown.size());
    std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> frameAsks;
    for (size_t i = 0; i < shown.size(); ++i) {
        ours[i] = namesClass(connection, classAsks[i], className);
        // This catches an exceptWindow that is itself top-level; one that sits inside a frame is
        // recognised among the children below.
        excepted[i] = shown[i] == exceptWindow;
        // Only windows without a matching class of their own are searched for children.
        if (!ours[i])
            frameAsks.emplace_back(i, xcb_query_tree(connection, shown[i]));
    }
    struct Child
    {
        // An index into shown, not a window id, so that a child's match can be credited to its
        // frame.
        size_t top;
        xcb_window_t window;
        xcb_get_property_cookie_t asked;
    };
    std::vector<Child> children;
    for (const auto& [top, asked] : frameAsks) {
        for (xcb_window_t child : childrenOf(connection, asked))
            children.push_back({top, child, askClass(connection, child)});
    }
    for (const Child& child : children) {
        // Every answer is read, also after one of the frame's children matched.
        if (namesClass(connection, child.asked, className) && !ours[child.top]) {
            ours[child.top] = true;
            // Excepting a framed child leaves out its whole frame: if frame F holds window W and W
            // is exceptWindow, no rectangle is returned for F.
            excepted[child.top] = excepted[child.top] || child.window == exceptWindow;
        }
    }
    std::vector<xcb_get_geometry_cookie_t> geometryAsks;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The geometry asked for is that of the top-level window, so a framed window is reported
        // with its frame.
        if (ours[i] && !excepted[i])
            geometryAsks.push_back(xcb_get_geometry(connection, shown[i]));
    }
    for (const xcb_get_geometry_cookie_t& asked : geometryAsks) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, asked, nullptr);
        // Positions are relative to the parent, which for these windows is the root, so they serve
        // as screen coordinates.
        if (geometry)
            rects << QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        std::free(geometry);
    }
    return rects;
}

QByteArray programWindowClass()
{
    // Without an application name this is empty, and programWindowRects then returns no
    // rectangles.
    return QCoreApplication::applicationName().toLocal8Bit();
}
