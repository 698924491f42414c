// Runs with QT_SCALE_FACTOR=1.25, a high-DPI screen: window corners are
// capped and frames get no shadow.
#include "KitTestEnvironment.h"

#include "ui/kit/Frame.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(HighDpi, BorderRoundIsCappedAtFive)
{
    // Guards the test's premise: without a scale above 1 the cap would not be under test.
    ASSERT_GT(qApp->devicePixelRatio(), 1.0);
    QTemporaryDir dir;
    // Writes a small skin file named after its value, so the two skins do not overwrite each
    // other. 8 is cut to 5, while 2 is below the cap and stays.
    const auto skinWith = [&](int round) {
        QFile file(dir.filePath(QString("skin%1.ini").arg(round)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("[public]\nWinBorderRound = %1;\n").arg(round).toUtf8());
        file.close();
        return file.fileName();
    };
    CSkinManager eight(skinWith(8));
    EXPECT_EQ(eight.winBorderRound(), 5);
    CSkinManager two(skinWith(2));
    EXPECT_EQ(two.winBorderRound(), 2);
}

TEST(HighDpi, FramesGetNoShadow)
{
    CFrame frame;
    frame.resize(400, 300);
    auto* inner = new QWidget(&frame);
    frame.initShadow(inner);
    // An unchanged size shows that no room was added around the frame for a shadow.
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_FALSE(frame.shadow().isShown());
    EXPECT_EQ(inner->graphicsEffect(), nullptr);
}

} // namespace
