// Controller operations on conversations and messages.
#include "network/controller/Sower.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeUtil.h"
#include "model/Group.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "network/controller/AttachmentTransfers.h"
#include "network/controller/BusFacade.h"
#include "network/controller/EntityLists.h"
#include "extras/BusCompanyApp.h"
#include "services/BusMessage.h"


// ---- conversations -------------------------------------------------------------------

void CSower::openSession(const std::wstring& id, SessionType kind, CSession* out)
{
    // Starts as an empty session. Users and groups fill it from their records; for other kinds it
    // holds just the id and kind set further down.
    CSession session;
    if (kind == SessionUser) {
        CUser user;
        // The result is ignored on purpose of opening at once: a user not yet stored leaves an
        // empty record, and refresh has the data requested meanwhile.
        getUser(user, id, true);
        sessionFromUser(user, session);
    } else if (kind == SessionGroup) {
        CGroup group;
        getGroup(group, id, true);
        sessionFromGroup(group, session);
    }
    // Set after the conversion so that the caller's id and kind hold whatever the record
    // contained. For an unknown user or group the record could not supply them.
    session.id = id;
    session.belong = kind;
    addSession(session);
    // The caller gets the session as built here, not the entry of the recent list, so anything the
    // list keeps in addition is not in out.
    if (out)
        out->copy(session);
}

void CSower::addSession(const CSession& session)
{
    if (!m_data)
        return;
    // The list is changed before the windows are told, so an observer that reads it on the notice
    // finds the session there. The payload points to the caller's object and should be copied if
    // kept.
    m_data->recentSessions().addSession(session);
    if (m_ui)
        m_ui->notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, session.id, L"open", &session);
}

bool CSower::getSession(const std::wstring& id, CSession& out)
{
    return m_data && m_data->recentSessions().getSession(id, out);
}

void CSower::getSessions(EntityList<CSession>& out)
{
    std::list<CSession*> read;
    if (m_data)
        m_data->getSessions(read);
    takeEntities(read, out);
}

void CSower::removeSession(const std::wstring& id)
{
    if (!m_data)
        return;
    CRecentSessionList& recent = m_data->recentSessions();
    CSession session;
    // Has to be read before the removal, which takes away both the unread count and the kind that
    // the read mark needs.
    const bool hadUnread = recent.getSession(id, session) && session.unread > 0;
    // If nothing was removed, neither a read mark nor a notice goes out. An entry with 3 unread
    // messages causes both; one with 0 causes only the notice.
    if (!recent.removeSession(id))
        return;
    // The server is told the conversation was read, as opening it tells it:
    // otherwise the next login's last contacts, and the user's other
    // devices, would bring it back with the old count and its badge.
    if (hadUnread && m_facade)
        m_facade->message->sendReadMark(id, session.belong);
    // What the conversation held unread goes with it: the windows are told
    // the list changed (no payload), so that the unread count, the taskbar's
    // flash and the tray follow.
    if (m_ui)
        m_ui->notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, id, std::wstring(), nullptr);
}

// Needs both the data centre and the facade, since it changes the local count and reports to the
// server. False means that one was missing, the session is not in the list, or the list did not
// take the count.
bool CSower::setUnread(const std::wstring& id, int count)
{
    if (!m_data || !m_facade)
        return false;
    CRecentSessionList& recent = m_data->recentSessions();
    CSession session;
    if (!recent.getSession(id, session))
        return false;
    // Sent before the local change and without the count: the server learns only that this
    // conversation was read.
    m_facade->message->sendRead(id, session.belong);
    // Sessions of this kind also have a counter in the company application service, addressed by
    // the same id, which is cleared along with the list's.
    if (session.belong == SessionAppRemind)
        m_facade->companyApp->clearUnread(id);
    CSession updated;
    if (!recent.setUnread(id, count, updated))
        return false;
    // Unlike removeSession, the notice carries the changed session as its payload, so observers
    // can update a single entry.
    if (m_ui)
        m_ui->notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, id, std::wstring(), &updated);
    return true;
}

