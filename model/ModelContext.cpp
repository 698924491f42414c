/*
 * Connects the data model to its surroundings through process-wide pointers that are installed
 * once and read from any thread. The helpers at the end load a pointer, test it and forward the
 * call, so model code works without a source. The interfaces' default methods are built on their
 * pure virtual ones, so an implementer overrides them only to save work.
 */
#include "model/ModelContext.h"

#include "model/User.h"

#include <atomic>

IRecentRowStore::~IRecentRowStore() = default;

bool IRecentRowStore::writeSessionsUtf8(const std::string& json)
{
    // Decodes by explicit length, so the text need not end at a zero byte.
    return writeSessions(QString::fromUtf8(json.data(), static_cast<int>(json.size())));
}
ICurrentUserSource::~ICurrentUserSource() = default;

std::wstring ICurrentUserSource::currentUserId()
{
    CUser user;
    if (!currentUser(user))
        return std::wstring();
    return user.id;
}
IGroupSource::~IGroupSource() = default;
IAccountDirs::~IAccountDirs() = default;

namespace {
// Atomic access covers the pointer alone; it does not keep the object behind it alive.
std::atomic<ICurrentUserSource*> g_currentUser{nullptr};
std::atomic<IGroupSource*> g_groups{nullptr};
std::atomic<IAccountDirs*> g_dirs{nullptr};
std::atomic<CRecentSessionList*> g_recent{nullptr};
}  // namespace

namespace ModelContext {

void setCurrentUserSource(ICurrentUserSource* source) { g_currentUser.store(source); }
ICurrentUserSource* currentUserSource() { return g_currentUser.load(); }
void setGroupSource(IGroupSource* source) { g_groups.store(source); }
IGroupSource* groupSource() { return g_groups.load(); }
void setAccountDirs(IAccountDirs* dirs) { g_dirs.store(dirs); }
IAccountDirs* accountDirs() { return g_dirs.load(); }
void setRecentSessions(CRecentSessionList* list) { g_recent.store(list); }
CRecentSessionList* recentSessions() { return g_recent.load(); }

bool currentUser(CUser& out)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it in between.
    ICurrentUserSource* source = currentUserSource();
    return source && source->currentUser(out);
}

std::wstring currentUserId()
{
    ICurrentUserSource* source = currentUserSource();
    return source ? source->currentUserId() : std::wstring();
}

}  // namespace ModelContext
