// The camera form without a camera (this machine has none): the failure is
// shown when it is known at once and when the backend answers only later;
// and the photo path driven by a delivered picture: the centred square,
// the button states, saving and cancelling.

#include "PicturesTestSupport.h"

#include "ui/contacts/pictures/CameraForm.h"
#include "ui/contacts/pictures/QtCameraSession.h"
#include "ui/kit/PushButton.h"

#include <QCamera>
#include <QCameraInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kNoCamera = QStringLiteral("没有安装摄像头或调用摄像头失败");

struct CameraFixture : ::testing::Test
{
    void TearDown() override
    {
        CCameraForm::setSessionFactory(nullptr);
        CCameraForm::setSystemSessionFactory(nullptr);
    }
    void open() { form.openCamera(708, 507, QRect(100, 100, 708, 507)); }
    bool showsFailure() const
    {
        return form.hasFailed() && !form.pictureLabel()->isHidden() && form.pictureLabel()->text() == kNoCamera
            && form.viewfinder()->isHidden();
    }

    CCameraForm form;
};

TEST_F(CameraFixture, NoCameraIsReportedAtOnce)
{
    CCameraForm::setSessionFactory([] { return nullptr; });
    open();
    EXPECT_TRUE(showsFailure());
    EXPECT_EQ(form.size(), QSize(708, 507));
    EXPECT_FALSE(form.takeButton()->isHidden());
    EXPECT_TRUE(form.saveButton()->isHidden());
    // Taking a photo still switches the buttons, but nothing can be saved.
    form.Camerapic_Btn();
    EXPECT_FALSE(form.saveButton()->isHidden());
    EXPECT_FALSE(form.saveButton()->isEnabled());
}

TEST_F(CameraFixture, TheSystemsDefaultCameraWhenThereIsNone)
{
    if (!QCameraInfo::availableCameras().isEmpty()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    registerQtCameraSession(); // as the media plug-in does
    open();
    EXPECT_TRUE(showsFailure());
}

TEST_F(CameraFixture, WithoutTheMediaPluginTheFormSaysSo)
{
    // None lies beside the test program.
    open();
    EXPECT_TRUE(form.hasFailed());
    EXPECT_EQ(form.pictureLabel()->text(), QStringLiteral("未安装媒体组件（libvelta_media.so），无法使用摄像头"));
    EXPECT_TRUE(form.viewfinder()->isHidden());
    EXPECT_EQ(form.session(), nullptr);
}

TEST_F(CameraFixture, ADeviceTheBackendCannotOpen)
{
    // Known at once here (no camera service) or once the backend answers.
    CCameraForm::setSessionFactory(
        [] { return new CQtCameraSession(new QCamera(QByteArray("/dev/video-not-here"))); });
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsFailure(); }, 30000));
}

// A camera the system claims to have, whose backend fails only after the
// start has returned; it can also deliver a picture.
class LateFailingSession : public CCameraSession
{
public:
    bool isAvailable() const override { return true; }
    void start(QWidget*) override { ++starts; }
    void capture() override { ++captures; }
    int starts = 0;
    int captures = 0;
};

TEST_F(CameraFixture, AFailureThatComesLaterIsReported)
{
    LateFailingSession* made = nullptr;
    CCameraForm::setSessionFactory([&made] { return made = new LateFailingSession; });
    open();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->starts, 1);
    EXPECT_FALSE(form.hasFailed());
    EXPECT_FALSE(form.viewfinder()->isHidden());
    QMetaObject::invokeMethod(
        made, [made] { emit made->failed(); }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsFailure(); }, 30000));
}

TEST_F(CameraFixture, APhotoArrivesFromTheCamera)
{
    LateFailingSession* made = nullptr;
    CCameraForm::setSessionFactory([&made] { return made = new LateFailingSession; });
    open();
    form.takeButton()->click();
    EXPECT_EQ(made->captures, 1);
    EXPECT_FALSE(form.saveButton()->isEnabled());
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::blue);
    emit made->imageCaptured(1, image);
    EXPECT_TRUE(form.saveButton()->isEnabled());
    EXPECT_EQ(form.photo().size(), QSize(480, 480));
    EXPECT_TRUE(form.viewfinder()->isHidden());
}

TEST_F(CameraFixture, APhotoIsCutToItsCentredSquare)
{
    CCameraForm::setSessionFactory([] { return nullptr; });
    open();
    form.Camerapic_Btn();
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(80, 0, qRgb(255, 0, 0));
    image.setPixel(79, 0, qRgb(0, 255, 0));
    form.DisplayImage(1, image);
    ASSERT_EQ(form.photo().size(), QSize(480, 480));
    EXPECT_EQ(form.photo().toImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(form.saveButton()->isEnabled());
    EXPECT_EQ(CCameraForm::centredSquare({300, 500}), QRect(0, 100, 300, 300));

    // Taking again hides "保存" until the next photo.
    form.CameraAgain_Btn();
    EXPECT_TRUE(form.saveButton()->isHidden());
    EXPECT_TRUE(form.againButton()->isHidden());
    EXPECT_FALSE(form.takeButton()->isHidden());
    form.Camerapic_Btn();
    EXPECT_FALSE(form.saveButton()->isEnabled());
    form.DisplayImage(2, image);

    QSignalSpy saved(&form, &CCameraForm::signal_save_btn);
    form.saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).value<QPixmap>().size(), QSize(480, 480));
}

TEST_F(CameraFixture, CancelHandsBackNothing)
{
    CCameraForm::setSessionFactory([] { return nullptr; });
    open();
    form.DisplayImage(1, QImage(64, 48, QImage::Format_RGB32));
    QSignalSpy saved(&form, &CCameraForm::signal_save_btn);
    form.cancelButton()->click();
    EXPECT_EQ(saved.count(), 0);
}

} // namespace
