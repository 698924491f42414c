#pragma once

#include <QString>

class CFrame;
class CHeadWidget;
class CPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the user and group cards are both made of.
namespace CardParts {

// The card's column with the frame's title bar registered but hidden (the
// card is dragged by it without showing it).
QVBoxLayout* startColumn(CFrame* card);
// The large avatar at the top of a card: a picture of size x size that
// does not look clickable.
CHeadWidget* makeAvatar(QWidget* parent, int size);
// The wide "发消息" button under a card.
CPushButton* makeSendButton(QWidget* parent);

} // namespace CardParts
