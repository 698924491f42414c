/*
 * Reads JSON members by checking the type first and converting second, with a neutral value for
 * whatever fails either step. The number readers fetch a double and pass it through
 * truncateToInt64 or wholeInt32, which test the range before casting, because casting a double
 * that does not fit is undefined in C++.
 */
#include "model/JsonRead.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace JsonRead {

namespace {
QJsonValue value(const QJsonObject& json, const char* key)
{
    return json.value(QLatin1String(key));
}
}  // namespace

std::int64_t truncateToInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return 0;
    return static_cast<std::int64_t>(t);
}

std::int32_t wholeInt32(double value)
{
    // A fraction is refused, not rounded: 3.0 gives 3, but 3.5 gives 0.
    if (!std::isfinite(value) || std::trunc(value) != value)
        return 0;
    if (value > std::numeric_limits<std::int32_t>::max()
        || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(value);
}

std::wstring text(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    return v.isString() ? v.toString().toStdWString() : std::wstring();
}

std::int32_t int32(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    return v.isDouble() ? wholeInt32(v.toDouble()) : 0;
}

std::int32_t count(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // Written as !(d > 0) so that NaN is turned down along with zero and negatives; 2.5 fails the
    // floor test.
    if (!(d > 0) || std::floor(d) != d)
        return 0;
    return d >= kMaxCount ? kMaxCount : static_cast<std::int32_t>(d);
}

bool boolean(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    return v.isBool() && v.toBool();
}

std::int64_t int64(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    // The value passes through a double, so whole numbers beyond 2^53 may arrive rounded.
    return v.isDouble() ? truncateToInt64(v.toDouble()) : 0;
}

double number(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

std::int32_t decimalText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    if (!v.isString())
        return 0;
    bool ok = false;
    // toInt clears ok for text such as "12.5" and for numbers beyond 32 bits, so both give 0.
    const int result = v.toString().toInt(&ok, 10);
    return ok ? result : 0;
}

std::int64_t numberText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    if (!v.isString())
        return 0;
    bool ok = false;
    // Parsed as a double, so "12.9" gives 12 and "1e3" gives 1000, where decimalText would give 0
    // for both.
    const double result = v.toString().toDouble(&ok);
    return ok ? truncateToInt64(result) : 0;
}

QJsonObject object(const QJsonObject& json, const char* key)
{
    const QJsonValue v = value(json, key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

}  // namespace JsonRead
