#pragma once

#include <QString>
#include <QtGlobal>

// Finds another program's top-level window on the X display by its title:
// the window manager's client list when there is one, else the root
// window's children. 0 when nothing matches or the display is not X11.
quintptr findTopLevelWindow(const QString& title);
