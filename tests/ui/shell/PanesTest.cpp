// The pane bases of the main window: the search states, the keys of the
// search bar, the address-book entries and the context menu of the main list.
#include "tests/ui/kit/KitTestEnvironment.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/shell/panes/BaseAddressBox.h"
#include "ui/shell/panes/BaseConversationBox.h"
#include "ui/shell/panes/ConversationList.h"
#include "ui/shell/panes/LogoWin.h"
#include "ui/shell/panes/MainWinControl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QSet>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace
{

// The id doubles as the row's text. The row is returned so that a test can set more on it, such as
// the params property.
CSimpleHeadItem* addRow(CCommonList* list, const QString& id)
{
    auto* row = new CSimpleHeadItem;
    list->addItem(row);
    row->setText(id);
    row->setId(id);
    return row;
}

// Counts how often the context menu would run.
class CountingBox : public CBaseConversationBox
{
public:
    int menus = 0;
    // No menu is opened, so a test that sends a context menu event goes straight on and compares
    // the count.
    void showContextMenu() override { ++menus; }
};

// Names the widgets of a set that get a style change (a sheet set, so the
// widget is polished again); widgets made later are left out.
class StyleChangeWatch : public QObject
{
public:
    // A filter on the application object sees the events of every widget, so none has to be
    // installed on the single widgets.
    explicit StyleChangeWatch(const QList<QWidget*>& widgets) : m_widgets(widgets.begin(), widgets.end())
    {
        qApp->installEventFilter(this);
    }
    ~StyleChangeWatch() override { qApp->removeEventFilter(this); }
    QStringList changed;

protected:
    // Each hit is noted as class#objectName, so a failed check names the widgets that were
    // polished again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange && m_widgets.contains(watched))
            changed << QString::fromLatin1(watched->metaObject()->className()) + '#' + watched->objectName();
        // The event must still reach its widget; returning true would swallow it and change the
        // very styling under test.
        return false;
    }

private:
    // Held as QObject pointers because that is what eventFilter is given. They are only compared,
    // never followed, so a widget of the set may be deleted while the watch lives.
    QSet<QObject*> m_widgets;
};

} // namespace

// A pane is skinned when made; its first show skins it again, and that pass
// finds every sheet in place: no widget of the pane is polished a second
// time, and each keeps the sheet it was made with (the address book's own
// list colours, set over the pane's, stay).
TEST(PanesTest, FirstShowPolishesNoWidgetOfAPaneAgain)
{
    CountingBox conversations;
    CBaseAddressBox addresses;
    for (CBaseContentBox* box : {static_cast<CBaseContentBox*>(&conversations), static_cast<CBaseContentBox*>(&addresses)}) {
        SCOPED_TRACE(box->metaObject()->className());
        // findChildren goes through the whole tree below the box but leaves out the box itself, so
        // it is appended.
        const QList<QWidget*> widgets = box->findChildren<QWidget*>() << box;
        // A QPointer turns null when its widget is destroyed, which lets the loop after the show
        // skip widgets that are gone by then.
        QList<QPair<QPointer<QWidget>, QString>> made;
        for (QWidget* widget : widgets)
            made.append({widget, widget->styleSheet()});
        // Without a sheet from the constructor, the comparison below would match empty with empty
        // and prove nothing.
        ASSERT_FALSE(box->getMainList()->styleSheet().isEmpty());
        // Set up after the constructor's skinning and before the show, so only style changes from
        // here on are counted. It ends with the loop's turn, so the next pane starts with an empty
        // list.
        StyleChangeWatch watch(widgets);
        box->resize(700, 500);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(watch.changed.isEmpty()) << watch.changed.join(QLatin1Char(' ')).toStdString();
        for (const auto& [widget, sheet] : made) {
            if (widget) {
                EXPECT_EQ(widget->styleSheet(), sheet) << widget->metaObject()->className() << '#'
                                                       << widget->objectName().toStdString();
            }
        }
    }
    // Were the two equal after both shows, the pane's sheet would have replaced the address book's
    // own colours.
    EXPECT_NE(addresses.getMainList()->styleSheet(), conversations.getMainList()->styleSheet());
}

