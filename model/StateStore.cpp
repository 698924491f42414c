#include "model/StateStore.h"

#include "model/OwnedList.h"
#include "model/State.h"

CStateStore::~CStateStore()
{
    clear();
}

void CStateStore::removeLocked(const std::wstring& userId)
{
    for (auto it = states_.begin(); it != states_.end(); ++it) {
        if ((*it)->id == userId) {
            delete *it;
            states_.erase(it);
            return;
        }
    }
}

void CStateStore::update(const CState& state)
{
    // Look-up, removal and append happen under one lock, so two threads
    // applying records of one user never leave two records behind.
    std::lock_guard<std::mutex> lock(mutex_);
    if (state.status == PresenceOffline) {
        removeLocked(state.id);
        return;
    }
    for (const CState* stored : states_) {
        if (stored->id == state.id) {
            // A late or repeated record never overwrites a newer state.
            if (stored->time >= state.time)
                return;
            break;
        }
    }
    removeLocked(state.id);
    states_.push_back(new CState(state));
}

bool CStateStore::find(const std::wstring& userId, CState& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const CState* stored : states_) {
        if (stored->id == userId) {
            out.copy(*stored);
            return true;
        }
    }
    return false;
}

void CStateStore::remove(const std::wstring& userId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    removeLocked(userId);
}

void CStateStore::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    freeOwned(states_);
}

std::int32_t CStateStore::countOnlineIn(const std::wstring& departmentId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::int32_t count = 0;
    for (const CState* state : states_) {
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
    std::lock_guard<std::mutex> lock(mutex_);
    return states_.size();
}
