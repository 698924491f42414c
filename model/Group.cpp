/*
 * Lets groups be copied as independent values although they hold raw member pointers. Both the
 * copy constructor and assignment go through copy(), which empties the two lists before filling
 * them with members of its own. One member object must not sit in both lists, since each list
 * frees its entries.
 */
#include "model/Group.h"

#include "model/GroupMember.h"
#include "model/OwnedList.h"

CGroup::CGroup()
{
    kind = KindGroup;
}

CGroup::CGroup(const CGroup& other) : CDataBase()
{
    kind = KindGroup;
    copy(other);
}

CGroup& CGroup::operator=(const CGroup& other)
{
    copy(other);
    return *this;
}

CGroup::~CGroup()
{
    freeMembers(heads);
    freeMembers(members);
}

void CGroup::freeMembers(std::list<CGroupMember*>& list)
{
    freeOwned(list);
}

void CGroup::reset()
{
    freeMembers(heads);
    freeMembers(members);
}

void CGroup::copy(const CBasicData& other)
{
    // Tested before reset(), so a source that is turned down leaves the group with its members.
    const CGroup* o = copySource<CGroup>(other);
    if (!o)
        return;
    reset();
    CDataBase::copy(other);
    ownerId = o->ownerId;
    intro = o->intro;
    disturb = o->disturb;
    top = o->top;
    topTime = o->topTime;
    showName = o->showName;
    joinTime = o->joinTime;
    createTime = o->createTime;
    system = o->system;
    fixed = o->fixed;
    count = o->count;
    md5 = o->md5;
    headMd5 = o->headMd5;
    memberMd5 = o->memberMd5;
    sort = o->sort;
    appendCopies(heads, o->heads);
    appendCopies(members, o->members);
}

std::int32_t CGroup::memberRole(const std::wstring& userId) const
{
    for (const CGroupMember* member : members) {
        if (member->id == userId)
            return member->role;
    }
    // A member whose own role is 0 gives the same answer as an absent one.
    return 0;
}
