#include "foundation/gui/ImageHelpers.h"
#include "foundation/ImageRead.h"
#include "foundation/gui/ImageCache.h"
#include "foundation/gui/ImageLoader.h"

#include "tests/foundation/gui/CircleMask.h"
#include "tests/support/ProcessMemory.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Left half red, right half blue, a green stripe in the middle column.
QImage landscapePicture()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(100, 0, 100, 100, Qt::blue);
    painter.fillRect(95, 0, 10, 100, Qt::green);
    painter.end();
    return image;
}

class ImageHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        maskPath = writeCircleMask(dir);
        ASSERT_FALSE(maskPath.isEmpty());
        CImageCache::instance().clear();
    }

    QTemporaryDir dir;
    QString maskPath;
};

TEST_F(ImageHelpersTest, MaskCutsCentreSquareOfLandscapePictureIntoCircle)
{
    CImageLoader loader;
    loader.setUseCache(false);
    QSize size;
    const QImage out = loader.maskImage(landscapePicture(), maskPath, size, false);
    EXPECT_EQ(out.size(), QSize(140, 140));
    EXPECT_EQ(size, QSize(140, 140));
    // Outside the circle nothing shows.
    EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(138, 138)), 0);
    // The centre is the picture's centre (the green stripe), fully opaque.
    const QRgb centre = out.pixel(70, 70);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_GT(qGreen(centre), 200);
    EXPECT_LT(qRed(centre), 60);
    // Left of the centre shows red, right shows blue.
    EXPECT_GT(qRed(out.pixel(30, 70)), 200);
    EXPECT_GT(qBlue(out.pixel(110, 70)), 200);
}

TEST_F(ImageHelpersTest, MaskScalesToRequestedSizeAndKeepSizeKeepsPictureSize)
{
    CImageLoader loader;
    loader.setUseCache(false);
    QSize size(40, 40);
    EXPECT_EQ(loader.maskImage(landscapePicture(), maskPath, size, false).size(), QSize(40, 40));

    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(Qt::yellow);
    EXPECT_EQ(loader.maskImageKeepSize(square, maskPath, false).size(), QSize(64, 64));
}

TEST_F(ImageHelpersTest, MissingMaskGivesThePictureBackGreyWhenAsked)
{
    CImageLoader loader;
    loader.setUseCache(false);
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QSize size;
    const QImage plain = loader.maskImage(red, dir.filePath("none.png"), size, false);
    EXPECT_EQ(plain, red);
    const QImage grey = loader.maskImage(red, dir.filePath("none.png"), size, true);
    EXPECT_EQ(grey.format(), QImage::Format_Indexed8);
    EXPECT_EQ(grey.pixelIndex(3, 3), 87);
    EXPECT_TRUE(size.isEmpty());
}

TEST_F(ImageHelpersTest, GreyConversionByFormat)
{
    QImage red32(4, 3, QImage::Format_ARGB32);
    red32.fill(qRgba(255, 0, 0, 10));
    const QImage grey = toGrayImage(red32, 1.0);
    ASSERT_EQ(grey.format(), QImage::Format_Indexed8);
    EXPECT_EQ(grey.pixelIndex(0, 0), 87); // (255 * 11) >> 5
    EXPECT_EQ(grey.color(87), qRgb(87, 87, 87));
    EXPECT_EQ(toGrayImage(red32, 0.5).color(87), qRgb(43, 43, 43));

    // 16-bit pictures stay 16-bit and become grey.
    QImage rgb16(2, 2, QImage::Format_RGB16);
    rgb16.fill(Qt::white);
    const QImage grey16 = toGrayImage(rgb16, 1.0);
    EXPECT_EQ(grey16.format(), QImage::Format_RGB16);
    EXPECT_EQ(qRed(grey16.pixel(1, 1)), qGreen(grey16.pixel(1, 1)));

    // Other formats are converted first, so every pixel is set.
    QImage rgb888(5, 5, QImage::Format_RGB888);
    rgb888.fill(Qt::green);
    const QImage grey888 = toGrayImage(rgb888, 1.0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(grey888.pixelIndex(x, y), (16 * 255) >> 5);
        }
    }

    // Indexed pictures keep their indexes.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorCount(256);
    indexed.setPixel(0, 0, 7);
    indexed.setPixel(1, 0, 200);
    const QImage greyIndexed = toGrayImage(indexed, 1.0);
    EXPECT_EQ(greyIndexed.pixelIndex(0, 0), 7);
    EXPECT_EQ(greyIndexed.pixelIndex(1, 0), 200);
}

TEST_F(ImageHelpersTest, ScaledToFitKeepsFittingSizes)
{
    EXPECT_EQ(scaledToFit(100, 50, 200, 200), QSize(100, 50));
    EXPECT_EQ(scaledToFit(800, 600, 400, 400), QSize(399, 299));
    EXPECT_EQ(scaledToFit(300, 900, 400, 300), QSize(99, 299));
    EXPECT_EQ(scaledToFit(0, 0, 10, 10), QSize(0, 0));
}

