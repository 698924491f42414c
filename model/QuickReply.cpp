#include "model/QuickReply.h"

CQuickReply::CQuickReply()
{
    kind = KindQuickReply;
}

CQuickReply::CQuickReply(const CQuickReply& other) : CDataBase()
{
    kind = KindQuickReply;
    copy(other);
}

CQuickReply& CQuickReply::operator=(const CQuickReply& other)
{
    copy(other);
    return *this;
}

CQuickReply::~CQuickReply() = default;

void CQuickReply::copy(const CBasicData& other)
{
    const auto* o = dynamic_cast<const CQuickReply*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
        return;
    CDataBase::copy(other);
    md5 = o->md5;
    values = o->values;
}
