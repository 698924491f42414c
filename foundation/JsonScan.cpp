#include "foundation/JsonScan.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>
#include <vector>

namespace JsonScan {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the well-formed UTF-8 sequence at i (lead byte 0x80 or
// above), or 0: no stray continuation byte, no overlong form, no surrogate,
// nothing above U+10FFFF, as Qt's parser demands.
std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = at(i);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

// pos at the opening quote; leaves pos after the closing one. False when the
// string is not well-formed (UTF-8 included) or not closed.
bool scanString(std::string_view text, std::size_t& pos)
{
    std::size_t i = pos + 1;
    const std::size_t size = text.size();
    while (i < size) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0)
                return false;
            i += length;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= size)
            return false;
        switch (text[i + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            i += 2;
            break;
        case 'u':
            if (i + 5 >= size || !isHex(text[i + 2]) || !isHex(text[i + 3]) || !isHex(text[i + 4])
                || !isHex(text[i + 5]))
                return false;
            i += 6;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool scanDigits(std::string_view text, std::size_t& pos)
{
    const std::size_t from = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos > from;
}

bool scanNumber(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    if (pos < text.size() && text[pos] == '-')
        ++pos;
    if (pos < text.size() && text[pos] == '0')
        ++pos;
    else if (!scanDigits(text, pos))
        return false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!scanDigits(text, pos))
            return false;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        if (!scanDigits(text, pos))
            return false;
    }
    // Only an exponent or a very long number can leave the range of a
    // double, which the parser refuses: read those as it does.
    if (pos - start > 300 || text.substr(start, pos - start).find_first_of("eE") != std::string_view::npos) {
        bool ok = false;
        QByteArray::fromRawData(text.data() + start, static_cast<int>(pos - start)).toDouble(&ok);
        return ok;
    }
    return true;
}

bool scanLiteral(std::string_view text, std::size_t& pos, std::string_view word)
{
    if (text.compare(pos, word.size(), word) != 0)
        return false;
    pos += word.size();
    return true;
}

// A scalar at pos (not an object or array); leaves pos after it.
bool scanScalar(std::string_view text, std::size_t& pos)
{
    switch (text[pos]) {
    case '"':
        return scanString(text, pos);
    case 't':
        return scanLiteral(text, pos, "true");
    case 'f':
        return scanLiteral(text, pos, "false");
    case 'n':
        return scanLiteral(text, pos, "null");
    default:
        return scanNumber(text, pos);
    }
}

// A member's name and its colon at pos; leaves pos at its value. quoted:
// where the name stands, quotes included.
bool scanName(std::string_view text, std::size_t& pos, Span* quoted = nullptr)
{
    const std::size_t from = pos;
    if (pos >= text.size() || text[pos] != '"' || !scanString(text, pos))
        return false;
    if (quoted)
        *quoted = Span{from, pos};
    pos = skipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != ':')
        return false;
    pos = skipBlanks(text, pos + 1);
    return true;
}

// The name of a member whose quoted text is the span: as it stands when it
// holds no escape, else read by the JSON parser.
std::string nameOf(std::string_view text, Span quoted)
{
    const std::string_view inner = text.substr(quoted.begin + 1, quoted.size() - 2);
    if (inner.find('\\') == std::string_view::npos)
        return std::string(inner);
    QByteArray array;
    array.reserve(static_cast<int>(quoted.size() + 2));
    array.append('[');
    array.append(text.data() + quoted.begin, static_cast<int>(quoted.size()));
    array.append(']');
    const QByteArray name = QJsonDocument::fromJson(array).array().at(0).toString().toUtf8();
    return std::string(name.constData(), static_cast<std::size_t>(name.size()));
}

} // namespace

