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

QString weekdayName(int day, const QString& prefix)
{
    static const char* const numerals[] = {
        QT_TRANSLATE_NOOP("TimeUtil", "一"),
        QT_TRANSLATE_NOOP("TimeUtil", "二"),
        QT_TRANSLATE_NOOP("TimeUtil", "三"),
        QT_TRANSLATE_NOOP("TimeUtil", "四"),
        QT_TRANSLATE_NOOP("TimeUtil", "五"),
        QT_TRANSLATE_NOOP("TimeUtil", "六"),
        QT_TRANSLATE_NOOP("TimeUtil", "日"),
    };
    if (day < 1 || day > 7)
        return prefix;
    return prefix + QCoreApplication::translate("TimeUtil", numerals[day - 1]);
}

// The local calendar around now, for the labels of a list's rows: making a
// local date of each stamp and of now asks the system's time zone each
// time. Worked out again once now leaves the day it was made on, and at
// least every minute (the zone may change).
struct LocalDays
{
    // Seconds since the epoch where a local day starts: [0] tomorrow,
    // [1] today, [k + 1] k days back.
    qint64 starts[8] = {};
    qint64 madeAt = 0;
    QDate today;
    // Today is 24 hours long at one offset from UTC: a time of it is its
    // distance from the day's start.
    bool evenToday = false;
    bool made = false;
};

const LocalDays& localDays(qint64 nowSecs)
{
    thread_local LocalDays days;
    if (days.made && nowSecs >= days.starts[1] && nowSecs < days.starts[0] && nowSecs >= days.madeAt
        && nowSecs - days.madeAt < 60)
        return days;
    days.today = QDateTime::fromSecsSinceEpoch(nowSecs, Qt::LocalTime).date();
    for (int k = 0; k < 8; ++k)
        days.starts[k] = days.today.addDays(1 - k).startOfDay(Qt::LocalTime).toSecsSinceEpoch();
    const QDateTime todayStart = QDateTime::fromSecsSinceEpoch(days.starts[1], Qt::LocalTime);
    const QDateTime todayEnd = QDateTime::fromSecsSinceEpoch(days.starts[0] - 1, Qt::LocalTime);
    days.evenToday = days.starts[0] - days.starts[1] == 24 * 3600 && todayStart.time() == QTime(0, 0)
        && todayStart.offsetFromUtc() == todayEnd.offsetFromUtc();
    days.madeAt = nowSecs;
    days.made = true;
    return days;
}

} // namespace

qint64 currentMSecs()
{
    return processClock().nowMSecs();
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
    return weekdayName(msecsToDateTime(stamp).date().dayOfWeek(), prefix); // 1 = Monday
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
    // Today and the six days before it from the day starts alone: a list's
    // rows mostly hold recent times.
    const qint64 secs = stampSeconds(stamp);
    const LocalDays& days = localDays(processClock().nowMSecs() / 1000);
    if (secs >= days.starts[1] && secs < days.starts[0] && days.evenToday) {
        const qint64 minutes = (secs - days.starts[1]) / 60;
        return QStringLiteral("%1:%2")
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    for (int back = 1; back <= 6; ++back) {
        if (secs >= days.starts[back + 1] && secs < days.starts[back]) {
            if (back == 1)
                return QCoreApplication::translate("TimeUtil", "昨天");
            return weekdayName(days.today.addDays(-back).dayOfWeek(), QCoreApplication::translate("TimeUtil", "星期"));
        }
    }
    const QDateTime when = msecsToDateTime(stamp);
    if (when.date() == days.today)
        return when.toString(QStringLiteral("hh:mm"));
    if (when.date().year() == days.today.year())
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
