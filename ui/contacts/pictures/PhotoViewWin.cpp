/*
 * Shows a picture file in a frame window whose still pictures can be fitted, zoomed, dragged,
 * turned and saved. A path enters through showPicture, which hands animations to a player and
 * still pictures to fitPicture. That step decodes the file and sets the state the mouse and wheel
 * handlers share: the display area, the part of the picture in view and the size the whole picture
 * has at the current zoom. The handlers pass this state to the photo geometry functions and draw
 * the result on one label. A null m_picture means there is nothing to zoom, drag or turn.
 */
#include "ui/contacts/pictures/PhotoViewWin.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/KitFonts.h"

#include "foundation/FileUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/gui/FileDialogs.h"
#include "foundation/gui/UserDialogs.h"
#include "foundation/gui/WindowHelpers.h"
#include "ui/contacts/pictures/PhotoGeometry.h"
#include "ui/contacts/pictures/PicturesUi.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QScreen>
#include <QTransform>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Used both as the layout margin and as the drawn border's width, so the child widgets stay clear
// of the frame line.
constexpr int kBorder = 1;
// The rows above and below the picture: the close button's row on top, the
// button bar below. The picture lies between them, never under the close button.
constexpr int kTopBand = 30;
// Height the window gives to both rows together: 30 above the picture, which leaves 40 below it.
constexpr int kBars = 70;
// A press at this height or above goes to CFrame; only a press below it can start dragging the
// picture.
constexpr int kDragBand = 40;
// During a drag, moves this close to the top edge go to CFrame, and the picture stays where it
// was.
constexpr int kPanBand = 20;

QImage readPicture(const QString& path)
{
    QImageReader reader(path);
    // Must be set before the read: the orientation stored in the file is then applied, so width
    // and height are those of the upright picture.
    reader.setAutoTransform(true);
    // A picture that says it is larger than any decoded here is unreadable.
    return readWithinPictureLimit(reader);
}

void setButtonImages(CPushButton* button, const QString& normal, const QString& hover, const QString& pressed)
{
    CStyleManager look(button);
    look.setBorderSize(0);
    look.setBackgroundImage(normal);
    look.setHoverBackgroundImage(hover);
    look.setPressedBackgroundImage(pressed);
    // The pressed image decides the button's size. If it cannot be loaded, the button keeps the
    // size it had.
    const QPixmap sized(pressed);
    if (!sized.isNull()) {
        button->setFixedSize(sized.size());
    }
}

} // namespace

