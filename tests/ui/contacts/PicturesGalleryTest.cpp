// Renders the picture windows into PNG files under the build folder
// (gallery/pictures_*.png), for a person to look at.

#include "PicturesTestSupport.h"

#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/contacts/pictures/PhotoViewWin.h"

namespace {

// The scaled run writes its own files beside the plain ones.
QString shotName(const char* name)
{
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

    win.setLoadState(1);
    win.setProgress(37);
    snapshot(&win, shotName("photo_viewer_loading"));
    win.close();
}

} // namespace
