#include "ui/kit/ListWidget.h"

#include "ui/kit/CommonListItem.h"
#include "ui/kit/HeadWidgetManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/WidgetRow.h"
#include "ui/kit/WidgetHelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

CListWidget::CListWidget(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CRowBackgroundDelegate(this));
    m_listType = ListTypeOther;
    setAcceptDrops(true);
    installEventFilter(this);
    setWidget(this);
    // A finished avatar may belong to a row drawn from its state.
    // A finished avatar may belong to a row drawn from its state: the row
    // takes it as a button of the registry would.
    m_pictureWatch = CHeadWidgetManager::watchPictures([this](const QString& id, const QImage& picture) {
        if (m_drawn.isEmpty()) {
            return;
        }
        for (QListWidgetItem* row : qAsConst(m_drawn)) {
            if (CCommonListItem* widget = m_rowWidgets.value(row)) {
                widget->avatarDelivered(id, picture);
            }
        }
        viewport()->update();
    });
}

// Rows not yet placed have no parent (a hidden widget that is never shown
// costs no window); the list deletes them. Placed rows belong to the view.
CListWidget::~CListWidget()
{
    CHeadWidgetManager::unwatchPictures(m_pictureWatch);
    delete m_probe;
    for (auto it = m_unplaced.cbegin(); it != m_unplaced.cend(); ++it) {
        delete m_rowWidgets.value(it.key());
    }
    m_unplaced.clear();
    m_rowWidgets.clear();
    m_rowsById.clear();
}

void CListWidget::forceToEnd()
{
    setCurrentRow(count() - 1);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CListWidget::scrollToBegin()
{
    verticalScrollBar()->setValue(0);
}

namespace {

void changeItemBackground(QWidget* target, const QColor& color, int state)
{
    if (!target) {
        return;
    }
    CStyleManager look(target);
    CItemStyle items = look.itemStyle();
    switch (state) {
    case 0:
        items.background().setColor(color);
        break;
    case 1:
        items.hoverBackground().setColor(color);
        break;
    default:
        items.selectedBackground().setColor(color);
        break;
    }
    look.setItemStyle(items);
}

} // namespace

void CListWidget::setItemBkColor(QAbstractItemView* view, const QColor& color)
{
    changeItemBackground(view, color, 0);
}

void CListWidget::setItemHotBkColor(QAbstractItemView* view, const QColor& color)
{
    changeItemBackground(view, color, 1);
}

void CListWidget::setItemSelectBkColor(QAbstractItemView* view, const QColor& color)
{
    changeItemBackground(view, color, 2);
}

void CListWidget::setWidgetBkColor(QWidget* widget, const QColor& color)
{
    if (widget) {
        CStyleManager(widget).setBackgroundColor(color);
    }
}

bool CListWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Resize) {
        const QMargins margins = contentsMargins();
        const CPadding padding = CStyleManager(this).padding();
        const auto side = [](int n) { return n < 0 ? 0 : n; };
        const int inner = width() - margins.left() - margins.right() - side(padding.left()) - side(padding.right());
        if (viewport()->width() != inner) {
            viewport()->setMinimumWidth(inner);
        }
    }
    return QListWidget::eventFilter(watched, event);
}

void CListWidget::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    QWidget::mousePressEvent(event);
}

void CListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    QWidget::mouseReleaseEvent(event);
}

void CListWidget::mouseMoveEvent(QMouseEvent* event)
{
    QListWidget::mouseMoveEvent(event);
    QWidget::mouseMoveEvent(event);
}

void CListWidget::attachRowWidget(QListWidgetItem* row, CCommonListItem* widget)
{
    if (!row || !widget) {
        return;
    }
    if (isRowPlaced(row) && itemWidget(row) == widget) {
        return;
    }
    CCommonListItem* previous = m_rowWidgets.value(row);
    if (previous != widget) {
        if (previous) {
            unindexRowWidget(previous, previous->id());
        }
        indexRowWidget(widget);
    }
    m_rowWidgets.insert(row, widget);
    m_unplaced.insert(row, true);
    // Kept out of the list's widget tree until placed: a tree of thousands
    // of hidden children makes every later reparenting walk all of them.
    if (widget->parentWidget()) {
        widget->hide();
        widget->setParent(nullptr);
    }
}

void CListWidget::indexRowWidget(CCommonListItem* widget)
{
    m_rowsById[widget->id()].append(widget);
}

