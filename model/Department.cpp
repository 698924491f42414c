/*
 * Copies and frees a whole department subtree: copy() empties this node with reset() and then
 * appends copies of the source's children and users, and freeing a child runs its destructor,
 * which frees the levels below.
 */
#include "model/Department.h"

#include "model/OwnedList.h"
#include "model/User.h"

CDepartment::CDepartment()
{
    kind = KindDepartment;
}

CDepartment::CDepartment(const CDepartment& other) : CDataBase()
{
    kind = KindDepartment;
    copy(other);
}

CDepartment& CDepartment::operator=(const CDepartment& other)
{
    copy(other);
    return *this;
}

CDepartment::~CDepartment()
{
    freeLists();
}

bool CDepartment::showsOnlineState(const std::wstring& departmentId)
{
    // The id "v-oa12" gives false and "v-oa.12" gives true; an id shorter than four characters
    // cannot match the prefix.
    const bool virtualDepartment = departmentId.compare(0, 4, L"v-oa") == 0
                                   && departmentId.find(L'.') == std::wstring::npos;
    return !virtualDepartment;
}

void CDepartment::freeLists()
{
    freeOwned(children);
    freeOwned(users);
}

void CDepartment::reset()
{
    CDataBase::reset();
    userCount = 0;
    sort = 9999;
    freeLists();
}

void CDepartment::copy(const CBasicData& other)
{
    // Null for a self-copy, where reset() would otherwise free the very subtree to be copied.
    const CDepartment* o = copySource<CDepartment>(other);
    if (!o)
        return;
    // Must come before CDataBase::copy, because it unsets the kind that the copy then brings back.
    reset();
    CDataBase::copy(other);
    parentId = o->parentId;
    md5 = o->md5;
    corpId = o->corpId;
    userCount = o->userCount;
    sort = o->sort;
    isShowOnlineState = o->isShowOnlineState;
    appendCopies(children, o->children);
    appendCopies(users, o->users);
}
