#include "ui/contacts/ListSearch.h"

#include "foundation/Pinyin.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"

namespace ListSearch {

bool matchesNameKey(const QString& text, const QString& key)
{
    const QString lowerKey = key.toLower();
    if (lowerKey.isEmpty())
        return true;
    return text.toLower().contains(lowerKey) || toPinyin(text).toLower().contains(lowerKey)
           || pinyinInitials(text).toLower().contains(lowerKey);
}

void filterRows(CCommonList* list, const QString& key)
{
    if (!list)
        return;
    for (CCommonListItem* row : list->items())
        list->setItemHidden(row, !matchesNameKey(row->text(), key));
}

} // namespace ListSearch
