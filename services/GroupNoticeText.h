#pragma once

#include "network/ActionCode.h"

#include <string>
#include <vector>

// The texts of the system notices that group pushes leave in a group's
// conversation. Names come from the push as they are; the signed-in user is
// called "你".

struct GroupNoticeMember
{
    std::wstring userId;
    std::wstring name;
};

// The notice of "addGroupMember", "removeGroupMember", "addGroupAdmin" or
// "removeGroupAdmin" made by the actor (id and name as pushed); names is the
// push's "names", members its "members" (read by "addGroupMember" only).
// Empty for any other code.
std::wstring memberNoticeText(ActionCode code, const std::wstring& selfId, const std::wstring& actorId,
    const std::wstring& actorName, const std::wstring& names, const std::vector<GroupNoticeMember>& members);

// The notice of a "createGroup" push; the first member is the creator.
std::wstring createNoticeText(const std::wstring& selfId, const std::vector<GroupNoticeMember>& members);
