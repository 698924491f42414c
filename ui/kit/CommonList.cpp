/*
 * Runs a list whose rows are widgets: each CCommonListItem is tied to a QListWidgetItem, and Qt's
 * row signals are translated into signals carrying the widget's id. Pinned rows form a block at
 * the top, whose length is the reserve index and which insertions and moves respect. Searching
 * hides rows and keeps a copy of their hidden state until the rows change. Clicks can be held back
 * on a timer to tell single from double ones, and mouse events drive a drag of the list's own
 * making.
 */
#include "ui/kit/CommonList.h"

#include "foundation/PinyinMatch.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/SkinManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

CCommonList::CCommonList(QWidget* parent) : CListWidget(parent)
{
    m_clickTimer = new QTimer(this);
    connect(m_clickTimer, &QTimer::timeout, this, &CCommonList::offCheckDoubleClick);
    setListType(ListTypeCommonList);
    setMouseTracking(true);
    installEventFilter(this);
    setAcceptDrops(false);
    setDragEnabled(false);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCursor(Qt::ArrowCursor);
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    horizontalScrollBar()->setStyleSheet(CSkinManager::horizontalScrollBarStyle());
    connect(this, &QListWidget::currentItemChanged, this, &CCommonList::onCurrentItemChanged);
    connect(this, &QListWidget::itemActivated, this, &CCommonList::onItemActivated);
    connect(this, &QListWidget::itemChanged, this, &CCommonList::onItemChanged);
    connect(this, &QListWidget::itemClicked, this, &CCommonList::onItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &CCommonList::onItemDoubleClicked);
    connect(this, &QListWidget::itemEntered, this, &CCommonList::onItemEntered);
    connect(this, &QListWidget::itemPressed, this, &CCommonList::onItemPressed);
    // The kept filter state is indexed by row position, so a change in the rows or their order
    // makes it stale.
    const auto dropFiltered = [this] { m_filterKept = false; };
    QAbstractItemModel* rows = model();
    m_rowWatches = {
        connect(rows, &QAbstractItemModel::rowsInserted, this, dropFiltered),
        connect(rows, &QAbstractItemModel::rowsRemoved, this, dropFiltered),
        connect(rows, &QAbstractItemModel::rowsMoved, this, dropFiltered),
        connect(rows, &QAbstractItemModel::layoutChanged, this, dropFiltered),
        connect(rows, &QAbstractItemModel::modelReset, this, dropFiltered),
    };
}

// The model is a child of the list, deleted by QWidget's destructor after
// this one has run, and it resets itself as it goes: the connections above
// would then run on what is left of the list. Qt cuts a connection to its
// context only in QObject's destructor, later still.
CCommonList::~CCommonList()
{
    for (const QMetaObject::Connection& watch : qAsConst(m_rowWatches)) {
        disconnect(watch);
    }
}

int CCommonList::reserveIndex() const
{
    return property("ReserveIndex").toInt();
}

void CCommonList::setReserveIndex(int index)
{
    // A negative index is ignored and the old one stays.
    if (index >= 0) {
        setProperty("ReserveIndex", index);
    }
}

