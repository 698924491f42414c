#pragma once

#include <QString>

// Finding a person (or a group) by what the user types: the name's own
// characters, its full pinyin or its initials, typed in any case and with
// or without blanks between syllables: 王伟 is found by "王", "wangwei",
// "wang wei", "WangWei", "wei" and "ww". Every search box and list filter
// of people uses this one rule.

// The forms of a name a typed key is compared with, worked out once per
// name (a list may keep them beside its rows).
struct PinyinKeys
{
    QString name;     // lower case, blanks left out
    QString pinyin;   // lower-case syllables one after another; Latin letters and digits of the name as they are
    QString initials; // the first letter of each syllable, lower case; Latin letters and digits as they are
};

PinyinKeys pinyinKeysOf(const QString& name);

// The typed key as it is compared: lower case, blanks left out.
QString compactSearchKey(const QString& typed);

// True when the compact key is part of the name, of its full pinyin or of
// its initials; an empty key matches every name.
bool matchesCompactKey(const PinyinKeys& keys, const QString& compactKey);
bool matchesSearchKey(const PinyinKeys& keys, const QString& typed);
bool matchesSearchKey(const QString& name, const QString& typed);
