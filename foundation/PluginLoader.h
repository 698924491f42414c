#pragma once

#include <QString>
#include <QStringList>

// The parts of the program that only some windows use (the web engine, the
// media engine) are plug-in libraries beside the program, loaded when first
// needed. A plug-in exports "velta_plugin_init", which puts its factories in
// place; a missing or broken plug-in leaves them empty and the feature says so.

// Loads the plug-in fileName (e.g. "libvelta_webview.so") from the program's
// folder, else from "../lib/velta" beside it, and runs its init once. True
// when it is loaded (also on later calls); false with the reason logged.
bool loadPlugin(const QString& fileName);

// The places loadPlugin looks in, in order.
QStringList pluginFolders();
