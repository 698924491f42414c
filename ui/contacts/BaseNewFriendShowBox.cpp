/*
 * Fills the friend request pane with one list, which shows a placeholder text while empty. Clicks
 * on rows go to the pane's common handlers, the accept button has a slot of its own, and a skin
 * load styles the list and then its rows.
 */
#include "ui/contacts/BaseNewFriendShowBox.h"

#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/NewFriendList.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"

CBaseNewFriendShowBox::CBaseNewFriendShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressShowBox(parent, flags)
{
    setTitle(QStringLiteral("新的好友"));
    m_list = new CNewFriendList;
    m_list->setEmptyText(QStringLiteral("暂无好友请求"));
    setContentWidget(m_list);
    connect(m_list, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseNewFriendShowBox::onItemClicked));
    connect(m_list, qOverload<CCommonListItem*>(&CCommonList::itemDoubleClicked), this,
            &CBaseNewFriendShowBox::onItemDoubleClicked);
    connect(m_list, &CNewFriendList::accpetBtnClicked, this, &CBaseNewFriendShowBox::onAccpetClicked);
}

void CBaseNewFriendShowBox::styleItem(CCommonListItem* item)
{
    // Null means all rows; the walk passes each one back here.
    if (!item) {
        CCommonListItem* row = nullptr;
        m_list->beginItems();
        while (m_list->nextItem(row))
            styleItem(row);
        return;
    }
    ContactsSkin::styleHeadRowFromSkin(item, QStringLiteral("CBaseNewFriendShowBox"), QStringLiteral("NewFriendList"));
}

void CBaseNewFriendShowBox::loadPaneSkin()
{
    ContactsSkin::styleListFromSkin(m_list, QStringLiteral("CBaseNewFriendShowBox"), QStringLiteral("NewFriendList"));
    styleItem(nullptr);
}

// Empty on purpose of the connection above: the slot is virtual, so an override receives the id
// without connecting again.
void CBaseNewFriendShowBox::onAccpetClicked(const QString& /*id*/) {}
