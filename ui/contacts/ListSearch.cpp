#include "ui/contacts/ListSearch.h"

#include "foundation/PinyinMatch.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"

namespace ListSearch {

bool matchesNameKey(const QString& text, const QString& key)
{
    return matchesSearchKey(text, key);
}

void filterRows(CCommonList* list, const QString& key)
{
    if (!list)
        return;
    for (CCommonListItem* row : list->items())
        list->setItemHidden(row, !matchesNameKey(row->text(), key));
}

bool fillPersonHits(CCommonList* list, const std::vector<CSession*>& sessions, const HitRows& rows)
{
    bool any = false;
    for (const CSession* session : sessions) {
        if (!session || session->belong != SessionUser)
            continue;
        if (!any) {
            rows.firstHit();
            any = true;
        }
        if (list->itemById(QString::fromStdWString(session->id)))
            continue;
        CCommonListItem* row = rows.makeRow(*session);
        list->addItem(row, true);
        if (rows.added)
            rows.added(row);
    }
    return any;
}

} // namespace ListSearch
