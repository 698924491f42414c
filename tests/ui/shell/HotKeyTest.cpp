// The main window's system-wide keys. The same program runs twice: offscreen,
// where every registration fails with its text, and on a virtual X display,
// where a key press made through XTest by another client fires the
// screenshot and a key another client holds fails with its text.
#include "ShellTestEnvironment.h"

#include "platform/GlobalShortcut.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/contacts/HotKeys.h"
#include "ui/contacts/pictures/GrabForm.h"
#include "ui/contacts/pictures/GrabLabel.h"
#include "ui/shell/ZUMainWin.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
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

// The file runs twice: offscreen (shell_hotkey_test) and on an X server
// (shell_hotkey_x11_test, which asks Qt for X11 and fails without one). A
// case for the other platform ends at once in each.
bool offscreenEntry()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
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
        return; // shell_hotkey_test runs it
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
    if (offscreenEntry())
        return; // shell_hotkey_x11_test runs it
    ASSERT_TRUE(onX11());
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

// The key dialog on a real display, with Num Lock on as on many keyboards:
// the press's modifiers are compared whole, and a real Ctrl+Shift+A is
// still exactly that.
TEST_F(HotKeyTest, TheKeyDialogTakesARealPressWithNumLockOn)
{
    if (offscreenEntry())
        return; // shell_hotkey_x11_test runs it
    ASSERT_TRUE(onX11());
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);
    CBaseHotKeys dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    pressThroughXTest(keyboard, {XK_Num_Lock});
    pressThroughXTest(keyboard, {XK_Control_L, XK_Shift_L, XK_a});
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.capturedKey() == Qt::Key_A; }, 20000));
    EXPECT_EQ(dialog.shortcutText(), QStringLiteral("Ctrl + Shift + A"));
    EXPECT_EQ(dialog.capturedModifiers(), kCtrlShift);
    pressThroughXTest(keyboard, {XK_Num_Lock});
    XCloseDisplay(keyboard);
}

// While the key dialog listens, the program lets go of its own keys: the
// combination can be had by anyone (so a key press reaches the dialog), and
// is held and fires again once the dialog has closed. Suspensions nest.
TEST_F(HotKeyTest, SuspendedKeysAreLetGoAndTakenAgain)
{
    if (offscreenEntry())
        return; // shell_hotkey_x11_test runs it
    ASSERT_TRUE(onX11());
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);
    xcb_connection_t* rival = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(rival), 0);
    const xcb_keycode_t keyK = XKeysymToKeycode(QX11Info::display(), XK_k);
    const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Whether another client can take Ctrl+Alt+K now (it lets go at once).
    const auto isFree = [&] {
        xcb_generic_error_t* error = xcb_request_check(
            rival, xcb_grab_key_checked(rival, 1, QX11Info::appRootWindow(), ctrlAlt, keyK, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
        const bool taken = error == nullptr;
        std::free(error);
        if (taken) {
            xcb_ungrab_key(rival, keyK, QX11Info::appRootWindow(), ctrlAlt);
            std::free(xcb_get_input_focus_reply(rival, xcb_get_input_focus(rival), nullptr));
        }
        return taken;
    };

    window = std::make_unique<CZUMainWin>();
    ASSERT_EQ(window->setScreensHotKey(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier), "");
    EXPECT_FALSE(isFree());
    window->suspendGlobalHotKeys(true);
    window->suspendGlobalHotKeys(true);
    EXPECT_TRUE(isFree());
    window->suspendGlobalHotKeys(false);
    EXPECT_TRUE(isFree()) << "an outer suspension still runs";
    window->suspendGlobalHotKeys(false);
    EXPECT_FALSE(isFree());
    window->suspendGlobalHotKeys(false); // one too many changes nothing
    EXPECT_FALSE(isFree());
    pressThroughXTest(keyboard, {XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(QTest::qWaitFor([this] { return captures == 1; }, 20000));

    xcb_disconnect(rival);
    XCloseDisplay(keyboard);
}

TEST_F(HotKeyTest, TheScreenshotKeyOpensTheCaptureOverTheScreen)
{
    if (offscreenEntry())
        return; // shell_hotkey_x11_test runs it
    ASSERT_TRUE(onX11());
    CZUMainWin::setScreenCapture(nullptr);
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);

    // A window of a known colour, where the capture must show it.
    QWidget marker;
    marker.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = marker.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    marker.setPalette(palette);
    marker.setAutoFillBackground(true);
    marker.setGeometry(120, 90, 200, 150);
    marker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker, 30000));
    const int e = CGrabLabel::deviceScale();
    const QPoint markerMiddle =
        marker.geometry().center() - QGuiApplication::primaryScreen()->virtualGeometry().topLeft();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CGrabForm::captureScreens().toImage().pixel(markerMiddle * e) == qRgb(255, 0, 255); }, 30000));
    QGuiApplication::clipboard()->clear();

    window = std::make_unique<CZUMainWin>();
    ASSERT_EQ(window->setScreensHotKey(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier), "");

    // The form runs modally: it is driven from a timer while it is open.
    QRgb frozen = 0;
    bool finished = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<CGrabForm*>(top);
            if (!form || !form->isVisible() || !form->windowHandle() || !form->windowHandle()->isExposed())
                continue;
            const QPoint inside = marker.geometry().center() - form->geometry().topLeft();
            frozen = form->screenPicture().toImage().pixel(inside * e);
            const QPoint from = form->canvas()->mapFrom(form, inside - QPoint(40, 30));
            // Sent straight to the canvas: a pointer moved through the X
            // server would arrive later than the release.
            const auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
                const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
                QMouseEvent event(type, at, form->canvas()->mapToGlobal(at), button, held, Qt::NoModifier);
                QApplication::sendEvent(form->canvas(), &event);
            };
            send(QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(QEvent::MouseMove, from + QPoint(80, 60), Qt::LeftButton);
            send(QEvent::MouseButtonRelease, from + QPoint(80, 60), Qt::NoButton);
            form->OverDraw_btn();
            finished = true;
        }
    });
    driver.start(50);
    pressThroughXTest(keyboard, {XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    driver.stop();
    EXPECT_EQ(frozen, qRgb(255, 0, 255));
    // The marked part went to the clipboard for pasting.
    QImage pasted;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            pasted = QGuiApplication::clipboard()->image();
            return !pasted.isNull();
        },
        30000));
    EXPECT_EQ(pasted.size(), QSize(80, 60) * e);
    // Saved as JPEG on the way: close to the colour, not exact.
    const QColor middle = pasted.pixelColor(pasted.width() / 2, pasted.height() / 2);
    EXPECT_TRUE(middle.red() > 240 && middle.green() < 16 && middle.blue() > 240) << middle.name().toStdString();
    XCloseDisplay(keyboard);
}

} // namespace
