// The common tree: where rows land, which rows show as groups open and
// close, removal, paths and indents.
#include "KitTestEnvironment.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LabelItem.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Builds rows whose id is also their text for groups, hands them to the tree and reads the ids
// back in view order, so a test can compare whole layouts as string lists. The add results are not
// looked at, so a parent passed in must already be a group row of this tree.
struct Tree
{
    CCommonListItem* group(const QString& id, CCommonListItem* parent = nullptr)
    {
        auto* row = new CLabelItem;
        row->setId(id);
        row->setText(id);
        tree.addGroupItem(row, parent);
        return row;
    }
    CCommonListItem* leaf(const QString& id, CCommonListItem* parent = nullptr)
    {
        auto* row = new CCommonListItem;
        row->setId(id);
        row->setItemHeight(30);
        tree.addItem(row, parent);
        return row;
    }
    // Walks every list row by position, hidden ones included, so the result tells where rows
    // landed whatever is open or closed.
    QStringList order() const
    {
        QStringList ids;
        for (int i = 0; i < tree.count(); ++i) {
            ids << tree.itemOf(tree.item(i))->id();
        }
        return ids;
    }
    // Goes by the hidden flag of each list row, not by what is on screen, so the tree never has to
    // be shown as a window.
    QStringList shown() const
    {
        QStringList ids;
        for (int i = 0; i < tree.count(); ++i) {
            if (!tree.item(i)->isHidden()) {
                ids << tree.itemOf(tree.item(i))->id();
            }
        }
        return ids;
    }
    CCommonTree tree;
};

} // namespace

TEST(CommonTree, OpeningShowsDirectChildrenAndClosingHidesAllBelow)
{
    Tree t;
    CCommonListItem* g = t.group("G");
    t.leaf("L1", g);
    t.leaf("L2", g);
    CCommonListItem* sub = t.group("S", g);
    t.leaf("S1", sub);
    EXPECT_EQ(t.order(), QStringList({"G", "L1", "L2", "S", "S1"}));
    EXPECT_EQ(t.shown(), QStringList({"G"})) << "groups start closed";
    EXPECT_FALSE(t.tree.isItemOpen(sub));

    // Opens one level only: L1, L2 and S appear, while S1 waits for S itself to be opened.
    t.tree.setGroupOpen(g, true);
    EXPECT_EQ(t.shown(), QStringList({"G", "L1", "L2", "S"})) << "the closed sub-group keeps its children hidden";
    EXPECT_TRUE(g->isOpenChilds());
    t.tree.setGroupOpen(g, true);
    EXPECT_EQ(t.shown(), QStringList({"G", "L1", "L2", "S"})) << "opening an open group changes nothing";

    t.tree.setGroupOpen(sub, true);
    EXPECT_EQ(t.shown(), QStringList({"G", "L1", "L2", "S", "S1"}));
    // Closing G has two effects: all four rows below it are hidden, and S loses its own open
    // state.
    t.tree.setGroupOpen(g, false);
    EXPECT_EQ(t.shown(), QStringList({"G"}));
    EXPECT_FALSE(t.tree.isItemOpen(sub)) << "closing closes every sub-group";
}

TEST(CommonTree, TheLastClickedLeafStaysVisibleWhenItsGroupCloses)
{
    Tree t;
    CCommonListItem* g = t.group("G");
    CCommonListItem* l1 = t.leaf("L1", g);
    t.leaf("L2", g);
    t.tree.setGroupOpen(g, true);
    // The last clicked row is set directly, without a mouse event, and must be in place before the
    // close: it is the only thing that tells L1, which stays, from L2, which goes.
    t.tree.setLastClickedRow(l1->listItem());
    t.tree.setGroupOpen(g, false);
    EXPECT_EQ(t.shown(), QStringList({"G", "L1"}));
}