void CCommonList::insertItem(int position, CCommonListItem* item)
{
    if (!item) {
        return;
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QListWidgetItem* row = item->listItem();
    // A row that already belongs to a list cannot be inserted again, so the item gets a fresh one.
    if (!row || row->listWidget() != nullptr) {
        row = new QListWidgetItem;
        item->setListItem(row);
    }
    // Positions count from the end of the pinned block. With 5 rows, 2 of them pinned, position 0
    // becomes row 2; adding at the end asks for 2 + 5 = 7, which Qt limits to 5.
    QListWidget::insertItem(reserveIndex() + position, row);
    attachRowWidget(row, item);
    item->setListItem(row);
    // A row without a width hint (-1) would make the whole hint invalid, and
    // Qt would drop it; the list lays rows out across its width anyway.
    row->setSizeHint(QSize(qMax(0, row->sizeHint().width()), item->itemHeight()));
    // Hiding is a property of the view, so this has an effect only once the row is in the list.
    row->setHidden(false);
    row->setFlags(static_cast<Qt::ItemFlags>(item->itemFlags()));
    item->setList(this);
    itemInserted(item);
    emit sigItemCountChanged(count());
}

void CCommonList::addItem(CCommonListItem* item, bool atEnd)
{
    insertItem(atEnd ? count() : 0, item);
}

// Clears what the list remembers of a widget about to go, including its place in a running
// iteration.
void CCommonList::forgetRow(CCommonListItem* widget)
{
    if (m_contextMenuItem == widget) {
        m_contextMenuItem = nullptr;
    }
    if (m_pressedItem == widget) {
        m_pressedItem = nullptr;
    }
    m_iteration.removeAll(widget);
}

// A pinned row that goes away takes its place in the reserved block with it,
// so the rows after it do not slip into the block.
int CCommonList::removeItem(CCommonListItem* item)
{
    const int index = row(item);
    // row gives -1 for null and for an item of another list, so neither is touched.
    if (index < 0) {
        return -1;
    }
    QListWidgetItem* listRow = QListWidget::item(index);
    if (item->isReserve()) {
        setReserveIndex(qMax(0, reserveIndex() - 1));
    }
    forgetRow(item);
    // A click still waiting on the timer would otherwise be reported for a deleted row.
    if (m_pendingRow == listRow) {
        m_pendingRow = nullptr;
    }
    // The widget is released while the row still exists. takeItem then hands the row over to the
    // caller, which has to delete it.
    releaseRowWidget(listRow);
    delete takeItem(index);
    emit sigItemCountChanged(count());
    return index;
}

int CCommonList::removeItemById(const QString& id)
{
    if (id.isEmpty()) {
        return -1;
    }
    return removeItem(itemById(id));
}

void CCommonList::clear()
{
    // The remembered rows go before the rows themselves, so that neither the timer nor an
    // iteration returns to them.
    m_contextMenuItem = nullptr;
    m_pressedItem = nullptr;
    m_pendingRow = nullptr;
    m_iteration.clear();
    releaseAllRowWidgets();
    QListWidget::clear();
    emit sigItemCountChanged(0);
}

// Returns the position the item had before the move, or -1 when it is not in this list.
int CCommonList::moveItem(CCommonListItem* item, int target)
{
    CCommonListItem* current = currentItem();
    const int old = row(item);
    if (old < 0 || old == target) {
        return old;
    }
    QListWidgetItem* listRow = item->listItem();
    // Signals are blocked so that moving the row and selecting it again is not reported as a
    // change of the current item.
    const bool blocked = blockSignals(true);
    moveRowKeepingWidget(listRow, target);
    if (current == item) {
        QListWidget::setCurrentItem(listRow);
    }
    // Restores the earlier state instead of unblocking, so a block set by the caller survives.
    blockSignals(blocked);
    viewport()->update();
    return old;
}

int CCommonList::moveItemToTop(CCommonListItem* item)
{
    if (!item) {
        return 0;
    }
    // A pinned row goes to the very top, any other to the first place below the pinned block.
    return moveItem(item, item->isReserve() ? 0 : reserveIndex());
}

void CCommonList::setItemReserved(CCommonListItem* item, bool reserve)
{
    if (!item || item->isReserve() == reserve) {
        return;
    }
    // The block's length changes first because the move depends on it. Unpinning row 0 of 3 pinned
    // rows makes the index 2 and sends the row to 2, just below the two that stay pinned.
    setReserveIndex(reserveIndex() + (reserve ? 1 : -1));
    item->setReserve(reserve);
    moveItem(item, reserve ? 0 : reserveIndex());
}

void CCommonList::setItemHidden(CCommonListItem* item, bool hidden)
{
    if (QListWidgetItem* listRow = findListItem(item)) {
        // The kept copy of the hidden states would no longer match, so the next search takes a new
        // one.
        m_filterKept = false;
        listRow->setHidden(hidden);
    }
}

void CCommonList::keepFilteredRows()
{
    // Asking the view whether a row is hidden costs a look-up of its
    // persistent index: once here, then the list knows.
    const int rows = count();
    m_filtered.resize(rows);
    for (int i = 0; i < rows; ++i) {
        m_filtered[i] = FilteredRow{rowWidget(QListWidget::item(i)), 0, isRowHidden(i)};
    }
    m_filterKey.clear();
    m_filterKept = true;
}

bool CCommonList::isRowHiddenAt(int row) const
{
    // Outside the kept range, or with no valid copy, the view itself is asked.
    if (m_filterKept && row >= 0 && row < m_filtered.size()) {
        return m_filtered.at(row).hidden;
    }
    return QListWidget::isRowHidden(row);
}

void CCommonList::filterBySearchKey(const QString& typed)
{
    const QString key = compactSearchKey(typed);
    // A key that holds the last one finds no row the last one did not: the
    // rows it hid stay hidden unless they were renamed since.
    const bool narrowing = m_filterKept && key.contains(m_filterKey);
    // narrowing is settled before this call, which raises m_filterKept and empties m_filterKey.
    // Worked out afterwards it would be true for a list just copied, since every key contains the
    // empty one.
    if (!m_filterKept) {
        keepFilteredRows();
    }
    for (int i = 0; i < m_filtered.size(); ++i) {
        FilteredRow& row = m_filtered[i];
        if (!row.widget) {
            continue;
        }
        // An empty key shows all rows that have a widget. A row hidden through setItemHidden is
        // judged like the rest, so a match shows it again.
        bool hide = false;
        if (!key.isEmpty()) {
            quint64 made = 0;
            const PinyinKeys& keys = row.widget->searchKeys(&made);
            // Going from "zh" to "zha" skips the rows already hidden, unless their keys were made
            // anew. Going back to "zh" tests every row, as "zh" does not contain "zha".
            if (narrowing && row.hidden && made == row.keysMade) {
                continue;
            }
            row.keysMade = made;
            hide = !matchesCompactKey(keys, key);
        }
        // A row is hidden or shown only when that changes (each change
        // lays the list out again).
        if (row.hidden != hide) {
            row.hidden = hide;
            setRowHidden(i, hide);
        }
    }
    m_filterKey = key;
}

void CCommonList::setItemHiddenById(const QString& id, bool hidden)
{
    if (!id.isEmpty()) {
        setItemHidden(itemById(id), hidden);
    }
}

CCommonListItem* CCommonList::currentItem() const
{
    return rowWidget(QListWidget::currentItem());
}

CCommonListItem* CCommonList::itemAt(const QPoint& point) const
{
    return rowWidget(QListWidget::itemAt(point));
}

CCommonListItem* CCommonList::item(int index) const
{
    return rowWidget(QListWidget::item(index));
}

CCommonListItem* CCommonList::itemById(const QString& id) const
{
    // An empty id finds nothing here, whereas items takes it as a request for all rows.
    return id.isEmpty() ? nullptr : firstRowWidgetById(id);
}

QList<CCommonListItem*> CCommonList::items(const QString& id) const
{
    // Rows in the order they are shown, not the order of the look-up table.
    QList<CCommonListItem*> found;
    for (int i = 0; i < count(); ++i) {
        CCommonListItem* widget = rowWidget(QListWidget::item(i));
        if (widget && (id.isEmpty() || widget->id() == id)) {
            found << widget;
        }
    }
    return found;
}

QListWidgetItem* CCommonList::findListItem(CCommonListItem* item) const
{
    if (!item) {
        return nullptr;
    }
    QListWidgetItem* listRow = item->listItem();
    // The table of this list has the last word: an item whose row is not registered here counts as
    // foreign.
    if (listRow && m_rowWidgets.value(listRow) == item) {
        return listRow;
    }
    return nullptr;
}

int CCommonList::row(CCommonListItem* item) const
{
    QListWidgetItem* listRow = findListItem(item);
    return listRow ? QListWidget::row(listRow) : -1;
}

void CCommonList::beginItems()
{
    // Works on a snapshot, so rows added during the pass are not visited, while removeItem takes
    // its row out of it.
    m_iteration = items();
    m_iterationPos = 0;
}

bool CCommonList::nextItem(CCommonListItem*& out)
{
    if (m_iterationPos >= m_iteration.size()) {
        out = nullptr;
        return false;
    }
    out = m_iteration.at(m_iterationPos++);
    return true;
}

void CCommonList::setCurrentItem(CCommonListItem* item)
{
    if (QListWidgetItem* listRow = findListItem(item)) {
        QListWidget::setCurrentItem(listRow);
    }
}

void CCommonList::setCurrentItemById(const QString& id)
{
    if (!id.isEmpty()) {
        setCurrentItem(itemById(id));
    }
}

void CCommonList::selectNextItem(CCommonListItem* from)
{
    // With neither a start item nor a current row, r is -1 and the search begins at row 0.
    int r = from ? row(from) : currentRow();
    CCommonListItem* start = from;
    for (int guard = 0; guard <= count(); ++guard) {
        if (r < count() - 1) {
            ++r;
        }
        CCommonListItem* w = item(r);
        // Meeting the same widget twice means r could not advance, so the end is reached and the
        // selection stays as it is.
        if (w == start) {
            return;
        }
        // Rows with no flags are passed over: from row 0, with row 1 flagless, the selection goes
        // to row 2.
        if (w && w->itemFlags() != 0) {
            setCurrentRow(r);
            return;
        }
        start = w;
    }
}

void CCommonList::selectPreviousItem(CCommonListItem* from)
{
    int r = from ? row(from) : currentRow();
    CCommonListItem* start = from;
    for (int guard = 0; guard <= count(); ++guard) {
        // Mirrors selectNextItem, except that without a current row r stays at -1 and there is
        // nothing to select.
        if (r > 0) {
            --r;
        }
        CCommonListItem* w = item(r);
        if (w == start) {
            return;
        }
        if (w && w->itemFlags() != 0) {
            setCurrentRow(r);
            return;
        }
        start = w;
    }
}

QString CCommonList::idOf(QListWidgetItem* listRow) const
{
    CCommonListItem* w = rowWidget(listRow);
    return w ? w->id() : QString();
}

void CCommonList::emitSingleClicked(QListWidgetItem* listRow)
{
    CCommonListItem* w = rowWidget(listRow);
    // Rows with no flags, which the keyboard selection also skips, do not report clicks.
    if (w && w->itemFlags() != 0) {
        emitSingleClicked(w);
    }
}

void CCommonList::emitSingleClicked(CCommonListItem* item)
{
    if (!item) {
        return;
    }
    const QString id = item->id();
    emit itemClicked(item);
    emit itemClicked(id);
    emit itemClicked(id, item->property("params"));
    emit itemClicked(id, item->isChecked());
}

void CCommonList::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    // A missing row on either side is reported as an empty id.
    emit currentItemChanged(idOf(current), idOf(previous));
}

