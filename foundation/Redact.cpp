#include "foundation/Redact.h"

#include <QRegularExpression>

namespace {

// Key names whose JSON values never go to a log. "mac" is the device
// identity that signs a request together with the ticket.
const char kJsonKeys[] =
    "password|ticket|key|accessToken|access_token|token|id_token|refresh_token|"
    "NNHelpAuthCode|nnspw|mac|[A-Za-z0-9_]*password";

// Parameter names whose URL or form values never go to a log.
// "mac" is the device identity that signs a request together with the ticket;
// "fileName" names what someone uploads.
const char kUrlKeys[] =
    "ticket|accessToken|access_token|token|id_token|refresh_token|password|"
    "NNHelpAuthCode|nnspw|mac|fileName";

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

// The word followed by a quote, the backslash of an escaped one or "=": a
// key or parameter name.
template <typename Unit>
bool namesKeyAt(const Unit* text, size_t left, const char* word, size_t length)
{
    if (!matchesAt(text, left, word, length) || left <= length)
        return false;
    const unsigned next = lowerAscii(text[length]);
    return next == '"' || next == '\\' || next == '=';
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
            if (namesKeyAt(text + i, left, "message", 7))
                return true;
            break;
        case 'f':
            if (namesKeyAt(text + i, left, "filename", 8))
                return true;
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

// What people wrote or sent travels under these keys: "message" holds the
// attachment of a chat message (its text, file name, link, position,
// recalled text ...) or the greeting of a friend request, "fileName" the name
// of a file offered or shared. Their texts never go to a log.
bool isContentKey(const QStringRef& key)
{
    return key == QLatin1String("message") || key == QLatin1String("fileName");
}

// Inside a blanked value the ids and kinds stay, for whoever reads the log.
bool keepsText(const QStringRef& key)
{
    return key == QLatin1String("id") || key.endsWith(QLatin1String("Id")) || key == QLatin1String("attachExt");
}

int skipSpace(const QString& text, int i)
{
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')
                                  || text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')))
        ++i;
    return i;
}

// From the opening quote of a JSON string to just past its closing quote
// (the end of the text when it has none: a line cut short).
int stringEnd(const QString& text, int i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == QLatin1Char('"'))
            return i + 1;
    }
    return text.size();
}

// Copies the object or array that starts at `from` to out with every string
// value blanked, keys, numbers, literals and ids kept. Returns the index
// past its end (the end of the text when it is cut short).
int blankStructure(const QString& text, int from, QString& out)
{
    int depth = 0;
    QStringRef key;
    int i = from;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            const int end = stringEnd(text, i);
            const int after = skipSpace(text, end);
            if (after < text.size() && text[after] == QLatin1Char(':')) {
                key = text.midRef(i + 1, qMax(0, end - i - 2));
                out += text.midRef(i, end - i);
            } else if (keepsText(key)) {
                out += text.midRef(i, end - i);
            } else {
                out += QLatin1String("\"\"");
            }
            i = end;
            continue;
        }
        out += c;
        ++i;
        if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
            key = QStringRef();
        } else if (c == QLatin1Char(',')) {
            key = QStringRef();
        } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (--depth <= 0)
                break;
        }
    }
    return i;
}

// Blanks the values of the content keys of JSON carried as it stands: a text
// value becomes "", an object keeps its keys, numbers and ids with every
// text in it blanked. An array under "message" is the server list, not
// content, and stays.
QString blankContent(const QString& text)
{
    QString out;
    bool changed = false;
    int copied = 0;
    int i = 0;
    while ((i = text.indexOf(QLatin1Char('"'), i)) >= 0) {
        const int end = stringEnd(text, i);
        const int colon = skipSpace(text, end);
        const bool plain = i == 0 || text[i - 1] != QLatin1Char('\\');
        const bool key = plain && colon < text.size() && text[colon] == QLatin1Char(':')
            && isContentKey(text.midRef(i + 1, qMax(0, end - i - 2)));
        if (!key) {
            // Only the quote: the next one may open the key wanted.
            ++i;
            continue;
        }
        const int value = skipSpace(text, colon + 1);
        if (value >= text.size() || (text[value] != QLatin1Char('"') && text[value] != QLatin1Char('{'))) {
            i = value;
            continue;
        }
        if (!changed)
            out.reserve(text.size());
        changed = true;
        out += text.midRef(copied, value - copied);
        if (text[value] == QLatin1Char('"')) {
            out += QLatin1String("\"\"");
            i = stringEnd(text, value);
        } else {
            i = blankStructure(text, value, out);
        }
        copied = i;
    }
    if (!changed)
        return text;
    out += text.midRef(copied);
    return out;
}

QString redactCore(QString text)
{
    if (!mayHoldSecret(text))
        return text;
    text.replace(plainJsonPattern(), QStringLiteral("\\1\"\""));
    text.replace(escapedJsonPattern(), QStringLiteral("\\1\\2\"\\2\""));
    text.replace(urlPattern(), QStringLiteral("\\1"));
    return blankContent(text);
}

} // namespace

bool mayHoldSecret(const QString& text)
{
    return mayHoldSecretIn(text.utf16(), static_cast<size_t>(text.size()));
}

void prepareRedaction()
{
    for (const QRegularExpression* pattern : {&plainJsonPattern(), &escapedJsonPattern(), &urlPattern()})
        pattern->optimize();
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
