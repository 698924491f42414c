#include "ui/chat/SessionView.h"

#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionNewMsgTip.h"
#include "ui/chat/SessionOperTip.h"
#include "ui/chat/Bubble.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/WidgetHelpers.h"
#include "ui/kit/WidgetRow.h"

#include "foundation/Clock.h"

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

namespace {

class CSessionRowDelegate : public QAbstractItemDelegate
{
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return index.data(Qt::SizeHintRole).toSize();
    }
};

} // namespace

CSessionView::CSessionView(QWidget* parent)
    : QListWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    // The rows are widgets that paint themselves: the list paints nothing
    // under them (no hover, no selection).
    setItemDelegate(new CSessionRowDelegate(this));
    applyListStyle();
    verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    m_seeMore = new CSessionSeeMoreItem(nullptr, SeeMoreNothing);
    insertItemWidget(0, m_seeMore);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CSessionView::onRangeChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CSessionView::onSliderValueChanged);
    m_dayTimer = new QTimer(this);
    m_dayTimer->setSingleShot(true);
    m_dayTimer->setTimerType(Qt::PreciseTimer);
    connect(m_dayTimer, &QTimer::timeout, this, &CSessionView::onDayTimer);
    armDayTimer();
}

CSessionView::~CSessionView() = default;

void CSessionView::applyListStyle()
{
    // Transparent list and rows; selected rows keep no colour.
    setStyleSheet(QStringLiteral("QListWidget{background-color:transparent;border:none;}"
                                 "QListWidget::item{border:none;}"
                                 "QListWidget::item:selected{background-color:transparent;}"
                                 "QListWidget::item:hover{background-color:transparent;}"));
    viewport()->setAutoFillBackground(false);
}

void CSessionView::insertItemWidget(int row, CSessionItem* widget)
{
    if (!widget)
        return;
    // Set only when it changes: setting it lays the scroll area out again.
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* item = new CWidgetRowItem([widget = QPointer<CSessionItem>(widget)] { return widget ? widget->rowText() : QString(); });
    insertItem(row, item);
    // The view places its rows itself (updateEditorGeometries), so a row is
    // not handed to the list as an index widget: that would show it at once,
    // and keep a persistent index that every later insert has to move. The
    // row stays hidden until it reaches the viewport.
    widget->hide();
    if (widget->parentWidget() != viewport())
        widget->setParent(viewport());
    m_placed.remove(widget);
    // Known to the row first: a row that makes its parts only when shown
    // sizes itself through the view.
    widget->setView(this);
    // The row's first size is its row's, as when it is placed: rows that
    // grow later (pictures) grow from there.
    bool exact = true;
    const QSize hint = widget->rowSize(&exact);
    widget->resize(qMax(1, viewport()->width()), hint.height());
    item->setSizeHint(QSize(qMax(1, hint.width()), hint.height()));
    if (exact)
        m_guessed.remove(widget);
    else
        m_guessed.insert(widget);
    m_rows.insert(item, widget);
    m_items.insert(widget, item);
    if (!widget->id().isEmpty())
        m_byId.insert(widget->id(), widget);
}

void CSessionView::addItemWidget(CSessionItem* widget, bool atEnd)
{
    insertItemWidget(atEnd ? count() : 1, widget);
}

void CSessionView::addDeferredRow(DeferredRow row)
{
    if (!row.make)
        return;
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list row reads as the widget once it is made.
    auto slot = std::make_shared<QListWidgetItem*>(nullptr);
    auto* item = new CWidgetRowItem([view = QPointer<CSessionView>(this), slot, text = row.text] {
        CSessionItem* made = view ? view->m_rows.value(*slot, nullptr) : nullptr;
        return made ? made->rowText() : text;
    });
    *slot = item;
    addItem(item);
    item->setSizeHint(QSize(qMax(1, row.size.width()), qMax(1, row.size.height())));
    if (!row.id.isEmpty())
        m_deferredById.insert(row.id, item);
    m_deferred.insert(item, std::move(row));
}

