// The cloud disk's windows offscreen with recording controls: the folder
// authorisation window (loading, the difference that OK sends, refusals,
// failures while committing) and the full-text search window (tags, paging,
// states, opening hits only inside the disk), and a picture of each.

#include "tests/files/support/FilesWindowEnvironment.h"
#include "tests/files/support/ScriptedDialogs.h"
#include "tests/support/FakeWindowControls.h"

#include "files/windows/AuthorizationList.h"
#include "files/windows/AuthorizationWin.h"
#include "files/windows/FullTextSearchList.h"
#include "files/windows/FullTextSearchWin.h"
#include "model/CloudData.h"
#include "model/CloudShareRole.h"
#include "model/DataList.h"
#include "network/UiNotify.h"
#include "platform/NetworkLocation.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QPushButton>

namespace {

// Ends in a backslash, so relative paths are appended to it directly. The search tests hand out
// the same string as the cloud access token, which makes it the disk's root there.
const QString kRoot = QStringLiteral("\\\\10.0.0.5\\$TOKEN6162\\");
const QString kFolder = kRoot + QStringLiteral("共享\\研发");

// One row of a rights reply in the short form the tests write. rightId names the right, not the
// person: it is what a later deleteCloudAuthorization carries, so u3 with r3 is deleted as r3.
// With department left out the row is a person.
struct Member
{
    QString id;
    QString name;
    QString rightId;
    bool department = false;
};

// The authorisation window with a scripted member picker.
class TestAuthorizationWin : public CAuthorizationWin
{
public:
    // Stays set after a pick, so a test that adds in two tabs must assign it again before the
    // second add.
    QList<PickedMember> nextPick;
    bool pickConfirmed = true;

protected:
    // Answers at once instead of opening a picker. The ids handed in are ignored, so nextPick may
    // name somebody who is already listed; the duplicate case depends on that.
    bool pickMembers(const QStringList&, QList<PickedMember>& picked) override
    {
        picked = nextPick;
        return pickConfirmed;
    }
};

class AuthorizationWinTest : public ::testing::Test
{
protected:
    // Dialogs and path are set before show, because the first show already requests the rights of
    // that path. OkSendsTheDifference calls this again for each case: the assignment to win then
    // builds the new window first and destroys the old one after it.
    void SetUp() override
    {
        win = std::make_unique<TestAuthorizationWin>();
        win->setDialogs(&dialogs);
        win->setSharePath(kFolder);
        win->show();
        QApplication::processEvents();
    }

    // Maps a tab index to the key that a rights reply carries: 0 for managers, 1 for members, 2
    // for observers. An index outside that range gives an empty string, since value() does not
    // fail.
    static QString roleKey(int role)
    {
        return QStringList{"pan_category_manager", "pan_category_member", "pan_category_observer"}.value(role);
    }

    // Plays the server's reply for one role by calling notify directly. No request has to come
    // before it, so a test can deliver a role early, or twice to replace what was loaded. The
    // reply object is a local: the pointer passed to notify is valid only until this method
    // returns.
    void deliverRights(int role, const std::vector<Member>& members)
    {
        CCloudShareRole rights;
        rights.kind = KindCloudShareRole;
        for (const Member& m : members) {
            auto* member = new CShareMember;
            member->id = m.id.toStdWString();
            member->name = m.name.toStdWString();
            member->entryId = m.rightId.toStdWString();
            member->departmentPath = L"研发\\平台";
            member->identityType = m.department ? 2 : 1;
            rights.members.push_back(member);
        }
        win->notify(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, roleKey(role).toStdWString(), L"",
            &rights);
    }

    // Plays the reply to one add or delete. It names neither member nor role, so the window has
    // just the module, the result and the number of replies to go by.
    void answer(int module, bool ok, const std::wstring& error = std::wstring())
    {
        win->notify(module, ok ? UiNotifyResult::Succeeded : UiNotifyResult::Failed, L"", error, nullptr);
    }

    // Deletes the row of the current tab after the confirmation.
    void deleteRow(const QString& id)
    {
        // The delete button works on the current row, so the row has to be selected first. Whether
        // it really goes depends on dialogs.answer and on the window's own rules.
        win->currentList()->setCurrentItemById(id);
        win->onWinDelBtnClick();
    }