int CSower::unreadTotal()
{
    return m_data ? m_data->recentSessions().unreadTotal() : 0;
}

// ---- messages ----------------------------------------------------------------------

void CSower::sendText(const std::wstring& targetId, SessionType kind, const std::wstring& text, SendMode mode,
    CMessage* out)
{
    // Without a facade nothing is sent and out stays as the caller passed it. sendImage and
    // sendFile behave the same, with a path in place of the text.
    if (m_facade)
        m_facade->message->sendText(targetId, kind, text, static_cast<int>(mode), out);
}

void CSower::sendImage(const std::wstring& targetId, SessionType kind, const std::wstring& path, SendMode mode,
    CMessage* out)
{
    if (m_facade)
        m_facade->message->sendImage(targetId, kind, path, static_cast<int>(mode), out);
}

void CSower::sendFile(const std::wstring& targetId, SessionType kind, const std::wstring& path, SendMode mode,
    CMessage* out)
{
    if (m_facade)
        m_facade->message->sendFile(targetId, kind, path, static_cast<int>(mode), out);
}

// Unlike the sends above, it answers with a text, so a missing facade can be reported to the user
// with kUnavailableText.
std::wstring CSower::sendShake(const std::wstring& targetId, SessionType kind, CMessage* out)
{
    return m_facade ? m_facade->message->sendShake(targetId, kind, out) : std::wstring(kUnavailableText);
}

// Goes to the service's resend operation, so the caller brings a complete message instead of the
// separate parts that sendText takes.
void CSower::sendMessage(const CMessage& message)
{
    if (m_facade)
        m_facade->message->resendMessage(message);
}

void CSower::sendBurnReceipt(const CMessage& message)
{
    if (m_facade)
        m_facade->message->sendBurnReceipt(message);
}

// Sends a message about a file that is already on the cloud disk; no local path is involved and no
// upload is started here.
void CSower::sendFileMessage(const std::wstring& targetId, SessionType kind, const CCloudFile& file)
{
    if (m_facade)
        m_facade->message->sendFileInfoMessage(targetId, kind, file);
}

std::wstring CSower::forwardMessage(const CMessage& message, const std::wstring& targetId, SessionType kind)
{
    if (!m_facade)
        return kUnavailableText;
    // The service works on a copy: the window's message stays as it was.
    CMessage copy(message);
    // The copy lives only until this method returns, so whatever the service changes in it is not
    // seen by the caller.
    return m_facade->message->forwardMessage(&copy, targetId, kind);
}

void CSower::recallMessage(const std::wstring& conversationId, SessionType kind, const std::wstring& recalledId,
    CMessage* out)
{
    if (m_facade)
        m_facade->message->recallMessage(conversationId, kind, recalledId, out);
}

bool CSower::deleteMessage(const std::wstring& conversationId, const std::wstring& messageId)
{
    return m_facade && m_facade->message && m_facade->message->deleteMessage(conversationId, messageId);
}

// Changes the stored status only: neither the server nor the windows are told from here, so a
// caller that needs the display updated has to see to it.
bool CSower::setMessageStatus(const std::wstring& conversationId, const std::wstring& messageId,
    MessageStatus status)
{
    return m_data && m_data->updateMessageStatus(conversationId, messageId, status);
}

bool CSower::getMessage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
    SessionType kind)
{
    return m_data && m_data->getMessage(conversationId, messageId, kind, out);
}

bool CSower::getMessagePage(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
    const std::wstring& keyMessageId, PageDirection direction, int count, MsgType filter)
{
    std::list<CMessage*> read;
    // The store takes the direction as a flag: Older becomes true, and another direction false.
    // The key message, count and filter are passed on unchanged.
    const bool found = m_data
        && m_data->getMessagePage(read, conversationId, kind, keyMessageId, direction == PageDirection::Older, count,
            filter);
    // Runs whatever the result, so messages already read pass to out and are not left as raw
    // pointers. The two methods below follow the same pattern.
    takeEntities(read, out);
    return found;
}

