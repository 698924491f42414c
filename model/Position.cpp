/*
 * Builds and copies posts: the copy constructor and the assignment both go through copy(), so a
 * field added to the class needs a line there or copies lose it.
 */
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
    const CPosition* o = copySource<CPosition>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    corpId = o->corpId;
    corpName = o->corpName;
    departmentId = o->departmentId;
    departmentName = o->departmentName;
    pathName = o->pathName;
}
