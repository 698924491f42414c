// The common list: reserved rows, click separation, drag-out, look-ups and
// the lazy placing of row widgets.
#include "KitTestEnvironment.h"

#include "foundation/PinyinMatch.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/SimpleHeadItem.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Makes a row without a parent, to be handed to a list. The default height of 30 is counted on by
// tests that work out how many rows fit or where the rows end.
CCommonListItem* makeRow(const QString& id, int height = 30)
{
    auto* row = new CCommonListItem;
    row->setId(id);
    row->setItemHeight(height);
    return row;
}

// Reads ids by row number, hidden rows included, so it shows the list's order and not what a
// filter leaves in view.
QStringList order(const CCommonList& list)
{
    QStringList ids;
    for (int i = 0; i < list.count(); ++i) {
        ids << list.item(i)->id();
    }
    return ids;
}

// With no parent the caller owns the list, which is why the tests wrap it in a unique_ptr; with a
// parent it must not be deleted by hand.
CCommonList* listOf(const QStringList& ids, QWidget* parent = nullptr)
{
    auto* list = new CCommonList(parent);
    for (const QString& id : ids) {
        list->addItem(makeRow(id));
    }
    return list;
}

// Sends a mouse event to the list's viewport, where the view handles it.
void mouse(CCommonList& list, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The event carries the position both in the viewport and on the screen. sendEvent delivers it
    // before returning, so the list's reaction can be checked on the next line without running the
    // event loop.
    QMouseEvent event(type, pos, list.viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
}

} // namespace

TEST(CommonList, InsertPositionsCountAfterTheReservedRows)
{
    std::unique_ptr<CCommonList> list(listOf({"a", "b", "c", "d", "e", "f"}));
    // Four rows at the top count as reserved. Adding with false goes right after them, at row 4;
    // adding with true goes behind the 7 rows there are by then, at row 7.
    list->setReserveIndex(4);
    list->addItem(makeRow("front"), false);
    EXPECT_EQ(list->row(list->itemById("front")), 4);
    list->addItem(makeRow("end"), true);
    EXPECT_EQ(list->row(list->itemById("end")), 7) << "the end of a list of 7 rows";
    list->setReserveIndex(-1);
    EXPECT_EQ(list->reserveIndex(), 4) << "negative values are ignored";
}

TEST(CommonList, PinAndReleaseKeepTheReservedBlockOrdered)
{
    std::unique_ptr<CCommonList> list(listOf({"a", "b", "c", "d"}));
    // A newly pinned row goes to the very top and the block grows by one. Pinning c and then d
    // therefore gives d, c, with a reserve index of 2.
    list->setItemReserved(list->itemById("c"), true);
    EXPECT_EQ(order(*list), QStringList({"c", "a", "b", "d"}));
    EXPECT_EQ(list->reserveIndex(), 1);
    list->setItemReserved(list->itemById("d"), true);
    EXPECT_EQ(order(*list), QStringList({"d", "c", "a", "b"}));
    EXPECT_EQ(list->reserveIndex(), 2);
    // Releasing lowers the reserve index to 1 and puts the row at that position. c already stands
    // at row 1, so the order stays while its flag changes.
    list->setItemReserved(list->itemById("c"), false);
    EXPECT_EQ(order(*list), QStringList({"d", "c", "a", "b"})) << "released to the first row after the pinned";
    EXPECT_EQ(list->reserveIndex(), 1);
    EXPECT_FALSE(list->itemById("c")->isReserve());

    // Removing a pinned row takes its place in the block with it.
    list->removeItem(list->itemById("d"));
    EXPECT_EQ(list->reserveIndex(), 0);
    // With the block back at 0, a row added in front has nothing to stay behind and lands at row
    // 0.
    list->addItem(makeRow("new"), false);
    EXPECT_EQ(order(*list), QStringList({"new", "c", "a", "b"}));
}

TEST(CommonList, ReleaseAtZeroStaysZeroAndMovesToTheTop)
{
    std::unique_ptr<CCommonList> list(listOf({"a", "b"}));
    CCommonListItem* b = list->itemById("b");
    // Sets the flag on the row alone, without the list, so the row says it is reserved while the
    // reserve index is still 0. Releasing it must not take the index below zero.
    b->setReserve(true);
    list->setItemReserved(b, false);
    EXPECT_EQ(list->reserveIndex(), 0);
    EXPECT_EQ(order(*list), QStringList({"b", "a"}));
}

