/*
 * Draws the frame of one chat message in a single paintEvent, with no child widget for each border
 * piece. loadSkin fetches the direction's colour and eight pictures, applyBorder turns the picture
 * sizes into layout margins, and pieceRect places each piece from those margins and the present
 * size. The margins must therefore be refreshed whenever the pieces or m_framed change. A picture
 * message takes the other path: setPicture drops the frame and the picture covers the whole
 * widget.
 */
#include "ui/chat/Bubble.h"

#include "foundation/gui/ImageHelpers.h"
#include "ui/chat/ChatLook.h"
#include "ui/kit/BubbleImages.h"
#include "ui/kit/SkinManager.h"

#include <QBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Every row of a conversation has a bubble: decode each picture set once.
const CBubbleImages& imagesFor(const QString& dir)
{
    static QHash<QString, CBubbleImages> cache;
    auto it = cache.find(dir);
    // A set goes into the cache whatever load() achieved, so a directory without pictures is not
    // tried again. Entries are never dropped, and a file changed under the same directory is not
    // noticed.
    if (it == cache.end()) {
        CBubbleImages images;
        images.load(dir);
        it = cache.insert(dir, images);
    }
    return it.value();
}

} // namespace

QString bubbleDirectionName(int direction)
{
    if (direction == BubbleLeft)
        return QStringLiteral("left");
    if (direction == BubbleRight)
        return QStringLiteral("right");
    return QString();
}

QString CBubble::pieceDir(int direction)
{
    return ChatLook::imageRoot() + QStringLiteral("/SessionView/bubble/") + bubbleDirectionName(direction) +
        QLatin1Char('/');
}

CBubble::CBubble(int direction, QWidget* parent)
    : CHBoxLayout(parent)
{
    setObjectName(QStringLiteral("bubble"));
    m_contentLayout = new CHBoxLayout(this);
    m_contentLayout->setObjectName(QStringLiteral("bubbleContent"));
    addWidget(m_contentLayout, 1);
    m_contentLayout->adjustSize();
    // m_direction starts as BubbleNone, so a bubble made with BubbleNone skips the load here and
    // starts without pieces or colour.
    if (direction != m_direction) {
        m_direction = direction;
        loadSkin();
    }
}

const QImage& CBubble::piecePicture(CBubbleImages::Piece which) const
{
    return m_pieces.at(static_cast<size_t>(which));
}

void CBubble::applyBorder()
{
    if (!m_framed) {
        boxLayout()->setContentsMargins(0, 0, 0, 0);
        return;
    }
    using P = CBubbleImages;
    // The widest of the three pieces sets the margin, so none reaches into the content cell's
    // columns: widths of 12, 18 and 12 give a left margin of 18. Top and bottom follow the centre
    // pieces alone.
    const int left = qMax(piecePicture(P::LeftTop).width(),
                          qMax(piecePicture(P::LeftCenter).width(), piecePicture(P::LeftBottom).width()));
    const int right = qMax(piecePicture(P::RightTop).width(),
                           qMax(piecePicture(P::RightCenter).width(), piecePicture(P::RightBottom).width()));
    boxLayout()->setContentsMargins(left, piecePicture(P::CenterTop).height(), right,
                                    piecePicture(P::CenterBottom).height());
    updateGeometry();
}

QSize CBubble::minimumSizeHint() const
{
    // The side columns are as tall as their two corners at least; the
    // content's own minimum (with the border) still holds when it is taller.
    QSize hint = CHBoxLayout::minimumSizeHint();
    if (m_framed) {
        using P = CBubbleImages;
        // With left corners 20 and 14 high the hint is at least 34. At a height of 28 the left
        // centre piece would get 28 - 20 - 14 = -6 rows, and the corners would overlap.
        hint.setHeight(qMax(hint.height(),
                            qMax(piecePicture(P::LeftTop).height() + piecePicture(P::LeftBottom).height(),
                                 piecePicture(P::RightTop).height() + piecePicture(P::RightBottom).height())));
    }
    return hint;
}

