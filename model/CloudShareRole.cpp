#include "model/CloudShareRole.h"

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
    const auto* o = dynamic_cast<const CShareMember*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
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
    freeMembers();
}

void CCloudShareRole::freeMembers()
{
    for (CShareMember* member : members)
        delete member;
    members.clear();
}

void CCloudShareRole::reset()
{
    CDataBase::reset();
    freeMembers();
}

void CCloudShareRole::copy(const CBasicData& other)
{
    const auto* o = dynamic_cast<const CCloudShareRole*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
        return;
    reset();
    CDataBase::copy(other);
    creator = o->creator;
    manager = o->manager;
    member = o->member;
    observer = o->observer;
    for (const CShareMember* entry : o->members)
        members.push_back(new CShareMember(*entry));
}
