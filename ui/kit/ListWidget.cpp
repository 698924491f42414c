#include "ui/kit/ListWidget.h"

#include "ui/kit/CommonListItem.h"
#include "ui/kit/StyleManager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

CListWidget::CListWidget(QWidget* parent) : QListWidget(parent)
{
    m_listType = ListTypeOther;
    setAcceptDrops(true);
    installEventFilter(this);
    setWidget(this);
}

// Rows not yet placed have no parent (a hidden widget that is never shown
// costs no window); the list deletes them. Placed rows belong to the view.
CListWidget::~CListWidget()
{
    for (auto it = m_unplaced.cbegin(); it != m_unplaced.cend(); ++it) {
        delete m_rowWidgets.value(it.key());
    }
    m_unplaced.clear();
    m_rowWidgets.clear();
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
    m_rowWidgets.insert(row, widget);
    m_unplaced.insert(row, true);
    // Kept out of the list's widget tree until placed: a tree of thousands
    // of hidden children makes every later reparenting walk all of them.
    if (widget->parentWidget()) {
        widget->hide();
        widget->setParent(nullptr);
    }
}

void CListWidget::releaseRowWidget(QListWidgetItem* row)
{
    CCommonListItem* widget = m_rowWidgets.take(row);
    const bool unplaced = m_unplaced.remove(row) > 0;
    if (widget && unplaced) {
        widget->deleteLater();
    }
    // A placed widget is deleted by the item view with its row.
}

void CListWidget::releaseAllRowWidgets()
{
    for (auto it = m_unplaced.cbegin(); it != m_unplaced.cend(); ++it) {
        if (CCommonListItem* widget = m_rowWidgets.value(it.key())) {
            widget->deleteLater();
        }
    }
    m_unplaced.clear();
    m_rowWidgets.clear();
}

void CListWidget::placeRow(QListWidgetItem* row)
{
    if (!m_unplaced.remove(row)) {
        return;
    }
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
    QModelIndex first = indexAt(QPoint(1, 0));
    if (!first.isValid()) {
        first = model()->index(0, 0);
    }
    const int start = qMax(0, first.row() - 1);
    // Measure first, then place: placing a row schedules a new layout, and
    // measuring after it would lay the whole list out again for each row.
    QList<QListWidgetItem*> toPlace;
    for (int r = start; r < count(); ++r) {
        QListWidgetItem* row = item(r);
        if (row->isHidden()) {
            continue;
        }
        const QRect rect = visualItemRect(row);
        if (!rect.isValid() || rect.top() > area.bottom()) {
            break;
        }
        if (m_unplaced.contains(row)) {
            toPlace << row;
        }
    }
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
    for (QListWidgetItem* row : toPlace) {
        placeRow(row);
    }
    for (const QMetaObject::Connection& watch : watches) {
        disconnect(watch);
    }
    if (!rowsChanged) {
        QAbstractItemView::doItemsLayout();
    }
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
