/*
 * Holds one process-wide set of factories; callers get a copy and run its factories without
 * holding the lock.
 */
#include "foundation/PlatformServices.h"

#include <mutex>

namespace {
std::mutex g_lock;
PlatformServices g_services;
} // namespace

void setPlatformServices(PlatformServices services)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_services = std::move(services);
}

PlatformServices platformServices()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_services;
}
