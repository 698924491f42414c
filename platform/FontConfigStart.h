#pragma once

// Loads the system's font configuration for fontconfig, as its own start
// (FcInit, which Qt calls before the first font) loads it, but without
// parsing the folder of configuration files that are only available, not
// enabled (/usr/share/fontconfig/conf.avail): fontconfig reads every file
// there for their descriptions alone, which nothing of ours asks for, and
// that was a third of its start (some 3 ms of CPU before the login window's
// first frame). The enabled files, the font list and its caches are the
// same, so every font matches as before.
//
// Once, before anything asks fontconfig for a font (Qt's font database asks
// first as the first window is built; the application object does not).
// Returns false, and leaves the start to fontconfig itself,
// when the configuration cannot be loaded or names no cache folder
// (fontconfig's own start then warns and adds its defaults), and when
// FC_DEBUG asks fontconfig to tell what it loads.
bool loadFontConfiguration();
