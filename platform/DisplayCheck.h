#pragma once

#include <string>

// Whether the windows of this process can reach a display, asked before the
// application object is made (Qt ends the process with an abort when its
// platform cannot open a display). The platform is the "-platform" argument,
// else QT_QPA_PLATFORM, else X11: X11 needs DISPLAY and a server answering
// there, Wayland needs WAYLAND_DISPLAY or the compositor's default socket;
// other platforms (offscreen, ...) are left to Qt. Empty when a display is
// there, else one line that says what is missing and what to do. An X server
// that does not answer within answerTimeoutMs counts as missing.
std::string displayProblem(int argc, char** argv, int answerTimeoutMs = 5000);