    // Writes the recorded adds and deletes in call order, for example
    // addCloudAuthorization(folder|u7|d9|1) with persons, departments and role after the folder.
    // List requests are left out, so loading a tab does not disturb a comparison.
    QStringList requests() const
    {
        QStringList out;
        for (const RecordedCall& call : controls.filesFake.calls) {
            if (call.name == "addCloudAuthorization" || call.name == "deleteCloudAuthorization")
                out << QString::fromStdString(call.name) + "(" + call.args.join(QLatin1Char('|')) + ")";
        }
        return out;
    }

    // The order of these members matters: win is declared last and so destroyed first, while the
    // dialogs it points to and the recording controls still exist.
    FakeWindowControls controls;
    ScriptedDialogs dialogs;
    std::unique_ptr<TestAuthorizationWin> win;
};

} // namespace

// The path shown starts at the separator before "共享" (else the last one),
// with either slash, so the share's token digits never show.
TEST_F(AuthorizationWinTest, PathLabelLeavesOutTheShareAndItsToken)
{
    // The third and fourth paths have no "共享", so the last separator decides. The last path begins
    // with "共享" and has nothing before it to cut; falling back to the last separator there would
    // wrongly leave just "/研发".
    const struct
    {
        QString path;
        QString shown;
    } cases[] = {
        {kFolder, QStringLiteral("\\共享\\研发")},
        {QStringLiteral("//10.0.0.5/$TOKEN6162/共享/研发/计划"), QStringLiteral("/共享/研发/计划")},
        {QStringLiteral("//10.0.0.5/$TOKEN6162/项目资料"), QStringLiteral("/项目资料")},
        {kRoot + QStringLiteral("项目资料"), QStringLiteral("\\项目资料")},
        {QStringLiteral("共享/研发"), QStringLiteral("共享/研发")},
    };
    for (const auto& c : cases) {
        win->setSharePath(c.path);
        EXPECT_EQ(win->pathLabel()->text(), c.shown) << c.path.toStdString();
        // Only the label is shortened. The stored path must stay whole, because requests are sent
        // with it.
        EXPECT_EQ(win->sharePath(), c.path);
    }
}

TEST_F(AuthorizationWinTest, FirstShowLoadsFullControlAndTabsLoadOnce)
{
    // SetUp has already shown the window, so both requests are recorded before the test body
    // begins.
    EXPECT_EQ(controls.filesFake.count("listCloudAuthorization"), 2) << "clicked tab 0, then once more";
    EXPECT_EQ(controls.filesFake.lastArgs("listCloudAuthorization"), QStringList({kFolder, "0"}));
    EXPECT_EQ(win->pathLabel()->text(), QStringLiteral("\\共享\\研发"));
    EXPECT_FALSE(win->list(0)->isEnabled()) << "until the manager rights arrive";
    EXPECT_EQ(win->messageLabel()->text(), "加载中...");

    // The manager reply unlocks the other tabs too: list 2 is enabled here although its own rights
    // have not been requested yet.
    deliverRights(0, {{"u2", "李四", "r1"}});
    EXPECT_TRUE(win->list(0)->isEnabled());
    EXPECT_TRUE(win->list(2)->isEnabled());
    EXPECT_FALSE(win->list(0)->isHidden());
    EXPECT_TRUE(win->messageArea()->isHidden());

    win->onTabSelected(2);
    EXPECT_EQ(controls.filesFake.lastArgs("listCloudAuthorization"), QStringList({kFolder, "2"}));
    // A successful reply without members is a loaded state of its own. It shows a text instead of
    // the list, and the text has to return when the tab is selected again.
    deliverRights(2, {});
    EXPECT_EQ(win->messageLabel()->text(), "没有符合条件人员!");
    win->onTabSelected(0);
    win->onTabSelected(2);
    // Two requests from the first show and one for tab 2 make three; going back to tab 0 and then
    // tab 2 adds none.
    EXPECT_EQ(controls.filesFake.count("listCloudAuthorization"), 3) << "a loaded tab is not asked again";
    EXPECT_EQ(win->messageLabel()->text(), "没有符合条件人员!");

    // Without a folder nothing is asked.
    FakeWindowControls otherControls;
    // Its requests are counted on otherControls, since the fixture's recorder already holds three.
    // otherControls is declared first and therefore outlives this window.
    TestAuthorizationWin empty;
    empty.setDialogs(&dialogs);
    empty.show();
    QApplication::processEvents();
    EXPECT_EQ(otherControls.filesFake.count("listCloudAuthorization"), 0);
    EXPECT_FALSE(empty.list(0)->isEnabled());
}

