#pragma once

#include <QImage>
#include <QString>
#include <array>

// The eight pieces of a chat bubble, loaded from one directory.
class CBubbleImages
{
public:
    enum Piece { LeftTop, LeftCenter, LeftBottom, CenterTop, CenterBottom, RightTop, RightCenter, RightBottom };

    // `dir` ends in "/"; a missing piece stays a null image.
    void load(const QString& dir);
    const QImage& piece(Piece which) const { return m_pieces.at(static_cast<size_t>(which)); }
    static QString fileName(Piece which);

private:
    std::array<QImage, 8> m_pieces;
};
