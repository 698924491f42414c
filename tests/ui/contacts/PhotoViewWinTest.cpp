// The photo viewer on real picture files: fitting, animations, unreadable
// files, wheel zoom and dragging, quarter turns, the load states, the
// previous and next signals, and "save as".

#include "PicturesTestSupport.h"

#include "tests/files/support/ScriptedDialogs.h"
#include "ui/contacts/pictures/PhotoViewWin.h"
#include "ui/kit/GifControl.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

struct PhotoViewFixture : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QSize available() const { return QGuiApplication::primaryScreen()->availableGeometry().size(); }
    QPushButton* button(const char* name) const { return win.findChild<QPushButton*>(QLatin1String(name)); }

    QTemporaryDir dir;
    CPhotoViewWin win;
};

TEST_F(PhotoViewFixture, FitsAStillPictureAndCentresIt)
{
    ASSERT_TRUE(win.showPicture(writePicture(dir, QStringLiteral("small.png"), 300, 200)));
    // The least area is 600 x 430, as far as the screen allows.
    const QSize area(std::min(600, available().width() - 2), std::min(430, available().height() - 72));
    EXPECT_EQ(win.displayArea(), area);
    EXPECT_EQ(win.size(), area + QSize(2, 72));
    EXPECT_EQ(win.pictureLabel()->size(), QSize(300, 200).boundedTo(area));
    // Between the close button's 30 px row and the button bar, never under
    // the close button.
    EXPECT_EQ(win.pictureLabel()->pos(), QPoint((area.width() - win.pictureLabel()->width()) / 2 + 1,
                                                (area.height() - win.pictureLabel()->height()) / 2 + 1 + 30));
    QWidget* close = win.findChild<QWidget*>(QStringLiteral("closeBtn"));
    ASSERT_NE(close, nullptr);
    win.show();
    EXPECT_FALSE(win.pictureLabel()->geometry().intersects(close->geometry()));
    win.hide();
    EXPECT_EQ(win.zoomSize(), win.pictureLabel()->size());
    EXPECT_EQ(win.pictureSize(), QSize(300, 200));

    // A large picture after a small one gets the space its own shape and
    // the screen allow, not what was left by the small one.
    ASSERT_TRUE(win.showPicture(writePicture(dir, QStringLiteral("large.png"), 1600, 1200)));
    const QSize large = win.displayArea();
    const QSize shown = win.pictureLabel()->size();
    EXPECT_TRUE(shown.width() == large.width() || shown.height() == large.height());
    EXPECT_LE(shown.width(), large.width());
    EXPECT_LE(shown.height(), large.height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.01);
    EXPECT_EQ(win.zoomSize(), shown);
}

TEST_F(PhotoViewFixture, PagingInAShownWindowKeepsItsSizeAndEscapeCloses)
{
    ASSERT_TRUE(win.showPicture(writePicture(dir, QStringLiteral("wide.png"), 1600, 600)));
    win.show();
    const QRect before = win.geometry();
    ASSERT_TRUE(win.showPicture(writePicture(dir, QStringLiteral("small.png"), 120, 90)));
    EXPECT_EQ(win.geometry(), before) << "the window does not jump while paging";
    EXPECT_EQ(win.pictureLabel()->size(), QSize(120, 90));
    ASSERT_TRUE(win.showPicture(writePicture(dir, QStringLiteral("tall.png"), 500, 1500)));
    EXPECT_EQ(win.geometry(), before);
    EXPECT_LE(win.pictureLabel()->height(), win.displayArea().height());

    QTest::keyClick(&win, Qt::Key_Escape);
    EXPECT_FALSE(win.isVisible());
}

