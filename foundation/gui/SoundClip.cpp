#include "foundation/gui/SoundClip.h"

#include "foundation/Log.h"

#include "foundation/PluginLoader.h"
#include "foundation/gui/MediaPlugin.h"

#include <QFileInfo>

#include <atomic>

const char kMediaPluginFile[] = "libvelta_media.so";

namespace {

SoundClipFactory& systemClipFactory()
{
    static SoundClipFactory factory = nullptr;
    return factory;
}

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

// Stands for the clip until its first sound: then, with a sound server, the
// media plug-in makes the real one.
class CPluginSoundClip : public ISoundClip
{
public:
    explicit CPluginSoundClip(const QString& source) : m_source(source) {}

    void stop() override
    {
        if (m_clip)
            m_clip->stop();
    }

    void play() override
    {
        if (!m_clip && !m_failed) {
            m_failed = true;
            if (!soundServerPresent()) {
                static std::atomic<bool> told{false};
                if (!told.exchange(true))
                    writeLogQ(QStringLiteral("sound"), QStringLiteral("no sound server: notification sounds are off"));
                return;
            }
            if (!systemClipFactory())
                loadPlugin(QString::fromLatin1(kMediaPluginFile));
            if (!systemClipFactory()) {
                static std::atomic<bool> told{false};
                if (!told.exchange(true))
                    writeErrorLogQ(QStringLiteral("sound"),
                        QStringLiteral("the media plug-in is missing: notification sounds are off"));
                return;
            }
            m_clip = systemClipFactory()(m_source);
            m_failed = !m_clip;
        }
        if (m_clip)
            m_clip->play();
    }

private:
    QString m_source;
    std::unique_ptr<ISoundClip> m_clip;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<ISoundClip> makeSoundEffectClip(const QString& source)
{
    return std::make_unique<CPluginSoundClip>(source);
}

void setSystemSoundClipFactory(SoundClipFactory factory)
{
    systemClipFactory() = factory;
}
