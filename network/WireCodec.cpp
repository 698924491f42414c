#include "network/WireCodec.h"

#include "network/ActionCode.h"
#include "network/SessionCipher.h"

#include "foundation/StringUtil.h"

#include <algorithm>
#include <vector>

namespace {

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the string starting after the opening quote at i; leaves i after the
// closing quote. Escapes are decoded so that "a" and "\u0061" are one name.
std::string readJsonString(const std::string& text, size_t& i)
{
    std::string value;
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"')
            break;
        if (c != '\\' || i >= text.size()) {
            value += c;
            continue;
        }
        const char e = text[i++];
        switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'u': {
            unsigned code = 0;
            int digits = 0;
            while (digits < 4 && i < text.size() && hexValue(text[i]) >= 0) {
                code = code * 16 + static_cast<unsigned>(hexValue(text[i++]));
                ++digits;
            }
            // A surrogate pair names one code point.
            if (code >= 0xD800 && code < 0xDC00 && i + 5 < text.size() && text[i] == '\\' && text[i + 1] == 'u') {
                unsigned low = 0;
                bool ok = true;
                for (size_t k = i + 2; k < i + 6; ++k) {
                    const int h = hexValue(text[k]);
                    ok = ok && h >= 0;
                    low = low * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
                }
                if (ok && low >= 0xDC00 && low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
            }
            appendUtf8(value, code);
            break;
        }
        default: value += e; break; // \" \\ \/ and anything else
        }
    }
    return value;
}

// Deeper than the parser's own nesting limit is not worth a look: the
// parser refuses it anyway.
constexpr size_t kMaxScanDepth = 1024;

} // namespace

static QJsonObject readObject(const std::string& text)
{
    if (hasDuplicateJsonKeys(text))
        return QJsonObject();
    return parseJsonObjectUtf8(text);
}

bool hasDuplicateJsonKeys(const std::string& text)
{
    struct Frame
    {
        bool object;
        bool expectKey;
        std::vector<std::string> keys;
    };
    std::vector<Frame> stack;
    // The parser reads up to the last "}"; what follows it is not JSON.
    const size_t last = text.rfind('}');
    const size_t end = last == std::string::npos ? 0 : last + 1;
    size_t i = 0;
    while (i < end) {
        const char c = text[i++];
        switch (c) {
        case '{':
            if (stack.size() >= kMaxScanDepth)
                return false;
            stack.push_back(Frame{true, true, {}});
            break;
        case '[':
            if (stack.size() >= kMaxScanDepth)
                return false;
            stack.push_back(Frame{false, false, {}});
            break;
        case '}':
        case ']':
            if (!stack.empty())
                stack.pop_back();
            break;
        case ',':
            if (!stack.empty() && stack.back().object)
                stack.back().expectKey = true;
            break;
        case '"': {
            std::string value = readJsonString(text, i);
            if (stack.empty() || !stack.back().object || !stack.back().expectKey)
                break;
            Frame& frame = stack.back();
            frame.expectKey = false;
            if (std::find(frame.keys.begin(), frame.keys.end(), value) != frame.keys.end())
                return true;
            frame.keys.push_back(std::move(value));
            break;
        }
        default:
            break;
        }
    }
    return false;
}

ReceivedLine decodeReceivedLine(const std::string& line, const std::string& keyUtf8)
{
    ReceivedLine result;
    if (line == "\r\n") {
        result.kind = ReceivedLine::Kind::KeepAlive;
        return result;
    }
    if (!keyUtf8.empty()) {
        QJsonObject plain = readObject(line);
        if (!plain.isEmpty()) {
            result.text = line;
            result.object = std::move(plain);
            return result;
        }
        result.text = desDecryptBase64(line, keyUtf8);
        if (result.text.empty()) {
            result.kind = ReceivedLine::Kind::Undecipherable;
            return result;
        }
    } else {
        result.text = line;
    }
    result.object = readObject(result.text);
    return result;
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
