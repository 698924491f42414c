/*
 * Plays the chat controller from memory: reads copy out what a test has put in the fields, while
 * changes such as a deletion or a new status are recorded and leave those fields as they were. The
 * sends that hand back a message go through fill, which gives it an id, target, time and status;
 * text and image sends then add an attachment. A sent message is not put into messages, so a test
 * that wants to read it back stores it there itself. Fields and scripted answers must be set
 * before the call that needs them.
 */
#pragma once

#include "network/controller/api/IChatControl.h"
#include "tests/support/CallRecorder.h"

#include "model/CloudFile.h"
#include "model/Message.h"
#include "model/Session.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <map>
#include <vector>

// Records every chat operation. Conversations and stored messages answer
// from the fields below; texts and flags from the scripted answers
// ("sendShake", "forwardMessage", "checkSendFile", "attachmentPath",
// "locationUrl", "setUnread", "deleteMessage", "setMessageStatus",
// "queueHistoryRequest", "searchMessages").
class FakeChatControl : public IChatControl, public CallRecorder
{
public:
    // Read by getSession and getSessions; openSession, addSession and removeSession leave it as
    // the test set it.
    std::vector<CSession> sessions;
    // Stored messages of each conversation, oldest first.
    std::map<std::wstring, std::vector<CMessage>> messages;
    QStringList quickReplies;
    // The id the send operations give the message they fill.
    std::wstring nextMessageId = L"fake-message";
    // When set, each send gives nextMessageId followed by a running number.
    bool numberMessageIds = false;
    // The time the send operations give the message they fill.
    std::int64_t sendTime = 0;

    // Builds a new session from the two arguments even when sessions holds one with that id, so
    // stored details do not reach out. A null out is allowed.
    void openSession(const std::wstring& id, SessionType sessionKind, CSession* out) override
    {
        record("openSession", {arg(id), kind(sessionKind)});
        CSession session;
        session.id = id;
        session.belong = sessionKind;
        if (out)
            *out = session;
    }
    void addSession(const CSession& session) override { record("addSession", {arg(session.id)}); }
    // The first session with the id wins; without one, out keeps what the caller had in it.
    bool getSession(const std::wstring& id, CSession& out) override
    {
        record("getSession", {arg(id)});
        for (const CSession& session : sessions) {
            if (session.id == id) {
                out = session;
                return true;
            }
        }
        return false;
    }
    // Appends copies in the order of sessions and does not empty out first.
    void getSessions(EntityList<CSession>& out) override
    {
        record("getSessions");
        for (const CSession& session : sessions)
            out.push_back(std::make_unique<CSession>(session));
    }
    void removeSession(const std::wstring& id) override { record("removeSession", {arg(id)}); }
    // The count is only recorded: neither sessions nor unreadTotal follows it, so a test scripts
    // "unreadTotal" itself.
    bool setUnread(const std::wstring& id, int count) override
    {
        record("setUnread", {arg(id), arg(count)});
        return answerBool("setUnread", true);
    }
    int unreadTotal() override
    {
        record("unreadTotal");
        return answerInt("unreadTotal", 0);
    }

