#pragma once

#include <QString>

class CCommonList;

namespace ListSearch {

// True when the key, in lower case, occurs in the text, in its full pinyin or
// in its pinyin initials (each in lower case). An empty key matches all.
bool matchesNameKey(const QString& text, const QString& key);

// Hides the rows of the list whose text does not match the key; an empty
// key shows every row. Ticks are not touched.
void filterRows(CCommonList* list, const QString& key);

} // namespace ListSearch
