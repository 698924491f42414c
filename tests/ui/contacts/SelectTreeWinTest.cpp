// The member picker against the fake controls: ticks kept in step between
// the tree, the search results and the selected list; preset ids; whole
// departments with what lies below them; stale search replies.

#include "ContactsTestSupport.h"

#include "model/User.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/contacts/SelectTreeWin.h"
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

CSession userHit(const std::wstring& id, const std::wstring& name, int belong = SessionUser)
{
    CSession session;
    session.id = id;
    session.name = name;
    session.belong = belong;
    session.desc = L"研发部";
    return session;
}

// 研发部 d1 (张三 u1, 李四 u2, child 前端组 d11 with 张三 again and 赵六 u4).
struct PickerFixture : ::testing::Test
{
    void SetUp() override
    {
        seedSmallOrganisation(contacts(), 3);
    }
    void open(bool departments, const QStringList& preset = {})
    {
        picker = std::make_unique<CSelectTreeWin>();
        picker->setSelectGroupEabled(departments);
        picker->setCheckedIds(preset);
        picker->show();
        QApplication::processEvents();
    }
    void openDepartment(const QString& id)
    {
        CCommonListItem* row = tree()->itemById(id);
        ASSERT_NE(row, nullptr);
        tree()->setGroupOpen(row, true);
        picker->onTreeItemClicked(row, row->isChecked());
    }
    // A user's tick on a tree row, as the tree reports it.
    void tickTree(CCommonListItem* row, bool ticked)
    {
        row->setChecked(ticked, false);
        picker->onTreeItemClicked(row, row->isChecked());
    }
    void tickDepartment(const QString& id, bool ticked)
    {
        tree()->itemById(id)->setChecked(ticked, false);
        picker->onTreeGroupItemCheckClicked(id, ticked);
    }
    QStringList selectedIds()
    {
        QStringList ids;
        for (CCommonListItem* row : picker->selectedList())
            ids << row->id();
        return ids;
    }
    FakeContactsControl& contacts() { return controls.contactsFake; }
    CCommonTree* tree() { return picker->tree(); }

    UiRig rig;
    FakeWindowControls controls;
    std::unique_ptr<CSelectTreeWin> picker;
};

TEST_F(PickerFixture, APersonTickedUnderTwoDepartmentsAndInSearchIsSelectedOnce)
{
    open(false);
    openDepartment("d11");
    ASSERT_EQ(tree()->itemsById("u1").size(), 2);
    EXPECT_FALSE(picker->okButton()->isEnabled());

    tickTree(tree()->childItemById(tree()->itemById("d11"), "u1"), true);
    EXPECT_EQ(selectedIds(), QStringList{"u1"});
    for (CCommonListItem* row : tree()->itemsById("u1"))
        EXPECT_TRUE(row->isChecked());
    EXPECT_TRUE(picker->okButton()->isEnabled());
    EXPECT_EQ(picker->selectedList().at(0)->subText(), "研发部\\前端组");

    picker->searchBar()->setText(QStringLiteral("张"));
    EXPECT_EQ(contacts().lastArgs("searchUser"), QStringList{"张"});
    auto reply = listOf(std::vector<CSession>{userHit(L"u1", L"张三"), userHit(L"u4", L"赵六")});
    picker->notify(M::UserSearch, kOk, L"张", L"", reply.get());
    ASSERT_EQ(picker->searchState(), SelectSearchResults);
    CCommonListItem* hit = picker->searchList()->itemById("u1");
    EXPECT_TRUE(hit->isChecked());
    hit->setChecked(true, false);
    picker->onSearchListItemClicked("u1", true);
    EXPECT_EQ(selectedIds(), QStringList{"u1"});

    // The selected row's delete button unticks every row of the person.
    picker->onResultsListItemClicked("u1");
    EXPECT_TRUE(selectedIds().isEmpty());
    for (CCommonListItem* row : tree()->itemsById("u1"))
        EXPECT_FALSE(row->isChecked());
    EXPECT_FALSE(hit->isChecked());
    EXPECT_FALSE(picker->okButton()->isEnabled());
}

