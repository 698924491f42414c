#pragma once

// The media plug-in beside the program: Qt Multimedia's sound effects, the
// player's engine and the camera, loaded at the first sound, video or photo
// (foundation/PluginLoader.h). Without it sounds stay off, the player and
// the camera form say that it is missing.
extern const char kMediaPluginFile[];
