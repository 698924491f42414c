/*
 * Holds the record of a file transfer and translates its action between number and word. The two
 * translation functions share one table, and copy() serves both the copy constructor and
 * assignment.
 */
#include "model/FileInfo.h"

namespace {
// A word's position is its action number, so "cancel" is 2; reordering the table would change what
// existing numbers mean, and kActionWordCount must match its length.
const wchar_t* const kActionWords[] = {L"request", L"receive", L"cancel", L"change", L"notP2P"};
constexpr int kActionWordCount = 5;
}  // namespace

std::wstring transferActionName(std::int32_t action)
{
    if (action < 0 || action >= kActionWordCount)
        return std::wstring();
    return kActionWords[action];
}

std::int32_t transferActionFromName(const QString& name)
{
    const QString lower = name.toLower();
    for (int action = 0; action < kActionWordCount; ++action) {
        // The table's word is lowered too, because "notP2P" contains capitals and would otherwise
        // never match.
        if (lower == QString::fromWCharArray(kActionWords[action]).toLower())
            return action;
    }
    return TransferUnknown;
}

CFileInfo::CFileInfo()
{
    kind = KindFileInfo;
}

CFileInfo::CFileInfo(const CFileInfo& other) : CDataBase()
{
    kind = KindFileInfo;
    copy(other);
}

CFileInfo& CFileInfo::operator=(const CFileInfo& other)
{
    copy(other);
    return *this;
}

CFileInfo::~CFileInfo() = default;

void CFileInfo::copy(const CBasicData& other)
{
    const CFileInfo* o = copySource<CFileInfo>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    attachId = o->attachId;
    sourceId = o->sourceId;
    sourceName = o->sourceName;
    targetId = o->targetId;
    size = o->size;
    time = o->time;
    action = o->action;
    belong = o->belong;
    localPath = o->localPath;
    des = o->des;
    tag = o->tag;
    waiting = o->waiting;
    onlineFile = o->onlineFile;
}

std::wstring CFileInfo::sessionId() const
{
    // A group transfer belongs to targetId whatever des says; otherwise a non-zero des selects
    // sourceId and zero selects targetId.
    return (des && belong != SessionGroup) ? sourceId : targetId;
}