TEST_F(ImageHelpersTest, SaveScaledImageDecodesByContent)
{
    QImage big(800, 600, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    // A PNG named .dat: decoded by its content, not its name.
    const QString source = dir.filePath("picture.dat");
    ASSERT_TRUE(big.save(source, "PNG"));
    const QString target = dir.filePath("small.jpg");
    EXPECT_TRUE(saveScaledImage(source.toStdWString(), target.toStdWString(), 400, 400));
    EXPECT_EQ(QImage(target).size(), QSize(399, 299));

    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_FALSE(saveScaledImage(junk.fileName().toStdWString(), target.toStdWString(), 10, 10));

    // The loader behind it: a PNG named .jpg loads by its content.
    const QString misnamed = dir.filePath("photo.jpg");
    ASSERT_TRUE(QFile::copy(source, misnamed));
    QImage loaded;
    EXPECT_TRUE(loadImageFileW(&loaded, misnamed.toStdWString()));
    EXPECT_EQ(loaded.size(), QSize(800, 600));
    EXPECT_FALSE(loadImageFile(nullptr, misnamed));
    EXPECT_FALSE(loadImageFile(&loaded, junk.fileName()));
    EXPECT_FALSE(loadImageFile(&loaded, dir.filePath("missing.png")));
}

TEST_F(ImageHelpersTest, CacheServesCopiesAndLoaderFillsIt)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    const QString path = dir.filePath("avatar.png");
    ASSERT_TRUE(image.save(path));

    CImageCache& cache = CImageCache::instance();
    EXPECT_FALSE(cache.remove(path));
    EXPECT_FALSE(cache.insert(nullptr));

    CImageLoader cached;
    QImage loaded;
    ASSERT_TRUE(cached.loadImage(&loaded, path));
    EXPECT_TRUE(cache.contains(path));
    // The file may go; the cache still answers.
    QFile::remove(path);
    QImage again;
    EXPECT_TRUE(cached.loadImage(&again, path));
    EXPECT_EQ(again.pixel(1, 1), image.pixel(1, 1));

    CImageLoader uncached;
    uncached.setUseCache(false);
    QImage none;
    EXPECT_FALSE(uncached.loadImage(&none, path));
    EXPECT_FALSE(uncached.loadImage(nullptr, path));
    EXPECT_TRUE(cache.remove(path));
    EXPECT_FALSE(cache.contains(path));
}

// A file larger than any picture the program reads (a film or a disk image
// named .png, a link to a device that never ends) is refused by every
// whole-file reading of pictures, after no more than the limit is read:
// each read it whole before it found it was no picture.
TEST_F(ImageHelpersTest, AFileLargerThanAnyPictureIsNotReadWhole)
{
    const QString huge = dir.filePath("huge.png");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxPictureFileBytes + 1)); // sparse: no disk taken
    }
    QStringList paths{huge};
    const QString icon = dir.filePath("huge.ico");
    ASSERT_TRUE(QFile::link(huge, icon));
    paths << icon;
    if (QFile::exists(QStringLiteral("/dev/zero"))) {
        const QString endless = dir.filePath("endless.jpg");
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
        paths << endless;
    }
    CImageLoader loader;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const long before = velta_test::restartPeakKiB();
        EXPECT_TRUE(readPictureFileBytes(path).isEmpty());
        EXPECT_TRUE(readImageFile(path).isNull());
        EXPECT_TRUE(readIconPictures(path).isEmpty());
        QImage image;
        EXPECT_FALSE(loadImageFile(&image, path));
        EXPECT_FALSE(loader.loadImage(&image, path));
        EXPECT_FALSE(CImageCache::instance().contains(path));
        // A file that tells its size is not read at all; a device no
        // further than the limit, by each of the five readings in turn.
        const long grown = velta_test::peakKiB() - before;
        std::printf("%s: peak grew by %ld KiB\n", qPrintable(QFileInfo(path).fileName()), grown);
        EXPECT_LT(grown, (path == huge || path == icon ? 16 * 1024 : 2 * kMaxPictureFileBytes / 1024));
    }
}

TEST_F(ImageHelpersTest, LoaderGeometryHelpers)
{
    EXPECT_EQ(CImageLoader::coverSize(QSize(200, 100), 140), QSize(280, 140));
    EXPECT_EQ(CImageLoader::coverSize(QSize(100, 300), 140), QSize(140, 420));
    EXPECT_EQ(CImageLoader::coverSize(QSize(50, 50), 140), QSize(140, 140));
    EXPECT_EQ(CImageLoader::centreSquareRect(QSize(280, 140), 140), QRect(70, 0, 140, 140));
    EXPECT_EQ(CImageLoader::centreSquareRect(QSize(140, 420), 140), QRect(0, 140, 140, 140));
}

TEST_F(ImageHelpersTest, Bmp32WriterLaysOutBottomUpRows)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0)); // top left red
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255)); // bottom left blue
    image.setPixel(1, 1, qRgb(1, 2, 3));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeBmp32(image, buffer));
    const QByteArray bytes = buffer.data();
    ASSERT_EQ(bytes.size(), 54 + 16);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), 70u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 10), 54u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 14), 40u);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 32u);
    // First row written is the bottom one: blue in B, G, R order.
    EXPECT_EQ(static_cast<uchar>(bytes[54]), 255);
    EXPECT_EQ(static_cast<uchar>(bytes[56]), 0);
    // The top-left pixel comes third: red.
    EXPECT_EQ(static_cast<uchar>(bytes[54 + 8 + 2]), 255);
}

TEST_F(ImageHelpersTest, GrabScreenWritesBmpAndRemovesItWhenAPixmapIsWanted)
{
    const QString path = dir.filePath("screen.bmp");
    grabScreen(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(54);
    const QImage virtualScreen = grabVirtualScreen();
    const quint32 w = qFromLittleEndian<quint32>(header.constData() + 18);
    const quint32 h = qFromLittleEndian<quint32>(header.constData() + 22);
    EXPECT_EQ(int(w), virtualScreen.width());
    EXPECT_EQ(int(h), virtualScreen.height());
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 2), 54 + 4 * w * h);
    file.close();

    QPixmap pixmap;
    grabScreen(path, &pixmap);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(pixmap.size(), virtualScreen.size());
}

} // namespace
