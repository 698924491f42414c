#include "ui/contacts/BaseNewFriendShowBox.h"

#include "ui/contacts/NewFriendList.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"

CBaseNewFriendShowBox::CBaseNewFriendShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressShowBox(parent, flags)
{
    setTitle(QStringLiteral("新的好友"));
    m_list = new CNewFriendList;
    setContentWidget(m_list);
    connect(m_list, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseNewFriendShowBox::onItemClicked));
    connect(m_list, qOverload<CCommonListItem*>(&CCommonList::itemDoubleClicked), this,
            &CBaseNewFriendShowBox::onItemDoubleClicked);
    connect(m_list, &CNewFriendList::accpetBtnClicked, this, &CBaseNewFriendShowBox::onAccpetClicked);
}

void CBaseNewFriendShowBox::styleItem(CCommonListItem* item)
{
    if (!item) {
        CCommonListItem* row = nullptr;
        m_list->beginItems();
        while (m_list->nextItem(row))
            styleItem(row);
        return;
    }
    auto* head = qobject_cast<CListHeadItem*>(item);
    CSkinManager* skins = CSkinManager::instance();
    if (!head || item->itemType() != ItemTypeSimpleHead || !skins)
        return;
    skins->setGroup(QStringLiteral("CBaseNewFriendShowBox"));
    const QString colour = skins->value(QStringLiteral("NewFriendListItemTitleTextColor"));
    if (!colour.isEmpty())
        head->setTextColor(QColor(colour));
}

void CBaseNewFriendShowBox::loadPaneSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("CBaseNewFriendShowBox"));
    CListWidget::setWidgetBkColor(m_list, QColor(skins->value(QStringLiteral("NewFriendListBkColor"))));
    CListWidget::setItemBkColor(m_list, QColor(skins->value(QStringLiteral("NewFriendListItemNorBkColor"))));
    CListWidget::setItemHotBkColor(m_list, QColor(skins->value(QStringLiteral("NewFriendListItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_list, QColor(skins->value(QStringLiteral("NewFriendListItemSelectBkColor"))));
    styleItem(nullptr);
}

void CBaseNewFriendShowBox::onAccpetClicked(const QString& /*id*/) {}
