/*
 * Checks the order in which a sound player opens, stops and plays its clips, using a factory that
 * hands it clips which only record their calls. A second test runs the player with its default
 * clips and passes if nothing crashes.
 */
#include "foundation/gui/SoundPlayer.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Shared by all recording clips, so the order across different sounds shows. A test clears it
// before it counts calls.
QStringList g_calls;

class CRecordingClip : public ISoundClip
{
public:
    explicit CRecordingClip(const QString& source) : m_source(source) { g_calls << "open " + source; }
    void stop() override { g_calls << "stop " + m_source; }
    void play() override { g_calls << "play " + m_source; }

private:
    QString m_source;
};

std::unique_ptr<ISoundClip> makeRecordingClip(const QString& source)
{
    return std::make_unique<CRecordingClip>(source);
}

TEST(SoundPlayer, EachPlayRestartsItsSoundFromTheStart)
{
    g_calls.clear();
    CSoundPlayer player(&makeRecordingClip);
    player.playMessage();
    player.playMessage();
    player.playShake();
    // Both sounds are opened once, before the first play, and every play stops its clip first.
    EXPECT_EQ(g_calls, QStringList({"open :/sound/msg.wav", "open :/sound/shake.wav", "stop :/sound/msg.wav",
                                    "play :/sound/msg.wav", "stop :/sound/msg.wav", "play :/sound/msg.wav",
                                    "stop :/sound/shake.wav", "play :/sound/shake.wav"}));
    player.release();
    g_calls.clear();
    // After release a play must reach no clip and open no new one.
    player.playMessage();
    EXPECT_TRUE(g_calls.isEmpty());
}

TEST(SoundPlayer, RealPlayerStaysSilentWithoutDeviceOrFile)
{
    // No audio device and no sound resource in this program: nothing fails.
    CSoundPlayer player;
    player.playMessage();
    player.playShake();
    QCoreApplication::processEvents();
    player.release();
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
