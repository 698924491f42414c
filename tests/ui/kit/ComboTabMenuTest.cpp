// Combo box, tab bar and the user context menu.
#include "KitTestEnvironment.h"

#include "model/User.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/kit/BaseComboBox.h"
#include "ui/kit/ComboBoxItem.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/Menu.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"
#include "ui/kit/UserMenu.h"
#include "ui/kit/UserMenuHost.h"
#include "ui/kit/Widget.h"

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps one list per signal, so a test can check both the values and how often each overload
// fired. The lambdas capture this and the connections have no context object, so they last as long
// as the box: the box must not emit once the spy is gone.
struct ComboSpy
{
    explicit ComboSpy(CBaseComboBox* box)
    {
        QObject::connect(box, qOverload<int>(&CBaseComboBox::sigcurrenIndex), [this](int i) { current << i; });
        QObject::connect(box, qOverload<const QString&>(&CBaseComboBox::sigcurrenIndex),
                         [this](const QString& t) { texts << t; });
        QObject::connect(box, qOverload<CCommonListItem*>(&CBaseComboBox::sigcurrenIndex),
                         [this](CCommonListItem* item) { rows << item; });
        QObject::connect(box, qOverload<int>(&CBaseComboBox::sigSelIndex), [this](int i) { chosen << i; });
    }
    QList<int> current;
    QStringList texts;
    QList<CCommonListItem*> rows;
    QList<int> chosen;
};

} // namespace

TEST(ComboBox, PopupHeightTable)
{
    // Pairs of row count and expected height. Each row adds 30 to a base of 1, so 5 rows give 151
    // and 13 give 391. A 14th would make 421, and from there on the height stays at 400. An empty
    // box still gives 1.
    const std::pair<int, int> cases[] = {{0, 1}, {5, 151}, {13, 391}, {14, 400}, {30, 400}};
    for (const auto& [rows, height] : cases) {
        CBaseComboBox box;
        for (int i = 0; i < rows; ++i) {
            box.addItem(QString::number(i));
        }
        EXPECT_EQ(box.popupHeight(), height) << rows;
    }
}

TEST(ComboBox, AddingMakesEachNewRowCurrent)
{
    CBaseComboBox box;
    // Connected before the first row goes in, because each addItem is itself expected to move the
    // current index and report it: 0, then 1, then 2.
    ComboSpy spy(&box);
    box.addItem("一");
    box.addItem("二");
    box.addItem("三", 3);
    EXPECT_EQ(spy.current, QList<int>({0, 1, 2}));
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.currentText(), "三");
    // The second argument of addItem has to come back as the row's dynamic property "userData";
    // here 3, on the row added last.
    EXPECT_EQ(box.currentRow()->property("userData").toInt(), 3);
    int marked = 0;
    for (CCommonListItem* row : box.popupList()->items()) {
        // The cast is unchecked, so it relies on the box filling its popup list with CComboBoxItem
        // rows and nothing else.
        marked += static_cast<CComboBoxItem*>(row)->isMarked() ? 1 : 0;
    }
    EXPECT_EQ(marked, 1) << "checking a row unchecks the others";
}

