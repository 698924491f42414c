#include "foundation/gui/SoundEffectClip.h"

#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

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
        if (!m_effect) {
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
};

} // namespace

void registerSoundEffectClips()
{
    setSystemSoundClipFactory([](const QString& source) -> std::unique_ptr<ISoundClip> {
        return std::make_unique<CSoundEffectClip>(source);
    });
}
