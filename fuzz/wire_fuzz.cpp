// libFuzzer entry point for what the messaging connection reads from the
// server: CR LF framing of arbitrary chunks, deciphering, reading a line as
// an envelope, the acknowledgement and the look-ups of its words. Whatever
// the server sends must never crash, hang or leak, and enciphering must
// always round-trip.
//
// Input layout: byte 0 chooses the session key (no key, a good key, a key
// too short to use), byte 1 where the input is cut into two chunks; the rest
// is the received byte stream.

#include "network/ActionCode.h"
#include "network/BusinessBase.h"
#include "network/LineFramer.h"
#include "network/SessionCipher.h"
#include "network/WireCodec.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string& keyFor(std::uint8_t selector)
{
    static const std::string none;
    static const std::string good = "Kp4!xR9z";
    static const std::string shortKey = "k7";
    switch (selector % 3) {
    case 0: return none;
    case 1: return good;
    default: return shortKey;
    }
}

void handleLine(const std::string& line, const std::string& key)
{
    const ReceivedLine received = decodeReceivedLine(line, key);
    if (received.kind != ReceivedLine::Kind::Envelope)
        return;
    const QJsonObject& object = received.object;
    const std::string ack = ackForServerRequest(object);
    if (!ack.empty() && decodeReceivedLine(ack + "\r\n", std::string()).object.isEmpty())
        __builtin_trap(); // an acknowledgement must itself be a readable envelope
    // The reader acknowledges from the head alone: for every text the
    // dispatcher reads as an object, that is the object's own acknowledgement.
    std::string taken = line;
    const ReceivedLine head = readReceivedLine(taken, key.empty() ? CDesCipher() : CDesCipher(key));
    if (!received.object.isEmpty() && head.text != received.text)
        __builtin_trap();
    if (!object.isEmpty() && (!head.head.object || (head.head.plain && ackForEnvelopeHead(head.head) != ack)))
        __builtin_trap();
    (void)actionFromName(object.value(QLatin1String("type")).toString());
    (void)actionWordCode(object.value(QLatin1String("action")).toString());
    (void)resultCodeFromText(object.value(QLatin1String("code")).toString());
    (void)CBusinessBase::replyData(object, QStringLiteral("key"));
    (void)makeTimeOutReply(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string& key = keyFor(data[0]);
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const std::size_t length = size - 2;
    const std::size_t cut = length == 0 ? 0 : data[1] % (length + 1);

    // A small limit, so overlong lines are reached too.
    CLineFramer framer(4096);
    const auto sink = [&key](const std::string& line) { handleLine(line, key); };
    if (framer.feed(stream, cut, sink) == CLineFramer::Result::Ok)
        framer.feed(stream + cut, length - cut, sink);

    // The whole stream as one enciphered text, and as plain text that must
    // come back from the cipher with its padding.
    const std::string text(stream, length);
    (void)desDecryptBase64(text, key);
    if (isUsableDesKey(key)) {
        const std::string cipher = desEncryptBase64(text, key);
        const std::string back = desDecryptBase64(cipher, key);
        const std::size_t pad = 8 - text.size() % 8;
        if (cipher.empty() || cipher.find('\n') != std::string::npos
            || back != text + std::string(pad, static_cast<char>(pad)))
            __builtin_trap();
    }
    return 0;
}
