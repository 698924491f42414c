#pragma once

#include "foundation/gui/SoundClip.h"

// The main window's two notification sounds: a new message and a nudge.
class CSoundPlayer
{
public:
    explicit CSoundPlayer(SoundClipFactory factory = &makeSoundEffectClip);

    // Each stops the sound and plays it again from the start.
    void playMessage();
    void playShake();
    // Lets both sounds go; playing afterwards does nothing.
    void release();

    static QString messageSound() { return QStringLiteral(":/sound/msg.wav"); }
    static QString shakeSound() { return QStringLiteral(":/sound/shake.wav"); }

private:
    std::unique_ptr<ISoundClip> m_message;
    std::unique_ptr<ISoundClip> m_shake;
};
