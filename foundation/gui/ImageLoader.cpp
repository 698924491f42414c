/*
 * Decodes pictures and cuts them to the shape of a mask. With the cache on, a load asks the shared
 * cache first and on a miss decodes the file's bytes, then stores those bytes for the next load.
 * Masking fetches its mask by the same route, so the one switch governs both.
 */
#include "foundation/gui/ImageLoader.h"

#include "foundation/ImageRead.h"
#include "foundation/gui/ImageCache.h"
#include "foundation/gui/ImageHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

bool CImageLoader::loadImage(QImage* image, const QString& path) const
{
    if (!image) {
        return false;
    }
    if (m_useCache && CImageCache::instance().loadImage(image, path)) {
        return true;
    }
    return loadFromFile(image, path);
}

bool CImageLoader::loadFromFile(QImage* image, const QString& path) const
{
    if (!image) {
        return false;
    }
    // A failed read here leaves a null picture in *image, while the cached route below leaves the
    // caller's picture untouched.
    if (!m_useCache) {
        *image = readImageFile(path);
        return !image->isNull();
    }
    const QByteArray bytes = readPictureFileBytes(path);
    QImage decoded = decodeImageData(bytes);
    if (decoded.isNull()) {
        return false;
    }
    *image = decoded;
    if (m_useCache) {
        CImageCacheEntry entry;
        entry.path = path;
        entry.bytes = bytes;
        entry.length = bytes.size();
        entry.lastModified = QFileInfo(path).lastModified();
        CImageCache::instance().insert(&entry);
    }
    return true;
}

QSize CImageLoader::coverSize(const QSize& size, int side)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0) {
        return QSize(side, side);
    }
    // The shorter side becomes `side`, the longer rounds down: 100 x 200 with side 50 gives 50 x
    // 100, and 100 x 101 gives 50 x 50.
    if (h > w) {
        return QSize(side, side * h / w);
    }
    if (w > h) {
        return QSize(side * w / h, side);
    }
    return QSize(side, side);
}

QRect CImageLoader::centreSquareRect(const QSize& size, int side)
{
    if (size.height() > size.width()) {
        return QRect(0, (size.height() - side) / 2, side, side);
    }
    if (size.width() > size.height()) {
        return QRect((size.width() - side) / 2, 0, side, side);
    }
    return QRect(0, 0, side, side);
}

QImage CImageLoader::maskImage(const QImage& source, const QString& maskPath, QSize& size, bool grey) const
{
    if (source.isNull()) {
        return QImage();
    }
    const QImage image = grey ? toGrayImage(source, 1.0) : source;
    QImage mask;
    // On this early return `size` stays unchanged and the picture is not scaled to it.
    if (!loadImage(&mask, maskPath) || mask.isNull()) {
        return image;
    }

    QImage canvas(mask.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // A new QImage holds uninitialised pixels; Source mode overwrites them, where SourceOver would
    // blend transparency in and change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(canvas.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, mask);
    // What follows shows only where the mask is transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOut);
    const int side = mask.height();
    const QSize cover = coverSize(image.size(), side);
    if (cover.width() == cover.height()) {
        painter.drawImage(0, 0, image.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        // For a 200 x 100 picture and a mask 40 high, the cover is 80 x 40 and the square is cut
        // from x = 20.
        const QImage scaled = image.scaled(cover, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter.drawImage(0, 0, scaled.copy(centreSquareRect(cover, side)));
    }
    painter.end();

    if (size.isEmpty()) {
        size = mask.size();
        return canvas;
    }
    return canvas.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CImageLoader::maskImageKeepSize(const QImage& image, const QString& maskPath, bool grey) const
{
    // A local copy, because maskImage takes the size by reference and may write to it.
    QSize size = image.size();
    return maskImage(image, maskPath, size, grey);
}

QImage CImageLoader::loadMaskedImage(const QString& path, const QString& maskPath, QSize size, bool grey) const
{
    QImage image;
    if (!loadImage(&image, path)) {
        return QImage();
    }
    return maskImage(image, maskPath, size, grey);
}
