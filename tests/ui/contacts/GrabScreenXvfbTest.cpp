// The screenshot form on a real X server: the picture it freezes holds what
// the screens show (a window of a known colour at a known place), and the
// clipboard keeps what it held.

#include "PicturesTestSupport.h"

#include "ui/contacts/pictures/GrabForm.h"
#include "ui/contacts/pictures/GrabLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTest>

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
}

} // namespace
