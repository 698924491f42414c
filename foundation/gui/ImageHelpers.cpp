/*
 * Turns pictures grey, scales them into new files and captures the screen. A capture runs as a
 * chain: the monitors are painted onto one canvas, which goes to the clipboard, then as a bitmap
 * into a file, and from there into a pixmap if the caller wants one. The screen, clipboard and
 * pixmap parts need a running QGuiApplication.
 */
#include "foundation/gui/ImageHelpers.h"

#include "foundation/gui/WindowHelpers.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QtEndian>
#include <algorithm>

namespace {

int greyIndex(QRgb pixel)
{
    // The weights add up to 32, so the shift by 5 divides by their sum: white stays 255, and pure
    // red gives 2805 >> 5 = 87.
    return (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) >> 5;
}

} // namespace

QImage toGrayImage(const QImage& source, double factor)
{
    if (source.isNull()) {
        return QImage();
    }
    const int w = source.width();
    const int h = source.height();

    if (source.format() == QImage::Format_RGB16) {
        // The copy detaches at the first setPixel(), so the source is untouched. This branch
        // returns RGB16, the others Indexed8.
        QImage result = source;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int grey = int(greyIndex(source.pixel(x, y)) * factor) & 0xff;
                result.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
        return result;
    }

    QImage result(w, h, QImage::Format_Indexed8);
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i) {
        // The factor lives in the palette, so it is worked out 256 times rather than per pixel:
        // index 200 at 0.5 shows as 100. The mask keeps the low byte, so 200 at 1.5 shows as 44.
        const int grey = int(i * factor) & 0xff;
        palette[i] = qRgb(grey, grey, grey);
    }
    result.setColorTable(palette);

    if (source.format() == QImage::Format_Indexed8) {
        // The source's own palette is not consulted: its indexes are taken as greys.
        for (int y = 0; y < h; ++y) {
            // One byte per pixel is copied row by row, which leaves any padding at the row ends
            // out of it.
            std::copy_n(source.constScanLine(y), w, result.scanLine(y));
        }
        return result;
    }
    QImage wide = source;
    // The loop below reads rows as 32-bit QRgb values, so other layouts are converted first. Alpha
    // is ignored, and premultiplied colours are used as stored, which makes translucent pixels
    // darker.
    if (wide.format() != QImage::Format_RGB32 && wide.format() != QImage::Format_ARGB32
        && wide.format() != QImage::Format_ARGB32_Premultiplied) {
        wide = wide.convertToFormat(QImage::Format_ARGB32);
    }
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(wide.constScanLine(y));
        uchar* out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            out[x] = static_cast<uchar>(greyIndex(in[x]));
        }
    }
    return result;
}

QSize scaledToFit(int w, int h, int maxW, int maxH)
{
    // A size that already fits is kept, as fitSize does.
    return fitSize(w, h, maxW, maxH);
}

QPixmap readPixmapFile(const QString& path)
{
    return QPixmap::fromImage(readImageFile(path));
}

QIcon readIconFile(const QString& path)
{
    QIcon icon;
    // QIcon holds all the pictures added and picks among them by the size asked for.
    for (const QImage& image : readIconPictures(path))
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

bool saveScaledImage(const std::wstring& source, const std::wstring& target, int maxW, int maxH)
{
    QImage image;
    if (!loadImageFileW(&image, source)) {
        return false;
    }
    const QString targetPath = QString::fromStdWString(target);
    const QSize size = scaledToFit(image.width(), image.height(), maxW, maxH);
    // The size already comes from scaledToFit(), so it is applied exactly.
    const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray format = QFileInfo(targetPath).suffix().toLatin1();
    // The target's suffix names the format, "png" for "a.png"; 60 is the quality on a scale of 0
    // to 100.
    return scaled.save(targetPath, format.isEmpty() ? nullptr : format.constData(), 60);
}

QImage grabVirtualScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return QImage();
    }
    const QRect virtualArea = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage canvas(virtualArea.size(), QImage::Format_ARGB32);
    // Gaps between monitors of unequal size, and monitors whose grab fails, stay black.
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    for (QScreen* screen : screens) {
        const QRect area = screen->geometry();
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) {
            // The virtual area can start at negative coordinates. With its origin at -1920, a
            // monitor there lands at 0 and the one at 0 lands at 1920. Drawing into the logical
            // size scales down a high-density grab.
            painter.drawPixmap(QRect(area.topLeft() - virtualArea.topLeft(), area.size()), shot);
        }
    }
    painter.end();
    return canvas;
}

bool writeBmp32(const QImage& source, QIODevice& device)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const quint32 w = static_cast<quint32>(image.width());
    const quint32 h = static_cast<quint32>(image.height());
    const quint32 pixelBytes = w * h * 4;

    // 14 bytes of file header and 40 of picture header; fields not set below stay zero, which
    // includes "no compression".
    QByteArray header(54, '\0');
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, header.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    // The whole file's size: a 2 by 2 picture has 16 pixel bytes and gives 70.
    put32(2, 54 + pixelBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height declares the rows bottom-up, so the loop below has to run from the last
    // row to the first.
    put32(22, h);
    put16(26, 1);
    put16(28, 32);
    if (device.write(header) != header.size()) {
        return false;
    }
    // Bottom-up rows of blue, green, red and one spare byte per pixel.
    QByteArray row(static_cast<int>(w * 4), '\0');
    // Four bytes per pixel already fill rows to a multiple of four, so no padding is written.
    for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (quint32 x = 0; x < w; ++x) {
            row[int(x * 4)] = static_cast<char>(qBlue(in[x]));
            row[int(x * 4 + 1)] = static_cast<char>(qGreen(in[x]));
            row[int(x * 4 + 2)] = static_cast<char>(qRed(in[x]));
            row[int(x * 4 + 3)] = static_cast<char>(qAlpha(in[x]));
        }
        if (device.write(row) != row.size()) {
            return false;
        }
    }
    return true;
}

void grabScreen(const QString& filePath, QPixmap* pixmap)
{
    if (QFile::exists(filePath)) {
        // Removed first, so that a failed grab does not leave an older picture under this name.
        QFile::remove(filePath);
    }
    const QImage shot = grabVirtualScreen();
    if (shot.isNull()) {
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Done before the file is written, so the clipboard has the picture even if writing fails.
        clipboard->setImage(shot);
    }
    {
        // The scope closes the file, and so flushes it, before load() reads it back.
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeBmp32(shot, file)) {
            return;
        }
    }
    if (pixmap) {
        pixmap->load(filePath);
        // With a pixmap the file is only a go-between; without one the file is the result and
        // stays.
        QFile::remove(filePath);
    }
}
