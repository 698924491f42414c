// The avatar editor on real picture files: fitting into the crop area, the
// square selection and its round previews, a camera picture, and saving:
// the JPEG is written to a new private folder before the upload is asked
// for; a failed write asks for nothing and keeps the window open.

#include "PicturesTestSupport.h"

#include "foundation/FileUtil.h"
#include "tests/files/support/ScriptedDialogs.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/pictures/GrabLabel.h"
#include "ui/contacts/pictures/SetAvatar.h"
#include "ui/kit/PushButton.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>

namespace {

// Picture sizes in these tests are written for a scale of 1 and multiplied by this factor, so the
// same expectations hold whatever device scale the run has.
int scale()
{
    return CGrabLabel::deviceScale();
}

// Members are destroyed in reverse order: the editor goes first, while the dialogs it was given a
// pointer to, the controls and the folder still exist. Keep `editor` last.
struct SetAvatarFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("temp"))));
        // The folder is made first, because saving creates its own folder inside this one and
        // fails when it is missing. A failed ASSERT here keeps the test body from running.
        setTempDirPath(dir.filePath(QStringLiteral("temp")).toStdWString());
        // This id comes back as the fourth argument of the upload request.
        controls.accountFake.currentUser.id = L"u-me";
        editor.setDialogs(&dialogs);
    }
    // The path set in SetUp outlives the fixture while `dir` is deleted with it, so it is reset
    // rather than left pointing at a removed folder.
    void TearDown() override { setTempDirPath(std::wstring()); }

    QTemporaryDir dir;
    FakeWindowControls controls;
    ScriptedDialogs dialogs;
    CSetAvatarEx editor;
};

TEST_F(SetAvatarFixture, FitsThePictureAndSelectsItsTopLeftSquare)
{
    struct Case
    {
        QSize file;
        QSize working;
    };
    const int k = scale();
    // The longer side becomes 300 and the other follows, for small pictures too: 1200x800 shrinks
    // by 4 to 300x200, 100x60 grows by 3 to 300x180. 500x900 gives 166.7x300, which is why the
    // checks below allow a difference of 1.
    for (const Case& c : {Case{{1200, 800}, {300, 200}}, Case{{100, 60}, {300, 180}}, Case{{500, 900}, {166, 300}}}) {
        ASSERT_TRUE(editor.loadPicture(writePicture(dir, QStringLiteral("in.png"), c.file.width(), c.file.height())));
        const QSize want = c.working * k;
        EXPECT_NEAR(editor.workingPicture().width(), want.width(), 1) << c.file.width();
        EXPECT_NEAR(editor.workingPicture().height(), want.height(), 1) << c.file.width();
        // The selection is measured in pixels of the working picture, so its side is the shorter
        // one, 200 for the first case at scale 1. The label and the previews keep fixed sizes,
        // with no scale factor.
        const int side = std::min(editor.workingPicture().width(), editor.workingPicture().height());
        EXPECT_EQ(editor.cropLabel()->selection(), QRect(0, 0, side, side));
        EXPECT_EQ(editor.cropLabel()->size(), QSize(300, 300));
        EXPECT_EQ(editor.preview(0)->pixmap(Qt::ReturnByValue).size(), QSize(105, 105));
        EXPECT_EQ(editor.preview(2)->pixmap(Qt::ReturnByValue).size(), QSize(30, 30));
    }

    // An unreadable file changes nothing.
    const QSize before = editor.workingPicture().size();
    // The name ends in .png but the content is plain text, so opening the file works and only
    // reading it as a picture fails.
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture here");
    broken.close();
    EXPECT_FALSE(editor.loadPicture(broken.fileName()));
    EXPECT_EQ(editor.workingPicture().size(), before);
    EXPECT_TRUE(editor.cameraButton()->isHidden());
}