    void sendText(const std::wstring& targetId, SessionType sessionKind, const std::wstring& text, SendMode mode,
        CMessage* out) override
    {
        record("sendText", {arg(targetId), kind(sessionKind), arg(text), kind(mode)});
        fill(targetId, sessionKind, out);
        // With a null out the call is recorded and nothing more happens.
        if (out) {
            auto* attach = new CMsgText;
            attach->text = text;
            out->setAttachment(attach);
        }
    }
    void sendImage(const std::wstring& targetId, SessionType sessionKind, const std::wstring& path, SendMode mode,
        CMessage* out) override
    {
        // Like the core, it has what it needs of the picture (here its size)
        // before it returns.
        const QSize size = QImage(QString::fromStdWString(path)).size();
        // A file QImage cannot read gives a null image, recorded as "0x0"; a picture 640 wide and
        // 480 high gives "640x480".
        record("sendImage", {arg(targetId), kind(sessionKind), arg(path), kind(mode),
                                QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
        fill(targetId, sessionKind, out);
        if (out) {
            // Named like the core names it: an id of its own and the file's suffix.
            auto* attach = new CMsgImg;
            // Needs fill to have run, since the new id is taken from out. The suffix comes without
            // its dot: "a/photo.png" gives "png".
            attach->attachId = out->id;
            attach->attachExt = QFileInfo(QString::fromStdWString(path)).suffix().toStdWString();
            attach->attachPath = path;
            out->setAttachment(attach);
        }
    }
    // Unlike the text and image sends this sets no attachment; the path is found only in the
    // recorded arguments.
    void sendFile(const std::wstring& targetId, SessionType sessionKind, const std::wstring& path, SendMode mode,
        CMessage* out) override
    {
        record("sendFile", {arg(targetId), kind(sessionKind), arg(path), kind(mode)});
        fill(targetId, sessionKind, out);
    }
    std::wstring sendShake(const std::wstring& targetId, SessionType sessionKind, CMessage* out) override
    {
        record("sendShake", {arg(targetId), kind(sessionKind)});
        // A scripted text is a refusal: it is returned, out stays untouched and no running number
        // is used up. Without a script the text is empty and the shake counts as sent.
        const std::wstring refusal = answerText("sendShake");
        if (refusal.empty())
            fill(targetId, sessionKind, out);
        return refusal;
    }
    void sendMessage(const CMessage& message) override { record("sendMessage", {arg(message.id)}); }
    void sendBurnReceipt(const CMessage& message) override { record("sendBurnReceipt", {arg(message.id)}); }
    void sendFileMessage(const std::wstring& targetId, SessionType sessionKind, const CCloudFile& file) override
    {
        record("sendFileMessage", {arg(targetId), kind(sessionKind), arg(file.id)});
    }
    std::wstring forwardMessage(const CMessage& message, const std::wstring& targetId,
        SessionType sessionKind) override
    {
        record("forwardMessage", {arg(message.id), arg(targetId), kind(sessionKind)});
        return answerText("forwardMessage");
    }
    // The message in out is the recall's own, with an id from fill; the recalled one stays in
    // messages unchanged.
    void recallMessage(const std::wstring& conversationId, SessionType sessionKind, const std::wstring& recalledId,
        CMessage* out) override
    {
        record("recallMessage", {arg(conversationId), kind(sessionKind), arg(recalledId)});
        fill(conversationId, sessionKind, out);
    }
    std::wstring checkSendFile(const std::wstring& path) override
    {
        record("checkSendFile", {arg(path)});
        return answerText("checkSendFile");
    }

    // Answers true unless scripted otherwise, yet the message stays in messages and getMessage
    // still finds it.
    bool deleteMessage(const std::wstring& conversationId, const std::wstring& messageId) override
    {
        record("deleteMessage", {arg(conversationId), arg(messageId)});
        return answerBool("deleteMessage", true);
    }
    // The new status reaches the recorded arguments only; a later getMessage gives the stored one.
    bool setMessageStatus(const std::wstring& conversationId, const std::wstring& messageId,
        MessageStatus status) override
    {
        record("setMessageStatus", {arg(conversationId), arg(messageId), kind(status)});
        return answerBool("setMessageStatus", true);
    }
    bool getMessage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
        SessionType sessionKind) override
    {
        record("getMessage", {arg(conversationId), arg(messageId), kind(sessionKind)});
        // The lookup by [] adds an empty entry for an unknown conversation, so the loop has
        // nothing to visit and the answer is false.
        for (const CMessage& message : messages[conversationId]) {
            if (message.id == messageId) {
                out = message;
                return true;
            }
        }
        return false;
    }
    // The fake pages only by count: the newest (newer) or oldest (older)
    // messages of the conversation, whatever the key.
    bool getMessagePage(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType sessionKind,
        const std::wstring& keyMessageId, PageDirection direction, int count, MsgType filter) override
    {
        // The filter is recorded but not applied, so the page can hold messages of other types.
        record("getMessagePage",
            {arg(conversationId), kind(sessionKind), arg(keyMessageId), kind(direction), arg(count), kind(filter)});
        const std::vector<CMessage>& stored = messages[conversationId];
        // A page is never longer than what is stored. With five messages and a count of 2, Older
        // takes indexes 0 and 1; the other direction starts at 5 - 2 = 3 and takes 3 and 4, so
        // both come out oldest first.
        const int n = std::min<int>(count, static_cast<int>(stored.size()));
        const int first = direction == PageDirection::Older ? 0 : static_cast<int>(stored.size()) - n;
        for (int i = first; i < first + n; ++i)
            out.push_back(std::make_unique<CMessage>(stored[static_cast<size_t>(i)]));
        // As the key does not move the page, a caller that goes on until this is false would get
        // the same messages again and again.
        return n > 0;
    }
    bool getMessagesAround(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType sessionKind,
        const std::wstring& messageId, int count) override
    {
        record("getMessagesAround", {arg(conversationId), kind(sessionKind), arg(messageId), arg(count)});
        // Gives the whole conversation, whatever messageId and count say.
        for (const CMessage& message : messages[conversationId])
            out.push_back(std::make_unique<CMessage>(message));
        // Looks at the list as a whole: entries the caller already had in it make this true as
        // well.
        return !out.empty();
    }
    bool getMessagesByDate(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType sessionKind,
        std::int64_t dayStart, int count, MsgType filter) override
    {
        // The cast picks the long long form of arg; where std::int64_t is a plain long, the call
        // would otherwise be ambiguous.
        record("getMessagesByDate",
            {arg(conversationId), kind(sessionKind), arg(static_cast<long long>(dayStart)), arg(count), kind(filter)});
        for (const CMessage& message : messages[conversationId]) {
            // dayStart is in seconds, message.time in milliseconds. The end of the day is left
            // out: a dayStart of 1000 takes times from 1000000 up to 87399999. Neither count nor
            // filter narrows the result.
            if (message.time >= dayStart * 1000 && message.time < dayStart * 1000 + 86400000)
                out.push_back(std::make_unique<CMessage>(message));
        }
        return !out.empty();
    }
    bool getNeighbourImage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
        SessionType sessionKind, PageDirection direction) override
    {
        record("getNeighbourImage", {arg(conversationId), arg(messageId), kind(sessionKind), kind(direction)});
        // The stored picture just older or newer in time than the given one.
        const std::vector<CMessage>& stored = messages[conversationId];
        const CMessage* current = nullptr;
        // Runs to the end without a break, so with a repeated id the last one stored becomes the
        // current message.
        for (const CMessage& message : stored)
            current = message.id == messageId ? &message : current;
        if (!current)
            return false;
        const CMessage* found = nullptr;
        for (const CMessage& message : stored) {
            // A message may have no attachment, so that is tested before its kind is read. The
            // current message need not be a picture itself.
            if (!message.attachment || message.attachment->kind != MsgImage || &message == current)
                continue;
            const bool older = message.time < current->time;
            // Goes by time, not by place in the list. With pictures at 10, 20, 30 and 40 and the
            // current one at 30, Older takes 10 and then 20; the other direction takes 40. A
            // picture with the same time as the current one is found in neither direction, and of
            // two equally near the first stored stays.
            if (direction == PageDirection::Older ? older && (!found || message.time > found->time)
                                                  : !older && message.time > current->time
                                                        && (!found || message.time < found->time))
                found = &message;
        }
        if (found)
            out = *found;
        return found != nullptr;
    }
    bool queueHistoryRequest(const std::wstring& conversationId, const std::wstring& messageId,
        SessionType sessionKind) override
    {
        record("queueHistoryRequest", {arg(conversationId), arg(messageId), kind(sessionKind)});
        return answerBool("queueHistoryRequest", true);
    }
    bool searchMessages(const std::wstring& conversationId, SessionType sessionKind, const std::wstring& keyword,
        int limit) override
    {
        record("searchMessages", {arg(conversationId), kind(sessionKind), arg(keyword), arg(limit)});
        return answerBool("searchMessages", true);
    }

