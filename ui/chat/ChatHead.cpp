/*
 * Shows a user's picture clipped to a circle and reports clicks with the stored user id. Pictures
 * come from a cache shared by all avatars, with a default picture and then a plain grey disc as
 * fallbacks.
 */
#include "ui/chat/ChatHead.h"

#include "ui/chat/ChatLook.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Avatars repeat on every row of a conversation: decode each picture once.
QPixmap cachedPicture(const QString& path)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(path);
    if (it != cache.constEnd())
        return it.value();
    QPixmap picture(path);
    if (!picture.isNull())
        picture = picture.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The whole cache is emptied once it holds 257 pictures, before the new one goes in. Until
    // then a path keeps its first result, even a null one, so a file changed or added later is not
    // seen.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(path, picture);
    return picture;
}
} // namespace

CChatHead::CChatHead(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setHead(QString());
}

void CChatHead::setHead(const QString& path)
{
    m_picture = path.isEmpty() ? QPixmap() : cachedPicture(path);
    if (m_picture.isNull())
        m_picture = cachedPicture(ChatLook::imageRoot() + QStringLiteral("/heads/user_blue.png"));
    update();
}

void CChatHead::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    if (m_picture.isNull())
        painter.fillRect(rect(), QColor(0xff, 0xc0, 0xc1, 0xc2));
    else
        painter.drawPixmap(rect(), m_picture);
}

void CChatHead::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the avatar cancels the click. In Qt a double click also delivers two
    // releases, so headClicked is sent both before and after headDbClicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit headClicked(m_userId);
    QWidget::mouseReleaseEvent(event);
}

void CChatHead::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit headDbClicked(m_userId);
    QWidget::mouseDoubleClickEvent(event);
}
