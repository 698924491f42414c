/*
 * Makes friend requests copyable through one function, copy(), used by the copy constructor and
 * assignment alike. A field added to CHello must be added there too, or copies will not carry it
 * over.
 */
#include "model/Hello.h"

CHello::CHello()
{
    kind = KindHello;
}

CHello::CHello(const CHello& other) : CDataBase()
{
    kind = KindHello;
    copy(other);
}

CHello& CHello::operator=(const CHello& other)
{
    copy(other);
    return *this;
}

CHello::~CHello() = default;

void CHello::copy(const CBasicData& other)
{
    const CHello* o = copySource<CHello>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    targetId = o->targetId;
    mesSvrId = o->mesSvrId;
    fromType = o->fromType;
    sourceType = o->sourceType;
    status = o->status;
    time = o->time;
    message = o->message;
    des = o->des;
    read = o->read;
}
