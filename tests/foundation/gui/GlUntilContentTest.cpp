// GL asked for (the test runs under xvfb-run with
// QT_XCB_GL_INTEGRATION=xcb_glx, as a user who asks for GL starts the
// program): windows are drawn without GL until GL content first comes, and
// none of them brings the GL stack; the shell's hook runs once, right before
// GL is first used; the content then shows from a host of its own inside a
// window made without GL, whose other widgets stay as they were; windows
// made later are ready for GL, as the toolkit makes them.
#include "foundation/gui/WebEnginePlugin.h"
#include "tests/support/GlStack.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// GL content at its simplest: a plain colour.
class ColourGl : public QOpenGLWidget
{
protected:
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0.2f, 0.6f, 0.3f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST(GlUntilContentTest, WindowsDrawWithoutGlUntilContentComesThenItShowsInItsHost)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_glx"));
    settleGlChoice();
    int hookRuns = 0;
    std::string mappedAtHook = "not run";
    setBeforeFirstGl([&] {
        ++hookRuns;
        mappedAtHook = glStackMapped();
    });

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("应用中心"), &window);
    auto* host = new QWidget(&window);
    layout->addWidget(label);
    layout->addWidget(host, 1);
    window.resize(320, 240);
    window.show();
    QWidget popup(nullptr, Qt::ToolTip);
    popup.resize(60, 30);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface);
    EXPECT_EQ(popup.windowHandle()->surfaceType(), QSurface::RasterSurface);
    EXPECT_EQ(glStackMapped(), "");
    EXPECT_FALSE(glInUse());
    EXPECT_EQ(hookRuns, 0);

    hostGlContent(host);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(mappedAtHook, "");
    EXPECT_TRUE(glInUse());
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    const QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (!share || !share->isValid())
        GTEST_SKIP() << "the display offers no GL";
    ASSERT_NE(host->internalWinId(), WId(0));
    EXPECT_NE(host->windowHandle()->surfaceType(), QSurface::RasterSurface);
    EXPECT_EQ(label->internalWinId(), WId(0));
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface);

    auto* content = new ColourGl;
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(content);
    content->show();
    QImage shown;
    EXPECT_TRUE(waitForScreen(QRect(content->mapToGlobal(content->rect().center()), QSize(2, 2)),
        [](const QImage& pixels) { return nearColour(pixels.pixelColor(0, 0), QColor(51, 153, 76)); }, &shown))
        << qPrintable(shown.pixelColor(0, 0).name());

    QWidget later;
    later.resize(60, 30);
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(later.windowHandle()->surfaceType(), QSurface::RasterGLSurface);
    hostGlContent(new QWidget(&later));
    EXPECT_EQ(hookRuns, 1);
    setBeforeFirstGl(nullptr);
}

} // namespace
