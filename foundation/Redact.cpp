#include "foundation/Redact.h"

#include <QRegularExpression>

namespace {

// Key names whose JSON values never go to a log.
const char kJsonKeys[] =
    "password|ticket|key|accessToken|access_token|token|id_token|refresh_token|"
    "NNHelpAuthCode|nnspw|[A-Za-z0-9_]*password";

// Parameter names whose URL or form values never go to a log.
const char kUrlKeys[] =
    "ticket|accessToken|access_token|token|id_token|refresh_token|password|"
    "NNHelpAuthCode|nnspw";

// Every secret name contains one of these; texts without any of them are
// returned as they are without running the expressions.
const char* const kTriggers[] = {"password", "ticket", "key", "token", "authcode", "nnspw"};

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

bool mayHoldSecret(const QString& text)
{
    for (const char* trigger : kTriggers) {
        if (text.contains(QLatin1String(trigger), Qt::CaseInsensitive))
            return true;
    }
    return false;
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

QString redactSecrets(const QString& text)
{
    return redactCore(text);
}

std::string redactSecretsUtf8(const std::string& text)
{
    // Latin-1 maps each byte to one character and back, so bytes that are not
    // valid UTF-8 survive; every pattern is ASCII and the value classes are
    // negated, so multi-byte characters inside a value are blanked whole.
    const QString wide = QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    if (!mayHoldSecret(wide))
        return text;
    const QByteArray bytes = redactCore(wide).toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