TEST(CommonTree, ChildrenAreIndentedAndLandAfterDirectSiblings)
{
    Tree t;
    CCommonListItem* g = t.group("G");
    CCommonListItem* a = t.group("A", g);
    t.leaf("A1", a);
    t.leaf("L", g);
    // A direct child added after a sub-group has children lands between the
    // sub-group row and its first child.
    EXPECT_EQ(t.order(), QStringList({"G", "A", "L", "A1"}));
    // A top-level row gets 10 and each level below adds 20: G 10, A 30, A1 50.
    EXPECT_EQ(g->spaceBoxWidth(), 10);
    EXPECT_EQ(a->spaceBoxWidth(), 30);
    EXPECT_EQ(t.tree.itemById("A1")->spaceBoxWidth(), 50);
    // The path holds the ancestors only, outermost first, joined by one backslash (escaped in the
    // literal). A top-level row therefore has an empty path. Groups here use the same string for
    // id and text, so this does not tell which of the two the path is made of.
    EXPECT_EQ(t.tree.parentPath(t.tree.itemById("A1")), "G\\A");
    EXPECT_EQ(t.tree.parentPath(g), QString());
    // Only direct children count: A and L, but not A1, which sits under A.
    EXPECT_EQ(t.tree.childItems(g).size(), 2);
    EXPECT_EQ(t.tree.childItemById(g, "L")->id(), "L");
    EXPECT_EQ(t.tree.parentItem(a), g);

    // A parent that is not a group takes no children: the row stays the
    // caller's.
    auto refused = std::make_unique<CCommonListItem>();
    refused->setId("X");
    EXPECT_FALSE(t.tree.addItem(refused.get(), t.tree.itemById("L")));
    // The four rows are G, A, L and A1. The refused row has no list row either, so the unique_ptr
    // remains its sole owner and deletes it.
    EXPECT_EQ(t.tree.count(), 4);
    EXPECT_EQ(refused->listItem(), nullptr);
}

TEST(CommonTree, RemovingAGroupTakesEveryDescendant)
{
    Tree t;
    CCommonListItem* g = t.group("G");
    CCommonListItem* a = t.group("A", g);
    CCommonListItem* b = t.group("B", a);
    t.leaf("B1", b);
    t.leaf("other");
    ASSERT_TRUE(t.tree.removeRow(g->listItem()));
    EXPECT_EQ(t.order(), QStringList({"other"}));
    // Both look-ups are asked at every depth of the chain, since a removed descendant left behind
    // in either would still be handed out after its row is gone.
    for (const char* id : {"G", "A", "B", "B1"}) {
        EXPECT_EQ(t.tree.itemById(id), nullptr) << id;
        EXPECT_TRUE(t.tree.itemsById(id).isEmpty()) << id;
    }
    EXPECT_FALSE(t.tree.removeRow(nullptr));

    CCommonListItem* h = t.group("H");
    t.leaf("H1", h);
    // Unlike removeRow, this leaves the row itself in place, still a group although it has no
    // children now.
    t.tree.clearChildren(h);
    EXPECT_EQ(t.order(), QStringList({"other", "H"}));
    EXPECT_TRUE(t.tree.isGroupItem(h));
    EXPECT_FALSE(t.tree.isItemOpen(h)) << "clearing the children keeps the group closed";
}

TEST(CommonTree, ToggleAllOpensEveryClosedGroup)
{
    Tree t;
    CCommonListItem* g = t.group("G");
    CCommonListItem* a = t.group("A", g);
    t.leaf("A1", a);
    CCommonListItem* h = t.group("H");
    // One call on a tree with all groups closed opens the nested A and the childless H as well; A1
    // shows only because both G and A are open.
    t.tree.toggleAllGroups();
    for (CCommonListItem* group : {g, a, h}) {
        EXPECT_TRUE(t.tree.isItemOpen(group)) << group->id().toStdString();
    }
    EXPECT_EQ(t.shown(), QStringList({"G", "A", "A1", "H"}));
}

