// What the file windows tell from their notification handlers is told in a
// box without a modal loop: the window's later notifications reach it while
// the box is still shown, instead of waiting until the user closes it.

#include "tests/files/support/FilesWindowEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/HeldBoxBreaker.h"
#include "tests/support/WaitLimit.h"

#include "files/windows/AuthorizationList.h"
#include "files/windows/AuthorizationWin.h"
#include "files/windows/FullTextSearchList.h"
#include "files/windows/FullTextSearchWin.h"
#include "files/windows/GroupShareWin.h"
#include "model/CloudData.h"
#include "model/CloudFile.h"
#include "model/CloudShareRole.h"
#include "model/DataList.h"
#include "network/UiNotify.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/SearchBar.h"

#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace notice_boxes {

// Two of the cases pass this path to setSharePath and one passes it to setSearchPath; it must be
// set before the window is driven further.
const QString kNoticeFolder = QStringLiteral("\\\\10.0.0.5\\$TOKEN6162\\共享\\研发");

// The authorisation window with a scripted member picker.
class PickingAuthorizationWin : public CAuthorizationWin
{
protected:
    // Gives one fixed member and reports a confirmed choice, so adding rights does not wait for a
    // user. The id u7 differs from u2, loaded at the start, and from u8, sent later, so the pick
    // cannot pass for the later answer.
    bool pickMembers(const QStringList&, QList<PickedMember>& picked) override
    {
        picked = {{"u7", "周七", "", false}};
        return true;
    }
};

// Sends through the environment's bus instead of calling a window's notify() directly, as the
// preparation steps do. The payload is a borrowed pointer; callers pass locals that live until
// their lambda returns.
void post(int module, int subCode, const std::wstring& text, const std::wstring& text2,
    const CDataBase* payload = nullptr)
{
    g_filesEnvironment->uiBus->notify(module, subCode, text, text2, payload);
}

// Each id becomes a .doc file of 100 bytes owned by u1, the same id the test gives the current
// user. The file is a local of one loop turn, so the list must not go on using its address.
void fillGroupFiles(CDataList& list, const QStringList& ids)
{
    list.kind = KindDataList;
    for (const QString& id : ids) {
        CCloudFile file;
        file.id = id.toStdWString();
        file.name = (id + ".doc").toStdWString();
        file.fileType = L"doc";
        file.ownerName = L"Alice";
        file.ownerId = L"u1";
        file.length = 100;
        file.createTime = 1700000000000;
        list.add(&file);
    }
}

// Makes count hits whose paths differ only in the number, from 0 up: a count of 5 ends with
// 计划书4.docx.
void fillSearchHits(CDataList& hits, int count)
{
    hits.kind = KindDataList;
    for (int i = 0; i < count; ++i) {
        CCloudData hit;
        hit.path = QStringLiteral("/共享/研发/计划书%1.docx").arg(i).toStdWString();
        hit.creator = L"李四";
        hit.createTime = 1700000000000;
        hits.add(&hit);
    }
}

CCloudShareRole rights(const QString& id, const QString& name)
{
    CCloudShareRole role;
    role.kind = KindCloudShareRole;
    auto* member = new CShareMember;
    member->id = id.toStdWString();
    member->name = name.toStdWString();
    member->entryId = L"r9";
    member->identityType = 1;
    role.members.push_back(member);
    return role;
}

// Compares the whole label text, so the expected text must include whatever the window puts around
// the server's words. Returns null when no visible box matches, which the test uses both before
// and after posting.
CMessageBox* shownNotice(const QString& text)
{
    return visibleTopLevel<CMessageBox>([&](CMessageBox* box) { return box->textLabel()->fullText() == text; });
}

// One scenario, run in the order open, postBoth, secondHandled. The functions capture the test's
// window pointers by reference, so the cases must not outlive those variables.
struct Case
{
    const char* name;
    // Makes the window and brings it to where the first notification
    // opens a box; posts both notifications.
    std::function<QWidget*()> open;
    // The last case posts a single notification; there the later event to wait for is the window's
    // own destruction.
    std::function<void()> postBoth;
    // Whether the window has handled the second notification.
    std::function<bool()> secondHandled;
    // The exact text of the expected box. In the search case it is longer than the posted text,
    // because a prefix stands before 通讯错误!.
    QString told;
};

} // namespace notice_boxes

