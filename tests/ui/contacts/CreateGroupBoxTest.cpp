// The create-group dialog against the fake controls: one selected row per
// contact however many rows show it, preset ids, stale searches, and the
// main window's rule for what a confirmed dialog creates.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/contacts/BaseCreateGroupTreeShowBox.h"
#include "ui/contacts/CreateGroupBox.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SearchLimitNote.h"

#include <QLabel>
#include <QTest>

namespace {

using M = UiNotifyModule::Code;

CSession groupUserHit(const std::wstring& id, const std::wstring& name, int belong = SessionUser)
{
    CSession session;
    session.id = id;
    session.name = name;
    session.belong = belong;
    return session;
}

// 研发部 d1 (张三 u1, 李四 u2) with child 前端组 d11 (张三 again, 赵六 u4);
// friends 张三 and 王五 u3.
struct CreateGroupFixture : ::testing::Test
{
    void SetUp() override
    {
        seedSmallOrganisation(contacts(), 2);
        contacts().friends = {makeUser(L"u1", L"张三"), makeUser(L"u3", L"王五")};
        for (const CUser& user : {makeUser(L"u1", L"张三"), makeUser(L"u2", L"李四"), makeUser(L"u3", L"王五")})
            contacts().users[user.id] = user;
        ModuleConfigInfo info;
        info.addbookMenu.append({L"CorpAddBook", L"", true, false});
        info.addbookMenu.append({L"FriendCorp", L"", true, false});
        environment.moduleConfig().set(info);
        controls.accountFake.environment = &environment;
    }
    void open(const QStringList& preset = {})
    {
        dialog = std::make_unique<CCreateGroupBox>();
        dialog->setMemberIds(preset);
        dialog->show();
        QApplication::processEvents();
    }
    void openDepartment(const QString& id)
    {
        CCommonListItem* row = tree()->itemById(id);
        tree()->setGroupOpen(row, true);
        dialog->onBooksTreeGroupClick(row);
    }
    CCommonListItem* friendRow(const QString& id)
    {
        CCommonList* list = dialog->getMainList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->id() == id && list->item(i)->itemType() == ItemTypeSimpleHead)
                return list->item(i);
        }
        return nullptr;
    }
    QStringList selectedTexts()
    {
        QStringList out;
        for (CCommonListItem* row : dialog->selectedItems())
            out << row->id() + ":" + row->text();
        return out;
    }
    FakeContactsControl& contacts() { return controls.contactsFake; }
    CCommonTree* tree() { return dialog->organisationTree(); }

    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    std::unique_ptr<CCreateGroupBox> dialog;
};

TEST_F(CreateGroupFixture, TickingAPersonAnywhereSelectsThemOnceAndTicksEveryRow)
{
    open();
    openDepartment("d11");
    ASSERT_EQ(tree()->itemsById("u1").size(), 2);
    CCommonListItem* underD1 = tree()->childItemById(tree()->itemById("d1"), "u1");
    underD1->setChecked(true, false);
    dialog->treeBox()->ItemClickedSel(underD1, true);
    CCommonListItem* underD11 = tree()->childItemById(tree()->itemById("d11"), "u1");
    dialog->treeBox()->ItemClickedSel(underD11, true);
    dialog->ItemClickedSel("u1", true); // the friend row
    EXPECT_EQ(selectedTexts(), QStringList{"u1:张三"});
    for (CCommonListItem* row : tree()->itemsById("u1"))
        EXPECT_TRUE(row->isChecked());
    EXPECT_TRUE(friendRow("u1")->isChecked());
    EXPECT_TRUE(dialog->treeBox()->okButton()->isEnabled());

    // Clicking the selected row removes it and unticks every row.
    dialog->treeBox()->ItemClickedSel(dialog->selectedItems().at(0));
    EXPECT_TRUE(dialog->selectedItems().isEmpty());
    for (CCommonListItem* row : tree()->itemsById("u1"))
        EXPECT_FALSE(row->isChecked());
    EXPECT_FALSE(friendRow("u1")->isChecked());
    EXPECT_FALSE(dialog->treeBox()->okButton()->isEnabled());
}

