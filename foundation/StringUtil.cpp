/*
 * Converts text by way of QString where characters matter, and works on the raw bytes for the
 * UTF-8 check, the hex names and the JSON scan. The three JSON readers meet in
 * parseJsonObjectUtf8, which looks for the last "}", scans for repeated member names and only then
 * lets Qt parse. The scan keeps its own stack of open objects and arrays and decodes escapes in
 * names alone. It does not judge the grammar, so its "no duplicate" never means that the text is
 * valid JSON. The JSON writers go through QJsonDocument's compact form.
 */
#include "foundation/StringUtil.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

std::wstring utf8ToWString(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not end it.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdWString();
}

std::string wstringToUtf8(const std::wstring& text)
{
    // fromStdWString reads UTF-16 or UCS-4 according to the platform's wchar_t size, so characters
    // past U+FFFF survive on either.
    const QByteArray bytes = QString::fromStdWString(text).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string toUtf8String(const std::wstring& text)
{
    return wstringToUtf8(text);
}

std::string intToUtf8(int value)
{
    return std::to_string(value);
}

std::wstring intToWString(int value)
{
    return utf8ToWString(intToUtf8(value));
}

std::wstring int64ToWString(qint64 value)
{
    return std::to_wstring(static_cast<long long>(value));
}

int wstringToInt(const std::wstring& text)
{
    bool ok = false;
    const int value = QString::fromStdWString(text).toInt(&ok, 10);
    // Callers cannot tell a failed conversion from the number 0.
    return ok ? value : 0;
}

bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        // The lead byte's high bits tell how many continuation bytes follow, and its low bits
        // begin the code point. 0x80 to 0xBF and 0xF8 upwards match none of the patterns and are
        // refused.
        int more;
        std::uint32_t cp;
        if ((p[i] & 0xE0) == 0xC0) {
            more = 1;
            cp = p[i] & 0x1F;
        } else if ((p[i] & 0xF0) == 0xE0) {
            more = 2;
            cp = p[i] & 0x0F;
        } else if ((p[i] & 0xF8) == 0xF0) {
            more = 3;
            cp = p[i] & 0x07;
        } else {
            return false;
        }
        // size - i counts the lead byte too, hence >=: with size 3, i 1 and more 2, index 3 would
        // be needed, and 2 >= 2 refuses it. This keeps the loop below within the text.
        if (static_cast<size_t>(more) >= size - i)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + static_cast<size_t>(k)] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + static_cast<size_t>(k)] & 0x3F);
        }
        // Each length has a smallest value it may carry. C0 AF decodes to 0x2F, which fits in one
        // byte, so it is refused although its bit patterns are right.
        if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

std::string toValidUtf8(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    const QByteArray bytes = QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string toUpperUtf8(const std::string& text)
{
    // Case is mapped on characters, not bytes, and the length may change: "ß" becomes "SS".
    const QByteArray bytes = QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUpper().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::wstring toUpperW(const std::wstring& text)
{
    return QString::fromStdWString(text).toUpper().toStdWString();
}

std::wstring replaceAllW(const std::wstring& text, const std::wstring& before, const std::wstring& after)
{
    // An empty before would be found at the same place again and again, and the loop would not
    // end.
    if (before.empty())
        return text;
    std::wstring result;
    result.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(before, from);
        if (at == std::wstring::npos)
            break;
        result.append(text, from, at - from).append(after);
        // The search goes on in the source text behind the match, so inserted text is not searched
        // again: "a" to "aa" turns "aba" into "aabaa".
        from = at + before.size();
    }
    result.append(text, from, std::wstring::npos);
    return result;
}

QString removeWhitespace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}

bool hasSpecialChars(const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': case '>': case '<': case '"': case '\'': case '\n': case '\r':
            return true;
        default:
            break;
        }
    }
    return false;
}

void appendHex(const unsigned char* first, const unsigned char* end, std::string& out)
{
    static const char digits[] = "0123456789abcdef";
    for (const unsigned char* p = first; p != end; ++p) {
        // Only a zero high digit is dropped, so byte 0 still gives "0". The byte borders are lost:
        // 01 23 and 12 03 both give "123".
        if (*p >= 0x10)
            out.push_back(digits[*p >> 4]);
        out.push_back(digits[*p & 0x0f]);
    }
}

void appendHex(const char* first, const char* end, std::string& out)
{
    appendHex(reinterpret_cast<const unsigned char*>(first), reinterpret_cast<const unsigned char*>(end), out);
}

std::string toHexUtf8(const std::string& bytes)
{
    std::string out;
    // Two digits a byte is the upper bound.
    out.reserve(bytes.size() * 2);
    appendHex(bytes.data(), bytes.data() + bytes.size(), out);
    return out;
}

