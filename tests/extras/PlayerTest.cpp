// The media player with a fake engine: states, click timing, the control
// bar, time texts, mute, and the video message's download reports.
#include "extras/windows/AVSlider.h"
#include "extras/windows/VideoPlayer.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/extras/support/FakeMediaBackend.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/HeldBoxBreaker.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/RoundProgressBar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/WaitLimit.h"

namespace {

// The player with its engine at hand.
struct Player
{
    // Keeps a plain pointer to the engine before ownership moves into the player, so engine may be
    // used only while window lives. The events are processed so that the window has its layout
    // before middle() reads the size of the play area.
    Player()
    {
        auto owned = std::make_unique<FakeMediaBackend>();
        engine = owned.get();
        window = std::make_unique<CVideoPlayer>(std::move(owned));
        window->resize(640, 480);
        window->show();
        QApplication::processEvents();
    }
    // Worked out anew at each call, so it follows the current size of the play area. The point
    // lies 60 pixels above the centre, in the coordinates of the play area.
    QPoint middle() const { return window->playArea()->rect().center() - QPoint(0, 60); }
    void click() { QTest::mouseClick(window->playArea(), Qt::LeftButton, Qt::NoModifier, middle()); }
    // The press and release come first, as in a real double click, so the player already has a
    // single click under way when the double click arrives and has to drop it.
    void doubleClick()
    {
        QTest::mousePress(window->playArea(), Qt::LeftButton, Qt::NoModifier, middle());
        QTest::mouseRelease(window->playArea(), Qt::LeftButton, Qt::NoModifier, middle());
        QTest::mouseDClick(window->playArea(), Qt::LeftButton, Qt::NoModifier, middle());
    }

    FakeMediaBackend* engine;
    std::unique_ptr<CVideoPlayer> window;
};

} // namespace

TEST(PlayerTime, TextsWrapNotAfterAnHour)
{
    // Parts of a second are cut off, so 999 ms is still 00:00. The hour appears from 3600000 ms on
    // and is not padded: 3725000 ms is 3600 + 120 + 5 seconds, giving 1:02:05. A negative time is
    // shown as zero.
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00"}, {999, "00:00"}, {61000, "01:01"}, {3599999, "59:59"}, {3600000, "1:00:00"},
        {3725000, "1:02:05"}, {36000000, "10:00:00"}, {-5, "00:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(CAVPlayer::timeText(ms), text) << ms;
}

TEST(Player, StatesShapeTheOverlay)
{
    Player p;
    CVideoPlayer& w = *p.window;
    EXPECT_EQ(w.playerState(), CAVPlayer::Paused);
    struct Case
    {
        CAVPlayer::PlayerState state;
        bool overlay, areaEnabled, ring, bigPlay, status;
    };
    const Case cases[] = {
        {CAVPlayer::Downloading, true, false, true, true, false},
        {CAVPlayer::Ready, true, true, false, true, false},
        {CAVPlayer::Playing, false, true, false, true, false},
        {CAVPlayer::Paused, true, true, false, true, false},
        {CAVPlayer::Stopped, true, true, false, true, false},
        {CAVPlayer::Invalid, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        // One player goes through all the states in turn, so a row also checks that widgets of the
        // row before are put away: the ring of Downloading must be gone at Ready, and the big play
        // button of Stopped at Invalid.
        w.setPlayerState(c.state);
        EXPECT_EQ(w.overlay()->isVisible(), c.overlay) << c.state;
        EXPECT_EQ(w.playArea()->isEnabled(), c.areaEnabled) << c.state;
        // isHidden() reads the widget's own flag, whereas isVisible() is also false when a parent
        // is hidden. That is why the Playing row can expect the big play button to be kept
        // although the overlay is not visible.
        EXPECT_EQ(!w.downloadRing()->isHidden(), c.ring) << c.state;
        EXPECT_EQ(!w.bigPlayButton()->isHidden(), c.bigPlay) << c.state;
        EXPECT_EQ(!w.statusLabel()->isHidden(), c.status) << c.state;
    }
    EXPECT_EQ(w.statusLabel()->text(), "视频文件已过期或无效");
    saveGallery(&w, "extras_player_invalid.png");
}

TEST(Player, PlayingTheCurrentFileAgainDoesNotReloadIt)
{
    Player p;
    p.window->play("/v/a.mp4");
    // Compares the first two calls alone, so further calls to the engine after the start do not
    // matter here.
    EXPECT_EQ(p.engine->calls.mid(0, 2), QStringList({"stop", "play:/v/a.mp4"}));
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Playing);
    p.engine->calls.clear();
    p.window->play("/v/a.mp4");
    // A bare "play" carries no path: the engine goes on with the file it has. value(0) gives an
    // empty string if nothing was called, so the check then fails instead of reading past the end
    // of the list.
    EXPECT_EQ(p.engine->calls.value(0), "play");
    p.engine->calls.clear();
    p.window->play("/v/b.mp4");
    EXPECT_EQ(p.engine->calls.mid(0, 2), QStringList({"stop", "play:/v/b.mp4"}));
}

TEST(Player, SingleClickTogglesAfterHalfTheDoubleClickTime)
{
    // The interval belongs to the whole application, so it is set here rather than left to the
    // platform. With 400 ms the toggle is due after about 200 ms; the test checks that it does not
    // come at once and that it comes within the wait limit.
    QApplication::setDoubleClickInterval(400);
    Player p;
    p.window->play("/v/a.mp4");
    p.engine->calls.clear();

    p.click();
    // Nothing happens at once: a second click may still come.
    EXPECT_TRUE(p.window->isClickPending());
    EXPECT_TRUE(p.engine->calls.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.engine->calls.isEmpty(); }, velta_test::waitLimitMs(5000)));
    EXPECT_EQ(p.engine->calls, QStringList{"pause"});
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Paused);
    EXPECT_FALSE(p.window->isClickPending());
}

