// The group settings dialog, the administrator picker and the add-friend
// dialog against the fake controls: what each role may change, the exact
// requests "确定" sends, removals that wait for the server, and the pickers'
// ticks.

#include "ContactsTestSupport.h"

#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/HeldBoxBreaker.h"
#include "tests/support/WaitLimit.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/AddNewFriendWin.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/CreateGroupBox.h"
#include "ui/contacts/GroupSettingsBox.h"
#include "ui/contacts/SelGroupAdminsWin.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/GroupSetItem.h"
#include "ui/kit/LineEditEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <QKeyEvent>
#include <QTextEdit>
#include <QToolButton>

namespace {

using M = UiNotifyModule::Code;
// The result a test passes to notify() when it plays a server that refuses.
constexpr int kFailed = UiNotifyResult::Failed;

// One row of a test group. Role 1 is the owner, 2 an administrator named by the owner, and 0 and 3
// are ordinary members; some tests give role 1 to several people to get more than one
// administrator.
struct Member
{
    std::wstring id;
    std::wstring name;
    int role;
};

// Builds the record that tests store in the fake control or hand to notify() as the server's
// answer. The owner id is not set here, so the roles alone tell who may do what unless a test
// fills it in.
CGroup makeGroup(const std::wstring& id, const std::vector<Member>& members, bool system = false)
{
    CGroup group;
    group.id = id;
    group.name = L"项目组";
    group.intro = L"周会";
    group.fixed = 1;
    group.top = 0;
    // The record's flag runs opposite to the window's switch: 1 here shows the do-not-disturb
    // switch off, 0 shows it on.
    group.disturb = 1;
    group.system = system ? 1 : 0;
    // The order is kept, and tests compare the member list's rows with it.
    for (const Member& m : members) {
        auto* member = new CGroupMember;
        member->id = m.id;
        member->name = m.name;
        member->role = m.role;
        group.members.push_back(member);
    }
    return group;
}

// me is an administrator of g1 with 张三 (admin) and 李四, 王五 (members).
const std::vector<Member> kMembers = {
    {L"me", L"我", 1}, {L"u1", L"张三", 1}, {L"u2", L"李四", 0}, {L"u3", L"王五", 0}};

// Holds one settings window over fake controls. The members are destroyed in reverse order, so the
// window goes first, while the controls and the rig it works with still exist.
struct GroupSettingsFixture : ::testing::Test
{
    // The window finds the user's own role by looking for this id among the group's members.
    void SetUp() override { controls.accountFake.currentUser = makeUser(L"me", L"我"); }
    // The group is stored before setGroup() runs, since the window fills itself from the stored
    // record. Calling this again in a loop replaces the previous window with a fresh one.
    void open(const CGroup& group)
    {
        contacts().groups = {group};
        box = std::make_unique<CGroupSettingsBox>();
        box->setGroup(QString::fromStdWString(group.id));
        box->show();
        // Lets the pending show and layout events run, so that visibility and heights can be read
        // right away.
        QApplication::processEvents();
    }
    // Lists the rows in display order, including rows a search has hidden; tests that care about
    // hiding check it themselves.
    QStringList rowIds()
    {
        QStringList ids;
        for (CCommonListItem* row : box->memberList()->items())
            ids << row->id();
        return ids;
    }
    // The rows that show their 删除 button.
    QStringList offeredRows()
    {
        QStringList ids;
        for (CCommonListItem* row : box->memberList()->items()) {
            if (CBaseGroupSettingsBox::isRowDeleteShown(row))
                ids << row->id();
        }
        return ids;
    }
    FakeContactsControl& contacts() { return controls.contactsFake; }