CPhotoViewWin::CPhotoViewWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags ? flags : Qt::WindowFlags(CFrame::kFrameFlags))
{
    // Comes before loadSkin below, which measures the button bar's image.
    initPicturesResources();
    setObjectName(QStringLiteral("PhotoViewWin"));
    setAccessibleName(tr("图片查看"));
    // Without tracking, Qt reports moves only while a button is held; CFrame's move handler needs
    // plain hovering too.
    setMouseTracking(true);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    box->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->addStretch();
    m_closeBtn = new CPushButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setAccessibleName(ControlNames::close());
    top->addWidget(m_closeBtn, 0, Qt::AlignRight | Qt::AlignTop);
    box->addLayout(top);
    connect(m_closeBtn, &QPushButton::clicked, this, &CPhotoViewWin::form_close);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    m_loading = new CGifControl(this);
    m_loading->setFileName(skinImageRoot() + QStringLiteral("/SessionView/loading.gif"));
    // The spinner stays idle until setLoadState(1) starts it.
    m_loading->movie()->stop();
    // Asks only for the image's dimensions. A missing file gives an invalid size, and the layout
    // then sizes the spinner.
    const QSize spinner = QImageReader(skinImageRoot() + QStringLiteral("/SessionView/loading.gif")).size();
    if (spinner.isValid()) {
        m_loading->setFixedSize(spinner);
    }
    middle->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    middle->addWidget(m_statusLabel, 0, Qt::AlignHCenter);
    m_player = new CGifControl(this);
    m_player->setObjectName(QStringLiteral("animationPlayer"));
    middle->addWidget(m_player, 0, Qt::AlignHCenter);
    middle->addStretch();
    box->addLayout(middle, 1);

    m_buttonBar = new CHBoxLayout(this);
    m_buttonBar->setObjectName(QStringLiteral("buttonBar"));
    // Picture-only buttons, each called what it does.
    const struct {
        // Address of the member that receives the button, so one loop can create all six and still
        // fill m_fitBtn to m_rotateBtn.
        CPushButton** slot;
        const char* name;
        QString said;
    } buttons[] = {{&m_fitBtn, "fitBtn", tr("适应窗口")},        {&m_maxBtn, "fullscreenBtn", tr("最大化")},
                   {&m_prevBtn, "beforepictureBtn", tr("上一张")}, {&m_nextBtn, "nextpictureBtn", tr("下一张")},
                   {&m_saveBtn, "loaddownBtn", tr("另存为")},      {&m_rotateBtn, "tranBtn", tr("旋转")}};
    m_buttonBar->addStretch();
    for (const auto& button : buttons) {
        *button.slot = new CPushButton(m_buttonBar);
        (*button.slot)->setObjectName(QLatin1String(button.name));
        (*button.slot)->setAccessibleName(button.said);
        m_buttonBar->addWidget(*button.slot);
    }
    m_buttonBar->addStretch();
    box->addWidget(m_buttonBar, 0, Qt::AlignHCenter | Qt::AlignBottom);
    connect(m_fitBtn, &QPushButton::clicked, this, &CPhotoViewWin::Btn11_click);
    connect(m_maxBtn, &QPushButton::clicked, this, &CPhotoViewWin::fullscreenBtn_click);
    connect(m_prevBtn, &QPushButton::clicked, this, &CPhotoViewWin::beforepictureBtn_click);
    connect(m_nextBtn, &QPushButton::clicked, this, &CPhotoViewWin::nextpictureBtn_click);
    connect(m_saveBtn, &QPushButton::clicked, this, &CPhotoViewWin::loaddownBtn_click);
    connect(m_rotateBtn, &QPushButton::clicked, this, &CPhotoViewWin::tranBtn_click);

    // Outside the layout: placed and sized as the picture needs.
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    // Presses, moves and wheel turns over the picture pass through to the window, whose handlers
    // do the zooming and dragging.
    m_pictureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Puts the label beneath its sibling widgets, so a large picture cannot cover the close button
    // or the button bar.
    m_pictureLabel->lower();

    // Nothing shows until a picture or a load state arrives. The state starts at -1, so the first
    // setLoadState call with 0, 1 or 2 takes effect.
    m_pictureLabel->hide();
    m_statusLabel->hide();
    m_loading->hide();
    m_player->hide();

    const QSize area = photo::screenDisplayArea(availableDesktop().size());
    m_areaWidth = area.width();
    m_areaHeight = area.height();
    // Has to follow the creation of the widgets it styles. Called from a constructor, it runs this
    // class's version even when the object is of a derived class.
    loadSkin();
    centreOnDesktop();
}

CPhotoViewWin::~CPhotoViewWin() = default;

