#include "foundation/gui/SoundClip.h"

#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

class CSoundEffectClip : public ISoundClip
{
public:
    explicit CSoundEffectClip(const QString& source) : m_effect(new QSoundEffect)
    {
        m_effect->setSource(source.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + source)
                                                                  : QUrl::fromUserInput(source));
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
        // A missing device or file leaves the effect in its error state:
        // nothing is played and nothing fails.
        if (m_effect && m_effect->status() != QSoundEffect::Error) {
            m_effect->play();
        }
    }

private:
    QPointer<QSoundEffect> m_effect;
};

} // namespace

std::unique_ptr<ISoundClip> makeSoundEffectClip(const QString& source)
{
    return std::make_unique<CSoundEffectClip>(source);
}
