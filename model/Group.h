#pragma once

#include "model/DataBase.h"

#include <cstdint>
#include <list>

class CGroupMember;

// A chat group; owns its member list and the few members whose avatars
// make up the group picture.
class CGroup : public CDataBase {
public:
    // The member search service's limit.
    static constexpr std::int32_t kMemberSearchLimit = 50;

    CGroup();
    CGroup(const CGroup& other);
    CGroup& operator=(const CGroup& other);
    ~CGroup() override;

    void copy(const CBasicData& other) override;
    // Frees heads and members; every other field stays.
    void reset() override;

    // The role of the first member with this user id; 0 when there is none.
    // heads is not searched.
    std::int32_t memberRole(const std::wstring& userId) const;

    // Appends copies of the members whose name, initials or pinyin contain
    // the keyword (lower-cased); an empty keyword matches every member.
    // The count is tested before each member, so up to limit + 1 members
    // come back (51 for 50), which the search window relies on to show
    // "more". The caller owns the appended copies. True when out is not
    // empty afterwards.
    bool searchMembers(const std::wstring& keyword, std::int32_t limit,
                       std::list<CGroupMember*>& out) const;

    // Frees every entry of a member list and empties it.
    static void freeMembers(std::list<CGroupMember*>& members);

    // id: group id; name: group name.
    std::wstring ownerId;
    std::wstring intro;
    std::int32_t disturb = 1;  // 0: do not disturb
    std::uint8_t top = 0;
    std::int32_t topTime = 0;
    std::uint8_t showName = 0;
    std::int32_t joinTime = 0;
    std::int32_t createTime = 0;
    std::uint8_t system = 0;
    std::uint8_t fixed = 0;
    std::int32_t count = 0;
    std::wstring md5;
    std::wstring headMd5;
    std::list<CGroupMember*> heads;
    std::wstring memberMd5;
    std::list<CGroupMember*> members;
    std::int32_t sort = 9999;
};
