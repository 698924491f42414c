#include "ui/contacts/BaseGroupShowBox.h"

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
        m_list->beginItems();
        while (m_list->nextItem(row))
            styleItem(row);
        return;
    }
    auto* head = qobject_cast<CListHeadItem*>(item);
    CSkinManager* skins = CSkinManager::instance();
    if (!head || item->itemType() != ItemTypeSimpleHead || !skins)
        return;
    skins->setGroup(QStringLiteral("CBaseGroupShowBox"));
    const QString colour = skins->value(QStringLiteral("GroupListItemTitleTextColor"));
    if (!colour.isEmpty())
        head->setTextColor(QColor(colour));
}

void CBaseGroupShowBox::loadPaneSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("CBaseGroupShowBox"));
    CListWidget::setWidgetBkColor(m_list, QColor(skins->value(QStringLiteral("GroupListBkColor"))));
    CListWidget::setItemBkColor(m_list, QColor(skins->value(QStringLiteral("GroupListItemNorBkColor"))));
    CListWidget::setItemHotBkColor(m_list, QColor(skins->value(QStringLiteral("GroupListItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_list, QColor(skins->value(QStringLiteral("GroupListItemSelectBkColor"))));
    styleItem(nullptr);
}
