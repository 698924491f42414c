#pragma once

#include <QString>
#include <QStringList>

// The parts of the program that only some windows use (the web engine, the
// media engine) are plug-in libraries beside the program, loaded when first
// needed. A plug-in exports "velta_plugin_init", which puts its factories in
// place; a missing or broken plug-in leaves them empty and the feature says so.
// It also exports "velta_plugin_version" (VELTA_PLUGIN_VERSION below): one
// built for another version of the program is not loaded, since its objects
// would not match the program's.

// Loads the plug-in fileName (e.g. "libvelta_webview.so") from the program's
// folder, else from "../lib/velta" beside it (both from the program's real
// path, never the working folder or a setting), checks its version and runs
// its init once. True when it is loaded (also on later calls); false with the
// reason logged when it is missing, cannot be loaded (a missing symbol),
// lacks its entry points or was built for another version.
bool loadPlugin(const QString& fileName);

// The places loadPlugin looks in, in order; empty before the application
// object exists (the program's folder is not known then).
QStringList pluginFolders();

// In a plug-in's sources: exports the version the plug-in was built for.
#define VELTA_PLUGIN_VERSION \
    extern "C" __attribute__((visibility("default"))) const char* velta_plugin_version() { return VELTA_VERSION; }
