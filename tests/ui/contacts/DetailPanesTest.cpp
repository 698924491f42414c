// The group list, the friend requests and the partner companies against the
// fake controls, and the show-box skeleton they share.

#include "ContactsTestSupport.h"

#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/contacts/FriendCorpShowBox.h"
#include "ui/contacts/GroupPreViewWinEx.h"
#include "ui/contacts/GroupShowBox.h"
#include "ui/contacts/NewFriendList.h"
#include "ui/contacts/NewFriendShowBox.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include <QPushButton>
#include "ui/kit/SimpleHeadItem.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <map>

namespace {

using M = UiNotifyModule::Code;

// Drives the contact panes by handing notifications straight to their notify() and reading back
// the rows, cards and menus that result, with fakes standing in for the stored contacts and the
// main window. The group, request and partner tests create the rig and the fake controls before
// the pane, because showing the pane is what makes it ask for its data. After that the fake's
// records and the replies passed to notify() are separate sources, and several checks depend on
// which of the two a pane reads. Menus are captured by a recorder or a replaced runner, so that a
// right click returns to the test.
CGroup makePaneGroup(const std::wstring& id, const std::wstring& name, bool fixed = true)
{
    CGroup group;
    group.id = id;
    group.name = name;
    group.fixed = fixed ? 1 : 0;
    return group;
}

// The user id becomes the row's id, while the message id is what accepting sends back, so one user
// can come again with a new message id. Status 0 gives an enabled "接受" button and status 1 a
// disabled "已验证" one.
CHello makeHello(const std::wstring& userId, const std::wstring& name, const std::wstring& msgId, int status)
{
    CHello hello;
    hello.id = userId;
    hello.name = name;
    hello.mesSvrId = msgId;
    hello.status = status;
    return hello;
}

// Ids come in display order, so comparing the result checks the order of the rows as well as which
// ones exist.
QStringList rowIds(CCommonList* list)
{
    QStringList ids;
    for (int i = 0; i < list->count(); ++i)
        ids << list->item(i)->id();
    return ids;
}

// The point is in viewport coordinates, the same ones visualItemRect() uses. The event goes to the
// viewport because that is the widget a real mouse click on a scroll area reaches.
void rightClickOn(QAbstractScrollArea* view, const QPoint& at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QApplication::processEvents();
}

struct CountingShowBox : CBaseAddressShowBox
{
    void showListMenu() override { ++menus; }
    int menus = 0;
};

TEST(ShowBox, SecondContentWidgetReplacesTheFirstAndOneRightClickGivesOneMenu)
{
    CountingShowBox pane;
    // The QPointer turns null when the label is destroyed, which is how the test tells a deleted
    // first widget from one that is merely hidden or detached.
    QPointer<QLabel> first = new QLabel("first");
    auto* second = new CCommonList;
    pane.setContentWidget(first);
    pane.setContentWidget(second);
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(pane.contentWidget(), second);
    pane.resize(500, 400);
    pane.show();
    // The click lands on the inner list but is counted by the pane around it. If both the list and
    // the pane answered it, the count would be 2.
    rightClickOn(second, QPoint(10, 10));
    EXPECT_EQ(pane.menus, 1);
}

TEST(GroupPane, ReloadsRenameInPlaceAndRemovalsDropTheRow)
{
    UiRig rig;
    FakeWindowControls controls;
    controls.contactsFake.groups = {makePaneGroup(L"g1", L"项目组"), makePaneGroup(L"g2", L"周报")};
    CGroupShowBox pane;
    pane.show();
    QApplication::processEvents();
    CCommonList* list = pane.list();
    EXPECT_EQ(rowIds(list), (QStringList{"g1", "g2"}));
    EXPECT_EQ(controls.contactsFake.lastArgs("getGroups"), QStringList{"true"});

    auto reply = listOf(std::vector<CGroup>{makePaneGroup(L"g1", L"项目组二期"), makePaneGroup(L"g2", L"周报"),
                                            makePaneGroup(L"g3", L"新群")});
    // The first reply renames g1 and adds g3. The second, identical one must change nothing, so
    // the rows end as g1, g2, g3 with no duplicates.
    pane.notify(M::GroupsLoaded, kOk, L"", L"", reply.get());
    pane.notify(M::GroupsLoaded, kOk, L"", L"", reply.get());
    EXPECT_EQ(rowIds(list), (QStringList{"g1", "g2", "g3"}));
    EXPECT_EQ(list->itemById("g1")->text(), "项目组二期");

    // Removal notices carry only an id and no record. An id without a row, such as "nope", has to
    // be ignored.
    pane.notify(M::GroupRemoved, kOk, L"g2", L"", nullptr);
    pane.notify(M::GroupQuit, kOk, L"g3", L"", nullptr);
    pane.notify(M::GroupRemoved, kOk, L"nope", L"", nullptr);
    EXPECT_EQ(rowIds(list), QStringList{"g1"});

    // A click shows the group card with the stored group.
    controls.contactsFake.groups[0].members.push_back(new CGroupMember);
    // The card is filled from the fake's stored group, not from the last reply. That is why it
    // shows "项目组" although the row for g1 already reads "项目组二期".
    pane.onItemClicked(QStringLiteral("g1"));
    EXPECT_EQ(pane.groupCard()->groupId(), "g1");
    EXPECT_EQ(pane.groupCard()->nameText(), "项目组");

    // The menu's actions and the card's button reach the main window.
    FakeMainWinControl mainWin;
    MenuRecorder menus;
    // The recorder triggers the action whose text equals pick, so pick has to be set before each
    // right click.
    menus.pick = "编辑信息";
    rightClickOn(list, list->visualItemRect(list->item(0)->listItem()).center());
    EXPECT_EQ(mainWin.lastArgs("showGroupSettings"), QStringList{"g1"});
    menus.pick = "发送消息";
    rightClickOn(list, list->visualItemRect(list->item(0)->listItem()).center());
    EXPECT_EQ(mainWin.lastArgs("openSession"), (QStringList{"g1", "1", "false"}));
    pane.groupCard()->sendButton()->click();
    // One session was opened from the menu and one from the card's button; the "编辑信息" action added
    // none.
    EXPECT_EQ(mainWin.count("openSession"), 2);
}

// The list holds the fixed groups, whichever way a group comes: from the
// store at the first show, in a group list, as a changed group, or with its
// settings. A group made with the picker is not fixed and gets no row; one
// fixed in its settings gets one, and loses it when unfixed.
TEST(GroupPane, OnlyFixedGroupsHaveRowsHoweverTheyCome)
{
    UiRig rig;
    FakeWindowControls controls;
    controls.contactsFake.groups = {makePaneGroup(L"g1", L"项目组"), makePaneGroup(L"t1", L"临时讨论", false)};
    CGroupShowBox pane;
    pane.setWindowTitle(QStringLiteral("群组"));
    pane.resize(300, 300);
    pane.show();
    QApplication::processEvents();
    CCommonList* list = pane.list();
    EXPECT_EQ(rowIds(list), QStringList{"g1"});

    // The reply mixes two fixed groups with two that are not. Only g2 is new and fixed, so the
    // list grows from g1 to g1, g2, while t1 and t2 are skipped.
    auto reply = listOf(std::vector<CGroup>{makePaneGroup(L"g1", L"项目组"), makePaneGroup(L"t1", L"临时讨论", false),
                                            makePaneGroup(L"t2", L"新建的群", false), makePaneGroup(L"g2", L"周报")});
    pane.notify(M::GroupsLoaded, kOk, L"", L"", reply.get());
    EXPECT_EQ(rowIds(list), (QStringList{"g1", "g2"}));

    // Made with the picker: its details come as a changed group.
    CGroup made = makePaneGroup(L"t3", L"刚建的群", false);
    pane.notify(M::GroupChanged, kOk, L"t3", L"", &made);
    EXPECT_EQ(rowIds(list), (QStringList{"g1", "g2"}));

    // Fixed in its settings, then unfixed.
    made.fixed = 1;
    // The same record now arrives with fixed set to 1. A group without a row so far gets one,
    // added after the existing rows.
    pane.notify(M::GroupSettingsChanged, kOk, L"t3", L"", &made);
    EXPECT_EQ(rowIds(list), (QStringList{"g1", "g2", "t3"}));
    made.fixed = 0;
    // Both kinds of notice must be able to take a row away: t3 goes through its settings, g2
    // through a changed group, and g1 is left.
    pane.notify(M::GroupSettingsChanged, kOk, L"t3", L"", &made);
    CGroup unfixed = makePaneGroup(L"g2", L"周报", false);
    pane.notify(M::GroupChanged, kOk, L"g2", L"", &unfixed);
    EXPECT_EQ(rowIds(list), QStringList{"g1"});
    // A failed setting and an empty record change nothing.
    made.fixed = 1;
    // A failed result comes with a null record, so the pane has to look at the result before it
    // reads the data.
    pane.notify(M::GroupSettingsChanged, UiNotifyResult::Failed, L"t3", L"x", nullptr);
    CGroup empty;
    // Here the notice succeeds and names t3, but the record is a default-built one that does not
    // describe that group, so no row may be made from it.
    pane.notify(M::GroupSettingsChanged, kOk, L"t3", L"", &empty);
    EXPECT_EQ(rowIds(list), QStringList{"g1"});
    snapshot(&pane, "contacts_grouplist_fixed.png");
}

TEST(RequestPane, RepeatedRequestMovesToTopAndAcceptSendsTheNewestMessageId)
{
    UiRig rig;
    FakeWindowControls controls;
    controls.contactsFake.hellos = {makeHello(L"u1", L"张三", L"m1", 0), makeHello(L"u2", L"李四", L"m2", 1)};
    CNewFriendShowBox pane;
    pane.show();
    QApplication::processEvents();
    CCommonList* list = pane.list();
    EXPECT_EQ(rowIds(list), (QStringList{"u1", "u2"}));
    auto* accepted = qobject_cast<CSimpleHeadItem*>(list->itemById("u2"));
    EXPECT_EQ(accepted->acceptButton()->text(), "已验证");
    EXPECT_FALSE(accepted->acceptButton()->isEnabled());
    // Every request row shows its button, the accepted one disabled.
    EXPECT_TRUE(accepted->acceptButton()->isVisibleTo(accepted));
    EXPECT_TRUE(qobject_cast<CSimpleHeadItem*>(list->itemById("u1"))->acceptButton()->isVisibleTo(list->itemById("u1")));

    // The user already accepted under m2 asks again with m9 and status 0. The existing row must go
    // back to waiting and move above u1, not be joined by a second row for u2.
    CHello again = makeHello(L"u2", L"李四", L"m9", 0);
    pane.notify(M::FriendRequest, kOk, L"u2", L"", &again);
    EXPECT_EQ(rowIds(list), (QStringList{"u2", "u1"}));
    // The row is looked up again because the move to the top may have rebuilt it, and the earlier
    // pointer may no longer be valid.
    auto* row = qobject_cast<CSimpleHeadItem*>(list->itemById("u2"));
    EXPECT_EQ(row->acceptButton()->text(), "接受");
    // Clicking a disabled button does nothing, so the test stops here instead of failing later
    // with a misleading missing call.
    ASSERT_TRUE(row->acceptButton()->isEnabled());

    row->acceptButton()->click();
    EXPECT_EQ(controls.contactsFake.lastArgs("acceptFriend"), QStringList{"m9"});
    // Nothing changes until the server confirms.
    EXPECT_EQ(row->acceptButton()->text(), "接受");
    CHello done = again;
    done.status = 1;
    // The confirmation has to update the row in place, since the checks below still use the
    // pointer taken before it.
    pane.notify(M::FriendAccepted, kOk, L"u2", L"", &done);
    EXPECT_EQ(row->acceptButton()->text(), "已验证");
    EXPECT_FALSE(row->acceptButton()->isEnabled());

    CHello fresh = makeHello(L"u3", L"王五", L"m10", 0);
    pane.notify(M::FriendRequest, kOk, L"u3", L"", &fresh);
    EXPECT_EQ(rowIds(list).first(), "u3");
}

// What the requester wrote shows on the request's row, under the name, and
// whole in its tip; a later request's words replace it, a request without
// words shows no second line.
TEST(RequestPane, TheRequestersWordsShowOnTheRow)
{
    UiRig rig;
    FakeWindowControls controls;
    CHello stored = makeHello(L"u1", L"程雨", L"m1", 0);
    stored.message = L"人事部程雨，入职材料的事想跟你确认一下";
    controls.contactsFake.hellos = {stored, makeHello(L"u2", L"李四", L"m2", 0)};
    CNewFriendShowBox pane;
    pane.resize(400, 300);
    pane.show();
    QApplication::processEvents();
    // Looks the row up on each call, so the checks after the repeated request do not hold a
    // pointer to a replaced row. It gives null when the id has no row.
    const auto row = [&pane](const QString& id) { return qobject_cast<CSimpleHeadItem*>(pane.list()->itemById(id)); };
    ASSERT_TRUE(row("u1") && row("u2"));
    const QString words = QStringLiteral("人事部程雨，入职材料的事想跟你确认一下");
    // The row's grey second line; a long one ends in an ellipsis before the
    // button and keeps the whole text in its tip.
    const auto secondLine = [&row](const QString& id) { return row(id)->subLabel(); };
    EXPECT_EQ(secondLine("u1")->fullText(), words);
    EXPECT_TRUE(secondLine("u1")->isVisibleTo(row("u1")));
    EXPECT_EQ(secondLine("u1")->toolTip(), words);
    // A widget's geometry is relative to its own parent, and the label and the button may have
    // different parents. Both rectangles are shifted into the row's coordinates before they are
    // compared.
    const QRect line = secondLine("u1")->geometry().translated(secondLine("u1")->parentWidget()->mapTo(row("u1"), QPoint()));
    const QRect button = row("u1")->acceptButton()->geometry().translated(
        row("u1")->acceptButton()->parentWidget()->mapTo(row("u1"), QPoint()));
    EXPECT_LE(line.right(), button.left()) << "the words stop before the button";
    EXPECT_TRUE(secondLine("u2")->fullText().isEmpty());
    EXPECT_FALSE(secondLine("u2")->isVisibleTo(row("u2")));

    CHello again = makeHello(L"u2", L"李四", L"m3", 0);
    again.message = L"我是李四";
    pane.notify(M::FriendRequest, kOk, L"u2", L"", &again);
    EXPECT_EQ(secondLine("u2")->fullText(), QStringLiteral("我是李四"));
    EXPECT_TRUE(secondLine("u2")->isVisibleTo(row("u2")));
    QDir out(QStringLiteral(VELTA_BINARY_DIR));
    out.mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(pane.grab().save(out.filePath(QStringLiteral("gallery/contacts_friend_requests.png"))));
}

// Members are built in declaration order, so the rig and the fakes exist before the pane, and they
// outlive it on destruction. The constructor shows the pane, so the request for partners has
// already gone out when a test body starts.
struct PartnerFixture : ::testing::Test
{
    PartnerFixture()
    {
        pane.resize(500, 400);
        pane.show();
        QApplication::processEvents();
    }
    static CEntrance company(const std::wstring& id, const std::wstring& name)
    {
        CEntrance entrance;
        entrance.id = id;
        entrance.name = name;
        return entrance;
    }
    // The order of the company ids matters, because a person is placed under the first listed
    // company that has a row. The units carry only an id.
    static CUser partner(const std::wstring& id, const std::wstring& name, std::vector<std::wstring> companies)
    {
        CUser user = makeUser(id, name);
        for (const std::wstring& companyId : companies) {
            auto* unit = new CEntrance;
            unit->id = companyId;
            user.entrances.push_back(unit);
        }
        return user;
    }
    CCommonTree* tree() { return pane.tree(); }

