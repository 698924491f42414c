/*
 * Shows a tree of rows on top of a flat list: nesting exists only in tables keyed by
 * QListWidgetItem (parent, children, group, closed), and a closed group is one whose child rows
 * are hidden. addRow fills the tables and the list together, and removeRow and clear empty them
 * together, since the keys are raw pointers that must not outlast their rows. A click first
 * toggles the row under the cursor and then goes out as signals carrying the row widget or its id.
 * Group state is read from the tables; the row widget's tree icon only follows it.
 */
#include "ui/kit/CommonTree.h"

#include "ui/kit/CommonListItem.h"
#include "ui/kit/SkinManager.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QScrollBar>

int CCommonTree::childIndent(int parentIndent)
{
    // 20 px a level while the rows are shallow; deeper levels still step
    // right, by a little, so the levels stay apart, and stop at a width that
    // leaves a column of the address book's width room for the name: 20 px
    // for every level would leave a department 12 levels deep only its
    // ellipsis.
    if (parentIndent + kIndentStep <= kFullStepsUpTo)
        return parentIndent + kIndentStep;
    // Reached once a full step would pass kFullStepsUpTo. qMax starts the small step from that
    // limit even when the parent lies just short of it, so this child is still indented further
    // than any row placed by full steps; qMin caps the result.
    return qMin(qMax(parentIndent, kFullStepsUpTo) + kDeepIndentStep, kMostIndent);
}

CCommonTree::CCommonTree(QWidget* parent) : CListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    QListWidget::setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QListWidget::setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCursor(Qt::ArrowCursor);
    // Qt emits itemEntered without a pressed button only while mouse tracking is on.
    setMouseTracking(true);
    // Scrolling is per pixel, so this step is 20 pixels, not 20 rows.
    verticalScrollBar()->setSingleStep(20);
    // CCommonListItem::isGroup casts its owner list to CCommonTree on the strength of this type,
    // so only a CCommonTree may carry it.
    setListType(ListTypeCommonTree);
    verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    horizontalScrollBar()->setStyleSheet(CSkinManager::horizontalScrollBarStyle());
    connect(this, &QListWidget::itemClicked, this, qOverload<QListWidgetItem*>(&CCommonTree::onItemClicked));
    connect(this, &QListWidget::itemEntered, this, &CCommonTree::onItemEntered);
    connect(this, &QListWidget::itemDoubleClicked, this, &CCommonTree::onItemDoubleClicked);
}

bool CCommonTree::addItem(CCommonListItem* item, CCommonListItem* parent)
{
    return addRow(item, parent, false);
}

bool CCommonTree::addGroupItem(CCommonListItem* item, CCommonListItem* parent)
{
    return addRow(item, parent, true);
}

// Returns false, with nothing changed, for a null item or for a parent that is not a group whose
// widget is attached to this tree. Groups must therefore be added before their children.
bool CCommonTree::addRow(CCommonListItem* item, CCommonListItem* parent, bool group)
{
    if (!item) {
        return false;
    }
    QListWidgetItem* parentRow = nullptr;
    if (parent) {
        parentRow = parent->listItem();
        if (!parentRow || !m_groups.value(parentRow) || rowWidget(parentRow) != parent) {
            return false;
        }
    }
    QListWidgetItem* row = item->listItem();
    // A row that is in no list is reused; otherwise the item gets a new one, and setListItem
    // copies the item's text onto it.
    if (!row || row->listWidget() != nullptr) {
        row = new QListWidgetItem;
        item->setListItem(row);
    }
    item->setList(this);
    if (group) {
        m_groups.insert(row, true);
    }
    if (!parentRow) {
        QListWidget::addItem(row);
        m_parents.insert(row, nullptr);
        if (!group) {
            row->setHidden(false);
        }
    } else {
        QList<QListWidgetItem*>& siblings = m_children[parentRow];
        const int n = siblings.size();
        QListWidget::insertItem(QListWidget::row(parentRow) + n + 1, row);
        item->setSpaceBoxWidth(childIndent(parent->spaceBoxWidth()));
        m_parents.insert(row, parentRow);
        siblings.append(row);
        // Groups start closed, so children added to a new group stay hidden until it is opened; a
        // child added to an open group shows at once.
        row->setHidden(m_closed.value(parentRow));
    }
    attachRowWidget(row, item);
    if (group) {
        m_closed.insert(row, true);
    }
    // An item height of 0 means none was set, and the widget's own height is used instead.
    row->setSizeHint(QSize(width(), item->itemHeight() > 0 ? item->itemHeight() : item->height()));
    if (group) {
        item->setOpenChilds(false);
    }
    return true;
}

