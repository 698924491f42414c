#pragma once

#include <QString>

// A file the desktop would hand to an interpreter or a loader when opened:
// programs, scripts, archives that run, launchers, or anything marked
// executable. Judged by the name and by the content, since a peer chooses
// both.
bool fileMayRunCode(const QString& path);

// Whether a received file may be opened without the person having chosen
// it: pictures, sound, video, PDF, office documents and plain text that
// cannot run code.
bool fileOpensByItself(const QString& path);

// Hands a burn-after-reading file to the desktop once it is there: a file
// that opens by itself opens with its program, anything else is shown
// selected in its folder. False when the desktop refused.
bool openBurnFile(const QString& path);
