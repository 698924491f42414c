// The GL stack loaded and set up ahead on a thread of its own (the test runs
// under xvfb-run with QT_XCB_GL_INTEGRATION=xcb_glx, as a user who asks for
// GL starts the program): GL still works for a window, a context and the
// web engine's share context made after it; a stop right after the start
// ends at once; it starts only for GLX on X11.
#include "foundation/gui/WebEnginePlugin.h"
#include "platform/GlStackPreload.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool anyEndsWith(const std::vector<std::string>& paths, const std::string& end)
{
    return std::any_of(paths.begin(), paths.end(), [&end](const std::string& path) {
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    });
}

bool mapped(const char* part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}


TEST(GlStackPreloadTest, StopRightAfterTheStartEndsAndLeavesNothingHalfDone)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    GlStackPreload preload;
    preload.start();
    ASSERT_TRUE(preload.started());
    preload.stop();
    // Stopped: waiting for it is over at once, and a second stop does nothing.
    preload.waitUntilReady();
    preload.stop();
}

TEST(GlStackPreloadTest, GlStillWorksForWindowsContextsAndTheWebEngineAfterIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    GlStackPreload preload;
    preload.start();
    ASSERT_TRUE(preload.started());
    preload.waitUntilReady();
    const std::vector<std::string> loaded = preload.loadedLibraries();
    if (!anyEndsWith(loaded, "libGLX_mesa.so.0"))
        GTEST_SKIP() << "the X server names no Mesa GLX here; the preload left the stack to the GL library";
    // Mesa's driver, found as Mesa finds it, and Qt's display set up with it.
    EXPECT_TRUE(anyEndsWith(loaded, "_dri.so"));
    EXPECT_TRUE(preload.setUpQtDisplay());

    // A widget window takes its visual from GLX, as the login window does.
    QWidget window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    EXPECT_NE(context.functions()->glGetString(GL_VERSION), nullptr);
    context.doneCurrent();

    ensureGlShareContext();
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(QOpenGLContext::globalShareContext()->isValid());

    // Its hold given back, what GL uses stays loaded.
    preload.stop();
    EXPECT_TRUE(mapped("_dri.so"));
    EXPECT_TRUE(mapped("libGLX_mesa"));
}

TEST(GlStackPreloadTest, StartsOnlyWhenTheEnvironmentAsksForGlThroughGlx)
{
    for (const char* integration : {static_cast<const char*>(nullptr), "", "none", "xcb_egl"}) {
        ScopedEnvironment environment("QT_XCB_GL_INTEGRATION", integration);
        GlStackPreload preload;
        preload.start();
        EXPECT_FALSE(preload.started()) << (integration ? integration : "(unset)");
    }
    // A name Qt does not know: it falls back to GLX, and so does the preload.
    ScopedEnvironment environment("QT_XCB_GL_INTEGRATION", "no_such_integration");
    GlStackPreload preload;
    preload.start();
    EXPECT_TRUE(preload.started());
}

} // namespace
