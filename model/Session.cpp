/*
 * Builds conversation entries for the recent list and copies them between objects. A message
 * passes through messageDigest, which fills in the peer, kind, time and a one-line summary;
 * sessionFromMessage then adds the settings already stored for that peer. The group and user
 * fillers write straight into the caller's entry and leave untouched what they don't set, such as
 * unread, desc and time.
 */
#include "model/Session.h"

#include "model/Group.h"
#include "model/Message.h"
#include "model/ModelContext.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/User.h"

CSession::CSession()
{
    kind = KindSession;
}

CSession::CSession(const CSession& other) : CDataBase()
{
    kind = KindSession;
    copy(other);
}

CSession& CSession::operator=(const CSession& other)
{
    copy(other);
    return *this;
}

CSession::~CSession() = default;

void CSession::copy(const CBasicData& other)
{
    const CSession* o = copySource<CSession>(other);
    // On null the target keeps all its values, the base fields included.
    if (!o)
        return;
    CDataBase::copy(other);
    belong = o->belong;
    unread = o->unread;
    disturb = o->disturb;
    top = o->top;
    desc = o->desc;
    time = o->time;
}

void CSession::reset()
{
}

namespace {

std::wstring remoteControlDigest(std::int32_t action, bool fromPeer)
{
    switch (action) {
    case 1: return fromPeer ? L"[对方发起远程协助]" : L"[您发起远程协助]";
    case 2: return fromPeer ? L"[对方接受远程协助]" : L"[您已接受远程协助]";
    case 3: return fromPeer ? L"[对方拒绝远程协助]" : L"[您已拒绝远程协助]";
    case 4: return fromPeer ? L"[对方取消了远程协助]" : L"[您已取消了远程协助]";
    default: return std::wstring();
    }
}

// At most one character more than a summary keeps, so that a cut shows.
std::wstring attachDigest(const CMsgAttachBase& attach, bool fromPeer)
{
    switch (attach.kind) {
    case MsgPrompt: return L"[" + attach.text.substr(0, kMostDigestChars) + L"]";
    case MsgImage: return L"[图片]";
    case MsgPosition: return L"[位置]";
    case MsgFile: return L"[文件]";
    case MsgShake: return L"[抖动]";
    case MsgRecall: return L"[消息撤回]";
    case MsgRemoteControl:
        // An action outside 1 to 4, or an attachment of another class, falls through to the
        // attachment's own text.
        if (const auto* remote = dynamic_cast<const CMsgRemoteControl*>(&attach)) {
            std::wstring text = remoteControlDigest(remote->action, fromPeer);
            if (!text.empty())
                return text;
        }
        return attach.text.substr(0, kMostDigestChars + 1);
    default: return attach.text.substr(0, kMostDigestChars + 1);
    }
}

}  // namespace

void messageDigest(const CMessage& message, CSession& out)
{
    out.desc.clear();
    out.id = message.sessionId();
    out.name = message.sessionName();
    // The sender's name goes in first, so it counts towards the length limit below.
    if (message.des && message.belong == SessionGroup)
        out.desc = message.sourceName + L"\uFF1A";
    out.belong = message.belong;
    out.time = message.time;
    // Returns before the attachment is looked at, so the summary shows the tag and none of the
    // content.
    if (message.callback == 1) {
        out.desc += L"[阅后即焚]";
        return;
    }
    if (!message.attachment)
        return;
    out.desc += attachDigest(*message.attachment, message.des != 0);
    // For example, 300 characters of plain text arrive as 257, are cut to 255 and end at 256 with
    // the ellipsis.
    if (out.desc.size() > kMostDigestChars) {
        out.desc.resize(kMostDigestChars - 1);
        out.desc += L'\u2026';
    }
}

void sessionFromMessage(const CMessage& message, CDataBase* out)
{
    CSession session;
    messageDigest(message, session);
    CSession stored;
    CRecentSessionList* recent = ModelContext::recentSessions();
    // The look-up needs the id that messageDigest has just set. Without a stored entry the
    // defaults stay: unread 0, disturb 1, top 0.
    if (recent && recent->getSession(session.id, stored)) {
        session.unread = stored.unread;
        session.disturb = stored.disturb;
        session.top = stored.top;
    }
    if (out)
        out->copy(session);
}

void sessionFromGroup(const CGroup& group, CSession& out)
{
    out.id = group.id;
    out.name = group.name;
    out.belong = SessionGroup;
    out.top = group.top;
    // Any nonzero value is stored as 1.
    out.disturb = group.disturb != 0 ? 1 : 0;
}

void sessionFromUser(const CUser& user, CSession& out)
{
    out.id = user.id;
    out.name = user.name;
    out.belong = SessionUser;
    out.top = user.isTop != 0 ? 1 : 0;
}