TEST(CommonList, MoveKeepsTheCurrentRowAndSendsNoCountSignal)
{
    std::unique_ptr<CCommonList> list(listOf({"a", "b", "c"}));
    list->setCurrentItem(list->itemById("c"));
    QSignalSpy counts(list.get(), &CCommonList::sigItemCountChanged);
    // Returns the row the item came from, here 2. Internally a move may take a row out and put it
    // back, but from outside the count never changes, so no count signal may be seen.
    EXPECT_EQ(list->moveItem(list->itemById("c"), 0), 2);
    EXPECT_EQ(order(*list), QStringList({"c", "a", "b"}));
    EXPECT_EQ(list->currentItem()->id(), "c");
    EXPECT_EQ(counts.count(), 0);
    // A null row is answered with -1, the same value the look-ups give for a row that is not in
    // the list.
    EXPECT_EQ(list->moveItem(nullptr, 0), -1);
}

TEST(CommonList, ClearOfAnEmptyListStillReportsZero)
{
    CCommonList list;
    QSignalSpy counts(&list, &CCommonList::sigItemCountChanged);
    list.clear();
    // An assert and not an expect, because the next line reads the first recorded signal and needs
    // it to exist.
    ASSERT_EQ(counts.count(), 1);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 0);
}

TEST(CommonList, LookUpsAnswerNullForStrangers)
{
    // The id "a" is there twice on purpose: ids need not be unique, and items(id) has to return
    // both rows.
    std::unique_ptr<CCommonList> list(listOf({"a", "a", "b"}));
    // Lives on the stack and is never added, so the list must neither find it nor take it over.
    CCommonListItem stranger;
    EXPECT_EQ(list->row(&stranger), -1);
    EXPECT_EQ(list->removeItem(&stranger), -1);
    EXPECT_EQ(list->removeItemById(QString()), -1);
    EXPECT_EQ(list->itemById(QString()), nullptr);
    EXPECT_EQ(list->items("a").size(), 2);
    EXPECT_EQ(list->items().size(), 3);
    int visited = 0;
    // Starts the walk from the front; each nextItem then puts the next row in the pointer and
    // returns false after the last one.
    list->beginItems();
    CCommonListItem* row = nullptr;
    while (list->nextItem(row)) {
        ++visited;
    }
    EXPECT_EQ(visited, 3);
}

TEST(CommonList, SelectionSkipsHeadingRows)
{
    std::unique_ptr<CCommonList> list(listOf({"h1", "a", "h2", "b"}));
    // Rows without flags act as headings here: stepping through the list has to pass over them in
    // both directions.
    list->itemById("h1")->setItemFlags(0);
    list->itemById("h2")->setItemFlags(0);
    // Flags are given to the row when it is inserted; re-read them here.
    list->selectNextItem();
    EXPECT_EQ(list->currentItem()->id(), "a");
    list->selectNextItem();
    EXPECT_EQ(list->currentItem()->id(), "b");
    list->selectNextItem();
    EXPECT_EQ(list->currentItem()->id(), "b") << "the end of the list";
    // From b the step up passes h2 and lands on a. The next step finds only h1 above, so a has to
    // stay current and the selection must not be lost.
    list->selectPreviousItem();
    EXPECT_EQ(list->currentItem()->id(), "a");
    list->selectPreviousItem();
    EXPECT_EQ(list->currentItem()->id(), "a") << "only headings above";
}

namespace {

// Writes all click signals into one log, so their order counts. A single click leaves four entries
// (one with the row's id, then three times "c") and a double click three (one with the id, then
// "d" twice). The lambdas capture this, so the list must not emit after the recorder is gone.
struct ClickRecorder
{
    explicit ClickRecorder(CCommonList* list)
    {
        QObject::connect(list, qOverload<CCommonListItem*>(&CCommonList::itemClicked),
                         [this](CCommonListItem* item) { log << "click:" + item->id(); });
        QObject::connect(list, qOverload<const QString&>(&CCommonList::itemClicked), [this](const QString&) { log << "c"; });
        QObject::connect(list, qOverload<const QString&, const QVariant&>(&CCommonList::itemClicked),
                         [this](const QString&, const QVariant&) { log << "c"; });
        QObject::connect(list, qOverload<const QString&, bool>(&CCommonList::itemClicked),
                         [this](const QString&, bool) { log << "c"; });
        QObject::connect(list, qOverload<CCommonListItem*>(&CCommonList::itemDoubleClicked),
                         [this](CCommonListItem* item) { log << "double:" + item->id(); });
        QObject::connect(list, qOverload<const QString&>(&CCommonList::itemDoubleClicked),
                         [this](const QString&) { log << "d"; });
        QObject::connect(list, qOverload<const QString&, const QVariant&>(&CCommonList::itemDoubleClicked),
                         [this](const QString&, const QVariant&) { log << "d"; });
    }
    QStringList log;
};

} // namespace