void CPhotoViewWin::loadSkin()
{
    const QString dir = skinImageRoot() + QStringLiteral("/PhotoViewWin/");
    // Fallback for when there is no skin manager or it has no such value. Qt reads eight digits as
    // alpha, red, green, blue, so the leading ff means opaque.
    QString border = QStringLiteral("#ffc0c1c2");
    if (CSkinManager* skins = CSkinManager::instance()) {
        skins->setGroup(QStringLiteral("public"));
        border = skins->value(QStringLiteral("SubWindowBorderColor"), border);
    }
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ff202226")));
    CStyleManager::setBorderSize(kBorder);
    CStyleManager::setBorderColor(QColor(border));
    CStyleManager::setRadius(2);

    for (QLabel* label : {m_pictureLabel, m_statusLabel}) {
        CStyleManager look(label);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(14);
        look.setTextColor(QColor(QStringLiteral("#ffe6e6e6")));
    }
    {
        CStyleManager look(m_buttonBar);
        look.setBackgroundImage(dir + QStringLiteral("bkimage.png"));
        const QPixmap bar(dir + QStringLiteral("bkimage.png"));
        // The bar takes the size of its background. Without the image, no fixed size is set and
        // the layout decides.
        if (!bar.isNull()) {
            m_buttonBar->setFixedSize(bar.size());
        }
    }
    {
        CStyleManager look(m_closeBtn);
        look.setBorderSize(0);
        look.setBackgroundImage(dir + QStringLiteral("closeNorbtn.png"));
        look.setHoverBackgroundImage(dir + QStringLiteral("closeHotbtn.png"));
        look.setPressedBackgroundImage(dir + QStringLiteral("closePressbtn.png"));
        const QPixmap normal(dir + QStringLiteral("closeNorbtn.png"));
        if (!normal.isNull()) {
            m_closeBtn->setFixedSize(normal.size());
        }
    }
    const auto images = [&](CPushButton* button, const char* normal, const char* hover, const char* pressed) {
        setButtonImages(button, dir + QLatin1String(normal), dir + QLatin1String(hover), dir + QLatin1String(pressed));
    };
    images(m_fitBtn, "ScreenSize_nor.png", "ScreenSize_hot.png", "ScreenSize_press.png");
    images(m_maxBtn, "RealSize_nor.png", "RealSize_hot.png", "RealSize_press.png");
    images(m_prevBtn, "upbtnNor.png", "upbtnHot.png", "upbtnPush.png");
    images(m_nextBtn, "DownBtnNor.png", "DownBtnHot.png", "DownBtnPush.png");
    images(m_saveBtn, "LoadbtnNor.png", "LoadbtnHot.png", "LoadbtnPush.png");
    images(m_rotateBtn, "RotatebtnNor.png", "RotatebtnHot.png", "RotatebtnPush.png");
}

QRect CPhotoViewWin::availableDesktop() const
{
    // A hidden window may not be on its final screen yet, so the primary one is used; without any
    // screen, 1024 x 768 stands in.
    QScreen* onScreen = isVisible() ? screen() : nullptr;
    if (!onScreen) {
        onScreen = QGuiApplication::primaryScreen();
    }
    const QRect available = onScreen ? onScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Only the size is kept. A screen at 1920,0 with 1920 x 1040 free gives a rectangle at 0,0 of
    // 1920 x 1040.
    return QRect(QPoint(0, 0), available.size());
}

void CPhotoViewWin::centreOnDesktop()
{
    centerWindow(this);
}

bool CPhotoViewWin::showPicture(const QString& path)
{
    // Stored before anything is read, so after a failed read the fit button can try the same file
    // again.
    m_picturePath = path;
    if (path.toLower().contains(QStringLiteral(".gif"))) {
        m_player->show();
        m_player->setFileName(path);
        m_pictureLabel->hide();
        // The wheel, drag, turn and resize handlers all test for a null picture, which keeps them
        // from acting while an animation plays.
        m_picture = QPixmap();
        m_pictureWidth = 0;
        m_pictureHeight = 0;
        m_pictureLabel->clear();
        return true;
    }
    m_player->stop(true);
    m_pictureLabel->show();
    m_picture = QPixmap();
    // Paging through pictures in a window on screen keeps the window where
    // and as big as it is.
    return fitPicture(isVisible() && !isMaxOrFullScreen(this));
}

