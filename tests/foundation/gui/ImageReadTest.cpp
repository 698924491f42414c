// Pictures read by the format their suffix or their first bytes name: no
// image-format plug-in is loaded to ask which one reads a PNG (Qt loads them
// all for that question, and their codec libraries with them), and a
// misnamed file is still read by its content. A test program of its own, so
// that no other test has loaded a plug-in before.
#include "foundation/ImageRead.h"
#include "foundation/gui/ImageHelpers.h"
#include "foundation/gui/ImageLoader.h"
#include "foundation/gui/PngFileReader.h"
#include "tests/support/IconFile.h"
#include "tests/support/LoadedImagePlugins.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ImageReadTest, ReadsByTheFormatTheSuffixOrTheFirstBytesName)
{
    // The program's own pictures (writing one would load every plug-in:
    // Qt's writer asks them all too).
    const QString png = QStringLiteral(VELTA_SOURCE_DIR "/resources/skin/SessionView/bubble/left/left_top.png");
    const QString ico = QStringLiteral(VELTA_SOURCE_DIR "/resources/skin/public/logo_desk.ico");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString misnamed = dir.filePath(QStringLiteral("b.jpg"));
    const QString bare = dir.filePath(QStringLiteral("c"));
    ASSERT_TRUE(QFile::copy(png, misnamed) && QFile::copy(png, bare));

    const QImage read = readImageFile(png);
    EXPECT_EQ(read.size(), QSize(10, 10));
    EXPECT_EQ(readPixmapFile(png).size(), QSize(10, 10));
    EXPECT_TRUE(readImageFile(dir.filePath(QStringLiteral("missing.png"))).isNull());
    // Misnamed or without a suffix: read by the format the first bytes name.
    EXPECT_EQ(readImageFile(misnamed), read);
    EXPECT_EQ(readImageFile(bare), read);
    QImage loaded;
    EXPECT_TRUE(loadImageFile(&loaded, misnamed));
    EXPECT_EQ(loaded, read);
    for (const bool cached : {false, true}) {
        CImageLoader loader;
        loader.setUseCache(cached);
        loaded = QImage();
        EXPECT_TRUE(loader.loadImage(&loaded, bare)) << cached;
        EXPECT_EQ(loaded, read) << cached;
    }
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(decodeImageData(file.readAll()), read);

    // The program's icon file: all six sizes, its PNG pictures read as PNG.
    const QIcon icon = readIconFile(ico);
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                                         QSize(64, 64), QSize(128, 128)}));
    EXPECT_EQ(readImageFile(ico).size(), QSize(16, 16));
    EXPECT_TRUE(readIconFile(dir.filePath(QStringLiteral("missing.ico"))).isNull());
    // Not even the reader the misnamed file's suffix names: a PNG avatar
    // stored as .jpg never reaches the JPEG decoder (which complains on the
    // terminal at every login before the content is asked).
    EXPECT_TRUE(loadedFormatPlugins().isEmpty())
        << "reading the pictures loaded image plug-ins: " << loadedFormatPlugins().join(' ').toStdString();
}

// A JPEG written by the JPEG plug-in alone, as the group pictures are: Qt's
// writer would load every plug-in before it (GIF and icon among Qt's own).
TEST(ImageReadTest, WritesAJpegWithItsOwnPlugInAlone)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0xd0));
    for (const QByteArray& format : {QByteArray("jpeg"), QByteArray("JPG")}) {
        const QByteArray bytes = encodeImageData(picture, format, 60);
        ASSERT_TRUE(bytes.startsWith("\xff\xd8\xff")) << format.toStdString();
        const QImage read = decodeImageData(bytes);
        ASSERT_EQ(read.size(), picture.size()) << format.toStdString();
        const QColor middle = read.pixelColor(20, 15);
        EXPECT_NEAR(middle.blue(), 0xd0, 8) << format.toStdString();
        EXPECT_NEAR(middle.red(), 0x20, 8) << format.toStdString();
    }
    // A lower quality writes fewer bytes: the quality reaches the writer.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 5 + y * 91) % 256));
    EXPECT_LT(encodeImageData(noise, "jpeg", 20).size(), encodeImageData(noise, "jpeg", 95).size());
    EXPECT_TRUE(encodeImageData(QImage(), "jpeg").isEmpty());
    EXPECT_TRUE(loadedFormatPlugins().filter(QStringLiteral("jpeg")) == loadedFormatPlugins())
        << "writing a JPEG loaded image plug-ins: " << loadedFormatPlugins().join(' ').toStdString();
}

