// Playing a GIF asks the GIF reader alone: on a desktop with more
// image-format plug-ins installed (here a stand-in first on the plug-in path,
// as QT_PLUGIN_PATH puts them), none of them is loaded to ask whether it
// reads GIFs, nor its codec libraries with it. A program of its own, started
// with that path.
#include "SpinnerGif.h"
#include "tests/support/LoadedImagePlugins.h"
#include "ui/kit/GifControl.h"

#include <QMovie>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

TEST(GifPlugins, APlayedGifLoadsTheGifReaderAlone)
{
    ASSERT_TRUE(qEnvironmentVariable("QT_PLUGIN_PATH").contains(QLatin1String("sizeless-plugins")));
    const auto standIn = [] { return loadedFormatPlugins().filter(QStringLiteral("sizeless")); };
    ASSERT_TRUE(standIn().isEmpty());
    QTemporaryDir folder;
    const QString file = writeSpinner(folder);
    ASSERT_FALSE(file.isEmpty());

    QWidget window;
    auto* gif = new CGifControl(&window);
    gif->setFileName(file);
    window.show();
    ASSERT_EQ(gif->movie()->state(), QMovie::Running);
    EXPECT_EQ(gif->movie()->format(), "gif");
    EXPECT_EQ(gif->movie()->frameCount(), 2);
    EXPECT_FALSE(gif->movie()->currentImage().isNull());
    EXPECT_TRUE(standIn().isEmpty()) << "image plug-ins loaded: " << loadedFormatPlugins().join(' ').toStdString();
}