TEST(Player, DoubleClickMaximisesWithoutToggling)
{
    QApplication::setDoubleClickInterval(400);
    Player p;
    p.window->play("/v/a.mp4");
    p.engine->calls.clear();
    ASSERT_FALSE(p.window->isMaximized());

    p.doubleClick();
    // No single click is left waiting that could still pause.
    EXPECT_FALSE(p.window->isClickPending());
    // Checking the calls says more than the state below: a pause followed at once by a play would
    // also end in Playing.
    EXPECT_TRUE(p.engine->calls.isEmpty());
    EXPECT_TRUE(p.window->isMaximized());
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Playing);
}

TEST(Player, PressOnTheControlBarStartsNoClick)
{
    Player p;
    p.window->play("/v/a.mp4");
    const QRect bar = p.window->controlBar()->geometry();
    // The bar takes up the lowest kControlBarHeight pixels of the play area. QRect::bottom() is
    // top + height - 1, hence the 1 taken off the height in the next check.
    ASSERT_EQ(bar.height(), CAVPlayer::kControlBarHeight);
    ASSERT_EQ(bar.bottom(), p.window->playArea()->height() - 1);
    QTest::mouseClick(p.window->controlBar(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 16));
    EXPECT_FALSE(p.window->isClickPending());
    // Nor while downloading: the picture takes no clicks then.
    p.window->setPlayerState(CAVPlayer::Downloading);
    p.click();
    EXPECT_FALSE(p.window->isClickPending());
}

TEST(Player, PositionUpdatesTheTimesAndTheEndStops)
{
    Player p;
    // Set before play() so that the file has a length of 1:02:05 from the start. At 3600000 ms
    // there are 125000 ms left, which is the -02:05 expected below.
    p.engine->durationMs = 3725000;
    p.window->play("/v/long.mp4");
    emit p.engine->positionChanged(3600000);
    EXPECT_EQ(p.window->elapsedLabel()->text(), "1:00:00");
    EXPECT_EQ(p.window->remainingLabel()->text(), "-02:05");
    EXPECT_EQ(p.window->timeSlider()->value(), 3600000);
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Playing);
    // Reaching the duration is enough to stop the player, before the engine itself has reported
    // that it stopped.
    emit p.engine->positionChanged(3725000);
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Stopped);
    // The engine's own report then resets the bar: the slider is switched off and the elapsed time
    // goes back to zero.
    emit p.engine->stopped();
    EXPECT_FALSE(p.window->timeSlider()->isEnabled());
    EXPECT_EQ(p.window->elapsedLabel()->text(), "00:00");
}

