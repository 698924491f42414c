#pragma once

#include <QJsonObject>
#include <string>

class CDesCipher;

// The pieces of the line protocol that need no socket: reading one received
// line into an envelope and writing the acknowledgement of a server request.

// What the reader needs of a received object before the dispatcher reads it
// whole (scanEnvelopeHead): whether the text is shaped like one object, and
// its top-level "id", "type" and "action" when they are texts.
struct EnvelopeHead
{
    // The text starts with "{" (after a byte order mark and blanks) and that
    // brace closes at the text's last "}", outside every string.
    bool object = false;
    // The three members were read as they stand: none of them, nor any
    // top-level name, is written with an escape, a control byte or a byte
    // order mark, and none is named twice. Otherwise only a full reading
    // tells what they are.
    bool plain = true;
    bool idIsText = false, typeIsText = false, actionIsText = false;
    std::string id, type, action;
};
EnvelopeHead scanEnvelopeHead(const std::string& text);

// What one received line (CR LF included) turned out to be.
struct ReceivedLine
{
    enum class Kind {
        KeepAlive,      // a bare CR LF: answer with a bare CR LF
        Undecipherable, // enciphered and could not be deciphered: drop it
        Envelope,       // text and object are set; object may be empty
    };
    Kind kind = Kind::Envelope;
    // The plain text of the line: deciphered, or as received.
    std::string text;
    // The line read as a JSON object; empty when it holds none.
    QJsonObject object;
    // The text was no well-formed UTF-8: it has been read, and text holds,
    // with U+FFFD in place of every ill-formed sequence.
    bool repaired = false;
    // Set by readReceivedLine only.
    EnvelopeHead head;
};

// With a session key set, a line that already is a JSON object with members
// is taken as it is; anything else is deciphered with the key. The object is
// read up to the text's last "}" (parseJsonObjectUtf8), so the sender's
// cipher padding after it does no harm; a text with a duplicate member name
// counts as no object (see hasDuplicateJsonKeys in foundation/StringUtil.h).
// A text that is no well-formed UTF-8 is read with replacement characters
// (repaired).
ReceivedLine decodeReceivedLine(const std::string& line, const std::string& keyUtf8);
// The same with a connection's cipher (its key schedule made once).
ReceivedLine decodeReceivedLine(const std::string& line, const CDesCipher& cipher);

// The reader's part of decodeReceivedLine: the line deciphered and repaired
// like there, and its head scanned instead of the object being read (object
// stays empty; the dispatcher reads it). With a key set, a line shaped like
// an object is taken as a plain one. The line's bytes are taken: they become
// the text, deciphered where they lie, so that a line of a hundred megabytes
// is never held twice; line is left empty.
ReceivedLine readReceivedLine(std::string& line, const CDesCipher& cipher);

// The acknowledgement for a plain head: the same bytes as ackForServerRequest
// gives for the object once read. Empty when it needs none.
std::string ackForEnvelopeHead(const EnvelopeHead& head);

// The value of the first "id" member written as a text in a JSON text that
// may not be readable as a whole (for the log of a line that is dropped):
// at most 64 bytes; empty when none is found.
std::string envelopeIdInText(const std::string& text);

// The acknowledgement the client writes at once for a server request: an
// object whose "id" and "type" are non-empty texts and whose "action" is
// exactly "request". Empty when the object needs none.
std::string ackForServerRequest(const QJsonObject& object);

// The reply the client makes itself for a request that stayed unanswered:
// its "id" and "type", "action" "response", "code" "7788", "msg" "请求超时".
QJsonObject makeTimeOutReply(const QJsonObject& request);
