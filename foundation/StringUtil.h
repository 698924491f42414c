#pragma once

#include <QJsonObject>
#include <QString>
#include <string>
#include <string_view>

// Text comes in three forms: wide strings in the data model and services,
// QString at Qt boundaries and UTF-8 std::string on the wire, in JSON files
// and in logs. These helpers convert between them and do the small text jobs
// everyone needs. All are stateless and safe on any thread.

// Conversions. Invalid UTF-8 becomes U+FFFD; nothing here fails.
std::wstring utf8ToWString(const std::string& text);
std::string wstringToUtf8(const std::wstring& text);
std::string toUtf8String(const std::wstring& text);
std::string intToUtf8(int value);
std::wstring intToWString(int value);
std::wstring int64ToWString(qint64 value);
// Model text (wide) as a QString: the conversion windows and services write
// at every Qt boundary.
inline QString q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}
// Base-10 value of the whole text; 0 when it is no number or out of range.
int wstringToInt(const std::wstring& text);

// Whether the bytes are well-formed UTF-8: no stray continuation byte, cut
// sequence, overlong form, surrogate or value past U+10FFFF.
bool isValidUtf8(std::string_view text);
// The bytes with every ill-formed sequence replaced by U+FFFD, as the
// conversions above replace them; well-formed text comes back unchanged.
std::string toValidUtf8(std::string_view text);

// Unicode upper case of the text as a whole.
std::string toUpperUtf8(const std::string& text);
std::wstring toUpperW(const std::wstring& text);
// Every occurrence of before, left to right without overlap, replaced by
// after (case-sensitive). An empty before changes nothing.
std::wstring replaceAllW(const std::wstring& text, const std::wstring& before, const std::wstring& after);
// The text without any white space (Unicode spaces, tab, CR and LF included).
QString removeWhitespace(const QString& text);
// True when the text holds one of & > < " ' LF CR.
bool hasSpecialChars(const QString& text);

// Each byte's lower-case hex value without a leading zero (0x0A gives "a",
// 0xE4 gives "e4") appended to out. Not reversible; used where a compact
// byte-derived name is wanted.
void appendHex(const unsigned char* first, const unsigned char* end, std::string& out);
void appendHex(const char* first, const char* end, std::string& out);
std::string toHexUtf8(const std::string& bytes);
// RFC 3986 percent-encoding of the UTF-8 bytes: only A-Z a-z 0-9 - . _ ~ stay.
std::wstring percentEncode(const std::wstring& text);
QString percentEncodeQ(const QString& text);

// The JSON object in a text. The text is cut after its last "}", so line
// ends, fill bytes or garbage after the object do no harm; anything that is
// not exactly one object (no "}", a parse error, an array, a scalar) gives
// an empty object. Never throws.
//
// A text in which one object names a member twice is refused as well (empty
// object): Qt 5.15's parser leaks the earlier value of such a member when it
// is an object or an array, and every text read here may come from a peer.
QJsonObject parseJsonObject(const std::wstring& text);
QJsonObject parseJsonObjectQ(const QString& text);
QJsonObject parseJsonObjectUtf8(std::string_view text);
// Whether any JSON object in the text, up to its last "}", names one member
// twice (after unescaping, so "a" and "\u0061" are one name). Lenient: it only
// looks at structure and strings and leaves judging the rest to the parser.
bool hasDuplicateJsonKeys(const std::string& text);
// Compact JSON (no blanks or line breaks) with the members sorted by key.
std::wstring jsonToWString(const QJsonObject& object);
QString jsonToQString(const QJsonObject& object);
std::string jsonToUtf8(const QJsonObject& object);