void CCommonList::onItemActivated(QListWidgetItem* listRow)
{
    if (CCommonListItem* w = rowWidget(listRow)) {
        emit itemActivated(w->id());
    }
}

void CCommonList::onItemChanged(QListWidgetItem* listRow)
{
    if (CCommonListItem* w = rowWidget(listRow)) {
        emit itemChanged(w->id());
    }
}

void CCommonList::onItemEntered(QListWidgetItem* listRow)
{
    if (CCommonListItem* w = rowWidget(listRow)) {
        emit itemEntered(w->id());
    }
}

void CCommonList::onItemPressed(QListWidgetItem* listRow)
{
    if (CCommonListItem* w = rowWidget(listRow)) {
        emit itemPressed(w->id());
    }
}

void CCommonList::startClickWait(QListWidgetItem* listRow)
{
    m_pendingRow = listRow;
    // Waits half the double-click interval, for example 200 ms when it is 400. The timer repeats,
    // so offCheckDoubleClick has to stop it.
    m_clickTimer->start(QApplication::doubleClickInterval() / 2);
}

void CCommonList::onItemClicked(QListWidgetItem* listRow)
{
    if (!m_checkDoubleClick) {
        emitSingleClicked(listRow);
        return;
    }
    // A further click during the wait belongs to the one already pending and does not restart the
    // timer.
    if (m_clickTimer->isActive()) {
        return;
    }
    startClickWait(listRow);
}