void CListWidget::unindexRowWidget(CCommonListItem* widget, const QString& id)
{
    auto it = m_rowsById.find(id);
    if (it == m_rowsById.end()) {
        return;
    }
    const int at = it->indexOf(widget);
    if (at < 0) {
        return;
    }
    it->remove(at);
    if (it->isEmpty()) {
        m_rowsById.erase(it);
    }
}

CCommonListItem* CListWidget::firstRowWidgetById(const QString& id) const
{
    const auto it = m_rowsById.constFind(id);
    return it == m_rowsById.cend() || it->isEmpty() ? nullptr : it->first();
}

void CListWidget::rowIdChanged(CCommonListItem* widget, const QString& oldId)
{
    // Only a widget this list holds on a row is indexed; any other (a
    // stamp, a widget already let go) is left out.
    auto it = m_rowsById.find(oldId);
    if (!widget || it == m_rowsById.end() || !it->contains(widget)) {
        return;
    }
    unindexRowWidget(widget, oldId);
    indexRowWidget(widget);
}

void CListWidget::releaseRowWidget(QListWidgetItem* row)
{
    CCommonListItem* widget = m_rowWidgets.take(row);
    if (widget) {
        unindexRowWidget(widget, widget->id());
    }
    const bool unplaced = m_unplaced.remove(row) > 0;
    m_drawn.remove(row);
    if (m_pointerRow == row) {
        m_pointerRow = nullptr;
    }
    forgetStampOf(row);
    // The row is deleted next; the widget lives until its deferred delete,
    // and a setter called on it meanwhile must not reach the row.
    if (widget) {
        widget->setListItem(nullptr);
    }
    if (widget && unplaced) {
        widget->deleteLater();
    }
    // A placed widget is deleted by the item view with its row.
}

void CListWidget::releaseAllRowWidgets()
{
    for (CCommonListItem* widget : qAsConst(m_rowWidgets)) {
        widget->setListItem(nullptr);
    }
    for (auto it = m_unplaced.cbegin(); it != m_unplaced.cend(); ++it) {
        if (CCommonListItem* widget = m_rowWidgets.value(it.key())) {
            widget->deleteLater();
        }
    }
    m_unplaced.clear();
    m_rowWidgets.clear();
    m_rowsById.clear();
    m_drawn.clear();
    m_pointerRow = nullptr;
    for (QVector<Stamp>& stamps : m_stamps) {
        for (Stamp& each : stamps) {
            each.row = nullptr;
            each.widget = nullptr;
        }
    }
}

void CListWidget::placeRow(QListWidgetItem* row)
{
    if (!m_unplaced.remove(row)) {
        return;
    }
    m_drawn.remove(row);
    forgetStampOf(row);
    CCommonListItem* widget = m_rowWidgets.value(row);
    if (!widget) {
        return;
    }
    widget->ensureContent();
    setItemWidget(row, widget);
    widget->setListItem(row);
}

void CListWidget::moveRowKeepingWidget(QListWidgetItem* row, int target)
{
    CCommonListItem* widget = m_rowWidgets.value(row);
    const bool placed = widget && isRowPlaced(row);
    QListWidgetItem* temporary = nullptr;
    if (placed) {
        // The widget waits on a temporary row, so taking its own row out
        // does not delete it.
        temporary = new QListWidgetItem;
        QListWidget::addItem(temporary);
        setItemWidget(temporary, widget);
    }
    takeItem(QListWidget::row(row));
    QListWidget::insertItem(target, row);
    if (placed) {
        setItemWidget(row, widget);
        delete temporary;
    }
}

void CListWidget::placeVisibleRows()
{
    if (m_unplaced.isEmpty() || count() == 0 || !isVisible()) {
        return;
    }
    // The rows in view and one more row's height on each side; the rest get
    // their widgets when scrolled to.
    const int margin = 60;
    const QRect area(0, -margin, viewport()->width(), viewport()->height() + 2 * margin);
    // Measure first, then place: placing a row schedules a new layout, and
    // measuring after it would lay the whole list out again for each row.
    QList<QListWidgetItem*> toPlace;
    for (const auto& [row, rect] : rowsIn(area)) {
        if (m_unplaced.contains(row) && !isDrawable(row)) {
            toPlace << row;
        }
    }
    placeRows(toPlace);
}

