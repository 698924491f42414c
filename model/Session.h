#pragma once

#include "model/DataBase.h"
#include "model/SessionType.h"

#include <cstddef>
#include <cstdint>

class CGroup;
class CMessage;
class CUser;

// A conversation entry of the recent list, keyed by the peer's id.
class CSession : public CDataBase {
public:
    CSession();
    CSession(const CSession& other);
    CSession& operator=(const CSession& other);
    ~CSession() override;

    void copy(const CBasicData& other) override;
    // Does nothing: a conversation owns nothing.
    void reset() override;

    // id: the peer (user, group, system or reminder source); name: its name.
    std::int32_t belong = SessionUser;
    std::int32_t unread = 0;
    // 0: do not disturb; its unread messages are left out of the total.
    std::uint8_t disturb = 1;
    std::uint8_t top = 0;
    // One-line summary of the last message.
    std::wstring desc;
    std::int64_t time = 0;  // of the last message, milliseconds
};

// The longest summary kept (characters): a row or a tip shows one line of
// it, and a message can be megabytes long. A longer one ends in "…".
constexpr std::size_t kMostDigestChars = 256;
// Fills the conversation entry of a message: peer, kind, time and summary.
void messageDigest(const CMessage& message, CSession& out);
// messageDigest into a fresh entry, with unread, disturb and top taken from
// the recent list's entry of that id; then copied into out.
void sessionFromMessage(const CMessage& message, CDataBase* out);
void sessionFromGroup(const CGroup& group, CSession& out);
// Leaves out's disturb as it was.
void sessionFromUser(const CUser& user, CSession& out);
