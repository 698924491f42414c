#pragma once

#include "model/DataBase.h"

#include <cstdint>

// A member of a chat group (id: the member's user id; name: display name).
class CGroupMember : public CDataBase {
public:
    CGroupMember();
    CGroupMember(const CGroupMember& other);
    CGroupMember& operator=(const CGroupMember& other);
    ~CGroupMember() override;

    void copy(const CBasicData& other) override;
    // Nothing to free; the fields stay.
    void reset() override;

    // As the server sends it: 1 the owner, 2 an administrator, 3 an
    // ordinary member (0 when a record names none).
    std::int32_t role = 0;

    static constexpr std::int32_t kOwnerRole = 1;
    static constexpr std::int32_t kAdminRole = 2;
    // The owner and the administrators manage the group.
    static bool managesGroup(std::int32_t role) { return role == kOwnerRole || role == kAdminRole; }
};