void CListWidget::placeRows(const QList<QListWidgetItem*>& toPlace)
{
    if (toPlace.isEmpty()) {
        return;
    }
    // Each widget put on a row asks the view for a layout of every row,
    // though no row changes its size: a row's height is its item's, not
    // its widget's. Unless the rows themselves changed while the widgets
    // were built, only the widgets' geometries are brought up to date
    // instead of laying out all rows again.
    bool rowsChanged = false;
    const auto changed = [&rowsChanged] { rowsChanged = true; };
    QAbstractItemModel* rows = model();
    const QMetaObject::Connection watches[] = {
        connect(rows, &QAbstractItemModel::dataChanged, this, changed),
        connect(rows, &QAbstractItemModel::rowsInserted, this, changed),
        connect(rows, &QAbstractItemModel::rowsRemoved, this, changed),
        connect(rows, &QAbstractItemModel::rowsMoved, this, changed),
        connect(rows, &QAbstractItemModel::layoutChanged, this, changed),
        connect(rows, &QAbstractItemModel::modelReset, this, changed),
    };
    const bool placing = m_placing;
    m_placing = true;
    for (QListWidgetItem* row : toPlace) {
        placeRow(row);
    }
    m_placing = placing;
    for (const QMetaObject::Connection& watch : watches) {
        disconnect(watch);
    }
    if (!rowsChanged) {
        QAbstractItemView::doItemsLayout();
    }
}

QVector<QPair<QListWidgetItem*, QRect>> CListWidget::rowsIn(const QRect& area) const
{
    QVector<QPair<QListWidgetItem*, QRect>> shown;
    QModelIndex first = indexAt(QPoint(1, qMax(0, area.top())));
    if (!first.isValid()) {
        first = model()->index(0, 0);
    }
    for (int r = qMax(0, first.row() - 1); r < count(); ++r) {
        if (isRowHiddenAt(r)) {
            continue;
        }
        QListWidgetItem* row = item(r);
        const QRect rect = visualItemRect(row);
        if (!rect.isValid() && isRowHidden(r)) {
            continue; // hidden by other means than the list's own
        }
        if (!rect.isValid() || rect.top() > area.bottom()) {
            break;
        }
        if (rect.bottom() >= area.top()) {
            shown.append({row, rect});
        }
    }
    return shown;
}

bool CListWidget::isDrawable(QListWidgetItem* row) const
{
    CCommonListItem* widget = m_rowWidgets.value(row);
    return widget && widget->isDrawnFromState();
}

void CListWidget::placeRowNow(QListWidgetItem* row)
{
    if (m_unplaced.contains(row)) {
        placeRows({row});
    }
}