QList<QListWidgetItem*> CCommonTree::directChildren(QListWidgetItem* row) const
{
    return m_children.value(row);
}

// Removes a row with its whole subtree, or with childrenOnly just what lies below it, leaving the
// row itself and its open or closed state.
bool CCommonTree::removeRow(QListWidgetItem* row, bool childrenOnly)
{
    if (!row) {
        return false;
    }
    if (m_groups.value(row)) {
        // directChildren returns a copy, so the loop is not disturbed when each recursive call
        // takes its child out of m_children.
        for (QListWidgetItem* child : directChildren(row)) {
            removeRow(child, false);
        }
    }
    if (childrenOnly) {
        return true;
    }
    if (QListWidgetItem* parentRow = m_parents.value(row)) {
        m_children[parentRow].removeAll(row);
    }
    m_parents.remove(row);
    m_children.remove(row);
    m_groups.remove(row);
    m_closed.remove(row);
    // The widget is looked up before releaseRowWidget, while the row still leads to it, so the
    // pointers kept to it can be dropped.
    CCommonListItem* widget = rowWidget(row);
    if (widget == m_contextMenuItem) {
        m_contextMenuItem = nullptr;
    }
    m_iteration.removeAll(widget);
    if (m_lastClicked == row) {
        m_lastClicked = nullptr;
    }
    releaseRowWidget(row);
    // takeItem hands the row over to the caller, so it has to be deleted here.
    delete takeItem(QListWidget::row(row));
    return true;
}

void CCommonTree::clearChildren(CCommonListItem* group)
{
    if (group) {
        removeRow(group->listItem(), true);
    }
}

void CCommonTree::clear()
{
    m_parents.clear();
    m_children.clear();
    m_groups.clear();
    m_closed.clear();
    m_contextMenuItem = nullptr;
    m_lastClicked = nullptr;
    m_iteration.clear();
    releaseAllRowWidgets();
    QListWidget::clear();
}

// Closes the group and every group below it, so reopening it later shows its direct children with
// their own groups collapsed. The row in m_lastClicked is not hidden, even when the group around
// it closes.
void CCommonTree::closeGroup(QListWidgetItem* row)
{
    if (!row) {
        return;
    }
    if (m_groups.value(row)) {
        if (CCommonListItem* w = rowWidget(row)) {
            w->setOpenChilds(false);
        }
        m_closed.insert(row, true);
    }
    for (QListWidgetItem* child : directChildren(row)) {
        if (child != m_lastClicked) {
            child->setHidden(true);
        }
        if (m_groups.value(child)) {
            closeGroup(child);
        }
    }
}

// A plain row has no entry in m_closed and no children, so it falls through to closeGroup, which
// then changes nothing. Clicks can thus be passed here without checking the row's kind.
void CCommonTree::toggleGroup(QListWidgetItem* row)
{
    if (!row) {
        return;
    }
    if (m_closed.value(row)) {
        for (QListWidgetItem* child : directChildren(row)) {
            child->setHidden(false);
        }
        m_closed.insert(row, false);
        if (m_groups.value(row)) {
            if (CCommonListItem* w = rowWidget(row)) {
                w->setOpenChilds(true);
            }
        }
    } else {
        closeGroup(row);
    }
}