Span valueAt(std::string_view text, std::size_t pos)
{
    pos = skipBlanks(text, pos);
    const std::size_t start = pos;
    // The open containers, innermost last: '{' or '['.
    std::vector<char> open;
    for (;;) {
        // A value starts at pos.
        if (pos >= text.size())
            return {};
        const char c = text[pos];
        if (c == '{' || c == '[') {
            if (open.size() >= kMaxDepth)
                return {};
            open.push_back(c);
            pos = skipBlanks(text, pos + 1);
            if (pos < text.size() && text[pos] == (c == '{' ? '}' : ']')) {
                open.pop_back();
                ++pos;
            } else if (c == '{') {
                if (!scanName(text, pos))
                    return {};
                continue;
            } else {
                continue;
            }
        } else if (!scanScalar(text, pos)) {
            return {};
        }
        // After a value: close containers until one goes on with a comma.
        for (;;) {
            if (open.empty())
                return Span{start, pos};
            pos = skipBlanks(text, pos);
            if (pos >= text.size())
                return {};
            const char next = text[pos];
            const char closing = open.back() == '{' ? '}' : ']';
            if (next == closing) {
                open.pop_back();
                ++pos;
                continue;
            }
            if (next != ',')
                return {};
            pos = skipBlanks(text, pos + 1);
            if (open.back() == '{' && !scanName(text, pos))
                return {};
            break;
        }
    }
}

bool isObjectText(std::string_view text)
{
    const Span span = valueAt(text, 0);
    return !span.empty() && text[span.begin] == '{' && skipBlanks(text, span.end) == text.size();
}

namespace {

constexpr std::size_t kStop = std::string_view::npos;

// Walks the entries of the container at the span, which opens with open:
// entry reads the one that starts at pos (blanks skipped) and gives where it
// ends, or kStop to end the walk with false.
bool forEachEntry(std::string_view text, Span container, char open,
    const std::function<std::size_t(std::string_view inside, std::size_t pos)>& entry)
{
    if (container.empty() || container.end > text.size() || text[container.begin] != open)
        return false;
    const std::string_view inside = text.substr(0, container.end - 1);
    std::size_t pos = skipBlanks(inside, container.begin + 1);
    if (pos == inside.size())
        return true;
    for (;;) {
        const std::size_t end = entry(inside, pos);
        if (end == kStop)
            return false;
        pos = skipBlanks(inside, end);
        if (pos == inside.size())
            return true;
        if (inside[pos] != ',')
            return false;
        pos = skipBlanks(inside, pos + 1);
    }
}

} // namespace

bool forEachMember(
    std::string_view text, Span object, const std::function<bool(const std::string& name, Span value)>& member)
{
    return forEachEntry(text, object, '{', [&](std::string_view inside, std::size_t pos) {
        Span name;
        if (!scanName(inside, pos, &name))
            return kStop;
        const Span value = valueAt(inside, pos);
        if (value.empty() || !member(nameOf(text, name), value))
            return kStop;
        return value.end;
    });
}

bool forEachElement(std::string_view text, Span array, const std::function<bool(Span value)>& element)
{
    return forEachEntry(text, array, '[', [&](std::string_view inside, std::size_t pos) {
        const Span value = valueAt(inside, pos);
        return value.empty() || !element(value) ? kStop : value.end;
    });
}

Span memberOf(std::string_view text, Span object, const std::string& name)
{
    Span found;
    forEachMember(text, object, [&](const std::string& memberName, Span value) {
        if (memberName != name)
            return true;
        found = value;
        return false;
    });
    return found;
}

QJsonObject readObjectWithout(std::string_view text, Span object, Span leftOut)
{
    if (object.empty() || object.end > text.size())
        return QJsonObject();
    QJsonParseError error{};
    QJsonDocument document;
    if (leftOut.empty() || leftOut.begin < object.begin || leftOut.end > object.end) {
        document = QJsonDocument::fromJson(
            QByteArray::fromRawData(text.data() + object.begin, static_cast<int>(object.size())), &error);
    } else {
        QByteArray shortened;
        shortened.reserve(static_cast<int>(object.size() - leftOut.size() + 2));
        shortened.append(text.data() + object.begin, static_cast<int>(leftOut.begin - object.begin));
        shortened.append("[]", 2);
        shortened.append(text.data() + leftOut.end, static_cast<int>(object.end - leftOut.end));
        document = QJsonDocument::fromJson(shortened, &error);
    }
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    return document.object();
}

QJsonObject readObject(std::string_view text, Span object)
{
    return readObjectWithout(text, object, Span{});
}

} // namespace JsonScan
