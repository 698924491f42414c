// The login window with GL asked for, on a virtual X display (the test runs
// under xvfb-run with QT_XCB_GL_INTEGRATION=xcb_glx, as a user who asks for
// GL starts the program): it is made as a raster window, so that its first
// frame brings no part of the GL stack; a window made after it is made as
// the toolkit makes every widget window, ready for GL children, and does
// bring the stack, so GL was there to be had all along.
#include "ShellTestEnvironment.h"

#include "tests/support/FirstPaintWatch.h"
#include "tests/support/GlStack.h"
#include "tests/support/WaitLimit.h"
#include "ui/shell/LoginWin.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace {

class LoginWinGlTest : public ShellWindowTest
{ };

TEST_F(LoginWinGlTest, TheLoginWindowDrawsWithoutGlAndLaterWindowsAreMadeForIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_glx"));
    ASSERT_EQ(glStackMapped(), "") << "loaded before any window";
    environment();

    CLoginWin login(false, QString());
    FirstPaintWatch watch(&login, [] { return glStackMapped().empty() ? 0 : 1; });
    login.show();
    ASSERT_TRUE(QTest::qWaitFor([&watch] { return watch.paints() > 0; }, velta_test::waitLimitMs(10000)));
    ASSERT_NE(login.windowHandle(), nullptr);
    EXPECT_EQ(login.windowHandle()->surfaceType(), QSurface::RasterSurface);
    EXPECT_EQ(watch.atFirstPaint(), 0) << "at the first frame: " << glStackMapped();
    // Hidden and shown again (the loop shows it again after a dialog) it
    // keeps its native window.
    const WId shown = login.winId();
    login.hide();
    login.show();
    EXPECT_EQ(login.winId(), shown);
    EXPECT_EQ(login.windowHandle()->surfaceType(), QSurface::RasterSurface);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));

    // Any other window is made ready for GL, as before.
    QWidget other;
    other.resize(120, 80);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(other.windowHandle()->surfaceType(), QSurface::RasterGLSurface);
    // Without GL on the display the first frame's check told nothing.
    if (glStackMapped().empty())
        GTEST_SKIP() << "the display offers no GL through Mesa";
}

} // namespace
