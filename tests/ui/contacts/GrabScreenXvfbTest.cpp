// The screenshot form on a real X server: the picture it freezes holds what
// the screens show (a window of a known colour at a known place), and the
// clipboard keeps what it held.

#include "PicturesTestSupport.h"

#include "ui/contacts/pictures/GrabForm.h"
#include "ui/contacts/pictures/GrabLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

namespace {

// Sets the desktop's work area, as a panel does, and waits until the
// screen reports it; an empty area takes the property away again.
void setWorkArea(const QRect& area)
{
    xcb_connection_t* connection = QX11Info::connection();
    const char name[] = "_NET_WORKAREA";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (area.isEmpty()) {
        xcb_delete_property(connection, QX11Info::appRootWindow(), atom->atom);
    } else {
        const uint32_t values[] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                                   uint32_t(area.height())};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, QX11Info::appRootWindow(), atom->atom,
                            XCB_ATOM_CARDINAL, 32, 4, values);
    }
    free(atom);
    xcb_flush(connection);
    const QRect expected = area.isEmpty() ? screen->geometry() : area;
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry() == expected; }, 30000));
}

TEST(GrabScreenXvfb, TheFrozenPictureShowsTheScreens)
{
    QWidget marker;
    marker.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = marker.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    marker.setPalette(palette);
    marker.setAutoFillBackground(true);
    marker.setGeometry(120, 90, 200, 150);
    marker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker, 30000));
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));

    const int e = CGrabLabel::deviceScale();
    const QPoint centre = marker.geometry().center() - QGuiApplication::primaryScreen()->virtualGeometry().topLeft();
    // The window manager-less server may need a moment to draw the window.
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = CGrabForm::captureScreens().toImage();
            return !shot.isNull() && shot.pixel(centre * e) == qRgb(255, 0, 255);
        },
        30000));
    EXPECT_EQ(shot.size(), QGuiApplication::primaryScreen()->virtualGeometry().size() * e);

    CGrabForm form;
    EXPECT_EQ(form.screenPicture().toImage().pixel(centre * e), qRgb(255, 0, 255));
    form.OverDraw_btn();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));

    // The main window's screenshot: the form covers the screens and runs
    // modally; a part marked over the window comes back as its picture.
    QRect covered;
    QElapsedTimer waited;
    waited.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* open = qobject_cast<CGrabForm*>(window);
            if (!open || !open->isVisible()) {
                continue;
            }
            if (waited.elapsed() > 30000) {
                open->CancelDraw_btn();
            } else if (open->windowHandle() && open->windowHandle()->isExposed()) {
                covered = open->geometry();
                const QPoint from = open->canvas()->mapFrom(open, marker.geometry().topLeft() + QPoint(20, 20)
                                                                      - open->geometry().topLeft());
                sendMouse(open->canvas(), QEvent::MouseButtonPress, from);
                sendMouse(open->canvas(), QEvent::MouseMove, from + QPoint(100, 80));
                sendMouse(open->canvas(), QEvent::MouseButtonRelease, from + QPoint(100, 80));
                open->OverDraw_btn();
            }
        }
    });
    driver.start(50);
    // A panel takes part of the screen: the form still covers all of it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setWorkArea(screen.adjusted(0, 0, 0, -40));
    const QImage picture = CGrabForm::takeScreenshot();
    driver.stop();
    setWorkArea(QRect());
    EXPECT_EQ(covered, QGuiApplication::primaryScreen()->virtualGeometry());
    ASSERT_EQ(picture.size(), QSize(100, 80) * e);
    EXPECT_EQ(picture.pixel(50 * e, 40 * e), qRgb(255, 0, 255));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
}

} // namespace
