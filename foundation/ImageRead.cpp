#include "foundation/ImageRead.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QtEndian>

#include <memory>
#include <mutex>

namespace {
namespace imageread {


// The pictures of the file read by its suffix's format alone (the first
// one, or all); none when that format does not read it.
QList<QImage> readBySuffix(const QString& path, bool all)
{
    QList<QImage> images;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty())
        return images;
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    do {
        QImage image = readWithinPictureLimit(reader);
        if (image.isNull())
            break;
        images.append(image);
    } while (all && reader.jumpToNextImage());
    return images;
}

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

bool isPng(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray::fromRawData(kPngSignature, 8));
}

// Whether the bytes start like an icon or cursor file's directory.
bool startsLikeIcon(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\0\0\1\0", 4)) || bytes.startsWith(QByteArray("\0\0\2\0", 4));
}

// The bytes read by the named format alone (any format when empty).
QImage readAs(const QByteArray& bytes, const QByteArray& format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Without a format, by the bytes, as any reader Qt has takes them.
    reader.setAutoDetectImageFormat(format.isEmpty());
    return readWithinPictureLimit(reader);
}

// The bytes of each picture of an icon or cursor file; none when the bytes
// are no such file or an entry lies outside them.
QList<QByteArray> iconEntries(const QByteArray& bytes)
{
    const auto word = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto dword = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    if (bytes.size() < 6 || !startsLikeIcon(bytes))
        return {};
    const int count = word(4);
    if (count == 0 || bytes.size() < 6 + 16 * count)
        return {};
    QList<QByteArray> pictures;
    for (int i = 0; i < count; ++i) {
        const int entry = 6 + 16 * i;
        const quint32 length = dword(entry + 8);
        const quint32 offset = dword(entry + 12);
        if (offset > quint32(bytes.size()) || length > quint32(bytes.size()) - offset)
            return {};
        pictures.append(bytes.mid(int(offset), int(length)));
    }
    return pictures;
}

// Whether every picture of an icon or cursor file is within
// kMaxPicturePixels by its own header (a PNG's, or a bitmap's, whose height
// counts its mask too): the file's directory says at most 256 pixels a side
// whatever its pictures hold. An entry without room for a header holds no
// picture a reader could decode.
bool iconPicturesFit(const QByteArray& bytes)
{
    if (!startsLikeIcon(bytes) || bytes.size() < 6)
        return true;
    const int count = qFromLittleEndian<quint16>(bytes.constData() + 4);
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const quint32 offset = qFromLittleEndian<quint32>(bytes.constData() + 6 + 16 * i + 12);
        if (bytes.size() < 24 || offset > quint32(bytes.size() - 24))
            continue;
        const QByteArray header = bytes.mid(int(offset), 24);
        const char* at = header.constData();
        const bool png = isPng(header);
        const qint64 width = png ? qint64(qFromBigEndian<quint32>(at + 16)) : qAbs(qint64(qFromLittleEndian<qint32>(at + 4)));
        const qint64 height = png ? qint64(qFromBigEndian<quint32>(at + 20)) : qAbs(qint64(qFromLittleEndian<qint32>(at + 8))) / 2;
        if (width * height > kMaxPicturePixels)
            return false;
    }
    return true;
}

// The pictures of an icon file whose pictures are all PNGs, each read as
// PNG (Qt's icon reader asks every plug-in which one reads a PNG inside).
// None when the bytes are no icon file or hold a picture of another kind.
QList<QImage> readPngIcon(const QByteArray& bytes)
{
    QList<QImage> images;
    for (const QByteArray& picture : iconEntries(bytes)) {
        if (!isPng(picture))
            return {};
        QImage image = readAs(picture, "png");
        if (image.isNull())
            return {};
        images.append(image);
    }
    return images;
}

// The format the bytes start like, by name; empty when none of these.
QByteArray sniffedFormat(const QByteArray& bytes)
{
    if (isPng(bytes))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    return QByteArray();
}

// The installed image plug-in whose keys name the format, as Qt would find
// it, loaded alone: which one it is, is read from each plug-in's metadata,
// which is read without loading the plug-in. Null when none names it. Looked
// up once per format; a loaded plug-in stays loaded.
QImageIOPlugin* formatPlugin(const QByteArray& format)
{
    static std::mutex mutex;
    static QHash<QByteArray, QImageIOPlugin*> known;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto seen = known.constFind(format);
    if (seen != known.cend())
        return seen.value();
    QImageIOPlugin* plugin = nullptr;
    const QString key = QString::fromLatin1(format);
    const QStringList folders = QCoreApplication::libraryPaths();
    for (auto folder = folders.cbegin(); !plugin && folder != folders.cend(); ++folder) {
        const QDir formats(*folder + QLatin1String("/imageformats"));
        for (const QString& name : formats.entryList(QDir::Files)) {
            QPluginLoader loader(formats.filePath(name));
            const QJsonObject meta = loader.metaData();
            if (meta.value(QLatin1String("IID")).toString() != QLatin1String(QImageIOHandlerFactoryInterface_iid)
                || !meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray().contains(key))
                continue;
            plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
            if (plugin)
                break;
        }
    }
    known.insert(format, plugin);
    return plugin;
}

} // namespace imageread
} // namespace

