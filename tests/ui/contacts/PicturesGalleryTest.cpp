// Renders the picture windows into PNG files under the build folder
// (gallery/pictures_*.png), for a person to look at.

#include "PicturesTestSupport.h"

#include "tests/ui/kit/GallerySnapshot.h"

#include <QTest>
#include "ui/contacts/pictures/CameraForm.h"
#include "ui/contacts/pictures/GrabForm.h"
#include "ui/contacts/pictures/SetAvatar.h"
#include "ui/contacts/pictures/GrabLabel.h"
#include "ui/contacts/pictures/PhotoViewWin.h"
#include "ui/kit/MessageBox.h"

#include <QPainter>

namespace {

// The scaled run writes its own files beside the plain ones.
QString shotName(const char* name)
{
    // Being set is enough, as the value is not read: even a factor of 1 gives the "_x2" name.
    const bool scaled = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
    return QStringLiteral("pictures_") + QLatin1String(name) + (scaled ? QStringLiteral("_x2.png") : QStringLiteral(".png"));
}

TEST(PicturesGallery, PhotoViewer)
{
    QTemporaryDir dir;
    CPhotoViewWin win;
    ASSERT_TRUE(win.showPicture(writePicture(dir, QStringLiteral("view.png"), 480, 320)));
    win.show();
    snapshot(&win, shotName("photo_viewer"));

    // State 1 comes first because entering it puts the text at 0%; the 37 set after it is what the
    // picture shows.
    win.setLoadState(1);
    win.setProgress(37);
    snapshot(&win, shotName("photo_viewer_loading"));
    win.close();
}

// A made-up desktop: a coloured background with two windows and some text.
QPixmap fakeDesktop()
{
    // The image is made in device pixels and the painter scaled by the same factor, so the
    // coordinates below stay those of an 800 x 600 desktop. At a scale of 2 the image is 1600 x
    // 1200.
    const int e = CGrabLabel::deviceScale();
    QImage image(800 * e, 600 * e, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(e, e);
    QLinearGradient sky(0, 0, 800, 600);
    sky.setColorAt(0, QColor(40, 90, 150));
    sky.setColorAt(1, QColor(120, 170, 210));
    painter.fillRect(QRect(0, 0, 800, 600), sky);
    for (const QRect& window : {QRect(60, 60, 380, 260), QRect(320, 220, 420, 300)}) {
        painter.fillRect(window, QColor(250, 250, 250));
        painter.fillRect(QRect(window.topLeft(), QSize(window.width(), 28)), QColor(70, 80, 95));
        painter.setPen(QColor(60, 60, 60));
        // Baselines run from 56 to 56 + 7 * 24 = 224 below the window's top, inside the shorter
        // window's 260.
        for (int line = 0; line < 8; ++line) {
            painter.drawText(window.x() + 16, window.y() + 56 + line * 24, QStringLiteral("消息记录 line %1").arg(line + 1));
        }
    }
    painter.end();
    return QPixmap::fromImage(image);
}

TEST(PicturesGallery, ScreenshotForm)
{
    // The source belongs to the class, not to one form: it is set before the form is made and
    // taken back at the end, or later forms in the same run would get the fake desktop.
    CGrabForm::setScreenSource(fakeDesktop);
    CGrabForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
    CGrabLabel* canvas = form.canvas();
    // The button is still down at the first snapshot, which so catches the selection in mid-drag.
    sendMouse(canvas, QEvent::MouseButtonPress, {120, 100});
    sendMouse(canvas, QEvent::MouseMove, {420, 320});
    snapshot(&form, shotName("grab_selecting"));
    sendMouse(canvas, QEvent::MouseButtonRelease, {420, 320});
    // Both drawings stay inside the selection: the rectangle ends at 280, 220 and the arrow's drag
    // stops just short of that corner, at 290, 230.
    form.RectangleDraw_btn();
    sendMouse(canvas, QEvent::MouseButtonPress, {150, 140});
    sendMouse(canvas, QEvent::MouseMove, {280, 220});
    sendMouse(canvas, QEvent::MouseButtonRelease, {280, 220});
    form.ArrowsDraw_btn();
    sendMouse(canvas, QEvent::MouseButtonPress, {390, 300});
    sendMouse(canvas, QEvent::MouseMove, {290, 230});
    sendMouse(canvas, QEvent::MouseButtonRelease, {290, 230});
    snapshot(&form, shotName("grab_annotated"));
    CGrabForm::setScreenSource(nullptr);
    form.close();
}

TEST(PicturesGallery, AvatarEditor)
{
    QTemporaryDir dir;
    CSetAvatarEx editor;
    ASSERT_TRUE(editor.loadPicture(writePicture(dir, QStringLiteral("me.png"), 1200, 800)));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 30000));
    snapshot(&editor, shotName("avatar_editor"));
    editor.close();

    // What a picked picture larger than the program reads is told with.
    CMessageBox tooLarge;
    tooLarge.prepare(QStringLiteral("提示"), QStringLiteral("图片过大，无法读取"), true, false, true, QString(), QString());
    tooLarge.show();
    snapshot(&tooLarge, shotName("avatar_picture_too_large"));
}

TEST(PicturesGallery, CameraWithoutCamera)
{
    // A factory that hands out no session makes the outcome independent of the machine's hardware.
    // It too is shared by the class, hence the reset at the end.
    CCameraForm::setSessionFactory([] { return nullptr; });
    CCameraForm form;
    form.openCamera(708, 507, QRect(0, 0, 708, 507));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
    snapshot(&form, shotName("camera_failed"));
    form.close();
    CCameraForm::setSessionFactory(nullptr);
}

} // namespace
