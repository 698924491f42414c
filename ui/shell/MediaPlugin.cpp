// The media plug-in (libvelta_media.so): Qt Multimedia's sound effects, the
// player's engine and the camera, loaded at the first sound, video or photo.
#include "extras/windows/QtMediaBackend.h"
#include "foundation/gui/SoundEffectClip.h"
#include "ui/contacts/pictures/QtCameraSession.h"
#include "foundation/PluginLoader.h"

VELTA_PLUGIN_VERSION

extern "C" __attribute__((visibility("default"))) void velta_plugin_init()
{
    registerSoundEffectClips();
    registerQtMediaBackend();
    registerQtCameraSession();
}
