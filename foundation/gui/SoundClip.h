#pragma once

#include <QString>
#include <memory>

// One notification sound. The player only stops and restarts it, so tests
// can stand in for the audio output.
class ISoundClip
{
public:
    virtual ~ISoundClip() = default;
    virtual void stop() = 0;
    virtual void play() = 0;
};

// Makes the clip of a sound file ("qrc:" URLs and paths).
using SoundClipFactory = std::unique_ptr<ISoundClip> (*)(const QString& source);

// A clip over Qt Multimedia, made at its first sound by the media plug-in
// (foundation/gui/MediaPlugin.h). Without a sound server, the plug-in or an
// audio device it stays silent.
std::unique_ptr<ISoundClip> makeSoundEffectClip(const QString& source);
// The clips the plug-in makes; null takes them away again.
void setSystemSoundClipFactory(SoundClipFactory factory);
