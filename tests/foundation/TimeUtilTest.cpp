/*
 * Checks time stamps, the date labels shown for them, dotted version numbers and the stopwatch
 * with its log line. Labels depend on "now", so those tests run under a fixed clock that the
 * fixture installs for the process and that a test may move. Expected times are local ones and
 * hold only in the time zone named below. The stopwatch test borrows the process-wide log and
 * gives it back before reading what was written.
 */
#include "FixedClock.h"

#include "foundation/Log.h"
#include "foundation/Stopwatch.h"
#include "foundation/TimeUtil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

qint64 ms(const QDateTime& at)
{
    return at.toMSecsSinceEpoch();
}

// Tests run with TZ=Asia/Shanghai; "now" is Wednesday 2024-05-15 09:30:00.
class TimeLabels : public ::testing::Test
{
protected:
    // Declared before the scope that refers to it: members are built in this order and destroyed
    // in reverse, so the clock outlives its use.
    FixedClock clock{localAt(2024, 5, 15, 9, 30, 0)};
    ScopedProcessClock scope{clock};
};

} // namespace

TEST(TimeStamps, MillisecondsAndSecondsGiveOneMoment)
{
    const qint64 secs = 1700000000;
    // A stamp may come in seconds or milliseconds. Both end up at whole seconds, so the extra 999
    // ms are lost.
    EXPECT_EQ(msecsToDateTime(secs * 1000 + 999), msecsToDateTime(secs));
    // 22:13:20 UTC on the 14th, eight hours later in Shanghai.
    EXPECT_EQ(msecsToDateTime(secs).toString("yyyy-MM-dd hh:mm:ss"), QStringLiteral("2023-11-15 06:13:20"));
    QDateTime out;
    msecsToDateTime(secs * 1000000, out); // microseconds are cut the same way
    EXPECT_EQ(out, msecsToDateTime(secs));

    // Both stamps are cut to seconds before they are subtracted. So 900 ms within one second count
    // as 0, while the 100 ms on the next line cross a second and count as 1000.
    EXPECT_EQ(msecsBetween(secs * 1000 + 50, secs * 1000 + 950), 0);
    EXPECT_EQ(msecsBetween(secs * 1000 + 950, secs * 1000 + 1050), 1000);
    EXPECT_EQ(msecsBetween(secs * 1000 + 5000, secs * 1000), -5000);
    // 61.999 seconds are cut to 61, not rounded.
    EXPECT_EQ(secsBetween(secs * 1000, secs * 1000 + 61999), 61);
    EXPECT_EQ(formatMsecs(secs * 1000, "hh:mm"), QStringLiteral("06:13"));
    QString formatted;
    formatTimeStamp(secs, formatted, "yyyy");
    EXPECT_EQ(formatted, QStringLiteral("2023"));
    EXPECT_TRUE(isSameDay(ms(localAt(2024, 1, 1, 0, 0, 0)), ms(localAt(2024, 1, 1, 23, 59, 59))));
    EXPECT_FALSE(isSameDay(ms(localAt(2024, 1, 1, 23, 59, 59)), ms(localAt(2024, 1, 2, 0, 0, 0))));
}

TEST_F(TimeLabels, ClockSeamDrivesNow)
{
    EXPECT_EQ(currentMSecs(), ms(localAt(2024, 5, 15, 9, 30, 0)));
    EXPECT_TRUE(isThisYear(ms(localAt(2024, 1, 1, 0, 0, 0))));
    EXPECT_FALSE(isThisYear(ms(localAt(2023, 12, 31, 23, 59, 59))));
}

TEST_F(TimeLabels, Table)
{
    // Labels go by calendar days. Two to six days back give the weekday; seven days back would
    // name today's weekday again, so the date is used. Later days get a date too, and another year
    // shows just the year in the short form.
    const struct {
        QDateTime at;
        const char* day;
        const char* chat;
        const char* chatLong;
    } cases[] = {
        {localAt(2024, 5, 15, 0, 0, 0), "", "00:00", "00:00"},
        {localAt(2024, 5, 15, 23, 0, 0), "", "23:00", "23:00"}, // later today
        {localAt(2024, 5, 14, 21, 5, 0), "昨天", "昨天", "昨天 21:05"},
        // 01:00 yesterday is still yesterday by the calendar.
        {localAt(2024, 5, 14, 1, 0, 0), "昨天", "昨天", "昨天 01:00"},
        {localAt(2024, 5, 12, 8, 0, 0), "星期日", "星期日", "星期日 08:00"},
        {localAt(2024, 5, 9, 23, 59, 0), "星期四", "星期四", "星期四 23:59"},
        {localAt(2024, 5, 8, 12, 0, 0), "", "05-08", "2024-05-08 12:00"}, // a week back
        {localAt(2024, 5, 16, 10, 30, 0), "", "05-16", "2024-05-16 10:30"}, // tomorrow
        {localAt(2023, 12, 31, 23, 0, 0), "", "2023", "2023-12-31 23:00"},
    };
    for (const auto& c : cases) {
        const qint64 stamp = ms(c.at);
        const std::string at = c.at.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dayLabel(stamp), QString::fromUtf8(c.day)) << at;
        EXPECT_EQ(chatTimeText(stamp), QString::fromUtf8(c.chat)) << at;
        EXPECT_EQ(chatDateTimeText(stamp), QString::fromUtf8(c.chatLong)) << at;
    }
    // The second argument takes the place of the usual prefix before the day's character.
    EXPECT_EQ(weekdayText(ms(localAt(2024, 5, 13, 0, 0, 0)), QStringLiteral("周")), QStringLiteral("周一"));
}

