#include "ui/kit/HeadButton.h"

#include "ui/kit/ControlNames.h"
#include "foundation/gui/ImageLoader.h"
#include "foundation/gui/MaskedImageCache.h"
#include "ui/kit/HeadWidgetManager.h"
#include "ui/kit/PushButton.h"

#include <QApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The button inside an avatar: only its picture, centred, in every state (no
// frame and no ground, also while pressed). Painted by itself rather than
// through a style sheet: a style sheet per button costs each list row that
// shows an avatar a style of its own.
class CHeadPictureButton : public CPushButton
{
public:
    using CPushButton::CPushButton;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        const QIcon shown = icon();
        if (shown.isNull())
            return;
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = shown.pixmap(window()->windowHandle(), iconSize(), mode, state);
        QPainter painter(this);
        style()->drawItemPixmap(&painter, rect(), Qt::AlignCenter, pixmap);
    }
};

// The picture at the button's size. The rows of a list mostly show the same
// few pictures (the masked pictures come shared from their cache), so each
// picture is scaled and converted once per size: a picture's cache key names
// its content.
QPixmap avatarPixmap(const QImage& image, const QSize& size)
{
    if (image.isNull()) {
        return QPixmap();
    }
    const bool scale = image.size() != size;
    const QString key = QStringLiteral("avatar:%1:%2x%3")
                            .arg(image.cacheKey())
                            .arg(scale ? size.width() : 0)
                            .arg(scale ? size.height() : 0);
    QPixmap shown;
    if (QPixmapCache::find(key, &shown)) {
        return shown;
    }
    shown = QPixmap::fromImage(scale ? image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image);
    QPixmapCache::insert(key, shown);
    return shown;
}

} // namespace

CHeadButton::CHeadButton(QWidget* parent) : CWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    ensureButton();
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(50, 20));
    m_clickTimer = new QTimer(m_button);
    connect(m_clickTimer, &QTimer::timeout, this, &CHeadButton::onHeadBtnClicked);
}

// Every avatar button leaves the registry when it goes, whichever class it
// is, so a notification never reaches a deleted button.
CHeadButton::~CHeadButton()
{
    if (CHeadWidgetManager* registry = CHeadWidgetManager::instance()) {
        registry->removeWidget(this);
    }
}

void CHeadButton::ensureButton()
{
    if (m_button) {
        m_button->setIcon(QIcon(QPixmap()));
        return;
    }
    m_button = new CHeadPictureButton(this);
    // A picture only: it is called what it shows.
    m_button->setAccessibleName(ControlNames::avatar());
    m_layout->addWidget(m_button);
    m_button->setFixedSize(size());
    connect(m_button, &QPushButton::clicked, this, &CHeadButton::seeingSingleClick);
    connect(m_button, &CPushButton::doubleClicked, this, &CHeadButton::onHeadBtnDbClicked);
}

QIcon CHeadButton::icon() const
{
    return m_button ? m_button->icon() : QIcon();
}

void CHeadButton::setIconSize(const QSize& size)
{
    if (!m_button || m_button->iconSize() == size) {
        return;
    }
    setFixedSize(size);
    m_button->setIconSize(size);
    m_button->setFixedSize(size);
}

void CHeadButton::setHeadSize(int width, int height)
{
    if (!m_button || size() == QSize(width, height)) {
        return;
    }
    setFixedSize(width, height);
    m_button->setIconSize(QSize(width, height));
    m_button->setFixedSize(width, height);
}

void CHeadButton::setGray(bool gray)
{
    if (gray == m_gray) {
        return;
    }
    m_gray = gray;
    if (!m_colourPicture.isNull()) {
        const QImage colour = m_colourPicture;
        showPicture(gray ? CMaskedImageCache::maskedKeepSize(colour, QString::fromLatin1(CHeadWidgetManager::kMaskPath),
                                                            true)
                         : colour);
        return;
    }
    if (!m_imagePath.isEmpty()) {
        setImagePath(m_imagePath);
    }
}

void CHeadButton::setImage(const QImage& image, const QString& path)
{
    if (!path.isEmpty()) {
        m_imagePath = path;
    }
    // A grey picture has no colour to go back to: the file does.
    m_colourPicture = m_gray ? QImage() : image;
    showPicture(image);
}

void CHeadButton::setImages(const QImage& colour, const QImage& grey, const QString& path)
{
    if (!path.isEmpty()) {
        m_imagePath = path;
    }
    m_colourPicture = colour;
    showPicture(m_gray ? grey : colour);
}

void CHeadButton::showPicture(const QImage& image)
{
    ensureButton();
    const QPixmap shown = avatarPixmap(image, m_button->size());
    m_button->setIcon(QIcon(shown));
    setIconSize(shown.isNull() ? m_button->size() : shown.size());
}

void CHeadButton::setHead(const QString& imagePath, const QString& maskPath, const QSize& size)
{
    if (!m_button) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    ensureButton();
    m_imagePath = imagePath;
    m_maskPath = maskPath;
    m_colourPicture = QImage();
    CImageLoader loader;
    loader.setUseCache(false);
    QImage picture;
    if (loader.loadImage(&picture, imagePath)) {
        picture = CMaskedImageCache::masked(picture, maskPath, size, m_gray);
    }
    m_button->setIcon(QIcon(QPixmap::fromImage(picture)));
    setIconSize(size);
}

void CHeadButton::setImagePath(const QString& path)
{
    m_imagePath = path;
    m_colourPicture = QImage();
    if (m_maskPath.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        ensureButton();
        m_button->setIcon(QIcon(path));
        return;
    }
    setHead(path, m_maskPath, size());
}

void CHeadButton::seeingSingleClick()
{
    if (m_clickTimer->isActive()) {
        return;
    }
    m_doubleClicked = false;
    m_clickTimer->start(QApplication::doubleClickInterval() / 2);
}

void CHeadButton::onHeadBtnDbClicked()
{
    m_doubleClicked = true;
    if (!m_userId.isEmpty()) {
        emit headDbClicked(m_userId);
    } else {
        emit headDbClicked(static_cast<QObject*>(this));
    }
}

void CHeadButton::onHeadBtnClicked()
{
    m_clickTimer->stop();
    if (!m_doubleClicked) {
        emit headClicked(m_userId);
        emit headClicked(static_cast<QObject*>(this));
    }
}
