#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Loads pictures, optionally through the shared byte cache, and shapes them
// through a mask picture (avatars come out round), grey when asked.
class CImageLoader
{
public:
    void setUseCache(bool use) { m_useCache = use; }
    bool useCache() const { return m_useCache; }

    bool loadImage(QImage* image, const QString& path) const;
    bool loadFromFile(QImage* image, const QString& path) const;
    // The picture drawn where the mask is transparent, covering the mask
    // (centre square of a non-square picture). An empty `size` is set to the
    // mask's size; otherwise the result is scaled to it. A mask that cannot
    // be loaded gives the (possibly grey) picture back.
    QImage maskImage(const QImage& image, const QString& maskPath, QSize& size, bool grey) const;
    QImage maskImageKeepSize(const QImage& image, const QString& maskPath, bool grey) const;
    QImage loadMaskedImage(const QString& path, const QString& maskPath, QSize size, bool grey) const;

    // The size that covers a side x side square keeping the aspect ratio.
    static QSize coverSize(const QSize& size, int side);
    // A side x side square centred on the longer dimension of `size`.
    static QRect centreSquareRect(const QSize& size, int side);

private:
    bool m_useCache = true;
};
