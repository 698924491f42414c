/*
 * Keeps the records of online users and, beside them, a head count per department, both guarded by
 * one mutex. A new record first takes its predecessor's departments off the counts through
 * removeLocked, then adds its own. The two maps must change together, or countOnlineIn would no
 * longer match the stored records.
 */
#include "model/StateStore.h"

#include "model/State.h"

CStateStore::~CStateStore()
{
    clear();
}

// Paths "1,2" and "1,3" give 1, 2 and 3, so a user reached twice through department 1 raises its
// count once.
std::vector<std::wstring> CStateStore::departmentsOf(const CState& state)
{
    std::vector<std::wstring> found;
    for (const std::wstring& path : state.paths) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = path.find(L',', start);
            std::wstring part =
                path.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
            bool seen = false;
            for (const std::wstring& each : found)
                seen = seen || each == part;
            if (!seen)
                found.push_back(std::move(part));
            if (comma == std::wstring::npos)
                break;
            // After a trailing comma start equals the path's length, which substr accepts, giving
            // an empty part.
            start = comma + 1;
        }
    }
    return found;
}

void CStateStore::count(const CState& state, int delta)
{
    // Only online records are stored; an offline one never counts.
    if (state.status == PresenceOffline)
        return;
    for (const std::wstring& department : departmentsOf(state)) {
        auto it = onlineIn.find(department);
        if (it == onlineIn.end()) {
            if (delta > 0)
                onlineIn.emplace(department, delta);
            continue;
        }
        it->second += delta;
        // Dropping the entry at zero keeps the map to departments with someone online; a missing
        // entry reads as 0.
        if (it->second <= 0)
            onlineIn.erase(it);
    }
}

// The caller must hold the mutex: it is not recursive, so locking it here again would deadlock.
void CStateStore::removeLocked(const std::wstring& userId)
{
    const auto it = states.find(userId);
    if (it == states.end())
        return;
    // Uses the stored record, whose paths may differ from a newer one's, and must run before the
    // erase destroys it.
    count(*it->second, -1);
    states.erase(it);
}

void CStateStore::update(const CState& state)
{
    // Look-up, removal and insertion happen under one lock, so two threads
    // applying records of one user never leave two records behind.
    std::lock_guard<std::mutex> lock(mutex);
    if (state.status == PresenceOffline) {
        removeLocked(state.id);
        return;
    }
    const auto stored = states.find(state.id);
    // A late or repeated record never overwrites a newer state.
    if (stored != states.end() && stored->second->time >= state.time)
        return;
    removeLocked(state.id);
    auto record = std::make_unique<CState>(state);
    count(*record, +1);
    states.emplace(state.id, std::move(record));
}

bool CStateStore::find(const std::wstring& userId, CState& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = states.find(userId);
    if (it == states.end())
        return false;
    // Copied under the lock, as another thread may erase the record once it is released.
    out.copy(*it->second);
    return true;
}

void CStateStore::remove(const std::wstring& userId)
{
    std::lock_guard<std::mutex> lock(mutex);
    removeLocked(userId);
}

void CStateStore::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    states.clear();
    onlineIn.clear();
}

std::int32_t CStateStore::countOnlineIn(const std::wstring& departmentId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = onlineIn.find(departmentId);
    return it == onlineIn.end() ? 0 : it->second;
}

std::size_t CStateStore::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return states.size();
}
