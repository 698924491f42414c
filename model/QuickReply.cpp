/*
 * Gives quick replies one copying path, copy(), for construction and assignment; the copy
 * constructor sets kind itself because it starts from a default-built CDataBase.
 */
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
    const CQuickReply* o = copySource<CQuickReply>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    md5 = o->md5;
    values = o->values;
}
