/*
 * Maps each bubble piece to its image file and reads all eight from a directory.
 */
#include "ui/kit/BubbleImages.h"

#include "foundation/gui/ImageHelpers.h"

#include <QStringList>

QString CBubbleImages::fileName(Piece which)
{
    static const QStringList names{QStringLiteral("left_top.png"),      QStringLiteral("left_center.png"),
                                   QStringLiteral("left_bottom.png"),   QStringLiteral("center_top.png"),
                                   QStringLiteral("center_bottom.png"), QStringLiteral("right_top.png"),
                                   QStringLiteral("right_center.png"),  QStringLiteral("right_bottom.png")};
    // The list follows the order of Piece: CenterTop is 3 and gives "center_top.png". A new piece
    // needs the same place in both, and room in m_pieces.
    return names.at(static_cast<int>(which));
}

void CBubbleImages::load(const QString& dir)
{
    if (dir.isEmpty()) {
        return;
    }
    for (int i = 0; i < static_cast<int>(m_pieces.size()); ++i) {
        m_pieces[static_cast<size_t>(i)] = readImageFile(dir + fileName(static_cast<Piece>(i)));
    }
}
