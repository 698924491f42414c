/*
 * Lists persons and departments, either as rows with a sub text or as avatar tiles. In icon view
 * an add tile and a delete tile always follow the members, so counting, clearing and collecting
 * ids have to leave them out. The delete mode is kept as a property of the list: setDelMode passes
 * a change on to the existing items, and addRow applies the current state to new ones. A click on
 * an item's delete button is forwarded as itemDelBtnClicked with the id; the item itself stays
 * until the list's user removes it.
 */
#include "files/windows/AuthorizationList.h"

#include "ui/kit/ControlNames.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QEvent>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// The relative part must begin with a slash: without a skin manager,
// "/AuthorizationWin/delFlag.png" becomes "://Image/AuthorizationWin/delFlag.png".
QString skinImage(const QString& relative)
{
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral("://Image")) + relative;
}

constexpr int kTileHeight = 65;
constexpr int kMemberTileWidth = 60;

} // namespace

CAuthorizationListItem::CAuthorizationListItem(QWidget* parent)
    : CSimpleHeadItem(parent)
{
    setItemHeight(50);
    setHeadSize(40, 40);
}

void CAuthorizationListItem::setSubText(const QString& text)
{
    CSimpleHeadItem::setSubText(text);
    // Qt reads eight digits as alpha first, so "ff" makes this colour opaque. The label is tested
    // because it may not exist.
    if (CLabelEx* path = subLabel())
        CStyleManager(path).setTextColor(QColor(QStringLiteral("#ffaba0b0")));
    // An empty text hides the second line instead of leaving a blank one.
    setSubTextVisible(!text.isEmpty());
    setToolTip(plainToolTip(text));
}

// The width is fixed here, before the content is built, because placeTile takes the cell's size
// from it. Add and delete tiles are as wide as their picture.
CAuthorizationIconItem::CAuthorizationIconItem(int kind, QWidget* parent)
    : CListHeadItem(parent)
    , m_kind(kind)
{
    setItemHeight(kTileHeight);
    if (m_kind == MemberTile)
        setFixedWidth(kMemberTileWidth);
    else
        setFixedWidth(QPixmap(skinImage(m_kind == AddTile ? QStringLiteral("/AuthorizationWin/add_user_normal.png")
                                                           : QStringLiteral("/AuthorizationWin/del_user_normal.png")))
                          .width());
}

// m_button has two roles: on a member tile it is the small delete flag, on the other two kinds it
// is the whole clickable picture.
void CAuthorizationIconItem::buildContent()
{
    auto* column = new CVBoxLayout(this);
    if (m_kind == MemberTile) {
        m_headWidget = new CHeadWidget(column);
        m_headWidget->setHeadSize(40, 40);
        m_headWidget->setFocusPolicy(Qt::NoFocus);
        column->addSpacing(5);
        column->addWidget(m_headWidget, 0, Qt::AlignHCenter);
        auto* name = new CLabelEx(0);
        // Bound to the tile width so that a long name cannot widen the tile.
        name->setFixedWidth(kMemberTileWidth);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        CStyleManager look(name);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(0x41, 0x41, 0x41));
        m_nameLabel = name;
        column->addWidget(name, 0, Qt::AlignHCenter);
        column->addStretch(1);
        // The delete flag floats over the avatar's top right corner.
        const QPixmap flag(skinImage(QStringLiteral("/AuthorizationWin/delFlag.png")));
        // Its parent is the tile and it joins no layout, so the position set with move() below is
        // kept.
        m_button = new CPushButton(this);
        // A press passed on to the viewport would make the list's eventFilter end the delete mode
        // and hide this flag before its click arrives.
        m_button->setKeepClicks(true);
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setFixedSize(flag.isNull() ? QSize(14, 14) : flag.size());
        m_button->setAccessibleName(ControlNames::remove());
        m_button->setIcon(QIcon(flag));
        m_button->setIconSize(m_button->size());
        CStyleManager(m_button).setBorderSize(0);
        // A flag 14 pixels wide lands at x = 60 - 14 - 2 = 44, two pixels from the right and top
        // edges.
        m_button->move(kMemberTileWidth - m_button->width() - 2, 2);
        // Applies a visibility that was set before the button existed.
        m_button->setVisible(m_delVisible);
        connect(m_button, &QPushButton::clicked, this, &CAuthorizationIconItem::onDelBtnClicked);
    } else {
        const QString root = skinImage(QStringLiteral("/AuthorizationWin/"));
        const QString normal = root + (m_kind == AddTile ? "add_user_normal.png" : "del_user_normal.png");
        const QString hover = root + (m_kind == AddTile ? "add_user_hover.png" : "del_user_hover.png");
        const QPixmap picture(normal);
        m_button = new CPushButton(column);
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setFixedSize(picture.isNull() ? QSize(40, 40) : picture.size());
        m_button->setAccessibleName(m_kind == AddTile ? QStringLiteral("添加") : ControlNames::remove());
        CStyleManager look(m_button);
        look.setBorderSize(0);
        look.setBackgroundImage(normal);
        look.setHoverBackgroundImage(hover);
        look.setPressedBackgroundImage(hover);
        column->addSpacing(5);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        column->addStretch(1);
        connect(m_button, &QPushButton::clicked, this, &CAuthorizationIconItem::tileClicked);
    }
    addWidget(column);
    applyHeadState();
}

