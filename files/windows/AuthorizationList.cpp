#include "files/windows/AuthorizationList.h"

#include "ui/kit/CommonListItem.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/SkinManager.h"

CAuthorizationListItem::CAuthorizationListItem(QWidget* parent)
    : CSimpleHeadItem(parent)
{
    setItemHeight(50);
    setHeadSize(40, 40);
}

void CAuthorizationListItem::setSubText(const QString& text)
{
    CSimpleHeadItem::setSubText(text);
    setSubTextVisible(!text.isEmpty());
    setToolTip(plainToolTip(text));
}

CAuthorizationList::CAuthorizationList(QWidget* parent)
    : CCommonList(parent)
{
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setItemBkColor(this, QColor(QStringLiteral("#ffffffff")));
    setItemHotBkColor(this, QColor(QStringLiteral("#ffe0e4e9")));
    setItemSelectBkColor(this, QColor(QStringLiteral("#fffff1bd")));
    setProperty("isDelMode", false);
}

CAuthorizationListItem* CAuthorizationList::addRow(const QString& id, const QString& name,
    const QString& departmentPath, bool department, const QString& rightId)
{
    auto* item = new CAuthorizationListItem;
    item->setId(id);
    item->setProperty("isDepartment", department);
    item->setProperty("MemberPathId", rightId);
    addItem(item, true);
    item->setText(name);
    item->setSubText(departmentPath);
    // The default picture until the avatar registry has the entity's own.
    if (CSkinManager* skins = CSkinManager::instance())
        item->setHeadImage(department ? skins->groupHeadPath() : skins->userHeadPath(), true);
    item->setAvatar(id, department ? 1 : 0);
    item->showDelBtn(isDelMode(), false);
    connect(item, &CSimpleHeadItem::delBtnClicked, this, &CCommonList::itemDelBtnClicked);
    return item;
}

CAuthorizationListItem* CAuthorizationList::row(const QString& id) const
{
    return qobject_cast<CAuthorizationListItem*>(itemById(id));
}

void CAuthorizationList::clearMembers()
{
    clear();
}

int CAuthorizationList::memberCount() const
{
    return count();
}

QStringList CAuthorizationList::memberIds(int kind) const
{
    QStringList ids;
    for (int i = 0; i < count(); ++i) {
        auto* widget = qobject_cast<CAuthorizationListItem*>(item(i));
        if (!widget)
            continue;
        if ((kind == PersonsOnly && widget->isDepartment()) || (kind == DepartmentsOnly && !widget->isDepartment()))
            continue;
        ids.append(widget->id());
    }
    return ids;
}

void CAuthorizationList::setDelMode(bool on)
{
    if (isDelMode() == on)
        return;
    setProperty("isDelMode", on);
    for (int i = 0; i < count(); ++i) {
        if (auto* widget = qobject_cast<CAuthorizationListItem*>(item(i)))
            widget->showDelBtn(on, false);
    }
}

void CAuthorizationList::onDelItemClicked()
{
    setDelMode(!isDelMode());
}
