#include "ui/chat/SessionImageItem.h"

#include "ui/chat/Bubble.h"
#include "ui/chat/BubbleBottomLy.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/GifControl.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>

int grownRowHeight(int rowHeight, int delta)
{
    return qMax(40, rowHeight + delta);
}

void applyRowGrowth(CSessionItem* row, int delta)
{
    CSessionView* view = row->view();
    if (!view || delta == 0)
        return;
    const bool wasAtBottom = view->isAtBottom();
    row->setFixedHeight(grownRowHeight(row->height(), delta));
    view->updateItemSize(row);
    if (wasAtBottom)
        view->forceToEnd();
}

namespace {

// The height a bubble takes: its fixed height once a picture set one (a
// picture shown again changes nothing), else what its layout asks for.
int shownHeight(const QWidget* bubble)
{
    return bubble->minimumHeight() == bubble->maximumHeight() ? bubble->minimumHeight() : bubble->sizeHint().height();
}

} // namespace

CSessionImageItem::CSessionImageItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, PartsWhenShown, parent)
{
    m_type = ItemImage;
}

QSize CSessionImageItem::sizeHint() const
{
    if (partsMade() || !view()) {
        const_cast<CSessionImageItem*>(this)->makeParts();
        return CSessionRichItem::sizeHint();
    }
    // Before its picture a row is as big as any other of its direction and
    // sender name; the picture then grows it (setImage).
    return view()->rowSizeOfKind(sampleKey(QStringLiteral("image")), [this] { return sampleSizes().first; });
}

QString CSessionImageItem::sampleKey(const QString& what) const
{
    return QStringLiteral("%1/%2/%3").arg(what).arg(direction()).arg(CSessionRichItem::text());
}

QPair<QSize, QSize> CSessionImageItem::sampleSizes() const
{
    // A row of this direction and sender name with its parts made and no
    // picture yet: its size and its bubble's.
    CSessionImageItem sample(direction(), view()->viewport());
    sample.hide();
    sample.setSenderName(CSessionRichItem::text());
    sample.makeParts();
    return {sample.sizeHint(), QSize(0, shownHeight(sample.bubble()))};
}

void CSessionImageItem::fillParts()
{
    m_bubble->setCursor(Qt::PointingHandCursor);
    // The picture the row was given before its parts were made: the row's
    // height already counts it.
    if (m_pictureSize.isValid()) {
        m_bubble->setPicture(m_imagePath, m_pictureSize);
        placeMapText();
    }
    if (!m_pendingMapText.isNull())
        setMapText(m_pendingMapText);
}

QSize CSessionImageItem::shownSize(const QSize& picture)
{
    // Scaled by the larger of the two ratios and rounded: 1000 x 500 shows at
    // exactly 256 x 128.
    if (!picture.isValid() || (picture.width() <= 256 && picture.height() <= 128))
        return picture.isValid() ? picture : QSize(0, 0);
    return picture.scaled(256, 128, Qt::KeepAspectRatio);
}

void CSessionImageItem::setImage(const QString& path)
{
    m_imagePath = path;
    QImageReader reader(path);
    const QSize size = shownSize(reader.size());
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!partsMade() && m_view && suffix != QLatin1String("gif")) {
        // Kept for when the parts are made; the row grows now, by as much as
        // the picture will grow its bubble.
        const int old = m_pictureSize.isValid()
            ? m_pictureSize.height()
            : m_view->rowSizeOfKind(sampleKey(QStringLiteral("image-bubble")), [this] { return sampleSizes().second; })
                  .height();
        m_pictureSize = size;
        applyRowGrowth(this, size.height() - old);
        return;
    }
    makeParts();
    m_pictureSize = QSize();
    int delta = 0;
    if (suffix != QLatin1String("gif")) {
        const int old = shownHeight(m_bubble);
        m_bubble->setPicture(path, size);
        placeMapText();
        delta = size.height() - old;
    } else {
        CGifControl* gif = pictureControl();
        const int old = !m_bubble->isHidden() ? shownHeight(m_bubble) : gif->height();
        m_bubble->hide();
        gif->setFileName(path);
        gif->setScaledContents(true);
        gif->setCursor(Qt::PointingHandCursor);
        gif->setFixedSize(size);
        gif->show();
        delta = gif->height() - old;
    }
    // Rows are sized from their widgets when they enter the view; later
    // changes resize the row in place.
    if (m_view)
        applyRowGrowth(this, delta);
    else
        adjustSize();
}

void CSessionImageItem::setMapText(const QString& text)
{
    m_pendingMapText = text;
    if (!partsMade())
        return;
    if (!m_mapText) {
        m_mapText = new CBubbleBottomLy(m_bubble->direction(), m_bubble);
        placeMapText();
    }
    m_mapText->label()->setText(text);
    m_mapText->show();
}

QString CSessionImageItem::mapText() const
{
    if (!partsMade())
        return m_pendingMapText.isNull() ? QString() : m_pendingMapText;
    return m_mapText ? m_mapText->label()->text() : QString();
}

void CSessionImageItem::placeMapText()
{
    if (!m_mapText || !m_bubble)
        return;
    const QSize bubble = m_bubble->minimumSize() == m_bubble->maximumSize() ? m_bubble->minimumSize() : m_bubble->size();
    m_mapText->setGeometry(0, bubble.height() - m_mapText->height(), bubble.width(), m_mapText->height());
}

QList<QWidget*> CSessionImageItem::watchedParts() const
{
    return {m_bubble};
}
