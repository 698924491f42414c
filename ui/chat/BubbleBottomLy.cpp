/*
 * Lays a text label over a stretched background picture, between two columns of bubble border
 * pieces. The constructor builds the columns and then calls loadSkin, which gives the strip its
 * height, the label its font and the pieces their pictures.
 */
#include "ui/chat/BubbleBottomLy.h"

#include "ui/chat/Bubble.h"
#include "ui/chat/BubblePiece.h"
#include "ui/chat/ChatLook.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QLabel>
#include <QPainter>

CBubbleBottomLy::CBubbleBottomLy(int direction, QWidget* parent)
    : CHBoxLayout(parent)
    , m_direction(direction)
{
    auto* left = new CVBoxLayout(this);
    // Each name serves twice: loadSkin reads it back from objectName() to build the picture's file
    // name and to tell a corner from a side.
    for (const char* name : {"left_center", "left_bottom"}) {
        auto* p = new CBubblePiece(QLatin1String(name), left);
        m_pieces.append(p);
        left->addWidget(p, 0, Qt::AlignLeft);
    }
    addWidget(left, 0);
    m_label = new QLabel;
    // Plain text, so an address containing markup characters shows them as they are.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setContentsMargins(6, 0, 6, 0);
    addWidget(m_label, 1);
    auto* right = new CVBoxLayout(this);
    for (const char* name : {"right_center", "right_bottom"}) {
        auto* p = new CBubblePiece(QLatin1String(name), right);
        m_pieces.append(p);
        right->addWidget(p, 0, Qt::AlignRight);
    }
    addWidget(right, 0);
    loadSkin();
}

void CBubbleBottomLy::loadSkin()
{
    // Without a skin manager there is no background, so paintEvent draws nothing and the height is
    // not fixed.
    if (!CSkinManager::instance())
        return;
    m_background = QImage(ChatLook::imageRoot() + QStringLiteral("/public/map_text_bg.png"));
    if (!m_background.isNull())
        setFixedHeight(m_background.height());
    ChatLook::setFont(m_label, 12, QColor(0xff, 0xff, 0xff));
    const QString dir = CBubble::pieceDir(m_direction);
    for (CBubblePiece* p : m_pieces) {
        // A corner such as left_bottom keeps both its sizes; left_center keeps only its width and
        // may stretch in height.
        const bool bottom = p->objectName().endsWith(QLatin1String("bottom"));
        p->setPicture(QImage(dir + p->objectName() + QStringLiteral(".png")), true, bottom);
        // The strip lies over the picture: only the corners' shape is wanted,
        // not the bubble's colour.
        p->setVisible(false);
    }
}

void CBubbleBottomLy::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_background);
}
