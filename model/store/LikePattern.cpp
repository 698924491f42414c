/*
 * Puts a backslash before each wildcard or backslash in a single pass: "50%_a" becomes "50\%\_a".
 */
#include "model/store/LikePattern.h"

QString escapeLikeKeyword(const QString& keyword)
{
    QString escaped;
    escaped.reserve(keyword.size() + 4);
    for (const QChar c : keyword) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}