QRect CBubble::pieceRect(CBubbleImages::Piece which) const
{
    if (!m_framed)
        return QRect();
    using P = CBubbleImages;
    const QSize size = piecePicture(which).size();
    const int w = width();
    const int h = height();
    const QMargins border = boxLayout()->contentsMargins();
    // The top and bottom centre pieces span exactly the content's columns: a width of 200 with
    // margins of 18 and 12 leaves 170.
    const int centreWidth = w - border.left() - border.right();
    switch (which) {
    case P::LeftTop:
        return QRect(0, 0, size.width(), size.height());
    case P::LeftCenter:
        // Left pieces start at x = 0 and right pieces end at the right edge, each at its own
        // width, so a piece narrower than the margin leaves its gap on the content side. The
        // centre piece takes the rows between its two corners.
        return QRect(0, piecePicture(P::LeftTop).height(), size.width(),
                     h - piecePicture(P::LeftTop).height() - piecePicture(P::LeftBottom).height());
    case P::LeftBottom:
        return QRect(0, h - size.height(), size.width(), size.height());
    case P::CenterTop:
        return QRect(border.left(), 0, centreWidth, size.height());
    case P::CenterBottom:
        return QRect(border.left(), h - size.height(), centreWidth, size.height());
    case P::RightTop:
        return QRect(w - size.width(), 0, size.width(), size.height());
    case P::RightCenter:
        return QRect(w - size.width(), piecePicture(P::RightTop).height(), size.width(),
                     h - piecePicture(P::RightTop).height() - piecePicture(P::RightBottom).height());
    case P::RightBottom:
        return QRect(w - size.width(), h - size.height(), size.width(), size.height());
    }
    return QRect();
}

void CBubble::loadSkin()
{
    const QString dir = pieceDir(m_direction);
    // Without a skin manager the colour stays as it was, while the pictures still load from the
    // built-in image root.
    if (CSkinManager::instance())
        m_color = ChatLook::publicColor(QStringLiteral("SessionBubbleColor_") + bubbleDirectionName(m_direction));
    const CBubbleImages& images = imagesFor(dir);
    // QImage shares its pixels until written to, so these copies are cheap and a later setColor
    // leaves the cached originals alone. They also replace tinted pieces, so a colour given to
    // setColor must be given again after a skin load.
    for (size_t i = 0; i < m_pieces.size(); ++i)
        m_pieces[i] = images.piece(static_cast<CBubbleImages::Piece>(i));
    applyBorder();
    update();
}

void CBubble::setColor(const QColor& color)
{
    m_color = color;
    for (QImage& piece : m_pieces) {
        QImage tinted = piece.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (tinted.isNull())
            continue;
        QPainter painter(&tinted);
        // SourceIn keeps each pixel's alpha and replaces its colour, so the rounded, soft edges
        // survive: a half-transparent edge pixel becomes the new opaque colour at half strength.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        piece = tinted;
    }
    update();
}

void CBubble::setContentWidget(QWidget* widget)
{
    m_contentLayout->addWidget(widget, 0);
    m_contentWidget = widget;
}

void CBubble::setPicture(const QString& path, const QSize& size)
{
    // A received picture: one that says it is larger than any decoded here
    // (readImageFile) leaves the bubble coloured.
    m_picture = readPixmapFile(path);
    // The aspect ratio is ignored, so the caller has to pass a size in the picture's own
    // proportions to avoid distortion.
    if (!m_picture.isNull() && m_picture.size() != size)
        m_picture = m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The picture is the whole bubble: no coloured frame around it.
    m_framed = false;
    // Nothing sets m_framed back to true, so the margins stay at zero even when loadSkin runs
    // later.
    applyBorder();
    setFixedSize(size);
    update();
}

void CBubble::mousePressEvent(QMouseEvent* event)
{
    // Sent on the press, not the release, and for every mouse button; receivers check which one it
    // was. QWidget's handler then ignores the event, so the parent row sees it as well.
    emit clicked(event->button());
    QWidget::mousePressEvent(event);
}

void CBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull()) {
        // A picture bubble gets its round corners from this clip and returns before any fill or
        // border piece is drawn.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        painter.drawPixmap(rect(), m_picture);
        return;
    }
    if (m_color.isValid() && m_contentLayout) {
        // The content cell in the bubble's colour; the pieces draw the edges
        // (a picture that did not load leaves the whole bubble coloured).
        const QRect cell = m_contentLayout->geometry();
        // The fill starts where the side centre picture ends, not at the content cell. With a left
        // centre piece 10 wide and a margin of 18, columns 10 to 17 would otherwise stay
        // unpainted.
        const int left = pieceRect(CBubbleImages::LeftCenter).width();
        const int right = pieceRect(CBubbleImages::RightCenter).width();
        const QRect fill(left, cell.top(), width() - left - right, cell.height());
        painter.fillRect(fill.united(cell), m_color);
    }
    // The border pieces over it, each stretched over its place.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const QImage& piece = m_pieces[i];
        const QRect place = pieceRect(static_cast<CBubbleImages::Piece>(i));
        if (!piece.isNull() && !place.isEmpty())
            painter.drawImage(place, piece);
    }
}
