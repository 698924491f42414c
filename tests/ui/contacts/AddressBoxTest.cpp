// The address-book page: friends under their letters, the configured
// entries, the friend-request marker and removing a friend.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/AddressBox.h"
#include "ui/contacts/NewFriendShowBox.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/VBoxLayout.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using M = UiNotifyModule::Code;

// Opens the address-book page over fake controls, with its settings file in a temporary directory.
// Members are destroyed in reverse order, so box goes first, while the controls, environment and
// directory it works with still exist.
struct AddressBoxFixture : ::testing::Test
{
    AddressBoxFixture()
    {
        ModuleConfigInfo info;
        // Five keys are configured but four rows result: NewFriend, CorpAddBook, GroupList and
        // FriendCorp get the ids 0 to 3, and CorpGroup gets none. The empty second field keeps an
        // entry's default name, and the third says whether it is shown.
        for (const char* key : {"NewFriend", "CorpAddBook", "GroupList", "FriendCorp", "CorpGroup"})
            info.addbookMenu.append({QString::fromLatin1(key).toStdWString(), L"", true, false});
        environment.moduleConfig().set(info);
        environment.userConfig().load(configPath().toStdWString(), dir.path().toStdWString());
        controls.accountFake.environment = &environment;
    }
    QString configPath() const { return dir.filePath("config.txt"); }
    // The main list as "id:text" from the first row down.
    QStringList rows()
    {
        // Hidden rows are listed too; the menu test checks isHidden itself for that reason.
        QStringList out;
        CCommonList* list = box->getMainList();
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->id() + ":" + list->item(i)->text();
        return out;
    }
    // Builds a new page on each call and replaces the previous one. The rows are filled by the
    // time it returns, so friends, settings and menu configuration have to be set before it.
    void open()
    {
        box = std::make_unique<CAddressBox>();
        box->resize(800, 600);
        box->show();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    std::unique_ptr<CAddressBox> box;
};

TEST_F(AddressBoxFixture, FriendsStandUnderSortedLettersWithOthersLastAndReloadsDoNotDuplicate)
{
    // The ids clash on purpose: 0 and 1 are also entry ids, and A is also the id of a letter row.
    // A lookup by id alone could therefore hit the wrong row.
    controls.contactsFake.friends = {makeUser(L"1", L"张三"), makeUser(L"0", L"阿明"), makeUser(L"A", L"Bob"),
                                     makeUser(L"4", L"9号"), makeUser(L"5", L"张"), makeUser(L"6", L"anna")};
    open();
    // Chinese names are filed under the first letter of their reading, 阿明 under A and 张三 under Z,
    // and 9号 falls under #. Within a letter anna comes before 阿明, and 张 before the longer 张三.
    const QStringList expected = {"0:新的好友", "1:通讯录", "2:群组", "3:友好企业", "A:A", "6:anna", "0:阿明",
                                  "B:B", "A:Bob", "Z:Z", "5:张", "1:张三", "#:#", "4:9号"};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(controls.contactsFake.lastArgs("getFriends"), QStringList{"true"});
    // Sent twice, so friend or letter rows left over from one rebuild would show up as duplicates.
    // The re-read passes false to getFriends, where opening the page passed true.
    box->notify(M::FriendsLoaded, kOk, L"", L"", nullptr);
    box->notify(M::FriendsLoaded, kOk, L"", L"", nullptr);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(controls.contactsFake.lastArgs("getFriends"), QStringList{"false"});
    // A friend removed on the server goes with the next rebuild.
    controls.contactsFake.friends.erase(controls.contactsFake.friends.begin());
    // Friend 1 shares its id with the 通讯录 entry, so the checks below make sure that the friend's
    // row goes and the entry stays.
    box->notify(M::FriendRemoved, kOk, L"1", L"", nullptr);
    EXPECT_FALSE(rows().contains("1:张三"));
    EXPECT_TRUE(rows().contains("1:通讯录"));
}

// The friends are made again whenever the list arrives or changes: the
// friend selected stays selected and the list stays where it was scrolled
// to; a friend who went leaves no row selected.
TEST_F(AddressBoxFixture, ARebuildKeepsTheSelectedFriendAndTheScroll)
{
    for (int i = 0; i < 300; ++i) {
        controls.contactsFake.friends.push_back(
            makeUser(QStringLiteral("u%1").arg(i).toStdWString(), QStringLiteral("张%1").arg(i).toStdWString()));
    }
    open();
    CCommonList* list = box->getMainList();
    // Four entries, the single letter Z that all the 张 names share, and 300 friends make 305 rows.
    ASSERT_EQ(list->count(), 4 + 1 + 300);
    CCommonListItem* chosen = list->itemById("u150");
    // Centring a row in the middle of the list gives a scroll position away from the top, so a
    // rebuild that jumped back to the start would be noticed.
    list->scrollToItem(list->findListItem(chosen), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    list->setCurrentItem(chosen);
    // Making the row current selects it; this separate call is what opens the card, and both must
    // survive the rebuild.
    box->onItemClicked(chosen);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const QStringList before = rows();

    box->notify(M::FriendsLoaded, kOk, L"", L"", nullptr);
    QApplication::processEvents();
    EXPECT_EQ(rows(), before);
    ASSERT_NE(list->currentItem(), nullptr);
    // Compared by id and not with chosen, because the rebuild makes the friend rows again and the
    // old pointer may no longer be valid.
    EXPECT_EQ(list->currentItem()->id(), QStringLiteral("u150"));
    EXPECT_TRUE(box->isFriendRow(list->currentItem()));
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(box->userCard()->isVisible());

    // Another friend going leaves the card as it is.
    controls.contactsFake.friends.erase(controls.contactsFake.friends.begin() + 10);
    // The list is in id order from u0, so index 10 was u10.
    box->notify(M::FriendRemoved, kOk, L"u10", L"", nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(box->userCard()->isVisible());
    EXPECT_EQ(box->userCard()->userId(), QStringLiteral("u150"));

    // The selected friend removed on the server: no friend row stays
    // selected, and the card of someone no longer listed goes with it; the
    // page shows what it shows with nobody chosen.
    controls.contactsFake.friends.erase(controls.contactsFake.friends.begin() + 149);
    // With u10 already gone, u150 had moved from index 150 to 149, which is the one erased above.
    box->notify(M::FriendRemoved, kOk, L"u150", L"", nullptr);
    QApplication::processEvents();
    EXPECT_EQ(list->itemById("u150"), nullptr);
    EXPECT_FALSE(box->isFriendRow(list->currentItem()));
    EXPECT_FALSE(box->userCard()->isVisible());
    // The logo is the detail area's placeholder, so finding it visible shows that the page went
    // back to its state with nobody chosen.
    QWidget* logo = box->detailArea()->widgetById(QStringLiteral("logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->isVisible());
    // A friend chosen again shows the card again.
    CCommonListItem* next = list->itemById("u151");
    list->setCurrentItem(next);
    box->onItemClicked(next);
    EXPECT_TRUE(box->userCard()->isVisible());
    EXPECT_EQ(box->userCard()->userId(), QStringLiteral("u151"));
}

TEST_F(AddressBoxFixture, TheMenuConfigurationOrdersRenamesAndHidesTheEntries)
{
    struct Case
    {
        std::vector<CModuleItem> menu;
        QStringList shown; // visible entries, in order
    };
    // The ids follow the keys and not the positions: FriendCorp stays 3 although it is listed
    // first under its new name. NewFriend keeps its default name, GroupList is switched off,
    // CorpGroup has no row, and the unlisted CorpAddBook must not appear. An empty menu shows no
    // entries.
    const std::vector<Case> cases = {
        {{{L"FriendCorp", L"伙伴", true, false}, {L"CorpGroup", L"", true, false}, {L"NewFriend", L"", true, false},
          {L"GroupList", L"", false, false}},
         {"3:伙伴", "0:新的好友"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ModuleConfigInfo info;
        for (const CModuleItem& item : c.menu)
            info.addbookMenu.append(item);
        // Set before open(), so the new page is built from this case's menu.
        environment.moduleConfig().set(info);
        open();
        QStringList shown;
        CCommonList* list = box->getMainList();
        for (int i = 0; i < list->count(); ++i) {
            // A switched-off entry may still have a row, so hidden rows are skipped here.
            if (!list->item(i)->listItem()->isHidden())
                shown << list->item(i)->id() + ":" + list->item(i)->text();
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(AddressBoxFixture, OpeningNewFriendsClearsTheMarkersAndTheSavedFlag)
{
    // The saved flag is set before the page opens, as if a request had arrived in an earlier run.
    environment.userConfig().update([](CUserSettings& s) { s.existNewFriend = true; });
    open();
    auto* entry = qobject_cast<CSimpleHeadItem*>(box->getMainList()->item(0));
    // isVisibleTo asks whether the dot would show together with its entry, whatever the state of
    // the window around it.
    EXPECT_TRUE(entry->redDot()->isVisibleTo(entry));
    EXPECT_EQ(mainWin.lastArgs("setLeftMenuRedDot"), (QStringList{"1", "true"}));

    box->onItemClicked(entry);
    EXPECT_FALSE(entry->redDot()->isVisibleTo(entry));
    EXPECT_EQ(mainWin.lastArgs("setLeftMenuRedDot"), (QStringList{"1", "false"}));
    EXPECT_TRUE(box->newFriendPane()->isVisible());
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the file from disk, so the change must have been saved and not just held in memory.
    // The default of true makes a missing key fail as well.
    EXPECT_FALSE(QJsonDocument::fromJson(file.readAll()).object().value("existNewFriend").toBool(true));
}

TEST_F(AddressBoxFixture, FriendRowsWithEntryLikeIdsActAsFriends)
{
    controls.contactsFake.friends = {makeUser(L"0", L"阿明")};
    controls.contactsFake.users[L"0"] = makeUser(L"0", L"阿明");
    open();
    // Rows 0 to 3 are the entries and row 4 is the letter A, so the friend is row 5. His id 0 is
    // also that of the new-friends entry, so the page has to tell the two apart by more than the
    // id.
    CCommonListItem* row = box->getMainList()->item(5);
    ASSERT_EQ(row->text(), "阿明");
    box->onItemClicked(row);
    EXPECT_EQ(box->userCard()->userId(), "0");
    box->onItemDoubleClicked(row);
    EXPECT_EQ(mainWin.lastArgs("openSession"), (QStringList{"0", "0", "false"}));
    box->onItemDoubleClicked(box->getMainList()->item(0));
    box->onItemDoubleClicked(box->getMainList()->item(4));
    // Double-clicking an entry or a letter opens no chat, so the count stays at the friend's one.
    EXPECT_EQ(mainWin.count("openSession"), 1);
}

TEST_F(AddressBoxFixture, RemovingAFriendAsksFirstAndSendsTheRemoval)
{
    controls.contactsFake.friends = {makeUser(L"u1", L"张三")};
    open();
    MenuRecorder menus;
    CCommonList* list = box->getMainList();
    const auto rightClick = [list](int row) {
        const QRect rect = list->visualItemRect(list->item(row)->listItem());
        // The event goes to the viewport in its own coordinates, with the matching global
        // position, as a real right click on that row would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), list->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(list->viewport(), &event);
        QApplication::processEvents();
    };
    rightClick(0); // an entry
    rightClick(4); // a letter
    EXPECT_TRUE(menus.shown.isEmpty());

    // Answers the confirmation with no and keeps its text, so the question can be checked while no
    // removal is sent.
    MessageBoxAnswer cancel(false);
    menus.pick = "删除";
    rightClick(5);
    ASSERT_EQ(menus.shown.size(), 1);
    EXPECT_EQ(cancel.text, "是否删除好友张三?");
    EXPECT_EQ(controls.contactsFake.count("delFriend"), 0);

    // Created while cancel is still in scope; the second right click gets this yes, and the
    // removal goes out with the friend's id.
    MessageBoxAnswer ok(true);
    rightClick(5);
    EXPECT_EQ(controls.contactsFake.lastArgs("delFriend"), QStringList{"u1"});
    // The row stays until the server confirms.
    EXPECT_TRUE(rows().contains("u1:张三"));
}

} // namespace