// Each case starts from managers u2 and u3, no members and observer u4, edits the rows and presses
// OK. The window must send just what differs from the loaded rights, with deletes held back until
// the adds are answered, and close after the last answer.
TEST_F(AuthorizationWinTest, OkSendsTheDifference)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        // Everything that must have been sent by the end, in order. An empty list means that OK
        // closes the window without asking the server.
        QStringList requests;
    };
    const Case cases[] = {
        {"no change", [] {}, {}},
        {"moved from read to full control",
            [this] {
                // u4 is loaded as an observer with right r4. Picking it as a manager is a move, so
                // it gives two requests: an add for role 0 and the delete of r4.
                win->onTabSelected(0);
                win->nextPick = {{"u4", "赵六", "研发", false}};
                win->onAddBtnClicked();
            },
            {"addCloudAuthorization(" + kFolder + "|u4||0)", "deleteCloudAuthorization(r4)"}},
        {"a loaded row removed",
            [this] {
                win->onTabSelected(0);
                deleteRow("u3");
            },
            {"deleteCloudAuthorization(r3)"}},
        {"two roles added, one removed",
            [this] {
                // One add carries one role, with persons and departments in separate fields: u7
                // and d9 share the request for role 1, while u8 needs another for role 2. With the
                // removal of u4 that makes three requests.
                win->onTabSelected(1);
                win->nextPick = {{"u7", "周七", "", false}, {"d9", "平台", "研发", true}};
                win->onAddBtnClicked();
                win->onTabSelected(2);
                win->nextPick = {{"u8", "吴八", "", false}};
                win->onAddBtnClicked();
                deleteRow("u4");
            },
            {"addCloudAuthorization(" + kFolder + "|u7|d9|1)", "addCloudAuthorization(" + kFolder + "|u8||2)",
                "deleteCloudAuthorization(r4)"}},
        {"an id already listed is not added twice",
            [this] {
                // u2 is already a manager in the loaded rows, so picking it again must leave no
                // difference to send.
                win->onTabSelected(0);
                win->nextPick = {{"u2", "李四", "", false}};
                win->onAddBtnClicked();
            },
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended with a closed window and changed rows, so each case gets a new
        // window. The lambdas reach it through this->win and therefore act on the new one.
        SetUp();
        // The recorder is not replaced along with the window. Without clearing it, requests()
        // would still list what the previous case sent.
        controls.filesFake.clear();
        deliverRights(0, {{"u2", "李四", "r1"}, {"u3", "王五", "r3"}});
        win->onTabSelected(1);
        deliverRights(1, {});
        win->onTabSelected(2);
        deliverRights(2, {{"u4", "赵六", "r4"}});
        controls.filesFake.clear();
        c.change();
        win->onOkBtnClicked();
        // Rights go only after every add is in.
        QStringList first;
        // Works out what may be out directly after OK: the adds alone, or the deletes when there
        // is no add to wait for. In the case with two adds and one removal that is two of the
        // three requests.
        for (const QString& request : c.requests) {
            if (request.startsWith("add"))
                first << request;
        }
        if (first.isEmpty())
            first = c.requests;
        EXPECT_EQ(requests(), first);
        // The count covers the whole commit, including deletes that are still held back: 3 in the
        // last example although only 2 have gone out. The window closes by this count, so it must
        // not be taken from the first batch.
        EXPECT_EQ(win->expectedRequests(), c.requests.size());
        if (c.requests.isEmpty()) {
            EXPECT_FALSE(win->isVisible()) << "closed without a request";
            continue;
        }
        EXPECT_TRUE(win->isCommitting());
        EXPECT_FALSE(win->okButton()->isEnabled());
        // The answers, in the order the requests go out.
        for (int i = 0; i < requests().size(); ++i) {
            // requests() is read again on each pass because it grows during the loop. In the move
            // case it holds one add at first; answering that sends the delete, the size becomes 2
            // and a second pass answers it.
            EXPECT_TRUE(win->isVisible()) << "before answer " << i;
            answer(requests()[i].startsWith("add") ? UiNotifyModule::CloudRightsAdded
                                                   : UiNotifyModule::CloudRightsRemoved,
                true);
        }
        EXPECT_EQ(requests(), c.requests);
        EXPECT_FALSE(win->isVisible()) << "closed after the last answer";
    }
}