TEST_F(PickerFixture, PresetIdsShowTickedAndDisabledAndAreNeverSelected)
{
    open(true, {"u1"});
    openDepartment("d11");
    for (CCommonListItem* row : tree()->itemsById("u1")) {
        EXPECT_TRUE(row->isChecked());
        EXPECT_FALSE(row->isCheckBoxEnabled());
    }
    picker->searchBar()->setText(QStringLiteral("张"));
    auto reply = listOf(std::vector<CSession>{userHit(L"u1", L"张三")});
    picker->notify(M::UserSearch, kOk, L"张", L"", reply.get());
    CCommonListItem* hit = picker->searchList()->itemById("u1");
    EXPECT_TRUE(hit->isChecked());
    EXPECT_FALSE(hit->isCheckBoxEnabled());
    picker->onSearchListItemClicked("u1", true);
    EXPECT_TRUE(selectedIds().isEmpty());

    // Its department ticked and unticked again leaves it ticked and locked.
    picker->searchBar()->setText(QString());
    tickDepartment("d11", true);
    EXPECT_EQ(selectedIds(), QStringList{"d11"});
    tickDepartment("d11", false);
    EXPECT_TRUE(selectedIds().isEmpty());
    CCommonListItem* underD11 = tree()->childItemById(tree()->itemById("d11"), "u1");
    EXPECT_TRUE(underD11->isChecked());
    EXPECT_FALSE(underD11->isCheckBoxEnabled());
}

TEST_F(PickerFixture, ATickedDepartmentIsOneEntryAndLocksWhatIsBelowIt)
{
    open(true);
    CCommonListItem* u2 = tree()->itemById("u2");
    tickTree(u2, true);
    ASSERT_EQ(selectedIds(), QStringList{"u2"});

    // The department's entry stands for everyone below it: the earlier
    // pick of 李四 leaves the selection, so no one is listed twice.
    tickDepartment("d1", true);
    EXPECT_EQ(selectedIds(), QStringList{"d1"});
    CCommonListItem* entry = picker->selectedList().at(0);
    EXPECT_TRUE(entry->isGroup());
    for (const QString& id : {QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("d11")}) {
        CCommonListItem* row = tree()->itemById(id);
        EXPECT_TRUE(row->isChecked()) << id.toStdString();
        EXPECT_FALSE(row->isCheckBoxEnabled()) << id.toStdString();
    }
    // A department opened later inherits the tick and the lock.
    openDepartment("d11");
    CCommonListItem* u4 = tree()->itemById("u4");
    ASSERT_NE(u4, nullptr);
    EXPECT_TRUE(u4->isChecked());
    EXPECT_FALSE(u4->isCheckBoxEnabled());

    // 张三 picked on his own under 前端组 also gives way to the department
    // when it is ticked again, and his row elsewhere loses the tick.
    tickDepartment("d1", false);
    tickTree(tree()->childItemById(tree()->itemById("d11"), "u1"), true);
    ASSERT_EQ(selectedIds(), QStringList{"u1"});
    tickDepartment("d11", true);
    EXPECT_EQ(selectedIds(), QStringList{"d11"});
    EXPECT_FALSE(tree()->childItemById(tree()->itemById("d1"), "u1")->isChecked());
    tickDepartment("d11", false);
    tickDepartment("d1", true);

    // Unticking it frees and unticks everything below, individual picks too.
    tickDepartment("d1", false);
    EXPECT_TRUE(selectedIds().isEmpty());
    EXPECT_FALSE(u4->isChecked());
    EXPECT_TRUE(u4->isCheckBoxEnabled());
    EXPECT_FALSE(tree()->itemById("u2")->isChecked());
}

// A department of hundreds opened in the picker: every person gets a row,
// but only the rows in view build their widgets and read their avatar; the
// others stay state until scrolled to. Opened again, it adds nothing.
TEST_F(PickerFixture, ABigDepartmentBuildsOnlyTheRowsInView)
{
    constexpr int kMembers = 600;
    seedBigDepartment(contacts(), kMembers);
    open(true);
    openDepartment("d2");
    QApplication::processEvents();

    const QList<CCommonListItem*> rows = tree()->childItems(tree()->itemById("d2"));
    ASSERT_EQ(rows.size(), kMembers);
    EXPECT_EQ(rows.last()->id(), bigMemberId(kMembers - 1));
    EXPECT_LE(builtRows(rows), 30);
    EXPECT_FALSE(rows.last()->isContentBuilt());

    openDepartment("d2");
    EXPECT_EQ(tree()->childItems(tree()->itemById("d2")).size(), kMembers);
    EXPECT_EQ(tree()->itemsById(bigMemberId(300)).size(), 1);
}

TEST_F(PickerFixture, WithoutDepartmentSelectionDepartmentsHaveNoBox)
{
    open(false);
    EXPECT_FALSE(tree()->itemById("d1")->isCheckBoxVisible());
    tickDepartment("d1", true);
    EXPECT_TRUE(selectedIds().isEmpty());
}

