#pragma once

#include "foundation/gui/SoundClip.h"

// Makes Qt Multimedia's sound effects the clips of makeSoundEffectClip
// (see setSystemSoundClipFactory): what the media plug-in does.
void registerSoundEffectClips();