void CCommonList::onCheckingDoubleClick(QListWidgetItem* listRow)
{
    if (m_checkDoubleClick && !m_clickTimer->isActive()) {
        startClickWait(listRow);
    }
}

void CCommonList::onItemDoubleClicked(QListWidgetItem* listRow)
{
    CCommonListItem* w = rowWidget(listRow);
    if (!w || w->itemFlags() == 0) {
        return;
    }
    // Tells offCheckDoubleClick that this click has been dealt with, so that no single click
    // follows.
    m_clickTimer->setProperty("hasSendClick", true);
    const QString id = w->id();
    emit itemDoubleClicked(w);
    emit itemDoubleClicked(id);
    emit itemDoubleClicked(id, w->property("params"));
}

void CCommonList::offCheckDoubleClick()
{
    m_clickTimer->stop();
    // The single click is sent only if no double click came and the row was not removed meanwhile.
    // The mark is then cleared for the next wait.
    if (!m_clickTimer->property("hasSendClick").toBool() && m_pendingRow) {
        emitSingleClicked(m_pendingRow);
    }
    m_pendingRow = nullptr;
    m_clickTimer->setProperty("hasSendClick", false);
}

QWidget* CCommonList::createDragItem()
{
    // A null result makes mouseMoveEvent give up the drag.
    return nullptr;
}

