/*
 * Takes a photo with a camera and hands it over as a centred square. openCamera starts a session
 * that draws into the viewfinder, Camerapic_Btn requests a picture, and DisplayImage crops it into
 * m_photo. From there SavePic_Btn emits a copy or CameraAgain_Btn starts over with a new session.
 * The form owns at most one session at a time, and the viewfinder and the picture label take turns
 * in the same row.
 */
#include "ui/contacts/pictures/CameraForm.h"
#include "ui/kit/KitFonts.h"

#include "ui/contacts/pictures/PicturesUi.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"

#include "foundation/PluginLoader.h"
#include "foundation/gui/MediaPlugin.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kNoCamera = QStringLiteral("没有安装摄像头或调用摄像头失败");

// A function-local static is created on first use, so a factory can be set during another file's
// static initialisation without depending on the order. It stays empty until set, and startCamera
// prefers it whenever it is filled.
CCameraForm::SessionFactory& sessionFactory()
{
    static CCameraForm::SessionFactory factory;
    return factory;
}

CCameraForm::SessionFactory& systemSessionFactory()
{
    static CCameraForm::SessionFactory factory;
    return factory;
}

} // namespace

// Flags of zero are replaced by the frame's own set, so a caller who passes none still gets the
// usual frame.
CCameraForm::CCameraForm(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags ? flags : Qt::WindowFlags(CFrame::kFrameFlags))
{
    initPicturesResources();
    setObjectName(QStringLiteral("CameraForm"));
    setWindowTitle(QStringLiteral("视频截图"));
    setFixedSize(400, 450);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);

    auto* pictureRow = new CHBoxLayout(this);
    pictureRow->addStretch();
    m_pictureLabel = new QLabel(pictureRow);
    m_pictureLabel->setObjectName(QStringLiteral("cameraPicture"));
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_pictureLabel->setWordWrap(true);
    pictureRow->addWidget(m_pictureLabel);
    m_viewfinder = new QWidget(pictureRow);
    m_viewfinder->setObjectName(QStringLiteral("cameraViewfinder"));
    pictureRow->addWidget(m_viewfinder);
    pictureRow->addStretch();
    box->addWidget(pictureRow, 1);

    auto* buttonRow = new CHBoxLayout(this);
    buttonRow->setFixedHeight(50);
    buttonRow->addStretch();
    // Each entry holds the address of a member pointer, so the loop both creates the button and
    // stores it in its member. The gap is added before every button but the first.
    const std::pair<CPushButton**, const char*> buttons[] = {
        {&m_takeBtn, "拍照"}, {&m_againBtn, "重拍"}, {&m_saveBtn, "保存"}, {&m_cancelBtn, "取消"}};
    bool first = true;
    for (const auto& [slot, text] : buttons) {
        if (!first) {
            buttonRow->addSpacing(5);
        }
        first = false;
        *slot = new CPushButton(QString::fromUtf8(text), buttonRow);
        (*slot)->setFixedSize(90, 40);
        buttonRow->addWidget(*slot);
    }
    buttonRow->addSpacing(10);
    box->addWidget(buttonRow);

    connect(m_takeBtn, &QPushButton::clicked, this, &CCameraForm::Camerapic_Btn);
    connect(m_againBtn, &QPushButton::clicked, this, &CCameraForm::CameraAgain_Btn);
    connect(m_saveBtn, &QPushButton::clicked, this, &CCameraForm::SavePic_Btn);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CCameraForm::CanelCamerapic_Btn);
    // Comes last because it styles, and partly hides, the widgets created above.
    loadSkin();
}

CCameraForm::~CCameraForm()
{
    // Ends the session while the form's members and child widgets still exist, rather than leaving
    // it to the base class to delete as a child.
    stopCamera();
}

void CCameraForm::setSessionFactory(SessionFactory factory)
{
    sessionFactory() = std::move(factory);
}

void CCameraForm::setSystemSessionFactory(SessionFactory factory)
{
    systemSessionFactory() = std::move(factory);
}

// The shorter side sets the square and the excess is split evenly: 640x480 gives side 480 at x =
// 80, y = 0. An odd excess is rounded down by the integer division.
QRect CCameraForm::centredSquare(const QSize& size)
{
    const int side = std::min(size.width(), size.height());
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

void CCameraForm::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    QString border = QStringLiteral("#ffc0c1c2");
    if (skins) {
        skins->setGroup(QStringLiteral("public"));
        border = skins->value(QStringLiteral("SubWindowBorderColor"), border);
    }
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    CStyleManager::setBorderSize(1);
    CStyleManager::setBorderColor(QColor(border));
    CStyleManager::setRadius(2);
    {
        CStyleManager look(m_pictureLabel);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(14);
    }
    if (skins) {
        skins->setGroup(QStringLiteral("CCameraForm"));
        const std::pair<CPushButton*, const char*> keys[] = {
            {m_saveBtn, "SaveBtn"}, {m_cancelBtn, "CancelBtn"}, {m_takeBtn, "CameraBtn"}, {m_againBtn, "CameraAgainBtn"}};
        for (const auto& key : keys) {
            CPushButton* button = key.first;
            const char* prefix = key.second;
            // Joins the button's prefix and a suffix into one skin key, such as
            // "SaveBtn_NorColor". An empty value makes an invalid QColor.
            const auto colour = [&](const char* suffix) {
                return QColor(skins->value(QLatin1String(prefix) + QLatin1String(suffix), QString()));
            };
            CStyleManager look(button);
            look.setRadius(2);
            look.setBorderSize(1);
            look.setFontFamily(kitFontFamily());
            look.setFontSize(14);
            look.setBackgroundColor(colour("_NorColor"));
            look.setHoverBackgroundColor(colour("_HotColor"));
            look.setTextColor(colour("_TextColor"));
            look.setHoverTextColor(colour("_HotTextColor"));
            look.setBorderColor(colour("_BorderColor"));
        }
    }
    m_againBtn->hide();
    m_saveBtn->hide();
}

