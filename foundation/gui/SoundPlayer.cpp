/*
 * Restarts one of two clips that the factory makes at construction; a null clip is skipped, which
 * is how release() silences both.
 */
#include "foundation/gui/SoundPlayer.h"

CSoundPlayer::CSoundPlayer(SoundClipFactory factory)
    : m_message(factory(messageSound()))
    , m_shake(factory(shakeSound()))
{
}

void CSoundPlayer::playMessage()
{
    if (m_message) {
        m_message->stop();
        m_message->play();
    }
}

void CSoundPlayer::playShake()
{
    if (m_shake) {
        m_shake->stop();
        m_shake->play();
    }
}

void CSoundPlayer::release()
{
    m_message.reset();
    m_shake.reset();
}