TEST_F(CreateGroupFixture, APersonTickedInTheSearchStaysTickedWhenTheSearchIsCleared)
{
    open();
    dialog->searchBar()->setText(QStringLiteral("张"));
    auto reply = listOf(std::vector<CSession>{groupUserHit(L"u1", L"张三")});
    dialog->notify(M::UserSearch, kOk, L"张", L"", reply.get());
    CCommonListItem* hit = dialog->searchList()->itemById("u1");
    ASSERT_NE(hit, nullptr);
    ASSERT_FALSE(dialog->getMainList()->isVisible()) << "the results stand in the friends' place";
    hit->setChecked(true, true);
    dialog->ItemClickedSel("u1", true); // the search row's click
    dialog->searchBar()->setText(QString());
    ASSERT_TRUE(dialog->getMainList()->isVisible());
    EXPECT_TRUE(friendRow("u1")->isChecked()) << "the friend row shows the tick made in the search";
    EXPECT_FALSE(friendRow("u3")->isChecked());
    EXPECT_EQ(selectedTexts(), QStringList{"u1:张三"});
    snapshot(dialog.get(), "contacts_creategroup_search_cleared.png");
}

TEST_F(CreateGroupFixture, PresetIdsAreDisabledEverywhereAndNeverSelected)
{
    open({"u1"});
    EXPECT_FALSE(friendRow("u1")->isCheckBoxEnabled());
    EXPECT_FALSE(tree()->itemById("u1")->isCheckBoxEnabled());
    EXPECT_FALSE(friendRow("u1")->isChecked());
    dialog->searchBar()->setText(QStringLiteral("张"));
    auto reply = listOf(std::vector<CSession>{groupUserHit(L"u1", L"张三")});
    dialog->notify(M::UserSearch, kOk, L"张", L"", reply.get());
    CCommonListItem* hit = dialog->searchList()->itemById("u1");
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(hit->isCheckBoxEnabled());
    EXPECT_TRUE(dialog->selectedItems().isEmpty());
}

TEST_F(CreateGroupFixture, WithoutGroupPermissionTheBoxIsDisabled)
{
    contacts().answers["groupFlag"] = false;
    open();
    EXPECT_FALSE(friendRow("u3")->isCheckBoxEnabled());
    EXPECT_FALSE(tree()->itemById("u2")->isCheckBoxEnabled());
}

TEST_F(CreateGroupFixture, StaleSearchRepliesAreDroppedAndGroupsOnlyFindNothing)
{
    open();
    dialog->searchBar()->setText(QStringLiteral("王"));
    dialog->searchBar()->setText(QStringLiteral("王五"));
    auto old = listOf(std::vector<CSession>{groupUserHit(L"u3", L"王五")});
    dialog->notify(M::UserSearch, kOk, L"王", L"", old.get());
    EXPECT_EQ(dialog->searchList()->count(), 0);
    EXPECT_EQ(dialog->stateLabel()->text(), "正在搜索...");
    auto groups = listOf(std::vector<CSession>{groupUserHit(L"g1", L"王五的群", SessionGroup)});
    dialog->notify(M::UserSearch, kOk, L"王五", L"", groups.get());
    EXPECT_EQ(dialog->stateLabel()->text(), "无搜索结果");
    auto current = listOf(std::vector<CSession>{groupUserHit(L"u3", L"王五"), groupUserHit(L"u3", L"王五")});
    dialog->notify(M::UserSearch, kOk, L"王五", L"", current.get());
    ASSERT_EQ(dialog->searchList()->count(), 1);
    // A search hit ticked before its tree row exists: the row starts ticked.
    dialog->ItemClickedSel("u4", true);
    openDepartment("d11");
    EXPECT_TRUE(tree()->itemById("u4")->isChecked());
    EXPECT_EQ(selectedTexts(), QStringList{"u4:u4"}); // not in the store: the id stays
}

