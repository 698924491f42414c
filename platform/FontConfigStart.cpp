#include "platform/FontConfigStart.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace {

bool namesCacheFolder(FcConfig* config)
{
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (!folders)
        return false;
    const bool named = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return named;
}

} // namespace

bool loadFontConfiguration()
{
    // Someone debugging fontconfig wants to see its own start.
    if (const char* debug = std::getenv("FC_DEBUG"); debug && *debug)
        return false;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    // The default file (fonts.conf, or what FONTCONFIG_FILE and
    // FONTCONFIG_PATH name) with everything it includes, as fontconfig's
    // own start reads it; then the fonts, from the caches.
    if (!FcConfigParseAndLoad(config, nullptr, FcTrue) || !namesCacheFolder(config)
        || !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds its own reference now.
    FcConfigDestroy(config);
    return true;
}
