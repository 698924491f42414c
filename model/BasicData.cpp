/*
 * Copies the four fields of a record. Assignment names CBasicData::copy in full so that no derived
 * override runs, and copying a record onto itself does nothing.
 */
#include "model/BasicData.h"

CBasicData::CBasicData(const CBasicData& other)
    : id(other.id), name(other.name), extra(other.extra), taken(other.taken)
{
}

CBasicData& CBasicData::operator=(const CBasicData& other)
{
    if (this != &other)
        CBasicData::copy(other);
    return *this;
}

CBasicData::~CBasicData() = default;

void CBasicData::copy(const CBasicData& other)
{
    if (this == &other)
        return;
    id = other.id;
    name = other.name;
    extra = other.extra;
    taken = other.taken;
}

void CBasicData::reset()
{
}