void CCameraForm::openCamera(int width, int height, const QRect& geometry)
{
    setFixedSize(width, height);
    // The fixed size set just before bounds this call, so the rectangle effectively contributes
    // its position only.
    setGeometry(geometry);
    // Cleared before the start, not after, so a failure signalled while the session is starting is
    // not wiped out.
    m_failed = false;
    // Known at once: no camera, or no camera service. What the backend
    // finds out while starting arrives as the session's failure.
    if (!startCamera() || !m_session->isAvailable()) {
        showFailure();
    }
    m_saveBtn->setEnabled(false);
}

// Replaces any running session. False means no session could be made; true means that start() was
// called, not that the camera works, since a later failure arrives through the signal.
// m_failureText is prepared on the way for showFailure to display.
bool CCameraForm::startCamera()
{
    stopCamera();
    m_failureText = kNoCamera;
    if (sessionFactory()) {
        m_session = sessionFactory()();
    } else {
        // The media plugin is loaded on demand, when no factory is registered yet. The factory is
        // then checked again, as loading may have registered one; if not, the message names the
        // missing plugin file.
        if (!systemSessionFactory())
            loadPlugin(QString::fromLatin1(kMediaPluginFile));
        if (systemSessionFactory()) {
            m_session = systemSessionFactory()();
        } else {
            m_failureText = QStringLiteral("未安装媒体组件（%1），无法使用摄像头").arg(
                QString::fromLatin1(kMediaPluginFile));
        }
    }
    if (!m_session) {
        return false;
    }
    m_session->setParent(this);
    m_pictureLabel->hide();
    m_viewfinder->show();
    // Both signals are connected before start(), so one emitted during the start is not lost.
    connect(m_session, &CCameraSession::imageCaptured, this, &CCameraForm::DisplayImage);
    connect(m_session, &CCameraSession::failed, this, &CCameraForm::showFailure);
    m_session->start(m_viewfinder);
    return true;
}

void CCameraForm::stopCamera()
{
    if (m_session) {
        // Disconnected first so that nothing the session emits while being destroyed reaches the
        // form. The pointer is then cleared, which lets the buttons and the destructor each call
        // this without deleting twice.
        m_session->disconnect(this);
        delete m_session;
        m_session = nullptr;
    }
}

void CCameraForm::showFailure()
{
    m_failed = true;
    m_pictureLabel->setText(m_failureText.isEmpty() ? kNoCamera : m_failureText);
    m_pictureLabel->show();
    m_viewfinder->hide();
}

void CCameraForm::Camerapic_Btn()
{
    // After a failure no picture is requested, but the buttons still change, so the person is
    // offered another try through CameraAgain_Btn.
    if (m_session && !m_failed) {
        m_session->capture();
    }
    m_againBtn->show();
    m_saveBtn->show();
    m_takeBtn->hide();
}

void CCameraForm::DisplayImage(int, const QImage& image)
{
    m_viewfinder->hide();
    m_pictureLabel->show();
    const QPixmap picture = QPixmap::fromImage(image);
    // m_photo keeps the crop at full resolution; the label gets a scaled copy. A null image leaves
    // m_photo null, which keeps saving disabled.
    m_photo = picture.isNull() ? QPixmap() : picture.copy(centredSquare(picture.size()));
    // Bounding by the photo's own size prevents enlargement: a 480x480 photo in a 398x380 row is
    // shown at 380x380, a 300x300 one stays as it is.
    m_pictureLabel->setPixmap(m_photo.scaled(m_pictureLabel->parentWidget()->size().boundedTo(m_photo.size()),
                                             Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_saveBtn->setEnabled(!m_photo.isNull());
}

void CCameraForm::CameraAgain_Btn()
{
    m_failed = false;
    m_pictureLabel->clear();
    if (!startCamera()) {
        showFailure();
    } else {
        m_pictureLabel->hide();
    }
    // m_photo still holds the rejected picture, so saving stays off until DisplayImage delivers a
    // new one.
    m_saveBtn->setEnabled(false);
    m_saveBtn->hide();
    m_againBtn->hide();
    m_takeBtn->show();
}

void CCameraForm::SavePic_Btn(bool)
{
    if (m_photo.isNull()) {
        return;
    }
    stopCamera();
    close();
    // Emitted last, so the receiver runs after the session is gone and the form has been told to
    // close.
    emit signal_save_btn(m_photo.copy());
}

// Leaves without emitting signal_save_btn, so a photo already taken is not handed over.
void CCameraForm::CanelCamerapic_Btn()
{
    stopCamera();
    close();
}