// Walks through the reasons a delete does not happen (no row selected, the only manager,
// confirmation declined), then a confirmed delete, and last a folder the user may not manage.
TEST_F(AuthorizationWinTest, RemovalRulesAndRefusedFolder)
{
    deliverRights(0, {{"u2", "李四", "r1"}});
    win->onWinDelBtnClick();
    deleteRow("u2");
    EXPECT_EQ(dialogs.messages, QStringList({"提示|请先选择要删除的人员", "提示|不能删除唯一的管理员"}));
    EXPECT_TRUE(win->list(0)->row("u2"));

    // A second reply for the same role replaces the rows. With two managers the only-manager rule
    // no longer applies, so the delete gets as far as the confirmation.
    deliverRights(0, {{"u2", "李四", "r1"}, {"u3", "王五", "r3"}});
    // The scripted answer to the confirmation: false declines it and the row must stay, true below
    // lets the same call remove it.
    dialogs.answer = false;
    deleteRow("u3");
    EXPECT_TRUE(win->list(0)->row("u3")) << "cancelled";
    dialogs.answer = true;
    deleteRow("u3");
    EXPECT_EQ(dialogs.messages.last(), "提示|是否确认删除王五的权限？");
    EXPECT_FALSE(win->list(0)->row("u3"));
    EXPECT_TRUE(controls.filesFake.count("deleteCloudAuthorization") == 0) << "nothing is sent before OK";

    // This refusal arrives with the result Succeeded and no rights object, so the result alone
    // does not reveal it. The window shows its own wording, not the server's, and closes.
    win->notify(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, L"001", L"很抱歉，您无管理权限!", nullptr);
    EXPECT_EQ(dialogs.messages.last(), "提示|您没有对该文件夹的授权权限");
    EXPECT_FALSE(win->isVisible());
}

// The first show asks twice, so a folder the user may not manage is refused
// twice: the user is told once.
TEST_F(AuthorizationWinTest, ARefusedFolderIsToldOnce)
{
    // The test only means something if two requests are pending, one for each refusal played
    // below.
    ASSERT_EQ(controls.filesFake.count("listCloudAuthorization"), 2);
    for (int answer = 0; answer < 2; ++answer)
        win->notify(
            UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, L"001", L"很抱歉，您无管理权限!", nullptr);
    EXPECT_EQ(dialogs.messages, QStringList{"提示|您没有对该文件夹的授权权限"});
    EXPECT_FALSE(win->isVisible());
}

// The add goes through and the delete after it fails, so the server holds part of the change. The
// window's rows no longer match the server, hence it stays open, reads the roles again and lets
// the user press OK once more.
TEST_F(AuthorizationWinTest, FailureWhileCommittingLeavesCommitting)
{
    deliverRights(0, {{"u2", "李四", "r1"}, {"u3", "王五", "r3"}});
    win->onTabSelected(1);
    win->nextPick = {{"u7", "周七", "", false}};
    win->onAddBtnClicked();
    win->onTabSelected(0);
    deleteRow("u3");
    win->onOkBtnClicked();
    // One add for u7 and one delete for r3. The delete goes out only after the add is answered,
    // which is why the answers follow in this order.
    ASSERT_EQ(win->expectedRequests(), 2);
    answer(UiNotifyModule::CloudRightsAdded, true);
    // Cleared so that the count of 3 below covers just the reload, one request for each role.
    controls.filesFake.clear();
    answer(UiNotifyModule::CloudRightsRemoved, false, L"权限不存在");
    EXPECT_EQ(dialogs.messages.last(), "提示|权限不存在");
    EXPECT_FALSE(win->isCommitting());
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->okButton()->isEnabled());
    EXPECT_EQ(controls.filesFake.count("listCloudAuthorization"), 3) << "what went through is read again, every role";
    EXPECT_EQ(controls.filesFake.lastArgs("listCloudAuthorization"), QStringList({kFolder, "0"}));

    // Replies are shown again, for any tab.
    deliverRights(1, {{"u7", "周七", "r9"}});
    // u7 was added in the window without a right id. The reload brings r9, which makes it a loaded
    // row that a later removal can name and that OK does not add again.
    EXPECT_TRUE(win->list(1)->row("u7"));
    EXPECT_EQ(win->list(1)->row("u7")->rightId(), "r9");
    deliverRights(0, {{"u2", "李四", "r1"}, {"u3", "王五", "r3"}});
    EXPECT_TRUE(win->list(0)->row("u3"));

    // A second OK counts afresh: one delete, closed after its one answer.
    deleteRow("u3");
    win->onOkBtnClicked();
    EXPECT_EQ(win->expectedRequests(), 1);
    answer(UiNotifyModule::CloudRightsRemoved, true);
    EXPECT_FALSE(win->isVisible());
}

