#pragma once

// Installs the desktop's services for the lower layers: the Secret Service
// store, the XDG autostart entry and the XDG desktop shell. Called once at
// start-up on the GUI thread, before other threads run; a second call does
// nothing.
void installPlatformServices();
