#include "foundation/gui/SoundClip.h"

#include "foundation/Log.h"

#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <atomic>

namespace {

// Qt's sound effects talk to a PulseAudio server (PipeWire offers the same
// socket); without one, every effect fills the terminal with connection
// errors and plays nothing. A server is named by PULSE_SERVER or listens on
// the session's socket or the system-wide one.
bool soundServerPresent()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString& socket : {runtime.isEmpty() ? QString() : runtime + QStringLiteral("/pulse/native"),
                                  QStringLiteral("/run/pulse/native")}) {
        if (!socket.isEmpty() && QFileInfo::exists(socket))
            return true;
    }
    return false;
}

class CSoundEffectClip : public ISoundClip
{
public:
    explicit CSoundEffectClip(const QString& source)
        : m_source(source.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + source)
                                                         : QUrl::fromUserInput(source))
    {
    }

    ~CSoundEffectClip() override
    {
        // The effect may still be talking to the audio server; let the event
        // loop finish with it.
        if (m_effect) {
            m_effect->stop();
            m_effect->deleteLater();
        }
    }

    void stop() override
    {
        if (m_effect) {
            m_effect->stop();
        }
    }

    void play() override
    {
        // The effect is made at its first sound, so a client that plays none
        // never connects to the audio server.
        if (!m_effect && !m_failed) {
            if (!soundServerPresent()) {
                m_failed = true;
                static std::atomic<bool> told{false};
                if (!told.exchange(true))
                    writeLogQ(QStringLiteral("sound"), QStringLiteral("no sound server: notification sounds are off"));
                return;
            }
            m_effect = new QSoundEffect;
            m_effect->setSource(m_source);
        }
        // A missing device or file leaves the effect in its error state:
        // nothing is played and nothing fails.
        if (m_effect && m_effect->status() != QSoundEffect::Error) {
            m_effect->play();
        }
    }

private:
    QUrl m_source;
    QPointer<QSoundEffect> m_effect;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<ISoundClip> makeSoundEffectClip(const QString& source)
{
    return std::make_unique<CSoundEffectClip>(source);
}