// Plans two adds, u4 as manager and u7 as member, and the delete of u4's old right r4. If r4 were
// deleted although the add for u4 failed, u4 would be left with no right at all.
TEST_F(AuthorizationWinTest, FailedAddKeepsTheOldRight)
{
    deliverRights(0, {{"u2", "李四", "r1"}});
    win->onTabSelected(1);
    deliverRights(1, {});
    win->onTabSelected(2);
    deliverRights(2, {{"u4", "赵六", "r4"}});
    win->onTabSelected(1);
    win->nextPick = {{"u7", "周七", "", false}};
    win->onAddBtnClicked();
    win->onTabSelected(0);
    win->nextPick = {{"u4", "赵六", "研发", false}};
    win->onAddBtnClicked();
    controls.filesFake.clear();
    win->onOkBtnClicked();
    // The adds go out in role order, not in the order of the picks: u7 was picked first, but the
    // request for role 0 comes before the one for role 1.
    ASSERT_EQ(requests(), QStringList({"addCloudAuthorization(" + kFolder + "|u4||0)",
                              "addCloudAuthorization(" + kFolder + "|u7||1)"}));

    // The move fails while the other add is still under way: nothing is
    // deleted, and the outcome waits for the last answer.
    answer(UiNotifyModule::CloudRightsAdded, false, L"参数错误");
    EXPECT_TRUE(win->isCommitting());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    answer(UiNotifyModule::CloudRightsAdded, true);
    EXPECT_FALSE(win->isCommitting());
    EXPECT_EQ(dialogs.messages, QStringList({"提示|参数错误"}));
    EXPECT_EQ(controls.filesFake.count("deleteCloudAuthorization"), 0) << "赵六 keeps the read right";

    // The role whose add went through comes back with its right, so the
    // next OK does not add 周七 again.
    deliverRights(0, {{"u2", "李四", "r1"}});
    deliverRights(1, {{"u7", "周七", "r9"}});
    deliverRights(2, {{"u4", "赵六", "r4"}});
    controls.filesFake.clear();
    // The replies have made the rows equal to the server's rights, so there is no difference left
    // and OK just closes.
    win->onOkBtnClicked();
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(win->isVisible());
}

TEST_F(AuthorizationWinTest, Picture)
{
    // d9 is a department, so the picture holds both kinds of rows.
    deliverRights(0, {{"u2", "李四", "r1"}, {"u3", "王五", "r3"}, {"d9", "平台", "r5", true}});
    win->onTabSelected(2);
    deliverRights(2, {{"u4", "赵六", "r4"}});
    win->onTabSelected(0);
    snapshot(win.get(), QStringLiteral("authorization_win.png"));
}