bool CPhotoViewWin::fitPicture(bool keepWindow)
{
    // Every fit starts from the file as it is: unturned, and with the space
    // this screen gives a picture of its shape.
    m_rotation = 0;
    const QImage image = readPicture(m_picturePath);
    if (image.isNull()) {
        // Cleared before the resize below, so resizeEvent stops at its null check instead of
        // starting another fit.
        m_picture = QPixmap();
        m_pictureWidth = 0;
        m_pictureHeight = 0;
        m_zoomSize = QSize();
        m_viewRect = QRect();
        m_pictureLabel->clear();
        // An earlier fit may have fixed the window's size; the limits must go first or the resize
        // would be held to them.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(600, 500);
        return false;
    }
    // setFixedSize below can bring a resizeEvent, which would fit again. While m_fitting is set,
    // resizeEvent leaves the picture alone. Only the call that finds the flag clear counts as the
    // outer one.
    const bool outer = !m_fitting;
    m_fitting = true;
    m_picture = QPixmap::fromImage(image);
    m_pictureWidth = m_picture.width();
    m_pictureHeight = m_picture.height();
    const QSize pictureSize(m_pictureWidth, m_pictureHeight);
    const QRect desktop = availableDesktop();
    // On a screen smaller than the least area the window can take, the
    // area stays what the screen can show.
    const QSize screenArea = photo::screenDisplayArea(desktop.size());
    // When the window is kept, the area is what it holds now: a window of 802 x 672 gives 800 x
    // 600. The lower bound of 1 keeps the area from becoming empty in a tiny window.
    const QSize area = keepWindow
        ? QSize(std::max(1, width() - 2 * kBorder), std::max(1, height() - kBars - 2 * kBorder))
        : photo::displayAreaFor(pictureSize, screenArea).boundedTo(screenArea);
    m_areaWidth = area.width();
    m_areaHeight = area.height();
    if (!keepWindow) {
        // The reverse sum: an area of 800 x 600 makes a window of 802 x 672, cut to the desktop
        // where that is smaller. The fixed size also stops the user from resizing the window by
        // hand.
        setFixedSize(std::min(m_areaWidth + 2 * kBorder, desktop.width()),
                     std::min(m_areaHeight + kBars + 2 * kBorder, desktop.height()));
    }

    const QSize shown = photo::fittedSize(pictureSize, area);
    // The whole picture is in view. This and m_zoomSize are the starting point for the next wheel
    // step.
    m_viewRect = QRect(QPoint(0, 0), pictureSize);
    m_zoomSize = shown;
    // A picture shown at its own size is used as it is, which saves a resampling pass. Otherwise
    // it is scaled to exactly the size that is centred below.
    const QPixmap pixmap = shown == pictureSize
        ? m_picture
        : m_picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    showOnLabel(pixmap, photo::centredPosition(area, shown, kBorder));
    // Only a fit that also sized the window moves it.
    if (outer && !keepWindow) {
        centreOnDesktop();
    }
    // The outer call clears the flag; a nested one leaves it set for the outer call to clear.
    m_fitting = !outer;
    return true;
}

void CPhotoViewWin::showOnLabel(const QPixmap& pixmap, const QPoint& at)
{
    m_pictureLabel->setPixmap(pixmap);
    m_pictureLabel->setFixedSize(pixmap.size());
    // Positions are given within the picture's space, so the top row is added here: 1,1 becomes
    // 1,31 in the window.
    m_pictureLabel->move(at + QPoint(0, kTopBand));
}

void CPhotoViewWin::setLoadState(int state)
{
    // Repeating state 1 must not put the text back to "0%" while a fetch is under way.
    if (state == m_loadState) {
        return;
    }
    m_loadState = state;
    switch (state) {
    case 0:
        m_statusLabel->hide();
        m_loading->stop(true);
        m_pictureLabel->show();
        break;
    case 1:
        m_pictureLabel->hide();
        m_statusLabel->setText(QStringLiteral("0%"));
        m_statusLabel->show();
        m_loading->start();
        break;
    case 2:
        m_pictureLabel->hide();
        m_loading->stop(true);
        m_statusLabel->setText(QStringLiteral("图片加载失败"));
        m_statusLabel->show();
        break;
    // Another value is remembered but changes nothing on screen.
    default:
        break;
    }
}

void CPhotoViewWin::setProgress(int n)
{
    // Writes whatever the state is, so it belongs to state 1; in state 2 it would replace the
    // failure text.
    m_statusLabel->setText(QString::number(n) + QLatin1Char('%'));
}

void CPhotoViewWin::resetSize()
{
    // A window fixed at 802 x 672 by a fit could not become 600 x 500 while those limits stood.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(600, 500);
}

void CPhotoViewWin::form_close()
{
    close();
}

void CPhotoViewWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    CFrame::keyPressEvent(event);
}

void CPhotoViewWin::Btn11_click()
{
    // A path without a picture is enough, as after a failed read: the fit then reads the file once
    // more. A visible animation is left alone. For a still picture, the fit also drops zoom and
    // turn.
    if (!m_picture.isNull() || !m_picturePath.isEmpty()) {
        if (!m_player->isVisible()) {
            fitPicture();
        }
    }
}

void CPhotoViewWin::fullscreenBtn_click()
{
    if (isMaxOrFullScreen(this)) {
        // The resize this causes reaches resizeEvent, which fits a still picture anew.
        showNormal();
        return;
    }
    // Lifts the fixed size set by a fit, which would keep the window from growing to the desktop.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showMaximizedToDesktop(this);
}

void CPhotoViewWin::beforepictureBtn_click()
{
    emit before_picture();
}

void CPhotoViewWin::nextpictureBtn_click()
{
    emit next_picture();
}

void CPhotoViewWin::loaddownBtn_click()
{
    IUserDialogs& ask = m_dialogs ? *m_dialogs : userDialogs();
    if (m_picturePath.isEmpty()) {
        // Nothing came to save yet: the button says why instead of doing nothing.
        ask.showMessage(QStringLiteral("提示"),
                        m_loadState == 1 ? QStringLiteral("图片正在加载，请稍后再保存")
                                         : QStringLiteral("图片加载失败，无法保存"),
                        this, true, false, true, QString(), QString());
        return;
    }
    // Every hyphen goes from the suggested name, so "a-b-c.png" is offered as "abc.png".
    const QString suggested = QFileInfo(m_picturePath).fileName().remove(QLatin1Char('-'));
    const QString target = saveFileAs(this, QStringLiteral("另存为"), suggested, &ask);
    // No target was chosen, so the method ends without a message.
    if (target.isEmpty()) {
        return;
    }
    // The file itself is the source, not m_picture, so turning or zooming the view does not alter
    // what is saved.
    if (!copyFile(m_picturePath, target, true)) {
        ask.showMessage(QStringLiteral("提示"), QStringLiteral("图片保存失败"), this, true, false, true, QString(),
                        QString());
    }
}

void CPhotoViewWin::tranBtn_click()
{
    if (m_picture.isNull()) {
        return;
    }
    // The turn starts from the file each time and applies the total angle, instead of turning the
    // already turned picture.
    const QImage image = readPicture(m_picturePath);
    // Tested before m_rotation changes, so if the file can no longer be read, the picture and its
    // angle still agree.
    if (image.isNull()) {
        return;
    }
    // Runs through 90, 180 and 270 and back to 0, since (270 + 90) % 360 is 0.
    m_rotation = (m_rotation + 90) % 360;
    m_picture = QPixmap::fromImage(image.transformed(QTransform().rotate(m_rotation), Qt::FastTransformation));
    // A quarter turn swaps the sides: 800 x 600 becomes 600 x 800. The picture is then fitted into
    // the unchanged area, and any zoom is dropped.
    m_pictureWidth = m_picture.width();
    m_pictureHeight = m_picture.height();
    const QSize pictureSize(m_pictureWidth, m_pictureHeight);
    const QSize area(m_areaWidth, m_areaHeight);
    const QSize shown = photo::fittedSize(pictureSize, area);
    m_viewRect = QRect(QPoint(0, 0), pictureSize);
    m_zoomSize = shown;
    const QPixmap pixmap = shown == pictureSize
        ? m_picture
        : m_picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    showOnLabel(pixmap, photo::centredPosition(area, shown, kBorder));
}