// The server gives at most so many people and never says whether it found
// more: an answer that long ends in the note, which ticks nobody; a shorter
// one, or the same people again, has none.
TEST_F(CreateGroupFixture, AFullSearchAnswerEndsInTheNoteThatTicksNobody)
{
    open();
    const struct
    {
        int people;
        bool note;
    } cases[] = {{kUserSearchLimit, true}, {kUserSearchLimit - 1, false}, {kUserSearchLimit, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.people);
        const QString key = QStringLiteral("王%1").arg(c.people);
        dialog->searchBar()->setText(key);
        std::vector<CSession> hits;
        for (int i = 0; i < c.people; ++i)
            hits.push_back(groupUserHit(L"w" + std::to_wstring(i), L"王" + std::to_wstring(i)));
        hits.push_back(groupUserHit(L"g1", L"王的群", SessionGroup));
        auto reply = listOf(hits);
        dialog->notify(M::UserSearch, kOk, key.toStdWString(), L"", reply.get());
        CCommonList* list = dialog->searchList();
        ASSERT_EQ(list->count(), c.people + (c.note ? 1 : 0));
        CCommonListItem* last = list->item(list->count() - 1);
        EXPECT_EQ(last->text() == SearchLimitNote::noteText(kUserSearchLimit), c.note);
        if (!c.note)
            continue;
        EXPECT_EQ(list->findListItem(last)->flags(), Qt::NoItemFlags);
        list->scrollToItem(list->findListItem(last));
        if (c.people == kUserSearchLimit && dialog->selectedItems().isEmpty())
            snapshot(dialog.get(), "contacts_creategroup_search_full.png");
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->findListItem(last)).center());
        EXPECT_TRUE(dialog->selectedItems().isEmpty());
    }
}

TEST_F(CreateGroupFixture, OpeningADepartmentTwiceAddsNoSecondRow)
{
    open();
    openDepartment("d11");
    openDepartment("d11");
    dialog->notify(M::StructureLoaded, kOk, L"d1", L"", &contacts().departments[L"d1"]);
    EXPECT_EQ(tree()->itemsById("u4").size(), 1);
    EXPECT_EQ(tree()->itemsById("d11").size(), 1);
    EXPECT_EQ(tree()->itemsById("u1").size(), 2);
}

// A department of hundreds opened in the dialog: every person gets a row,
// but only the rows in view build their widgets and read their avatar, as
// in the address book; the others stay state until scrolled to.
TEST_F(CreateGroupFixture, ABigDepartmentBuildsOnlyTheRowsInView)
{
    constexpr int kMembers = 600;
    seedBigDepartment(contacts(), kMembers);
    open();
    openDepartment("d2");
    QApplication::processEvents();

    const QList<CCommonListItem*> rows = tree()->childItems(tree()->itemById("d2"));
    ASSERT_EQ(rows.size(), kMembers);
    EXPECT_EQ(rows.first()->id(), bigMemberId(0));
    EXPECT_EQ(rows.last()->id(), bigMemberId(kMembers - 1));
    EXPECT_LE(builtRows(rows), 30);
    EXPECT_FALSE(rows.last()->isContentBuilt());

    // Opening it again, or the server's answer for it, adds no second row.
    openDepartment("d2");
    dialog->notify(M::StructureLoaded, kOk, L"d2", L"", &contacts().departments[L"d2"]);
    EXPECT_EQ(tree()->childItems(tree()->itemById("d2")).size(), kMembers);
    EXPECT_EQ(tree()->itemsById(bigMemberId(300)).size(), 1);
}

TEST_F(CreateGroupFixture, CancelAndTheCloseButtonLeaveItUnconfirmed)
{
    open();
    dialog->ItemClickedSel("u3", true);
    dialog->treeBox()->cancelButton()->click();
    EXPECT_FALSE(dialog->isConfirmed());
    open();
    dialog->ItemClickedSel("u3", true);
    dialog->treeBox()->okButton()->click();
    EXPECT_TRUE(dialog->isConfirmed());
    EXPECT_EQ(dialog->selectedIds(), QList<QString>{"u3"});
}