bool CListWidget::keepsRowBuilt(QListWidgetItem* row) const
{
    if (row == currentItem() || row->isSelected()) {
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    CCommonListItem* widget = m_rowWidgets.value(row);
    return focus && widget && widget->isAncestorOf(focus);
}

void CListWidget::letPointerRowGo()
{
    QListWidgetItem* row = m_pointerRow;
    m_pointerRow = nullptr;
    if (!row || row->listWidget() != this || m_unplaced.contains(row) || keepsRowBuilt(row)) {
        return;
    }
    CCommonListItem* widget = m_rowWidgets.value(row);
    if (!widget || itemWidget(row) != widget) {
        return;
    }
    // A built row holds its widgets, each laid out and styled; the pointer
    // passing over a department of thousands (or resting on the list while
    // it scrolls) would build one row after another and keep them all. A
    // row class that is drawn from its state gives an unbuilt copy, drawn
    // like the rows around it until it comes alive again.
    CCommonListItem* fresh = widget->unbuiltCopy();
    if (!fresh) {
        return;
    }
    if (!fresh->isDrawnFromState()) {
        delete fresh;
        return;
    }
    fresh->setList(this);
    unindexRowWidget(widget, widget->id());
    m_rowWidgets.insert(row, fresh);
    indexRowWidget(fresh);
    m_unplaced.insert(row, true);
    forgetStampOf(row);
    rowWidgetReplaced(widget, fresh);
    widget->setListItem(nullptr);
    // The view lets its placed widget go with the row's index widget; it is
    // deleted after the current event either way.
    QPointer<CCommonListItem> old(widget);
    removeItemWidget(row);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    fresh->setListItem(row);
    viewport()->update(visualItemRect(row));
}

void CListWidget::rowContentBuilt(QListWidgetItem* row)
{
    if (m_placing || !m_unplaced.contains(row)) {
        return;
    }
    // Its widgets show on the row from now on, if the row is in view.
    if (m_drawn.contains(row) ||
        (isVisible() && !row->isHidden() && visualItemRect(row).intersects(viewport()->rect()))) {
        placeRowNow(row);
    }
}

void CListWidget::rowStateChanged(QListWidgetItem* row)
{
    if (m_drawn.contains(row)) {
        viewport()->update(visualItemRect(row));
    }
}

CCommonListItem* CListWidget::makeStamp(const CCommonListItem& widget, const QSize& size)
{
    CCommonListItem* stamp = widget.createStamp();
    if (!stamp) {
        return nullptr;
    }
    // Styled as the placed rows are, under the viewport; shown (so it lays
    // out as they do) but always left of the viewport, where nothing of it
    // is ever on screen or under the pointer.
    stamp->setParent(viewport());
    stamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    stamp->setGeometry(QRect(QPoint(-2 * qMax(1, viewport()->width()) - 100, 0), size));
    stamp->ensureContent();
    stamp->show();
    return stamp;
}

void CListWidget::prepareStamp(CCommonListItem& sample, const QSize& size)
{
    QVector<Stamp>& stamps = m_stamps[sample.metaObject()];
    if (!stamps.isEmpty() || size.isEmpty()) {
        return;
    }
    CCommonListItem* stamp = makeStamp(sample, size);
    if (!stamp) {
        return;
    }
    stamp->setMinimumSize(sample.minimumSize());
    stamp->setMaximumSize(sample.maximumSize());
    sample.dressStamp(stamp);
    drawOnceOffScreen(stamp, size);
    stamps.append(Stamp{stamp, nullptr, nullptr, 0, QSize(), 0});
}

CCommonListItem* CListWidget::stampFor(QListWidgetItem* row, CCommonListItem* widget, const QSize& size,
                                       bool mayMake, bool* dressed, bool* fresh)
{
    // Enough for the rows of a tall list twice over: a page scrolled back
    // or a filter key typed again finds its rows' stamps still dressed.
    const int most = 48;
    QVector<Stamp>& stamps = m_stamps[widget->metaObject()];
    Stamp* pick = nullptr;
    for (Stamp& each : stamps) {
        if (each.row == row && each.widget == widget) {
            pick = &each;
            break;
        }
        if (!pick || each.used < pick->used) {
            pick = &each;
        }
    }
    // A stamp that keeps no row's look (made ahead, or its row gone) is
    // taken before another is made.
    *fresh = pick && !pick->row;
    if (!pick || (pick->row != row && pick->row && mayMake && stamps.size() < most)) {
        CCommonListItem* stamp = makeStamp(*widget, size);
        if (!stamp) {
            return nullptr;
        }
        stamps.append(Stamp{stamp, nullptr, nullptr, 0, QSize(), 0});
        pick = &stamps.last();
        *fresh = true;
    }
    const quint64 look = widget->lookNumber();
    *dressed = pick->row == row && pick->widget == widget && pick->look == look && pick->size == size;
    pick->row = row;
    pick->widget = widget;
    pick->look = look;
    pick->size = size;
    pick->used = ++m_stampClock;
    return pick->stamp;
}

void CListWidget::forgetStampOf(QListWidgetItem* row)
{
    for (QVector<Stamp>& stamps : m_stamps) {
        for (Stamp& each : stamps) {
            if (each.row == row) {
                each.row = nullptr;
                each.widget = nullptr;
            }
        }
    }
}

QRect CListWidget::widgetRectOf(QListWidgetItem* row, QWidget* widget)
{
    // The same geometry the view gives a widget it places on the row.
    if (!m_probe) {
        m_probe = new QWidget;
    }
    m_probe->setMinimumSize(widget->minimumSize());
    m_probe->setMaximumSize(widget->maximumSize());
    const QModelIndex index = indexFromItem(row);
    QStyleOptionViewItem option = viewOptions();
    option.rect = visualRect(index);
    if (QAbstractItemDelegate* delegate = itemDelegate(index)) {
        delegate->updateEditorGeometry(m_probe, option, index);
        return m_probe->geometry();
    }
    return option.rect;
}

void CListWidget::drawRows(const QRect& area)
{
    if (area.contains(viewport()->rect())) {
        m_drawn.clear();
    }
    if (m_unplaced.isEmpty() || count() == 0) {
        return;
    }
    QPainter painter;
    bool madeStamp = false;
    bool toPlace = false;
    for (const auto& [row, rect] : rowsIn(area)) {
        if (!m_unplaced.contains(row)) {
            continue;
        }
        CCommonListItem* widget = m_rowWidgets.value(row);
        if (!widget) {
            continue;
        }
        if (!widget->isDrawnFromState()) {
            // A row in view that can no longer be drawn (it took a look of
            // its own) gets its widgets, not an empty place.
            toPlace = true;
            continue;
        }
        const QRect target = widgetRectOf(row, widget);
        bool dressed = false;
        bool fresh = false;
        CCommonListItem* stamp = stampFor(row, widget, target.size(), !madeStamp, &dressed, &fresh);
        if (!stamp) {
            continue;
        }
        madeStamp = madeStamp || fresh;
        if (!dressed) {
            stamp->setMinimumSize(widget->minimumSize());
            stamp->setMaximumSize(widget->maximumSize());
            stamp->setGeometry(QRect(QPoint(-2 * qMax(1, viewport()->width()) - 100, 0), target.size()));
            widget->dressStamp(stamp);
        }
        if (!painter.isActive()) {
            painter.begin(viewport());
        }
        // The stamp is placed in the device's coordinates (in device
        // independent pixels): the viewport's own place on the device (in
        // its window, or in a picture of an ancestor) is added here.
        const qreal scale = painter.device()->devicePixelRatioF();
        const QPoint origin = (painter.deviceTransform().map(QPointF(0, 0)) / scale).toPoint();
        stamp->render(&painter, target.topLeft() + origin, QRegion(), QWidget::DrawChildren);
        m_drawn.insert(row);
    }
    if (toPlace) {
        // Not while painting: placing a widget schedules a layout.
        QMetaObject::invokeMethod(this, &CListWidget::placeVisibleRows, Qt::QueuedConnection);
    }
}

bool CListWidget::viewportEvent(QEvent* event)
{
    // A drawn row comes alive under the pointer: hover looks, tooltips,
    // clicks on its parts and drags need its widgets.
    QPoint at(-1, -1);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        at = static_cast<QMouseEvent*>(event)->pos();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        at = static_cast<QHoverEvent*>(event)->pos();
        break;
    case QEvent::ContextMenu:
        at = static_cast<QContextMenuEvent*>(event)->pos();
        break;
    case QEvent::ToolTip:
        at = static_cast<QHelpEvent*>(event)->pos();
        break;
    default:
        break;
    }
    const bool left = event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave;
    if (m_pointerRow && (left || (at.x() >= 0 && itemAt(at) != m_pointerRow))) {
        letPointerRowGo();
    }
    if (at.x() >= 0 && !m_drawn.isEmpty()) {
        QListWidgetItem* row = itemAt(at);
        if (row && m_drawn.contains(row)) {
            placeRowNow(row);
            if (isRowPlaced(row)) {
                m_pointerRow = row;
            }
        }
    }
    return QListWidget::viewportEvent(event);
}