void CCommonList::itemInserted(CCommonListItem*) {}

void CCommonList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragEnabled()) {
        m_pressPoint = event->pos();
        if (CCommonListItem* w = itemAt(event->pos())) {
            // Remembers where inside the row it was grabbed. Grabbed at (12, 8), the drag widget
            // is at (288, 192) when the pointer is at (300, 200).
            m_grabOffset = event->globalPos() - w->mapToGlobal(QPoint(0, 0));
            m_pressedItem = w;
        }
    }
    CListWidget::mousePressEvent(event);
}

void CCommonList::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The drag starts beyond 10 pixels, counted as horizontal plus vertical distance: 6 + 4 is
        // still an ordinary move, 6 + 5 is not.
        if ((event->pos() - m_pressPoint).manhattanLength() <= 10) {
            CListWidget::mouseMoveEvent(event);
            return;
        }
        if (!m_dragWidget) {
            if (!m_pressedItem) {
                event->accept();
                return;
            }
            m_dragWidget = createDragItem();
            if (m_dragWidget) {
                m_dragWidget->show();
            }
            // Cleared so that createDragItem is asked only once for each press, even when it
            // returns null.
            m_pressedItem = nullptr;
            if (!m_dragWidget) {
                event->accept();
                return;
            }
        }
        m_dragWidget->move(event->globalPos() - m_grabOffset);
        event->accept();
        return;
    }
    // Moves with the right button held are swallowed and do not reach the base list.
    if (event->buttons() & Qt::RightButton) {
        event->accept();
        return;
    }
    CListWidget::mouseMoveEvent(event);
}

void CCommonList::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragWidget) {
        QWidget* dragged = m_dragWidget;
        m_dragWidget = nullptr;
        auto* row = qobject_cast<CCommonListItem*>(dragged);
        // The id is empty when the dragged widget is not a list item.
        const QString id = row ? row->id() : QString();
        dragged->close();
        dragged->deleteLater();
        // Only a release more than 150 pixels from the press counts as a drop; a shorter one is
        // handled as an ordinary release.
        if ((event->pos() - m_pressPoint).manhattanLength() > 150) {
            setCurrentRow(-1);
            emit dropItem(id);
            event->accept();
            return;
        }
    }
    CListWidget::mouseReleaseEvent(event);
}

void CCommonList::enterEvent(QEvent* event)
{
    // The vertical scroll bar can appear only while the pointer is over the list; leaveEvent hides
    // it again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    CListWidget::enterEvent(event);
}

void CCommonList::leaveEvent(QEvent* event)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CListWidget::leaveEvent(event);
}

void CCommonList::contextMenuEvent(QContextMenuEvent* event)
{
    // itemAt expects viewport coordinates, hence the mapping from the global position.
    m_contextMenuItem = rowWidget(QListWidget::itemAt(viewport()->mapFromGlobal(event->globalPos())));
    CListWidget::contextMenuEvent(event);
    // Tested after the base handler, since removing the row in the meantime clears the member.
    if (m_contextMenuItem) {
        emit itemContextMenu();
    }
}
