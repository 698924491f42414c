#pragma once

// What the desktop session offers the program's windows.
//
// Whether a window manager runs: on X11, one that announces itself on the
// root window (_NET_SUPPORTING_WM_CHECK naming a live window). Without one
// (a bare X server) a minimised window is unmapped and nothing brings it
// back. Other platforms (Wayland, offscreen) are taken to manage their
// windows.
bool isWindowManagerRunning();

// Whether the desktop blends windows together, so that a window's
// transparent pixels show what lies beneath: on X11, whether a compositing
// manager runs. Other platforms (Wayland, offscreen) always blend.
bool isCompositorRunning();
