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

namespace {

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
    const QImage picture = CGrabForm::takeScreenshot();
    driver.stop();
    EXPECT_EQ(covered, QGuiApplication::primaryScreen()->virtualGeometry());
    ASSERT_EQ(picture.size(), QSize(100, 80) * e);
    EXPECT_EQ(picture.pixel(50 * e, 40 * e), qRgb(255, 0, 255));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
}

} // namespace