// The list in icon mode: member tiles go before the add and delete tiles,
// which neither count nor clear as members; the delete tile toggles the
// flags, a flag removes its member, and a press elsewhere ends the mode.
TEST(AuthorizationIconList, TilesStayLastAndDeleteModeFollowsPresses)
{
    CAuthorizationList list(nullptr, CAuthorizationList::IconView);
    list.resize(300, 160);
    list.show();
    ASSERT_TRUE(list.addTile() && list.deleteTile());
    EXPECT_EQ(list.memberCount(), 0);

    list.addRow("u2", "李四", "研发", false, "r1");
    // The name contains markup on purpose: shown as rich text it would turn into formatting, so
    // the tooltip must hold it escaped.
    list.addRow("d9", "平台部<b>", "", true, "r5");
    // Two members and the two fixed tiles. count() includes the tiles while memberCount() does
    // not, so the two must not be used for each other.
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(2), list.addTile());
    EXPECT_EQ(list.item(3), list.deleteTile());
    EXPECT_EQ(list.memberCount(), 2);
    EXPECT_EQ(list.memberIds(), QStringList({"u2", "d9"}));
    EXPECT_EQ(list.memberIds(CAuthorizationList::DepartmentsOnly), QStringList({"d9"}));
    ASSERT_TRUE(list.tile("d9"));
    EXPECT_TRUE(list.tile("d9")->toolTip().contains("平台部&lt;b&gt;")) << "the tooltip follows the text, as text";
    EXPECT_EQ(list.tile("u2")->size(), QSize(60, 65));
    EXPECT_EQ(list.deleteTile()->height(), 65);

    QSignalSpy adds(&list, &CAuthorizationList::addItemClicked);
    list.addTile()->button()->click();
    EXPECT_EQ(adds.count(), 1);

    list.deleteTile()->button()->click();
    EXPECT_TRUE(list.isDelMode());
    EXPECT_TRUE(list.tile("u2")->isDelBtnVisible());
    snapshot(&list, QStringLiteral("authorization_icon_list.png"));
    QSignalSpy deletes(&list, &CCommonList::itemDelBtnClicked);
    // In delete mode a press on a member's button reports its id. The list does not take the tile
    // out by itself: u2 is still there after the signal, so removal is left to whoever listens.
    list.tile("u2")->button()->click();
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes.at(0).at(0).toString(), "u2");

    // A press on the list's empty part ends the delete mode.
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(290, 150));
    EXPECT_FALSE(list.isDelMode());
    EXPECT_FALSE(list.tile("u2")->isDelBtnVisible());

    list.clearMembers();
    EXPECT_EQ(list.memberCount(), 0);
    EXPECT_EQ(list.count(), 2) << "the add and delete tiles stay";
    // A member added after clearing must again go in front of the two tiles that stayed, so it
    // takes index 0.
    list.addRow("u4", "赵六", "", false, "r4");
    EXPECT_EQ(list.item(0)->id(), "u4");
}

// ---- full-text search ---------------------------------------------------------------------

namespace {

// Records what the window asks of the desktop's network location.
class RecordingLocation : public INetworkLocation
{
public:
    bool create(const QString&, const QString&, const QString&) override { return true; }
    bool remove(const QString&) override { return true; }
    QString shortcutPath(const QString& name) const override { return "/loc/" + name; }
    bool open(const QString&) override { return true; }
    // Keeps name, relative path and kind as one string, so that a test can compare the complete
    // call. Returning true makes each opening count as successful.
    bool openInside(const QString& name, const QString& relativePath, bool folder) override
    {
        opened << name + "|" + relativePath + "|" + (folder ? "folder" : "file");
        return true;
    }
    QStringList opened;
};

class FullTextSearchWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The answers are set before the window is built, so anything it asks for while being
        // created or shown already finds them.
        controls.filesFake.answers["cloudDiskName"] = QStringLiteral("张三的微盘");
        controls.filesFake.answers["cloudAccessToken"] = kRoot;
        // The location is registered globally but belongs to this fixture. TearDown takes it out
        // again, or the next test would reach a destroyed object.
        setNetworkLocation(&location);
        win = std::make_unique<CFullTextSearchWin>();
        win->setDialogs(&dialogs);
        win->setSearchPath(kFolder);
        win->resize(800, 600);
        win->show();
    }
    void TearDown() override { setNetworkLocation(nullptr); }

    // Plays one page of hits. Hit 0 is a folder and the others are files; from continues the
    // numbering, so deliverHits(19, 20) gives files 20 to 38 and no second folder. The text
    // carries em tags so that tests can see them handled.
    void deliverHits(int count, int from = 0)
    {
        CDataList hits;
        hits.kind = KindDataList;
        for (int i = from; i < from + count; ++i) {
            CCloudData hit;
            hit.type = i == 0 ? 1 : 0;
            hit.path = (i == 0 ? QStringLiteral("/共享/研发/计划") : QStringLiteral("/共享/研发/计划书%1.docx").arg(i))
                           .toStdWString();
            hit.extra = QStringLiteral("第%1季度<em>计划</em>草稿，含预算与人员安排").arg(i).toStdWString();
            hit.creator = L"李四";
            hit.createTime = 1700000000000;
            hits.add(&hit);
        }
        win->notify(UiNotifyModule::CloudSearch, UiNotifyResult::Succeeded, L"", L"", &hits);
    }
    void search(const QString& keyword)
    {
        win->searchBar()->setText(keyword);
        win->onSearch();
    }
    int seeMore() const { return win->resultList()->seeMoreState(); }

    FakeWindowControls controls;
    ScriptedDialogs dialogs;
    RecordingLocation location;
    std::unique_ptr<CFullTextSearchWin> win;
};

} // namespace

