#pragma once

#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/SessionType.h"
#include "network/controller/api/WindowTypes.h"

#include <QStringList>

#include <cstdint>
#include <string>

class CCloudFile;
class CMessage;
class CSession;

// Conversations, sending and reading messages, history and its search,
// drafts kept in the recent list, quick replies and nudges. GUI thread only.
//
// The page reads (getMessagePage, getMessagesAround, getMessagesByDate,
// getMessage, getNeighbourImage) are short indexed reads and answer at once;
// they touch only the store, which serialises its statements, so a window
// may also run them on a worker thread of its own to keep painting.
// Whole-history work (queueHistoryRequest, searchMessages) runs on the
// controller's history worker and answers through UI notifications.
class IChatControl
{
public:
    virtual ~IChatControl() = default;

    // ---- conversations ----
    // Makes the conversation, puts it at the top of the recent list and
    // posts SessionAdded; out (may be null) gets a copy.
    virtual void openSession(const std::wstring& id, SessionType kind, CSession* out) = 0;
    virtual void addSession(const CSession& session) = 0;
    virtual bool getSession(const std::wstring& id, CSession& out) = 0;
    virtual void getSessions(EntityList<CSession>& out) = 0;
    virtual void removeSession(const std::wstring& id) = 0;
    // Marks the conversation read (count 0) and posts SessionsChanged.
    virtual bool setUnread(const std::wstring& id, int count) = 0;
    virtual int unreadTotal() = 0;

    // ---- sending ----
    // Each fills out (new local id, time, sender, state), stores the message
    // and starts sending it; the result text is empty or the reason.
    // sendImage has copied the picture into the account's folders when it
    // returns: the caller may remove its file.
    virtual void sendText(const std::wstring& targetId, SessionType kind, const std::wstring& text, SendMode mode,
        CMessage* out) = 0;
    virtual void sendImage(const std::wstring& targetId, SessionType kind, const std::wstring& path, SendMode mode,
        CMessage* out) = 0;
    virtual void sendFile(const std::wstring& targetId, SessionType kind, const std::wstring& path, SendMode mode,
        CMessage* out) = 0;
    // The refusal text while nudges are limited, else empty.
    virtual std::wstring sendShake(const std::wstring& targetId, SessionType kind, CMessage* out) = 0;
    // Sends a stored message again.
    virtual void sendMessage(const CMessage& message) = 0;
    virtual void sendBurnReceipt(const CMessage& message) = 0;
    virtual void sendFileMessage(const std::wstring& targetId, SessionType kind, const CCloudFile& file) = 0;
    // The reason when it cannot be forwarded, else empty.
    virtual std::wstring forwardMessage(const CMessage& message, const std::wstring& targetId, SessionType kind) = 0;
    virtual void recallMessage(const std::wstring& conversationId, SessionType kind, const std::wstring& recalledId,
        CMessage* out) = 0;
    // "文件发送失败，获取文件名称为空！", "发送文件失败，不能为空文件！" or empty.
    virtual std::wstring checkSendFile(const std::wstring& path) = 0;

    // ---- stored messages ----
    virtual bool deleteMessage(const std::wstring& conversationId, const std::wstring& messageId) = 0;
    virtual bool setMessageStatus(const std::wstring& conversationId, const std::wstring& messageId,
        MessageStatus status) = 0;
    virtual bool getMessage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind) = 0;
    // A page of at most count messages, oldest first; recalls excluded;
    // MsgNone as the filter gives every kind.
    virtual bool getMessagePage(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
        const std::wstring& keyMessageId, PageDirection direction, int count, MsgType filter) = 0;
    virtual bool getMessagesAround(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
        const std::wstring& messageId, int count) = 0;
    // The newest messages of one day (dayStart in seconds since the epoch).
    virtual bool getMessagesByDate(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
        std::int64_t dayStart, int count, MsgType filter) = 0;
    // The picture message just older or newer in time than the given one.
    virtual bool getNeighbourImage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind, PageDirection direction) = 0;

    // ---- history and search on the history worker ----
    // Queues a history page; HistoryPage follows with the conversation id as
    // text. False when the controller is not running.
    virtual bool queueHistoryRequest(const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind) = 0;
    // Searches the conversation's stored messages for the keyword (at most
    // limit hits); MessageSearch follows with the conversation id as text,
    // the keyword as second text and the hits as payload.
    virtual bool searchMessages(const std::wstring& conversationId, SessionType kind, const std::wstring& keyword,
        int limit) = 0;

    // ---- attachments ----
    // The attachment's local file; empty while it is being downloaded (the
    // transfer observers hear of it under the message id) or when unknown.
    virtual std::wstring attachmentPath(const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind) = 0;
    virtual void downloadAttachment(const CMessage& message, const std::wstring& targetPath, AttachmentPart part) = 0;
    virtual std::wstring locationUrl(const CMessage& message) = 0;

    // ---- quick replies ----
    virtual QStringList getQuickReplies() = 0;
    virtual void setQuickReply(const QStringList& phrases) = 0;
};
