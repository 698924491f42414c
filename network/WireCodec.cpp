#include "network/WireCodec.h"

#include "network/ActionCode.h"
#include "network/SessionCipher.h"

#include "foundation/StringUtil.h"

#include <algorithm>

ReceivedLine decodeReceivedLine(const std::string& line, const std::string& keyUtf8)
{
    if (keyUtf8.empty())
        return decodeReceivedLine(line, CDesCipher());
    return decodeReceivedLine(line, CDesCipher(keyUtf8));
}

namespace {

// The plain text of a received line, in result.text: the line itself
// without a key, or with a key when plainObject says it is a plain object;
// else deciphered. The line's bytes become the text (deciphered in place):
// the line is taken. Ill-formed UTF-8 is repaired. False (and the kind set)
// for a keep-alive and an undecipherable line.
template <typename PlainObject>
bool takeLineText(std::string& line, const CDesCipher& cipher, PlainObject plainObject, ReceivedLine& result)
{
    if (line == "\r\n") {
        result.kind = ReceivedLine::Kind::KeepAlive;
        return false;
    }
    const bool plain = !cipher.hasKey() || plainObject(line);
    result.text = std::move(line);
    line.clear();
    if (!plain && !cipher.decryptBase64InPlace(result.text)) {
        result.kind = ReceivedLine::Kind::Undecipherable;
        return false;
    }
    if (!isValidUtf8(result.text)) {
        result.text = toValidUtf8(result.text);
        result.repaired = true;
    }
    return true;
}

} // namespace

ReceivedLine decodeReceivedLine(const std::string& line, const CDesCipher& cipher)
{
    ReceivedLine result;
    // With a key, a plain object needs a '{' at its start (after a byte
    // order mark and blanks, which the JSON reader skips); anything else is
    // cipher text, and the JSON reader is not asked first.
    const auto plainObject = [](const std::string& text) {
        const size_t bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        const size_t first = text.find_first_not_of(" \t\r\n", bom);
        if (first == std::string::npos || text[first] != '{')
            return false;
        return !parseJsonObjectUtf8(toValidUtf8(text)).isEmpty();
    };
    std::string taken = line;
    if (takeLineText(taken, cipher, plainObject, result))
        result.object = parseJsonObjectUtf8(result.text);
    return result;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Leaves i after the closing quote of the string whose opening quote was
// just passed; false when the text ends first.
bool skipString(const std::string& text, size_t end, size_t& i)
{
    while (i < end) {
        const char c = text[i++];
        if (c == '"')
            return true;
        if (c == '\\')
            ++i;
    }
    return false;
}

// Reads the string whose opening quote was just passed as it stands; false
// (and plain cleared) when it holds an escape, a control byte or a byte
// order mark (the JSON reader drops the mark from a text, so the text it
// reads differs from the bytes).
bool readPlainString(const std::string& text, size_t end, size_t& i, std::string& out, bool& plain)
{
    const size_t from = i;
    while (i < end) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            out.assign(text, from, i - from);
            ++i;
            return true;
        }
        if (c == '\\' || c < 0x20 || text.compare(i, 3, "\xEF\xBB\xBF") == 0) {
            plain = false;
            return skipString(text, end, i);
        }
        ++i;
    }
    return false;
}

} // namespace