void CAuthorizationIconItem::setText(const QString& text)
{
    CListHeadItem::setText(text);
    setToolTip(plainToolTip(text));
}

// Add and delete tiles ignore the call, because their m_button is the tile's picture and hiding it
// would blank the tile. This lets setDelMode call it on every tile. For a member the state is
// stored first, so it also holds when the content is built later.
void CAuthorizationIconItem::setDelBtnVisible(bool visible)
{
    if (m_kind != MemberTile)
        return;
    m_delVisible = visible;
    if (m_button)
        m_button->setVisible(visible);
}

CPushButton* CAuthorizationIconItem::button()
{
    // The button is created in buildContent, so the content has to exist before the pointer is
    // returned.
    ensureContent();
    return m_button;
}

void CAuthorizationIconItem::onDelBtnClicked()
{
    emit delBtnClicked(id());
}

// Any mode other than IconView falls back to ListView.
CAuthorizationList::CAuthorizationList(QWidget* parent, int viewMode)
    : CCommonList(parent)
    , m_viewMode(viewMode == IconView ? IconView : ListView)
{
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setItemBkColor(this, QColor(QStringLiteral("#ffffffff")));
    setItemHotBkColor(this, QColor(QStringLiteral("#ffe0e4e9")));
    setItemSelectBkColor(this, QColor(QStringLiteral("#fffff1bd")));
    // Set before any row is added, since addRow reads the delete mode for each new item.
    setProperty("isDelMode", false);
    if (m_viewMode == IconView) {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setSpacing(5);
        m_addTile = new CAuthorizationIconItem(CAuthorizationIconItem::AddTile);
        m_deleteTile = new CAuthorizationIconItem(CAuthorizationIconItem::DeleteTile);
        // These two go in first; members are later inserted in front of them, which keeps add and
        // delete last and in this order.
        placeTile(m_addTile, 0);
        placeTile(m_deleteTile, 1);
        connect(m_addTile, &CAuthorizationIconItem::tileClicked, this, &CAuthorizationList::addItemClicked);
        connect(m_deleteTile, &CAuthorizationIconItem::tileClicked, this, &CAuthorizationList::onDelItemClicked);
        // Item views receive mouse presses on their viewport, not on the list widget itself.
        viewport()->installEventFilter(this);
    }
}

void CAuthorizationList::placeTile(CAuthorizationIconItem* tile, int position)
{
    // The insertion comes first because the size hint is set on the list item that belongs to the
    // tile. A member tile gets a cell of 60 by 65.
    insertItem(position, tile);
    // Icon mode lays tiles out by their own width, not across the list.
    if (QListWidgetItem* cell = tile->listItem())
        cell->setSizeHint(QSize(tile->width(), tile->itemHeight()));
}

bool CAuthorizationList::eventFilter(QObject* watched, QEvent* event)
{
    // A press anywhere but on the delete tile ends the delete mode; the delete
    // tile toggles it itself, and a member's delete flag keeps its presses.
    if (watched == viewport() && event->type() == QEvent::MouseButtonPress && isDelMode()) {
        // A press on empty space finds no cell and ends the mode too. If the delete tile were not
        // exempt, the press would switch the mode off and the click that follows would toggle it
        // on again. The event is still passed on to the base class afterwards.
        QListWidgetItem* cell = QListWidget::itemAt(static_cast<QMouseEvent*>(event)->pos());
        if (!cell || rowWidget(cell) != m_deleteTile)
            setDelMode(false);
    }
    return CCommonList::eventFilter(watched, event);
}

