/*
 * Creates the tree of the address-book pane, gives it to the base skeleton as content widget, and
 * routes row clicks and double clicks to the pane's virtual slots, where a derived pane's
 * overrides receive them. Loading the skin colours the tree and then restyles the rows it holds; a
 * row added later needs its own styleItem call.
 */
#include "ui/contacts/BaseAddressTreeShowBox.h"

#include "ui/kit/CommonTree.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"

CBaseAddressTreeShowBox::CBaseAddressTreeShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressShowBox(parent, flags)
{
    setTitle(QStringLiteral("通讯录"));
    m_tree = new CCommonTree;
    setContentWidget(m_tree);
    connect(m_tree, qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
            qOverload<CCommonListItem*>(&CBaseAddressTreeShowBox::onItemClicked));
    connect(m_tree, qOverload<CCommonListItem*>(&CCommonTree::itemDoubleClicked), this,
            &CBaseAddressTreeShowBox::onItemDoubleClicked);
}

void CBaseAddressTreeShowBox::styleItem(CCommonListItem* item)
{
    // Null stands for the whole tree: beginItems restarts the walk, and each row found comes back
    // through this method as a single item.
    if (!item) {
        CCommonListItem* row = nullptr;
        m_tree->beginItems();
        while (m_tree->nextItem(row))
            styleItem(row);
        return;
    }
    if (item->itemType() == ItemTypeLabel) {
        styleLabelRow(item, QStringLiteral("CBaseAddressTreeShowBox"), QStringLiteral("AddressTreeGroupFontSize"),
                      QStringLiteral("AddressTreeGroupFontColor"));
    } else if (item->itemType() == ItemTypeComplexHead) {
        // Twice the 25 that styleLabelRow gives a label row, and likewise independent of the skin.
        item->setItemHeight(50);
        if (auto* head = qobject_cast<CListHeadItem*>(item))
            head->setSpaceWidth(5);
    }
}

void CBaseAddressTreeShowBox::loadPaneSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("CBaseAddressTreeShowBox"));
    CListWidget::setWidgetBkColor(m_tree, QColor(skins->value(QStringLiteral("AddressTreeBkColor"))));
    CListWidget::setItemHotBkColor(m_tree, QColor(skins->value(QStringLiteral("AddressTreeItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_tree, QColor(skins->value(QStringLiteral("AddressTreeItemSelectBkColor"))));
    styleItem(nullptr);
}