TEST(ComboBox, RemoveAndOutOfRangeTable)
{
    CBaseComboBox box;
    box.addItem("a");
    box.addItem("b");
    box.addItem("c");
    // Attached only after the three rows are in, so the lists below hold nothing but the answer to
    // setCurrentIndex(7).
    ComboSpy spy(&box);
    box.setCurrentIndex(7);
    // An index past the end is reported as "none" through all three overloads (-1, a null row, an
    // empty text), while the box itself stays on row 2.
    EXPECT_EQ(spy.current, QList<int>({-1}));
    EXPECT_EQ(spy.rows, QList<CCommonListItem*>({nullptr}));
    EXPECT_EQ(spy.texts, QStringList({""}));
    EXPECT_EQ(box.currentText(), "c") << "nothing else changes";
    EXPECT_EQ(box.currentIndex(), 2);

    EXPECT_TRUE(box.setItemText(0, "A"));
    EXPECT_EQ(box.currentText(), "c");
    EXPECT_FALSE(box.setItemText(5, "x"));

    // Takes out the current row, the last one. The row before it, 1, becomes current. The two
    // removals at 0 that follow then empty the box, which has to leave index -1, no text and no
    // current row.
    box.removeItem(2);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.currentText(), "b");
    box.removeItem(0);
    box.removeItem(0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "");
    EXPECT_EQ(box.currentRow(), nullptr) << "no pointer to the deleted row is kept";
    // Carries out pending deleteLater calls now, since no event loop runs here to do it. The
    // removal after it then meets an empty box whose old rows are really gone, and has to do
    // nothing.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    box.removeItem(0);
}

TEST(ComboBox, ChoosingInThePopupReportsAndCloses)
{
    QWidget top;
    // The stack widget is the parent and so owns the box; the test must not delete it.
    auto* box = new CBaseComboBox(&top);
    box->resize(160, 30);
    box->addItem("a");
    box->addItem("b");
    top.show();
    ComboSpy spy(box);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->popup()->isVisible());
    // Two rows of 30 and the base of 1, the same sum as in the height table.
    EXPECT_EQ(box->popup()->height(), 61);
    // Calls the slot directly instead of clicking in the popup. Row 1 was current since it was
    // added last, so choosing row 0 is a change and has to show in both lists: chosen and current.
    box->oncurrenIndex(box->popupList()->item(0));
    EXPECT_EQ(spy.chosen, QList<int>({0}));
    EXPECT_EQ(spy.current, QList<int>({0}));
    EXPECT_FALSE(box->popup()->isVisible());
    // The first of these clicks opens the popup again and the second closes it. Neither chooses a
    // row, so the count of choices has to stay at 1.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->popup()->isVisible()) << "a click while open closes it";
    EXPECT_EQ(spy.chosen.size(), 1);
    box->reset();
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->currentIndex(), -1);
}

TEST(TabWidget, ArrowsFollowOverflow)
{
    CTabWidget empty;
    empty.resize(200, 30);
    empty.show();
    QApplication::processEvents();
    EXPECT_TRUE(empty.isMostLeft());
    EXPECT_TRUE(empty.isMostRight());
    EXPECT_FALSE(empty.leftArrow()->isVisible());
    EXPECT_FALSE(empty.rightArrow()->isVisible());

    CTabWidget bar;
    bar.resize(600, 30);
    for (int i = 0; i < 4; ++i) {
        bar.addItem(QString("标签%1").arg(i), i);
    }
    bar.show();
    bar.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(bar.rightArrow()->isVisible()) << "the tabs fit";
    // Three steps in this order: the new size, its pending events, then a forced paint. The arrow
    // is expected to follow the paint, so checking it right after the resize would be too early.
    bar.resize(120, 30);
    QApplication::processEvents();
    bar.repaint();
    EXPECT_TRUE(bar.rightArrow()->isVisible()) << "overflow shows the right arrow at the next paint";
    EXPECT_FALSE(bar.leftArrow()->isVisible());
    const int x = bar.strip()->x();
    bar.onLBtnClicked();
    EXPECT_EQ(bar.strip()->x(), x) << "already at the left edge";
    // One step to the right shifts the strip 10 pixels to the left. It is then no longer at its
    // left edge, which is what brings up the left arrow.
    bar.onRBtnClicked();
    EXPECT_EQ(bar.strip()->x(), x - 10);
    EXPECT_TRUE(bar.leftArrow()->isVisible());
    bar.setArrowEnabled(false);
    EXPECT_FALSE(bar.leftArrow()->isVisible());
    EXPECT_FALSE(bar.rightArrow()->isVisible());
}

