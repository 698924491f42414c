#pragma once

#include "model/DataBase.h"

#include <cstdint>
#include <list>
#include <string>

enum PresenceStatus : int {
    PresenceOnline = 0,
    PresenceOffline = 1,
};

// The presence of one user (id: the user id).
class CState : public CDataBase {
public:
    CState();
    CState(const CState& other);
    CState& operator=(const CState& other);
    ~CState() override;

    void copy(const CBasicData& other) override;

    // Department paths: each a comma-separated list of the ids of the
    // departments above the user.
    std::list<std::wstring> paths;
    std::int32_t status = PresenceOffline;
    std::int64_t time = 0;  // of the change, milliseconds, as the server sends it
};

// 0 for the word "online" in any letter case, 1 for anything else.
std::int32_t stateFromText(const std::wstring& text);
// "online" for 0, "offline" for anything else.
std::wstring stateName(std::int32_t status);
