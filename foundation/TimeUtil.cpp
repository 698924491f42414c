#include "foundation/TimeUtil.h"

#include "foundation/Clock.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace {

QDateTime now()
{
    return processClock().now();
}

qint64 stampSeconds(qint64 stamp)
{
    // The first 10 digits of the decimal text are seconds, whatever the unit.
    const QString digits = QString::number(stamp).left(10);
    return digits.toLongLong();
}

} // namespace

qint64 currentMSecs()
{
    return now().toMSecsSinceEpoch();
}

void sleepMs(qint64 msecs)
{
    if (msecs > 0)
        QThread::msleep(static_cast<unsigned long>(msecs));
}

void msecsToDateTime(qint64 stamp, QDateTime& out)
{
    out = QDateTime::fromSecsSinceEpoch(stampSeconds(stamp), Qt::LocalTime);
}

QDateTime msecsToDateTime(qint64 stamp)
{
    QDateTime result;
    msecsToDateTime(stamp, result);
    return result;
}

qint64 msecsBetween(qint64 a, qint64 b)
{
    // Both are instants: their distance needs no time zone (making local
    // times of them asks the system's zone each time).
    return (stampSeconds(b) - stampSeconds(a)) * 1000;
}

qint64 secsBetween(qint64 a, qint64 b)
{
    return msecsBetween(a, b) / 1000;
}

QString formatMsecs(qint64 stamp, const QString& format)
{
    return msecsToDateTime(stamp).toString(format);
}

void formatTimeStamp(qint64 stamp, QString& out, const QString& format)
{
    out = formatMsecs(stamp, format);
}

bool isSameDay(qint64 a, qint64 b)
{
    return msecsToDateTime(a).date() == msecsToDateTime(b).date();
}

bool isThisYear(qint64 stamp)
{
    return msecsToDateTime(stamp).date().year() == now().date().year();
}

QString weekdayText(qint64 stamp, const QString& prefix)
{
    static const char* const numerals[] = {
        QT_TRANSLATE_NOOP("TimeUtil", "一"), QT_TRANSLATE_NOOP("TimeUtil", "二"),
        QT_TRANSLATE_NOOP("TimeUtil", "三"), QT_TRANSLATE_NOOP("TimeUtil", "四"),
        QT_TRANSLATE_NOOP("TimeUtil", "五"), QT_TRANSLATE_NOOP("TimeUtil", "六"),
        QT_TRANSLATE_NOOP("TimeUtil", "日"),
    };
    const int day = msecsToDateTime(stamp).date().dayOfWeek(); // 1 = Monday
    if (day < 1 || day > 7)
        return prefix;
    return prefix + QCoreApplication::translate("TimeUtil", numerals[day - 1]);
}

QString dayLabel(qint64 stamp)
{
    // Calendar days, not elapsed time: 01:00 yesterday read at 23:00 today is
    // still "yesterday" to the reader.
    const qint64 days = msecsToDateTime(stamp).date().daysTo(now().date());
    if (days == 1)
        return QCoreApplication::translate("TimeUtil", "昨天");
    if (days >= 2 && days <= 6)
        return weekdayText(stamp, QCoreApplication::translate("TimeUtil", "星期"));
    return QString();
}

QString chatTimeText(qint64 stamp)
{
    const QDateTime when = msecsToDateTime(stamp);
    if (when.date() == now().date())
        return when.toString(QStringLiteral("hh:mm"));
    const QString label = dayLabel(stamp);
    if (!label.isEmpty())
        return label;
    if (isThisYear(stamp))
        return when.toString(QStringLiteral("MM-dd"));
    return when.toString(QStringLiteral("yyyy"));
}

QString chatDateTimeText(qint64 stamp)
{
    const QDateTime when = msecsToDateTime(stamp);
    if (when.date() == now().date())
        return when.toString(QStringLiteral("hh:mm"));
    const QString label = dayLabel(stamp);
    if (label.isEmpty())
        return when.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return label + QLatin1Char(' ') + when.toString(QStringLiteral("hh:mm"));
}

bool isNewerVersion(const std::wstring& a, const std::wstring& b)
{
    QStringList left = QString::fromStdWString(a).split(QLatin1Char('.'));
    QStringList right = QString::fromStdWString(b).split(QLatin1Char('.'));
    while (left.size() < right.size())
        left.append(QStringLiteral("0"));
    while (right.size() < left.size())
        right.append(QStringLiteral("0"));
    for (int i = 0; i < left.size(); ++i) {
        const qlonglong x = left.at(i).toLongLong();
        const qlonglong y = right.at(i).toLongLong();
        if (x != y)
            return x > y;
    }
    return false;
}
