#pragma once

#include "model/DataBase.h"
#include "model/SessionType.h"

#include <cstdint>

class CMsgAttachBase;

// Message states.
enum MessageStatus : int {
    MessageFailed = 0,      // the server's reply reported an error
    MessageSending = 1,     // created locally, not yet acknowledged
    MessageAcked = 2,       // acknowledged; received messages are stored so
    MessageRead = 3,        // read, or an opened application reminder
    MessageUnopened = 4,    // a received application reminder not opened yet
};

// A chat message; owns exactly one attachment (or none while being built).
class CMessage : public CDataBase {
public:
    CMessage();
    CMessage(const CMessage& other);
    CMessage& operator=(const CMessage& other);
    ~CMessage() override;

    // Frees its attachment, then copies every field and a deep copy of the
    // other message's attachment.
    void copy(const CBasicData& other) override;
    // Frees the attachment; the other fields stay.
    void reset() override;

    // Frees the held attachment and takes ownership of the given one.
    void setAttachment(CMsgAttachBase* attach);

    // The conversation of the message, that is the peer: the sender of a
    // received one-to-one message, else the target (the group of a group
    // message).
    std::wstring sessionId() const;
    std::wstring sessionName() const;

    // The local file of the attachment in the account's folders; the empty
    // text when there is none (no attachment, a kind without a file, or no
    // account folders yet). Ids and extensions from the peer are turned into
    // safe file names, always the same for the same input.
    std::wstring attachLocalPath(bool thumbnail) const;

    // id: the server's id, or a local id until the server acknowledges it.
    std::wstring sourceId;
    std::wstring sourceName;
    std::wstring targetId;  // a user id, or the group of a group message
    std::wstring targetName;
    std::int64_t time = 0;  // milliseconds since the epoch, UTC
    // 1 when the message came from another user.
    std::uint8_t des = 0;
    std::int32_t status = MessageFailed;
    std::int32_t belong = SessionUnset;
    std::int32_t isContinuity = 0;
    // 1 while the message exists only locally.
    std::uint8_t isLocal = 0;
    CMsgAttachBase* attachment = nullptr;
    // 1 marks a burn-after-reading message.
    std::int32_t callback = 0;
};
