/*
 * Decides by text rules alone whether a version is acceptable and newer, and turns a server
 * address into the one to download from. Nothing is stored between calls, and unusable input
 * yields false or the fallback instead of an error.
 */
#include "extras/UpdateRules.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

bool isVersionText(const QString& version)
{
    // Nine digits at most per part, so every part fits an int.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,9}(\\.[0-9]{1,9}){0,5}\\z"));
    return pattern.match(version).hasMatch();
}

bool isNewerVersion(const QString& newest, const QString& running)
{
    if (!isVersionText(newest) || !isVersionText(running))
        return false;
    const QStringList a = newest.split(QLatin1Char('.'));
    const QStringList b = running.split(QLatin1Char('.'));
    // A missing part counts as 0, so "3.1" equals "3.1.0", while "3.10" is newer than "3.9.5"
    // because 10 > 9.
    const int count = qMax(a.size(), b.size());
    for (int i = 0; i < count; ++i) {
        const int x = i < a.size() ? a.at(i).toInt() : 0;
        const int y = i < b.size() ? b.at(i).toInt() : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

namespace {

// Digits only, since toLongLong would also take signs and blanks. Nine digits keep the value, and
// the value plus one, within an int.
bool parseBound(const QString& text, qint64& value)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    value = text.toLongLong();
    return true;
}

} // namespace

QString packageAddress(const QString& address, const QString& fallback, const MirrorDraw& draw)
{
    if (address.isEmpty())
        return fallback;
    const int open = address.indexOf(QLatin1Char('['));
    const int close = address.indexOf(QLatin1Char(']'));
    // Also covers a missing "]", whose index is -1.
    if (open < 0 || close < open)
        return address;

    const QString range = address.mid(open + 1, close - open - 1);
    const int dash = range.indexOf(QLatin1Char('-'));
    qint64 start = 0;
    qint64 end = 0;
    // A range that is no pair of numbers has no candidates.
    if (dash < 0 || !parseBound(range.left(dash), start) || !parseBound(range.mid(dash + 1), end) || start >= end)
        return fallback;

    // bounded excludes its upper limit, hence the + 1; a supplied draw is clamped into the range.
    // For "[1-12]" a 7 becomes "07" and 12 stays "12".
    const qint64 n = draw ? qBound(start, draw(start, end), end)
                          : QRandomGenerator::global()->bounded(static_cast<int>(start), static_cast<int>(end) + 1);
    QString number = QString::number(n);
    if (number.size() == 1)
        number.prepend(QLatin1Char('0'));
    QString result = address;
    result.replace(open, close - open + 1, number);
    return result;
}
