/*
 * Copies sharing records and frees what they own. A share role holds its members by raw pointer
 * and frees them in its destructor and in reset, so copy must not take over the source's pointers,
 * which both roles would then free.
 */
#include "model/CloudShareRole.h"

#include "model/OwnedList.h"

// With its kind unset, a member gets null from cloneData and is not freed by deleteData.
CShareMember::CShareMember() = default;

CShareMember::CShareMember(const CShareMember& other) : CDataBase()
{
    copy(other);
}

CShareMember& CShareMember::operator=(const CShareMember& other)
{
    copy(other);
    return *this;
}

CShareMember::~CShareMember() = default;

void CShareMember::copy(const CBasicData& other)
{
    const CShareMember* o = copySource<CShareMember>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    identityType = o->identityType;
    entryId = o->entryId;
    departmentPath = o->departmentPath;
}

CCloudShareRole::CCloudShareRole()
{
    kind = KindCloudShareRole;
}

CCloudShareRole::CCloudShareRole(const CCloudShareRole& other) : CDataBase()
{
    kind = KindCloudShareRole;
    copy(other);
}

CCloudShareRole& CCloudShareRole::operator=(const CCloudShareRole& other)
{
    copy(other);
    return *this;
}

CCloudShareRole::~CCloudShareRole()
{
    freeOwned(members);
}

void CCloudShareRole::reset()
{
    CDataBase::reset();
    freeOwned(members);
}

void CCloudShareRole::copy(const CBasicData& other)
{
    const CCloudShareRole* o = copySource<CCloudShareRole>(other);
    if (!o)
        return;
    // Runs only once a source is known, and before CDataBase::copy, because it clears kind, id and
    // name as well as the old members.
    reset();
    CDataBase::copy(other);
    creator = o->creator;
    manager = o->manager;
    member = o->member;
    observer = o->observer;
    appendCopies(members, o->members);
}