// Run modally, the dialog is left with Escape as with 取消, wherever the
// keyboard is: its search box or the friend list.
TEST_F(CreateGroupFixture, EscapeLeavesItUnconfirmed)
{
    for (int where = 0; where < 2; ++where) {
        open();
        dialog->ItemClickedSel("u3", true);
        QWidget* keys = where == 0 ? static_cast<QWidget*>(dialog->searchBar()->lineEdit())
                                   : static_cast<QWidget*>(dialog->getMainList());
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible()) << where;
        EXPECT_FALSE(dialog->isConfirmed()) << where;
    }
}

// The keyboard starts in the search box: a Space typed before anything was
// clicked is a search's blank, never a press of 取消 that drops the ticks of
// a group being put together.
TEST_F(CreateGroupFixture, TheKeyboardStartsInTheSearchBoxNotOnCancel)
{
    open();
    dialog->ItemClickedSel("u3", true);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(QApplication::focusWidget(), dialog->searchBar()->lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->selectedIds(), QList<QString>{"u3"});
}

TEST_F(CreateGroupFixture, AReloadedFriendListKeepsEachRowWithItsTickByIdAndDropsFormerFriends)
{
    open();
    dialog->ItemClickedSel("u3", true);
    ASSERT_TRUE(friendRow("u3")->isChecked());
    CCommonListItem* kept = friendRow("u3");

    // 张三 is no longer a friend; 王六 (w) comes before 王五 in the same
    // letter, and 阿飞 opens a new first letter.
    contacts().friends = {makeUser(L"u5", L"阿飞"), makeUser(L"u3", L"王五"), makeUser(L"u6", L"王")};
    dialog->notify(M::FriendsLoaded, kOk, L"", L"", nullptr);

    CCommonList* list = dialog->getMainList();
    QStringList shown;
    for (int i = list->reserveIndex(); i < list->count(); ++i)
        shown << list->item(i)->id();
    EXPECT_EQ(shown, (QStringList{"A", "u5", "W", "u6", "u3"}));
    EXPECT_EQ(friendRow("u3"), kept);
    EXPECT_TRUE(friendRow("u3")->isChecked());
    EXPECT_FALSE(friendRow("u6")->isChecked());
    EXPECT_EQ(friendRow("u1"), nullptr);
    EXPECT_EQ(selectedTexts(), QStringList{"u3:王五"});
}

TEST(GroupChatPlan, TwoPeopleOpenAChatAndMoreMakeAGroupNamedFromNineTexts)
{
    const auto rows = [](int n) {
        QList<QPair<QString, QString>> out;
        for (int i = 1; i <= n; ++i)
            out.append({QStringLiteral("u%1").arg(i), QStringLiteral("n%1").arg(i)});
        return out;
    };
    GroupChatPlan two = CCreateGroupBox::planGroupChat({"me"}, QString(), rows(1), "me");
    EXPECT_TRUE(two.oneToOne);
    EXPECT_EQ(two.peerId, "u1");
    // The signed-in user picked again is counted once: still a one-to-one.
    GroupChatPlan again = CCreateGroupBox::planGroupChat({"me"}, QString(), {{"me", "我"}, {"u1", "n1"}}, "me");
    EXPECT_TRUE(again.oneToOne);

    // Two people of whom neither is the signed-in user make a group, not a
    // chat with the first of them.
    GroupChatPlan others = CCreateGroupBox::planGroupChat({"u1"}, QString(), {{"u2", "n2"}}, "me");
    EXPECT_FALSE(others.oneToOne);
    EXPECT_EQ(others.ids, (QStringList{"u1", "u2"}));

    GroupChatPlan eleven = CCreateGroupBox::planGroupChat({"me"}, "我", rows(11), "me");
    EXPECT_FALSE(eleven.oneToOne);
    EXPECT_EQ(eleven.ids.size(), 12);
    EXPECT_EQ(eleven.name, "我,n1,n2,n3,n4,n5,n6,n7,n8,n9");
}

} // namespace
