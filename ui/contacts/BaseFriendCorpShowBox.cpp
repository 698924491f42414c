/*
 * Sets up the pane with the tree of partner companies, sends the tree's clicks and double clicks
 * to the pane's handlers, and gives rows and tree their look. Row styling goes by item type, while
 * the tree's colours are read from the pane's own skin section.
 */
#include "ui/contacts/BaseFriendCorpShowBox.h"

#include "ui/kit/CommonTree.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"

CBaseFriendCorpShowBox::CBaseFriendCorpShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressShowBox(parent, flags)
{
    setTitle(QStringLiteral("友好企业"));
    m_tree = new CCommonTree;
    m_tree->setEmptyText(QStringLiteral("暂无友好企业"));
    setContentWidget(m_tree);
    connect(m_tree, qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
            qOverload<CCommonListItem*>(&CBaseFriendCorpShowBox::onItemClicked));
    connect(m_tree, qOverload<CCommonListItem*>(&CCommonTree::itemDoubleClicked), this,
            &CBaseFriendCorpShowBox::onItemDoubleClicked);
}

void CBaseFriendCorpShowBox::styleItem(CCommonListItem* item)
{
    // Null means the whole tree: the loop calls this method again for each row it walks, and those
    // calls take the branches below.
    if (!item) {
        CCommonListItem* row = nullptr;
        m_tree->beginItems();
        while (m_tree->nextItem(row))
            styleItem(row);
        return;
    }
    if (item->itemType() == ItemTypeLabel) {
        styleLabelRow(item, QStringLiteral("CBaseFriendCorpShowBox"), QStringLiteral("PartnerTreeGroupFontSize"),
                      QStringLiteral("PartnerTreeGroupFontColor"));
    } else if (item->itemType() == ItemTypeSimpleHead) {
        // Head rows get a fixed height of 50; the spacing applies to CListHeadItem rows, and the
        // cast leaves others alone.
        item->setItemHeight(50);
        if (auto* head = qobject_cast<CListHeadItem*>(item))
            head->setSpaceWidth(5);
    }
}

void CBaseFriendCorpShowBox::loadPaneSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    // The section has to be set before the three reads, which depend on it.
    skins->setGroup(QStringLiteral("CBaseFriendCorpShowBox"));
    CListWidget::setWidgetBkColor(m_tree, QColor(skins->value(QStringLiteral("PartnerTreeBkColor"))));
    CListWidget::setItemHotBkColor(m_tree, QColor(skins->value(QStringLiteral("PartnerTreeItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_tree, QColor(skins->value(QStringLiteral("PartnerTreeItemSelectBkColor"))));
}
