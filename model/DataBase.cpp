/*
 * Implements the part common to the entities, and copies or frees an entity known only by its base
 * pointer. The kind field steers both: cloneData and deleteData each switch on it, and for a kind
 * they do not list the first returns null and the second frees nothing. A new entity kind
 * therefore has to be added to both switches.
 */
#include "model/DataBase.h"

#include "model/Entities.h"

CDataBase::CDataBase(const CDataBase& other) : CBasicData(other), kind(other.kind)
{
}

CDataBase& CDataBase::operator=(const CDataBase& other)
{
    if (this != &other)
        CDataBase::copy(other);
    return *this;
}

CDataBase::~CDataBase() = default;

void CDataBase::copy(const CBasicData& other)
{
    if (this == &other)
        return;
    CBasicData::copy(other);
    // A source that is a plain CBasicData has no kind to give, so the target keeps its own.
    if (const auto* entity = dynamic_cast<const CDataBase*>(&other))
        kind = entity->kind;
}

void CDataBase::reset()
{
    // extra and taken keep their values. With the kind unset, cloneData returns null and
    // deleteData leaves the object alone until a kind is set again.
    kind = KindUnset;
    id.clear();
    name.clear();
}

namespace {

// The source's kind alone picks T; T's own copy then decides whether the source fits. The caller
// owns the result.
template <class T>
CDataBase* cloneAs(const CDataBase* source)
{
    auto* copy = new T();
    copy->copy(*source);
    return copy;
}

}  // namespace

CDataBase* cloneData(const CDataBase* source)
{
    if (!source)
        return nullptr;
    switch (source->kind) {
    case KindUser: return cloneAs<CUser>(source);
    case KindGroup: return cloneAs<CGroup>(source);
    case KindEntrance: return cloneAs<CEntrance>(source);
    case KindPosition: return cloneAs<CPosition>(source);
    case KindDepartment: return cloneAs<CDepartment>(source);
    case KindDataList: {
        auto* list = new CDataList();
        // Lists are filled by copyItems instead of copy. A source that has the kind but not the
        // class gives a new list with nothing copied, not null.
        if (const auto* other = dynamic_cast<const CDataList*>(source))
            list->copyItems(*other);
        return list;
    }
    case KindGroupMember: return cloneAs<CGroupMember>(source);
    case KindMessage: return cloneAs<CMessage>(source);
    case KindSession: return cloneAs<CSession>(source);
    case KindHello: return cloneAs<CHello>(source);
    case KindState: return cloneAs<CState>(source);
    case KindPhoto: return cloneAs<CPhoto>(source);
    case KindCloudFile: return cloneAs<CCloudFile>(source);
    case KindQuickReply: return cloneAs<CQuickReply>(source);
    case KindCloudData: return cloneAs<CCloudData>(source);
    case KindApp: return cloneAs<CApp>(source);
    case KindFileInfo: return cloneAs<CFileInfo>(source);
    case KindCircleMessage: return cloneAs<CCircleMessage>(source);
    case KindCloudShareRole: return cloneAs<CCloudShareRole>(source);
    default: return nullptr;
    }
}

void deleteData(CDataBase* data)
{
    if (!data)
        return;
    switch (data->kind) {
    case KindUser:
    case KindGroup:
    case KindEntrance:
    case KindPosition:
    case KindDepartment:
    case KindDataList:
    case KindGroupMember:
    case KindMessage:
    case KindSession:
    case KindHello:
    case KindState:
    case KindPhoto:
    case KindCloudFile:
    case KindQuickReply:
    case KindCloudData:
    case KindApp:
    case KindFileInfo:
    case KindCircleMessage:
    case KindCloudShareRole:
        // The destructor is virtual, so the object is destroyed as what it
        // really is even when its kind was changed after it was made.
        delete data;
        return;
    default:
        return;
    }
}
