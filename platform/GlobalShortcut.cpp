/*
 * Holds one system-wide key combination by a passive grab on the X11 root window and emits
 * activated() when it is pressed. setShortcut lets go of the former combination, translates the Qt
 * key and modifiers to X terms, grabs them and installs an event filter that hands native events
 * to handleNativeEvent. unsetShortcut undoes this in full and also runs on destruction. All
 * instances share the list in heldHere, so that two of them never hold the same combination.
 */
#include "platform/GlobalShortcut.h"

#include "platform/DesktopSession.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The lock states a grab must cover: none, CapsLock, NumLock, both.
const std::vector<uint16_t> kLockVariants = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                             XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Bits other than these four are dropped, so a combination made only of others yields 0, which
// setShortcut refuses. Control with Alt gives 4 | 8 = 12.
uint16_t xModifiers(int qtModifiers)
{
    uint16_t mods = 0;
    if (qtModifiers & Qt::ControlModifier)
        mods |= XCB_MOD_MASK_CONTROL;
    if (qtModifiers & Qt::ShiftModifier)
        mods |= XCB_MOD_MASK_SHIFT;
    if (qtModifiers & Qt::AltModifier)
        mods |= XCB_MOD_MASK_1;
    if (qtModifiers & Qt::MetaModifier)
        mods |= XCB_MOD_MASK_4;
    return mods;
}

// Works by offset, as both Qt and X number these ranges without gaps: Key_C is Key_A + 2 and gives
// XK_a + 2, the lower-case c. Any other key gives NoSymbol.
KeySym keySymOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    return NoSymbol;
}

// The combinations this process holds (GUI thread only). X lets a client
// grab a combination it already holds without an error, and the first
// ungrab would then take it from both holders.
std::vector<std::pair<xcb_keycode_t, uint16_t>>& heldHere()
{
    static std::vector<std::pair<xcb_keycode_t, uint16_t>> held;
    return held;
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && QX11Info::isPlatformX11()
           && QX11Info::connection() && QX11Info::display();
}

} // namespace

// Exists only while the combination is grabbed, which is what isRegistered tests. The modifiers
// are kept without the lock bits.
struct CGlobalShortcut::Grab
{
    xcb_keycode_t keycode = 0;
    uint16_t mods = 0;
};

// Forwards to its owner through a plain pointer; the owner destroys the filter in unsetShortcut,
// so the pointer stays valid as long as the filter lives.
class CGlobalShortcut::Filter : public QAbstractNativeEventFilter
{
public:
    explicit Filter(CGlobalShortcut* owner) : m_owner(owner) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        return m_owner->handleNativeEvent(eventType, message);
    }

private:
    CGlobalShortcut* m_owner;
};

CGlobalShortcut::CGlobalShortcut(QObject* parent) : QObject(parent) {}

CGlobalShortcut::~CGlobalShortcut()
{
    unsetShortcut();
}

bool CGlobalShortcut::isRegistered() const
{
    return m_grab != nullptr;
}

bool CGlobalShortcut::setShortcut(int key, int modifiers)
{
    // Comes before every check, so a false return leaves no shortcut at all, not the former one.
    // It also lets the same combination be set again without being found in the held list.
    unsetShortcut();
    const uint16_t mods = xModifiers(modifiers);
    const KeySym sym = keySymOf(key);
    // A shortcut without a modifier would take the key from every program.
    if (mods == 0 || sym == NoSymbol || !onX11())
        return false;
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_keycode_t keycode = XKeysymToKeycode(QX11Info::display(), sym);
    if (keycode == 0)
        return false;
    std::vector<std::pair<xcb_keycode_t, uint16_t>>& held = heldHere();
    if (std::find(held.begin(), held.end(), std::make_pair(keycode, mods)) != held.end())
        return false;
    const xcb_window_t root = QX11Info::appRootWindow();
    std::vector<xcb_void_cookie_t> cookies;
    // X compares modifiers exactly, so each lock state needs a grab of its own: for Control with
    // Alt the masks are 12, 14, 28 and 30. All four requests are sent before any result is
    // awaited.
    for (uint16_t lock : kLockVariants)
        cookies.push_back(xcb_grab_key_checked(connection, 1, root, mods | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool failed = false;
    // Goes through every cookie even after a failure, since an error left uncollected would stay
    // queued in the connection.
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            failed = true;
            std::free(error);
        }
    }
    if (failed) {
        // Another program holds the combination: take back what was grabbed.
        for (uint16_t lock : kLockVariants)
            xcb_ungrab_key(connection, keycode, root, mods | lock);
        xcb_flush(connection);
        return false;
    }
    m_grab = std::make_unique<Grab>();
    m_grab->keycode = keycode;
    m_grab->mods = mods;
    held.emplace_back(keycode, mods);
    m_key = key;
    m_modifiers = modifiers;
    // Qt does not take ownership of an installed filter, so m_filter keeps it alive until
    // unsetShortcut removes it.
    m_filter = std::make_unique<Filter>(this);
    QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
    return true;
}

void CGlobalShortcut::unsetShortcut()
{
    if (m_filter) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(m_filter.get());
        m_filter.reset();
    }
    if (m_grab) {
        std::vector<std::pair<xcb_keycode_t, uint16_t>>& held = heldHere();
        // Done whether or not X can still be reached, or the combination would stay refused for
        // the rest of the process.
        held.erase(std::remove(held.begin(), held.end(), std::make_pair(m_grab->keycode, m_grab->mods)), held.end());
    }
    if (m_grab && onX11()) {
        xcb_connection_t* connection = QX11Info::connection();
        for (uint16_t lock : kLockVariants)
            xcb_ungrab_key(connection, m_grab->keycode, QX11Info::appRootWindow(), m_grab->mods | lock);
        // Let go once this returns, not once the server reads the socket: a
        // dialog listening for the combination, or another program taking
        // it, comes right after.
        roundTripToDisplay();
    }
    m_grab.reset();
    m_key = 0;
    m_modifiers = 0;
}

bool CGlobalShortcut::handleNativeEvent(const QByteArray& eventType, void* message)
{
    if (!m_grab || eventType != "xcb_generic_event_t" || !message)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit of the response type is a flag beside the event code, so it is masked off before
    // comparing.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* press = static_cast<xcb_key_press_event_t*>(message);
    // Lock and button bits are left out of the comparison: with NumLock on, Control with Alt
    // arrives as 28, and 28 & 77 is 12, the stored value.
    const uint16_t relevant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if (press->detail != m_grab->keycode || (press->state & relevant) != m_grab->mods)
        return false;
    emit activated();
    // Ends the handling of this key press, so Qt does not also deliver it to a window.
    return true;
}