// A picked picture that cannot be used changes nothing and the box says
// why: one larger than the program reads (its header says so; it is never
// decoded) is told apart from one that does not read at all.
TEST_F(SetAvatarFixture, APickedPictureThatCannotBeUsedIsToldApart)
{
    ASSERT_TRUE(editor.loadPicture(writePicture(dir, QStringLiteral("in.png"), 100, 60)));
    const QSize before = editor.workingPicture().size();
    // One bit per pixel keeps this 72-megapixel image at about 9 MB in memory; at four bytes per
    // pixel it would take 288 MB.
    QImage huge(9000, 8000, QImage::Format_Mono);
    huge.fill(0);
    const QString hugePng = dir.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(huge.save(hugePng));
    // Empty bytes mean that the file is already on disk, as huge.png is. The second case is an SVG
    // under a .png name and still has to be reported as too large, so the suffix must not decide
    // the answer.
    const struct {
        QString name;
        QByteArray bytes;
        QString told;
    } cases[] = {
        {QStringLiteral("huge.png"), QByteArray(), QStringLiteral("提示|图片过大，无法读取")},
        {QStringLiteral("drawing.png"), "<svg xmlns='http://www.w3.org/2000/svg' width='9000' height='8000'/>",
         QStringLiteral("提示|图片过大，无法读取")},
        {QStringLiteral("broken.png"), "no picture here", QStringLiteral("提示|无法读取该图片")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        if (!c.bytes.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        }
        dialogs.messages.clear();
        // The asker replaces the file dialog and holds `path` by reference. That works because
        // Openpic_Btn() asks within the same pass of the loop; the next pass sets a new one.
        editor.setOpenAsker([&path](QWidget*, const QString&, const QString&) { return path; });
        editor.Openpic_Btn();
        EXPECT_EQ(dialogs.messages, QStringList{c.told});
        EXPECT_EQ(editor.workingPicture().size(), before);
    }
}

TEST_F(SetAvatarFixture, EveryPointerMoveRefreshesThePreviews)
{
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Fitted to 300x200 at scale 1, the blue part starts at x = 200. The first selection, 0 to
    // 200, is therefore all white, and only a moved one can show blue.
    painter.fillRect(QRect(800, 0, 400, 800), Qt::blue);
    painter.end();
    const QString path = dir.filePath(QStringLiteral("halves.png"));
    ASSERT_TRUE(image.save(path));
    ASSERT_TRUE(editor.loadPicture(path));
    // The point lies 37.5 pixels right of the middle of a preview with a radius of 52.5, so it is
    // inside the round part and shows the picture itself.
    const auto rightSide = [&] { return editor.preview(0)->pixmap(Qt::ReturnByValue).toImage().pixel(90, 52); };
    EXPECT_EQ(rightSide(), qRgb(255, 255, 255));

    // Drag the square to the right end, where the picture is blue.
    sendMouse(editor.cropLabel(), QEvent::MouseButtonPress, {100, 100});
    // The pointer moves 300 to the right although the square has only 100 left to go at scale 1,
    // so this also checks that the selection stops at the picture's edge.
    sendMouse(editor.cropLabel(), QEvent::MouseMove, {400, 100});
    sendMouse(editor.cropLabel(), QEvent::MouseButtonRelease, {400, 100});
    EXPECT_EQ(editor.cropLabel()->selection().x() + editor.cropLabel()->selection().width(),
              editor.workingPicture().width());
    EXPECT_EQ(rightSide(), qRgb(0, 0, 255));
}

TEST_F(SetAvatarFixture, SavingWritesTheJpegThenAsksForTheUpload)
{
    ASSERT_TRUE(editor.loadPicture(writePicture(dir, QStringLiteral("big.png"), 1200, 800)));
    editor.show();
    editor.saveButton()->click();
    // An ASSERT, because the arguments read below exist only if the upload was asked for.
    ASSERT_EQ(controls.filesFake.count("uploadFile"), 1);
    const QStringList args = controls.filesFake.lastArgs("uploadFile");
    EXPECT_EQ(args[0], QString());
    EXPECT_EQ(args[2], QStringLiteral("3"));
    EXPECT_EQ(args[3], QStringLiteral("u-me"));
    const QString saved = args[1];
    EXPECT_EQ(saved, editor.savedPath());
    EXPECT_TRUE(saved.startsWith(dir.filePath(QStringLiteral("temp")) + QLatin1Char('/')));
    EXPECT_TRUE(saved.endsWith(QStringLiteral("/ZU_MyHeadPic_Temp.jpg")));
    QImageReader reader(saved);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // The saved picture has the size of the selected square in the working picture, 200 at scale
    // 1, and not the 800 of the file that was loaded.
    EXPECT_EQ(reader.size(), QSize(200, 200) * scale());
    // The check is on the folder that holds the JPEG: neither the group nor others may read it.
    // The owner's rights are masked out and not compared.
    EXPECT_EQ(QFileInfo(QFileInfo(saved).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A second save goes to a folder of its own.
    ASSERT_TRUE(editor.loadPicture(writePicture(dir, QStringLiteral("big.png"), 1200, 800)));
    editor.saveButton()->click();
    // The file name is fixed, so two saved paths can differ only in their folder.
    EXPECT_NE(controls.filesFake.lastArgs("uploadFile")[1], saved);
}

// The picture is loaded before the temporary path is changed, so the save is the only step that
// meets the missing folder.
TEST_F(SetAvatarFixture, AFailedWriteUploadsNothingAndStaysOpen)
{
    ASSERT_TRUE(editor.loadPicture(writePicture(dir, QStringLiteral("big.png"), 1200, 800)));
    editor.show();
    // The temporary folder cannot be made.
    setTempDirPath(dir.filePath(QStringLiteral("missing/deeper")).toStdWString());
    editor.saveButton()->click();
    EXPECT_EQ(controls.filesFake.count("uploadFile"), 0);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("提示|图片保存失败")});
    EXPECT_TRUE(editor.isVisible());

    // Nothing loaded: nothing to write either.
    CSetAvatarEx empty;
    // It shares the dialogs with the first editor, so its own message brings the count from one to
    // two.
    empty.setDialogs(&dialogs);
    empty.saveButton()->click();
    EXPECT_EQ(controls.filesFake.count("uploadFile"), 0);
    EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST_F(SetAvatarFixture, ACameraPictureAndTheBareEditor)
{
    // A square photo fills the whole crop area: 480 shrinks to 300, and the selection covers all
    // of it.
    QPixmap photo(480, 480);
    photo.fill(Qt::green);
    editor.GetCamerpic(photo);
    EXPECT_EQ(editor.workingPicture().size(), QSize(300, 300) * scale());
    EXPECT_EQ(editor.cropLabel()->selection(), QRect(QPoint(0, 0), QSize(300, 300) * scale()));

    CSetAvatar bare;
    // The spy is connected before the click, since it records only what is emitted afterwards.
    // With no picture loaded the signal still comes, with false as its first argument.
    QSignalSpy saved(&bare, &CSetAvatar::signal_save_picture);
    bare.saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    EXPECT_EQ(controls.filesFake.count("uploadFile"), 0);
}

} // namespace