CSessionItem* CSessionView::makeDeferred(QListWidgetItem* item)
{
    auto found = m_deferred.find(item);
    if (found == m_deferred.end())
        return nullptr;
    const DeferredRow row = std::move(*found);
    m_deferred.erase(found);
    m_madeFrom.insert(item, row);
    if (!row.id.isEmpty() && m_deferredById.value(row.id) == item)
        m_deferredById.remove(row.id);
    CSessionItem* widget = row.make();
    if (!widget) {
        m_madeFrom.remove(item);
        delete takeItem(this->row(item));
        return nullptr;
    }
    // As insertItemWidget sets a row up, the list row kept as it is.
    widget->hide();
    if (widget->parentWidget() != viewport())
        widget->setParent(viewport());
    widget->setView(this);
    if (widget->messageTime() == 0)
        widget->setMessageTime(row.time);
    if (!row.text.isEmpty())
        widget->setRowText(row.text);
    widget->resize(qMax(1, viewport()->width()), item->sizeHint().height());
    m_rows.insert(item, widget);
    m_items.insert(widget, item);
    if (!widget->id().isEmpty())
        m_byId.insert(widget->id(), widget);
    if (!row.exact)
        m_guessed.insert(widget);
    return widget;
}

CSessionItem* CSessionView::widgetOf(QListWidgetItem* item) const
{
    if (!item)
        return nullptr;
    if (CSessionItem* widget = m_rows.value(item, nullptr))
        return widget;
    return const_cast<CSessionView*>(this)->makeDeferred(item);
}

int CSessionView::rowType(int at) const
{
    QListWidgetItem* it = item(at);
    if (CSessionItem* widget = m_rows.value(it, nullptr))
        return widget->type();
    return m_deferred.contains(it) ? m_deferred.value(it).type : -1;
}

qint64 CSessionView::rowTime(int at) const
{
    QListWidgetItem* it = item(at);
    if (CSessionItem* widget = m_rows.value(it, nullptr))
        return widget->messageTime();
    return m_deferred.contains(it) ? m_deferred.value(it).time : 0;
}

QString CSessionView::rowId(int at) const
{
    QListWidgetItem* it = item(at);
    if (CSessionItem* widget = m_rows.value(it, nullptr))
        return widget->id();
    return m_deferred.contains(it) ? m_deferred.value(it).id : QString();
}

int CSessionView::releaseFarRows()
{
    const QRect area = viewport()->rect();
    const QRect near = area.adjusted(0, -area.height(), 0, area.height());
    int released = 0;
    for (int r = 1; r < count(); ++r) {
        QListWidgetItem* it = item(r);
        auto from = m_madeFrom.find(it);
        if (from == m_madeFrom.end())
            continue;
        CSessionItem* widget = m_rows.value(it, nullptr);
        auto* text = qobject_cast<CSessionTextItem*>(widget);
        if (!text || text->madeTextView() || widget == m_contextItem || m_placed.contains(widget)
            || widget->id() != from->id || visualItemRect(it).intersects(near))
            continue;
        DeferredRow row = std::move(*from);
        m_madeFrom.erase(from);
        row.exact = !m_guessed.remove(widget);
        row.size = it->sizeHint();
        m_rows.remove(it);
        m_items.remove(widget);
        if (m_byId.value(row.id) == widget)
            m_byId.remove(row.id);
        widget->hide();
        widget->deleteLater();
        if (!row.id.isEmpty())
            m_deferredById.insert(row.id, it);
        m_deferred.insert(it, std::move(row));
        ++released;
    }
    return released;
}

bool CSessionView::isRowMade(int at) const
{
    return m_rows.contains(item(at));
}

void CSessionView::deleteRow(int at)
{
    QListWidgetItem* it = item(at);
    if (!it)
        return;
    if (CSessionItem* widget = m_rows.value(it, nullptr)) {
        deleteItemWidget(widget);
        return;
    }
    m_madeFrom.remove(it);
    auto found = m_deferred.find(it);
    if (found != m_deferred.end()) {
        if (!found->id.isEmpty() && m_deferredById.value(found->id) == it)
            m_deferredById.remove(found->id);
        m_deferred.erase(found);
    }
    delete takeItem(at);
}