// The list labels keep the local days around now: they follow the clock
// across midnight, back to an earlier day and over a few seconds.
TEST_F(TimeLabels, ListLabelsFollowTheClockEitherWay)
{
    // The stamp stays the same while the clock moves around it. On 21 May it is six days old and
    // still a weekday, on 22 May seven days old and a date.
    const qint64 evening = ms(localAt(2024, 5, 15, 21, 30, 0));
    const struct
    {
        QDateTime now;
        const char* label;
    } steps[] = {
        {localAt(2024, 5, 15, 23, 59, 59), "21:30"},
        {localAt(2024, 5, 16, 0, 0, 0), "昨天"},
        {localAt(2024, 5, 21, 12, 0, 0), "星期三"},
        {localAt(2024, 5, 22, 0, 0, 0), "05-15"},
        {localAt(2024, 5, 15, 21, 30, 0), "21:30"},
        {localAt(2024, 5, 14, 23, 0, 0), "05-15"},
        {localAt(2025, 1, 1, 0, 0, 0), "2024"},
    };
    // The order matters: the clock also jumps back, from 22 May to the 15th and then the 14th, so
    // day limits kept from an earlier step must not be reused.
    for (const auto& step : steps) {
        clock.set(step.now);
        EXPECT_EQ(chatTimeText(evening), QString::fromUtf8(step.label)) << step.now.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(TimeLabels, AMomentOneHourAheadOnTheNextDay)
{
    clock.set(localAt(2024, 5, 15, 23, 30, 0));
    // The two moments are one hour apart but on different days. The distance in hours must not
    // decide, and tomorrow has no day label.
    EXPECT_EQ(dayLabel(ms(localAt(2024, 5, 16, 0, 30, 0))), QString());
}

TEST(Versions, DottedComparison)
{
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool newer;
    } cases[] = {
        {L"1.10", L"1.9", true}, {L"1.9", L"1.10", false}, {L"1.2", L"1.2.0", false}, {L"1.2.0", L"1.2", false},
        {L"2", L"1.9.9", true}, {L"3.0.7.1", L"3.0.7.1", false}, {L"3.0.3.2", L"3.0.3.10", false},
        {L"1.x", L"1.0", false}, {L"1..1", L"1.0.0", true}, {L"", L"0", false},
    };
    // Parts compare as numbers, so 10 beats 9. A missing, empty or non-numeric part counts as 0:
    // "1..1" reads as 1.0.1 and is newer than 1.0.0, while "1.2" and "1.2.0" are equal and neither
    // is newer.
    for (const auto& c : cases)
        EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << QString::fromWCharArray(c.a).toStdString() << " vs "
                                                     << QString::fromWCharArray(c.b).toStdString();
}

TEST(Stopwatch, ReadsZeroUntilStartedAndLogsSeconds)
{
    CStopwatch watch;
    EXPECT_EQ(watch.elapsed(), 0);
    EXPECT_EQ(elapsedSecondsText(1234), QStringLiteral("1.234"));
    // Trailing zeros and a bare decimal point are dropped.
    EXPECT_EQ(elapsedSecondsText(60000), QStringLiteral("60"));
    EXPECT_EQ(elapsedSecondsText(0), QStringLiteral("0"));

    QTemporaryDir tmp;
    // Fixes the date that names the log folder read further down.
    FixedClock clock(localAt(2024, 5, 15, 9, 30, 0));
    processLevelLog().setLogDir(tmp.path().toStdWString());
    processLevelLog().setClock(&clock);
    watch.restart();
    const qint64 first = watch.logElapsed(true, L"登录");
    EXPECT_GE(first, 0);
    EXPECT_GE(watch.elapsed(), 0);
    watch.logElapsed(false, L"silent");
    // The log outlives this local clock, so it must let go of the pointer. That happens before the
    // first ASSERT, which could leave the test early.
    processLevelLog().setClock(nullptr);
    processLevelLog().setLogDir(L"");

    // Log lines may still be waiting to be written; without this the file could be missing or
    // incomplete.
    flushLogs();
    QFile info(tmp.filePath("2024-05-15/info.log"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[INFO] - 登录-时长:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("秒\r\n\r\n")));
    // With false as first argument the time is measured but no line is logged.
    EXPECT_FALSE(text.contains(QStringLiteral("silent")));
}