TEST(TabWidget, ClickReportsItemIdThenId)
{
    CTabWidget bar;
    CTabItem* chat = bar.addItem("聊天", 1);
    CTabItem* files = bar.addItem("文件", 2);
    chat->setItemId("chat");
    files->setItemId("files");
    // Both overloads write into one log, so the order between them is checked too: the item id
    // first, then the number.
    QStringList log;
    QObject::connect(&bar, qOverload<const QString&>(&CTabWidget::buttonClicked), [&](const QString& s) { log << s; });
    QObject::connect(&bar, qOverload<int>(&CTabWidget::buttonClicked), [&](int id) { log << QString::number(id); });
    EXPECT_EQ(bar.checkedItem(), nullptr) << "nothing is checked by itself";
    bar.setCurrentItem(files);
    EXPECT_EQ(log, QStringList({"files", "2"}));
    bar.setCurrentItem(files);
    EXPECT_EQ(log.size(), 2) << "the checked tab emits nothing";
    files->setChecked(false);
    EXPECT_TRUE(files->isChecked()) << "an exclusive group keeps its checked tab";
    // The checked state is read from the colour of the line belonging to each tab, one colour for
    // the checked tab and another for the rest.
    EXPECT_TRUE(CStyleManager(files->line()).backgroundColor() == QColor("#ff1eb1e9"));
    EXPECT_TRUE(CStyleManager(chat->line()).backgroundColor() == QColor("#ffececec"));
}

namespace {

// Answers from fixed lists and logs its calls in order, except currentUserId. That lets a test
// check which questions the menu asked as well as which entries it built.
class CFakeHost : public IUserMenuHost
{
public:
    QString currentUserId() override { return "me"; }
    bool isFriend(const QString& id) override
    {
        calls << "isFriend:" + id;
        return friends.contains(id);
    }
    bool canTalkTo(const QString& id) override
    {
        calls << "canTalkTo:" + id;
        return !silenced.contains(id);
    }
    void showPersonalDataWin(const QString& id) override { calls << "data:" + id; }
    void showAddFriendWin(const QString& id) override { calls << "add:" + id; }
    void openSession(const QString& id, int kind, bool split) override
    {
        // The bool is written as a digit, so kind 0 without split reads "open:stranger/0/0".
        calls << QString("open:%1/%2/%3").arg(id).arg(kind).arg(split);
    }
    QStringList friends{"friend"};
    QStringList silenced{"silent"};
    QStringList calls;
};

QStringList texts(CMenu* menu)
{
    QStringList list;
    for (QAction* action : menu->actions()) {
        list << action->text();
    }
    return list;
}

} // namespace

TEST(UserMenu, EntryTable)
{
    CFakeHost host;
    CUserMenu* menus = CUserMenu::createInstance(&host);
    // The three flags are passed on to buildMenu in this order. The last field says whether
    // canTalkTo has to be asked at all for this case.
    struct Case
    {
        const char* id;
        bool data, add, send;
        QStringList expected;
        bool asksTalk;
    };
    // The user's own menu never offers adding or sending, and a friend is not offered adding. Only
    // for someone else with the add flag set is canTalkTo asked; a "no", as for "silent", drops
    // the add entry but keeps sending.
    const QList<Case> cases = {
        {"me", true, true, true, {"查看资料"}, false},
        {"friend", true, true, true, {"查看资料", "发送消息"}, false},
        {"silent", true, true, true, {"查看资料", "发送消息"}, true},
        {"stranger", true, true, true, {"查看资料", "加为好友", "发送消息"}, true},
        {"stranger", true, false, true, {"查看资料", "发送消息"}, false},
        {"stranger", false, false, false, {}, false},
        {"stranger", true, false, false, {"查看资料"}, false},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        std::unique_ptr<CMenu> menu(menus->buildMenu(c.id, c.data, c.add, c.send));
        EXPECT_EQ(texts(menu.get()), c.expected) << c.id << c.add;
        EXPECT_EQ(host.calls.contains(QString("canTalkTo:") + c.id), c.asksTalk) << c.id << c.add;
    }

    QAction mention("@提及");
    // The extra action is only lent to the menu. It is declared before the menu, so it is still
    // alive when the menu goes.
    QList<QAction*> extra{&mention};
    std::unique_ptr<CMenu> menu(menus->buildMenu("stranger", true, true, true, &extra));
    EXPECT_EQ(texts(menu.get()).last(), "@提及");
    // Building the menu has already logged its questions; they are dropped so the log holds only
    // what the three entries call.
    host.calls.clear();
    menu->actionByText("发送消息")->trigger();
    menu->actionByText("查看资料")->trigger();
    menu->actionByText("加为好友")->trigger();
    EXPECT_EQ(host.calls, QStringList({"open:stranger/0/0", "data:stranger", "add:stranger"}));
    CUserMenu::releaseInstance();
}

