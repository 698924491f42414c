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
    const auto* o = dynamic_cast<const CCloudData*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
        return;
    CDataBase::copy(other);
    type = o->type;
    path = o->path;
    creator = o->creator;
    creatorId = o->creatorId;
    createTime = o->createTime;
}
