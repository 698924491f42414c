#pragma once

#include "network/ActionCode.h"
#include "network/BusinessBase.h"

#include <QJsonObject>
#include <QString>

#include <string>

class CDataBase;
class CDataCenter;
class CMessage;
class QJsonArray;

// What an operation of this build that is not available yet answers.
extern const wchar_t* const kUnavailableText; // "该功能暂不可用"

// What the business services share on top of CBusinessBase: sending one
// request on the send queue, posting a UI notification, and the log line of
// an operation that this build does not offer yet.
class CServiceBase : public CBusinessBase
{
public:
    // Registers with the process-wide bus.
    CServiceBase() = default;
    // Registers with the given bus (null: nowhere).
    explicit CServiceBase(CBusinessObserverManager* bus);

    // The request envelope of the code with the data (none when withData is
    // false), pushed on the send queue. Returns the envelope; empty when no
    // send queue exists.
    QJsonObject sendRequest(ActionCode code, const QJsonObject& data, bool withData = true) const;

    // Posts on the process-wide UI notification bus (which clones the payload);
    // nothing when none exists.
    static void postUi(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        const CDataBase* payload = nullptr);

    // What a reply handler knows of a reply before it applies it.
    struct ReplyCheck
    {
        // Empty when the reply is usable (code "0000" and a "data" object),
        // otherwise the reason to show (already logged).
        std::wstring error;
        // The reply's md5 equals the one its request was sent with: nothing
        // changed on the server.
        bool unchanged = false;
        // The reply's "data" object (empty when there is none).
        QJsonObject data;
        // The account store; null before one is open.
        CDataCenter* store = nullptr;

        // Usable and changed.
        explicit operator bool() const { return error.empty() && !unchanged; }
        // The member of "data" named key when it is an array.
        bool list(const char* key, QJsonArray& out) const;
    };

    // Judges a reply the way every handler starts: the code, the "data"
    // object and the text to show; with md5Key, also whether that member of
    // the reply's data equals the one of the request it answers.
    ReplyCheck checkedReply(const QJsonObject& reply, const QString& md5Key = QString()) const;

    // Logs that the operation is not available in this build. Nothing is
    // sent and no success is reported.
    static void logUnavailable(const char* operation);

    // Whether the login service, which is offered every "login" reply before
    // the other services, has applied this one: the data centre then holds
    // its ticket. A reply it refused (late, without a user, a duplicate
    // login) must not start an account's synchronisation: the recent list
    // and the settings in memory may still be the previous account's.
    static bool isAppliedLoginReply(const QJsonObject& reply);

    // The ids of the signed-in user's organisation entries joined with ","
    // (no trailing separator); empty without a user or without entries.
    static std::wstring ownCorporations();

protected:
    // Makes message an outgoing one to targetId: the signed-in user as its
    // sender, the target's name from the recent conversations, a new id
    // unless it has one, now as its time, sending, no attachment.
    static void prepareMessage(const std::wstring& targetId, int conversationKind, int callback, CMessage& message);
};