TEST(CommonTree, GroupFlagComesFromTheTreeNotTheProperty)
{
    Tree t;
    CCommonListItem* leaf = t.leaf("L");
    // Once a row is in the tree, the tree's own knowledge wins: the property does not turn a leaf
    // into a group. For the loose row below, which is in no tree, the property is the answer.
    leaf->setGroup(true);
    EXPECT_FALSE(leaf->isGroup());
    EXPECT_TRUE(t.group("G")->isGroup());
    CCommonListItem loose;
    EXPECT_FALSE(loose.isGroup());
    loose.setGroup(true);
    EXPECT_TRUE(loose.isGroup());
}

TEST(CommonTree, ClickSignalsCarryTheRowInOrder)
{
    Tree t;
    CCommonListItem* leaf = t.leaf("L");
    QStringList log;
    // The signal has four overloads, so each connection must name its own. The lambdas run
    // directly during the emit, which makes the log the order of emission.
    QObject::connect(&t.tree, qOverload<CCommonListItem*>(&CCommonTree::itemClicked), [&](CCommonListItem*) { log << "item"; });
    QObject::connect(&t.tree, qOverload<CCommonListItem*, bool>(&CCommonTree::itemClicked),
                     [&](CCommonListItem*, bool) { log << "item,checked"; });
    QObject::connect(&t.tree, qOverload<const QString&>(&CCommonTree::itemClicked), [&](const QString&) { log << "id"; });
    QObject::connect(&t.tree, qOverload<const QString&, bool>(&CCommonTree::itemClicked),
                     [&](const QString&, bool) { log << "id,checked"; });
    t.tree.onItemClicked(leaf->listItem());
    EXPECT_EQ(log, QStringList({"item", "item,checked", "id", "id,checked"}));
    log.clear();
    t.tree.onItemClicked(static_cast<QListWidgetItem*>(nullptr));
    EXPECT_TRUE(log.isEmpty());
}

TEST(CommonTree, IterationFollowsTheShownOrder)
{
    Tree t;
    CCommonListItem* g = t.group("G");
    // The ids run from "0" to "29", so an order sorted by id text, with "10" before "2", would not
    // match the order of adding.
    for (int i = 0; i < 30; ++i) {
        t.leaf(QString::number(i), g);
    }
    CCommonListItem* a = t.group("A", g);
    t.leaf("A1", a);
    QStringList visited;
    // beginItems must come before the first nextItem, which fills the pointer and returns false
    // when no rows are left. G is closed, yet all 33 rows (G, 30 leaves, A, A1) are visited, which
    // is why the result is compared with order() and not shown().
    t.tree.beginItems();
    CCommonListItem* row = nullptr;
    while (t.tree.nextItem(row)) {
        visited << row->id();
    }
    EXPECT_EQ(visited, t.order());
}

namespace {

// Rows of the id found by walking every row of the view: what the id look-up
// must answer.
template <typename List>
QSet<CCommonListItem*> rowsWalked(const List& list, const QString& id)
{
    QSet<CCommonListItem*> found;
    for (int i = 0; i < list.count(); ++i) {
        // The cast goes straight to the item access of the QListWidget base, so the same walk
        // serves the tree and the plain list.
        CCommonListItem* widget = list.rowWidget(static_cast<const QListWidget&>(list).item(i));
        if (widget && widget->id() == id) {
            found.insert(widget);
        }
    }
    return found;
}

} // namespace

