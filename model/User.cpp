/*
 * Copies and frees a user together with the entrances and positions it owns. Copy construction and
 * assignment both go through copy, so each user ends up with list entries of its own.
 */
#include "model/User.h"

#include "model/Entrance.h"
#include "model/OwnedList.h"
#include "model/Position.h"

CUser::CUser()
{
    kind = KindUser;
}

CUser::CUser(const CUser& other) : CDataBase()
{
    kind = KindUser;
    copy(other);
}

CUser& CUser::operator=(const CUser& other)
{
    copy(other);
    return *this;
}

CUser::~CUser()
{
    freeLists();
}

void CUser::freeLists()
{
    freeOwned(entrances);
    freeOwned(positions);
}

void CUser::reset()
{
    CDataBase::reset();
    freeLists();
}

void CUser::copy(const CBasicData& other)
{
    const CUser* o = copySource<CUser>(other);
    // Tested before the reset, so a null source doesn't cost the user its present lists.
    if (!o)
        return;
    // The lists are appended to below; without this the old entries would stay among the new ones.
    reset();
    CDataBase::copy(other);
    headImg = o->headImg;
    headImg2 = o->headImg2;
    mobile = o->mobile;
    telephone = o->telephone;
    email = o->email;
    signature = o->signature;
    md5 = o->md5;
    sex = o->sex;
    isTop = o->isTop;
    topTime = o->topTime;
    qq = o->qq;
    weiXin = o->weiXin;
    idNumber = o->idNumber;
    talk1 = o->talk1;
    right1 = o->right1;
    open1 = o->open1;
    group1 = o->group1;
    room = o->room;
    appendCopies(entrances, o->entrances);
    appendCopies(positions, o->positions);
}