TEST(NoticeBoxesTest, LaterNotificationsReachTheWindowWhileItsBoxIsShown)
{
    using namespace notice_boxes;
    FakeWindowControls controls;
    controls.accountFake.currentUser.id = L"u1";
    controls.filesFake.answers["cloudDiskName"] = QStringLiteral("张三的微盘");
    std::unique_ptr<CGroupShareWin> share;
    std::unique_ptr<CFullTextSearchWin> search;
    std::unique_ptr<PickingAuthorizationWin> rightsWin;
    // Becomes null by itself when the window is destroyed. That case's window deletes itself on
    // closing, so a unique_ptr would delete it a second time.
    QPointer<CAuthorizationWin> closing;

    const std::vector<Case> cases = {
        {"a refused delete of a group file, then the group's list",
            [&] {
                share = std::make_unique<CGroupShareWin>("g1", "设计组", nullptr, true);
                share->show();
                CDataList files;
                fillGroupFiles(files, {"A"});
                // The first list holds only A, so a row for B can come only from the list posted
                // after the refusal.
                share->notify(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded, L"g1", L"",
                    &files);
                share->fileList()->setCurrentItemById("A");
                // The confirmation is answered by the user.
                QTimer::singleShot(0, [] {
                    if (auto* ask = visibleTopLevel<CMessageBox>([](CMessageBox*) { return true; }))
                        ask->onOkClick();
                });
                // The timer above must be queued before this call: it then fires while the
                // question is waiting for its answer. Queued afterwards, it could not run until
                // this call had returned.
                share->onRemoveItem();
                return share.get();
            },
            [] {
                post(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Failed, L"A", L"无权删除");
                CDataList files;
                fillGroupFiles(files, {"A", "B"});
                post(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded, L"g1", L"", &files);
            },
            [&] { return share->row("B") != nullptr; }, QStringLiteral("无权删除")},
        {"a failed next page of a search, then the next answer",
            [&] {
                search = std::make_unique<CFullTextSearchWin>();
                search->setSearchPath(kNoticeFolder);
                search->show();
                search->searchBar()->setText(QStringLiteral("计划"));
                search->onSearch();
                CDataList hits;
                fillSearchHits(hits, 20);
                search->notify(UiNotifyModule::CloudSearch, UiNotifyResult::Succeeded, L"", L"",
                    &hits);
                search->onSeeMore();
                return search.get();
            },
            [] {
                post(UiNotifyModule::CloudSearch, UiNotifyResult::Failed, L"", L"通讯错误!");
                CDataList hits;
                // The first answer had 20 hits. A count of 5 therefore shows that this answer was
                // handled and replaced the list; appended to it, the hits would make 25.
                fillSearchHits(hits, 5);
                post(UiNotifyModule::CloudSearch, UiNotifyResult::Succeeded, L"", L"", &hits);
            },
            // The answer starts the list anew.
            [&] { return search->resultList()->hitCount() == 5; }, QStringLiteral("服务器错误通知：通讯错误!")},
        {"a refused change of rights, then the rights read again",
            [&] {
                rightsWin = std::make_unique<PickingAuthorizationWin>();
                rightsWin->setSharePath(kNoticeFolder);
                rightsWin->show();
                CCloudShareRole managers = rights("u2", "李四");
                rightsWin->notify(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded,
                    L"pan_category_manager", L"", &managers);
                rightsWin->onTabSelected(1);
                // Takes u7 from the scripted picker on tab 1; the next call confirms the change,
                // which the posted CloudRightsAdded failure then refuses.
                rightsWin->onAddBtnClicked();
                rightsWin->onOkBtnClicked();
                return rightsWin.get();
            },
            [] {
                post(UiNotifyModule::CloudRightsAdded, UiNotifyResult::Failed, L"", L"权限不存在");
                const CCloudShareRole role = rights("u8", "吴八");
                // These rights belong to the member category, shown on tab 1, which is why the
                // check looks for u8 in list(1).
                post(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, L"pan_category_member", L"",
                    &role);
            },
            [&] { return rightsWin->list(1)->row("u8") != nullptr; }, QStringLiteral("权限不存在")},
        // The window closes at once: its box stays to be read.
        {"a folder the user may not authorise",
            [&] {
                auto* win = new CAuthorizationWin;
                win->setAttribute(Qt::WA_DeleteOnClose);
                win->setSharePath(kNoticeFolder);
                win->show();
                closing = win;
                return win;
            },
            [] { post(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, L"001", L"很抱歉，您无管理权限!"); },
            [&] { return closing.isNull(); }, QStringLiteral("您没有对该文件夹的授权权限")},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.open(), nullptr);
        // The box must not be there yet, or finding it later would prove nothing about the posted
        // notification.
        ASSERT_EQ(shownNotice(c.told), nullptr);
        // Made after open(), so the delete confirmation answered there is not counted. Only the
        // boxes that the posted notifications raise can change broken().
        HeldBoxBreaker breaker;
        c.postBoth();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // WA_DeleteOnClose destroys a window through a DeferredDelete event, which may be
                // held back while no event loop runs. Sending such events on each try lets closing
                // turn null in the last case.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return c.secondHandled();
            },
            velta_test::waitLimitMs(60000)));
        // Looked up only once the later event has been handled: the box must still be visible at
        // this point, which is the behaviour under test.
        CMessageBox* box = shownNotice(c.told);
        EXPECT_NE(box, nullptr) << "the box was closed before the later notification came";
        EXPECT_EQ(breaker.broken(), 0) << "the box ran a modal loop";
        if (box)
            box->onOkClick();
        // Carries out deletions left by closing the box, so the next case does not start with them
        // pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    share.reset();
    search.reset();
    rightsWin.reset();
}
