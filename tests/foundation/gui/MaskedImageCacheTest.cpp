/*
 * Checks that a cache of masked pictures gives the same result as masking without it, keeps
 * separate entries for requests that differ, and drops entries to stay within a byte budget. The
 * cache is reached through static functions, so its entries and budget outlive a single test and
 * the fixture resets both before each one. The tests then count entries and compare pictures with
 * those of a loader whose own cache is off.
 */
#include "foundation/gui/ImageLoader.h"
#include "foundation/gui/MaskedImageCache.h"

#include "tests/foundation/gui/CircleMask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MaskedImageCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_maskPath = writeCircleMask(m_dir);
        ASSERT_FALSE(m_maskPath.isEmpty());
        // Entries of an earlier test would upset the exact counts. The budget is reset too,
        // because one test lowers it to 62,400 bytes, too little for the five entries another test
        // needs.
        CMaskedImageCache::clear();
        CMaskedImageCache::setMaxBytes(16 * 1024 * 1024);
    }

    static QImage picture(QColor colour)
    {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    // The reference result: the loader masks afresh, so a wrong picture in the cache cannot hide
    // behind itself.
    QImage uncached(const QImage& image, QSize size, bool grey) const
    {
        CImageLoader loader;
        loader.setUseCache(false);
        return loader.maskImage(image, m_maskPath, size, grey);
    }

    QTemporaryDir m_dir;
    QString m_maskPath;
};

TEST_F(MaskedImageCacheTest, FreshCopyOfTheSameFileHitsAndGivesTheUncachedResult)
{
    const QString path = m_dir.filePath("head.png");
    ASSERT_TRUE(picture(Qt::red).save(path));
    const QImage first = CMaskedImageCache::masked(QImage(path), m_maskPath, QSize(40, 40), false);
    const QImage again = CMaskedImageCache::masked(QImage(path), m_maskPath, QSize(40, 40), false);
    EXPECT_EQ(CMaskedImageCache::count(), 1);
    // Equal cache keys mean both images share the same pixel data, so the second call was served
    // from the cache. The file is loaded anew for each call, so the hit cannot depend on the
    // source being the same QImage object.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_EQ(first, uncached(QImage(path), QSize(40, 40), false));
}

// Each of these differs in one part of what the mask makes, and must never
// be served another's picture.
TEST_F(MaskedImageCacheTest, PictureSizeGreyAndMaskEachMakeTheirOwnEntry)
{
    const QImage red = picture(Qt::red);
    QImage redWithOneDot = red.copy();
    redWithOneDot.setPixelColor(30, 30, Qt::blue);
    // Fully transparent, so this mask cuts nothing away: pixel (2, 2) stays red here but is cut by
    // the circle mask.
    QImage otherMask(140, 140, QImage::Format_ARGB32);
    otherMask.fill(Qt::transparent);
    const QString otherMaskPath = m_dir.filePath("other.png");
    ASSERT_TRUE(otherMask.save(otherMaskPath));

    const QImage base = CMaskedImageCache::masked(red, m_maskPath, QSize(40, 40), false);
    const QImage dot = CMaskedImageCache::masked(redWithOneDot, m_maskPath, QSize(40, 40), false);
    const QImage bigger = CMaskedImageCache::masked(red, m_maskPath, QSize(50, 50), false);
    const QImage grey = CMaskedImageCache::masked(red, m_maskPath, QSize(40, 40), true);
    const QImage unmasked = CMaskedImageCache::masked(red, otherMaskPath, QSize(40, 40), false);
    EXPECT_EQ(CMaskedImageCache::count(), 5);
    EXPECT_EQ(dot, uncached(redWithOneDot, QSize(40, 40), false));
    EXPECT_NE(dot, base);
    EXPECT_EQ(bigger.size(), QSize(50, 50));
    EXPECT_EQ(grey, uncached(red, QSize(40, 40), true));
    EXPECT_EQ(unmasked.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(base.pixelColor(2, 2).alpha(), 0) << "cut away where the mask is opaque";
    EXPECT_EQ(base.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(CMaskedImageCache::maskedKeepSize(red, m_maskPath, false).size(), red.size());
}

TEST_F(MaskedImageCacheTest, StaysWithinItsByteBudget)
{
    // Each entry holds a 60x60 picture and a 40x40 result: 20,800 bytes.
    CMaskedImageCache::setMaxBytes(3 * 20800);
    // Ten different reds, from 0 to 180 in steps of 20, so no call can hit an earlier entry.
    for (int i = 0; i < 10; ++i) {
        CMaskedImageCache::masked(picture(QColor(i * 20, 0, 0)), m_maskPath, QSize(40, 40), false);
    }
    EXPECT_EQ(CMaskedImageCache::count(), 3);
    EXPECT_TRUE(CMaskedImageCache::masked(QImage(), m_maskPath, QSize(40, 40), false).isNull());
}

} // namespace
