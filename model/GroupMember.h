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

    // As the server sends it; the group windows treat 1 as the manager role.
    std::int32_t role = 0;
};
