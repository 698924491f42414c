// The web view as the program gets it: the application object is made
// without Qt's start-up GL share context, and the web engine arrives later
// with the web view plug-in (copied beside this test program). The plug-in
// must find the share context in place, and a page must still reach the
// screen, with the system's GL and with Qt's GL turned off
// (QT_XCB_GL_INTEGRATION=none, the second entry of this program).
#include "extras/windows/WebBrowserPane.h"
#include "tests/extras/support/LoopbackWebServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>
#include "tests/support/WaitLimit.h"

namespace {

const QRgb kPageColour = qRgb(0x2f, 0x6f, 0xd0);

// Pixels of the page's colour in the picture of the window on the screen.
int pagePixels(QWidget& window)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    int found = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            if ((shot.pixel(x, y) & 0xffffff) == (kPageColour & 0xffffff))
                ++found;
        }
    }
    return found;
}

} // namespace

TEST(WebViewPluginXvfbTest, PluginLoadedAfterTheStartSharesGlAndShowsThePage)
{
    ASSERT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    ASSERT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    LoopbackWebServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/app", {"text/html; charset=utf-8",
                             "<html><body style='margin:0;background:#2f6fd0;color:white;font:32px sans-serif'>"
                             "<p style='margin:24px'>办公系统</p></body></html>"});

    QWidget window;
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<IWebBrowserPane> pane(createWebBrowserPane(&window, {}));
    ASSERT_NE(pane, nullptr) << "the plug-in beside the test program did not load";
    // Made before the web engine was loaded, as the start would have made it.
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->isValid(), qEnvironmentVariable("QT_XCB_GL_INTEGRATION") != QLatin1String("none"));

    pane->widget()->setGeometry(window.rect());
    pane->widget()->show();
    ASSERT_TRUE(pane->openPage(server.url(QStringLiteral("/app")), QStringLiteral("a1")));
    // Most of the window is the page's colour once it is composed (the web
    // engine's first page, software-rendered, takes minutes on a loaded
    // machine; the entry's time limit is 300 s).
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagePixels(window) > 640 * 480 / 4 / 2; }, velta_test::waitLimitMs(240000)))
        << "page pixels: " << pagePixels(window);
    EXPECT_EQ(server.hits("/app"), 1);
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath(QStringLiteral("gallery"));
    const bool gl = qEnvironmentVariable("QT_XCB_GL_INTEGRATION") != QLatin1String("none");
    QGuiApplication::primaryScreen()->grabWindow(window.winId()).save(QDir(QStringLiteral(VELTA_BINARY_DIR))
            .filePath(gl ? QStringLiteral("gallery/webview_plugin_page.png") : QStringLiteral("gallery/webview_plugin_page_nogl.png")));
    // A second pane loads nothing again and keeps the same context.
    std::unique_ptr<IWebBrowserPane> second(createWebBrowserPane(&window, {}));
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(QOpenGLContext::globalShareContext(), share);
}
