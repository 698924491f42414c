/*
 * Lets the user take a picture from a file or the camera, select a square of it and see that
 * selection at three sizes before saving. Both sources end in showWorking, which scales the
 * picture for the crop label and refreshes the previews; moving the mouse on the label refreshes
 * them again. The base editor only signals a save. CSetAvatarEx writes the selection to a
 * temporary file, starts the upload and closes, while a separate watcher waits for the result and
 * removes the file's folder.
 */
#include "ui/contacts/pictures/SetAvatar.h"
#include "ui/kit/KitFonts.h"

#include "foundation/FileUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/gui/FileDialogs.h"
#include "foundation/gui/UserDialogs.h"
#include "model/User.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/pictures/CameraForm.h"
#include "ui/contacts/pictures/GrabLabel.h"
#include "ui/contacts/pictures/PicturesUi.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include "network/http/TransferObserver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("Images (*.png *.bmp *.jpg *.tif *.GIF )");
// Side in logical pixels; the picture behind it is larger on a scaled display, see showWorking.
constexpr int kCropSide = 300;
constexpr int kPreviewSides[3] = {105, 40, 30};

// Follows one avatar upload to its end, after the editor has closed: a
// failed upload is told in a message box; either way the picture's private
// folder goes. A good upload is announced by the server to every client,
// this one too, which then shows the new picture.
class AvatarUploadWatch : public QObject, public CTransferObserver
{
public:
    // Its parent is the application, not the editor, so closing the editor does not destroy it. It
    // deletes itself once the upload has ended.
    AvatarUploadWatch(const std::wstring& transferId, const QString& folder)
        : QObject(qApp), m_transferId(transferId), m_folder(folder)
    {
    }

    void onFinished(const std::wstring& id, int status) override
    {
        // Reports about other transfers are ignored. deleteLater takes effect only back in the
        // event loop, so m_done keeps a second report from being handled in between.
        if (id != m_transferId || m_done)
            return;
        m_done = true;
        // Done before the notice and for every status, as the upload no longer needs the file.
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
        // A box without a modal loop: none holds the transfer reports back.
        if (status != 200 && status != 206)
            userDialogs().showNotice(QStringLiteral("头像设置"), QStringLiteral("头像上传失败，请稍后重试"), nullptr);
        deleteLater();
    }

private:
    std::wstring m_transferId;
    QString m_folder;
    bool m_done = false;
};

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    // Adapts askFileToOpen to the three arguments with which m_openAsker is called.
    return askFileToOpen(parent, caption, QString(), filter);
}

// The application's device pixel ratio as a whole number.
int wholeScale()
{
    return CGrabLabel::deviceScale();
}

} // namespace

