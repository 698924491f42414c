// Placing new windows on a real X server without a window manager (the test
// runs under xvfb-run): a centred window that would lie exactly over one of
// the program's windows, of another client of the display or of this
// process, steps off it; a window of another program does not count, and
// with nothing in the way the window stays centred.
#include "foundation/gui/WindowHelpers.h"
#include "platform/DesktopSession.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include "tests/support/WaitLimit.h"

namespace {

// A window of another client of the display (its own connection, as another
// process has), with the given class, shown at rect; framed, as a window
// manager shows it: the class on a child of a frame without one.
class ForeignWindow
{
public:
    ForeignWindow(const QByteArray& className, const QRect& rect, bool framed = false)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {1}; // override-redirect: placed where asked
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, static_cast<int16_t>(rect.x()),
            static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()),
            0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_window_t classed = m_window;
        if (framed) {
            classed = xcb_generate_id(m_connection);
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, classed, m_window, 0, 0,
                static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(m_connection, classed);
        }
        const QByteArray wmClass = QByteArray("other") + '\0' + className + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, classed, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            static_cast<uint32_t>(wmClass.size()), wmClass.constData());
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~ForeignWindow()
    {
        if (m_window)
            xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

std::unique_ptr<QWidget> makeWindow()
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Window);
    window->resize(400, 300);
    return window;
}

} // namespace

TEST(WindowPlace, ANewWindowStepsOffTheProgramsWindowsItWouldCover)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    const QByteArray ownClass = programWindowClass();
    ASSERT_FALSE(ownClass.isEmpty());
    setOtherWindowsSource([ownClass](quintptr except) { return programWindowRects(ownClass, except); });

    // With nothing in the way the window is centred on the work area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre(area.left() + (area.width() - 400) / 2, area.top() + (area.height() - 300) / 2);
    std::unique_ptr<QWidget> first = makeWindow();
    centerWindow(first.get());
    EXPECT_EQ(first->pos(), centre);

    // Another client of the program (another process) shows a window there,
    // and another program one a step further on.
    const ForeignWindow sameProgram(ownClass, QRect(centre, QSize(400, 300)));
    const ForeignWindow otherProgram("Otherprogram", QRect(centre + QPoint(32, 32), QSize(400, 300)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return programWindowRects(ownClass).contains(QRect(centre, QSize(400, 300))); }, velta_test::waitLimitMs(10000)))
        << "the other client's window is not seen";
    EXPECT_FALSE(programWindowRects(ownClass).contains(QRect(centre + QPoint(32, 32), QSize(400, 300))));
    centerWindow(first.get());
    EXPECT_EQ(first->pos(), centre + QPoint(32, 32));

    // A window of this process shown there: the next steps further.
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get(), velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return programWindowRects(ownClass).contains(QRect(centre + QPoint(32, 32), QSize(400, 300)));
    }, velta_test::waitLimitMs(10000)));
    // Placing a shown window again does not step it off itself.
    centerWindow(first.get());
    EXPECT_EQ(first->pos(), centre + QPoint(32, 32));
    std::unique_ptr<QWidget> second = makeWindow();
    centerWindow(second.get());
    EXPECT_EQ(second->pos(), centre + QPoint(64, 64));

    setOtherWindowsSource(nullptr);
}

// With a window manager the program's window is a child of the frame the
// manager put around it: the frame is where it lies.
TEST(WindowPlace, AFramedWindowCountsByItsFrame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    const QByteArray ownClass = programWindowClass();
    ASSERT_FALSE(ownClass.isEmpty());
    const QRect ownFrame(40, 50, 300, 200);
    const QRect otherFrame(60, 70, 300, 200);
    const ForeignWindow sameProgram(ownClass, ownFrame, true);
    const ForeignWindow otherProgram("Otherprogram", otherFrame, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return programWindowRects(ownClass).contains(ownFrame); },
        velta_test::waitLimitMs(10000)))
        << "the framed window of the program is not seen";
    EXPECT_FALSE(programWindowRects(ownClass).contains(otherFrame));
}