QString percentEncodeQ(const QString& text)
{
    // QUrl keeps exactly the RFC 3986 unreserved set when no exceptions are given.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::wstring percentEncode(const std::wstring& text)
{
    return percentEncodeQ(QString::fromStdWString(text)).toStdWString();
}

namespace {

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, unsigned code)
{
    // The leading byte carries the length mark and the top bits, each later byte six more: 0xE9
    // gives C3 A9. A lone surrogate takes the three-byte branch; that is not valid UTF-8, but the
    // result only serves to compare names.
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
std::string readJsonString(std::string_view text, size_t& i)
{
    std::string value;
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"')
            break;
        // A backslash that ends the text is kept as it stands. A string without a closing quote
        // gives what was read so far.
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
            // Stops at the first character that is no hex digit, so a short escape uses the digits
            // it has and the parser judges it later.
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
                    // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. Without a fitting low
                    // half i stays put, and the second escape is decoded on its own.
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

namespace {

// Leaves i after the closing quote of the string that starts after the
// opening quote at i, without reading its value.
void skipJsonString(std::string_view text, size_t& i)
{
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"')
            return;
        // The character after a backslash is passed over, so an escaped quote does not end the
        // string. A backslash at the very end leaves i one past the text, which the callers' i <
        // end test copes with.
        if (c == '\\')
            ++i;
    }
}

bool hasDuplicateKeys(std::string_view text)
{
    // Names are kept for the open objects only, in one list: each frame
    // owns the names from its first, and a frame that grows large moves its
    // names into a hash set, so a huge peer object costs linear time.
    // Values are skipped, not decoded, and a name without escapes is read
    // as it stands.
    struct Frame
    {
        bool object;
        bool expectKey;
        size_t firstKey;
        std::unique_ptr<std::unordered_set<std::string>> manyKeys;
    };
    std::vector<Frame> stack;
    std::vector<std::string> keys;
    // The parser reads up to the last "}"; what follows it is not JSON.
    const size_t last = text.rfind('}');
    const size_t end = last == std::string_view::npos ? 0 : last + 1;
    size_t i = 0;
    while (i < end) {
        const char c = text[i++];
        switch (c) {
        case '{':
        case '[':
            if (stack.size() >= kMaxScanDepth)
                return false;
            if (stack.empty()) {
                stack.reserve(8);
                keys.reserve(16);
            }
            // The new frame's names begin where the list ends now, so they always form its tail
            // while the frame is on top.
            stack.push_back(Frame{c == '{', c == '{', keys.size(), nullptr});
            break;
        case '}':
        case ']':
            if (!stack.empty()) {
                // Drops the closed object's names and leaves its parent's. In
                // {"a":1,"b":{"a":2},"a":3} the inner "a" starts at index 2 and clashes with
                // nothing; after the cut back to two names, the last "a" meets index 0.
                keys.resize(stack.back().firstKey);
                stack.pop_back();
            }
            break;
        case ',':
            // Only a comma directly inside an object announces a name. Strings in arrays and
            // strings after a name are values, so {"a":"a"} holds no duplicate.
            if (!stack.empty() && stack.back().object)
                stack.back().expectKey = true;
            break;
        case '"': {
            if (stack.empty() || !stack.back().object || !stack.back().expectKey) {
                skipJsonString(text, i);
                break;
            }
            Frame& frame = stack.back();
            frame.expectKey = false;
            // A name without a backslash is its own value.
            const size_t from = i;
            size_t close = from;
            while (close < end && text[close] != '"' && text[close] != '\\')
                ++close;
            std::string name;
            if (close < text.size() && text[close] == '"') {
                name.assign(text.data() + from, close - from);
                i = close + 1;
            } else {
                // i still stands just after the opening quote, so the name is read again from its
                // start with its escapes decoded.
                name = readJsonString(text, i);
            }
            if (frame.manyKeys) {
                if (!frame.manyKeys->insert(std::move(name)).second)
                    return true;
                break;
            }
            for (size_t k = frame.firstKey; k < keys.size(); ++k) {
                if (keys[k] == name)
                    return true;
            }
            keys.push_back(std::move(name));
            // Up to 16 names are compared one by one; the 17th moves them all into the set, and
            // later names go straight there.
            if (keys.size() - frame.firstKey > 16) {
                frame.manyKeys = std::make_unique<std::unordered_set<std::string>>(
                    std::make_move_iterator(keys.begin() + static_cast<std::ptrdiff_t>(frame.firstKey)),
                    std::make_move_iterator(keys.end()));
                // Removes the emptied strings, so objects nested in this one start their names at
                // the same index.
                keys.resize(frame.firstKey);
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool hasDuplicateJsonKeys(const std::string& text)
{
    return hasDuplicateKeys(text);
}

QJsonObject parseJsonObjectUtf8(std::string_view text)
{
    const size_t last = text.rfind('}');
    if (last == std::string_view::npos || last == 0)
        return QJsonObject();
    // Must come before the parse: refusing the text afterwards would be too late to prevent the
    // leak.
    if (hasDuplicateKeys(text))
        return QJsonObject();
    QJsonParseError error{};
    // The byte array borrows the text without copying it, which suffices because parsing ends
    // within this call. For {"a":1} and a line end, last is 6 and 7 bytes are parsed.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), static_cast<int>(last + 1)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonObject();
    return doc.object();
}

QJsonObject parseJsonObject(const std::wstring& text)
{
    // The temporary string lives until the call returns, so the view of it stays valid.
    return parseJsonObjectUtf8(wstringToUtf8(text));
}

QJsonObject parseJsonObjectQ(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return parseJsonObjectUtf8(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::string jsonToUtf8(const QJsonObject& object)
{
    // QJsonObject keeps its members sorted by key, so the text is canonical.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString jsonToQString(const QJsonObject& object)
{
    // toJson gives UTF-8, which fromUtf8 turns back without loss.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::wstring jsonToWString(const QJsonObject& object)
{
    return jsonToQString(object).toStdWString();
}
