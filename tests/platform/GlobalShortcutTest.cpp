// System-wide shortcuts on a real X server (the test runs under xvfb-run):
// a free combination is grabbed and its key press fires, a combination
// another client holds fails and grabs nothing, and a shortcut without a
// modifier is refused.

#include "platform/GlobalShortcut.h"

#include <QGuiApplication>
#include <QX11Info>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) clash with names in other headers: last.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A key press as the X server sends it to the grabbing client.
xcb_key_press_event_t pressOf(int keysym, uint16_t state)
{
    xcb_key_press_event_t press;
    std::memset(&press, 0, sizeof press);
    press.response_type = XCB_KEY_PRESS;
    press.detail = XKeysymToKeycode(QX11Info::display(), keysym);
    press.state = state;
    press.root = QX11Info::appRootWindow();
    return press;
}

TEST(GlobalShortcut, AFreeCombinationIsGrabbedAndFiresForEveryLockState)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    CGlobalShortcut shortcut;
    ASSERT_TRUE(shortcut.setShortcut(Qt::Key_Q, kCtrlShift));
    EXPECT_TRUE(shortcut.isRegistered());
    int fired = 0;
    QObject::connect(&shortcut, &CGlobalShortcut::activated, [&fired] { ++fired; });

    struct Case
    {
        int keysym;
        uint16_t state;
        bool fires;
    };
    const uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    const Case cases[] = {
        {XK_q, ctrlShift, true},
        {XK_q, ctrlShift | XCB_MOD_MASK_2, true},                      // NumLock on
        {XK_q, ctrlShift | XCB_MOD_MASK_LOCK, true},                   // CapsLock on
        {XK_q, XCB_MOD_MASK_CONTROL, false},                           // Shift missing
        {XK_q, ctrlShift | XCB_MOD_MASK_1, false},                     // Alt as well
        {XK_a, ctrlShift, false},                                      // another key
    };
    for (const Case& c : cases) {
        fired = 0;
        xcb_key_press_event_t press = pressOf(c.keysym, c.state);
        EXPECT_EQ(shortcut.handleNativeEvent("xcb_generic_event_t", &press), c.fires) << c.state;
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.state;
    }

    // Released, the combination is free again for another holder.
    shortcut.unsetShortcut();
    CGlobalShortcut other;
    EXPECT_TRUE(other.setShortcut(Qt::Key_Q, kCtrlShift));
}

TEST(GlobalShortcut, ACombinationAnotherProgramHoldsFailsAndGrabsNothing)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    // Another client on the same display takes Ctrl+Shift+W first.
    xcb_connection_t* rival = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(rival), 0);
    const xcb_keycode_t keycode = XKeysymToKeycode(QX11Info::display(), XK_w);
    xcb_void_cookie_t cookie = xcb_grab_key_checked(rival, 1, QX11Info::appRootWindow(),
                                                    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    ASSERT_EQ(xcb_request_check(rival, cookie), nullptr);

    CGlobalShortcut shortcut;
    EXPECT_FALSE(shortcut.setShortcut(Qt::Key_W, kCtrlShift));
    EXPECT_FALSE(shortcut.isRegistered());
    xcb_key_press_event_t press = pressOf(XK_w, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    EXPECT_FALSE(shortcut.handleNativeEvent("xcb_generic_event_t", &press));

    // Once the rival lets go, the same combination can be had. A round trip
    // on the rival's connection makes sure the server has done the ungrab
    // before we ask.
    xcb_ungrab_key(rival, keycode, QX11Info::appRootWindow(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    std::free(xcb_get_input_focus_reply(rival, xcb_get_input_focus(rival), nullptr));
    EXPECT_TRUE(shortcut.setShortcut(Qt::Key_W, kCtrlShift));
    xcb_disconnect(rival);
}

TEST(GlobalShortcut, AGrabRefusedForOneLockStateLeavesNoneOfTheOthersHeld)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    const xcb_window_t root = QX11Info::appRootWindow();
    const xcb_keycode_t keycode = XKeysymToKeycode(QX11Info::display(), XK_e);
    const uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    const auto grab = [&](xcb_connection_t* c, uint16_t mods) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    };
    // A rival holds only the NumLock variant of Ctrl+Shift+E.
    xcb_connection_t* rival = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(rival), 0);
    ASSERT_TRUE(grab(rival, ctrlShift | XCB_MOD_MASK_2));

    CGlobalShortcut shortcut;
    EXPECT_FALSE(shortcut.setShortcut(Qt::Key_E, kCtrlShift));
    // A round trip on our connection: the ungrabs are done before a third
    // client asks for the variants we got for a moment.
    std::free(xcb_get_input_focus_reply(QX11Info::connection(), xcb_get_input_focus(QX11Info::connection()), nullptr));
    xcb_connection_t* third = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(third), 0);
    for (uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), uint16_t(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
        EXPECT_TRUE(grab(third, ctrlShift | lock)) << lock;
    xcb_disconnect(third);
    xcb_disconnect(rival);
}

TEST(GlobalShortcut, TwoShortcutsOfThisProgramCannotShareACombination)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    // X would let the second grab through, and releasing either shortcut
    // would then silence the other.
    CGlobalShortcut first;
    ASSERT_TRUE(first.setShortcut(Qt::Key_R, kCtrlShift));
    {
        CGlobalShortcut second;
        EXPECT_FALSE(second.setShortcut(Qt::Key_R, kCtrlShift));
        EXPECT_TRUE(second.setShortcut(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier));
    }
    xcb_connection_t* rival = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(rival), 0);
    xcb_generic_error_t* error = xcb_request_check(rival,
        xcb_grab_key_checked(rival, 1, QX11Info::appRootWindow(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
            XKeysymToKeycode(QX11Info::display(), XK_r), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_NE(error, nullptr) << "the first shortcut no longer holds its grab";
    std::free(error);
    xcb_disconnect(rival);

    first.unsetShortcut();
    CGlobalShortcut again;
    EXPECT_TRUE(again.setShortcut(Qt::Key_R, kCtrlShift));
}

TEST(GlobalShortcut, ShortcutsWithoutAModifierOrAKnownKeyAreRefused)
{
    CGlobalShortcut shortcut;
    EXPECT_FALSE(shortcut.setShortcut(Qt::Key_A, 0));
    EXPECT_FALSE(shortcut.setShortcut(Qt::Key_Control, kCtrlShift));
    EXPECT_FALSE(shortcut.setShortcut(0, 0));
    EXPECT_FALSE(shortcut.isRegistered());
}

} // namespace
