#include "network/WireCodec.h"

#include "network/ActionCode.h"
#include "network/SessionCipher.h"

#include "foundation/StringUtil.h"

ReceivedLine decodeReceivedLine(const std::string& line, const std::string& keyUtf8)
{
    if (keyUtf8.empty())
        return decodeReceivedLine(line, CDesCipher());
    return decodeReceivedLine(line, CDesCipher(keyUtf8));
}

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
            QJsonObject plain = parseJsonObjectUtf8(line);
            if (!plain.isEmpty()) {
                result.text = line;
                result.object = std::move(plain);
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
    result.object = parseJsonObjectUtf8(result.text);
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
