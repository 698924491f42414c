#pragma once

#include <QDateTime>
#include <QString>
#include <string>

// Time stamps are 64-bit milliseconds since the epoch. Every conversion to a
// date reads the stamp's first 10 decimal digits as seconds, so stamps in
// seconds work too (valid for dates from 2001 to 2286). All dates are local
// time; "now" comes from the process clock (Clock.h).

qint64 currentMSecs();
void sleepMs(qint64 msecs);

void msecsToDateTime(qint64 stamp, QDateTime& out);
QDateTime msecsToDateTime(qint64 stamp);
// Milliseconds from a to b, both cut to whole seconds first; negative when b is earlier.
qint64 msecsBetween(qint64 a, qint64 b);
qint64 secsBetween(qint64 a, qint64 b);
QString formatMsecs(qint64 stamp, const QString& format);
void formatTimeStamp(qint64 stamp, QString& out, const QString& format);
bool isSameDay(qint64 a, qint64 b);
bool isThisYear(qint64 stamp);
// The prefix and the weekday numeral ("一" … "六", "日").
QString weekdayText(qint64 stamp, const QString& prefix);

// "" for today, "昨天" for the calendar day before, "星期X" two to six
// calendar days back, "" otherwise (older, or in the future).
QString dayLabel(qint64 stamp);
// Conversation list and history: "hh:mm" today, else the day label, else
// "MM-dd" this year, else "yyyy".
QString chatTimeText(qint64 stamp);
// Chat view: "hh:mm" today, else day label + " hh:mm", else "yyyy-MM-dd hh:mm".
QString chatDateTimeText(qint64 stamp);

// True when the dotted version a is higher than b ("1.10" > "1.9"; "1.2" and
// "1.2.0" are equal; a part that is no number counts as 0).
bool isNewerVersion(const std::wstring& a, const std::wstring& b);
