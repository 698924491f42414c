// Pictures read by the format their suffix names: no image-format plug-in is
// loaded to ask which one reads a PNG (Qt loads them all for that question,
// and their codec libraries with them), and a misnamed file is still read by
// its content. A test program of its own, so that no other test has loaded a
// plug-in before.
#include "foundation/gui/ImageHelpers.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The image-format plug-ins this process has loaded, by file name.
QStringList loadedFormatPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int at = line.indexOf("/imageformats/");
        if (at >= 0)
            names << QString::fromLocal8Bit(line.mid(at + 14));
    }
    names.removeDuplicates();
    return names;
}

} // namespace

TEST(ImageReadTest, ReadsByTheSuffixFormatAloneAndByContentOnlyWhenThatFails)
{
    // The program's own pictures (writing one would load every plug-in:
    // Qt's writer asks them all too).
    const QString png = QStringLiteral(VELTA_SOURCE_DIR "/resources/skin/SessionView/bubble/left/left_top.png");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString misnamed = dir.filePath(QStringLiteral("b.jpg"));
    const QString bare = dir.filePath(QStringLiteral("c"));
    ASSERT_TRUE(QFile::copy(png, misnamed) && QFile::copy(png, bare));

    const QImage read = readImageFile(png);
    EXPECT_EQ(read.size(), QSize(10, 10));
    EXPECT_EQ(readPixmapFile(png).size(), QSize(10, 10));
    EXPECT_TRUE(readImageFile(dir.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_EQ(loadedFormatPlugins(), QStringList()) << "reading a PNG loaded image plug-ins";

    // Misnamed or without a suffix: read by content.
    EXPECT_EQ(readImageFile(misnamed), read);
    EXPECT_EQ(readImageFile(bare), read);
    // Which asks every plug-in, as Qt's own reading of a file always does:
    // the check above would have seen them.
    EXPECT_GT(loadedFormatPlugins().size(), 1);
    EXPECT_EQ(QImage(png), read);

    // The program's icon file: all six sizes. (Its pictures are PNGs, which
    // Qt's icon reader reads by asking every plug-in.)
    const QIcon icon = readIconFile(QStringLiteral(VELTA_SOURCE_DIR "/resources/skin/public/logo_desk.ico"));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                                         QSize(64, 64), QSize(128, 128)}));
    EXPECT_TRUE(readIconFile(dir.filePath(QStringLiteral("missing.ico"))).isNull());
}
