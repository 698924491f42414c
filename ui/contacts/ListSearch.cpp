/*
 * Turns a server search reply into rows of a picker's list through the caller's HitRows callbacks,
 * and adds the limit note when the reply is long enough to be cut.
 */
#include "ui/contacts/ListSearch.h"

#include "model/Session.h"
#include "model/SessionType.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/SearchLimitNote.h"

namespace ListSearch {

bool fillPersonHits(CCommonList* list, const std::vector<CSession*>& sessions, const HitRows& rows)
{
    bool any = false;
    for (const CSession* session : sessions) {
        if (!session || session->belong != SessionUser)
            continue;
        // This comes before the duplicate test, so a reply whose persons are all listed already
        // still shows the list and returns true.
        if (!any) {
            rows.firstHit();
            any = true;
        }
        if (list->itemById(QString::fromStdWString(session->id)))
            continue;
        CCommonListItem* row = rows.makeRow(*session);
        list->addItem(row, true);
        // Only this callback may be left empty; the other two are called untested.
        if (rows.added)
            rows.added(row);
    }
    // As in the main search: the server's most may be the first of many.
    const int people = SearchLimitNote::peopleIn(sessions);
    if (any && SearchLimitNote::isCut(people))
        SearchLimitNote::addNote(list, people);
    return any;
}

} // namespace ListSearch
