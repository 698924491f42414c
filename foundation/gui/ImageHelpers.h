#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <string>

#include "foundation/ImageRead.h"

class QIcon;
class QIODevice;
class QPixmap;

// Reads as readImageFile, as a pixmap.
QPixmap readPixmapFile(const QString& path);
// An icon of every picture in the file (an .ico holds several sizes), read as
// above; the PNG pictures inside an .ico are read as PNG.
QIcon readIconFile(const QString& path);

// A grey copy: an 8-bit indexed picture whose palette entry i is the grey
// int(i * factor), with index (11R + 16G + 5B) >> 5. A 16-bit RGB picture
// stays 16-bit with every pixel grey; other formats are converted first, so
// every pixel of the result is set.
QImage toGrayImage(const QImage& image, double factor);
// Fits w x h into maxW x maxH keeping the aspect ratio; a size that already
// fits is kept.
QSize scaledToFit(int w, int h, int maxW, int maxH);
// Decodes the source by content, scales it into the bound and saves it with
// quality 60 in the format the target's suffix names.
bool saveScaledImage(const std::wstring& source, const std::wstring& target, int maxW, int maxH);
// Captures every screen, placed as they sit on the virtual desktop, puts the
// picture on the clipboard and writes it as a 32-bit bottom-up BMP. With a
// pixmap the file is read into it and removed again.
void grabScreen(const QString& filePath, QPixmap* pixmap = nullptr);
// The picture of every screen composed at the virtual desktop's geometry.
QImage grabVirtualScreen();
// Writes a 32-bit uncompressed bottom-up BMP (54-byte headers).
bool writeBmp32(const QImage& image, QIODevice& device);