TEST_F(PhotoViewFixture, AnimationsAndUnreadableFiles)
{
    struct Case
    {
        const char* name;
        bool animation;
    };
    const Case cases[] = {{"photo.GIF", true}, {"a.gif.png", true}, {"plain.png", false}};
    for (const Case& c : cases) {
        const QString path = writePicture(dir, QLatin1String(c.name), 40, 30);
        EXPECT_TRUE(win.showPicture(path)) << c.name;
        EXPECT_EQ(!win.animationPlayer()->isHidden(), c.animation) << c.name;
        EXPECT_EQ(win.picture().isNull(), c.animation) << c.name;
    }

    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // A drawing of a few bytes that says it is 9000 x 8000 pixels, named
    // as a photo: unreadable, not hundreds of megabytes filled.
    QFile huge(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("<svg xmlns='http://www.w3.org/2000/svg' width='9000' height='8000'/>");
    huge.close();
    for (QFile* file : {&broken, &huge}) {
        EXPECT_FALSE(win.showPicture(file->fileName())) << file->fileName().toStdString();
        EXPECT_TRUE(win.picture().isNull());
    }
    EXPECT_EQ(win.size(), QSize(600, 500));
    // Nothing to zoom: a wheel step changes nothing and does not crash.
    sendWheel(&win, 120);
    EXPECT_TRUE(win.picture().isNull());
}

TEST_F(PhotoViewFixture, WheelZoomsAndDraggingPans)
{
    win.showPicture(writePicture(dir, QStringLiteral("p.png"), 300, 200));
    const QSize area = win.displayArea();
    for (int i = 0; i < 30 && win.zoomSize().width() <= area.width() * 4; ++i) {
        sendWheel(&win, 120);
    }
    ASSERT_GT(win.zoomSize().width(), area.width());
    const QRect zoomed = win.viewRect();
    EXPECT_LT(zoomed.width(), 300);
    EXPECT_EQ(win.pictureLabel()->size(), area);

    // A press in the top band moves the window, not the picture.
    sendMouse(&win, QEvent::MouseButtonPress, {100, 10});
    EXPECT_FALSE(win.isPanning());
    sendMouse(&win, QEvent::MouseButtonRelease, {100, 10});

    sendMouse(&win, QEvent::MouseButtonPress, {300, 200});
    EXPECT_TRUE(win.isPanning());
    sendMouse(&win, QEvent::MouseMove, {-20000, 200});
    EXPECT_EQ(win.viewRect().right(), 299);
    sendMouse(&win, QEvent::MouseMove, {20000, 200});
    EXPECT_EQ(win.viewRect().left(), 0);
    sendMouse(&win, QEvent::MouseButtonRelease, {20000, 200});
    EXPECT_FALSE(win.isPanning());

    // Zooming out until refused ends below 40 columns wide at the least.
    for (int i = 0; i < 200; ++i) {
        sendWheel(&win, -120);
    }
    EXPECT_GE(win.zoomSize().width(), 35);
    EXPECT_EQ(win.viewRect(), QRect(0, 0, 300, 200));

    // A picture inside the area is not dragged.
    win.Btn11_click();
    sendMouse(&win, QEvent::MouseButtonPress, {300, 200});
    EXPECT_FALSE(win.isPanning());
    sendMouse(&win, QEvent::MouseButtonRelease, {300, 200});
}

TEST_F(PhotoViewFixture, TurnsAreUndoneByTheNextPicture)
{
    const QString first = writePicture(dir, QStringLiteral("wide.png"), 300, 200);
    win.showPicture(first);
    win.tranBtn_click();
    EXPECT_EQ(win.rotation(), 90);
    EXPECT_EQ(win.pictureSize(), QSize(200, 300));
    EXPECT_EQ(win.pictureSize(), win.picture().size());
    // The dark marker of the top-left quarter is now in the top-right one.
    const QImage turned = win.picture().toImage();
    EXPECT_LT(qGray(turned.pixel(200 - 200 / 8 - 5, 300 / 8 + 5)), 40);

    win.showPicture(writePicture(dir, QStringLiteral("other.png"), 300, 200));
    EXPECT_EQ(win.rotation(), 0);
    EXPECT_EQ(win.pictureSize(), QSize(300, 200));
    win.tranBtn_click();
    win.tranBtn_click();
    win.Btn11_click();
    EXPECT_EQ(win.rotation(), 0);
    EXPECT_EQ(win.pictureSize(), win.picture().size());
}

TEST_F(PhotoViewFixture, LoadStatesAndSignals)
{
    win.showPicture(writePicture(dir, QStringLiteral("p.png"), 100, 80));
    win.setLoadState(1);
    EXPECT_TRUE(win.pictureLabel()->isHidden());
    EXPECT_EQ(win.statusLabel()->text(), QStringLiteral("0%"));
    EXPECT_FALSE(win.loadingAnimation()->isHidden());
    win.setProgress(42);
    EXPECT_EQ(win.statusLabel()->text(), QStringLiteral("42%"));
    // The current state again changes nothing.
    win.setLoadState(1);
    EXPECT_EQ(win.statusLabel()->text(), QStringLiteral("42%"));
    win.setLoadState(2);
    EXPECT_EQ(win.statusLabel()->text(), QStringLiteral("图片加载失败"));
    EXPECT_TRUE(win.loadingAnimation()->isHidden());
    win.setLoadState(0);
    EXPECT_TRUE(win.statusLabel()->isHidden());
    EXPECT_FALSE(win.pictureLabel()->isHidden());

    QSignalSpy before(&win, &CPhotoViewWin::before_picture);
    QSignalSpy next(&win, &CPhotoViewWin::next_picture);
    button("beforepictureBtn")->click();
    button("nextpictureBtn")->click();
    button("nextpictureBtn")->click();
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(next.count(), 2);

    win.resetSize();
    EXPECT_EQ(win.size(), QSize(600, 500));
}

TEST_F(PhotoViewFixture, SaveAsCopiesTheFileUnchanged)
{
    ScriptedDialogs dialogs;
    win.setDialogs(&dialogs);
    const QString source = writePicture(dir, QStringLiteral("a-b-c.png"), 120, 80);
    win.showPicture(source);
    win.tranBtn_click();
    dialogs.saveAnswer = dir.filePath(QStringLiteral("copy"));
    button("loaddownBtn")->click();
    ASSERT_EQ(dialogs.saveProposals, QStringList{QStringLiteral("abc")});
    QFile original(source);
    QFile copy(dir.filePath(QStringLiteral("copy.png")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The file went away meanwhile: the user is told, nothing else changes.
    ASSERT_TRUE(QFile::remove(source));
    dialogs.saveAnswer = dir.filePath(QStringLiteral("again"));
    button("loaddownBtn")->click();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("提示|图片保存失败")});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("again.png"))));

    // Cancelling the dialog copies nothing and says nothing.
    dialogs.saveAnswer.clear();
    button("loaddownBtn")->click();
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// With no picture to save (still loading, or it failed to load) "save as"
// says why instead of doing nothing.
TEST_F(PhotoViewFixture, SaveAsWithoutAPictureSaysWhy)
{
    ScriptedDialogs dialogs;
    win.setDialogs(&dialogs);
    const struct
    {
        int state;
        QString told;
    } cases[] = {
        {1, QStringLiteral("提示|图片正在加载，请稍后再保存")},
        {2, QStringLiteral("提示|图片加载失败，无法保存")},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        win.setLoadState(c.state);
        button("loaddownBtn")->click();
        EXPECT_EQ(dialogs.messages, QStringList{c.told});
    }
    EXPECT_TRUE(dialogs.saveProposals.isEmpty());
}

} // namespace