CSetAvatar::CSetAvatar(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags ? flags : Qt::WindowFlags(CFrame::kFrameFlags))
    , m_openAsker(askOpenFileName)
{
    initPicturesResources();
    setObjectName(QStringLiteral("SetAvatar"));
    // Read before the fixed size below changes it to 708; the title label uses this initial width,
    // at most 640.
    const int titleWidth = width();
    setFixedSize(708, 507);
    setResizeDisabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 0, 10);
    outer->setSpacing(0);
    m_body = new CVBoxLayout(this);
    outer->addWidget(m_body);

    auto* titleRow = new CHBoxLayout(m_body);
    m_titleLabel = new QLabel(titleRow);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFixedWidth(std::min(titleWidth, 640));
    {
        CStyleManager look(m_titleLabel);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(18);
        look.setTextColor(QColor(QStringLiteral("#ff606060")));
    }
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    // The cast is not checked at run time, so createTitleBar has to return a CCustomTitleBar.
    auto* bar = static_cast<CCustomTitleBar*>(createTitleBar());
    bar->setFixedWidth(40);
    setTitleBar(bar);
    bar->setMaxBtnVisible(false);
    bar->setMinBtnVisible(false);
    titleRow->addWidget(bar, 0, Qt::AlignRight);
    titleRow->setFixedHeight(bar->sizeHint().height());
    m_body->addWidget(titleRow);

    auto* middle = new CHBoxLayout(m_body);
    auto* left = new CVBoxLayout(middle);
    auto* pickRow = new CHBoxLayout(left);
    pickRow->setFixedHeight(50);
    pickRow->addSpacing(10);
    m_openBtn = new CPushButton(QStringLiteral("本地图片"), pickRow);
    m_openBtn->setFixedSize(120, 40);
    pickRow->addWidget(m_openBtn);
    pickRow->addSpacing(10);
    m_cameraBtn = new CPushButton(QStringLiteral("视频截图"), pickRow);
    m_cameraBtn->setFixedSize(120, 40);
    pickRow->addWidget(m_cameraBtn);
    pickRow->addStretch();
    left->addWidget(pickRow);
    left->addStretch();
    left->addStretch();
    auto* cropBox = new CHBoxLayout(left);
    cropBox->setFixedSize(320, 320);
    cropBox->addStretch();
    m_cropLabel = new CGrabLabel(cropBox);
    m_cropLabel->setFixedSize(kCropSide, kCropSide);
    cropBox->addWidget(m_cropLabel);
    cropBox->addStretch();
    left->addWidget(cropBox);
    middle->addWidget(left);
    // The button is built and connected but starts out hidden, so clicking it is possible only
    // once something shows it.
    m_cameraBtn->hide();

    auto* right = new CVBoxLayout(middle);
    right->addStretch();
    const char* captions[3] = {"105px*105px", "40px*40px", "30px*30px"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            right->addSpacing(40);
        }
        auto* previewRow = new CHBoxLayout(right);
        previewRow->addStretch();
        m_previews[i] = new QLabel(previewRow);
        // Each preview has exactly the side its pixmap is scaled to in updatePreviews, and the
        // captions above follow the same order.
        m_previews[i]->setFixedSize(kPreviewSides[i], kPreviewSides[i]);
        previewRow->addWidget(m_previews[i]);
        previewRow->addStretch();
        right->addWidget(previewRow);
        auto* captionRow = new CHBoxLayout(right);
        captionRow->addStretch();
        auto* caption = new QLabel(QLatin1String(captions[i]), captionRow);
        caption->setFixedSize(i == 0 ? 120 : 100, 20);
        caption->setAlignment(Qt::AlignCenter);
        CStyleManager look(caption);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(QColor(QStringLiteral("#ffa9a9a9")));
        captionRow->addWidget(caption);
        captionRow->addStretch();
        right->addWidget(captionRow);
    }
    right->addStretch();
    middle->addWidget(right);
    m_body->addWidget(middle, 1);

    auto* buttonRow = new CHBoxLayout(m_body);
    buttonRow->setFixedSize(630, 50);
    buttonRow->addStretch();
    m_saveBtn = new CPushButton(QStringLiteral("保存"), buttonRow);
    m_saveBtn->setFixedSize(90, 40);
    buttonRow->addWidget(m_saveBtn);
    buttonRow->addSpacing(10);
    m_cancelBtn = new CPushButton(QStringLiteral("取消"), buttonRow);
    m_cancelBtn->setFixedSize(90, 40);
    buttonRow->addWidget(m_cancelBtn);
    m_body->addWidget(buttonRow, 0, Qt::AlignHCenter);

    connect(m_openBtn, &QPushButton::clicked, this, &CSetAvatar::Openpic_Btn);
    connect(m_cameraBtn, &QPushButton::clicked, this, &CSetAvatar::Camerapic_Btn);
    // The previews follow the selection while the mouse moves, not only when it is released.
    connect(m_cropLabel, &CGrabLabel::grab_mousemove, this, &CSetAvatar::Label_MouseMove);
    connect(m_saveBtn, &QPushButton::clicked, this, &CSetAvatar::SavePic_Btn);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CSetAvatar::Cancel_Btn);

    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    setRoundMask(true);
    initShadow(m_body);
}

CSetAvatar::~CSetAvatar()
{
    // Deletes the form while this object is still whole; otherwise it would go only when QWidget's
    // destructor removes its children.
    dropCameraForm();
}

