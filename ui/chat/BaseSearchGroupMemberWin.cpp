/*
 * Builds the small list window from which a group member is picked. The constructor places the
 * list and connects both forms of its click signal to virtual slots that are empty here, for a
 * subclass to fill in. Whoever adds rows passes them through initItem, which gives them a common
 * size.
 */
#include "ui/chat/BaseSearchGroupMemberWin.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"

#include <QVBoxLayout>

// Qt::Tool is added to the caller's flags, so the window is a tool window whatever is passed.
CBaseSearchGroupMemberWin::CBaseSearchGroupMemberWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags | Qt::Tool)
{
    setObjectName(QStringLiteral("CSearchGroupMemberWin"));
    // A pop-up with no title bar: it is called what it offers.
    setAccessibleName(QStringLiteral("群成员"));
    // Made without a parent; addWidget below gives it to the window, which then owns it.
    m_memberList = new CCommonList;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_memberList);
    // An override should handle one of the two forms, or a click may be acted on twice.
    connect(m_memberList, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseSearchGroupMemberWin::onClickItem));
    connect(m_memberList, qOverload<CCommonListItem*>(&CCommonList::itemClicked), this,
            qOverload<CCommonListItem*>(&CBaseSearchGroupMemberWin::onClickItem));
    setDragRect(QRect());
    setResizeDisabled(true);
    // Just the width is fixed; the height is left to the code that fills the list.
    setFixedWidth(Width);
}

void CBaseSearchGroupMemberWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return;
    skin->setGroup(QStringLiteral("public"));
    const QString border = skin->value(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc8c8c8"));
    skin->setGroup(QStringLiteral("CBaseMessageBoxWin"));
    const QString background = skin->value(QStringLiteral("NorBkcolor"), QStringLiteral("#fff5f5f5"));
    const QString hot = skin->value(QStringLiteral("ItemHotBkColor"), QStringLiteral("#ffe2e2e2"));
    setStyleSheet(QStringLiteral("CBaseSearchGroupMemberWin { background: %1; border: 1px solid %2; border-radius: 2px; }")
                      .arg(background, border));
    m_memberList->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: none; }"
                                               "QListWidget::item:hover, QListWidget::item:selected { background: %2; }")
                                    .arg(background, hot));
}

// Null is ignored. A 30 px head in the 40 px row leaves 5 px above and below; rows without a head
// get just the height.
void CBaseSearchGroupMemberWin::initItem(CCommonListItem* item)
{
    if (!item)
        return;
    item->setItemHeight(RowHeight);
    if (auto* head = dynamic_cast<CListHeadItem*>(item))
        head->setHeadSize(30, 30);
}

void CBaseSearchGroupMemberWin::onClickItem(const QString&) {}

void CBaseSearchGroupMemberWin::onClickItem(CCommonListItem*) {}
