#pragma once

#include "ui/kit/BubbleImages.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Skin.h"

#include <QColor>
#include <QPixmap>

#include <array>

// Bubble directions: received messages on the left, the current user's on
// the right.
enum BubbleDirection : int {
    BubbleLeft = 0,
    BubbleRight = 1,
    BubbleNone = 2,
};

// "left", "right", or "" for any other direction.
QString bubbleDirectionName(int direction);

// The frame of a chat message: eight border pieces around a content cell,
// coloured from the skin by direction. The bubble draws the pieces itself
// (corners at their size, sides stretched one way): every row of a
// conversation has a bubble, and a widget per piece would be made, polished
// under the window's style sheets and laid out for each row.
class CBubble : public CHBoxLayout, public CSkin
{
    Q_OBJECT

public:
    explicit CBubble(int direction, QWidget* parent = nullptr);

    void loadSkin() override;
    int direction() const { return m_direction; }
    CHBoxLayout* contentLayout() const { return m_contentLayout; }
    QWidget* contentWidget() const { return m_contentWidget; }
    // Puts a widget into the content cell.
    void setContentWidget(QWidget* widget);
    QColor color() const { return m_color; }
    // Another fill (the white file card): the border pieces take it too.
    void setColor(const QColor& color);
    // The picture filling the bubble at a fixed size (picture messages); a
    // transparent picture shows the row's background through it.
    void setPicture(const QString& path, const QSize& size);
    const QPixmap& picture() const { return m_picture; }
    // The picture directory of a direction: root + "/SessionView/bubble/<dir>/".
    static QString pieceDir(int direction);
    // A border piece's picture (null when the direction has none), and where
    // it is drawn at the bubble's present size (empty while a picture fills
    // the bubble).
    const QImage& piecePicture(CBubbleImages::Piece which) const;
    QRect pieceRect(CBubbleImages::Piece which) const;
    QSize minimumSizeHint() const override;

signals:
    void clicked(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The border's widths: the content cell starts after them.
    void applyBorder();

    CHBoxLayout* m_contentLayout = nullptr;
    QWidget* m_contentWidget = nullptr;
    int m_direction = BubbleNone;
    QColor m_color;
    QPixmap m_picture;
    std::array<QImage, 8> m_pieces;
    bool m_framed = true;
};
