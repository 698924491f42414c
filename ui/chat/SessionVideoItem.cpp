/*
 * Shows a video's still picture in the bubble, with a play mark centred on top. Each setImage call
 * resizes the bubble, passes the height change on to the row and then places the mark again.
 */
#include "ui/chat/SessionVideoItem.h"

#include "ui/chat/Bubble.h"
#include "ui/chat/BubblePiece.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/SessionImageItem.h"

#include <QImageReader>

CSessionVideoItem::CSessionVideoItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, parent)
{
    m_type = ItemVideo;
    // Without a bubble the mark stays null; setImage stops at the same test.
    if (!m_bubble)
        return;
    m_bubble->setCursor(Qt::PointingHandCursor);
    auto* mark = new CBubblePiece(QStringLiteral("playMark"), m_bubble);
    const QImage picture(ChatLook::imageRoot() + QStringLiteral("/SessionView/play_main.png"));
    mark->setPicture(picture, true, true);
    m_playMark = mark;
}

void CSessionVideoItem::setImage(const QString& path)
{
    if (!m_bubble)
        return;
    m_imagePath = path;
    const QSize size = CSessionImageItem::shownSize(QImageReader(path).size());
    // Read before setPicture changes the hint: from 40 to a picture 150 high, the row grows by
    // 110.
    const int old = m_bubble->sizeHint().height();
    m_bubble->setPicture(path, size);
    const int delta = size.height() - old;
    if (m_view)
        applyRowGrowth(this, delta);
    else
        adjustSize();
    m_playMark->move((size.width() - m_playMark->width()) / 2, (size.height() - m_playMark->height()) / 2);
    m_playMark->raise();
}

QList<QWidget*> CSessionVideoItem::watchedParts() const
{
    return {m_bubble};
}