using namespace imageread;

PictureFit pictureReaderFit(QImageReader& reader)
{
    const QSize size = reader.size();
    if (!size.isValid())
        return PictureFit::NoSize;
    if (qint64(size.width()) * size.height() > kMaxPicturePixels)
        return PictureFit::TooLarge;
    // An icon file's size is that of its directory: its pictures say theirs.
    // (Qt names the format only when it was asked for by name.) The file is
    // looked at from its start, wherever the reader has got to.
    const QByteArray format = reader.format();
    QIODevice* device = reader.device();
    if (device && (format == "ico" || format == "cur" || format.isEmpty())) {
        if (device->isSequential())
            return format.isEmpty() ? PictureFit::Fits : PictureFit::NoSize;
        const qint64 at = device->pos();
        const bool fits = !device->seek(0) || !startsLikeIcon(device->peek(4))
            || iconPicturesFit(device->peek(device->size()));
        device->seek(at);
        if (!fits)
            return PictureFit::TooLarge;
    }
    return PictureFit::Fits;
}

QImage readWithinPictureLimit(QImageReader& reader)
{
    return pictureReaderFit(reader) == PictureFit::Fits ? reader.read() : QImage();
}

PictureFit pictureFileFit(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PictureFit::NoSize;
    // The format the first bytes name, asked for alone; then any reader.
    const QByteArray format = sniffedFormat(file.peek(16));
    if (!format.isEmpty()) {
        QImageReader reader(&file, format);
        reader.setAutoDetectImageFormat(false);
        const PictureFit fit = pictureReaderFit(reader);
        if (fit != PictureFit::NoSize)
            return fit;
        file.seek(0);
    }
    QImageReader reader(&file);
    return pictureReaderFit(reader);
}

QImage decodeImageData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    const QByteArray format = sniffedFormat(bytes);
    if (format == "ico") {
        const QList<QImage> images = readPngIcon(bytes);
        if (!images.isEmpty())
            return images.first();
    }
    if (!format.isEmpty()) {
        const QImage image = readAs(bytes, format);
        if (!image.isNull())
            return image;
    }
    return readAs(bytes, QByteArray());
}

QImage readImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    // First bytes that name their format are read as that format, whatever
    // the name says: pictures from the server are stored under a name of
    // their own (a PNG avatar as .jpg), and the suffix's decoder would fail
    // on them (complaining on the terminal) before the content was asked.
    const QByteArray format = sniffedFormat(file.peek(16));
    if (!format.isEmpty() && format != "ico") {
        QImageReader reader(&file, format);
        reader.setAutoDetectImageFormat(false);
        const QImage image = readWithinPictureLimit(reader);
        if (!image.isNull())
            return image;
    } else if (format.isEmpty() && QFileInfo(path).suffix().compare(QLatin1String("ico"), Qt::CaseInsensitive) != 0) {
        // Other content (a drawing, ...) by the format its suffix names.
        const QList<QImage> images = readBySuffix(path, false);
        if (!images.isEmpty())
            return images.first();
    }
    // An icon file, a damaged one, or no suffix.
    return decodeImageData(readPictureFileBytes(path));
}

QList<QImage> readIconPictures(const QString& path)
{
    const QByteArray bytes = readPictureFileBytes(path);
    if (bytes.isEmpty())
        return {};
    QList<QImage> images = readPngIcon(bytes);
    if (images.isEmpty())
        images = readBySuffix(path, true);
    if (images.isEmpty()) {
        const QImage image = decodeImageData(bytes);
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

QByteArray readPictureFileBytes(const QString& path)
{
    QByteArray bytes;
    bool tooLarge = false;
    if (readFileWithin(path, kMaxPictureFileBytes, bytes, &tooLarge))
        return bytes;
    if (tooLarge)
        writeErrorLogQ(QStringLiteral("图片过大"),
            QStringLiteral("%1 --- more than %2 bytes, not read").arg(path, QString::number(kMaxPictureFileBytes)));
    return QByteArray();
}

bool loadImageFile(QImage* image, const QString& path)
{
    if (!image) {
        return false;
    }
    *image = decodeImageData(readPictureFileBytes(path));
    return !image->isNull();
}

bool loadImageFileW(QImage* image, const std::wstring& path)
{
    return loadImageFile(image, QString::fromStdWString(path));
}


QByteArray encodeImageData(const QImage& image, const QByteArray& format, int quality)
{
    if (image.isNull() || format.isEmpty())
        return QByteArray();
    const QByteArray key = format.toLower();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageIOPlugin* plugin = formatPlugin(key);
    if (plugin && (plugin->capabilities(&buffer, key) & QImageIOPlugin::CanWrite)) {
        const std::unique_ptr<QImageIOHandler> writer(plugin->create(&buffer, key));
        if (writer && writer->supportsOption(QImageIOHandler::Quality))
            writer->setOption(QImageIOHandler::Quality, quality);
        if (writer && writer->write(image))
            return bytes;
        return QByteArray();
    }
    QImageWriter writer(&buffer, key);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}