    UiRig rig;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    std::unique_ptr<CGroupSettingsBox> box;
};

// Opens the window once per role and compares the settings rows, the editable fields and the two
// buttons of the list pages.
TEST_F(GroupSettingsFixture, EachRoleSeesWhatItMayChange)
{
    struct Case
    {
        const char* name;
        int myRole;
        bool system;
        // Numbers as settingsRow() takes them, from 1 to 17; a row not listed must be visible.
        QList<int> hiddenRows;
        bool addAndDelete;
        bool editable;
        int height;
        bool adminAddAndDelete; // on the administrator list
    };
    // Rows a system group hides even from its owner. Such a group still lets role 1 add and remove
    // people, but not edit the name or intro.
    const QList<int> managed = {3, 4, 5, 6, 10, 11, 13, 14, 15, 16, 17};
    const std::vector<Case> cases = {
        {"owner", 1, false, {}, true, true, 434, true},
        {"member", 0, false, {17}, false, false, 393, false},
        {"system group", 1, true, managed, true, false, 385, true},
        // Manages the members, but dismissing, renaming and naming
        // administrators are the owner's.
        {"administrator named by the owner", 2, false, {17}, true, false, 393, false},
        {"member named by the server", 3, false, {17}, false, false, 393, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A user with role 0 is left out of the group altogether, which must be treated like an
        // ordinary member.
        std::vector<Member> members = {{L"u1", L"张三", 1}};
        if (c.myRole != 0)
            members.push_back({L"me", L"我", c.myRole});
        open(makeGroup(L"g1", members, c.system));
        for (int number = 1; number <= 17; ++number)
            EXPECT_EQ(box->settingsRow(number)->isVisible(), !c.hiddenRows.contains(number)) << "row " << number;
        EXPECT_EQ(box->nameEdit()->isEnabled(), c.editable);
        EXPECT_EQ(box->introEdit()->isEnabled(), c.editable);
        // The content shrinks with the hidden rows: without row 17 it is 434 - 41 = 393.
        EXPECT_EQ(box->settingsContent()->height(), c.height);
        box->onShowMembers();
        EXPECT_EQ(box->addButton()->isVisible(), c.addAndDelete);
        EXPECT_EQ(box->deleteButton()->isVisible(), c.addAndDelete);
        // The two list pages share the same add and delete buttons, so their visibility has to be
        // worked out anew on each page change. Role 2 shows this: visible for members, hidden for
        // administrators, visible again after going back.
        box->onShowAdmins();
        EXPECT_EQ(box->addButton()->isVisible(), c.adminAddAndDelete);
        EXPECT_EQ(box->deleteButton()->isVisible(), c.adminAddAndDelete);
        box->onShowMembers();
        EXPECT_EQ(box->addButton()->isVisible(), c.addAndDelete);
        // The name row and the pin and do-not-disturb switches stay for all.
        for (int number : {1, 7, 9})
            EXPECT_FALSE(c.hiddenRows.contains(number));
    }
}

// The switches go out in one request for any role, the name and intro in a second one only for the
// owner of an ordinary group. The window closes after the last answer it waits for.
TEST_F(GroupSettingsFixture, OkSendsTheSwitchesWithDisturbInvertedAndTheNameOnlyForTheOwner)
{
    struct Case
    {
        const char* name;
        int myRole;
        bool system;
        // The wanted switch positions; quiet is the do-not-disturb switch, whose inverse is sent.
        bool fixed, top, quiet;
        QStringList setGroup; // id, fixed, disturb, top, showName
        // Whether a modifyGroup request is expected beside setGroup, and with it a second answer
        // to wait for.
        bool modifies;
    };
    // In the first case fixed is on, quiet on and top off, which gives "true", "false", "false"
    // after the id. The last argument is "true" in each case.
    const std::vector<Case> cases = {
        {"admin, quiet", 1, false, true, false, true, {"g1", "true", "false", "false", "true"}, true},
        {"admin, alerts", 1, false, false, true, false, {"g1", "false", "true", "true", "true"}, true},
        {"member", 0, false, true, true, true, {"g1", "true", "false", "true", "true"}, false},
        {"administrator named by the owner", 2, false, true, false, true, {"g1", "true", "false", "false", "true"}, false},
        {"member named by the server", 3, false, true, true, true, {"g1", "true", "false", "true", "true"}, false},
        {"system group", 1, true, false, false, false, {"g1", "false", "true", "false", "true"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the calls of the previous case, so that the counts below belong to this one.
        contacts().clear();
        std::vector<Member> members = {{L"u1", L"张三", 1}};
        if (c.myRole != 0)
            members.push_back({L"me", L"我", c.myRole});
        open(makeGroup(L"g1", members, c.system));
        box->setFixedChecked(c.fixed);
        box->setTopChecked(c.top);
        box->setDisturbChecked(c.quiet);
        // The text is set by code, which works on a disabled field too. For the roles that may not
        // rename, the changed text must therefore still not be sent.
        box->nameEdit()->setText(QStringLiteral("新名字"));
        box->okButton()->click();
        EXPECT_EQ(contacts().count("setGroup"), 1);
        EXPECT_EQ(contacts().lastArgs("setGroup"), c.setGroup);
        EXPECT_EQ(contacts().count("modifyGroup"), c.modifies ? 1 : 0);
        if (c.modifies) {
            // The intro was not touched and goes along with the new name as it was stored.
            EXPECT_EQ(contacts().lastArgs("modifyGroup"), (QStringList{"g1", "新名字", "周会"}));
        }
        // Open, and not sending twice, until the server has agreed to all.
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->okButton()->isEnabled());
        // Agreeing to the switches closes the window only if no rename is under way; otherwise it
        // waits for the GroupModified answer as well.
        box->notify(M::GroupSettingsChanged, kOk, L"g1", L"", nullptr);
        EXPECT_EQ(box->isVisible(), c.modifies);
        if (c.modifies)
            box->notify(M::GroupModified, kOk, L"g1", L"", nullptr);
        EXPECT_FALSE(box->isVisible());
    }
}

// The text of the shown message box, closing it.
QString takeShownBox()
{
    // A box may be shown from a queued event, so pending events run before the search.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* shown = qobject_cast<CMessageBox*>(w);
        if (shown && shown->isVisible()) {
            // The text is read before the box is closed, as it may not outlive the click.
            const QString text = shown->textLabel()->fullText();
            shown->onOkClick();
            return text;
        }
    }
    // An empty result means that no box was shown, which several tests rely on.
    return QString();
}

// The server refuses "确定", quitting or dismissing: the window says why and
// stays open to try again; when it agrees, the window closes.
TEST_F(GroupSettingsFixture, ARefusedChangeShowsTheServersReasonAndTheWindowStays)
{
    // Each case is an action and the kind of answer that settles it.
    struct Case
    {
        const char* name;
        std::function<void(CGroupSettingsBox&)> act;
        M module;
    };
    // Quitting and dismissing ask first. The answer object lives just for the call, so it agrees
    // to that question and does not touch the refusal box shown later.
    const std::vector<Case> cases = {
        {"确定", [](CGroupSettingsBox& b) { b.okButton()->click(); }, M::GroupModified},
        {"退出群组", [](CGroupSettingsBox& b) { MessageBoxAnswer yes(true); b.onQuitGroup(); }, M::GroupQuit},
        {"解散群组", [](CGroupSettingsBox& b) { MessageBoxAnswer yes(true); b.onDismissGroup(); }, M::GroupRemoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contacts().clear();
        open(makeGroup(L"g1", kMembers));
        // First round: the server refuses the action.
        c.act(*box);
        // "确定" sent two requests. The switches are accepted here, so that the refusal below
        // concerns the rename alone.
        if (c.module == M::GroupModified)
            box->notify(M::GroupSettingsChanged, kOk, L"g1", L"", nullptr);
        // Another group's answer is not this window's.
        box->notify(c.module, kFailed, L"g2", L"别的群", nullptr);
        EXPECT_EQ(takeShownBox(), QString());
        box->notify(c.module, kFailed, L"g1", L"只有群主可以解散群聊", nullptr);
        EXPECT_EQ(takeShownBox(), "只有群主可以解散群聊");
        EXPECT_TRUE(box->isVisible());
        // The buttons must come back after a refusal, or the user could not try again.
        EXPECT_TRUE(box->okButton()->isEnabled());
        EXPECT_TRUE(box->quitButton()->isEnabled());

        // Second round in the same window: the repeated action is accepted, and the window closes
        // without any box.
        c.act(*box);
        if (c.module == M::GroupModified)
            box->notify(M::GroupSettingsChanged, kOk, L"g1", L"", nullptr);
        box->notify(c.module, kOk, L"g1", L"", nullptr);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(takeShownBox(), QString());
    }
}

// Checks the way in: stored values reach the switches and the name, and cancelling sends neither
// of the two requests.
TEST_F(GroupSettingsFixture, TheSwitchesShowTheStoredGroupAndCancelSendsNothing)
{
    CGroup group = makeGroup(L"g1", kMembers);
    // The values differ from the defaults of makeGroup(), so switches that ignored the record
    // would be noticed.
    group.disturb = 0;
    group.top = 1;
    open(group);
    EXPECT_TRUE(box->isFixedChecked());
    EXPECT_TRUE(box->isTopChecked());
    EXPECT_TRUE(box->isDisturbChecked());
    EXPECT_EQ(box->nameText(), "项目组");
    box->cancelButton()->click();
    EXPECT_EQ(contacts().count("setGroup"), 0);
    EXPECT_EQ(contacts().count("modifyGroup"), 0);
}

// Covers a window opened before its group is known: it must not send its unfilled switches over
// the real settings.
TEST_F(GroupSettingsFixture, AGroupNotStoredYetWaitsForTheServerBeforeOkSends)
{
    // With nothing stored, setGroup() has no record to fill the window from.
    contacts().groups.clear();
    box = std::make_unique<CGroupSettingsBox>();
    box->setGroup("g1");
    box->show();
    EXPECT_FALSE(box->okButton()->isEnabled());
    // Calls the slot directly, past the disabled button, since the slot has to refuse by itself as
    // well.
    box->onOK();
    EXPECT_EQ(contacts().count("setGroup"), 0);

    CGroup answer = makeGroup(L"g1", kMembers);
    answer.disturb = 0;
    // The answer carries the record, which fills the window and enables "确定".
    box->notify(M::GroupChanged, kOk, L"g1", L"", &answer);
    EXPECT_TRUE(box->okButton()->isEnabled());
    EXPECT_TRUE(box->isDisturbChecked());
    EXPECT_EQ(box->nameText(), "项目组");
    box->okButton()->click();
    // These are the answer's own values: fixed 1, disturb 0 and top 0, unchanged by loading and
    // sending.
    EXPECT_EQ(contacts().lastArgs("setGroup"), (QStringList{"g1", "true", "false", "false", "true"}));
}

// A group must keep an administrator: with one left, the removal ends in a warning instead of a
// request.
TEST_F(GroupSettingsFixture, TheLastAdministratorIsNeverRemoved)
{
    open(makeGroup(L"g1", {{L"me", L"我", 1}, {L"u2", L"李四", 0}}));
    box->onShowAdmins();
    ASSERT_EQ(rowIds(), QStringList{"me"});
    // The administrator page has no search row.
    EXPECT_FALSE(box->searchRow()->isVisible());
    EXPECT_EQ(box->memberList()->height(), 382);
    // Rows offer removal in delete mode, so the test enters it before clicking one.
    box->deleteButton()->click();
    ASSERT_TRUE(box->isDeleteMode());
    // Stands in for the user at the warning box and keeps the text it showed.
    MessageBoxAnswer answer(true);
    box->onItemDelClicked("me");
    EXPECT_EQ(answer.text, "不能移除唯一管理员角色");
    EXPECT_EQ(contacts().count("delGroupAdmin"), 0);
    EXPECT_EQ(rowIds(), QStringList{"me"});
    // A removal that was turned down must not leave the row marked as waiting for the server.
    EXPECT_FALSE(CBaseGroupSettingsBox::isRowPending(box->memberList()->itemById("me")));
}

// The waiting mark has to survive the rows being built again, and a waiting administrator no
// longer counts as remaining.
TEST_F(GroupSettingsFixture, ARemovalWaitingForTheServerOutlivesARefillAndStillCountsAsDone)
{
    // me and 张三 administer g1; 张三's removal is asked, then the answer to
    // the load arrives (still listing 张三 as administrator) and the person
    // looks at the member page and comes back.
    open(makeGroup(L"g1", kMembers));
    box->onShowAdmins();
    box->deleteButton()->click();
    {
        // Scoped so that this answer is gone before the next one is set up for a different box.
        MessageBoxAnswer ok(true);
        box->onItemDelClicked("u1");
    }
    ASSERT_EQ(contacts().count("delGroupAdmin"), 1);
    CGroup loaded = makeGroup(L"g1", kMembers);
    // This record still has u1 with role 1, so the refill lists the row again and the mark has to
    // be carried over to it.
    box->notify(M::GroupChanged, kOk, L"g1", L"", &loaded);
    box->onShowMembers();
    box->onShowAdmins();
    EXPECT_TRUE(CBaseGroupSettingsBox::isRowPending(box->memberList()->itemById("u1")));

    // Changing pages may have ended delete mode, so it is entered again if needed.
    if (!box->isDeleteMode())
        box->deleteButton()->click();
    MessageBoxAnswer refused(true);
    // Two administrators minus the waiting one leaves "me" as the last, so this is refused
    // although the list still shows two.
    box->onItemDelClicked("me");
    EXPECT_EQ(refused.text, "不能移除唯一管理员角色");
    EXPECT_EQ(contacts().count("delGroupAdmin"), 1);

    // A refused member removal leaves the administrator's removal waiting.
    box->notify(M::MembersRemoved, kFailed, L"g1", L"", nullptr);
    EXPECT_TRUE(CBaseGroupSettingsBox::isRowPending(box->memberList()->itemById("u1")));
    // Once the server lists 张三 as a member, the removal is done.
    CGroup after = makeGroup(L"g1", {{L"me", L"我", 1}, {L"u1", L"张三", 0}, {L"u2", L"李四", 0}});
    // Role 0 for u1 confirms the change; the row leaves the administrator page while the person
    // remains a member.
    box->notify(M::AdminsRemoved, kOk, L"g1", L"", &after);
    EXPECT_EQ(rowIds(), QStringList{"me"});
}

// Follows one removal through a cancelled question, the request, a refusal and finally the
// server's agreement.
TEST_F(GroupSettingsFixture, ARemovedMemberStaysUntilTheServerAgreesAndARefusalIsShown)
{
    open(makeGroup(L"g1", kMembers));
    box->onShowMembers();
    ASSERT_EQ(rowIds(), (QStringList{"me", "u1", "u2", "u3"}));
    // Counts the delMember signal, which is expected once for the confirmed removal and not for
    // the cancelled one.
    int signalled = 0;
    QObject::connect(box.get(), &CBaseGroupSettingsBox::delMember, [&signalled] { ++signalled; });
    box->deleteButton()->click();

    {
        // Answers no: the question names the member, and nothing may be sent.
        MessageBoxAnswer cancel(false);
        box->onItemDelClicked("u2");
        EXPECT_EQ(cancel.text, "是否删除成员李四?");
    }
    EXPECT_EQ(contacts().count("removeGroupMember"), 0);

    MessageBoxAnswer ok(true);
    box->onItemDelClicked("u2");
    EXPECT_EQ(contacts().lastArgs("removeGroupMember"), (QStringList{"g1", "u2"}));
    EXPECT_EQ(signalled, 1);
    // The row stays in the list, marked as waiting, until the server has answered.
    ASSERT_TRUE(rowIds().contains("u2"));
    EXPECT_TRUE(CBaseGroupSettingsBox::isRowPending(box->memberList()->itemById("u2")));
    // A second click on the waiting row asks nothing more.
    box->onItemDelClicked("u2");
    // Still one request: a row that is waiting takes no further removal.
    EXPECT_EQ(contacts().count("removeGroupMember"), 1);

    MessageBoxAnswer refusal(true);
    box->notify(M::MembersRemoved, kFailed, L"g1", L"没有权限", nullptr);
    // The refusal clears the mark at once, so the removal can be asked again.
    EXPECT_FALSE(CBaseGroupSettingsBox::isRowPending(box->memberList()->itemById("u2")));
    // The refusal's box may come up later than notify() returns, so the test waits for its text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refusal.text.isEmpty(); }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(refusal.text, "没有权限");

    CGroup after = makeGroup(L"g1", {{L"me", L"我", 1}, {L"u1", L"张三", 1}, {L"u3", L"王五", 0}});
    // Now the record arrives without u2, and the row goes.
    box->notify(M::MembersRemoved, kOk, L"g1", L"", &after);
    EXPECT_EQ(rowIds(), (QStringList{"me", "u1", "u3"}));
}

// On the member page "删除" is offered on the rows the user may take out, as
// the server rules: the owner may take out anyone but themself (the owner
// dismisses the group instead), an administrator the owner named only
// ordinary members (not the owner, another administrator or itself). A row
// not offered asks nothing and sends nothing.
TEST_F(GroupSettingsFixture, DeleteIsOfferedOnlyOnTheRowsTheUserMayTakeOut)
{
    struct Case
    {
        const char* name;
        int myRole;
        // The ids whose rows show 删除 in delete mode, in list order.
        QStringList offered;
    };
    const std::vector<Case> cases = {
        {"owner", 1, {"u1", "u2", "u3", "u4"}},
        {"administrator named by the owner", 2, {"u3", "u4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contacts().clear();
        // u1 takes the role that fits the case: an administrator when the user is the owner,
        // otherwise the owner. Role 2 may therefore take out u3 (0) and u4 (3), but not u1 (1), u2
        // (2) or itself.
        std::vector<Member> members = {{L"me", L"我", c.myRole}, {L"u1", L"张三", c.myRole == 1 ? 2 : 1},
            {L"u2", L"李四", 2}, {L"u3", L"王五", 0}, {L"u4", L"赵六", 3}};
        open(makeGroup(L"g1", members));
        box->onShowMembers();
        box->deleteButton()->click();
        ASSERT_TRUE(box->isDeleteMode());
        EXPECT_EQ(offeredRows(), c.offered);
        // A refill while deleting offers the same.
        members.push_back({L"u5", L"钱七", 0});
        // The newcomer has role 0, which both the owner and an administrator may take out, so its
        // row is offered in either case.
        CGroup again = makeGroup(L"g1", members);
        contacts().groups = {again};
        box->notify(M::MembersAdded, kOk, L"g1", L"", &again);
        EXPECT_EQ(offeredRows(), c.offered + QStringList{"u5"});
        // Tries rows that are not offered; those this role may take out are skipped.
        for (const QString& id : {QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("me")}) {
            if (c.offered.contains(id))
                continue;
            // A box that asks anyway is read and cancelled.
            QString asked;
            // A modal question would block the direct call further down, so the timer is set first
            // and fires inside that box's loop. If no box opens, it fires in processEvents(),
            // while the variable it writes to still exists.
            QTimer::singleShot(0, [&asked] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* shown = qobject_cast<CMessageBox*>(w);
                    if (shown && shown->isVisible()) {
                        asked = shown->textLabel()->fullText();
                        shown->onCancelClick();
                    }
                }
            });
            box->onItemDelClicked(id);
            QApplication::processEvents();
            EXPECT_EQ(asked, QString()) << id.toStdString();
        }
        // The case ends without any removal request, whichever rows were tried.
        EXPECT_EQ(contacts().count("removeGroupMember"), 0);
    }
}

// The role is the one the group record gives now: made an administrator,
// or no longer one, while the window is open, the user is offered what the
// new role allows, also in the middle of deleting.
TEST_F(GroupSettingsFixture, ARoleChangedWhileTheWindowIsOpenChangesWhatItOffers)
{
    // The user's role before and after a change, and what the window must offer afterwards.
    struct Case
    {
        const char* name;
        int before;
        int after;
        bool dismiss; // row 17, "解散群组"
        bool editable;
        bool addAndDelete;
        QStringList offered; // rows offering 删除 while deleting
    };
    // As an administrator the user may take out u3 but not the owner u1. Made the owner, the user
    // may also take out u1, who then is an administrator.
    const std::vector<Case> cases = {
        {"member made an administrator", 0, 2, false, false, true, {"u3"}},
        {"administrator made a member again", 2, 0, false, false, false, {}},
        {"owner handing the group over", 1, 0, false, false, false, {}},
        {"member made the owner", 0, 1, true, true, true, {"u1", "u3"}},
    };
    // Gives u1 the role that fits the user's: an administrator beside an owner, otherwise the
    // owner.
    const auto group = [](int myRole) {
        return makeGroup(L"g1", {{L"me", L"我", myRole}, {L"u1", L"张三", myRole == 1 ? 2 : 1}, {L"u3", L"王五", 0}});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contacts().clear();
        open(group(c.before));
        // Stands for a name being typed; it has to survive the notification.
        box->setNameText(QStringLiteral("改过的名字"));
        box->onShowMembers();
        // Starts deleting where the old role allows it, so that losing the role happens in the
        // middle of it.
        if (box->deleteButton()->isVisible())
            box->deleteButton()->click();
        CGroup changed = group(c.after);
        // The stored group is left as it was, so the new role can come only from the record handed
        // over here.
        box->notify(M::GroupChanged, kOk, L"g1", L"", &changed);
        EXPECT_EQ(box->ownRole(), c.after);
        EXPECT_EQ(box->addButton()->isVisible(), c.addAndDelete);
        EXPECT_EQ(box->deleteButton()->isVisible(), c.addAndDelete);
        // A user who was an ordinary member could not start deleting before the change and does so
        // now.
        if (c.addAndDelete && !box->isDeleteMode())
            box->deleteButton()->click();
        // Losing the right must end delete mode too, not just hide the buttons.
        EXPECT_EQ(box->isDeleteMode(), c.addAndDelete);
        EXPECT_EQ(offeredRows(), c.offered);
        // Back to the settings page, where row 17 and the name field must follow the new role as
        // well.
        box->onBackClick();
        EXPECT_EQ(box->settingsRow(17)->isVisible(), c.dismiss);
        EXPECT_EQ(box->nameEdit()->isEnabled(), c.editable);
        // What was typed meanwhile is the user's: a notification does not
        // fill the settings again.
        EXPECT_EQ(box->nameText(), QStringLiteral("改过的名字"));
    }
}

// A refusal the server sends is told in a box that runs no modal loop: the
// notifications after it (here the member list as it now is) reach the
// window while the box is still shown.
TEST_F(GroupSettingsFixture, ARefusalsBoxHoldsNoLaterNotificationBack)
{
    // A refused request and the page on which its effect would be seen.
    struct Case
    {
        const char* name;
        int refused; // the module the server refuses
        bool adminPage;
    };
    const std::vector<Case> cases = {
        {"a member's removal", M::MembersRemoved, false},
        {"an administrator's removal", M::AdminsRemoved, true},
        {"new administrators", M::AdminsAdded, true},
    };
    // The newcomer u9 gets role 2 for the administrator page and role 0 for the member page, so
    // that the refill adds a visible row on the page shown.
    const auto withNewcomer = [](bool admin) {
        return makeGroup(L"g1", {{L"me", L"我", 1}, {L"u1", L"张三", 2}, {L"u2", L"李四", 0}, {L"u3", L"王五", 0},
                                    {L"u9", L"新人", admin ? 2 : 0}});
    };
    // Finds the box by its text, so that another box that happens to be open is not taken for it.
    const auto shownRefusal = [] {
        return visibleTopLevel<CMessageBox>([](CMessageBox* b) { return b->textLabel()->fullText() == "没有权限"; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(makeGroup(L"g1", {{L"me", L"我", 1}, {L"u1", L"张三", 2}, {L"u2", L"李四", 0}, {L"u3", L"王五", 0}}));
        if (c.adminPage)
            box->onShowAdmins();
        else
            box->onShowMembers();
        // Makes sure that u9 can come only from the later notification.
        ASSERT_FALSE(rowIds().contains("u9"));
        HeldBoxBreaker breaker;
        // Both notifications go through the observer manager instead of straight to the window, to
        // test the delivery along with the window.
        CUIObserverManager::current()->notify(c.refused, kFailed, L"g1", L"没有权限", nullptr);
        const CGroup after = withNewcomer(c.adminPage);
        CUIObserverManager::current()->notify(M::GroupChanged, kOk, L"g1", L"", &after);
        // The row has to appear while nobody has closed the box.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowIds().contains("u9"); }, velta_test::waitLimitMs(60000)));
        CMessageBox* refusal = shownRefusal();
        EXPECT_NE(refusal, nullptr) << "the box was closed before the later notification came";
        EXPECT_EQ(breaker.broken(), 0) << "the box ran a modal loop";
        // Closes the box if it is there; the checks above do not stop the test when it is missing.
        if (refusal)
            refusal->onOkClick();
        // Removes the window and carries out pending deleteLater() calls, so that no box of this
        // case is found in the next one.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Two rules: a change on the settings page is remembered without building rows, and a record of
// another group is ignored.
TEST_F(GroupSettingsFixture, NotificationsRefillOnlyThisGroupsOpenMemberPage)
{
    open(makeGroup(L"g1", kMembers));
    // Five members, one more than the stored group, so the row count tells which record was used.
    CGroup grown = makeGroup(L"g1", kMembers);
    auto* added = new CGroupMember;
    added->id = L"u9";
    added->name = L"新人";
    grown.members.push_back(added);
    CGroup other = grown;
    other.id = L"g2";

    // On the settings page the record changes but no row is made.
    box->notify(M::MembersAdded, kOk, L"g1", L"", &grown);
    EXPECT_TRUE(rowIds().isEmpty());
    box->onShowMembers();
    // Five rows, although the stored group still has four: the record from the notification was
    // kept and is used once the page opens.
    EXPECT_EQ(rowIds().size(), 5);

    CGroup shrunk = makeGroup(L"g2", {{L"me", L"我", 1}});
    box->notify(M::MembersRemoved, kOk, L"g2", L"", &shrunk);
    // The id names this group but the record inside belongs to g2. Taking it over would shrink the
    // list to one row.
    box->notify(M::MembersRemoved, kOk, L"g1", L"", &shrunk);
    EXPECT_EQ(rowIds().size(), 5);
}

// In a group of two hundred a member taken out or added far down the list
// leaves the list where the user was, and a search stays applied: the
// rows follow the group in place instead of being built again from the top.
TEST_F(GroupSettingsFixture, AMemberChangeKeepsTheListWhereItWasAndItsSearch)
{
    // 201 people, enough to make the list scroll. u170 is the one member with a different name,
    // which the search at the end looks for.
    std::vector<Member> members = {{L"me", L"我", 1}};
    for (int n = 0; n < 200; ++n)
        members.push_back({L"u" + std::to_wstring(n), n == 170 ? L"程红" : L"成员" + std::to_wstring(n), 0});
    open(makeGroup(L"g1", members));
    box->onShowMembers();
    box->deleteButton()->click();
    CCommonList* list = box->memberList();
    QScrollBar* bar = list->verticalScrollBar();
    // Without a scroll range the position checks below would pass for no reason.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() * 3 / 4);
    QApplication::processEvents();
    const int scrolled = bar->value();
    // The row at the top edge of the view marks where the user is. Its id is kept as text, since
    // the row itself might not outlive a rebuild.
    CCommonListItem* top = list->itemAt(QPoint(5, 5));
    ASSERT_NE(top, nullptr);
    const QString topId = top->id();
    // Confirms that the list really scrolled away from its first row.
    ASSERT_NE(topId, "me");

    // Makes a new member list current in the test's own copy, in the store and in the window, so
    // the expected rows can be worked out from that copy later.
    const auto change = [&](int module, std::vector<Member> now) {
        members = std::move(now);
        CGroup after = makeGroup(L"g1", members);
        contacts().groups = {after};
        box->notify(module, kOk, L"g1", L"", &after);
        QApplication::processEvents();
    };
    // The row below the top one leaves; then a newcomer joins at the end.
    const QString gone = list->item(list->row(top) + 1)->id();
    // Copies the group without the one row, keeping the order of the others.
    std::vector<Member> fewer;
    for (const Member& m : members) {
        if (QString::fromStdWString(m.id) != gone)
            fewer.push_back(m);
    }
    change(M::MembersRemoved, fewer);
    std::vector<Member> more = members;
    more.push_back({L"u300", L"新人", 0});
    change(M::MembersAdded, more);

    QStringList expected;
    for (const Member& m : members)
        expected << QString::fromStdWString(m.id);
    EXPECT_EQ(rowIds(), expected);
    // One row left below the top row and one was added at the end, so nothing above the view
    // changed and the scroll value must be the same.
    EXPECT_EQ(bar->value(), scrolled);
    // The same value alone would not prove it, so the person at the top edge is compared too.
    EXPECT_EQ(list->itemAt(QPoint(5, 5))->id().toStdString(), topId.toStdString());
    EXPECT_TRUE(box->isDeleteMode());
    EXPECT_EQ(offeredRows().size(), rowIds().size() - 1); // all but the user's own

    // With a search typed, a change shows still only what the search finds.
    box->searchBar()->setText(QStringLiteral("程"));
    std::vector<Member> less = members;
    // Takes out the second entry, near the top and not the one searched for.
    less.erase(less.begin() + 1);
    change(M::MembersRemoved, less);
    QStringList shown;
    for (CCommonListItem* row : list->items()) {
        // A search hides rows instead of removing them, so the hidden state of each list item is
        // what counts.
        if (!list->findListItem(row)->isHidden())
            shown << row->id();
    }
    EXPECT_EQ(shown.join(QLatin1Char(',')).toStdString(), "u170");
}

// Adding and deleting exclude each other, and leaving the page ends deleting, so the rows come
// back without their delete buttons.
TEST_F(GroupSettingsFixture, AddingWhileDeletingOnlyWarnsAndGoingBackEndsDeleteMode)
{
    open(makeGroup(L"g1", kMembers));
    box->onShowMembers();
    box->deleteButton()->click();
    // Every row but the user's own.
    for (CCommonListItem* row : box->memberList()->items())
        EXPECT_EQ(CBaseGroupSettingsBox::isRowDeleteShown(row), row->id() != "me") << row->id().toStdString();
    // Answers the warning shown in place of the member picker.
    MessageBoxAnswer warning(true);
    box->addButton()->click();
    EXPECT_EQ(warning.text, "请先取消删除操作!");
    EXPECT_EQ(contacts().count("addGroupMember"), 0);

    box->backButton()->click();
    EXPECT_EQ(box->pageMode(), CBaseGroupSettingsBox::SettingsPage);
    EXPECT_FALSE(box->isDeleteMode());
    // Opening the page again must not bring delete mode back.
    box->onShowMembers();
    EXPECT_FALSE(box->isDeleteMode());
    for (CCommonListItem* row : box->memberList()->items())
        EXPECT_FALSE(CBaseGroupSettingsBox::isRowDeleteShown(row));
}

// Typing filters the member list by the name, its full pinyin or its initials, without regard to
// case.
TEST_F(GroupSettingsFixture, MemberSearchMatchesTextPinyinAndInitialsInAnyCase)
{
    open(makeGroup(L"g1", kMembers));
    box->onShowMembers();
    struct Case
    {
        QString key;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"zs", {"u1"}},          // initials of 张三
        {"ZS", {"u1"}},          // typed in upper case
        {"wangw", {"u3"}},       // a piece of the full pinyin
        {"李", {"u2"}},          // the name itself
        {"", {"me", "u1", "u2", "u3"}},
    };
    for (const Case& c : cases) {
        // The rows are read straight after this, so the filter has to apply as soon as the text
        // changes.
        box->searchBar()->setText(c.key);
        QStringList shown;
        for (CCommonListItem* row : box->memberList()->items()) {
            if (!box->memberList()->findListItem(row)->isHidden())
                shown << row->id();
        }
        EXPECT_EQ(shown, c.shown) << c.key.toStdString();
    }
}

// The picker opened by the add button knows the present members, and closing it without a choice
// sends nothing.
TEST_F(GroupSettingsFixture, AddMembersPresetsTheMembersAndSendsOnlyNewIds)
{
    open(makeGroup(L"g1", kMembers));
    box->onShowMembers();
    QStringList preset;
    // The click below does not return while the picker is open, so a timer running in the picker's
    // own event loop has to read and close it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&preset, poll] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CCreateGroupBox*>(w);
            if (dialog && dialog->isVisible()) {
                // Stopped before the dialog closes, so that it cannot fire again on a dialog that
                // is already being dealt with.
                poll->stop();
                poll->deleteLater();
                preset = dialog->memberIds();
                dialog->close();
            }
        }
    });
    poll->start(10);
    box->addButton()->click();
    // Filled by the timer during the click; an empty list would mean that the picker was never
    // seen.
    EXPECT_EQ(preset, (QStringList{"me", "u1", "u2", "u3"}));
    EXPECT_EQ(contacts().count("addGroupMember"), 0);
}

// Every row of the settings page, the owner's 解散群组 the lowest, sits
// wholly above the bar of 确定 and 取消 and inside the window: the bar
// never covers the last row, and neither reaches past the window's edge.
TEST_F(GroupSettingsFixture, TheBottomBarCoversNoRowOfTheSettingsPage)
{
    struct Case
    {
        const char* name;
        int myRole;
        // The row that ends the page for this role: 17 for the owner, 15 for a member, who does
        // not have row 17.
        int lowestRow;
    };
    for (const Case& c : {Case{"owner", 1, 17}, Case{"member", 0, 15}}) {
        SCOPED_TRACE(c.name);
        std::vector<Member> members = {{L"u1", L"张三", 1}};
        if (c.myRole != 0)
            members.push_back({L"me", L"我", c.myRole});
        open(makeGroup(L"g1", members));
        ASSERT_TRUE(box->settingsRow(c.lowestRow)->isVisible());
        QWidget* row = box->settingsRow(c.lowestRow);
        // Row, bar and visible part have different parents, so they are all mapped to the window's
        // coordinates before they are compared.
        const QRect rowInBox(row->mapTo(box.get(), QPoint(0, 0)), row->size());
        QWidget* bar = box->okButton()->parentWidget();
        const QRect barInBox(bar->mapTo(box.get(), QPoint(0, 0)), bar->size());
        // QRect::bottom() is the last line inside the rectangle, y + height - 1, so a row that
        // touches the bar without overlapping still passes.
        EXPECT_LE(rowInBox.bottom(), barInBox.top() - 1) << "row " << rowInBox.bottom() << ", bar " << barInBox.top();
        EXPECT_LE(barInBox.bottom(), box->height() - 1);
        // The row is seen whole: not under the bar, nor cut off by the
        // bottom of the page's visible part.
        EXPECT_TRUE(rowInBox.intersected(barInBox).isEmpty());
        // The parent of the scrolled content is the part that is seen; content beyond it would be
        // cut off.
        QWidget* visible = box->settingsContent()->parentWidget();
        const QRect visibleInBox(visible->mapTo(box.get(), QPoint(0, 0)), visible->size());
        EXPECT_GE(rowInBox.top(), visibleInBox.top());
        EXPECT_LE(rowInBox.bottom(), visibleInBox.bottom());
    }
}

// Both actions leave or end the group for good, so no request may go out before the question is
// answered with yes.
TEST_F(GroupSettingsFixture, QuitAndDismissAskFirst)
{
    open(makeGroup(L"g1", kMembers));
    {
        MessageBoxAnswer no(false);
        box->onQuitGroup();
        EXPECT_EQ(no.text, "是否退出群组?");
    }
    // Answered with no, quitting sends nothing.
    EXPECT_EQ(contacts().count("quitGroup"), 0);
    MessageBoxAnswer yes(true);
    box->onDismissGroup();
    EXPECT_EQ(yes.text, "是否解散群组?");
    // After a yes the request carries the group's id alone.
    EXPECT_EQ(contacts().lastArgs("delGroup"), QStringList{"g1"});
}

// Asking for the same group twice must return the window already open instead of a second one with
// its own unsaved changes.
TEST_F(GroupSettingsFixture, OneWindowPerGroup)
{
    contacts().groups = {makeGroup(L"g1", kMembers)};
    CGroupSettingsBox* first = CGroupSettingsBox::showFor("g1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CGroupSettingsBox::showFor("g1"), first);
    EXPECT_EQ(CGroupSettingsBox::showFor(""), nullptr);
    // The window was not made by the fixture, so the test closes it and lets the closing finish
    // before the fakes go.
    first->close();
    QApplication::processEvents();
}

// ---- administrator picker ------------------------------------------------------------------

struct AdminPickerFixture : ::testing::Test
{
    // As in the settings fixture, the group is stored first, because loadGroup() is given just an
    // id.
    void open(const std::vector<Member>& members)
    {
        controls.contactsFake.groups = {makeGroup(L"g1", members)};
        picker = std::make_unique<CSelGroupAdminsWin>();
        picker->loadGroup("g1");
        picker->show();
        QApplication::processEvents();
    }
    // Raises the list's click signal directly, without a mouse position, so the row need not be in
    // view.
    void clickCandidate(const QString& id)
    {
        picker->candidateList()->emitSingleClicked(picker->candidateList()->itemById(id));
    }
    // Turns the picker's wide-string ids into text that can be compared, in the picker's order.
    QStringList chosen()
    {
        QStringList ids;
        for (const std::wstring& id : picker->chosenIds())
            ids << QString::fromStdWString(id);
        return ids;
    }

    // Declared before the picker, so they outlive it when the fixture is destroyed.
    UiRig rig;
    FakeWindowControls controls;
    std::unique_ptr<CSelGroupAdminsWin> picker;
};

TEST_F(AdminPickerFixture, AGroupOfAdministratorsOffersNoOne)
{
    open({{L"a", L"甲", 1}, {L"b", L"乙", 1}});
    EXPECT_EQ(picker->candidateList()->count(), 0);
    // With nobody to choose there is nothing to confirm, so "确定" stays disabled.
    EXPECT_FALSE(picker->okButton()->isEnabled());
}

// A line in the colour between controls closes the left column on its right
// and runs under the search row.
TEST_F(AdminPickerFixture, TheLeftColumnAndTheSearchRowAreLinedOff)
{
    open(kMembers);
    // Taken from the skin instead of written out here, so the test follows a change of the colour.
    const QColor line = ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("BorderColorBetweenControl"));
    ASSERT_TRUE(line.isValid());
    const QImage shot = picker->grab().toImage();
    // The picture has device pixels while widgets use logical ones, so positions are multiplied by
    // this before a pixel is read.
    const qreal scale = shot.devicePixelRatio();
    const auto at = [&](QWidget* widget, QPoint point) {
        const QPoint p = widget->mapTo(picker.get(), point) * scale;
        return QColor(shot.pixel(p));
    };
    QWidget* row = picker->searchBar()->parentWidget();
    ASSERT_NE(row, nullptr);
    const int middle = row->width() / 2;
    EXPECT_EQ(at(row, QPoint(middle, row->height() - 1)), line) << "under the search";
    // The line above the last one must differ, which shows a thin border rather than a row filled
    // with the colour.
    EXPECT_NE(at(row, QPoint(middle, row->height() - 2)), line);
    // The search row's parent is the left column, whose last pixel column carries the other line.
    QWidget* column = row->parentWidget();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(at(column, QPoint(column->width() - 1, column->height() / 2)), line) << "right of the left column";
}

// The roles as the server sends them: the owner (1) and the administrators
// (2) are listed as administrators and not offered; the members (3) are.
TEST_F(GroupSettingsFixture, TheOwnerAndTheAdministratorsOfTheServerAreTheAdministrators)
{
    // Roles 2 and 3 are told apart here: u1 belongs on the administrator page, u2 and u3 do not.
    CGroup group = makeGroup(L"g1", {{L"me", L"我", 1}, {L"u1", L"张三", 2}, {L"u2", L"李四", 3}, {L"u3", L"王五", 3}});
    // Names the owner explicitly as well, which makeGroup() does not do.
    group.ownerId = L"me";
    open(group);
    box->onShowAdmins();
    EXPECT_EQ(rowIds(), (QStringList{"me", "u1"}));
    box->onShowMembers();
    EXPECT_EQ(rowIds(), (QStringList{"me", "u1", "u2", "u3"}));
    // The owner's row is not taken off the list, even beside another
    // administrator; the other administrator's is.
    box->onShowAdmins();
    box->deleteButton()->click();
    ASSERT_TRUE(box->isDeleteMode());
    {
        MessageBoxAnswer answer(true);
        box->onItemDelClicked("me");
        // Two administrators exist, so this is not the rule about the last one; the owner's role
        // itself cannot be taken away, and the warning says so.
        EXPECT_EQ(answer.text, "不能移除群主的管理员角色");
    }
    EXPECT_EQ(contacts().count("delGroupAdmin"), 0);
    EXPECT_FALSE(CBaseGroupSettingsBox::isRowPending(box->memberList()->itemById("me")));
    {
        MessageBoxAnswer ok(true);
        box->onItemDelClicked("u1");
    }
    EXPECT_EQ(contacts().lastArgs("delGroupAdmin"), (QStringList{"g1", "u1"}));
    // The removal of u1 has been asked but not confirmed, so the stored group still has u1 as an
    // administrator and the picker must leave that person out.
    CSelGroupAdminsWin picker;
    picker.loadGroup("g1");
    QStringList offered;
    for (CCommonListItem* row : picker.candidateList()->items())
        offered << row->id();
    EXPECT_EQ(offered, (QStringList{"u2", "u3"}));
}

// The candidate's tick and the chosen list are two views of one choice, and a click in either list
// changes both.
TEST_F(AdminPickerFixture, TheChosenListFollowsTheTicksAndUnticksFromItsOwnRows)
{
    open(kMembers);
    // The two people with role 1 are left out of the candidates.
    ASSERT_EQ(picker->candidateList()->count(), 2); // 李四, 王五
    clickCandidate("u2");
    clickCandidate("u3");
    EXPECT_EQ(chosen(), (QStringList{"u2", "u3"}));
    EXPECT_TRUE(picker->okButton()->isEnabled());

    // Hidden by the search, the candidate is still unticked from the chosen list.
    picker->searchBar()->setText("WANG");
    EXPECT_TRUE(picker->candidateList()->findListItem(picker->candidateList()->itemById("u2"))->isHidden());
    // Clicking a chosen row takes it back, and the tick has to go from the candidate even while
    // the search hides it.
    picker->chosenList()->emitSingleClicked(picker->chosenList()->itemById("u2"));
    EXPECT_FALSE(picker->candidateList()->itemById("u2")->isChecked());
    EXPECT_EQ(chosen(), QStringList{"u3"});

    // A second click on a ticked candidate unticks it; with nothing chosen, "确定" is disabled
    // again.
    clickCandidate("u3");
    EXPECT_TRUE(chosen().isEmpty());
    EXPECT_FALSE(picker->okButton()->isEnabled());
}

// The caller tells the outcomes apart by isConfirmed(), not by the ticks, which remain after
// cancelling.
TEST_F(AdminPickerFixture, OnlyOkConfirms)
{
    open(kMembers);
    clickCandidate("u2");
    picker->cancelButton()->click();
    EXPECT_FALSE(picker->isConfirmed());
    // The same picker is shown again, with u2 still ticked, and confirmed this time.
    picker->show();
    picker->okButton()->click();
    EXPECT_TRUE(picker->isConfirmed());
    EXPECT_EQ(chosen(), QStringList{"u2"});
}

// ---- add-friend dialog ---------------------------------------------------------------------

struct AddFriendFixture : ::testing::Test
{
    // The user's own name goes into the greeting. Only u2 is known to the fake, so any other id is
    // an unknown user.
    void SetUp() override
    {
        controls.accountFake.currentUser = makeUser(L"me", L"张三");
        controls.contactsFake.users[L"u2"] = makeUser(L"u2", L"李四");
    }
    UiRig rig;
    FakeWindowControls controls;
};

TEST_F(AddFriendFixture, SendingClosesAndSendsOneRequestWithTheTypedText)
{
    CAddNewFriendWin dialog;
    dialog.setUser("u2");
    dialog.show();
    EXPECT_EQ(dialog.verificationEdit()->toPlainText(), "我是张三");
    const QTextCursor cursor = dialog.verificationEdit()->textCursor();
    // The greeting is "我是" plus the name: positions 2 to 4 cover the two characters of the name.
    EXPECT_EQ(cursor.selectionStart(), 2);
    EXPECT_EQ(cursor.selectionEnd(), 4);
    // Typing at once replaces the selected name.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("李雷"));
    // The event has no key code, just text, and goes to the field directly, so no keyboard focus
    // is needed.
    QApplication::sendEvent(dialog.verificationEdit(), &typed);
    EXPECT_EQ(dialog.verificationEdit()->toPlainText(), "我是李雷");

    dialog.sendButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    // Closing the dialog again after it has sent must not send a second request.
    dialog.close();
    EXPECT_EQ(controls.contactsFake.count("addFriend"), 1);
    // The arguments are the id, the stored name and the text as it was typed.
    EXPECT_EQ(controls.contactsFake.lastArgs("addFriend"), (QStringList{"u2", "李四", "我是李雷"}));
}

// Two ways to end without a request: closing by the title bar, and a user that the control does
// not know.
TEST_F(AddFriendFixture, TheTitleBarCloseAndAnUnknownUserSendNothing)
{
    {
        CAddNewFriendWin dialog;
        dialog.setUser("u2");
        dialog.show();
        dialog.verificationEdit()->clear();
        auto* bar = qobject_cast<CCustomTitleBar*>(dialog.titleBar());
        ASSERT_NE(bar, nullptr);
        // Goes through the bar's own button, so its connection to the dialog is tested as well.
        bar->closeBtn()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        CAddNewFriendWin dialog;
        dialog.setUser("nobody");
        dialog.show();
        EXPECT_TRUE(dialog.userId().isEmpty());
        EXPECT_FALSE(dialog.sendButton()->isEnabled());
        // Called past the disabled button: the slot must also refuse when there is no user.
        dialog.onOkBtnClicked();
    }
    // Checked once for both dialogs, since the fake counts across them.
    EXPECT_EQ(controls.contactsFake.count("addFriend"), 0);
}

TEST_F(AddFriendFixture, AnEmptyVerificationTextIsSentEmpty)
{
    CAddNewFriendWin dialog;
    dialog.setUser("u2");
    dialog.show();
    // The user's clearing is respected: the greeting is not put back when sending.
    dialog.verificationEdit()->clear();
    dialog.sendButton()->click();
    EXPECT_EQ(controls.contactsFake.lastArgs("addFriend"), (QStringList{"u2", "李四", ""}));
}

TEST_F(AddFriendFixture, TheTitleHintAndNameShareOneGreyTwelvePixelLook)
{
    CAddNewFriendWin dialog;
    dialog.setUser("u2");
    dialog.show();
    QApplication::processEvents();
    // The labels are found by the text they show, so the check needs no access to the dialog's own
    // fields.
    for (const QString text : {"添加好友", "请输入验证信息:", "李四"}) {
        QLabel* found = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == text)
                found = label;
        }
        ASSERT_NE(found, nullptr) << text.toStdString();
        EXPECT_EQ(found->font().pixelSize(), 12) << text.toStdString();
        // The colour is written with its alpha first: ff is opaque, followed by the grey 747474.
        EXPECT_EQ(found->palette().color(QPalette::WindowText), QColor(QStringLiteral("#ff747474")))
            << text.toStdString();
    }
}

} // namespace
