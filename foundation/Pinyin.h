#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Latin forms of Chinese text for contact and member search: full pinyin
// (张三 gives ZHANGSAN) and initials (ZS).
//
// Two sources of readings: the GB2312 code of a character (its GBK bytes),
// which covers the 6763 GB2312 characters, and the 469-row reading table,
// which also covers traditional and rare characters. Every function is
// stateless and safe to call from any thread.
//
// Range arguments: the characters (UTF-16 units) from start up to
// start + count. A negative start counts as 0; a negative count, or an end
// beyond the text, means the end of the text.

// The text in the GBK encoding; a character GBK lacks becomes one '?' byte.
QByteArray toGbk(const QString& text);

// The upper-case syllable of a GB2312 row/cell code ((b1 - 160) * 100 + b2 - 160,
// 1601 to 8794); u-umlaut is written U. Empty for any other code.
QString pinyinOfGbkCode(int code);

// Full pinyin through the GB2312 codes: for every GB2312 character of the range
// its syllable; other characters add nothing.
QString toPinyin(const QString& text, int start = 0, int count = -1);

// Full pinyin through the reading table: for every character of the range the
// syllable of the first row that holds it; upper case.
QString pinyinOfChar(const QString& text, int start = 0, int count = -1);

// Initials: for every character of the range the first letter of its GB2312
// syllable, or else of its table syllable; characters with neither (Latin
// letters, digits, punctuation) add nothing.
QString pinyinInitials(const QString& text, int start = 0, int count = -1);

// The initial of the first character, or the empty text.
QString firstPinyinLetter(const QString& text);

// Initial letter of a 16-bit GBK value (b1 * 256 + b2, or the single byte) by
// the level-1 ranges of GB2312; a value up to 0x7F gives itself; else 0.
QChar pinyinInitialOfCode(quint16 value);

// Initials for group-member search: every character through its GBK value and
// pinyinInitialOfCode; ASCII characters are kept as they are, characters
// outside GB2312 level 1 (or outside GBK) add nothing.
QString groupMemberInitials(const QString& text);

// Full pinyin for group-member search: toPinyin over the whole text.
QString groupMemberPinyin(const QString& text);