void CSessionView::moveRow(int from, int to)
{
    if (from == to || from < 1 || to < 1 || from >= count() || to >= count())
        return;
    // The list row itself moves: whatever the view keeps of the row is
    // keyed by it, and the rows are placed by the view, not as index widgets.
    QListWidgetItem* it = takeItem(from);
    insertItem(to, it);
}

int CSessionView::deleteItemWidget(CSessionItem* widget)
{
    if (!widget)
        return -1;
    QListWidgetItem* item = m_items.value(widget, nullptr);
    if (!item)
        return -1;
    m_rows.remove(item);
    m_items.remove(widget);
    if (!widget->id().isEmpty() && m_byId.value(widget->id()) == widget)
        m_byId.remove(widget->id());
    if (m_contextItem == widget)
        m_contextItem = nullptr;
    m_placed.remove(widget);
    m_guessed.remove(widget);
    m_madeFrom.remove(item);
    const int at = row(item);
    // Free the widget once the signal that may have led here has returned.
    widget->hide();
    widget->deleteLater();
    delete takeItem(at);
    return at;
}

void CSessionView::clearRows(const QSet<CSessionItem*>& keep)
{
    // From the end: no row below moves when one goes.
    for (int at = count() - 1; at > 0; --at) {
        QListWidgetItem* it = item(at);
        m_deferred.remove(it);
        m_madeFrom.remove(it);
        CSessionItem* widget = m_rows.take(it);
        if (widget) {
            m_items.remove(widget);
            m_placed.remove(widget);
            m_guessed.remove(widget);
            widget->hide();
            if (!keep.contains(widget))
                widget->deleteLater();
        }
        delete takeItem(at);
    }
    m_deferredById.clear();
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        if (it.value() == m_seeMore)
            ++it;
        else
            it = m_byId.erase(it);
    }
    if (m_contextItem != m_seeMore)
        m_contextItem = nullptr;
    if (m_newMsgTip && m_newMsgTip->isVisible()) {
        m_newMsgTip->close();
        m_newMsgTip->reset();
    }
}

int CSessionView::deleteItemById(const QString& id)
{
    if (id.isEmpty())
        return -1;
    return deleteItemWidget(itemById(id));
}

CSessionItem* CSessionView::itemById(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    if (CSessionItem* widget = m_byId.value(id, nullptr))
        return widget;
    QListWidgetItem* deferred = m_deferredById.value(id, nullptr);
    return deferred ? widgetOf(deferred) : nullptr;
}

CSessionItem* CSessionView::itemAtRow(int row) const
{
    return widgetOf(item(row));
}

int CSessionView::rowOfItem(const CSessionItem* widget) const
{
    QListWidgetItem* it = listItemOf(widget);
    return it ? row(it) : -1;
}

QListWidgetItem* CSessionView::listItemOf(const CSessionItem* widget) const
{
    if (!widget)
        return nullptr;
    return m_items.value(const_cast<CSessionItem*>(widget), nullptr);
}

bool CSessionView::isAtBottom() const
{
    return m_endDue || m_atEnd;
}

void CSessionView::renameItem(const QString& oldId, const QString& newId)
{
    CSessionItem* widget = itemById(oldId);
    // The server may keep the id the client gave: the row is already named so.
    if (!widget || newId.isEmpty() || newId == oldId)
        return;
    m_byId.remove(oldId);
    m_byId.insert(newId, widget);
    widget->setId(newId);
}

bool CSessionView::updateItemSize(CSessionItem* widget)
{
    QListWidgetItem* it = listItemOf(widget);
    if (!it)
        return false;
    const QSize size = widget->size().height() > 0 && widget->size().width() > 0 ? widget->size() : QSize();
    const QSize hint = widget->sizeHint();
    const QSize wanted(size.isValid() ? size.width() : hint.width(),
                       widget->minimumHeight() == widget->maximumHeight() ? widget->minimumHeight() : hint.height());
    if (wanted.width() <= 0 || wanted.height() <= 0)
        return false;
    m_guessed.remove(widget);
    it->setSizeHint(QSize(qMax(1, it->sizeHint().width()), wanted.height()));
    return true;
}