TEST(Player, FirstPictureIsCapturedOnceWhenAsked)
{
    struct Case
    {
        bool asked;
        QList<qint64> positions;
        int captures;
    };
    // Asked once the seconds field is no longer zero, and only once a file.
    const Case cases[] = {
        {false, {0, 1000, 2000}, 0},
        {true, {0, 400, 999}, 0},
        {true, {0, 1000, 1500, 2000}, 1},
    };
    // Each row needs a new player, because a capture already asked for would hold back the next
    // one for the same file. In the second row 400 and 999 ms still fall in second zero, so
    // nothing is captured; in the last row three reports past it give one capture.
    for (const Case& c : cases) {
        Player p;
        if (c.asked)
            p.window->setProperty("AutoGetStartImage", true);
        p.window->play("/v/clip.mp4");
        for (qint64 ms : c.positions)
            emit p.engine->positionChanged(ms);
        EXPECT_EQ(p.engine->calls.count("capture"), c.captures);
    }

    Player p;
    p.window->setProperty("AutoGetStartImage", true);
    p.window->play("/v/clip.mp4");
    emit p.engine->positionChanged(1200);
    QImage first(4, 4, QImage::Format_RGB32);
    first.fill(Qt::red);
    QImage later(4, 4, QImage::Format_RGB32);
    later.fill(Qt::blue);
    emit p.engine->imageCaptured(first);
    // A second picture for the same file must not replace the first, which is why the two images
    // differ in colour.
    emit p.engine->imageCaptured(later);
    EXPECT_EQ(p.window->firstPicture(), first);
    // A new file starts without a picture and asks again.
    p.window->play("/v/other.mp4");
    EXPECT_TRUE(p.window->firstPicture().isNull());
    emit p.engine->positionChanged(1200);
    // The calls were not cleared, so the two captures are one for clip.mp4 and one for other.mp4.
    EXPECT_EQ(p.engine->calls.count("capture"), 2);
}

// An error of the engine is told in a box that runs no modal loop: the
// player goes on with the engine's next reports while the box is shown.
TEST(Player, AnEngineErrorIsToldWithoutHoldingTheNextReports)
{
    Player p;
    p.engine->durationMs = 3725000;
    p.window->play("/v/long.mp4");
    // Must be in place before the error is emitted: a modal loop would run inside that emit, and
    // the lines after it would have to wait for the loop to end.
    HeldBoxBreaker breaker;
    emit p.engine->error(QStringLiteral("decoder failed"));
    emit p.engine->positionChanged(3600000);
    EXPECT_EQ(p.window->elapsedLabel()->text(), "1:00:00");
    // Found by its text among the visible top-level windows, because the player does not hand the
    // box out. It must still be open here, after the position report has been dealt with.
    CMessageBox* told =
        visibleTopLevel<CMessageBox>([](CMessageBox* box) { return box->textLabel()->fullText() == "播放错误"; });
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(breaker.broken(), 0) << "the box ran a modal loop";
    told->onOkClick();
}

TEST(Player, MuteRemembersAndRestoresTheVolume)
{
    Player p;
    p.window->setProperty("volumeIsOpen", true);
    p.window->muteButton()->click();
    EXPECT_EQ(p.engine->volume(), 0.0);
    EXPECT_FALSE(p.window->property("volumeIsOpen").toBool());
    // A file started while muted stays silent.
    p.window->play("/v/a.mp4");
    EXPECT_EQ(p.engine->volume(), 0.0);
    p.window->muteButton()->click();
    // The volume comes back although a new file was started between the two presses, so starting a
    // file while muted must not lose the remembered level.
    EXPECT_EQ(p.engine->volume(), 1.0);
    EXPECT_TRUE(p.window->property("volumeIsOpen").toBool());

    // Muted while the volume is 0: the next press mutes again.
    p.engine->setVolume(0);
    p.window->setProperty("volumeIsOpen", false);
    p.window->setProperty("volumeValue", 0.0);
    // The remembered level is 0.0, so there is nothing audible to go back to, and the flag has to
    // stay false.
    p.window->muteButton()->click();
    EXPECT_EQ(p.engine->volume(), 0.0);
    EXPECT_FALSE(p.window->property("volumeIsOpen").toBool());
}

