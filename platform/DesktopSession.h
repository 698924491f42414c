#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>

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

// Waits until the display server has handled every request the program
// sent it so far (one round trip on the toolkit's own connection), without
// handling any event of the program meanwhile. False off X11.
bool roundTripToDisplay();

// The outer rectangles of the shown top-level windows of the display whose
// class (the second part of WM_CLASS) is className: the program's windows,
// of this process and of every other process of the program on the display.
// The window exceptWindow (a native id; 0 for none) is left out. Empty off
// X11.
QList<QRect> programWindowRects(const QByteArray& className, quintptr exceptWindow = 0);
// The class the toolkit gives this program's windows: the application's
// name (the second part of WM_CLASS).
QByteArray programWindowClass();
