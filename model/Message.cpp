#include "model/Message.h"

#include "foundation/SafeFileName.h"
#include "model/ModelContext.h"
#include "model/MsgAttach.h"

#include <QString>

CMessage::CMessage()
{
    kind = KindMessage;
}

CMessage::CMessage(const CMessage& other) : CDataBase()
{
    kind = KindMessage;
    copy(other);
}

CMessage& CMessage::operator=(const CMessage& other)
{
    copy(other);
    return *this;
}

CMessage::~CMessage()
{
    deleteAttach(attachment);
    attachment = nullptr;
}

void CMessage::reset()
{
    deleteAttach(attachment);
    attachment = nullptr;
}

void CMessage::setAttachment(CMsgAttachBase* attach)
{
    if (attach == attachment)
        return;
    deleteAttach(attachment);
    attachment = attach;
}

void CMessage::copy(const CBasicData& other)
{
    const CMessage* o = copySource<CMessage>(other);
    if (!o)
        return;
    reset();
    CDataBase::copy(other);
    attachment = cloneAttach(o->attachment);
    sourceId = o->sourceId;
    sourceName = o->sourceName;
    targetId = o->targetId;
    targetName = o->targetName;
    time = o->time;
    des = o->des;
    status = o->status;
    belong = o->belong;
    isContinuity = o->isContinuity;
    isLocal = o->isLocal;
    callback = o->callback;
}

std::wstring CMessage::sessionId() const
{
    return (des && belong != SessionGroup) ? sourceId : targetId;
}

std::wstring CMessage::sessionName() const
{
    return (des && belong != SessionGroup) ? sourceName : targetName;
}

namespace {

// A peer's id as a file name: the same id always gives the same name, and no
// id can leave the folder it is put in.
QString idFileName(const std::wstring& id)
{
    return safeFileId(QString::fromStdWString(id));
}

QString extFileName(const std::wstring& ext)
{
    // An empty extension stays empty; the joined name then loses its
    // trailing dot when it is bounded as a safe file name (inDir).
    return ext.empty() ? QString() : safeFileName(QString::fromStdWString(ext));
}

std::wstring inDir(const std::wstring& dir, const QString& fileName)
{
    if (dir.empty())
        return std::wstring();
    // The joined name is bounded once more, as one plain file name.
    return dir + safeFileName(fileName).toStdWString();
}

}  // namespace

std::wstring CMessage::attachLocalPath(bool thumbnail) const
{
    if (!attachment)
        return std::wstring();
    IAccountDirs* dirs = ModelContext::accountDirs();
    const QString fileName = idFileName(attachment->attachId) + QLatin1Char('.')
                             + extFileName(attachment->attachExt);
    switch (attachment->kind) {
    case MsgImage:
        if (!dirs)
            return std::wstring();
        return inDir(thumbnail ? dirs->thumbnailDir() : dirs->imageDir(), fileName);
    case MsgAudio:
        return dirs ? inDir(dirs->audioDir(), fileName) : std::wstring();
    case MsgPosition:
        // The map picture of the position, named after the message.
        return dirs ? inDir(dirs->imageDir(), idFileName(id) + QStringLiteral(".png"))
                    : std::wstring();
    case MsgFile:
        return attachment->attachPath;
    case MsgVideo:
        if (!dirs)
            return std::wstring();
        if (thumbnail)
            return inDir(dirs->thumbnailDir(),
                         idFileName(attachment->attachId) + QStringLiteral(".jpg"));
        return inDir(dirs->videoDir(), fileName);
    default:
        return std::wstring();
    }
}
