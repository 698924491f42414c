#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

class CState;

// The online users: at most one record per user, each online. An offline
// record removes the user; an older record never replaces a newer one.
class CStateStore {
public:
    CStateStore() = default;
    CStateStore(const CStateStore&) = delete;
    CStateStore& operator=(const CStateStore&) = delete;
    ~CStateStore();

    // Applies a received presence record in one locked step.
    void update(const CState& state);
    // Copies the user's record into out; false when the user is not online.
    bool find(const std::wstring& userId, CState& out) const;
    void remove(const std::wstring& userId);
    void clear();
    // Online users with a path through the department (each user once).
    std::int32_t countOnlineIn(const std::wstring& departmentId) const;
    std::size_t size() const;

private:
    void removeLocked(const std::wstring& userId);

    mutable std::mutex mutex;
    std::list<CState*> states;
};