void CSetAvatar::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    QString border = QStringLiteral("#ffc0c1c2");
    if (skins) {
        skins->setGroup(QStringLiteral("public"));
        border = skins->value(QStringLiteral("SubWindowBorderColor"), border);
    }
    CStyleManager::setBorderSize(1);
    CStyleManager::setBorderColor(QColor(border));
    CStyleManager::setRadius(2);
    // The border has a built-in colour to fall back on, but the button colours come only from the
    // skin, so without a manager the buttons are left as they are.
    if (!skins) {
        return;
    }
    // Looks in whichever group was set last, so each setGroup call has to come before the colours
    // it covers.
    const auto colour = [&](const QString& key) { return QColor(skins->value(key, QString())); };
    skins->setGroup(QStringLiteral("CSetAvatar"));
    // The prefix selects the keys: "ChooseBtn" with "_NorColor" reads ChooseBtn_NorColor. The two
    // numbers are the corner radius and the font size.
    const std::tuple<CPushButton*, const char*, int, int> pickers[] = {{m_openBtn, "ChooseBtn", 3, 16},
                                                                       {m_cameraBtn, "CameraBtn", 2, 14}};
    for (const auto& [button, prefix, radius, size] : pickers) {
        const QString p = QLatin1String(prefix);
        CStyleManager look(button);
        look.setBackgroundColor(colour(p + QStringLiteral("_NorColor")));
        look.setHoverBackgroundColor(colour(p + QStringLiteral("_HotColor")));
        look.setTextColor(colour(p + QStringLiteral("_TextColor")));
        look.setHoverTextColor(colour(p + QStringLiteral("_HotTextColor")));
        look.setBorderColor(colour(p + QStringLiteral("_BorderColor")));
        look.setRadius(radius);
        look.setBorderSize(1);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(size);
    }
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    {
        CStyleManager look(m_saveBtn);
        look.setTextColor(colour(QStringLiteral("NorTextColor_Confirm")));
        look.setBackgroundColor(colour(QStringLiteral("NorBkcolor_Confirm")));
        look.setHoverBackgroundColor(colour(QStringLiteral("HotBkcolor_Confirm")));
        look.setFontFamily(kitFontFamily());
        look.setFontSize(14);
        look.setRadius(2);
        look.setBorderSize(1);
    }
    {
        CStyleManager look(m_cancelBtn);
        look.setTextColor(colour(QStringLiteral("NorTextColor_Cancel")));
        // The same key as for the normal text, so on hover only the background changes.
        look.setHoverTextColor(colour(QStringLiteral("NorTextColor_Cancel")));
        look.setBackgroundColor(colour(QStringLiteral("NorBkcolor_Cancel")));
        look.setHoverBackgroundColor(colour(QStringLiteral("HotBkcolor_Cancel")));
        look.setBorderColor(colour(QStringLiteral("BorderColor_Cancel")));
        look.setFontFamily(kitFontFamily());
        look.setFontSize(14);
        look.setRadius(2);
        look.setBorderSize(1);
    }
}

bool CSetAvatar::loadPicture(const QString& path)
{
    QImageReader reader(path);
    // A photo stored sideways is turned upright before it is scaled and cropped.
    reader.setAutoTransform(true);
    const QImage image = readWithinPictureLimit(reader);
    // Returns before anything is changed, so after a failed read the previous picture and its
    // selection remain.
    if (image.isNull()) {
        return false;
    }
    m_cropLabel->setFixedSize(kCropSide, kCropSide);
    showWorking(QPixmap::fromImage(image));
    return true;
}