TEST(CommonTree, IdLookUpAgreesWithWalkingTheRows)
{
    Tree t;
    // Every id used in any step, asked after each step, so ids not yet added or already gone are
    // checked as misses too.
    const QStringList ids = {"", "D1", "D2", "D3", "p1", "p2", "p3", "p9", "renamed"};
    struct Step
    {
        const char* what;
        std::function<void()> run;
    };
    CCommonListItem* d1 = nullptr;
    CCommonListItem* d2 = nullptr;
    CCommonListItem* p1 = nullptr;
    CCommonListItem* gone = nullptr;
    // The steps run in order on one tree and share the row pointers above; each relies on the rows
    // the earlier ones left.
    const std::vector<Step> steps = {
        {"groups and people, one person in two departments",
         [&] {
             d1 = t.group("D1");
             d2 = t.group("D2", d1);
             p1 = t.leaf("p1", d1);
             t.leaf("p2", d2);
             t.leaf("p1", d2);
             t.leaf("p3");
         }},
        {"a row refused under a non-group keeps out of the look-up",
         [&] {
             auto* refused = new CCommonListItem;
             refused->setId("p9");
             EXPECT_FALSE(t.tree.addItem(refused, p1));
             delete refused;
         }},
        {"an id set after the row was added", [&] { p1->setId("renamed"); }},
        {"an id set on a row's widget after it was let go",
         [&] {
             // The removed widget is still alive here, as its deferred delete runs only after the
             // step. Its new id must not add it to the look-up beside the "p3" row still in the
             // tree.
             gone = t.leaf("p9", d2);
             ASSERT_TRUE(t.tree.removeRow(gone->listItem()));
             gone->setId("p3");
         }},
        {"a department's people cleared", [&] { t.tree.clearChildren(d2); }},
        {"refilled", [&] {
             t.leaf("p2", d2);
             t.leaf("", d2);
         }},
        {"a group removed with everything below", [&] { t.tree.removeRow(d2->listItem()); }},
        {"cleared", [&] { t.tree.clear(); }},
        {"filled again after the clear",
         [&] {
             d1 = t.group("D3");
             t.leaf("p1", d1);
             t.leaf("p1");
         }},
    };
    for (const Step& step : steps) {
        step.run();
        // Runs the pending deletes before asking, so a look-up that still held a removed row would
        // now hand out a dead widget.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString& id : ids) {
            const QSet<CCommonListItem*> walked = rowsWalked(t.tree, id);
            const QList<CCommonListItem*> listed = t.tree.itemsById(id);
            EXPECT_EQ(QSet<CCommonListItem*>(listed.cbegin(), listed.cend()), walked)
                << step.what << ": " << id.toStdString();
            // The set comparison hides a row listed twice; the sizes do not.
            EXPECT_EQ(listed.size(), walked.size()) << step.what << ": " << id.toStdString();
            CCommonListItem* one = t.tree.itemById(id);
            EXPECT_EQ(one != nullptr, !walked.isEmpty()) << step.what << ": " << id.toStdString();
            // With several rows of one id, such as the two "p1" rows, itemById may return
            // whichever it likes.
            EXPECT_TRUE(!one || walked.contains(one)) << step.what << ": " << id.toStdString();
        }
    }
}

TEST(CommonList, IdLookUpFollowsRowsMovedAndRenamed)
{
    CCommonList list;
    std::vector<CCommonListItem*> rows;
    for (const char* id : {"a", "b", "c", "d"}) {
        auto* row = new CCommonListItem;
        row->setId(id);
        row->setItemHeight(30);
        list.addItem(row);
        rows.push_back(row);
    }
    // The last row goes to the front and is renamed there, then the first added row goes to the
    // end: a b c d becomes d a b c, then moved b c a. Asking for "d" must find nothing.
    list.moveItem(rows[3], 0);
    rows[3]->setId("moved");
    list.moveItem(rows[0], 3);
    for (const QString id : {"a", "b", "c", "d", "moved"}) {
        const QSet<CCommonListItem*> walked = rowsWalked(list, id);
        CCommonListItem* one = list.itemById(id);
        EXPECT_EQ(one != nullptr, !walked.isEmpty()) << id.toStdString();
        EXPECT_TRUE(!one || walked.contains(one)) << id.toStdString();
    }
}
