/*
 * Sends copy construction and assignment of pictures through copy(), which changes nothing when
 * copySource yields no CPhoto to read from.
 */
#include "model/Photo.h"

CPhoto::CPhoto()
{
    kind = KindPhoto;
}

CPhoto::CPhoto(const CPhoto& other) : CDataBase()
{
    kind = KindPhoto;
    copy(other);
}

CPhoto& CPhoto::operator=(const CPhoto& other)
{
    copy(other);
    return *this;
}

CPhoto::~CPhoto() = default;

void CPhoto::copy(const CBasicData& other)
{
    const CPhoto* o = copySource<CPhoto>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    image = o->image;
    path = o->path;
}
