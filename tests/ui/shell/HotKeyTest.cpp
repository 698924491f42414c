// The main window's system-wide keys. The same program runs twice: offscreen,
// where every registration fails with its text, and on a virtual X display,
// where a key press made through XTest by another client fires the
// screenshot and a key another client holds fails with its text.
#include "ShellTestEnvironment.h"

#include "platform/GlobalShortcut.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/shell/ZUMainWin.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QX11Info>

// Xlib's macros clash with names in Qt's headers: last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr int kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class HotKeyTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        environment();
        CMsgShowWinManager::setInstance(&manager);
        CZUMainWin::setMessagePresenter([](const QString&, const QString&, bool) { return true; });
        CZUMainWin::setScreenCapture([this](QWidget*) {
            ++captures;
            return QImage();
        });
    }
    void TearDown() override
    {
        window.reset();
        CMsgShowWinManager::setInstance(nullptr);
        CZUMainWin::setScreenCapture(nullptr);
        CZUMainWin::setMessagePresenter(nullptr);
        ShellWindowTest::TearDown();
    }

    CMsgShowWinManager manager;
    std::unique_ptr<CZUMainWin> window;
    int captures = 0;
};

TEST_F(HotKeyTest, RegistrationTable)
{
    struct Case
    {
        int key;
        int modifiers;
        bool withShortcut;
        QString onX11;
        QString elsewhere;
    };
    const Case cases[] = {
        {Qt::Key_A, 0, true, "热键注册失败!", "热键注册失败!"},
        {Qt::Key_A, kCtrlShift, false, "热键Ctrl + Shift + A注册失败!", "热键Ctrl + Shift + A注册失败!"},
        {Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, true, "", "热键Ctrl + Alt + S注册失败!"},
        {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true, "",
         "热键Ctrl + Shift + Alt + D注册失败!"},
    };
    for (const Case& c : cases) {
        CGlobalShortcut shortcut;
        EXPECT_EQ(CZUMainWin::registerHotKey(c.key, c.modifiers, c.withShortcut ? &shortcut : nullptr),
                  onX11() ? c.onX11 : c.elsewhere)
            << c.key << " " << c.modifiers;
        EXPECT_EQ(shortcut.isRegistered(), onX11() && c.onX11.isEmpty());
    }
}

TEST_F(HotKeyTest, TheMainWindowsKeysFailWithTheirTextWithoutX11)
{
    if (onX11())
        GTEST_SKIP() << "runs offscreen";
    window = std::make_unique<CZUMainWin>();
    EXPECT_EQ(window->setScreensHotKey(Qt::Key_A, kCtrlShift), "热键Ctrl + Shift + A注册失败!");
    EXPECT_EQ(window->setOpenMainPanelHotKey(Qt::Key_Q, kCtrlShift), "热键Ctrl + Shift + Q注册失败!");
}

// Presses the combination as a keyboard would, from another X client.
void pressThroughXTest(Display* display, const std::vector<KeySym>& keys)
{
    for (KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XFlush(display);
}

TEST_F(HotKeyTest, AKeyPressFiresTheScreenshotAndAKeyHeldElsewhereFails)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(keyboard, &event, &error, &major, &minor));

    // Another client holds Ctrl+Shift+A before the window asks for it.
    xcb_connection_t* rival = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(rival), 0);
    const xcb_keycode_t keyA = XKeysymToKeycode(QX11Info::display(), XK_a);
    ASSERT_EQ(xcb_request_check(rival, xcb_grab_key_checked(rival, 1, QX11Info::appRootWindow(),
                                                            XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, keyA,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
              nullptr);

    window = std::make_unique<CZUMainWin>();
    EXPECT_EQ(window->setScreensHotKey(Qt::Key_A, kCtrlShift), "热键Ctrl + Shift + A注册失败!");

    // Another free key works, and a real key press reaches the screenshot.
    ASSERT_EQ(window->setScreensHotKey(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier), "");
    pressThroughXTest(keyboard, {XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(QTest::qWaitFor([this] { return captures == 1; }, 20000));

    // Once the rival lets go, the default key can be had and fires too.
    xcb_ungrab_key(rival, keyA, QX11Info::appRootWindow(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    std::free(xcb_get_input_focus_reply(rival, xcb_get_input_focus(rival), nullptr));
    ASSERT_EQ(window->setScreensHotKey(Qt::Key_A, kCtrlShift), "");
    pressThroughXTest(keyboard, {XK_Control_L, XK_Shift_L, XK_a});
    EXPECT_TRUE(QTest::qWaitFor([this] { return captures == 2; }, 20000));

    xcb_disconnect(rival);
    XCloseDisplay(keyboard);
}

} // namespace
