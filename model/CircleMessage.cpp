/*
 * Sets the record's kind and copies it through one method. The copy constructor sets the kind
 * first, but CDataBase::copy then replaces it with the source's kind.
 */
#include "model/CircleMessage.h"

CCircleMessage::CCircleMessage()
{
    kind = KindCircleMessage;
}

CCircleMessage::CCircleMessage(const CCircleMessage& other) : CDataBase()
{
    kind = KindCircleMessage;
    copy(other);
}

CCircleMessage& CCircleMessage::operator=(const CCircleMessage& other)
{
    copy(other);
    return *this;
}

CCircleMessage::~CCircleMessage() = default;

void CCircleMessage::copy(const CBasicData& other)
{
    const CCircleMessage* o = copySource<CCircleMessage>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    update = o->update;
    news = o->news;
    message = o->message;
}
