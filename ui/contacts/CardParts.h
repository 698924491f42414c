#pragma once

#include "foundation/ModuleConfig.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

class CFrame;
class CHeadWidget;
class CPushButton;
class QColor;
class QHBoxLayout;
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
// The main colour of a picture's opaque pixels when it has see-through
// parts (a round avatar's corners), to fill what it leaves open; invalid
// for a picture without an alpha channel or without an opaque pixel.
QColor openPartsColour(const QImage& image);
// The wide "发消息" button under a card.
CPushButton* makeSendButton(QWidget* parent);
// A centred row of two buttons of one size, gap pixels apart, the
// confirming one first (as under the small settings windows).
QHBoxLayout* makeButtonPair(QWidget* parent, CPushButton*& first, const QString& firstText, CPushButton*& second,
                            const QString& secondText, QSize size, int gap);

// A card label's font (the kit's family at pixels, bold when asked) and,
// when valid, its colour, set through the style manager: the kit's labels
// carry a style sheet that a plain font or palette would not reach, and
// they measure where to cut a long text with the style manager's font.
void labelLook(QWidget* label, int pixels, bool bold, const QColor& colour);

// The server's table of the personal card's fields (which show, under which
// caption); empty without an account environment.
ModuleConfigInfo personalCardTable();
// Calls apply(field, item) for each entry of that table naming one of
// fields (keyed in lower case); returns the table.
template <class Field, class Apply>
ModuleConfigInfo applyPersonalCardTable(const QHash<QString, Field>& fields, Apply apply)
{
    const ModuleConfigInfo config = personalCardTable();
    for (const CModuleItem& item : config.personalCard) {
        const auto found = fields.constFind(QString::fromStdWString(item.key).toLower());
        if (found != fields.cend())
            apply(found.value(), item);
    }
    return config;
}

} // namespace CardParts
