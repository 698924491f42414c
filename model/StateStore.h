#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CState;

// The online users: at most one record per user, each online. An offline
// record removes the user; an older record never replaces a newer one.
//
// Records are kept by user id and the online count of every department on
// a stored path is kept as records come and go, so a presence update, a
// look-up and a department's count cost the same with ten people online
// as with a hundred thousand.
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
    // The departments on the record's paths, each once.
    static std::vector<std::wstring> departmentsOf(const CState& state);
    void count(const CState& state, int delta);

    mutable std::mutex mutex;
    std::unordered_map<std::wstring, std::unique_ptr<CState>> states;
    std::unordered_map<std::wstring, std::int32_t> onlineIn;
};