// Both views set the id and the two properties before inserting, then fill in text and picture.
// departmentPath is shown by list rows only; an icon tile has no place for it.
CListHeadItem* CAuthorizationList::addRow(const QString& id, const QString& name,
    const QString& departmentPath, bool department, const QString& rightId)
{
    if (m_viewMode == IconView) {
        auto* tile = new CAuthorizationIconItem(CAuthorizationIconItem::MemberTile);
        tile->setId(id);
        tile->setProperty("isDepartment", department);
        tile->setProperty("MemberPathId", rightId);
        // Members go before the add and delete tiles.
        placeTile(tile, memberCount());
        tile->setText(name);
        if (CSkinManager* skins = CSkinManager::instance())
            tile->setHeadImage(department ? skins->groupHeadPath() : skins->userHeadPath(), true);
        // The second argument is 1 for a department and 0 for a person. It follows setHeadImage,
        // so the default picture is there first.
        tile->setAvatar(id, department ? 1 : 0);
        tile->setDelBtnVisible(isDelMode());
        connect(tile, &CAuthorizationIconItem::delBtnClicked, this, &CCommonList::itemDelBtnClicked);
        return tile;
    }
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
    // A row added during delete mode shows its button at once.
    item->showDelBtn(isDelMode(), false);
    connect(item, &CSimpleHeadItem::delBtnClicked, this, &CCommonList::itemDelBtnClicked);
    return item;
}

// Null in icon view, where the cast fails because the items are of the other class; tile() is
// likewise null in list view.
CAuthorizationListItem* CAuthorizationList::row(const QString& id) const
{
    return qobject_cast<CAuthorizationListItem*>(itemById(id));
}

CAuthorizationIconItem* CAuthorizationList::tile(const QString& id) const
{
    auto* found = qobject_cast<CAuthorizationIconItem*>(itemById(id));
    // The add and delete tiles are not members, so a lookup never returns them.
    return isTile(found) ? nullptr : found;
}

void CAuthorizationList::clearMembers()
{
    // List view holds nothing but members and can be cleared whole; in icon view that would take
    // the add and delete tiles along.
    if (m_viewMode != IconView) {
        clear();
        return;
    }
    // Runs backwards because each removal shifts the items behind it, and a forward loop would
    // skip some.
    for (int i = count() - 1; i >= 0; --i) {
        CCommonListItem* member = item(i);
        if (member && !isTile(member))
            removeItem(member);
    }
}

int CAuthorizationList::memberCount() const
{
    // Five items in icon view mean three members. The result is also the index of the add tile,
    // where addRow inserts the next member.
    return count() - (m_viewMode == IconView ? 2 : 0);
}

// Returns ids in list order. A kind other than PersonsOnly and DepartmentsOnly filters nothing and
// gives both.
QStringList CAuthorizationList::memberIds(int kind) const
{
    QStringList ids;
    for (int i = 0; i < count(); ++i) {
        CCommonListItem* widget = item(i);
        if (!widget || isTile(widget))
            continue;
        // Relies on the property that addRow sets; an item without it counts as a person.
        const bool department = widget->property("isDepartment").toBool();
        if ((kind == PersonsOnly && department) || (kind == DepartmentsOnly && !department))
            continue;
        ids.append(widget->id());
    }
    return ids;
}

// Setting the mode it already has does nothing, so eventFilter and the delete tile may call it
// freely.
void CAuthorizationList::setDelMode(bool on)
{
    if (isDelMode() == on)
        return;
    setProperty("isDelMode", on);
    for (int i = 0; i < count(); ++i) {
        // List rows take showDelBtn; whatever is not such a row gets the general call, which the
        // add and delete tiles ignore.
        if (auto* widget = qobject_cast<CAuthorizationListItem*>(item(i)))
            widget->showDelBtn(on, false);
        else if (CCommonListItem* other = item(i))
            other->setDelBtnVisible(on);
    }
}

// A second click on the delete tile leaves the mode again.
void CAuthorizationList::onDelItemClicked()
{
    setDelMode(!isDelMode());
}