// Qt's own reading of a PNG file named by its path (pictures, icons, style
// sheets) with the program's PNG reader in place: still no plug-in loaded.
TEST(ImageReadTest, QtReadsPngFilesWithoutAskingThePlugIns)
{
    readPngFilesByName();
    const QString png = QStringLiteral(VELTA_SOURCE_DIR "/resources/skin/SessionView/bubble/left/left_top.png");
    const QImage read = readImageFile(png);
    ASSERT_EQ(read.size(), QSize(10, 10));
    EXPECT_EQ(QImage(png), read);
    EXPECT_EQ(QPixmap(png).toImage(), QPixmap::fromImage(read).toImage());
    EXPECT_EQ(QIcon(png).availableSizes(), QList<QSize>({QSize(10, 10)}));
    QImageReader reader(png);
    EXPECT_EQ(reader.size(), QSize(10, 10));
    EXPECT_EQ(reader.format(), "png");
    reader.setScaledSize(QSize(5, 5));
    EXPECT_EQ(reader.read().size(), QSize(5, 5));

    // A style sheet's pictures: an image and a border image, drawn.
    const QString tick = QStringLiteral(VELTA_SOURCE_DIR "/resources/skin/public/checkbox_ticked.png");
    for (const QString& sheet : {QStringLiteral("QToolButton{border:none;image:url(%1);}"),
             QStringLiteral("QToolButton{border:none;border-image:url(%1);}")}) {
        QToolButton plain;
        plain.setStyleSheet(QStringLiteral("QToolButton{border:none;}"));
        QToolButton styled;
        styled.setStyleSheet(sheet.arg(tick));
        for (QToolButton* button : {&plain, &styled})
            button->resize(20, 20);
        EXPECT_NE(styled.grab().toImage(), plain.grab().toImage()) << sheet.toStdString();
    }
    EXPECT_TRUE(loadedFormatPlugins().filter(QStringLiteral("jpeg")) == loadedFormatPlugins())
        << "Qt's reading of a PNG file loaded image plug-ins: " << loadedFormatPlugins().join(' ').toStdString();

    // Bytes without a name or a format are offered to every plug-in: the
    // checks above would have seen them.
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QImage::fromData(file.readAll()), read);
    EXPECT_GT(loadedFormatPlugins().size(), 1);
    // A format no plug-in names is left to Qt's own writer.
    EXPECT_EQ(decodeImageData(encodeImageData(read, "png")), read);
    EXPECT_TRUE(encodeImageData(read, "no-such-format").isEmpty());
}

