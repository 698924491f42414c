#pragma once

// Reading and writing pictures in the core (Qt Gui, no display needed).

#include <QImage>
#include <QList>
#include <QString>
#include <string>

class QImageReader;

// The most pixels a picture may have to be decoded (256 MiB at four bytes a
// pixel; a 50-megapixel photo fits). A few bytes can declare a picture of
// gigabytes (a drawing's size, a PNG's compressed rows) and avatars and
// group heads come from other people: a larger one is refused from its
// header, before any memory is filled, as a picture that does not read.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

// The most bytes a picture file may hold to be read whole: a picture at the
// pixel limit stored unpacked at four bytes a pixel, and room for its
// header. A larger file (a video or a disk image named .png, a link to a
// device that never ends) is no picture the program reads: it is refused
// unread, as a picture that does not read.
constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 4 + 1024 * 1024;

// The bytes of a picture file, read whole; empty when it does not open or
// holds more than kMaxPictureFileBytes (logged), of which no more than one
// byte past the limit is read.
QByteArray readPictureFileBytes(const QString& path);

// How a picture stands against kMaxPicturePixels, told from its header
// without decoding it.
enum class PictureFit {
    Fits,     // its header tells a size within the limit
    TooLarge, // its header says it has more pixels
    NoSize,   // no reader takes it, or its reader cannot tell its size
};

// The verdict on the reader's next picture. A reader that cannot tell the
// size without decoding (some plug-ins cannot: run-length and container
// formats, whose few bytes may hold any size) gives NoSize. An icon file is
// judged by each picture's own header.
PictureFit pictureReaderFit(QImageReader& reader);

// The verdict on a picture file, by its content whatever its suffix.
PictureFit pictureFileFit(const QString& path);

// The reader's next picture; a null image unless its header tells a size
// within kMaxPicturePixels (above): nothing else is ever decoded. Every
// reading below goes through it.
QImage readWithinPictureLimit(QImageReader& reader);

// Reads a picture file in the format its first bytes name (as
// decodeImageData), or else the one its suffix names, without asking which
// reader takes it: to answer that, Qt loads every installed image plug-in
// (with their codec libraries) before it tries its own PNG reader. A PNG
// named .jpg is read as PNG; the JPEG decoder is never asked. Only a file
// that does not read so is then offered to any reader by its content. A
// null image when nothing reads it.
QImage readImageFile(const QString& path);

// Every picture in the file (an .ico holds several sizes): by the format its
// suffix names first (its callers read the skin's own logos), then by its
// content; the PNG pictures inside an .ico are read as PNG.
QList<QImage> readIconPictures(const QString& path);

// Decodes picture bytes by their content: the format their first bytes name
// (PNG, JPEG, GIF, BMP, WebP, an icon file) is asked for by name; only bytes
// that none of these starts like are offered to every reader Qt has. A null
// image when nothing reads them.
QImage decodeImageData(const QByteArray& bytes);

// Decodes a picture file by its content, whatever its suffix says (a PNG
// named .jpg loads), as decodeImageData. False for a null out image, a file
// that cannot be read, or bytes no decoder takes.
bool loadImageFile(QImage* image, const QString& path);
bool loadImageFileW(QImage* image, const std::wstring& path);


// Encodes the picture in the named format ("jpeg", "jpg", "gif"...) with the
// writer of the one image plug-in whose keys name it (quality -1: the
// writer's default). Qt's own writer (QImage::save, QImageWriter) loads
// every installed image plug-in in turn to ask whether it writes the format,
// even a named one, and their codec libraries with them. A format that no
// plug-in names (Qt's built-in PNG and BMP writers) is written by Qt's
// writer. Empty bytes when the picture is null or nothing writes it.
QByteArray encodeImageData(const QImage& image, const QByteArray& format, int quality = -1);
