#include "model/GroupMember.h"

CGroupMember::CGroupMember()
{
    kind = KindGroupMember;
}

CGroupMember::CGroupMember(const CGroupMember& other) : CDataBase()
{
    kind = KindGroupMember;
    copy(other);
}

CGroupMember& CGroupMember::operator=(const CGroupMember& other)
{
    copy(other);
    return *this;
}

CGroupMember::~CGroupMember() = default;

void CGroupMember::copy(const CBasicData& other)
{
    const CGroupMember* o = copySource<CGroupMember>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    role = o->role;
}

void CGroupMember::reset()
{
}