void CSessionView::setLoadState(int state)
{
    if (state == ViewLoading) {
        m_savedMaximum = verticalScrollBar()->maximum();
        rememberReadRow();
    }
    const bool placeNow = m_loadState == ViewLoading && state != ViewLoading;
    if (placeNow && state == ViewLoaded) {
        // The page is in: lay the list out and put the rows the person was
        // reading back in place while nothing is placed yet, so only the rows
        // in view are placed (and shown), not the new ones at the top that
        // the kept position scrolls away again.
        executeDelayedItemsLayout();
        keepReadRowsInPlace();
    }
    m_loadState = state;
    if (placeNow)
        updateEditorGeometries();
}

void CSessionView::keepReadRowsInPlace()
{
    // The row that was read stays where it was on screen. Rows measured
    // since (their first guessed size replaced, above or below it) would
    // move it by what they changed if only the page's height were scrolled.
    if (QListWidgetItem* read = listItemOfId(m_readRowId)) {
        const int moved = visualItemRect(read).top() - m_readRowTop;
        if (moved != 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + moved);
        return;
    }
    const int delta = verticalScrollBar()->maximum() - m_savedMaximum;
    if (delta > 0)
        verticalScrollBar()->setValue(delta);
}

void CSessionView::rememberReadRow()
{
    m_readRowId.clear();
    const int bottom = viewport()->rect().bottom();
    for (int at = count() > 0 ? firstRowInView() : 0; at < count(); ++at) {
        const QRect place = visualItemRect(item(at));
        if (place.top() > bottom)
            break;
        // Message rows only: the see-more row stays on top and time rows
        // may go.
        const QString id = rowId(at);
        if (!id.isEmpty()) {
            m_readRowId = id;
            m_readRowTop = place.top();
            return;
        }
    }
}

QListWidgetItem* CSessionView::listItemOfId(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    if (CSessionItem* widget = m_byId.value(id, nullptr))
        return listItemOf(widget);
    return m_deferredById.value(id, nullptr);
}

void CSessionView::setSeeMoreState(int state)
{
    m_seeMore->setState(state);
}

int CSessionView::seeMoreState() const
{
    return m_seeMore->state();
}

void CSessionView::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (m_loadState == ViewLoaded) {
        keepReadRowsInPlace();
        m_loadState = ViewIdle;
    }
}