TEST(Player, SliderJumpsToAPressOffTheHandle)
{
    Player p;
    p.window->play("/v/a.mp4");
    CAVSlider* slider = p.window->timeSlider();
    QSignalSpy moved(slider, &QSlider::sliderMoved);
    QSignalSpy hovered(slider, &CAVSlider::onHover);
    p.engine->calls.clear();
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() * 3 / 4, slider->height() / 2));
    ASSERT_GE(moved.count(), 1);
    const int value = moved.first().first().toInt();
    // The slider runs from 0 to 90000 here, so a press at three quarters of the width should give
    // about 67500. The tolerance of 9000 leaves room for the handle and the margins of the groove.
    EXPECT_NEAR(value, 90000 * 3 / 4, 90000 / 10);
    // No tolerance here: the engine must be sent to exactly the value that the slider reported.
    EXPECT_TRUE(p.engine->calls.contains("seek:" + QString::number(value)));
    QTest::mouseMove(slider, QPoint(slider->width() / 4, slider->height() / 2));
    ASSERT_GE(hovered.count(), 1);
    // The second argument of onHover is the value under the pointer, about 22500 at a quarter of
    // the width. Hovering is reported without a button pressed.
    EXPECT_NEAR(hovered.last().at(1).toInt(), 90000 / 4, 90000 / 10);
}

TEST(VideoMessage, DownloadReportsOfItsOwnIdDriveTheRingAndPlay)
{
    FakeWindowControls controls;
    Player p;
    CMessage message;
    message.id = L"m-video-1";
    message.sourceId = L"u2";
    message.targetId = L"u1";
    message.des = 1;
    message.callback = 1;
    // Joins both arguments so that one comparison covers the pair, and stays empty if the
    // countdown is not started. The expected conversation is the message's sourceId, u2, and not
    // its targetId.
    std::wstring countdownFor;
    p.window->setCountdownStarter([&](const std::wstring& conversation, const std::wstring& id) {
        countdownFor = conversation + L"/" + id;
    });

    p.window->playMessage(message);
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 1);
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Downloading);

    // Reports for another message must change nothing: neither 40 percent on the ring nor a 404
    // that would otherwise turn the state to Invalid.
    p.window->onProgress(L"other", 40);
    p.window->onFinished(L"other", 404);
    EXPECT_EQ(p.window->downloadRing()->value(), 0);
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Downloading);

    p.window->onProgress(L"m-video-1", 150);
    // A report above 100 is held at 100, the full ring.
    EXPECT_EQ(p.window->downloadRing()->value(), 100);
    saveGallery(p.window.get(), "extras_player_downloading.png");

    // 206 counts as a finished download and starts the file at once; the 404 in the next test
    // counts as a failure.
    p.window->onFinished(L"m-video-1", 206);
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Playing);
    EXPECT_TRUE(p.engine->calls.contains("play:" + p.window->videoPath()));
    EXPECT_EQ(countdownFor, L"u2/m-video-1");
}

TEST(VideoMessage, AFailedDownloadShowsTheInvalidText)
{
    FakeWindowControls controls;
    Player p;
    // Another video plays when this one is asked for: it stops.
    p.window->play("/v/before.mp4");
    CMessage message;
    message.id = L"m-video-2";
    p.window->playMessage(message);
    // The earlier video is both stopped and forgotten, so it cannot be resumed in place of the one
    // being downloaded.
    EXPECT_FALSE(p.engine->isPlaying());
    EXPECT_TRUE(p.window->currentFile().isEmpty());
    // Without this the "play:" of before.mp4 would still be in the list and the last check would
    // find it.
    p.engine->calls.clear();
    p.window->onFinished(L"m-video-2", 404);
    EXPECT_EQ(p.window->playerState(), CAVPlayer::Invalid);
    EXPECT_TRUE(p.window->statusLabel()->isVisible());
    EXPECT_FALSE(p.engine->calls.join(",").contains("play:"));
}

// The engine is part of the media plug-in beside the program; none lies
// beside this test program, so the engine that stands in says so.
TEST(Player, WithoutTheMediaPluginTheEngineSaysSo)
{
    setMediaBackendFactory({});
    std::unique_ptr<IMediaBackend> engine = createMediaBackend();
    ASSERT_NE(engine, nullptr);
    auto* label = qobject_cast<QLabel*>(engine->videoWidget());
    ASSERT_NE(label, nullptr);
    const QString text = QStringLiteral("未安装媒体组件（libvelta_media.so），无法播放");
    EXPECT_EQ(label->text(), text);
    // Attached before play(), because the error is expected during that call: the count is checked
    // right after it with no event loop in between.
    QSignalSpy failed(engine.get(), &IMediaBackend::error);
    engine->play(QStringLiteral("/tmp/clip.ogv"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), text);
    EXPECT_FALSE(engine->isPlaying());
    // The label was never put into a player window that would own it, so the test deletes it,
    // after the last use of the engine.
    delete label;
}
