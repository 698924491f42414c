/*
 * Opens libcurl at run time and hands out a table of its functions. The first call of curlLibrary
 * runs loadCurl, which opens the library, fills the table by name and then runs libcurl's global
 * set-up. The table is given out only when all three steps succeeded, so callers test one pointer
 * and not each function.
 */
#include "network/http/CurlLibrary.h"

#include "foundation/Log.h"

#include <QString>

#include <dlfcn.h>
#include <mutex>

namespace {

// The run-time name of the library the headers belong to.
const char kCurlSoname[] = "libcurl.so.4";

// The type of the target pointer gives the cast its type, so the field's decltype must name the
// same function as the string. A name not found is appended with a leading space, which is why the
// log text below has none after "lacks".
template<typename Function>
bool resolveCurlFunction(void* handle, const char* name, Function& function, QString& missing)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        missing += QLatin1Char(' ') + QLatin1String(name);
    return function != nullptr;
}

bool loadCurl(CurlLibrary& library)
{
    // RTLD_NOW binds the library's undefined functions here, so an incomplete installation fails
    // at this call and not in the middle of a request. RTLD_LOCAL keeps its symbols from libraries
    // loaded later.
    void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        writeErrorLogQ(QStringLiteral("HTTP"),
            QStringLiteral("cannot load %1: %2").arg(QLatin1String(kCurlSoname), QString::fromLocal8Bit(dlerror())));
        return false;
    }
    QString missing;
    resolveCurlFunction(handle, "curl_easy_init", library.easyInit, missing);
    resolveCurlFunction(handle, "curl_easy_setopt", library.easySetopt, missing);
    resolveCurlFunction(handle, "curl_easy_perform", library.easyPerform, missing);
    resolveCurlFunction(handle, "curl_easy_getinfo", library.easyGetinfo, missing);
    resolveCurlFunction(handle, "curl_easy_cleanup", library.easyCleanup, missing);
    resolveCurlFunction(handle, "curl_mime_init", library.mimeInit, missing);
    resolveCurlFunction(handle, "curl_mime_addpart", library.mimeAddpart, missing);
    resolveCurlFunction(handle, "curl_mime_name", library.mimeName, missing);
    resolveCurlFunction(handle, "curl_mime_data", library.mimeData, missing);
    resolveCurlFunction(handle, "curl_mime_filename", library.mimeFilename, missing);
    resolveCurlFunction(handle, "curl_mime_type", library.mimeType, missing);
    resolveCurlFunction(handle, "curl_mime_data_cb", library.mimeDataCb, missing);
    resolveCurlFunction(handle, "curl_mime_free", library.mimeFree, missing);
    resolveCurlFunction(handle, "curl_slist_append", library.slistAppend, missing);
    resolveCurlFunction(handle, "curl_slist_free_all", library.slistFreeAll, missing);
    resolveCurlFunction(handle, "curl_share_init", library.shareInit, missing);
    resolveCurlFunction(handle, "curl_share_setopt", library.shareSetopt, missing);
    resolveCurlFunction(handle, "curl_share_cleanup", library.shareCleanup, missing);
    decltype(&::curl_global_init) globalInit = nullptr;
    resolveCurlFunction(handle, "curl_global_init", globalInit, missing);
    // Checked once after all the lookups, so one log line names every absent function.
    if (!missing.isEmpty()) {
        writeErrorLogQ(QStringLiteral("HTTP"),
            QStringLiteral("%1 lacks%2").arg(QLatin1String(kCurlSoname), missing));
        return false;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        writeErrorLogQ(QStringLiteral("HTTP"), QStringLiteral("libcurl's global set-up failed"));
        return false;
    }
    // Never closed: transfers may run until the program ends.
    return true;
}

} // namespace

const CurlLibrary* curlLibrary()
{
    static CurlLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    // Threads that arrive during the load wait here until it ends. A failed load also counts as
    // done and is not tried again.
    std::call_once(once, [] { loaded = loadCurl(library); });
    return loaded ? &library : nullptr;
}
