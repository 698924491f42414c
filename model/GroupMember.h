#pragma once

#include "model/DataBase.h"

#include <cstdint>
#include <memory>

struct PinyinKeys;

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

    // The forms of the name a search key is compared with (pinyinKeysOf):
    // worked out when first asked for and again only once the name has
    // changed. Copies of a member share them, so the copies a search works
    // on keep them for the group the store holds and for the next search.
    // Safe to ask from several threads.
    PinyinKeys searchKeys() const;

private:
    struct KeptSearchKeys;
    std::shared_ptr<KeptSearchKeys> m_searchKeys;
};
