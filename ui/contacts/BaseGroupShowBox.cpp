/*
 * Fills the group pane with one list: the constructor creates it and routes its clicks to the
 * pane's handlers, and a skin load styles the list first and then each row in it.
 */
#include "ui/contacts/BaseGroupShowBox.h"

#include "ui/contacts/ContactsSkin.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"

CBaseGroupShowBox::CBaseGroupShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressShowBox(parent, flags)
{
    setTitle(QStringLiteral("群组"));
    m_list = new CCommonList;
    setContentWidget(m_list);
    connect(m_list, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseGroupShowBox::onItemClicked));
    connect(m_list, qOverload<CCommonListItem*>(&CCommonList::itemDoubleClicked), this,
            &CBaseGroupShowBox::onItemDoubleClicked);

}

void CBaseGroupShowBox::styleItem(CCommonListItem* item)
{
    if (!item) {
        CCommonListItem* row = nullptr;
        // A null item stands for the whole list: each row found by the walk comes back through
        // this method, so the recursion is one level deep.
        m_list->beginItems();
        while (m_list->nextItem(row))
            styleItem(row);
        return;
    }
    ContactsSkin::styleHeadRowFromSkin(item, QStringLiteral("CBaseGroupShowBox"), QStringLiteral("GroupList"));
}

void CBaseGroupShowBox::loadPaneSkin()
{
    ContactsSkin::styleListFromSkin(m_list, QStringLiteral("CBaseGroupShowBox"), QStringLiteral("GroupList"));
    styleItem(nullptr);
}