CListWidget::RowBatch::RowBatch(CListWidget* list) : m_list(list)
{
    if (m_list) {
        ++m_list->m_rowBatches;
    }
}

CListWidget::RowBatch::~RowBatch()
{
    if (!m_list || --m_list->m_rowBatches > 0 || !m_list->m_widgetsStale) {
        return;
    }
    m_list->m_widgetsStale = false;
    // The layout the rows asked for places the widgets once.
    m_list->scheduleDelayedItemsLayout();
}

void CListWidget::updateEditorGeometries()
{
    if (m_rowBatches > 0) {
        m_widgetsStale = true;
        return;
    }
    QListWidget::updateEditorGeometries();
}

void CListWidget::updateGeometries()
{
    QListWidget::updateGeometries();
    placeVisibleRows();
}

void CListWidget::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // The view lays its rows out again only when their height direction
    // changes; a narrower or wider list leaves the placed rows' widgets at
    // their old width, so their right-hand parts would be cut off or stop
    // short of the edge.
    if (event->size().width() != event->oldSize().width()) {
        updateEditorGeometries();
    }
}

void CListWidget::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    placeVisibleRows();
}

void CListWidget::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

void CListWidget::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    drawRows(event->rect());
    if (m_emptyText.isEmpty() || count() > 0) {
        return;
    }
    QPainter painter(viewport());
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(0x99, 0x9a, 0x9e));
    const QRect line(0, 30, viewport()->width(), painter.fontMetrics().height() + 4);
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_emptyText, Qt::ElideRight, qMax(0, line.width() - 20)));
}
