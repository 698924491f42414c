// Renders the address book, the user card, the create-group, add-friend and
// group settings dialogs and the member and administrator pickers over a small organisation into PNG files under the build
// folder (gallery/contacts_*.png), for a person to look at.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/contacts/AddNewFriendWin.h"
#include "ui/contacts/AddressBox.h"
#include "ui/contacts/AddressTreeShowBox.h"
#include "ui/contacts/ClearCacheWin.h"
#include "ui/contacts/CreateGroupBox.h"
#include "ui/contacts/GroupSettingsBox.h"
#include "ui/contacts/HotKeys.h"
#include "ui/contacts/PersonalDataWin.h"
#include "ui/contacts/PersonalSettingsWin.h"
#include "ui/contacts/SelGroupAdminsWin.h"
#include "ui/contacts/SelectTreeWin.h"
#include "ui/contacts/SystemSettingsWin.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"

#include <algorithm>
#include <tuple>

namespace {

// The user works at the head office ("总部") in one department and post.
void addHeadOfficePost(CUser& user, const wchar_t* department, const wchar_t* title)
{
    // The post's corpId repeats this entrance's id, and its pathName repeats the subUnitName.
    // Change them in pairs, or the post no longer belongs to the unit listed beside it.
    auto* unit = new CEntrance;
    unit->id = L"c1";
    unit->subUnitId = L"s1";
    unit->subUnitName = L"总部";
    user.entrances.push_back(unit);
    auto* post = new CPosition;
    post->corpId = L"c1";
    post->departmentName = department;
    post->name = title;
    post->pathName = L"总部";
    user.positions.push_back(post);
}

// gtest builds a new fixture for each test, so a test may change the stored friends, groups or
// signed-in user without affecting the next picture.
struct GalleryFixture : ::testing::Test
{
    void SetUp() override
    {
        CDepartment root;
        // The 12 is stored as userCount as it stands, and addMember doesn't adjust it: the
        // department reports 12 people while only the four below have records.
        CDepartment* d1 = newDepartment(L"d1", L"研发部", L"", 12);
        for (const auto& p : std::vector<std::pair<std::wstring, std::wstring>>{
                 {L"u1", L"张三"}, {L"u2", L"李四"}, {L"u3", L"王五"}, {L"u4", L"赵六"}})
            addMember(*d1, p.first, p.second);
        d1->children.push_back(newDepartment(L"d11", L"前端组", L"d1", 4));
        d1->children.push_back(newDepartment(L"d12", L"测试组", L"d1", 3));
        root.children.push_back(d1);
        root.children.push_back(newDepartment(L"d2", L"市场部", L"", 8));
        // newDepartment works out isShowOnlineState from the id, so changing this id can change
        // how the row is drawn, while changing the name can't.
        root.children.push_back(newDepartment(L"v-oa9", L"外协人员", L"", 5));
        // The empty id is the key of the root. The whole tree is built before it is stored, and d1
        // is stored once more under its own id for windows that ask for that department alone.
        contacts().departments[L""] = root;
        contacts().departments[L"d1"] = *d1;
        contacts().states[L"u1"] = PresenceOnline;
        contacts().states[L"u3"] = PresenceOnline;
        // A fixed answer, not a sum of the states above: two people are marked online, yet the
        // count given is 3.
        contacts().answers["onlineCount"] = 3;
        // The names start with Chinese characters, a Latin letter and a digit, to show how a list
        // arranged by first letter places each kind. 张三 is also a member of d1, so he appears both
        // as a friend and in the tree.
        contacts().friends = {makeUser(L"u1", L"张三"), makeUser(L"u5", L"阿明"), makeUser(L"u6", L"Bob"),
                              makeUser(L"u7", L"陈静"), makeUser(L"u8", L"007特工")};
        CUser card = makeUser(L"u1", L"张三");
        card.mobile = L"13800138000";
        card.email = L"zhangsan@example.com";
        card.telephone = L"010-88886666";
        addHeadOfficePost(card, L"研发部", L"高级工程师");
        // Stored only once all its fields are filled. The settings and profile tests copy this
        // entry as their starting user, so a change here shows in their pictures too.
        contacts().users[L"u1"] = card;
        contacts().users[L"u7"] = makeUser(L"u7", L"陈静");
        ModuleConfigInfo info;
        for (const char* key : {"NewFriend", "CorpAddBook", "GroupList", "FriendCorp", "CorpGroup"})
            info.addbookMenu.append({QString::fromLatin1(key).toStdWString(), L"", true, false});
        environment.moduleConfig().set(info);
        // The fake keeps a pointer, not a copy. The environment is declared before the controls
        // and is therefore destroyed after them, so the pointer stays valid; keep that order of
        // the members.
        controls.accountFake.environment = &environment;
    }
    FakeContactsControl& contacts() { return controls.contactsFake; }

    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
};

TEST_F(GalleryFixture, AddressBook)
{
    CAddressBox box;
    box.resize(900, 600);
    box.show();
    // Runs the events that show() queued, so that the window is laid out before its picture is
    // taken. The other tests do this before their snapshots for the same reason.
    QApplication::processEvents();
    snapshot(&box, "contacts_addressbook.png");
}

// The card of 陈静, then 陈静 removed from the friends: the page as with
// nobody chosen.
TEST_F(GalleryFixture, AddressBookAfterTheFriendOnTheCardWent)
{
    CAddressBox box;
    box.resize(900, 600);
    box.show();
    QApplication::processEvents();
    CCommonListItem* friendRow = box.getMainList()->itemById(QStringLiteral("u7"));
    ASSERT_NE(friendRow, nullptr);
    // No mouse event is sent: the row is made current and the click handler is then called by
    // hand, which together stand for a user's click.
    box.getMainList()->setCurrentItem(friendRow);
    box.onItemClicked(friendRow);
    QApplication::processEvents();
    snapshot(&box, "contacts_addressbook_card.png");
    auto& friends = contacts().friends;
    // The store has to lose the friend before the notification goes out, so that a list read again
    // in response no longer finds u7. Only the friend entry goes; the record in users stays.
    friends.erase(
        std::remove_if(friends.begin(), friends.end(), [](const CUser& u) { return u.id == L"u7"; }), friends.end());
    box.notify(UiNotifyModule::FriendRemoved, UiNotifyResult::Succeeded, L"u7", L"", nullptr);
    QApplication::processEvents();
    snapshot(&box, "contacts_addressbook_friend_gone.png");
}

TEST_F(GalleryFixture, UserCard)
{
    CUserPreViewWinEx card;
    card.resize(360, 560);
    card.show();
    card.setUser(QStringLiteral("u1"), nullptr);
    QApplication::processEvents();
    snapshot(&card, "contacts_usercard.png");
}

TEST_F(GalleryFixture, CreateGroupDialog)
{
    CCreateGroupBox dialog;
    // A preset person's row can't be ticked and doesn't join the selection, so the picture has u2
    // disabled beside the two people ticked below.
    dialog.setMemberIds(QStringList{"u2"});
    dialog.show();
    QApplication::processEvents();
    // u1 is both a friend and a member of d1, so one call has to tick rows in both lists; u7 is
    // only a friend.
    dialog.ItemClickedSel("u1", true);
    dialog.ItemClickedSel("u7", true);
    QApplication::processEvents();
    snapshot(&dialog, "contacts_creategroup.png");
}

TEST_F(GalleryFixture, MemberPicker)
{
    CSelectTreeWin picker;
    picker.setSelectGroupEabled(true);
    picker.setCheckedIds({"u2"});
    picker.show();
    QApplication::processEvents();
    CCommonListItem* row = picker.tree()->itemById("u1");
    // The check box changes first and the handler is then told the new state, since calling the
    // handler directly skips the click that would have set the box.
    row->setChecked(true, false);
    picker.onTreeItemClicked(row, true);
    QApplication::processEvents();
    snapshot(&picker, "contacts_memberpicker.png");
}

// Builds group g1 with five members. The flag changes only the name and the system field, and
// myRole applies only to "me"; u1 has role 1 and the other three role 0 in each variant.
CGroup galleryGroup(bool system, int myRole)
{
    CGroup group;
    group.id = L"g1";
    group.name = system ? L"全体员工" : L"研发周会";
    group.intro = L"每周一上午十点";
    group.fixed = 1;
    group.disturb = 0;
    group.system = system ? 1 : 0;
    const std::vector<std::tuple<std::wstring, std::wstring, int>> members = {
        {L"me", L"我", myRole}, {L"u1", L"张三", 1}, {L"u2", L"李四", 0}, {L"u3", L"王五", 0}, {L"u4", L"赵六", 0}};
    for (const auto& m : members) {
        auto* member = new CGroupMember;
        member->id = std::get<0>(m);
        member->name = std::get<1>(m);
        member->role = std::get<2>(m);
        group.members.push_back(member);
    }
    return group;
}

TEST_F(GalleryFixture, GroupSettings)
{
    // The id must equal that of the first member in galleryGroup, because that is how the role
    // given there becomes the signed-in user's own.
    controls.accountFake.currentUser = makeUser(L"me", L"我");
    struct Shot
    {
        bool system;
        int role;
        const char* file;
    };
    for (const Shot& shot : {Shot{false, 1, "contacts_groupsettings_admin.png"},
                             Shot{false, 0, "contacts_groupsettings_member.png"},
                             Shot{true, 0, "contacts_groupsettings_system.png"}}) {
        // Replaces the whole list, so "g1" names a different group in each pass, and the new box
        // below starts without anything left from the pass before.
        contacts().groups = {galleryGroup(shot.system, shot.role)};
        CGroupSettingsBox box;
        box.setGroup("g1");
        box.show();
        QApplication::processEvents();
        snapshot(&box, shot.file);
    }
    // The store still holds the group of the last pass, with system true and role 0, and this box
    // is opened on it.
    CGroupSettingsBox box;
    box.setGroup("g1");
    box.show();
    box.onShowMembers();
    box.onDelBtn();
    QApplication::processEvents();
    snapshot(&box, "contacts_groupsettings_members.png");
}

TEST_F(GalleryFixture, AdminPickerAndAddFriend)
{
    contacts().groups = {galleryGroup(false, 1)};
    CSelGroupAdminsWin picker;
    // Looks the group up by id, so it must be in the store by now. With "me" and u1 at role 1, u2
    // is one of the three members at role 0.
    picker.loadGroup("g1");
    picker.show();
    QApplication::processEvents();
    // The row is found by id and its click emitted from the list, so the result doesn't depend on
    // where the row is drawn.
    picker.candidateList()->emitSingleClicked(picker.candidateList()->itemById("u2"));
    QApplication::processEvents();
    snapshot(&picker, "contacts_adminpicker.png");

    controls.accountFake.currentUser = makeUser(L"me", L"张三");
    CAddNewFriendWin dialog;
    dialog.setUser("u7");
    dialog.show();
    QApplication::processEvents();
    snapshot(&dialog, "contacts_addfriend.png");
}

TEST_F(GalleryFixture, SystemSettings)
{
    CUser self = contacts().users[L"u1"];
    controls.accountFake.currentUser = self;
    // Set before the page is constructed, so that it is already true whenever the page asks.
    controls.extrasFake.hasNewVersion = true;
    CSystemSettingsWin page;
    page.show();
    QApplication::processEvents();
    snapshot(&page, "contacts_systemsettings.png");

    CBaseHotKeys keys;
    keys.setShortcutText("Ctrl + Shift + A");
    keys.show();
    QApplication::processEvents();
    snapshot(&keys, "contacts_hotkeys.png");

    CClearCacheWin cache;
    cache.show();
    QApplication::processEvents();
    snapshot(&cache, "contacts_clearcache.png");
}

TEST_F(GalleryFixture, PersonalSettings)
{
    // The extra fields go into a copy that becomes the signed-in user; the stored u1 stays without
    // them.
    CUser self = contacts().users[L"u1"];
    self.signature = L"专注前端与交互";
    self.qq = L"123456789";
    self.sex = 1;
    controls.accountFake.currentUser = self;
    auto* page = new CPersonalSettingsWin;
    page->show();
    QApplication::processEvents();
    snapshot(page, "contacts_personalsettings.png");
    // The same page is photographed again after the pen button's handler, so the two pictures
    // differ only by what that handler changed.
    page->onBtnPen();
    QApplication::processEvents();
    snapshot(page, "contacts_personalsettings_edit.png");
    delete page;
}

TEST_F(GalleryFixture, ProfileCard)
{
    controls.accountFake.currentUser = makeUser(L"me", L"我");
    CUser user = contacts().users[L"u1"];
    user.signature = L"专注前端与交互";
    user.qq = L"123456789";
    // The card is given only an id, so the changed copy has to be written back before setUser for
    // the new fields to be found.
    contacts().users[L"u1"] = user;
    auto* card = new CPersonalDataWinEx;
    card->setUser("u1", nullptr);
    card->show();
    QApplication::processEvents();
    snapshot(card, "contacts_profilecard.png");
    delete card;

    // Long texts beside the two buttons and in the fields.
    user = makeUser(L"u9", L"欧阳司马长孙慕容上官诸葛令狐");
    user.signature = L"专注前端与交互设计，也写一点后端和运维脚本，欢迎交流";
    user.email = L"ouyang.simazhangsun.murong@engineering.example.com";
    user.mobile = L"13800138000";
    // makeUser replaced the data of u1 in this variable, so this is the only post the long card
    // has.
    addHeadOfficePost(user, L"平台研发中心前端基础设施部", L"高级前端开发工程师兼技术负责人");
    // u9 exists only here, in no department and not among the friends, so the card can find this
    // person only by id.
    contacts().users[L"u9"] = user;
    card = new CPersonalDataWinEx;
    card->setUser("u9", nullptr);
    card->show();
    QApplication::processEvents();
    snapshot(card, "contacts_profilecard_long.png");
    delete card;
}

} // namespace