void CSetAvatar::showWorking(const QPixmap& source)
{
    m_source = source;
    const int k = wholeScale();
    // Fits the picture into the crop square in device pixels, enlarging small ones. At a scale of
    // 2 the box is 600 x 600, and a picture of 1200 x 800 becomes 600 x 400.
    m_working = source.scaled(k * kCropSide, k * kCropSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The first selection is the largest square that fits, placed at the top left: for 600 x 400
    // it is 400 x 400 at 0,0.
    const int side = std::min(m_working.width(), m_working.height());
    m_cropLabel->setImage(m_working, 1, 1, QRect(0, 0, side, side));
    updatePreviews();
}

void CSetAvatar::updatePreviews()
{
    // Grabbed once and scaled down for each preview. With no selection the previews are emptied,
    // so they do not keep showing an old picture.
    const QPixmap round = m_cropLabel->grabSelection();
    for (int i = 0; i < 3; ++i) {
        if (round.isNull()) {
            m_previews[i]->clear();
            continue;
        }
        m_previews[i]->setPixmap(
            round.scaled(kPreviewSides[i], kPreviewSides[i], Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

QPixmap* CSetAvatar::selectedPicture()
{
    // The editor owns the result; the pointer holds until the next call or the editor's end, and
    // callers must not delete it. It is never null itself, but the pixmap may be, so callers test
    // isNull.
    m_saved = std::make_unique<QPixmap>(m_cropLabel->selectedPixmap());
    return m_saved.get();
}

void CSetAvatar::Openpic_Btn()
{
    const QString path = m_openAsker(this, QStringLiteral("选择图像"), kFilter);
    if (path.isEmpty()) {
        return;
    }
    if (!loadPicture(path)) {
        // Looked up only after the read has failed, to choose between the two messages.
        const bool tooLarge = pictureFileFit(path) == PictureFit::TooLarge;
        IUserDialogs& ask = m_dialogs ? *m_dialogs : userDialogs();
        ask.showMessage(QStringLiteral("提示"),
                        tooLarge ? QStringLiteral("图片过大，无法读取") : QStringLiteral("无法读取该图片"), this, true,
                        false, true, QString(), QString());
    }
}

void CSetAvatar::dropCameraForm()
{
    // Does nothing when there is no form. That matters because Cancel_Btn calls this and then
    // closes, and closeEvent calls it again.
    if (m_cameraForm) {
        delete m_cameraForm.data();
    }
    m_cameraForm = nullptr;
}

void CSetAvatar::Cancel_Btn()
{
    dropCameraForm();
    close();
}

void CSetAvatar::closeEvent(QCloseEvent* event)
{
    dropCameraForm();
    CFrame::closeEvent(event);
}

void CSetAvatar::Camerapic_Btn()
{
    // Removes a form left from an earlier click, so the editor holds at most one.
    dropCameraForm();
    m_cameraForm = new CCameraForm(this);
    m_cameraForm->openCamera(width(), height(), geometry());
    // Connected before exec, which does not return until the form is done; a later connection
    // would miss the picture.
    connect(m_cameraForm.data(), &CCameraForm::signal_save_btn, this, &CSetAvatar::GetCamerpic);
    // Keep all use of the form above this line: events handled inside exec can close the editor,
    // and closeEvent deletes the form.
    m_cameraForm->exec();
}

void CSetAvatar::Label_MouseMove(QMouseEvent*)
{
    updatePreviews();
}

void CSetAvatar::GetCamerpic(QPixmap picture)
{
    // A capture without a picture leaves the current one in place.
    if (picture.isNull()) {
        return;
    }
    showWorking(picture);
}

void CSetAvatar::SavePic_Btn()
{
    // The base editor writes no file and stays open; whoever is connected to the signal does the
    // saving.
    emit signal_save_picture(false);
}

void CSetAvatar::reportSaveFailure()
{
    IUserDialogs& ask = m_dialogs ? *m_dialogs : userDialogs();
    ask.showMessage(QStringLiteral("提示"), QStringLiteral("图片保存失败"), this, true, false, true, QString(),
                    QString());
}

CSetAvatarEx::CSetAvatarEx(QWidget* parent, Qt::WindowFlags flags) : CSetAvatar(parent, flags)
{
    setWindowTitle(QStringLiteral("头像设置"));
    m_titleLabel->setText(QStringLiteral("头像设置"));
}

void CSetAvatarEx::SavePic_Btn()
{
    const QPixmap* picture = selectedPicture();
    // A new private folder each time, so no other file is overwritten and
    // nobody else can read the picture before it is uploaded.
    const QString dir = picture->isNull() ? QString() : createTempDir();
    // The name is appended without a separator, so the folder path must already end in one. With
    // no selection there is no folder and no path, and the next check reports the failure.
    const QString path = dir.isEmpty() ? QString() : dir + QStringLiteral("ZU_MyHeadPic_Temp.jpg");
    // The empty path is tested first, so save is not tried without a folder. Quality 100 keeps
    // JPEG losses as small as the format allows.
    if (path.isEmpty() || !picture->save(path, "JPG", 100)) {
        if (!dir.isEmpty()) {
            // A failed write may leave part of a file behind, so the whole folder goes. After a
            // good write this is the watcher's task.
            QDir(dir).removeRecursively();
        }
        reportSaveFailure();
        return;
    }
    // The file behind this path exists only until the upload ends and the watcher removes its
    // folder.
    m_savedPath = path;
    CUser user;
    // The upload needs the current user's id.
    windowControls().account().getCurrentUser(user);
    const std::wstring transferId =
        windowControls().files().uploadFile(std::wstring(), path.toStdWString(), UploadKind::Head, user.id);
    // Made after the upload call because it needs the transfer's id; from here on it is
    // responsible for the folder.
    auto* watch = new AvatarUploadWatch(transferId, dir);
    // An empty id means no transfer was started and no report will name it. The watcher is
    // finished by hand: its stored id is empty too, so the call passes its check, and -1 counts as
    // a failure.
    if (transferId.empty())
        watch->onFinished(transferId, -1);
    // The editor does not wait for the upload; a later failure is told by the watcher's notice.
    close();
}