    UiRig rig;
    FakeWindowControls controls;
    CFriendCorpShowBox pane;
};

TEST_F(PartnerFixture, RepliesOnlyAddWhatIsMissingAndPeopleStandOnce)
{
    EXPECT_EQ(controls.contactsFake.count("getPartners"), 1);
    auto companies = listOf(std::vector<CEntrance>{company(L"c1", L"甲公司"), company(L"c2", L"乙公司")});
    pane.notify(M::PartnerCorpsLoaded, kOk, L"", L"", companies.get());
    pane.notify(M::PartnerCorpsLoaded, kOk, L"", L"", companies.get());
    EXPECT_EQ(tree()->count(), 2);

    // No row exists for c9. So p1, listing c9, c2, c1, lands under c2 even though the reply is for
    // c1; p2, listing only c9, gets no row; p3 lands under c1.
    auto people = listOf(std::vector<CUser>{partner(L"p1", L"钱七", {L"c9", L"c2", L"c1"}),
                                            partner(L"p2", L"孙八", {L"c9"}), partner(L"p3", L"周九", {L"c1"})});
    pane.notify(M::PartnerUsersLoaded, kOk, L"c1", L"", people.get());
    pane.notify(M::PartnerUsersLoaded, kOk, L"c1", L"", people.get());
    // itemById() would hide a duplicate by returning a single row, so all matches are counted
    // after the repeated reply.
    ASSERT_EQ(tree()->itemsById("p1").size(), 1);
    EXPECT_EQ(tree()->parentItem(tree()->itemById("p1"))->id(), "c2");
    EXPECT_EQ(tree()->itemById("p2"), nullptr);
    EXPECT_EQ(tree()->parentItem(tree()->itemById("p3"))->id(), "c1");
}

TEST_F(PartnerFixture, EveryCompanyClickAsksForItsPeopleAndOnlyPeopleOfferAddFriend)
{
    auto companies = listOf(std::vector<CEntrance>{company(L"c1", L"甲公司")});
    pane.notify(M::PartnerCorpsLoaded, kOk, L"", L"", companies.get());
    auto people = listOf(std::vector<CUser>{partner(L"p1", L"钱七", {L"c1"})});
    pane.notify(M::PartnerUsersLoaded, kOk, L"c1", L"", people.get());
    CCommonListItem* row = tree()->itemById("c1");
    // The people of c1 are already loaded, yet two clicks must give two requests: the pane asks
    // anew each time instead of relying on what it holds.
    tree()->onItemClicked(row->listItem());
    tree()->onItemClicked(row->listItem());
    EXPECT_EQ(controls.contactsFake.count("getPartnerUsers"), 2);
    EXPECT_EQ(controls.contactsFake.lastArgs("getPartnerUsers"), QStringList{"c1"});

    MenuRecorder menus;
    // The clicks above may have left the company open or closed. It is opened explicitly, because
    // a person under a closed company has no visible rectangle to click on.
    tree()->setGroupOpen(row, true);
    QApplication::processEvents();
    rightClickOn(tree(), tree()->visualItemRect(row->listItem()).center());
    EXPECT_TRUE(menus.shown.isEmpty());
    CCommonListItem* person = tree()->itemById("p1");
    rightClickOn(tree(), tree()->visualItemRect(person->listItem()).center());
    // Exactly one recorded menu, after right clicks on both rows, shows that the company's click
    // produced none.
    ASSERT_EQ(menus.shown.size(), 1);
    EXPECT_EQ(menus.shown.at(0), QStringList{"添加好友"});
}

// Given no row, the pane styles every row of its tree, companies and
// people alike, as the other address-book panes do.
TEST_F(PartnerFixture, StylingWithoutARowStylesEveryRow)
{
    auto companies = listOf(std::vector<CEntrance>{company(L"c1", L"甲公司"), company(L"c2", L"乙公司")});
    pane.notify(M::PartnerCorpsLoaded, kOk, L"", L"", companies.get());
    auto people = listOf(std::vector<CUser>{partner(L"p1", L"钱七", {L"c1"})});
    pane.notify(M::PartnerUsersLoaded, kOk, L"c1", L"", people.get());
    const std::map<QString, int> heights = {{"c1", 25}, {"c2", 25}, {"p1", 50}};
    for (const auto& [id, height] : heights) {
        ASSERT_NE(tree()->itemById(id), nullptr) << id.toStdString();
        // A height of 10 matches neither expected value, 25 for companies and 50 for people, so a
        // row that styling skips is caught.
        tree()->itemById(id)->setItemHeight(10);
    }
    pane.styleItem(nullptr);
    for (const auto& [id, height] : heights)
        EXPECT_EQ(tree()->itemById(id)->itemHeight(), height) << id.toStdString();
}

} // namespace

// A pane that goes away while its menu runs takes the menu with it; the menu
// is not freed a second time and its actions no longer run.
TEST(ContactsMenuLifetime, APaneClosedDuringItsMenuLeavesNothingBehind)
{
    UiRig rig;
    // The pane is on the heap because the runner deletes it while the menu is running.
    auto* pane = new QWidget;
    bool ran = false;
    QPointer<QMenu> seen;
    // The runner takes the place of showing the menu and is called inside run(). Deleting the pane
    // here means run() continues with both pane and menu gone, and it must not touch or free
    // either.
    ContactsMenu::setRunner([&](QMenu* menu) {
        seen = menu;
        // The action is fetched while the menu still exists. It is triggered only if the menu
        // survived, which would set ran and fail the last check too.
        QAction* action = menu->actions().value(0);
        delete pane;
        EXPECT_TRUE(seen.isNull());
        if (!seen.isNull())
            action->trigger();
    });
    ContactsMenu::run(pane, {{QStringLiteral("删除"), [&ran] { ran = true; }}});
    // The runner captures this test's locals by reference, so it must be removed before they go
    // out of scope and another menu is run.
    ContactsMenu::setRunner(nullptr);
    EXPECT_FALSE(ran);
}