namespace {

// Fills in just the three calls that open something. The questions about users stay with the base
// class, which is what the next test looks at.
class CShellHost : public CUserMenuCoreHost
{
public:
    void showPersonalDataWin(const QString&) override {}
    void showAddFriendWin(const QString&) override {}
    void openSession(const QString&, int, bool) override {}
};

} // namespace

TEST(UserMenu, CoreHostAsksTheWindowControls)
{
    FakeWindowControls controls;
    controls.accountFake.currentUser.id = L"me";
    CUser pal;
    pal.id = L"pal";
    controls.contactsFake.friends.push_back(pal);
    CShellHost host;
    CUserMenu* menus = CUserMenu::createInstance(&host);
    std::unique_ptr<CMenu> own(menus->buildMenu("me", true, true, true));
    EXPECT_EQ(texts(own.get()), QStringList({"查看资料"}));
    std::unique_ptr<CMenu> palMenu(menus->buildMenu("pal", true, true, true));
    EXPECT_EQ(texts(palMenu.get()), QStringList({"查看资料", "发送消息"}));
    std::unique_ptr<CMenu> other(menus->buildMenu("x", true, true, true));
    EXPECT_EQ(texts(other.get()), QStringList({"查看资料", "加为好友", "发送消息"}));
    // One question over all three menus: "me" and "pal" are settled without it, so only "x" leads
    // to it.
    EXPECT_EQ(controls.contactsFake.count("canTalkTo"), 1);
    CUserMenu::releaseInstance();
}

TEST(Menu, SeparatorsAreInsetLinesWithinTheBorder)
{
    CMenu menu;
    menu.setFixedWidth(110);
    menu.addAction(QStringLiteral("系统设置"));
    QAction* separator = menu.addSeparator();
    menu.addAction(QStringLiteral("退出"));
    menu.ensurePolished();
    menu.adjustSize();
    const QImage picture = menu.grab().toImage();
    const QRect row = menu.actionGeometry(separator);
    const qreal ratio = picture.devicePixelRatio();
    // The darkest pixel of the separator's row at a given x.
    const auto darkest = [&](int x) {
        // Starts at white, so a column with nothing drawn in it answers 255. Positions are in
        // logical pixels and are scaled by the device pixel ratio to reach the picture's own.
        int value = 255;
        for (int y = row.top(); y <= row.bottom(); ++y)
            value = std::min(value, qGray(picture.pixel(int(x * ratio), int(y * ratio))));
        return value;
    };
    EXPECT_LT(darkest(menu.width() / 2), 240) << "a line in the middle";
    EXPECT_LT(darkest(menu.width() - 1), 240) << "the border runs on past the separator";
    // With the fixed width of 110 these are 2, 6, 103 and 107: inside the border at 109 but
    // outside the inset line, which passes the middle at 55.
    for (int x : {2, 6, menu.width() - 7, menu.width() - 3})
        EXPECT_EQ(darkest(x), 255) << "no line near the side at x = " << x;
}