void CSessionView::wheelEvent(QWheelEvent* event)
{
    const bool up = event->angleDelta().y() > 0;
    if (up && verticalScrollBar()->value() == 0) {
        if (m_loadState != ViewLoading) {
            emit seeMore();
            return;
        }
    } else if (m_loadState != ViewLoading) {
        QListWidget::wheelEvent(event);
    }
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CSessionView::updateEditorGeometries()
{
    // While an older page goes in row by row, place nothing: the page is
    // placed once when it is complete.
    if (m_loadState == ViewLoading)
        return;
    // Nor while the view is about to go to its end: each row of a burst
    // would lay the list out again and place rows that scroll away.
    // forceToEnd places them once, at the end.
    if (m_endDue || m_goingToEnd)
        return;
    // Measuring lays the list out again, which comes back here: the rows
    // are placed once, when every row in view has its size.
    if (m_measuring)
        return;
    measureGuessedInView();
    const QRect area = viewport()->rect();
    const int low = firstRowInView();
    QSet<CSessionItem*> placed;
    for (int r = low; r < count(); ++r) {
        QListWidgetItem* it = item(r);
        const QRect rect = visualItemRect(it);
        if (rect.top() > area.bottom())
            break;
        if (!rect.isValid() || !rect.intersects(area) || it->isHidden())
            continue;
        CSessionItem* widget = widgetOf(it);
        if (!widget)
            continue;
        // A row spans the viewport: the list's own rows keep the widest
        // width the view ever had, so after the window narrows an own
        // (right-hand) bubble would be placed beyond the edge.
        const QRect place(area.left(), rect.top(), area.width(), rect.height());
        if (widget->geometry() != place)
            widget->setGeometry(place);
        if (widget->isHidden())
            widget->show();
        placed.insert(widget);
    }
    for (CSessionItem* widget : qAsConst(m_placed))
        if (!placed.contains(widget))
            widget->hide();
    m_placed = placed;
}

int CSessionView::firstRowInView() const
{
    // By binary search on the rows' places (they grow with the row number).
    const int top = viewport()->rect().top();
    int low = 0;
    int high = count() - 1;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (visualItemRect(item(mid)).bottom() < top)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int CSessionView::measureGuessed(QListWidgetItem* it, CSessionItem* widget)
{
    if (!m_guessed.remove(widget))
        return 0;
    const int before = it->sizeHint().height();
    const QSize size = widget->sizeHint();
    if (size.height() <= 0 || size.height() == before)
        return 0;
    it->setSizeHint(QSize(qMax(1, it->sizeHint().width()), size.height()));
    widget->resize(widget->width(), size.height());
    return size.height() - before;
}

void CSessionView::measureGuessedInView()
{
    if ((m_guessed.isEmpty() && m_deferred.isEmpty()) || count() == 0)
        return;
    QScopedValueRollback<bool> measuring(m_measuring, true);
    QScrollBar* bar = verticalScrollBar();
    // A row smaller than its guess lets the next one into view: again until
    // a turn changes nothing (a turn that changes a size measured a row, so
    // the turns end).
    for (;;) {
        const bool atEnd = bar->value() == bar->maximum();
        const QRect area = viewport()->rect();
        // What the reader looks at stays put: the first row in view that
        // was in view before, or without one the viewport's top edge. The
        // rows measured above it (come in from the top) move the view by
        // what they change.
        int above = 0;
        int crossingTop = 0;
        bool anchored = false;
        bool changed = false;
        for (int r = firstRowInView(); r < count(); ++r) {
            QListWidgetItem* it = item(r);
            const QRect rect = visualItemRect(it);
            if (rect.top() > area.bottom())
                break;
            CSessionItem* widget = it->isHidden() ? nullptr : widgetOf(it);
            if (!widget || !m_guessed.contains(widget)) {
                anchored = anchored || m_placed.contains(widget);
                continue;
            }
            const int delta = measureGuessed(it, widget);
            changed = changed || delta != 0;
            if (!anchored)
                above += delta;
            if (rect.top() < area.top())
                crossingTop += delta;
        }
        if (!changed)
            return;
        executeDelayedItemsLayout();
        const int shift = anchored ? above : crossingTop;
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (shift != 0)
            bar->setValue(bar->value() + shift);
    }
}

void CSessionView::measureGuessedAtEnd()
{
    const int height = viewport()->height();
    int filled = 0;
    for (int r = count() - 1; r > 0 && filled < height && !(m_guessed.isEmpty() && m_deferred.isEmpty()); --r) {
        QListWidgetItem* it = item(r);
        if (CSessionItem* widget = it->isHidden() ? nullptr : widgetOf(it))
            measureGuessed(it, widget);
        if (!it->isHidden())
            filled += it->sizeHint().height();
    }
}

void CSessionView::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    updateEditorGeometries();
}

void CSessionView::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    if (m_bottomTip && m_bottomTip->isVisible())
        m_bottomTip->move(0, height() - m_bottomTip->height());
}

bool CSessionView::eventFilter(QObject* watched, QEvent* event)
{
    // The bottom tip takes the view's last lines, not the rows under it:
    // the last row (a line saying the group is gone) stays readable.
    if (watched == m_bottomTip && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool atEnd = isAtBottom();
        setViewportMargins(0, 0, 0, event->type() == QEvent::Show ? m_bottomTip->height() : 0);
        if (atEnd)
            scrollToBottom();
    }
    return QListWidget::eventFilter(watched, event);
}

