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

// The object in the received text. A text that is no well-formed UTF-8 is
// replaced by its repaired form first: the JSON reader would refuse some of
// it and take other bytes for Latin-1 letters.
QJsonObject readObject(std::string& text, bool& repaired)
{
    if (!isValidUtf8(text)) {
        text = toValidUtf8(text);
        repaired = true;
    }
    return parseJsonObjectUtf8(text);
}

} // namespace

ReceivedLine decodeReceivedLine(const std::string& line, const CDesCipher& cipher)
{
    ReceivedLine result;
    if (line == "\r\n") {
        result.kind = ReceivedLine::Kind::KeepAlive;
        return result;
    }
    if (cipher.hasKey()) {
        // A plain object needs a '{' at its start (after a byte order mark
        // and blanks, which the JSON reader skips); anything else is cipher
        // text, and the JSON reader is not asked first.
        const size_t bom = line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        const size_t first = line.find_first_not_of(" \t\r\n", bom);
        if (first != std::string::npos && line[first] == '{') {
            std::string text = line;
            bool repaired = false;
            QJsonObject plain = readObject(text, repaired);
            if (!plain.isEmpty()) {
                result.text = std::move(text);
                result.object = std::move(plain);
                result.repaired = repaired;
                return result;
            }
        }
        result.text = cipher.decryptBase64(line.data(), line.size());
        if (result.text.empty()) {
            result.kind = ReceivedLine::Kind::Undecipherable;
            return result;
        }
    } else {
        result.text = line;
    }
    result.object = readObject(result.text, result.repaired);
    return result;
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
