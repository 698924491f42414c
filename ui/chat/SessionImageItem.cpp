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
    : CSessionRichItem(direction, parent)
{
    m_type = ItemImage;
    if (m_bubble)
        m_bubble->setCursor(Qt::PointingHandCursor);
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
    if (!m_bubble)
        return;
    m_imagePath = path;
    QImageReader reader(path);
    const QSize size = shownSize(reader.size());
    const QString suffix = QFileInfo(path).suffix().toLower();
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
    if (!m_mapText) {
        m_mapText = new CBubbleBottomLy(m_bubble->direction(), m_bubble);
        placeMapText();
    }
    m_mapText->label()->setText(text);
    m_mapText->show();
}

QString CSessionImageItem::mapText() const
{
    return m_mapText ? m_mapText->label()->text() : QString();
}

void CSessionImageItem::placeMapText()
{
    if (!m_mapText)
        return;
    const QSize bubble = m_bubble->minimumSize() == m_bubble->maximumSize() ? m_bubble->minimumSize() : m_bubble->size();
    m_mapText->setGeometry(0, bubble.height() - m_mapText->height(), bubble.width(), m_mapText->height());
}

QList<QWidget*> CSessionImageItem::watchedParts() const
{
    return {m_bubble};
}