// Pictures that say they are larger than the decoder takes are refused from
// their header, before any memory is filled: a few bytes can declare a
// picture of gigabytes (a drawing's size, a compressed PNG's rows), and
// avatars and group heads come from other people. Last in this program: the
// drawing asks the plug-ins.
TEST(ImageReadTest, PicturesLargerThanTheLimitAreRefusedUnread)
{
    const QSize over(9000, 8000);
    ASSERT_GT(qint64(over.width()) * over.height(), kMaxPicturePixels);
    // A one-bit picture of that size is only a few megabytes decoded: without
    // the limit each case below reads it.
    QImage mono(over, QImage::Format_Mono);
    mono.fill(0);
    QBuffer pngBuffer;
    ASSERT_TRUE(pngBuffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(mono.save(&pngBuffer, "png"));
    const QByteArray png = pngBuffer.data();
    // An icon file whose one picture is that PNG.
    const QByteArray ico = iconFileHolding(png);
    // A drawing of a few bytes: no format the first bytes name, read by the
    // reader that takes it.
    const QByteArray svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'/>")
                               .arg(over.width())
                               .arg(over.height())
                               .toLatin1();
    // Text pictures whose first line declares the size, and no pixels.
    const QByteArray xpm = QStringLiteral("/* XPM */\nstatic const char* p[] = {\n\"%1 %2 1 1\",\n\". c #000000\",\n};\n")
                               .arg(over.width())
                               .arg(over.height())
                               .toLatin1();
    const QByteArray ppm = QStringLiteral("P6\n%1 %2\n255\n").arg(over.width()).arg(over.height()).toLatin1();
    const struct {
        const char* name;
        QByteArray bytes;
        const char* suffix;
    } cases[] = {
        {"png", png, "png"},
        {"png misnamed", png, "jpg"},
        {"icon", ico, "ico"},
        {"drawing", svg, "svg"},
        {"drawing without a suffix", svg, ""},
        {"pixmap text", xpm, "xpm"},
        {"pixmap text without a suffix", xpm, ""},
        {"portable pixmap", ppm, "ppm"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeImageData(c.bytes).isNull());
        const QString path = dir.filePath(QStringLiteral("picture") + (*c.suffix ? QStringLiteral(".") : QString())
            + QLatin1String(c.suffix));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        file.close();
        EXPECT_TRUE(readImageFile(path).isNull());
        QImage loaded;
        EXPECT_FALSE(loadImageFile(&loaded, path));
        EXPECT_TRUE(readIconPictures(path).isEmpty());
        EXPECT_EQ(pictureFileFit(path), PictureFit::TooLarge);
    }

    // At the limit a picture is read, and an icon file of bitmaps (Qt's
    // icon reader, after the look at its pictures' headers).
    const struct {
        QImage picture;
        const char* format;
    } within[] = {
        {QImage(QSize(int(kMaxPicturePixels / 4096), 4096), QImage::Format_Mono), "png"},
        {QImage(QSize(32, 32), QImage::Format_ARGB32), "ico"},
        {QImage(QSize(24, 16), QImage::Format_RGB32), "xpm"},
        {QImage(QSize(24, 16), QImage::Format_RGB32), "ppm"},
    };
    for (auto w : within) {
        SCOPED_TRACE(w.format);
        w.picture.fill(1);
        const QString path = dir.filePath(QStringLiteral("within.") + QLatin1String(w.format));
        ASSERT_TRUE(w.picture.save(path, w.format));
        EXPECT_EQ(decodeImageData(fileBytes(path)).size(), w.picture.size());
        EXPECT_EQ(readImageFile(path).size(), w.picture.size());
        EXPECT_EQ(pictureFileFit(path), PictureFit::Fits);
    }
}

// A reader that cannot tell a picture's size without decoding it is never
// asked to decode, whatever size the picture turns out to have: a few bytes
// of a run-length or container format can hold any size. Nor is anything
// that no reader takes. After the test above: it adds a plug-in folder.
TEST(ImageReadTest, PicturesWhoseReaderCannotTellTheirSizeAreNotRead)
{
    QCoreApplication::addLibraryPath(QStringLiteral(SIZELESS_PLUGIN_FOLDER));
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("sizeless"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* suffix;
    } cases[] = {
        {"larger than the limit", "SIZELESS 9000 8000", "sizeless"},
        {"small", "SIZELESS 16 16", "sizeless"},
        {"small, without a suffix", "SIZELESS 16 16", ""},
        {"no picture", "hello", "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture") + (*c.suffix ? QStringLiteral(".") : QString())
            + QLatin1String(c.suffix));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        file.close();
        EXPECT_EQ(pictureFileFit(path), PictureFit::NoSize);
        EXPECT_TRUE(decodeImageData(c.bytes).isNull());
        EXPECT_TRUE(readImageFile(path).isNull());
        QImage loaded;
        EXPECT_FALSE(loadImageFile(&loaded, path));
        EXPECT_TRUE(readIconPictures(path).isEmpty());
        QImageReader reader(path);
        EXPECT_EQ(pictureReaderFit(reader), PictureFit::NoSize);
        EXPECT_TRUE(readWithinPictureLimit(reader).isNull());
    }
    // The stand-in reader does read them when asked without the limit.
    QBuffer small;
    small.setData("SIZELESS 16 16");
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    QImageReader direct(&small, "sizeless");
    EXPECT_EQ(direct.read().size(), QSize(16, 16));
    EXPECT_EQ(pictureFileFit(dir.filePath(QStringLiteral("missing.png"))), PictureFit::NoSize);
}