void CCommonTree::setGroupOpen(CCommonListItem* item, bool open)
{
    if (!item || !item->listItem()) {
        return;
    }
    QListWidgetItem* row = item->listItem();
    // The table stores "closed", so equal values mean the state is wrong: closed = true with open
    // = true needs a toggle, while closed = false with open = true is already right.
    if (m_groups.value(row) && m_closed.value(row) == open) {
        toggleGroup(row);
    }
}

void CCommonTree::setGroupOpenById(const QString& id, bool open)
{
    setGroupOpen(itemById(id), open);
}

void CCommonTree::toggleAllGroups()
{
    const QList<QListWidgetItem*> groups = m_groups.keys();
    for (QListWidgetItem* row : groups) {
        toggleGroup(row);
    }
}

bool CCommonTree::isGroupItem(CCommonListItem* item) const
{
    return item && item->listItem() && m_groups.value(item->listItem());
}

// Only a closed group counts as not open; plain rows, null and items without a row give true.
bool CCommonTree::isItemOpen(CCommonListItem* item) const
{
    if (!item || !item->listItem()) {
        return true;
    }
    return !(m_groups.value(item->listItem()) && m_closed.value(item->listItem()));
}

CCommonListItem* CCommonTree::currentItem() const
{
    return rowWidget(QListWidget::currentItem());
}

CCommonListItem* CCommonTree::selectedItem() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : rowWidget(selected.first());
}

CCommonListItem* CCommonTree::itemById(const QString& id) const
{
    return firstRowWidgetById(id);
}

QList<CCommonListItem*> CCommonTree::itemsById(const QString& id) const
{
    const QVector<CCommonListItem*> found = rowWidgetsById(id);
    return QList<CCommonListItem*>(found.cbegin(), found.cend());
}

QList<CCommonListItem*> CCommonTree::childItems(CCommonListItem* group) const
{
    QList<CCommonListItem*> found;
    if (!isGroupItem(group)) {
        return found;
    }
    for (QListWidgetItem* child : directChildren(group->listItem())) {
        if (CCommonListItem* w = rowWidget(child)) {
            found << w;
        }
    }
    return found;
}

// Looks at direct children only and returns the first match, or null; a deeper row with that id is
// not found.
CCommonListItem* CCommonTree::childItemById(CCommonListItem* group, const QString& id) const
{
    for (CCommonListItem* child : childItems(group)) {
        if (child->id() == id) {
            return child;
        }
    }
    return nullptr;
}

CCommonListItem* CCommonTree::parentItem(CCommonListItem* item) const
{
    if (!item || !item->listItem()) {
        return nullptr;
    }
    return rowWidget(m_parents.value(item->listItem()));
}

// Joins the texts of the ancestors from the top down, without the item's own: for a row in North,
// itself in Sales, the result is Sales\North. A top-level row gives an empty string.
QString CCommonTree::parentPath(CCommonListItem* item) const
{
    CCommonListItem* parent = parentItem(item);
    if (!parent) {
        return QString();
    }
    const QString above = parentPath(parent);
    return above.isEmpty() ? parent->text() : above + QLatin1Char('\\') + parent->text();
}

QString CCommonTree::parentPathById(const QString& id) const
{
    return parentPath(itemById(id));
}

// Takes the snapshot that nextItem walks, hidden rows included. Rows added afterwards are not in
// it; removed rows are taken out by removeRow.
void CCommonTree::beginItems()
{
    // Rows in the order they are shown, not the order of the look-up table.
    m_iteration.clear();
    for (int i = 0; i < count(); ++i) {
        if (CCommonListItem* widget = rowWidget(QListWidget::item(i))) {
            m_iteration << widget;
        }
    }
    m_iterationPos = 0;
}

bool CCommonTree::nextItem(CCommonListItem*& out)
{
    if (m_iterationPos >= m_iteration.size()) {
        out = nullptr;
        return false;
    }
    out = m_iteration.at(m_iterationPos++);
    return true;
}