bool CSower::getMessagesAround(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
    const std::wstring& messageId, int count)
{
    std::list<CMessage*> read;
    const bool found = m_data && m_data->getMessagesAround(read, conversationId, kind, messageId, count);
    takeEntities(read, out);
    return found;
}

// dayStart is handed to the store as it is, so the caller works out where the day begins.
bool CSower::getMessagesByDate(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
    std::int64_t dayStart, int count, MsgType filter)
{
    std::list<CMessage*> read;
    const bool found = m_data && m_data->getMessagesByDate(read, conversationId, kind, dayStart, count, filter);
    takeEntities(read, out);
    return found;
}


// Returns a single message instead of a page, and turns the direction into the same flag as
// getMessagePage does.
bool CSower::getNeighbourImage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
    SessionType kind, PageDirection direction)
{
    return m_data
        && m_data->getNeighbourImage(conversationId, messageId, kind, direction == PageDirection::Older, out);
}

// Returns a path only when the file can be used right away. An empty result means that the message
// is not stored or that a download has just been asked for.
std::wstring CSower::attachmentPath(const std::wstring& conversationId, const std::wstring& messageId,
    SessionType kind)
{
    CMessage message;
    if (!getMessage(message, conversationId, messageId, kind))
        return std::wstring();
    const std::wstring path = message.attachLocalPath(false);
    // The recorded path alone is not enough, as the file may have been moved or deleted since. In
    // that case it is fetched again, just like one that was never downloaded.
    if (!path.empty() && fileExistsW(path))
        return path;
    // The window asks again once the download has finished.
    downloadAttachment(message, std::wstring(), AttachmentPart::Full);
    return std::wstring();
}

// attachmentPath passes an empty target path, leaving the place to the transfer service; callers
// with a place of their own name it here.
void CSower::downloadAttachment(const CMessage& message, const std::wstring& targetPath, AttachmentPart part)
{
    if (m_facade && m_facade->attach)
        m_facade->attach->downloadAttachment(message, targetPath, static_cast<int>(part));
}

std::wstring CSower::locationUrl(const CMessage& message)
{
    if (!m_data)
        return std::wstring();
    std::wstring longitude;
    std::wstring latitude;
    // The cast gives null for another kind of attachment and for no attachment at all. The
    // coordinates then stay empty, and the address still holds its "lo" and "la" parameters
    // without values.
    if (const auto* position = dynamic_cast<const CMsgPosition*>(message.attachment)) {
        longitude = position->lo;
        latitude = position->la;
    }
    // Every value is percent-encoded: a name holding "&" or "#" must not add
    // parameters or cut the address.
    const QString time = formatMsecs(message.time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Only the values are encoded: doing it to the finished address would also encode the "&" and
    // "=" that separate the parameters.
    const std::wstring url = m_data->serverUrl(L"client/location.html?", false) + L"name="
        + percentEncode(message.sessionName()) + L"&time=" + percentEncode(time.toStdWString()) + L"&lo="
        + percentEncode(longitude) + L"&la=" + percentEncode(latitude);
    // The log gets a redacted copy, while the caller gets the full address.
    writeLogQ(QStringLiteral("url"), redactSecrets(QString::fromStdWString(url)));
    return url;
}

// An empty result means that the file may be sent; otherwise the text is the reason to show. The
// name is checked before the size, so a path without a file name gets its own message.
std::wstring CSower::checkSendFile(const std::wstring& path)
{
    if (fileNameOfPath(path, true).empty())
        return L"文件发送失败，获取文件名称为空！";
    // Covers negative sizes as well as 0, so the smallest file that passes has one byte.
    if (fileSize(path) <= 0)
        return L"发送文件失败，不能为空文件！";
    return std::wstring();
}
