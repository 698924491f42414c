#include "ui/kit/PictureButton.h"

#include "foundation/gui/ImageHelpers.h"

#include <QIcon>
#include <QPainter>
#include <QPixmapCache>

namespace {

QPixmap cachedPicture(const QString& path)
{
    const QString key = QStringLiteral("CPictureButton:") + path;
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = readPixmapFile(path);
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

} // namespace

CPictureButton::CPictureButton(QWidget* parent)
    : QToolButton(parent)
{
    // Drawn again when the mouse comes and goes.
    setAttribute(Qt::WA_Hover, true);
}

void CPictureButton::setPictures(const QString& normal, const QString& hover, const QString& pressed, Fit fit)
{
    m_normal = normal;
    m_hover = hover;
    m_pressed = pressed;
    m_fit = fit;
    update();
}

QString CPictureButton::shownPicture() const
{
    if (isDown() && !m_pressed.isEmpty())
        return m_pressed;
    if (underMouse() && !m_hover.isEmpty())
        return m_hover;
    return m_normal;
}

void CPictureButton::paintEvent(QPaintEvent*)
{
    const QString path = shownPicture();
    if (path.isEmpty())
        return;
    const QPixmap picture = cachedPicture(path);
    if (picture.isNull())
        return;
    QPainter painter(this);
    if (m_fit == Fit::Stretch) {
        // Scaled smoothly, as a style sheet's border image is.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture);
    } else {
        QIcon(picture).paint(&painter, rect(), Qt::AlignCenter);
    }
}
