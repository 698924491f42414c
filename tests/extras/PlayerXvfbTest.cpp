// The player on the real engine (Qt Multimedia over GStreamer) under a
// virtual X display, with a clip made at test time by gst-launch-1.0.
#include "extras/windows/IMediaBackend.h"
#include "extras/windows/QtMediaBackend.h"
#include "extras/windows/VideoPlayer.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/support/ScreenPicture.h"

#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/WaitLimit.h"

TEST(PlayerOnGStreamer, PlaysAClipToItsEnd)
{
    const QString gst = QStandardPaths::findExecutable("gst-launch-1.0");
    ASSERT_FALSE(gst.isEmpty()) << "gst-launch-1.0 is missing (gstreamer1.0-tools)";
    registerQtMediaBackend(); // as the media plug-in does
    const struct {
        const char* name;
        const char* frames; // buffers and frame rate of the clip
    } clips[] = {
        {"moving", "num-buffers=75 ! video/x-raw,width=320,height=240,framerate=25/1"},
        // Its only frame comes before the first second is over: the first
        // picture is asked for after the last frame was shown.
        {"still", "num-buffers=1 ! video/x-raw,width=320,height=240,framerate=1/3"},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString clip = dir.filePath("clip.ogv");
        QProcess make;
        make.start(gst, QString("-q videotestsrc %1 ! theoraenc ! oggmux ! filesink location=%2")
                            .arg(QLatin1String(c.frames), clip)
                            .split(' '));
        ASSERT_TRUE(make.waitForFinished(velta_test::waitLimitMs(60000)));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

        CVideoPlayer player;
        player.setProperty("AutoGetStartImage", true);
        player.resize(640, 520);
        player.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&player, velta_test::waitLimitMs(10000)));
        player.play(clip);

        // Generous limits: the machine may be busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.playerState() == CAVPlayer::Playing; }, velta_test::waitLimitMs(30000)))
            << "state " << player.playerState();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.elapsedLabel()->text() != "00:00"; }, velta_test::waitLimitMs(30000)))
            << "state " << player.playerState() << " position " << player.backend()->position();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.backend()->duration() >= 2500; }, velta_test::waitLimitMs(10000)))
            << "duration " << player.backend()->duration();
        EXPECT_LE(player.backend()->duration(), 3500);
        EXPECT_EQ(player.currentFile(), clip);

        // The screen as a person sees it, once the display shows a frame of
        // the clip (its colour bars) where the video goes.
        QWidget* video = player.backend()->videoWidget();
        const QRect frame(video->mapToGlobal(QPoint(0, 0)), video->size());
        EXPECT_TRUE(waitForScreen(frame, [](const QImage& pixels) {
            for (int y = 0; y < pixels.height(); y += 4) {
                for (int x = 0; x < pixels.width(); x += 4) {
                    const QColor colour = pixels.pixelColor(x, y);
                    if (colour.hsvSaturation() > 150 && colour.value() > 100)
                        return true;
                }
            }
            return false;
        })) << "no frame on the display";
        const QRect area = player.frameGeometry();
        const QImage shot = screenPixels(area);
        QDir out(QStringLiteral(VELTA_BINARY_DIR));
        out.mkpath("gallery");
        shot.save(out.filePath(QStringLiteral("gallery/extras_player_playing_%1.png").arg(QLatin1String(c.name))));

        ASSERT_TRUE(QTest::qWaitFor([&] { return player.playerState() == CAVPlayer::Stopped; }, velta_test::waitLimitMs(30000)))
            << "state " << player.playerState() << " position " << player.backend()->position();
        EXPECT_FALSE(player.overlay()->isHidden());
        // The first picture is a frame of the clip, the one shown after its first second.
        EXPECT_EQ(player.firstPicture().size(), QSize(320, 240));
    }
}
