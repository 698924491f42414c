/*
 * Carries a corporation entry from one entity to another: copy construction and assignment both go
 * through copy(), which takes the sub-unit fields only from another CEntrance.
 */
#include "model/Entrance.h"

CEntrance::CEntrance()
{
    kind = KindEntrance;
}

CEntrance::CEntrance(const CEntrance& other) : CDataBase()
{
    kind = KindEntrance;
    copy(other);
}

CEntrance& CEntrance::operator=(const CEntrance& other)
{
    copy(other);
    return *this;
}

CEntrance::~CEntrance() = default;

void CEntrance::copy(const CBasicData& other)
{
    const CEntrance* o = copySource<CEntrance>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    subUnitId = o->subUnitId;
    subUnitName = o->subUnitName;
}