TEST(CommonList, ClickSignalsWithoutSeparation)
{
    std::unique_ptr<CCommonList> list(listOf({"a", "heading"}));
    list->itemById("heading")->setItemFlags(0);
    ClickRecorder rec(list.get());
    QListWidgetItem* a = list->itemById("a")->listItem();
    // The item view reports a double click as click, double click, click.
    list->onItemClicked(a);
    // Without separation nothing is held back: the three calls give 4, 3 and 4 entries, 11 in all,
    // with the double click between two complete single clicks.
    list->onItemDoubleClicked(a);
    list->onItemClicked(a);
    EXPECT_EQ(rec.log, QStringList({"click:a", "c", "c", "c", "double:a", "d", "d", "click:a", "c", "c", "c"}));

    rec.log.clear();
    QListWidgetItem* heading = list->itemById("heading")->listItem();
    list->onItemClicked(heading);
    list->onItemDoubleClicked(heading);
    EXPECT_TRUE(rec.log.isEmpty()) << "a heading reports nothing";
    // Goes past onItemClicked, where a heading is stopped, and so has to produce the four entries
    // of a single click.
    list->emitSingleClicked(list->itemById("heading"));
    EXPECT_EQ(rec.log.size(), 4) << "a row's own report does not look at its flags";
}

TEST(CommonList, ClickSeparationHoldsBackTheSingleClick)
{
    std::unique_ptr<CCommonList> list(listOf({"a", "b"}));
    // From here on a single click is kept waiting until it is clear that no double click follows.
    list->setCheckDoubleClick(true);
    ClickRecorder rec(list.get());
    QListWidgetItem* a = list->itemById("a")->listItem();
    QListWidgetItem* b = list->itemById("b")->listItem();

    list->onItemClicked(a);
    list->onItemDoubleClicked(a);
    list->onItemClicked(a);
    // Waiting out the pending click is what proves the point: a single click that was still to be
    // reported would show up only now. The 10000 milliseconds are an upper limit; the wait ends as
    // soon as nothing is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isClickPending(); }, 10000));
    EXPECT_EQ(rec.log, QStringList({"double:a", "d", "d"})) << "a double click gives only the double-click signals";

    rec.log.clear();
    list->onItemClicked(a);
    // Comes while the click on a is still waiting. The pending click keeps its row, so a is
    // reported later and b is not reported at all.
    list->onItemClicked(b);
    EXPECT_TRUE(rec.log.isEmpty());
    EXPECT_TRUE(list->isClickPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isClickPending(); }, 10000));
    EXPECT_EQ(rec.log, QStringList({"click:a", "c", "c", "c"})) << "the second row within the wait is dropped";
}

namespace {

// Supplies the widget that is dragged: a fresh row carrying the id of the pressed row, or an empty
// id when no row is pressed.
class CDragList : public CCommonList
{
public:
    QWidget* createDragItem() override
    {
        auto* copy = new CCommonListItem;
        copy->setId(pressedItem() ? pressedItem()->id() : QString());
        return copy;
    }
};

TEST(CommonList, AnEmptyListSaysSoUntilItHasARow)
{
    CCommonList list;
    list.resize(240, 200);
    // A plain white background makes the pixel check below reliable, since anything dark in the
    // band can then only be something drawn on top of it.
    list.setStyleSheet(QStringLiteral("QListWidget{background:#ffffff;border:none;}"));
    list.show();
    // Whether anything but the background is drawn in the band of the text.
    const auto drawsText = [&] {
        // Lets pending layout and paint work finish before the picture is taken, so the lambda
        // sees the state after the latest change.
        QApplication::processEvents();
        const QImage image = list.viewport()->grab().toImage();
        for (int y = 28; y < 52; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 200)
                    return true;
        return false;
    };
    EXPECT_FALSE(drawsText()) << "no text set: nothing drawn";
    list.setEmptyText(QStringLiteral("暂无好友请求"));
    EXPECT_TRUE(drawsText());
    // The row is 20 high and covers y from 0 to 19, above the band of 28 to 51 that is searched.
    // Any dark pixel found there would still be the empty text.
    list.addItem(makeRow(QStringLiteral("a"), 20));
    EXPECT_FALSE(drawsText()) << "a list with a row does not say it is empty";
}

} // namespace

