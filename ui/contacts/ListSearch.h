#pragma once

#include <QString>

#include <functional>
#include <vector>

class CCommonList;
class CCommonListItem;
class CSession;

namespace ListSearch {

// Fills a picker's search list from a server search reply: person hits
// only, a person listed twice once. Before the first row, `firstHit` runs
// (it shows the list); `makeRow` builds a row and `added` styles it once it
// is in the list. A reply as long as the server's most ends in the note
// that it may be the first of many (SearchLimitNote). False when the reply
// holds no person.
struct HitRows
{
    std::function<void()> firstHit;
    std::function<CCommonListItem*(const CSession& hit)> makeRow;
    std::function<void(CCommonListItem* row)> added;
};
bool fillPersonHits(CCommonList* list, const std::vector<CSession*>& sessions, const HitRows& rows);

} // namespace ListSearch