TEST(FullTextSearchTags, StripTags)
{
    // A tag runs from a "<" to the next ">", even over another "<": in "a<b<c>d" all of "<b<c>"
    // goes and "ad" remains. A bracket without its partner is ordinary text and stays.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"<b>a</b>c", "ac"},
        {"a>b", "a>b"},
        {"x<y", "x<y"},
        {"<i><b>n</b></i>", "n"},
        {"/共享/<em>计划</em>.docx", "/共享/计划.docx"},
        {"a<b<c>d", "ad"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFullTextSearchWin::stripTags(c.in), c.out) << c.in.toStdString();

    // Hit text: highlights kept, everything else shown as text; the server's
    // character references keep their meaning.
    const QString mark = QStringLiteral("<span style=\"color:#e4393c;\">");
    // An em or b becomes the same span whatever attributes it had, and other tags vanish. Spans
    // stay balanced: a closing tag without an opening one is dropped, and an open one is closed at
    // the end. "&amp;" and "&#26412;" are kept, but a bare "&" or "&x" is escaped.
    const struct {
        QString in;
        QString out;
    } hints[] = {
        {"a<em>b</em><img src=x>&<script>c", "a" + mark + "b</span>&amp;c"},
        {"<em onmouseover=\"x\" style=\"font-size:90px\">a</em>", mark + "a</span>"},
        {"</em>a<b>b", "a" + mark + "b</span>"},
        {"<b/>a", "a"},
        {"R&amp;D &lt;x&gt; &#26412;&#x672c; & &x y\"", "R&amp;D &lt;x&gt; &#26412;&#x672c; &amp; &amp;x y&quot;"},
        {"<em>a<", mark + "a&lt;</span>"},
    };
    for (const auto& c : hints)
        EXPECT_EQ(CFullTextSearchListItem::safeHintHtml(c.in), c.out) << c.in.toStdString();

    // The title shows the path's marks but no other markup; the path itself
    // stays as the server sent it.
    CFullTextSearchListItem row;
    row.setTitle("/共享/<em>计划</em><img src=\"/tmp/x.png\">.docx");
    EXPECT_EQ(row.titleLabel()->text(), "/共享/" + mark + "计划</span>.docx");
    EXPECT_EQ(row.title(), "/共享/<em>计划</em><img src=\"/tmp/x.png\">.docx");
}

TEST_F(FullTextSearchWinTest, PagesOfTwentyAndStates)
{
    search("");
    EXPECT_EQ(controls.filesFake.count("searchCloudDisk"), 0) << "an empty keyword sends nothing";

    search("计划");
    // The last argument is the page, counted from 0, so the first "see more" below asks for page
    // 1.
    EXPECT_EQ(controls.filesFake.lastArgs("searchCloudDisk"), QStringList({kFolder, "计划", "0"}));
    EXPECT_EQ(win->statusLabel()->text(), "正在搜索...");
    EXPECT_TRUE(win->resultList()->isHidden());

    deliverHits(20);
    EXPECT_FALSE(win->resultList()->isHidden());
    EXPECT_EQ(win->resultList()->hitCount(), 20);
    EXPECT_EQ(seeMore(), CFullTextSearchList::Ready) << "a full page may have more";
    EXPECT_EQ(win->resultList()->hit(1)->title(), "/共享/研发/计划书1.docx");
    EXPECT_EQ(win->resultList()->hit(1)->hintText(), "第1季度计划草稿，含预算与人员安排");
    // Each hit's row carries it as text (read out, and found by typing).
    const QString read = win->resultList()->model()->index(1, 0).data(Qt::DisplayRole).toString();
    EXPECT_TRUE(read.startsWith("/共享/研发/计划书1.docx 第1季度计划草稿，含预算与人员安排 ")) << read.toStdString();
    EXPECT_TRUE(read.endsWith(" 李四")) << read.toStdString();

    win->onSeeMore();
    EXPECT_EQ(controls.filesFake.lastArgs("searchCloudDisk"), QStringList({kFolder, "计划", "1"}));
    EXPECT_EQ(seeMore(), CFullTextSearchList::Loading);
    // Asked while page 1 is still loading, this must send nothing; otherwise the same page could
    // be appended twice.
    win->onSeeMore();
    EXPECT_EQ(controls.filesFake.count("searchCloudDisk"), 2) << "one page at a time";
    // 19 hits are fewer than a full page of 20, so this is the last page: 20 and 19 make 39 and
    // the "see more" row disappears.
    deliverHits(19, 20);
    EXPECT_EQ(win->resultList()->hitCount(), 39);
    EXPECT_EQ(seeMore(), CFullTextSearchList::Hidden);
    win->onSeeMore();
    EXPECT_EQ(controls.filesFake.count("searchCloudDisk"), 2) << "no more pages";

    search("无");
    deliverHits(0);
    EXPECT_EQ(win->statusLabel()->text(), "无搜索结果");
    EXPECT_TRUE(win->resultList()->isHidden());

    search("坏");
    win->notify(UiNotifyModule::CloudSearch, UiNotifyResult::Failed, L"", L"通讯错误!", nullptr);
    EXPECT_EQ(win->statusLabel()->text(), "服务器错误通知：通讯错误!");

    // The same failure on a later page is treated differently. On the first page it takes the
    // place of the results as status text; here there are hits worth keeping, so it goes to a
    // message box, recorded with an empty title before the bar.
    search("计划");
    deliverHits(20);
    win->onSeeMore();
    win->notify(UiNotifyModule::CloudSearch, UiNotifyResult::Failed, L"", L"通讯错误!", nullptr);
    EXPECT_EQ(seeMore(), CFullTextSearchList::Hidden);
    EXPECT_EQ(win->resultList()->hitCount(), 20) << "the hits stay";
    EXPECT_EQ(dialogs.messages.last(), "|服务器错误通知：通讯错误!");
    win->onSeeMore();
    EXPECT_EQ(controls.filesFake.lastArgs("searchCloudDisk")[2], "1") << "only a new search pages again";
}