EnvelopeHead scanEnvelopeHead(const std::string& text)
{
    EnvelopeHead head;
    const size_t last = text.rfind('}');
    if (last == std::string::npos)
        return head;
    const size_t end = last + 1;
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < end && isBlank(text[i]))
        ++i;
    if (i >= end || text[i] != '{')
        return head;
    ++i;
    int depth = 1;
    bool expectName = true; // at depth 1: the next string is a member name
    bool seenId = false, seenType = false, seenAction = false;
    while (i < end) {
        const char c = text[i++];
        switch (c) {
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (--depth == 0) {
                // The first object must end at the last "}".
                head.object = i == end && c == '}';
                return head;
            }
            break;
        case ',':
            if (depth == 1)
                expectName = true;
            break;
        case '"': {
            if (depth != 1 || !expectName) {
                if (!skipString(text, end, i))
                    return head;
                break;
            }
            expectName = false;
            std::string name;
            bool plainName = true;
            if (!readPlainString(text, end, i, name, plainName))
                return head;
            if (!plainName) {
                head.plain = false;
                break;
            }
            std::string* value = nullptr;
            bool* isText = nullptr;
            bool* seen = nullptr;
            if (name == "id") {
                value = &head.id;
                isText = &head.idIsText;
                seen = &seenId;
            } else if (name == "type") {
                value = &head.type;
                isText = &head.typeIsText;
                seen = &seenType;
            } else if (name == "action") {
                value = &head.action;
                isText = &head.actionIsText;
                seen = &seenAction;
            } else {
                break;
            }
            if (*seen)
                head.plain = false;
            *seen = true;
            // The value: a text is read here; anything else is left to the
            // walk (its braces count).
            while (i < end && (isBlank(text[i]) || text[i] == ':'))
                ++i;
            if (i < end && text[i] == '"') {
                ++i;
                bool plainValue = true;
                std::string read;
                if (!readPlainString(text, end, i, read, plainValue))
                    return head;
                if (!plainValue)
                    head.plain = false;
                *value = std::move(read);
                *isText = true;
            }
            break;
        }
        default:
            break;
        }
    }
    return head;
}

ReceivedLine readReceivedLine(std::string& line, const CDesCipher& cipher)
{
    ReceivedLine result;
    const auto plainObject = [](const std::string& text) { return scanEnvelopeHead(text).object; };
    if (takeLineText(line, cipher, plainObject, result))
        result.head = scanEnvelopeHead(result.text);
    return result;
}

std::string ackForEnvelopeHead(const EnvelopeHead& head)
{
    if (!head.object || !head.plain || !head.actionIsText || head.action != "request" || !head.idIsText
        || head.id.empty() || !head.typeIsText || head.type.empty())
        return std::string();
    // The members in the order the JSON writer sorts them; the texts need
    // no escape (a plain head holds none).
    std::string ack;
    ack.reserve(64 + head.id.size() + head.type.size());
    ack += "{\"action\":\"response\",\"code\":\"0000\",\"id\":\"";
    ack += head.id;
    ack += "\",\"type\":\"";
    ack += head.type;
    ack += "\"}";
    return ack;
}

std::string envelopeIdInText(const std::string& text)
{
    constexpr size_t kMaxIdBytes = 64;
    size_t at = 0;
    while ((at = text.find("\"id\"", at)) != std::string::npos) {
        size_t i = at + 4;
        at = i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size() || text[i] != ':')
            continue;
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size() || text[i] != '"')
            continue;
        const size_t start = i + 1;
        const size_t end = text.find('"', start);
        if (end == std::string::npos)
            return std::string();
        return text.substr(start, std::min(end - start, kMaxIdBytes));
    }
    return std::string();
}

std::string ackForServerRequest(const QJsonObject& object)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue type = object.value(QLatin1String("type"));
    const QJsonValue action = object.value(QLatin1String("action"));
    if (!id.isString() || id.toString().isEmpty() || !type.isString() || type.toString().isEmpty())
        return std::string();
    // Exactly "request": a differently written word is still handled by the
    // services, but the server does not expect an acknowledgement for it.
    if (!action.isString() || action.toString() != QLatin1String("request"))
        return std::string();
    QJsonObject ack;
    ack.insert(QLatin1String("action"), actionWordQ(EnvelopeAction::response));
    ack.insert(QLatin1String("code"), resultCodeTextQ(ResultCode::Success));
    ack.insert(QLatin1String("id"), id.toString());
    ack.insert(QLatin1String("type"), type.toString());
    return jsonToUtf8(ack);
}

QJsonObject makeTimeOutReply(const QJsonObject& request)
{
    QJsonObject reply;
    reply.insert(QLatin1String("id"), request.value(QLatin1String("id")));
    reply.insert(QLatin1String("type"), request.value(QLatin1String("type")));
    reply.insert(QLatin1String("action"), actionWordQ(EnvelopeAction::response));
    reply.insert(QLatin1String("code"), resultCodeTextQ(ResultCode::TimeOut));
    reply.insert(QLatin1String("msg"), QStringLiteral("请求超时"));
    return reply;
}
