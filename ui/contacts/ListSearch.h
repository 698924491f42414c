#pragma once

#include <QString>

#include <functional>
#include <vector>

class CCommonList;
class CCommonListItem;
class CSession;

namespace ListSearch {

// True when the key finds the name by its characters, its full pinyin or
// its initials, with or without blanks (matchesSearchKey). An empty key
// matches all.
bool matchesNameKey(const QString& text, const QString& key);

// Hides the rows of the list whose text does not match the key; an empty
// key shows every row. Ticks are not touched.
void filterRows(CCommonList* list, const QString& key);

// Fills a picker's search list from a server search reply: person hits
// only, a person listed twice once. Before the first row, `firstHit` runs
// (it shows the list); `makeRow` builds a row and `added` styles it once it
// is in the list. False when the reply holds no person.
struct HitRows
{
    std::function<void()> firstHit;
    std::function<CCommonListItem*(const CSession& hit)> makeRow;
    std::function<void(CCommonListItem* row)> added;
};
bool fillPersonHits(CCommonList* list, const std::vector<CSession*>& sessions, const HitRows& rows);

} // namespace ListSearch
