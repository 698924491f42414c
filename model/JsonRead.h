#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>

// How the data model reads the values of server and stored JSON objects.
// Nothing here fails: an absent key or a value of another JSON type gives
// the empty text, 0 or false, so a peer can never make a reader misbehave.
namespace JsonRead {

// A string value as a wide string.
std::wstring text(const QJsonObject& json, const char* key);
// A number that is whole and fits 32 bits; 0 otherwise.
std::int32_t int32(const QJsonObject& json, const char* key);
// A count (unread messages and the like): a whole number held to 0 ...
// kMaxCount (0 for anything else), so a peer's 2147483647 cannot overflow
// the sums and the "+ 1" made with it.
constexpr std::int32_t kMaxCount = 9999999;
std::int32_t count(const QJsonObject& json, const char* key);
// true or false.
bool boolean(const QJsonObject& json, const char* key);
// A number truncated toward zero to 64 bits; 0 when it does not fit.
std::int64_t int64(const QJsonObject& json, const char* key);
// A number as it is; 0 when absent or not a number.
double number(const QJsonObject& json, const char* key);
// A string holding a base-10 integer; 0 for anything else, a JSON number too.
std::int32_t decimalText(const QJsonObject& json, const char* key);
// A string holding a decimal number, truncated to 64 bits; 0 for anything
// else, a JSON number too.
std::int64_t numberText(const QJsonObject& json, const char* key);
// An object value; the empty object for anything else.
QJsonObject object(const QJsonObject& json, const char* key);

// A double truncated toward zero; 0 when it is not finite or does not fit.
std::int64_t truncateToInt64(double value);
// A double as a 32-bit integer when it is whole and fits; 0 otherwise.
std::int32_t wholeInt32(double value);

}  // namespace JsonRead