    std::wstring attachmentPath(const std::wstring& conversationId, const std::wstring& messageId,
        SessionType sessionKind) override
    {
        record("attachmentPath", {arg(conversationId), arg(messageId), kind(sessionKind)});
        return answerText("attachmentPath");
    }
    void downloadAttachment(const CMessage& message, const std::wstring& targetPath, AttachmentPart part) override
    {
        record("downloadAttachment", {arg(message.id), arg(targetPath), kind(part)});
    }
    std::wstring locationUrl(const CMessage& message) override
    {
        record("locationUrl", {arg(message.id)});
        return answerText("locationUrl");
    }

    QStringList getQuickReplies() override
    {
        record("getQuickReplies");
        return quickReplies;
    }
    // The phrases become the call's arguments one by one; getQuickReplies goes on answering what
    // the test set.
    void setQuickReply(const QStringList& phrases) override { record("setQuickReply", phrases); }

private:
    void fill(const std::wstring& targetId, SessionType sessionKind, CMessage* out)
    {
        if (!out)
            return;
        // Numbering starts at 1: "fake-message1", then "fake-message2". Without it the filled
        // messages share one id and cannot be told apart by it.
        out->id = numberMessageIds ? nextMessageId + std::to_wstring(++m_sent) : nextMessageId;
        out->targetId = targetId;
        out->belong = sessionKind;
        // The message stays in this state, as nothing here reports a result later; a test plays
        // that part itself.
        out->status = MessageSending;
        out->time = sendTime;
    }

private:
    // Not reset by clear(), so the numbers go on after a test has emptied the calls.
    int m_sent = 0;
};
