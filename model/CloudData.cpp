/*
 * Sets up and copies a shared-folder record. Copy construction and assignment both rely on copy,
 * which leaves the target as it was when copySource returns null.
 */
#include "model/CloudData.h"

CCloudData::CCloudData()
{
    kind = KindCloudData;
}

CCloudData::CCloudData(const CCloudData& other) : CDataBase()
{
    kind = KindCloudData;
    copy(other);
}

CCloudData& CCloudData::operator=(const CCloudData& other)
{
    copy(other);
    return *this;
}

CCloudData::~CCloudData() = default;

void CCloudData::copy(const CBasicData& other)
{
    const CCloudData* o = copySource<CCloudData>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    type = o->type;
    path = o->path;
    creator = o->creator;
    creatorId = o->creatorId;
    createTime = o->createTime;
}
