#pragma once

#include <cstdint>
#include <list>
#include <string>

// Attachment kinds; the same numbers travel as "msgType" on the wire and
// sit in the type column of the message tables. 11 to 13 have no class.
enum MsgType : int {
    MsgNone = 0,
    MsgPrompt = 1,
    MsgText = 2,
    MsgImage = 3,
    MsgAudio = 4,
    MsgPosition = 5,
    MsgFile = 6,
    MsgRichLink = 7,
    MsgVideo = 8,
    MsgShake = 9,
    MsgRecall = 10,
    MsgTalk = 14,
    MsgBurn = 15,
    MsgRemoteControl = 16,
};

// The content of a chat message. Plain attachments (kind 0, 11 to 13 and
// any unknown kind) and burn receipts are objects of this class itself.
class CMsgAttachBase {
public:
    CMsgAttachBase() = default;
    CMsgAttachBase(const CMsgAttachBase&) = default;
    CMsgAttachBase& operator=(const CMsgAttachBase&) = default;
    virtual ~CMsgAttachBase();

    // Assigns every field of the base; subclasses add their own, but only
    // from an attachment of their own class.
    virtual void copy(const CMsgAttachBase& other);

    // File-server id of the attached file; the burnt message's id in a
    // burn receipt.
    std::wstring attachId;
    // The shown text (message text, prompt line, file title, address ...).
    std::wstring text;
    std::wstring md5;
    // Size of the attached file in bytes.
    double length = 0;
    // File-name extension without the dot.
    std::wstring attachExt;
    std::int32_t kind = MsgNone;
    std::wstring attachPath;
    // Stored in its conversation's table and brings the conversation to the
    // front of the recent list; burn receipts are neither.
    std::uint8_t keep = 1;
};

class CMsgPrompt : public CMsgAttachBase {
public:
    CMsgPrompt();
};

class CMsgText : public CMsgAttachBase {
public:
    CMsgText();
};

class CMsgImg : public CMsgAttachBase {
public:
    CMsgImg();
    void copy(const CMsgAttachBase& other) override;
    std::int32_t thumbw = 0;
    std::int32_t thumbh = 0;
};

class CMsgAudio : public CMsgAttachBase {
public:
    CMsgAudio();
    void copy(const CMsgAttachBase& other) override;
    std::int32_t voicelength = 0;
};

// A position on a map; the address is the base text.
class CMsgPosition : public CMsgAttachBase {
public:
    CMsgPosition();
    void copy(const CMsgAttachBase& other) override;
    std::wstring lo;  // longitude text
    std::wstring la;  // latitude text
};

class CMsgFile : public CMsgAttachBase {
public:
    CMsgFile();
    void copy(const CMsgAttachBase& other) override;
    std::uint8_t isOnline = 0;
    std::uint8_t isGroupFile = 0;
};

// One link of a rich link, owned by its attachment.
struct RichLinkItem {
    std::wstring title;
    std::wstring desc;
    std::int32_t type = 0;
    std::wstring url;
    double pubtime = 0;
    std::wstring thumburl;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class CMsgRichTextLink : public CMsgAttachBase {
public:
    CMsgRichTextLink();
    CMsgRichTextLink(const CMsgRichTextLink& other);
    CMsgRichTextLink& operator=(const CMsgRichTextLink& other);
    ~CMsgRichTextLink() override;
    void copy(const CMsgAttachBase& other) override;
    void clearItems();
    std::list<RichLinkItem*> items;
};

class CMsgVideo : public CMsgAttachBase {
public:
    CMsgVideo();
    void copy(const CMsgAttachBase& other) override;
    std::int32_t videolength = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class CMsgShake : public CMsgAttachBase {
public:
    CMsgShake();
};

class CMsgTurnback : public CMsgAttachBase {
public:
    CMsgTurnback();
    void copy(const CMsgAttachBase& other) override;
    std::wstring recallId;    // id of the recalled message
    std::wstring recallText;  // the recall line
};

class CMsgVideoAudioTalk : public CMsgAttachBase {
public:
    CMsgVideoAudioTalk();
    void copy(const CMsgAttachBase& other) override;
    std::wstring meetingId;
    std::uint8_t callFlag = 1;  // read from "type"
    std::int32_t action = 0;
};

// A burn-after-reading receipt: no fields beyond the base, so clones of it
// are plain attachments of kind 15.
class CMsgBurn : public CMsgAttachBase {
public:
    CMsgBurn();
};

// Remote-assistance step: 1 request, 2 accept, 3 refuse, 4 cancel.
class CMsgRemoteControl : public CMsgAttachBase {
public:
    CMsgRemoteControl();
    void copy(const CMsgAttachBase& other) override;
    std::int32_t action = 0;
    std::wstring nnsid;  // screen-sharing id
    std::wstring nnspw;  // screen-sharing password of that run
};

// A new attachment of the source's class filled by its copy; null for null.
// Kinds without a class, and burn receipts, come back as the base class.
CMsgAttachBase* cloneAttach(const CMsgAttachBase* source);
// Frees an attachment (null does nothing).
void deleteAttach(CMsgAttachBase* attach);
// A new, empty attachment of the class that a kind names; a plain
// attachment of kind 0 for kinds without a class.
CMsgAttachBase* newAttach(std::int32_t kind);