TEST(CommonList, DragStartsPastTenPixelsAndDropsPastOneFifty)
{
    struct Case
    {
        int moveBy;
        int releaseBy;
        bool dragging;
        bool dropped;
    };
    // Both distances count from the press. Moving by 10 starts nothing and 11 starts a drag;
    // letting go at 150 drops nothing and 151 does. In the last case the pointer goes out to 200
    // and comes back to 151, so the place of release decides and not the farthest point reached.
    const Case cases[] = {{10, 10, false, false}, {11, 150, true, false}, {11, 151, true, true}, {200, 151, true, true}};
    for (const Case& c : cases) {
        // A new list for each case, so no press, drag or current row carries over.
        CDragList list;
        list.resize(300, 200);
        list.setDragEnabled(true);
        list.addItem(makeRow("a", 40));
        list.show();
        QApplication::processEvents();
        QSignalSpy drops(&list, &CCommonList::dropItem);
        const QPoint start(20, 10);
        mouse(list, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // A move has no button of its own, so the changed button is NoButton, while the left one
        // is still listed as held down. That is what marks it as a drag.
        mouse(list, QEvent::MouseMove, start + QPoint(c.moveBy, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(list.dragWidget() != nullptr, c.dragging) << c.moveBy;
        mouse(list, QEvent::MouseButtonRelease, start + QPoint(c.releaseBy, 0), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(drops.count(), c.dropped ? 1 : 0) << c.releaseBy;
        if (c.dropped) {
            EXPECT_EQ(drops.at(0).at(0).toString(), "a");
            // A drop leaves the list without a current row.
            EXPECT_EQ(list.currentRow(), -1);
        }
        // Checked in every case: after the release no drag widget may be left, whether the row was
        // dropped or not.
        EXPECT_EQ(list.dragWidget(), nullptr);
    }
}

TEST(CommonList, OnlyRowsInViewGetTheirWidgets)
{
    QWidget top;
    top.resize(300, 300);
    auto* list = new CCommonList(&top);
    list->resize(300, 300);
    // Guarded pointers turn null when a row is deleted, so the end of the test can look at rows
    // that may no longer exist.
    QList<QPointer<CCommonListItem>> rows;
    for (int i = 0; i < 1000; ++i) {
        auto* row = makeRow(QString::number(i), 30);
        rows << row;
        list->addItem(row);
    }
    top.show();
    QApplication::processEvents();
    // Ten rows of 30 fill the height of 300, and one more on each side makes about 12. The limits
    // leave some room around that, yet fail if many of the 1000 rows get placed.
    EXPECT_GT(list->placedRowCount(), 5);
    EXPECT_LT(list->placedRowCount(), 15) << "the rows in view and one more on each side";
    EXPECT_FALSE(rows.last()->isContentBuilt());
    EXPECT_EQ(list->itemById("999"), rows.last().data()) << "an unplaced row is still found";

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // The scroll only changes the position; the rows that come into view are checked after the
    // pending events have run.
    QApplication::processEvents();
    EXPECT_TRUE(list->isRowPlaced(rows.last()->listItem()));
    EXPECT_TRUE(rows.last()->isContentBuilt());
    EXPECT_TRUE(rows.last()->isVisible());
    // Placed rows sit on their rows, the ones placed by the scroll as well,
    // and follow the list's width.
    for (const int width : {300, 220, 280}) {
        list->resize(width, 300);
        QApplication::processEvents();
        for (const auto& row : rows) {
            const QRect rect = list->visualItemRect(row->listItem());
            // Only rows that are both placed and at least partly in view are compared. Rows placed
            // earlier and since scrolled away are left out.
            if (list->isRowPlaced(row->listItem()) && rect.intersects(list->viewport()->rect())) {
                EXPECT_EQ(row->geometry(), rect) << row->id().toStdString() << " at width " << width;
            }
        }
    }

    // Hidden rows do not get widgets; removed unplaced rows are deleted.
    list->removeItem(rows.at(500));
    list->clear();
    // Rows may be deleted through deleteLater, so those deletions are carried out before checking.
    // All 1000 pointers must then be null, including the row removed alone and those that never
    // got a widget.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& row : rows) {
        EXPECT_TRUE(row.isNull());
    }
}

TEST(CommonList, MovingAPlacedRowKeepsItsWidget)
{
    QWidget top;
    top.resize(300, 200);
    auto* list = new CCommonList(&top);
    list->resize(300, 200);
    for (int i = 0; i < 5; ++i) {
        list->addItem(makeRow(QString::number(i), 30));
    }
    top.show();
    QApplication::processEvents();
    // Guarded, because a widget deleted by the move would otherwise leave a dangling pointer for
    // the checks below.
    QPointer<CCommonListItem> row = list->itemById("3");
    ASSERT_TRUE(list->isRowPlaced(row->listItem()));
    list->setItemReserved(row, true);
    // When a list widget loses a row, it can schedule that row's widget for deletion. Running
    // deferred deletes here makes such a loss show at once.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_FALSE(row.isNull()) << "the widget survives its row's move";
    EXPECT_EQ(list->row(row), 0);
    EXPECT_EQ(list->itemWidget(row->listItem()), row.data());
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(list->count(), 5) << "no temporary row is left";
}

TEST(CommonList, ItemsAndIterationFollowTheShownOrder)
{
    QStringList ids;
    for (int i = 0; i < 40; ++i) {
        ids << QString::number(i);
    }
    std::unique_ptr<CCommonList> list(listOf(ids));
    // Makes the shown order differ from the order in which rows were added: 17, 0, 1, new, 2 and
    // so on. Either way of walking the list would fail here if it followed the order of adding.
    list->moveItemToTop(list->itemById("17"));
    list->insertItem(3, makeRow("new"));
    const QStringList shown = order(*list);

    QStringList fromItems;
    for (CCommonListItem* row : list->items()) {
        fromItems << row->id();
    }
    EXPECT_EQ(fromItems, shown);

    QStringList visited;
    list->beginItems();
    CCommonListItem* row = nullptr;
    while (list->nextItem(row)) {
        visited << row->id();
    }
    EXPECT_EQ(visited, shown);
}

TEST(CommonList, RowsCarryTheirTextForAssistiveToolsAndTypingButTheListDrawsNone)
{
    QWidget top;
    top.resize(300, 200);
    auto* list = new CCommonList(&top);
    list->resize(300, 200);
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("bob"), QStringLiteral("alice"),
                               QStringLiteral("李四")};
    for (const QString& name : names) {
        CCommonListItem* row = makeRow(name);
        row->setText(name);
        list->addItem(row);
    }
    // Text set after the row was added, and changed later, follows too.
    CCommonListItem* late = makeRow("late");
    list->addItem(late);
    late->setText(QStringLiteral("carol"));
    top.show();
    QApplication::processEvents();

    struct Case
    {
        QString id;
        QString text;
    };
    const Case cases[] = {{QStringLiteral("张三"), QStringLiteral("张三")},
                          {QStringLiteral("alice"), QStringLiteral("alice")},
                          {QStringLiteral("late"), QStringLiteral("carol")}};
    for (const Case& c : cases) {
        QListWidgetItem* row = list->itemById(c.id)->listItem();
        EXPECT_EQ(row->text(), c.text) << c.id.toStdString();
        // The cast reaches QListWidget's own row(), which takes the list item and not the row
        // widget. The text is then read through the model, the way views and assistive tools get
        // it.
        const QModelIndex index = list->model()->index(static_cast<QListWidget*>(list)->row(row), 0);
        EXPECT_EQ(list->model()->data(index, Qt::DisplayRole).toString(), c.text);
    }

    // Typing a row's first letters makes it current.
    list->setFocus();
    // "ca" has to find the row whose id is "late", since its text is "carol". This shows that
    // typing searches the text and not the id.
    for (const auto& [typed, id] : {std::pair<const char*, const char*>{"al", "alice"}, {"ca", "late"}}) {
        list->keyboardSearch(QString()); // a new search
        list->keyboardSearch(QString::fromLatin1(typed));
        ASSERT_NE(list->currentItem(), nullptr) << typed;
        EXPECT_EQ(list->currentItem()->id(), QString::fromLatin1(id)) << typed;
    }

    // The list paints no text of its own under the row widgets: a row whose
    // widget draws nothing shows an empty row.
    list->setCurrentItem(nullptr);
    const QImage shown = list->viewport()->grab().toImage();
    // The bottom right corner is a sure sample of the background: five rows of 30 end at 150, well
    // above the bottom of the 200 high list.
    const QRgb background = shown.pixel(shown.width() - 1, shown.height() - 1);
    // Covers the first four rows, 120 pixels high. Any text drawn by the list itself would differ
    // from the background somewhere in there.
    for (int y = 0; y < 4 * 30; ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            ASSERT_EQ(shown.pixel(x, y), background) << "at " << x << "," << y;
        }
    }
}

// Typed key by key, the rows keep their pinyin: a row whose name changes
// meanwhile is matched by its new name, not the kept one.
TEST(CommonList, SearchKeyFilterFollowsRenamedRows)
{
    CCommonList list;
    const QStringList names = {"张三", "李四", "Wang Wei"};
    for (int i = 0; i < names.size(); ++i) {
        auto* row = new CSimpleHeadItem;
        row->setId(QString::number(i));
        row->setText(names.at(i));
        list.addItem(row);
    }
    // Applies the key and then collects the ids of rows whose list item is not hidden, so each
    // check tests one more key on the same list.
    const auto shown = [&list](const QString& typed) {
        list.filterBySearchKey(typed);
        QStringList ids;
        for (CCommonListItem* row : list.items()) {
            if (!list.findListItem(row)->isHidden())
                ids << row->id();
        }
        return ids;
    };
    EXPECT_EQ(shown("zs"), QStringList({"0"}));
    // The full spelling matches without a space and regardless of capitals, just as the initials
    // "zs" did.
    EXPECT_EQ(shown("ZhangSan"), QStringList({"0"}));
    EXPECT_EQ(shown("wang w"), QStringList({"2"}));
    // The new name reads zhousi. Row 1 must now answer to "zs" and no longer to "lisi", the
    // spelling of its old name, which has already been searched once and may be kept.
    list.itemById("1")->setText(QStringLiteral("周四"));
    EXPECT_EQ(shown("zs"), QStringList({"0", "1"}));
    EXPECT_EQ(shown("lisi"), QStringList());
    EXPECT_EQ(shown(""), QStringList({"0", "1", "2"}));
}

namespace {

// The ids of the rows the view shows, in list order, as the view itself
// answers (not the list's kept state).
QStringList shownIds(const CCommonList& list)
{
    QStringList ids;
    for (int i = 0; i < list.count(); ++i) {
        if (!list.isRowHidden(i))
            ids << list.item(i)->id();
    }
    return ids;
}

// Each row's id is its position in the names, so the expected results can be written as row
// numbers. Without a parent the caller owns the list.
CCommonList* namedList(const QStringList& names, QWidget* parent = nullptr)
{
    auto* list = new CCommonList(parent);
    for (int i = 0; i < names.size(); ++i) {
        auto* row = new CSimpleHeadItem;
        row->setId(QString::number(i));
        row->setText(names.at(i));
        list->addItem(row);
    }
    return list;
}

} // namespace

// Keys typed one after another as a person types, narrowing, widening,
// taken back and cleared: each key shows exactly the rows the program's
// name rule finds, whatever the keys before it left.
TEST(CommonList, SearchKeyFilterKeyByKey)
{
    const QStringList names = {QStringLiteral("王伟"), QStringLiteral("张伟"), QStringLiteral("王芳"),
                               QStringLiteral("汪薇"), QStringLiteral("Wang Wei"), QStringLiteral("李四"),
                               QStringLiteral("周文武"), QStringLiteral("wei")};
    // One list serves all the keys below, so whatever a key leaves hidden is the starting point of
    // the next one.
    std::unique_ptr<CCommonList> list(namedList(names));
    struct Case
    {
        const char* typed;
        QStringList shown;
    };
    // Matches may start at a later syllable: "w" finds zhangwei and zhouwenwu, and "ww" finds the
    // zww of row 6. A Latin name is spelled out as it stands, so row 4 answers to "wang w" but not
    // to "ww". Chinese characters are matched directly: 王 leaves out 汪, although both are read
    // wang.
    const Case cases[] = {
        {"w", {"0", "1", "2", "3", "4", "6", "7"}},
        {"wa", {"0", "2", "3", "4"}},
        {"wang", {"0", "2", "3", "4"}},
        {"wang ", {"0", "2", "3", "4"}},
        {"wang w", {"0", "3", "4"}},
        {"wangwei", {"0", "3", "4"}},
        {"wang wei", {"0", "3", "4"}},
        {"wangwe", {"0", "3", "4"}},
        {"wang", {"0", "2", "3", "4"}},
        {"", {"0", "1", "2", "3", "4", "5", "6", "7"}},
        {"ww", {"0", "3", "6"}}, // a Latin name's initials are its letters
        {"w", {"0", "1", "2", "3", "4", "6", "7"}},
        {"WW", {"0", "3", "6"}},
        {"zww", {"6"}},
        {"wei", {"0", "1", "3", "4", "7"}},
        {"王", {"0", "2"}},
        {"王伟", {"0"}},
        {"伟", {"0", "1"}},
        {"x", {}},
        {"", {"0", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        list->filterBySearchKey(typed);
        EXPECT_EQ(shownIds(*list), c.shown) << "after \"" << c.typed << "\"";
        for (int i = 0; i < names.size(); ++i) {
            // The same rows are also compared with matchesSearchKey one by one, so the table above
            // and the list must both agree with the name rule.
            EXPECT_EQ(!list->isRowHidden(i), matchesSearchKey(names.at(i), typed))
                << names.at(i).toStdString() << " after \"" << c.typed << "\"";
        }
    }
}

// Between keys the list keeps which rows it hid; whatever changes the rows
// meanwhile is seen by the next key, even one that narrows the last.
TEST(CommonList, SearchKeyFilterSeesChangesBetweenKeys)
{
    struct Case
    {
        const char* what;
        std::function<void(CCommonList&)> change;
        QStringList shown; // after "z", the change, then "zh"
    };
    // Returns the change as a function to be run later. It captures by value, so the two pointers
    // are copied; they point to string literals, which outlive the call.
    const auto renamed = [](const char* id, const char* name) {
        return [=](CCommonList& list) { list.itemById(id)->setText(QString::fromUtf8(name)); };
    };
    // Makes its row only when the change runs, since the list to put it into does not exist before
    // then.
    const auto added = [](int position, const char* id, const char* name) {
        return [=](CCommonList& list) {
            auto* row = new CSimpleHeadItem;
            row->setId(id);
            row->setText(QString::fromUtf8(name));
            list.insertItem(position, row);
        };
    };
    // 张三 zhangsan, 李四 lisi, 赵六 zhaoliu, 周七 zhouqi, 钱八 qianba.
    const Case cases[] = {
        {"nothing", [](CCommonList&) {}, {"0", "2", "3"}},
        {"a hidden row renamed to match", renamed("1", "郑四"), {"0", "1", "2", "3"}},
        {"a kept row renamed not to match", renamed("2", "孙六"), {"0", "3"}},
        {"a row added at the top", added(0, "new", "李五"), {"0", "2", "3"}},
        {"a matching row added in the middle", added(2, "new", "张五"), {"0", "new", "2", "3"}},
        {"a kept row removed", [](CCommonList& list) { list.removeItemById("0"); }, {"2", "3"}},
        {"a hidden row removed", [](CCommonList& list) { list.removeItemById("1"); }, {"0", "2", "3"}},
        {"a row moved to the top", [](CCommonList& list) { list.moveItem(list.itemById("4"), 0); },
         {"0", "2", "3"}},
        {"a kept row hidden by hand", [](CCommonList& list) { list.setItemHiddenById("2", true); },
         {"0", "2", "3"}},
        {"every row cleared and new ones added",
         [](CCommonList& list) {
             // The first key had hidden two of the five old rows. After the clear, none of that
             // may be applied to the single new row, which is read zhongjiu and matches "zh".
             list.clear();
             auto* row = new CSimpleHeadItem;
             row->setId("9");
             row->setText(QStringLiteral("钟九"));
             list.addItem(row);
         },
         {"9"}},
    };
    for (const Case& c : cases) {
        // Every case starts from the same five names in a list of its own, so one change cannot
        // affect the next.
        std::unique_ptr<CCommonList> list(namedList({QStringLiteral("张三"), QStringLiteral("李四"),
                                                     QStringLiteral("赵六"), QStringLiteral("周七"),
                                                     QStringLiteral("钱八")}));
        list->filterBySearchKey(QStringLiteral("z"));
        // Fixes the starting point: "z" keeps zhangsan, zhaoliu and zhouqi and hides rows 1 and 4.
        // If this failed, the results after the change would mean nothing.
        ASSERT_EQ(shownIds(*list), QStringList({"0", "2", "3"}));
        c.change(*list);
        // "zh" only lengthens "z", so looking again at just the rows still shown would seem
        // enough. It is not: row 1, hidden by "z" and then renamed to zhengsi, has to come back,
        // and so does row 2 after it was hidden by hand.
        list->filterBySearchKey(QStringLiteral("zh"));
        EXPECT_EQ(shownIds(*list), c.shown) << c.what;
        // The rows it kept are exactly the rows the name rule finds.
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(!list->isRowHidden(i), matchesSearchKey(list->item(i)->text(), QStringLiteral("zh")))
                << c.what << ": " << list->item(i)->text().toStdString();
        }
    }
}

// A key that leaves a few rows far apart in a long list: the rows it keeps
// are drawn in view with their widgets, in order, and a click on one picks
// it, as on an unfiltered list.
TEST(CommonList, RowsAKeyKeepsAreShownInView)
{
    QWidget top;
    top.resize(300, 300);
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        // Row 7 and every 400th after it get the matching name: 7, 407, 807, 1207 and 1607. All
        // but the first lie far below the view until a filter brings them together.
        names << (i % 400 == 7 ? QStringLiteral("王伟%1").arg(i) : QStringLiteral("李四%1").arg(i));
    }
    CCommonList* list = namedList(names, &top);
    list->resize(300, 300);
    top.show();
    QApplication::processEvents();
    // The keys narrow, add a space and then switch to initials, but each finds the same five rows,
    // so placing has to hold up through repeated filtering.
    for (const char* typed : {"w", "wa", "wangwei", "wang wei", "ww"}) {
        list->filterBySearchKey(QString::fromLatin1(typed));
        // Lets the list lay out its rows again and place their widgets before their positions are
        // read.
        QApplication::processEvents();
        const QStringList expected = {"7", "407", "807", "1207", "1607"};
        ASSERT_EQ(shownIds(*list), expected) << typed;
        // Starts below zero so a first row at y = 0 passes. Each later row must then lie lower
        // than the one before, which also rules out rows stacked on one spot.
        int lastTop = -1;
        for (const QString& id : expected) {
            CCommonListItem* row = list->itemById(id);
            EXPECT_TRUE(list->isRowPlaced(row->listItem())) << typed << " " << id.toStdString();
            EXPECT_TRUE(row->isVisible()) << typed << " " << id.toStdString();
            EXPECT_GT(row->geometry().top(), lastTop) << typed << " " << id.toStdString();
            lastTop = row->geometry().top();
        }
    }
    CCommonListItem* third = list->itemById("807");
    // The centre of the row widget serves as a position in the viewport, since placed rows are
    // laid out in its coordinates. Press and release are sent at the same point to make up a
    // click.
    mouse(*list, QEvent::MouseButtonPress, third->geometry().center(), Qt::LeftButton, Qt::LeftButton);
    mouse(*list, QEvent::MouseButtonRelease, third->geometry().center(), Qt::LeftButton, Qt::NoButton);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->id(), "807");
}