void CCommonTree::setCurrentItem(CCommonListItem* item)
{
    if (item && item->listItem() && rowWidget(item->listItem()) == item) {
        QListWidget::setCurrentItem(item->listItem());
    }
}

// The policy is also remembered, because leaveEvent may switch the bar off and enterEvent puts
// this value back.
void CCommonTree::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    m_horizontalPolicy = policy;
    QListWidget::setHorizontalScrollBarPolicy(policy);
}

// Uses where the cursor is now, not the row a signal named. m_lastClicked becomes null when no row
// is there, and is set before toggling because closeGroup reads it.
void CCommonTree::toggleRowAtCursor()
{
    m_lastClicked = QListWidget::itemAt(viewport()->mapFromGlobal(QCursor::pos()));
    if (m_lastClicked) {
        toggleGroup(m_lastClicked);
    }
}

void CCommonTree::onItemClicked(QListWidgetItem* row)
{
    onItemClicked(rowWidget(row));
}

void CCommonTree::onItemClicked(CCommonListItem* item)
{
    if (!item) {
        return;
    }
    // Toggling comes first, so slots already see the group's new state.
    toggleRowAtCursor();
    // Read once before any signal, so both signals that carry the tick agree even if a slot
    // changes it.
    const bool checked = item->isChecked();
    emit itemClicked(item);
    emit itemClicked(item, checked);
    emit itemClicked(item->id());
    emit itemClicked(item->id(), checked);
}

void CCommonTree::onOpenItemClick(CCommonListItem* item)
{
    if (!item) {
        return;
    }
    toggleRowAtCursor();
    emit itemClicked(item->id());
    emit itemClicked(item);
    // Here the tick is read after the slots of the two signals above have run, unlike in
    // onItemClicked.
    emit itemClicked(item->id(), item->isChecked());
}

void CCommonTree::onItemEntered(QListWidgetItem*) {}

void CCommonTree::onItemDoubleClicked(QListWidgetItem* row)
{
    if (CCommonListItem* w = rowWidget(row)) {
        emit itemDoubleClicked(w);
        emit itemDoubleClicked(w->id());
    }
}

// The null test matters: without it, a row that has no widget would match when no context menu row
// is set.
bool CCommonTree::keepsRowBuilt(QListWidgetItem* row) const
{
    // The pane reads the row of the context menu after the menu event, and
    // its actions after the menu closed.
    return CListWidget::keepsRowBuilt(row) || (m_contextMenuItem && rowWidget(row) == m_contextMenuItem);
}

// Swaps the pointer in place, so a walk begun with beginItems keeps its position and order. The
// hierarchy tables are keyed by list row, not by widget, and need no update.
void CCommonTree::rowWidgetReplaced(CCommonListItem* old, CCommonListItem* fresh)
{
    for (CCommonListItem*& each : m_iteration) {
        if (each == old) {
            each = fresh;
        }
    }
}

void CCommonTree::enterEvent(QEvent* event)
{
    QListWidget::setHorizontalScrollBarPolicy(m_horizontalPolicy);
    QListWidget::setVerticalScrollBarPolicy(m_verticalPolicy);
    CListWidget::enterEvent(event);
}

void CCommonTree::leaveEvent(QEvent* event)
{
    QListWidget::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A horizontal bar that is showing stays when the pointer leaves; only a hidden one is kept
    // from appearing until enterEvent.
    if (!horizontalScrollBar()->isVisible()) {
        QListWidget::setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    CListWidget::leaveEvent(event);
}

void CCommonTree::contextMenuEvent(QContextMenuEvent* event)
{
    // Set before the base class handles the event, so keepsRowBuilt already protects this row.
    // Over empty space there is no row and no signal follows.
    m_contextMenuItem = rowWidget(QListWidget::itemAt(viewport()->mapFromGlobal(event->globalPos())));
    CListWidget::contextMenuEvent(event);
    // Tested after the base call, since removeRow or clear may have reset it meanwhile.
    if (m_contextMenuItem) {
        emit itemContextMenu();
    }
}
