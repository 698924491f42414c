#include "model/StateStore.h"

#include "model/OwnedList.h"
#include "model/State.h"

CStateStore::~CStateStore()
{
    clear();
}

void CStateStore::removeLocked(const std::wstring& userId)
{
    for (auto it = states.begin(); it != states.end(); ++it) {
        if ((*it)->id == userId) {
            delete *it;
            states.erase(it);
            return;
        }
    }
}

void CStateStore::update(const CState& state)
{
    // Look-up, removal and append happen under one lock, so two threads
    // applying records of one user never leave two records behind.
    std::lock_guard<std::mutex> lock(mutex);
    if (state.status == PresenceOffline) {
        removeLocked(state.id);
        return;
    }
    for (const CState* stored : states) {
        if (stored->id == state.id) {
            // A late or repeated record never overwrites a newer state.
            if (stored->time >= state.time)
                return;
            break;
        }
    }
    removeLocked(state.id);
    states.push_back(new CState(state));
}

bool CStateStore::find(const std::wstring& userId, CState& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const CState* stored : states) {
        if (stored->id == userId) {
            out.copy(*stored);
            return true;
        }
    }
    return false;
}

void CStateStore::remove(const std::wstring& userId)
{
    std::lock_guard<std::mutex> lock(mutex);
    removeLocked(userId);
}

void CStateStore::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    freeOwned(states);
}

std::int32_t CStateStore::countOnlineIn(const std::wstring& departmentId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::int32_t count = 0;
    for (const CState* state : states) {
        if (state->status == PresenceOffline)
            continue;
        bool below = false;
        for (const std::wstring& path : state->paths) {
            std::size_t start = 0;
            while (!below) {
                const std::size_t comma = path.find(L',', start);
                const std::wstring part = path.substr(start, comma == std::wstring::npos
                                                                  ? std::wstring::npos
                                                                  : comma - start);
                below = part == departmentId;
                if (comma == std::wstring::npos)
                    break;
                start = comma + 1;
            }
            if (below)
                break;
        }
        if (below)
            ++count;
    }
    return count;
}

std::size_t CStateStore::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return states.size();
}