// A list goes as a window closes: inside a parent, on its own, with a kept
// filter or none. Its model is deleted after the list's own destructor and
// resets itself on the way; nothing of the list may answer that reset (the
// sanitizer build's UndefinedBehaviorSanitizer reports a call into a list
// that is already half gone).
TEST(CommonList, AListGoesWithoutAnsweringItsModelsLastReset)
{
    for (const bool filtered : {false, true}) {
        for (const bool inParent : {false, true}) {
            // Serves as the context of the connection below in place of the list, which is going
            // away. It is declared first, so it outlives both the list and the parent.
            QObject watcher;
            auto parent = std::make_unique<QWidget>();
            // Decides who deletes the list: the parent if it has one, otherwise the delete below.
            // Deleting it by hand and through the parent would free it twice.
            CCommonList* list = listOf({QStringLiteral("a"), QStringLiteral("b")}, inParent ? parent.get() : nullptr);
            if (filtered) {
                // Leaves the list with a kept filter, so that its destruction is tried with that
                // state as well as without.
                list->filterBySearchKey(QStringLiteral("a"));
            }
            // The model goes with the list, so it is held by a guarded pointer, which can
            // afterwards show that it was really deleted.
            QPointer<QAbstractItemModel> rows = list->model();
            bool resetSeen = false;
            QObject::connect(rows.data(), &QAbstractItemModel::modelReset, &watcher, [&] { resetSeen = true; });
            if (inParent) {
                parent.reset();
            } else {
                delete list;
            }
            // The reset the list must not answer did come.
            EXPECT_TRUE(rows.isNull());
            // Without this the test could pass for nothing: had no reset come, there would have
            // been nothing for the list to answer.
            EXPECT_TRUE(resetSeen) << "filtered " << filtered << ", in a parent " << inParent;
        }
    }
}
