/*
 * Relays the accept clicks of simple head rows through the list's own signal, connecting a row
 * only once even if it is inserted again.
 */
#include "ui/contacts/NewFriendList.h"

#include "ui/kit/SimpleHeadItem.h"

CNewFriendList::CNewFriendList(QWidget* parent)
    : CCommonList(parent)
{
}

void CNewFriendList::itemInserted(CCommonListItem* item)
{
    auto* row = qobject_cast<CSimpleHeadItem*>(item);
    if (row && row->itemType() == ItemTypeSimpleHead)
        connect(row, &CSimpleHeadItem::accpetBtnClicked, this, &CNewFriendList::accpetBtnClicked,
                Qt::UniqueConnection);
}