TEST(PanesTest, SearchStatesShowTheRightParts)
{
    CBaseContentBox box;
    // isVisible is true only when the parents are shown too, so the box is shown before its parts
    // are checked.
    box.show();
    struct Case
    {
        int state;
        bool main, search, stateBox, loading;
        const char* label;
    };
    // The cases share one box, each starting from what the one before left. SearchOff comes last
    // so that the main list is showing when the unlisted value is tried below.
    const Case cases[] = {
        {CBaseContentBox::SearchResults, false, true, false, false, nullptr},
        {CBaseContentBox::SearchNoResult, false, false, true, false, "无搜索结果"},
        {CBaseContentBox::SearchRunning, false, false, true, true, "正在搜索..."},
        {CBaseContentBox::SearchOff, true, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // A row is put in first, so that the count of 0 shows the state change emptied the list.
        addRow(box.searchList(), QStringLiteral("stale"));
        box.setSearchState(c.state);
        SCOPED_TRACE(c.state);
        EXPECT_EQ(box.searchList()->count(), 0);
        EXPECT_EQ(box.getMainList()->isVisible(), c.main);
        EXPECT_EQ(box.searchList()->isVisible(), c.search);
        EXPECT_EQ(box.stateBox()->isVisible(), c.stateBox);
        EXPECT_EQ(box.loadingAnimation()->isVisible(), c.loading);
        if (c.label) {
            EXPECT_EQ(box.stateLabel()->text(), QString::fromUtf8(c.label));
        }
    }
    // Another value only empties the search list.
    addRow(box.searchList(), QStringLiteral("x"));
    box.setSearchState(7);
    EXPECT_EQ(box.searchList()->count(), 0);
    EXPECT_TRUE(box.getMainList()->isVisible());
}

TEST(PanesTest, KeyShowsNoResultUntilClearedAndHidingClearsIt)
{
    CBaseContentBox box;
    box.show();
    // The spy is made before the key is typed and so records two signals: one for "zh" and one for
    // the clearing when the box is hidden.
    QSignalSpy keys(&box, &CBaseContentBox::searchKeyChanged);
    box.searchBar()->setText(QStringLiteral("zh"));
    EXPECT_FALSE(box.getMainList()->isVisible());
    EXPECT_TRUE(box.stateBox()->isVisible());
    EXPECT_EQ(box.stateLabel()->text(), QStringLiteral("无搜索结果"));
    box.hide();
    EXPECT_TRUE(box.searchBar()->text().isEmpty());
    ASSERT_EQ(keys.count(), 2);
    EXPECT_EQ(keys.at(1).at(0).toString(), QString());
    // Shown again because every part of a hidden box reports itself as not visible.
    box.show();
    EXPECT_TRUE(box.getMainList()->isVisible());
    EXPECT_FALSE(box.stateBox()->isVisible());
}

TEST(PanesTest, ReturnAndArrowsDriveTheSearchList)
{
    CBaseContentBox box;
    box.show();
    // itemClicked is overloaded; this picks the form that carries the id and the params.
    QSignalSpy clicks(box.searchList(), qOverload<const QString&, const QVariant&>(&CCommonList::itemClicked));
    QLineEdit* edit = box.searchBar()->lineEdit();

    // No current row: consumed, nothing emitted.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0);

    // Comes before the rows are added, since setting a state empties the search list.
    box.setSearchState(CBaseContentBox::SearchResults);
    addRow(box.searchList(), QStringLiteral("u1"))->setProperty("params", 0);
    addRow(box.searchList(), QStringLiteral("g1"))->setProperty("params", 1);
    QTest::keyClick(edit, Qt::Key_Down);
    // Starting with no current row, two presses end on the second row, g1; one Up then goes back
    // to u1.
    QTest::keyClick(edit, Qt::Key_Down);
    ASSERT_NE(box.searchList()->currentItem(), nullptr);
    EXPECT_EQ(box.searchList()->currentItem()->id(), QStringLiteral("g1"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(box.searchList()->currentItem()->id(), QStringLiteral("u1"));

    // A result click (here by Return) always leaves search mode.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("u1"));
    // The second argument is the row's params property, 0 for u1 where g1 has 1.
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 0);
    EXPECT_TRUE(box.getMainList()->isVisible());
    EXPECT_FALSE(box.searchList()->isVisible());
    EXPECT_EQ(box.searchList()->count(), 0);
}

TEST(PanesTest, AddressEntriesAndTheirDetailPanes)
{
    CBaseAddressBox box;
    CCommonList* list = box.getMainList();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->reserveIndex(), 4);
    EXPECT_EQ(list->currentItem()->id(), QStringLiteral("1"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("新的好友"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("友好企业"));

    EXPECT_EQ(box.entryItem(QStringLiteral("GroupList")), list->item(2));
    // CorpGroup has a number, 6, but no row in this box, so the lookup by name gives null.
    EXPECT_EQ(box.entryItem(QStringLiteral("CorpGroup")), nullptr);
    EXPECT_EQ(CBaseAddressBox::entryNumber(QStringLiteral("CorpGroup")), 6);
    EXPECT_TRUE(box.hasEntry(QStringLiteral("3")));
    EXPECT_FALSE(box.hasEntry(QStringLiteral("4")));
    // Only the plain decimal number of an entry counts; a hexadecimal spelling of 1 is refused.
    EXPECT_FALSE(box.hasEntry(QStringLiteral("0x1")));
    EXPECT_FALSE(box.hasEntry(QStringLiteral("abc")));

    box.show();
    EXPECT_EQ(box.currentDetailWidget(), box.detailArea()->widgetById(QStringLiteral("1")));
    EXPECT_TRUE(box.detailArea()->widgetById(QStringLiteral("1"))->isVisible());
    EXPECT_FALSE(box.detailArea()->widgetById(QStringLiteral("2"))->isVisible());
    ASSERT_NE(box.contextMenu(), nullptr);
    EXPECT_EQ(box.deleteAction()->text(), QStringLiteral("删除"));

    // The handler is called directly, without a mouse click; the detail area goes from pane 1 to
    // pane 2.
    box.onItemClicked(list->item(2));
    EXPECT_TRUE(box.detailArea()->widgetById(QStringLiteral("2"))->isVisible());
    // A row that names no entry changes nothing.
    CSimpleHeadItem* friendRow = addRow(list, QStringLiteral("alice"));
    box.onItemClicked(friendRow);
    EXPECT_TRUE(box.detailArea()->widgetById(QStringLiteral("2"))->isVisible());
}

TEST(PanesTest, ConversationPaneListLogoAndContextMenu)
{
    CountingBox box;
    box.resize(700, 500);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_NE(qobject_cast<CConversationList*>(box.getMainList()), nullptr);
    QWidget* logo = box.detailArea()->widgetById(QStringLiteral("logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->objectName(), QStringLiteral("logoWin"));
    EXPECT_NE(qobject_cast<CLogoWin*>(logo), nullptr);

    QSignalSpy changes(box.getMainList(), &CCommonList::currentItemChanged);
    addRow(box.getMainList(), QStringLiteral("a"));
    box.getMainList()->setCurrentItemById(QStringLiteral("a"));
    EXPECT_GE(changes.count(), 1);

    QWidget* viewport = box.getMainList()->viewport();
    // Sent to the viewport with a global position mapped from the same point, so both positions
    // lie on the list.
    QContextMenuEvent onList(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &onList);
    EXPECT_EQ(box.menus, 1);
    QContextMenuEvent onSearch(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(box.searchBar(), &onSearch);
    // Still 1: the event on the search bar did not open the list's menu.
    EXPECT_EQ(box.menus, 1);
}

TEST(PanesTest, MainWinControlIsUnsetUntilRegistered)
{
    EXPECT_EQ(mainWinControl(), nullptr);
    EXPECT_FALSE(mainWinUnavailableText().isEmpty());
}

// The left column's bottom-left corner is rounded by the pane's widest
// border: 1 px for a pane standing alone (no main window), which has a
// border of its own; the other corners stay square.
TEST(PanesTest, TheLeftColumnsBottomLeftCornerFollowsThePanesBorder)
{
    // A registered main window could change the border, so the radius of 1 is checked only once
    // there is known to be none.
    ASSERT_EQ(mainWinControl(), nullptr);
    CountingBox box;
    auto* column = box.findChild<QWidget*>(QStringLiteral("m_leftVLayout"));
    ASSERT_NE(column, nullptr);
    const CRadius corners = CStyleManager(column).radius();
    EXPECT_EQ(corners.bottomLeft(), 1);
    // At most 0 rather than exactly 0, so a corner reported with a negative value passes as square
    // too.
    EXPECT_LE(corners.topLeft(), 0);
    EXPECT_LE(corners.bottomRight(), 0);
    EXPECT_TRUE(column->styleSheet().contains(QStringLiteral("border-bottom-left-radius:1px")))
        << column->styleSheet().toStdString();
}
