#include "foundation/Redact.h"

#include <QRegularExpression>

namespace {

// Key names whose JSON values never go to a log. "mac" is the device
// identity that signs a request together with the ticket.
const char kJsonKeys[] =
    "password|ticket|key|accessToken|access_token|token|id_token|refresh_token|"
    "NNHelpAuthCode|nnspw|mac|[A-Za-z0-9_]*password";

// Parameter names whose URL or form values never go to a log.
// "mac" is the device identity that signs a request together with the ticket.
const char kUrlKeys[] =
    "ticket|accessToken|access_token|token|id_token|refresh_token|password|"
    "NNHelpAuthCode|nnspw|mac";

// Every secret name contains one of "password", "ticket", "key", "token",
// "authcode" or "nnspw", or is "mac" followed by "=", a quote or the
// backslash of an escaped quote (in any case); texts without any of them are
// returned as they are without running the expressions. The check is one
// pass over the text: a trigger's first letter picks the words to compare.
template <typename Unit>
inline unsigned lowerAscii(Unit unit)
{
    const auto c = static_cast<unsigned>(unit);
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // The two letters outside ASCII that fold to ASCII ones when matching
    // without regard to case: KELVIN SIGN and LONG S.
    if (c == 0x212A)
        return 'k';
    if (c == 0x017F)
        return 's';
    return c;
}

template <typename Unit>
bool matchesAt(const Unit* text, size_t left, const char* word, size_t length)
{
    if (left < length)
        return false;
    for (size_t k = 1; k < length; ++k) {
        if (lowerAscii(text[k]) != static_cast<unsigned char>(word[k]))
            return false;
    }
    return true;
}

template <typename Unit>
bool mayHoldSecretIn(const Unit* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const size_t left = size - i;
        switch (lowerAscii(text[i])) {
        case 'p':
            if (matchesAt(text + i, left, "password", 8))
                return true;
            break;
        case 't':
            if (matchesAt(text + i, left, "ticket", 6) || matchesAt(text + i, left, "token", 5))
                return true;
            break;
        case 'k':
            if (matchesAt(text + i, left, "key", 3))
                return true;
            break;
        case 'a':
            if (matchesAt(text + i, left, "authcode", 8))
                return true;
            break;
        case 'n':
            if (matchesAt(text + i, left, "nnspw", 5))
                return true;
            break;
        case 'm':
            if (matchesAt(text + i, left, "mac", 3) && left > 3) {
                const unsigned next = lowerAscii(text[i + 3]);
                if (next == '=' || next == '"' || next == '\\')
                    return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

const QRegularExpression& plainJsonPattern()
{
    // "name" : "value" | "name" : bare-value (number, literal) | "name" : [scalars]
    static const QRegularExpression re(
        QStringLiteral("(\"(?:%1)\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s\"{\\[]+"
                       "|\\[(?:\"(?:[^\"\\\\]|\\\\.)*\"|[^\"{}\\[\\]])*\\])")
            .arg(QLatin1String(kJsonKeys)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& escapedJsonPattern()
{
    // The same object carried escaped inside another JSON string, at any
    // depth: \"name\":\"value\", \\\"name\\\":\\\"value\\\" and so on. A quote
    // of the object's depth is a run of exactly as many backslashes as the
    // name's quotes have; quotes inside the value are escaped once more, so
    // their runs are longer and do not end it.
    static const QRegularExpression re(
        QString::fromLatin1(R"re(((?<!\\)(\\+)"(?:%1)\2"\s*:\s*))re"
                            R"re((\2"(?:(?!(?<!\\)\2").)*(?<!\\)\2"|[^,}\]\s"\\{\[]+))re")
            .arg(QLatin1String(kJsonKeys)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& urlPattern()
{
    static const QRegularExpression re(
        QStringLiteral("((?:^|[?&;#\\s/])(?:%1)=)[^&#\\s\"'<>\\\\]*").arg(QLatin1String(kUrlKeys)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString redactCore(QString text)
{
    if (!mayHoldSecret(text))
        return text;
    text.replace(plainJsonPattern(), QStringLiteral("\\1\"\""));
    text.replace(escapedJsonPattern(), QStringLiteral("\\1\\2\"\\2\""));
    text.replace(urlPattern(), QStringLiteral("\\1"));
    return text;
}

} // namespace

bool mayHoldSecret(const QString& text)
{
    return mayHoldSecretIn(text.utf16(), static_cast<size_t>(text.size()));
}

QString redactSecrets(const QString& text)
{
    return redactCore(text);
}

bool mayHoldSecretUtf8(const char* data, size_t size)
{
    return mayHoldSecretIn(data, size);
}

std::string redactSecretsUtf8(const std::string& text)
{
    // Latin-1 maps each byte to one character and back, so bytes that are not
    // valid UTF-8 survive; every pattern is ASCII and the value classes are
    // negated, so multi-byte characters inside a value are blanked whole.
    if (!mayHoldSecretIn(text.data(), text.size()))
        return text;
    const QString wide = QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    const QByteArray bytes = redactCore(wide).toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