TEST_F(FullTextSearchWinTest, HitsOpenOnlyInsideTheDisk)
{
    search("计划");
    deliverHits(3);
    // Tags are stripped and the leading slash dropped before a path is opened. The folder link
    // passes the folder flag for a file, but not for hit 0, which is a folder itself. A path with
    // ".." is refused, and one that is empty after stripping opens nothing.
    const struct {
        QString path;
        bool folderLink;
        QString opened; // empty: nothing opened
    } cases[] = {
        {"/共享/研发/计划书1.docx", false, "张三的微盘|共享/研发/计划书1.docx|file"},
        {"/共享/研发/计划书1.docx", true, "张三的微盘|共享/研发/计划书1.docx|folder"},
        {"/共享/研发/计划", true, "张三的微盘|共享/研发/计划|file"},
        {"/共享/<b>研发</b>/计划书2.docx", false, "张三的微盘|共享/研发/计划书2.docx|file"},
        {"/共享/../../../etc/passwd", false, ""},
        {"<b></b>", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        location.opened.clear();
        // Messages pile up over the cases, so each case compares with the count from just before
        // it.
        const int messages = dialogs.messages.size();
        if (c.folderLink)
            win->onOpenFolder(c.path);
        else
            win->onOpenFile(c.path);
        EXPECT_EQ(location.opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        if (c.path.contains("..")) {
            EXPECT_EQ(dialogs.messages.size(), messages + 1) << "refused, and said so";
        }
    }
}

// Back removes the last part of the path and stops at the root, where pressing it again changes
// nothing. The label shows the path below the root with forward slashes, so the root itself is
// "/".
TEST_F(FullTextSearchWinTest, BackWidensTheSearch)
{
    const struct {
        QString from;
        QString to;
        QString label;
    } cases[] = {
        {kRoot + "a\\b", kRoot + "a", "/a"},
        {kRoot + "a", kRoot, "/"},
        {kRoot, kRoot, "/"},
    };
    for (const auto& c : cases) {
        win->setSearchPath(c.from);
        win->onBtnBackClicked();
        EXPECT_EQ(win->searchPath(), c.to) << c.from.toStdString();
        EXPECT_EQ(win->locationLabel()->text(), c.label) << c.from.toStdString();
    }
    EXPECT_EQ(controls.filesFake.count("searchCloudDisk"), 0) << "back searches nothing";
}

TEST_F(FullTextSearchWinTest, Picture)
{
    search("计划");
    deliverHits(20);
    QApplication::processEvents();
    // Scrolled down so that the picture shows the end of a full page. The events are processed
    // first, to let the list lay out its rows.
    win->resultList()->scrollToBottom();
    snapshot(win.get(), QStringLiteral("fulltext_search_win.png"));
}
