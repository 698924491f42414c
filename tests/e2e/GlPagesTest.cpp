// GL asked for (QT_XCB_GL_INTEGRATION=xcb_glx), the real client against the
// local server: the main window draws without GL, and an application's page
// opened in the application centre still shows in it, on the display's own
// pixels (the page's blue header bar across the page's pane). Its picture
// goes to e2e/gl_pages/ in the build folder.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// The header bar of the local server's application pages.
const QColor kPageBar(0x2f, 0x6f, 0xdf);

bool near(QRgb pixel, const QColor& want)
{
    return std::abs(qRed(pixel) - want.red()) <= 6 && std::abs(qGreen(pixel) - want.green()) <= 6
        && std::abs(qBlue(pixel) - want.blue()) <= 6;
}

// A row of the picture at least half of whose pixels are the bar's colour.
bool showsBar(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        int matching = 0;
        for (int x = 0; x < picture.width(); ++x)
            matching += near(picture.pixel(x, y), kPageBar) ? 1 : 0;
        if (matching * 2 >= picture.width())
            return true;
    }
    return false;
}

TEST(GlPagesTest, AnApplicationsPageShowsInTheMainWindowWithGlAskedFor)
{
    E2eServer server;
    ASSERT_TRUE(server.start());
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(demo1.configure(server, QStringLiteral("demo1")).toStdString(), "");
    demo1.setEnvironment(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_glx"));
    ASSERT_EQ(demo1.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    // With the cloud disk on, a login from the command line opens its
    // network location instead of the main window: shown as the tray shows it.
    ASSERT_EQ(demo1.run(QStringLiteral("invoke main show")).toStdString(), "");
    ASSERT_EQ(demo1.run(QStringLiteral("page 3")).toStdString(), "");
    // The application's row, once the server's list is there, as a click opens it.
    QString clicked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (clicked = demo1.run(QStringLiteral("clicktree notice"))).isEmpty(); },
        velta_test::waitLimitMs(120000)))
        << clicked.toStdString();
    const QString shot = e2eOutputPath(QStringLiteral("gl_pages"), QStringLiteral("application_page.png"));
    QImage picture;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile::remove(shot);
            return demo1.run(QStringLiteral("screenpage ") + shot).isEmpty() && picture.load(shot)
                && showsBar(picture);
        },
        velta_test::waitLimitMs(60000)))
        << "the page's header bar is not on the screen: " << shot.toStdString();
    EXPECT_TRUE(demo1.stop());
}

} // namespace