void CSessionView::changeEvent(QEvent* event)
{
    // Back to the window (after a resume, say): the rows read as of today
    // before the next step of the day timer.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        checkDay();
    // Another style or font: what a row adds around its content is measured again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        m_bubbleChrome.clear();
        m_kindSizes.clear();
    }
    QListWidget::changeEvent(event);
}

void CSessionView::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    // Shown again (from the tray, another tab): perhaps on another day.
    checkDay();
}

QSize CSessionView::rowSizeOfKind(const QString& kind, const std::function<QSize()>& measure)
{
    auto it = m_kindSizes.find(kind);
    if (it == m_kindSizes.end())
        it = m_kindSizes.insert(kind, measure());
    return *it;
}

QSize CSessionView::bubbleRowSize(int direction, const QString& senderName, const QSize& content)
{
    const QString key = QString::number(direction) + QLatin1Char('/') + senderName;
    auto it = m_bubbleChrome.find(key);
    if (it == m_bubbleChrome.end()) {
        // Rows of this kind made once, around an empty content and around a
        // large one, under the view's style as the real rows are.
        const auto measure = [&](const QSize& inner) {
            CSessionRichItem row(direction, viewport());
            row.hide();
            row.setSenderName(senderName);
            auto* cell = new QWidget;
            cell->setFixedSize(inner);
            row.bubble()->setContentWidget(cell);
            row.ensurePolished();
            return row.sizeHint();
        };
        const QSize large(1000, 1000);
        const BubbleChrome chrome{measure(QSize(0, 0)), measure(large) - large};
        it = m_bubbleChrome.insert(key, chrome);
    }
    return it->smallest.expandedTo(content + it->around);
}

void CSessionView::onSliderValueChanged(int value)
{
    QScrollBar* bar = verticalScrollBar();
    // A later value was set (and seen) while this one was handed round.
    if (value != bar->value())
        return;
    m_lastValue = value;
    // A value the range forced (see onRangeChanged) is no move of the
    // person's: whether that left the view at its end is seen once the
    // list has its range again.
    if (value == m_clampMax && m_clampFrom > value) {
        m_clampMax = -1;
        checkEndSoon();
        return;
    }
    setAtEnd(value == bar->maximum());
}

void CSessionView::onRangeChanged(int, int max)
{
    // Being at the end is where the person left the view, not a position:
    // the range changes under a view whose size changes (its window laid
    // out while hidden squeezes it) or whose rows grow, and a view at its
    // end stays there through all of it. A page going in at the top keeps
    // its own place (keepReadRowsInPlace).
    QScrollBar* bar = verticalScrollBar();
    const int oldMax = m_max;
    m_max = max;
    if (bar->value() != m_lastValue) {
        // The value moved, and scrolling to it laid the list out before
        // this view heard of the move: the move says where the view is.
        m_lastValue = bar->value();
        setAtEnd(bar->value() >= oldMax);
    }
    if (m_atEnd && m_loadState != ViewLoading) {
        if (bar->value() != max)
            bar->setValue(max);
        return;
    }
    // The slider puts a value past the new end back to it right after this;
    // a layout may also pass through an empty range on its way.
    m_clampFrom = bar->value();
    m_clampMax = max;
    checkEndSoon();
}

void CSessionView::setAtEnd(bool atEnd)
{
    m_atEnd = atEnd;
    if (m_atEnd && m_newMsgTip && m_newMsgTip->isVisible()) {
        m_newMsgTip->close();
        m_newMsgTip->reset();
    }
}

void CSessionView::checkEndSoon()
{
    if (m_endCheckDue)
        return;
    m_endCheckDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_endCheckDue = false;
            m_clampMax = -1;
            if (m_loadState != ViewLoading)
                setAtEnd(verticalScrollBar()->value() == verticalScrollBar()->maximum());
        },
        Qt::QueuedConnection);
}

