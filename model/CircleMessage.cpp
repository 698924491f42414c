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
    const auto* o = dynamic_cast<const CCircleMessage*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
        return;
    CDataBase::copy(other);
    update = o->update;
    news = o->news;
    message = o->message;
}