void CPhotoViewWin::wheelEvent(QWheelEvent* event)
{
    if (m_picture.isNull()) {
        return;
    }
    const QSize area(m_areaWidth, m_areaHeight);
    const photo::ZoomStep step =
        photo::zoomStep(QSize(m_pictureWidth, m_pictureHeight), m_zoomSize, m_viewRect, area, event->angleDelta().y());
    // Accepted even when the step is refused, so at a zoom limit the wheel does not go on to a
    // parent widget.
    event->accept();
    if (step.refused) {
        return;
    }
    setCursor(Qt::PointingHandCursor);
    // Only the part in view is cut out and scaled, which avoids building the whole picture at its
    // zoomed size.
    const QPixmap part = m_picture.copy(step.view).scaled(step.target, step.mode, Qt::SmoothTransformation);
    m_viewRect = step.view;
    m_zoomSize = step.zoom;
    // Centred by the size that scaling really gave, which can be smaller than step.target when the
    // mode keeps the aspect ratio.
    showOnLabel(part, photo::centredPosition(area, part.size(), kBorder));
}

void CPhotoViewWin::mousePressEvent(QMouseEvent* event)
{
    // Dragging needs a picture larger than the area in at least one direction: 1000 x 500 in an
    // area of 800 x 600 can be dragged. Such presses are accepted either way and do not reach
    // CFrame.
    if (event->pos().y() > kDragBand) {
        if (!m_picture.isNull()
            && (m_zoomSize.width() > m_areaWidth || m_zoomSize.height() > m_areaHeight)) {
            m_panning = true;
            m_pressPoint = event->pos();
            m_pressView = m_viewRect;
        }
        event->accept();
        return;
    }
    CFrame::mousePressEvent(event);
}

void CPhotoViewWin::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_panning || event->pos().y() <= kPanBand) {
        CFrame::mouseMoveEvent(event);
        return;
    }
    // Each step is worked out from the press point and the view at that moment, not from the
    // previous move, so rounding does not add up during a long drag.
    const photo::PanStep step =
        photo::panStep(QSize(m_pictureWidth, m_pictureHeight), m_zoomSize, m_pressView,
                       QSize(m_areaWidth, m_areaHeight), m_pictureLabel->size(), m_pressPoint, event->pos());
    if (!step.moves) {
        return;
    }
    QPixmap part = m_picture.copy(step.source).scaled(step.scaled, step.mode, Qt::SmoothTransformation);
    if (!step.cut.isNull()) {
        // The crop is held within the pixels that scaling produced, as their number may differ
        // from step.scaled.
        part = part.copy(photo::keepInside(step.cut, part.size()));
    }
    // Only the content changes; the label keeps its size and place, and panStep was given that
    // size.
    m_pictureLabel->setPixmap(part);
    // The next wheel step or press continues from here, while m_pressView stays fixed until the
    // next press.
    m_viewRect = step.view;
    setCursor(Qt::PointingHandCursor);
}

void CPhotoViewWin::mouseReleaseEvent(QMouseEvent* event)
{
    m_panning = false;
    CFrame::mouseReleaseEvent(event);
}

void CPhotoViewWin::resizeEvent(QResizeEvent* event)
{
    CFrame::resizeEvent(event);
    // Set before the check for a picture, so the button is named correctly in an empty window or
    // during an animation too.
    m_maxBtn->setAccessibleName(isMaxOrFullScreen(this) ? tr("还原") : tr("最大化"));
    if (m_picture.isNull()) {
        return;
    }
    if (isMaxOrFullScreen(this)) {
        const QSize shown = m_pictureLabel->size();
        // When maximized, the pixmap is only centred again, not rescaled. A window of 1920 x 1040
        // with a label of 800 x 600 puts it at 560,215.
        m_pictureLabel->move((width() - shown.width()) / 2, kTopBand + (height() - shown.height() - kBars) / 2);
        // Later wheel and drag steps use the larger area, here 1920 x 970.
        m_areaWidth = width();
        m_areaHeight = height() - kBars;
        return;
    }
    if (m_fitting) {
        return;
    }
    // Any other resize, such as leaving the maximized state, starts over from the file.
    fitPicture();
    const QRect desktop = availableDesktop();
    // Centres the area and both rows on the desktop: with 1920 x 1040 and an area of 800 x 600,
    // the window goes to 560,185.
    move((desktop.width() - m_areaWidth) / 2, (desktop.height() - m_areaHeight - kBars) / 2);
}