void CSessionView::armDayTimer()
{
    const QDateTime now = processClock().now().toLocalTime();
    m_day = now.date();
    const QDateTime midnight(m_day.addDays(1), QTime(0, 0), Qt::LocalTime);
    const qint64 left = now.msecsTo(midnight);
    // A timer counts time the machine is awake: one that spans a suspend
    // ends late by as long as it slept. Never waiting longer than a step,
    // the rows are at most a step late after a resume across midnight.
    m_dayTimer->start(static_cast<int>(qBound<qint64>(1, left, DayCheckStepMs)));
}

void CSessionView::onDayTimer()
{
    checkDay();
}

void CSessionView::checkDay()
{
    // A timer may end a little early, and the clock may have been set back:
    // the day changed only when the clock says so.
    if (processClock().now().toLocalTime().date() != m_day)
        refreshTimeRows();
    armDayTimer();
}

void CSessionView::refreshTimeRows()
{
    // Time rows are always made (never deferred): every one is in m_rows.
    for (CSessionItem* widget : qAsConst(m_rows)) {
        auto* heading = qobject_cast<CSessionTimeItem*>(widget);
        if (heading && heading->time() != 0)
            heading->setTime(heading->time());
    }
}

void CSessionView::showNewMsgTip(int count)
{
    if (!m_newMsgTip) {
        m_newMsgTip = new CSessionNewMsgTip(this);
        connect(m_newMsgTip, &CSessionNewMsgTip::clicked, this, &CSessionView::forceToEnd);
    }
    m_newMsgTip->addCount(count);
    m_newMsgTip->show();
    m_newMsgTip->raise();
    m_newMsgTip->placeAtCorner();
}

void CSessionView::showBottomTip(const QString& text, int milliseconds)
{
    if (text.isEmpty())
        return;
    if (!m_bottomTip) {
        m_bottomTip = new CSessionOperTip(this);
        m_bottomTip->installEventFilter(this);
    }
    m_bottomTip->setText(text);
    m_bottomTip->setFixedWidth(width());
    showWidgetFor(m_bottomTip, milliseconds, QPoint(0, height() - m_bottomTip->height()));
    m_bottomTip->raise();
}

void CSessionView::showTopTip(const QString& text, int milliseconds)
{
    if (!m_topTip)
        m_topTip = new CSessionOperTip(this);
    m_topTip->setText(text);
    m_topTip->setFixedWidth(width());
    showWidgetFor(m_topTip, milliseconds, QPoint());
    m_topTip->raise();
}

void CSessionView::forceToEndSoon()
{
    if (m_endDue)
        return;
    m_endDue = true;
    const auto goToEnd = [this] {
        if (m_endDue)
            forceToEnd();
    };
    const qint64 since = m_sinceEnd.isValid() ? m_sinceEnd.elapsed() : m_endIntervalMs;
    if (since >= m_endIntervalMs)
        QMetaObject::invokeMethod(this, goToEnd, Qt::QueuedConnection);
    else
        QTimer::singleShot(static_cast<int>(m_endIntervalMs - since), this, goToEnd);
}

void CSessionView::doItemsLayout()
{
    if (m_endDue) {
        m_layoutHeld = true;
        return;
    }
    m_layoutHeld = false;
    QListWidget::doItemsLayout();
}

void CSessionView::forceToEnd()
{
    m_endDue = false;
    m_sinceEnd.start();
    // Laying the list out places rows where the view still is: those would
    // make their parts and show only to scroll away.
    m_goingToEnd = true;
    if (m_layoutHeld)
        doItemsLayout();
    // The rows that will be in view know their sizes first, so the end
    // scrolled to is theirs.
    measureGuessedAtEnd();
    setCurrentRow(count() - 1);
    // The list lays out a row that grew (a picture that loaded) only later:
    // scrollToBottom lays out what is pending first, so the end is the new
    // one, not the end before the row grew.
    scrollToBottom();
    m_goingToEnd = false;
    // Placed once, at the end (the scroll may not have moved).
    updateEditorGeometries();
}

void CSessionView::forceToTop()
{
    setCurrentRow(0);
}
