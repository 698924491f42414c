#include "model/Position.h"

CPosition::CPosition()
{
    kind = KindPosition;
}

CPosition::CPosition(const CPosition& other) : CDataBase()
{
    kind = KindPosition;
    copy(other);
}

CPosition& CPosition::operator=(const CPosition& other)
{
    copy(other);
    return *this;
}

CPosition::~CPosition() = default;

void CPosition::copy(const CBasicData& other)
{
    const auto* o = dynamic_cast<const CPosition*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
        return;
    CDataBase::copy(other);
    corpId = o->corpId;
    corpName = o->corpName;
    departmentId = o->departmentId;
    departmentName = o->departmentName;
    pathName = o->pathName;
}
