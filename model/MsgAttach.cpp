/*
 * Implements the attachment classes of chat messages and the functions that create, clone and free
 * them by kind. Each constructor stamps its kind, and that number later tells newOfClass which
 * class to build. cloneAttach then relies on the virtual copy(), where a class first lets the base
 * copy the shared fields and then adds its own. Kind and class must therefore agree, or a clone
 * loses fields.
 */
#include "model/MsgAttach.h"

#include "model/OwnedList.h"

CMsgAttachBase::~CMsgAttachBase() = default;

void CMsgAttachBase::copy(const CMsgAttachBase& other)
{
    if (this == &other)
        return;
    attachId = other.attachId;
    text = other.text;
    md5 = other.md5;
    length = other.length;
    attachExt = other.attachExt;
    // The kind travels with the data, so a plain attachment made by cloneAttach still reports the
    // source's kind.
    kind = other.kind;
    attachPath = other.attachPath;
    keep = other.keep;
}

CMsgPrompt::CMsgPrompt() { kind = MsgPrompt; }
CMsgText::CMsgText() { kind = MsgText; }
CMsgShake::CMsgShake() { kind = MsgShake; }
CMsgBurn::CMsgBurn() { kind = MsgBurn; }

CMsgImg::CMsgImg() { kind = MsgImage; }

void CMsgImg::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    // A source of another class passes on only the shared fields; the thumbnail size here then
    // stays as it was.
    if (const auto* o = dynamic_cast<const CMsgImg*>(&other)) {
        thumbw = o->thumbw;
        thumbh = o->thumbh;
    }
}

CMsgAudio::CMsgAudio() { kind = MsgAudio; }

void CMsgAudio::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgAudio*>(&other))
        voicelength = o->voicelength;
}

CMsgPosition::CMsgPosition() { kind = MsgPosition; }

void CMsgPosition::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgPosition*>(&other)) {
        lo = o->lo;
        la = o->la;
    }
}

CMsgFile::CMsgFile() { kind = MsgFile; }

// A field added to this class must be copied here too, or clones would show its default.
void CMsgFile::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgFile*>(&other)) {
        isOnline = o->isOnline;
        isGroupFile = o->isGroupFile;
    }
}

CMsgRichTextLink::CMsgRichTextLink() { kind = MsgRichLink; }

// Written out because a member-wise copy would share the item pointers, and both objects would
// then free them.
CMsgRichTextLink::CMsgRichTextLink(const CMsgRichTextLink& other) : CMsgAttachBase()
{
    copy(other);
}

CMsgRichTextLink& CMsgRichTextLink::operator=(const CMsgRichTextLink& other)
{
    copy(other);
    return *this;
}

CMsgRichTextLink::~CMsgRichTextLink()
{
    clearItems();
}

void CMsgRichTextLink::clearItems()
{
    freeOwned(items);
}

void CMsgRichTextLink::copy(const CMsgAttachBase& other)
{
    // The base's own self test only ends the base copy. Without this one, copying an object onto
    // itself would free its items in clearItems() and then read them from the emptied list.
    if (this == &other)
        return;
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgRichTextLink*>(&other)) {
        // Old items go first, since appendCopies adds to the list; two items copied over three
        // would otherwise leave five.
        clearItems();
        appendCopies(items, o->items);
    }
}

CMsgVideo::CMsgVideo() { kind = MsgVideo; }

void CMsgVideo::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgVideo*>(&other)) {
        videolength = o->videolength;
        width = o->width;
        height = o->height;
    }
}

CMsgTurnback::CMsgTurnback() { kind = MsgRecall; }

void CMsgTurnback::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgTurnback*>(&other)) {
        recallId = o->recallId;
        recallText = o->recallText;
    }
}

CMsgVideoAudioTalk::CMsgVideoAudioTalk() { kind = MsgTalk; }

void CMsgVideoAudioTalk::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgVideoAudioTalk*>(&other)) {
        meetingId = o->meetingId;
        callFlag = o->callFlag;
        action = o->action;
    }
}

CMsgRemoteControl::CMsgRemoteControl() { kind = MsgRemoteControl; }

void CMsgRemoteControl::copy(const CMsgAttachBase& other)
{
    CMsgAttachBase::copy(other);
    if (const auto* o = dynamic_cast<const CMsgRemoteControl*>(&other)) {
        action = o->action;
        nnsid = o->nnsid;
        nnspw = o->nnspw;
    }
}

namespace {

// The class of an attachment kind; null for kinds that are plain
// attachments (including burn receipts, which add nothing to the base).
CMsgAttachBase* newOfClass(std::int32_t kind)
{
    switch (kind) {
    case MsgPrompt: return new CMsgPrompt();
    case MsgText: return new CMsgText();
    case MsgImage: return new CMsgImg();
    case MsgAudio: return new CMsgAudio();
    case MsgPosition: return new CMsgPosition();
    case MsgFile: return new CMsgFile();
    case MsgRichLink: return new CMsgRichTextLink();
    case MsgVideo: return new CMsgVideo();
    case MsgShake: return new CMsgShake();
    case MsgRecall: return new CMsgTurnback();
    case MsgTalk: return new CMsgVideoAudioTalk();
    case MsgRemoteControl: return new CMsgRemoteControl();
    // Null lets the two callers differ: cloneAttach copies the kind onto a plain attachment, while
    // newAttach returns one without it.
    default: return nullptr;
    }
}

}  // namespace

CMsgAttachBase* cloneAttach(const CMsgAttachBase* source)
{
    if (!source)
        return nullptr;
    // Chosen by the stored kind, not the real class: a CMsgImg whose kind said MsgText would come
    // back as a CMsgText without its thumbnail size.
    CMsgAttachBase* copy = newOfClass(source->kind);
    if (!copy)
        copy = new CMsgAttachBase();
    // Runs the new object's own override, which brings the class's extra fields along. A rich
    // link's items are duplicated as well, so source and clone can be freed in either order.
    copy->copy(*source);
    return copy;
}

void deleteAttach(CMsgAttachBase* attach)
{
    // Deleting null does nothing, so a message without an attachment needs no test before calling
    // this.
    delete attach;
}

CMsgAttachBase* newAttach(std::int32_t kind)
{
    // Handled first because newOfClass returns null for this kind, which would end in the plain
    // attachment below.
    if (kind == MsgBurn)
        return new CMsgBurn();
    if (CMsgAttachBase* attach = newOfClass(kind))
        return attach;
    // The requested number is not stored in the result, so an unknown kind cannot be read back
    // from it.
    return new CMsgAttachBase();
}
