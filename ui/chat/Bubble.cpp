#include "ui/chat/Bubble.h"

#include "ui/chat/BubblePiece.h"
#include "ui/chat/ChatLook.h"
#include "ui/kit/BubbleImages.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QBoxLayout>
#include <QVBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

struct PieceLook {
    const char* name;
    CBubbleImages::Piece piece;
    bool fixWidth;
    bool fixHeight;
};

const PieceLook kPieces[] = {
    {"left_top", CBubbleImages::LeftTop, true, true},
    {"left_center", CBubbleImages::LeftCenter, true, false},
    {"left_bottom", CBubbleImages::LeftBottom, true, true},
    {"center_top", CBubbleImages::CenterTop, false, true},
    {"center_bottom", CBubbleImages::CenterBottom, false, true},
    {"right_top", CBubbleImages::RightTop, true, true},
    {"right_center", CBubbleImages::RightCenter, true, false},
    {"right_bottom", CBubbleImages::RightBottom, true, true},
};

// Every row of a conversation has a bubble: decode each picture set once.
const CBubbleImages& imagesFor(const QString& dir)
{
    static QHash<QString, CBubbleImages> cache;
    auto it = cache.find(dir);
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
    // The three columns are plain layouts, not widgets: every row of a
    // conversation has a bubble, and each widget of a row is polished under
    // the window's style sheets when the row goes into its view.
    auto makeColumn = [this](const QStringList& names, int stretchIndex, Qt::Alignment align) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < names.size(); ++i) {
            if (i == stretchIndex) {
                m_contentLayout = new CHBoxLayout(this);
                m_contentLayout->setObjectName(QStringLiteral("bubbleContent"));
                column->addWidget(m_contentLayout, 1);
                m_contentLayout->adjustSize();
            }
            auto* p = new CBubblePiece(names.at(i), this);
            m_pieces.append(p);
            column->addWidget(p, names.at(i).endsWith(QLatin1String("center")) ? 1 : 0, align);
        }
        return column;
    };
    addLayout(makeColumn({QStringLiteral("left_top"), QStringLiteral("left_center"), QStringLiteral("left_bottom")},
                         -1, Qt::AlignLeft),
              0);
    addLayout(makeColumn({QStringLiteral("center_top"), QStringLiteral("center_bottom")}, 1, Qt::Alignment()), 1);
    addLayout(makeColumn({QStringLiteral("right_top"), QStringLiteral("right_center"), QStringLiteral("right_bottom")},
                         -1, Qt::AlignRight),
              0);
    if (direction != m_direction) {
        m_direction = direction;
        loadSkin();
    }
}

CBubblePiece* CBubble::piece(const QString& name) const
{
    for (CBubblePiece* p : m_pieces)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

void CBubble::loadSkin()
{
    const QString dir = pieceDir(m_direction);
    if (CSkinManager::instance())
        m_color = ChatLook::publicColor(QStringLiteral("SessionBubbleColor_") + bubbleDirectionName(m_direction));
    const CBubbleImages& images = imagesFor(dir);
    for (const PieceLook& look : kPieces) {
        if (CBubblePiece* p = piece(QLatin1String(look.name)))
            p->setPicture(images.piece(look.piece), look.fixWidth, look.fixHeight);
    }
    update();
}

void CBubble::setColor(const QColor& color)
{
    m_color = color;
    for (CBubblePiece* p : m_pieces) {
        QImage tinted = p->picture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (tinted.isNull())
            continue;
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        p->setPicture(tinted, false, false);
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
    m_picture = QPixmap(path);
    if (!m_picture.isNull() && m_picture.size() != size)
        m_picture = m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The picture is the whole bubble: no coloured frame around it.
    for (CBubblePiece* p : m_pieces)
        p->setVisible(false);
    setFixedSize(size);
    update();
}

void CBubble::mousePressEvent(QMouseEvent* event)
{
    emit clicked(event->button());
    QWidget::mousePressEvent(event);
}

void CBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        painter.drawPixmap(rect(), m_picture);
        return;
    }
    if (!m_color.isValid() || !m_contentLayout)
        return;
    // The content cell in the bubble's colour; the pieces draw the edges.
    QRect cell = m_contentLayout->geometry();
    cell.moveTopLeft(m_contentLayout->parentWidget()->mapTo(this, cell.topLeft()));
    const CBubblePiece* left = piece(QStringLiteral("left_center"));
    const CBubblePiece* right = piece(QStringLiteral("right_center"));
    QRect fill(left ? left->width() : 0, cell.top(), width() - (left ? left->width() : 0) - (right ? right->width() : 0),
               cell.height());
    painter.fillRect(fill.united(cell), m_color);
}
