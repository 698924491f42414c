#pragma once

#include "network/ActionCode.h"
#include "network/BusinessObserver.h"

#include <QJsonObject>
#include <QJsonValue>

#include <list>
#include <string>

class CMessageQueue;

// The JSON object of one socket line: "type" (an action name), "action"
// ("request" or "response"), "id" and "data"; replies add "code" and "msg".
// Written on the wire compact, keys in ascending order, as UTF-8.
using MessageEnvelope = QJsonObject;

// The base of every service: registers it with the business observer bus and
// offers the operations that build requests and judge replies.
class CBusinessBase : public CBusinessObserver
{
public:
    // Registers with the process-wide bus.
    CBusinessBase();
    // Registers with the given bus (null: nowhere).
    explicit CBusinessBase(CBusinessObserverManager* bus);
    ~CBusinessBase() override;

    // {"type": name of the code, "action": the word, "id": a new request id}.
    // The caller adds "data" and pushes the object on the send queue.
    static MessageEnvelope makeEnvelope(ActionCode code, EnvelopeAction action = EnvelopeAction::request);
    // "q" followed by the 32 upper-case hex digits of a random UUID.
    static std::wstring newRequestId();

    // Empty when the reply is usable (code "0000" and a "data" object),
    // otherwise the reason to show the user.
    static std::wstring checkReply(const QJsonObject& reply);
    // Empty when "code" is exactly "0000", otherwise the reason ("msg", or
    // "未知错误！" when it has none). A reply without "code" is a failure.
    static std::wstring replyError(const QJsonObject& reply);
    // The member of the reply's "data" object named by key; null when "data"
    // is no object, undefined when it has no such member.
    static QJsonValue replyData(const QJsonObject& reply, const QString& key);

    // Whether the reply's data member equals the same member of the request
    // it answers (looked up in flight). Texts compare as texts, numbers and
    // booleans by value; a missing member equals the empty text.
    bool replyMatches(const QJsonObject& reply, const QString& key) const;

    // The send queue whose in-flight requests replyMatches looks at; without
    // one, CMessageQueue::current() is used.
    void setMessageQueue(CMessageQueue* queue) { m_queue = queue; }

protected:
    CMessageQueue* messageQueue() const;

private:
    CMessageQueue* m_queue = nullptr;
};

// A reply made fit for the log: its type, id, code and msg, each cut short,
// then the size and a short beginning of the rest (peerReplyForLog). In
// the replies that carry what people wrote or sent (messages, history
// pages, last contacts, files, quick replies, circle posts) every text of
// the rest but the ids is blanked first. Secrets are blanked as everywhere.
std::string replyForLog(const QJsonObject& reply);

// The items joined with "," and nothing else; the list is consumed.
std::wstring joinWithComma(std::list<std::wstring>& items);