TEST_F(PickerFixture, StaleSearchRepliesAreDroppedAndGroupOnlyRepliesFindNothing)
{
    open(false);
    picker->searchBar()->setText(QStringLiteral("张"));
    picker->searchBar()->setText(QStringLiteral("张三"));
    EXPECT_EQ(contacts().count("searchUser"), 2);
    auto old = listOf(std::vector<CSession>{userHit(L"u1", L"张三")});
    picker->notify(M::UserSearch, kOk, L"张", L"", old.get());
    EXPECT_EQ(picker->searchState(), SelectSearchRunning);
    EXPECT_EQ(picker->statusLabel()->text(), "正在搜索...");
    EXPECT_EQ(picker->searchList()->count(), 0);

    auto groups = listOf(std::vector<CSession>{userHit(L"g1", L"张三的群", SessionGroup)});
    picker->notify(M::UserSearch, kOk, L"张三", L"", groups.get());
    EXPECT_EQ(picker->searchState(), SelectSearchNoResult);
    EXPECT_EQ(picker->statusLabel()->text(), "无搜索结果");

    // The current key's reply fills the list, a person listed twice once.
    auto current = listOf(std::vector<CSession>{userHit(L"u1", L"张三"), userHit(L"u1", L"张三")});
    picker->notify(M::UserSearch, kOk, L"张三", L"", current.get());
    EXPECT_EQ(picker->searchState(), SelectSearchResults);
    EXPECT_EQ(picker->searchList()->count(), 1);

    picker->searchBar()->setText(QString());
    EXPECT_EQ(picker->searchState(), SelectSearchTree);
    EXPECT_TRUE(tree()->isVisible());
}

// An answer as long as the server's most ends in the note that it may be
// the first of many; the note ticks nobody.
TEST_F(PickerFixture, AFullSearchAnswerEndsInTheNoteThatTicksNobody)
{
    open(false);
    picker->searchBar()->setText(QStringLiteral("王"));
    std::vector<CSession> hits;
    for (int i = 0; i < kUserSearchLimit; ++i)
        hits.push_back(userHit(L"w" + std::to_wstring(i), L"王" + std::to_wstring(i)));
    auto reply = listOf(hits);
    picker->notify(M::UserSearch, kOk, L"王", L"", reply.get());
    CCommonList* list = picker->searchList();
    ASSERT_EQ(list->count(), kUserSearchLimit + 1);
    CCommonListItem* note = list->item(kUserSearchLimit);
    EXPECT_EQ(note->text(), SearchLimitNote::noteText(kUserSearchLimit));
    EXPECT_EQ(list->findListItem(note)->flags(), Qt::NoItemFlags);
    list->scrollToItem(list->findListItem(note));
    snapshot(picker.get(), "contacts_selecttree_search_full.png");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->findListItem(note)).center());
    EXPECT_TRUE(selectedIds().isEmpty());

    // One fewer is all there is: no note.
    picker->searchBar()->setText(QStringLiteral("王1"));
    hits.pop_back();
    auto fewer = listOf(hits);
    picker->notify(M::UserSearch, kOk, L"王1", L"", fewer.get());
    ASSERT_EQ(list->count(), kUserSearchLimit - 1);
    EXPECT_EQ(list->item(kUserSearchLimit - 2)->itemType(), ItemTypeSimpleHead);
}

TEST_F(PickerFixture, OnlyOkConfirms)
{
    open(false);
    tickTree(tree()->itemById("u1"), true);
    picker->cancelButton()->click();
    EXPECT_FALSE(picker->isConfirmed());
    open(false);
    tickTree(tree()->itemById("u1"), true);
    picker->okButton()->click();
    EXPECT_TRUE(picker->isConfirmed());
}

// Run modally, the picker is left with Escape as with 取消, wherever the
// keyboard is: its search box or the tree.
TEST_F(PickerFixture, EscapeLeavesItUnconfirmed)
{
    for (int where = 0; where < 2; ++where) {
        open(false);
        tickTree(tree()->itemById("u1"), true);
        QWidget* keys =
            where == 0 ? static_cast<QWidget*>(picker->searchBar()->lineEdit()) : static_cast<QWidget*>(tree());
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_FALSE(picker->isVisible()) << where;
        EXPECT_FALSE(picker->isConfirmed()) << where;
    }
}

// The keyboard starts in the search box: a Space typed before anything was
// clicked is a search's blank, never a press of 取消 that drops the ticks.
TEST_F(PickerFixture, TheKeyboardStartsInTheSearchBoxNotOnCancel)
{
    open(false);
    tickTree(tree()->itemById("u1"), true);
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    EXPECT_EQ(QApplication::focusWidget(), picker->searchBar()->lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(selectedIds(), QStringList{"u1"});
}

} // namespace
