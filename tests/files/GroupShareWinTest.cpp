// The group shared-files window, offscreen with recording controls: search,
// load states, drops, unique download names, the merge of a reload, an
// upload's end, the delete entry and a refused delete, and a picture of the
// window with three rows.

#include "tests/files/support/FilesWindowEnvironment.h"
#include "tests/files/support/ScriptedDialogs.h"
#include "tests/support/FakeWindowControls.h"

#include "files/windows/FileShareList.h"
#include "foundation/DesktopShell.h"
#include "files/windows/GroupShareWin.h"
#include "model/DataList.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/SessionType.h"
#include "network/UiNotify.h"
#include "ui/kit/FileShareItemEx.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <utility>
#include <vector>

namespace {

// Builds one file record as the server's list would carry it. The type is the name's suffix, so
// "a.doc" gets "doc". The default owner "u2" differs from the signed-in "u1" of SetUp, so a row
// belongs to somebody else unless a test passes an id.
CCloudFile cloudFile(const QString& id, const QString& name, const QString& owner, const QString& ownerId = "u2")
{
    CCloudFile file;
    file.id = id.toStdWString();
    file.name = name.toStdWString();
    file.fileType = QFileInfo(name).suffix().toStdWString();
    file.ownerName = owner.toStdWString();
    file.ownerId = ownerId.toStdWString();
    file.length = 123456;
    file.createTime = 1700000000000;
    return file;
}

// Holds a window for group "g1" that is not shown until a test shows it. Tests drive it through
// its slots and notify(), then read its widgets, the calls recorded by the fakes and the messages
// kept by the scripted dialogs.
class GroupShareWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The account is filled in before the window is built, so the window can read it from its
        // constructor on. Files owned by "u1" are the user's own in the delete tests.
        controls.accountFake.currentUser.id = L"u1";
        controls.accountFake.currentUser.name = L"Alice";
        win = std::make_unique<CGroupShareWin>("g1", "设计组", nullptr, true);
        // The window gets only the address of the dialogs. A test that replaces the window has to
        // make this call again, or its messages will not be recorded here.
        win->setDialogs(&dialogs);
    }

    // Hands the window a finished list the way the network layer does, by notify(). The default
    // group is the window's own; another id plays a list meant for a different window.
    void loadList(const std::vector<CCloudFile>& files, const QString& group = "g1")
    {
        // The list is filled with addresses of the caller's elements. With a braced argument both
        // the list and those elements are gone once the call is over, so a test must not count on
        // them later.
        CDataList list;
        list.kind = KindDataList;
        for (const CCloudFile& file : files)
            list.add(&file);
        win->notify(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded, group.toStdWString(), L"", &list);
    }

    // Gives the ids of the rows in list order, including rows that the search has hidden.
    QStringList rowIds() const
    {
        QStringList ids;
        for (int i = 0; i < win->fileList()->count(); ++i)
            ids.append(win->fileList()->item(i)->id());
        return ids;
    }

    // Gives only the ids of rows the search left showing. A filtered row stays in the list and is
    // merely marked hidden, so count() still includes it and the mark has to be asked for row by
    // row.
    QStringList visibleRows() const
    {
        QStringList ids;
        for (int i = 0; i < win->fileList()->count(); ++i) {
            if (!win->fileList()->item(i)->listItem()->isHidden())
                ids.append(win->fileList()->item(i)->id());
        }
        return ids;
    }

    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // while the fakes and the dialogs it points to still exist.
    FakeWindowControls controls;
    ScriptedDialogs dialogs;
    std::unique_ptr<CGroupShareWin> win;
};

TEST_F(GroupShareWinTest, SearchMatchesNameAndUploaderIgnoringCase)
{
    loadList({cloudFile("A", "a.doc", "Zhang San"), cloudFile("B", "b.xls", "Li Si"), cloudFile("C", "c.ppt", "Wang")});
    // No file name here contains "zh", and of the uploaders only "Zhang San" does once case is
    // ignored. Row A can therefore be found only through its uploader.
    win->searchBar()->setText("ZH");
    EXPECT_EQ(visibleRows(), QStringList{"A"});
    EXPECT_EQ(win->searchResultLabel()->text(), "当前搜索结果1个");
    EXPECT_FALSE(win->searchResultLine()->isHidden());
    // An empty search is no filter: the three rows come back in their old order and the result
    // line goes away.
    win->searchBar()->setText("");
    EXPECT_EQ(visibleRows(), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(win->searchResultLine()->isHidden());
    EXPECT_EQ(win->countLabel()->text(), "共3个文件");
}

TEST_F(GroupShareWinTest, LoadStatesShowTheirParts)
{
    // In each row exactly one of list, loading and error is true. A failure without a text of its
    // own falls back to the standard wording; a given text replaces it. The errorText column is
    // compared only where error is true.
    const struct
    {
        int state;
        QString text;
        bool list, loading, error;
        QString errorText;
    } cases[] = {
        {CBaseGroupShareWin::Loading, "", false, true, false, ""},
        {CBaseGroupShareWin::Loaded, "", true, false, false, ""},
        {CBaseGroupShareWin::LoadFailed, "", false, false, true, "加载错误!"},
        {CBaseGroupShareWin::LoadFailed, "获取群文件列表失败，x", false, false, true, "获取群文件列表失败，x"},
    };
    // The cases run on one window without a reset, so each also checks that the part shown by the
    // case before it is hidden again. isHidden() is used because it does not depend on the window
    // being on screen.
    for (const auto& c : cases) {
        win->setLoadState(c.state, c.text);
        EXPECT_EQ(!win->fileList()->isHidden(), c.list) << c.state;
        EXPECT_EQ(!win->loadingBox()->isHidden(), c.loading) << c.state;
        EXPECT_EQ(!win->errorLabel()->isHidden(), c.error) << c.state;
        if (c.error) {
            EXPECT_EQ(win->errorLabel()->text(), c.errorText);
        }
    }
    // Any other value changes nothing.
    win->setLoadState(7);
    // The last case of the table left the error showing, so finding it still there means the
    // unknown value was ignored.
    EXPECT_FALSE(win->errorLabel()->isHidden());
    // Another group's list is not ours; a failure of ours is shown.
    loadList({cloudFile("X", "x.doc", "Bob")}, "g2");
    // The window compares the group id in the notification with its own: "g2" is not "g1", so no
    // row is added.
    EXPECT_TRUE(rowIds().isEmpty());
}

TEST_F(GroupShareWinTest, TitleShowsTheGroupNameWholeOrEndingInAnEllipsis)
{
    // Forty full-width characters cannot fit: at 12 pixels each they need 480, twice the 240 the
    // title may take.
    const QString longName = QString(40, QChar(0x8bbe));
    const struct
    {
        QString group;
        bool cut;
    } cases[] = {{"设计组", false}, {longName, true}};
    for (const auto& c : cases) {
        CGroupShareWin share("g9", c.group, nullptr, true);
        share.show();
        // The events queued by show() are delivered first, so the title is measured after the
        // layout they bring about.
        QApplication::processEvents();
        const QString full = "群组共享-" + c.group;
        const QString shown = share.titleLabel()->text();
        // U+2026 is the single ellipsis character; three full stops at the end would not pass.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << shown.toStdString();
        EXPECT_EQ(shown == full, !c.cut) << shown.toStdString();
        EXPECT_LE(share.titleLabel()->width(), 240);
        // The label must be at least as wide as the text it shows, otherwise the shortened title
        // would be clipped a second time by its own widget. The tooltip below keeps the whole name
        // in both cases.
        EXPECT_GE(share.titleLabel()->width(), share.titleLabel()->fontMetrics().horizontalAdvance(shown));
        EXPECT_EQ(share.titleLabel()->toolTip(), full);
    }
}

// Dropped files go up in order, and the list with their rows shows at once,
// whatever the window showed before (the animation of a list still asked
// for, or the error of one that failed), as after the upload button.
TEST_F(GroupShareWinTest, DroppedFilesAreUploadedInOrderAndShown)
{
    // The dropped addresses name real files with one byte each. Each QFile is closed at the end of
    // its turn in the loop, so the content is on disk before any upload starts.
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"one.txt", "two.pdf"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        paths.append(f.fileName());
    }
    const struct
    {
        const char* what;
        int before;
    } cases[] = {
        {"loading", CBaseGroupShareWin::Loading},
        {"failed", CBaseGroupShareWin::LoadFailed},
        {"loaded", CBaseGroupShareWin::Loaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake outlives the windows of this loop, so its calls are emptied for each case;
        // otherwise the second case would count four uploads instead of two.
        controls.filesFake.calls.clear();
        win = std::make_unique<CGroupShareWin>("g1", "设计组", nullptr, true);
        win->setDialogs(&dialogs);
        // On screen, the list asked for (showing asks for it).
        win->resize(700, 500);
        win->show();
        QApplication::processEvents();
        // The state is set only after show() and its events, because showing asks for the list and
        // would put the window back to loading.
        win->setLoadState(c.before);
        QMimeData uris;
        uris.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
        // The events keep only a pointer to the mime data, so it has to live until both have been
        // sent. The enter event comes first, as in a real drag, and sendEvent() returns only when
        // it has been handled.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &drop);
        ASSERT_EQ(controls.filesFake.count("uploadFile"), 2);
        std::vector<QString> uploaded;
        // Other calls are recorded as well, such as the request for the list made by showing, so
        // the uploads are picked out by name. Argument 1 is the local path and argument 3 the
        // group.
        for (const RecordedCall& call : controls.filesFake.calls) {
            if (call.name == "uploadFile") {
                uploaded.push_back(call.args[1]);
                EXPECT_EQ(call.args[3], "g1");
            }
        }
        EXPECT_EQ(uploaded, (std::vector<QString>{paths[0], paths[1]}));
        EXPECT_EQ(rowIds().size(), 2);
        EXPECT_FALSE(win->fileList()->isHidden());
        EXPECT_TRUE(win->loadingBox()->isHidden());
        EXPECT_TRUE(win->errorLabel()->isHidden());
        // The pictures are for people to look at: they are written to the build folder and
        // compared with nothing.
        QDir pictures(QStringLiteral(VELTA_BINARY_DIR));
        pictures.mkpath(QStringLiteral("gallery"));
        // Several rounds are run because handling one event may queue another, such as a repaint
        // after a layout.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        win->grab().save(pictures.filePath(QStringLiteral("gallery/group_files_dropped_%1.png").arg(c.what)));
    }

    // Nothing to upload (no local file): the window stays as it was.
    win->setLoadState(CBaseGroupShareWin::LoadFailed);
    // A web address has no local path, so the drop yields no file to upload. The error set just
    // before must then remain, as switching to the list would hide it.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/a.txt"))});
    QDropEvent far(QPointF(5, 5), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win.get(), &far);
    EXPECT_FALSE(win->errorLabel()->isHidden());

    QMimeData text;
    text.setText("plain");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The flag is cleared beforehand, so it can be true afterwards only if the window accepted
    // plain text itself.
    refused.setAccepted(false);
    QApplication::sendEvent(win.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// Needs no fixture, since uniqueTarget() is static and works on a folder and a name alone.
TEST(GroupShareTarget, UniqueBaseNameInsideTheFolder)
{
    QTemporaryDir dir;
    for (const char* name : {"report.doc", "report1.doc"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The number goes before the suffix and rises until a name is free: report.doc and report1.doc
    // exist, so the answer is report2.doc. That name then counts as taken, although the test
    // writes no file there.
    EXPECT_EQ(CGroupShareWin::uniqueTarget(dir.path(), "report.doc"), dir.filePath("report2.doc"));
    // A second download of the same name, started before the first ends.
    EXPECT_EQ(CGroupShareWin::uniqueTarget(dir.path(), "report.doc"), dir.filePath("report3.doc"));
    // Only the last part of the name is used, so a name sent by another user cannot lead out of
    // the download folder. In the next check a backslash separates parts too, even on systems
    // where it is an ordinary character.
    EXPECT_EQ(CGroupShareWin::uniqueTarget(dir.path(), "../../etc/passwd"), dir.filePath("passwd"));
    EXPECT_EQ(CGroupShareWin::uniqueTarget(dir.path(), "a\\..\\b.txt"), dir.filePath("b.txt"));
    EXPECT_EQ(CGroupShareWin::uniqueTarget(dir.path(), "new.txt"), dir.filePath("new.txt"));
}

TEST_F(GroupShareWinTest, DownloadGoesToAFreeNameAndReloadMergesRows)
{
    QTemporaryDir dir;
    // Downloads land in the user's folder; here a temporary one.
    win->setDownloadFolder(dir.path());
    // Opening for writing creates the file, so "b.doc" is taken in the download folder and the
    // download of B has to go to "b1.doc".
    QFile taken(dir.filePath("b.doc"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    loadList({cloudFile("A", "a.doc", "Bob"), cloudFile("B", "b.doc", "Bob"), cloudFile("C", "c.doc", "Bob")});
    win->onbtnDownload("B");
    ASSERT_EQ(controls.filesFake.count("downloadCloudFile"), 1);
    const QString target = controls.filesFake.lastArgs("downloadCloudFile")[1];
    EXPECT_EQ(target, dir.filePath("b1.doc"));
    // The working state decides what the reload below does with B: it has a running transfer to
    // cancel, whereas C has none.
    EXPECT_TRUE(win->row("B")->isWorking());

    QTemporaryDir src;
    QFile upload(src.filePath("up.txt"));
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write("u");
    upload.close();
    win->uploadFile(upload.fileName()); // the fake answers the transfer id "fake-transfer"
    // The new upload is put above the listed files, under its transfer id, as it has no server id
    // yet.
    EXPECT_EQ(rowIds().first(), "fake-transfer");

    // The reload lists only A: B's download is cancelled, C goes, the upload stays.
    controls.filesFake.clear();
    loadList({cloudFile("A", "a.doc", "Bob")});
    // No server list can name an upload that is still under way, so its absence from the list must
    // not remove its row.
    EXPECT_EQ(rowIds(), (QStringList{"fake-transfer", "A"}));
    // Exactly one cancel: C had nothing running, and the upload goes on.
    EXPECT_EQ(controls.filesFake.count("cancelTransfer"), 1);
    EXPECT_EQ(controls.filesFake.lastArgs("cancelTransfer"), QStringList{"B"});
}

// 查看文件 opens a downloaded file as the chat window opens one: a document
// with its program, a program or script only shown in its folder; when
// nothing can open it the person is told, as the chat window tells.
TEST_F(GroupShareWinTest, LookingAtAFileOpensItOrSaysWhyNot)
{
    // Stands in for the desktop: it opens nothing, notes what was asked and answers with accept.
    // The prefix "open:" or "show:" tells which of the two ways was taken.
    struct RecordingShell : IDesktopShell
    {
        bool accept = true;
        QStringList asked;
        bool openLocalPath(const QString& path) override
        {
            asked << QStringLiteral("open:") + QFileInfo(path).fileName();
            return accept;
        }
        bool showInFileManager(const QString& path) override
        {
            asked << QStringLiteral("show:") + QFileInfo(path).fileName();
            return accept;
        }
    } shell;
    // The shell is set for the whole process, not for one window, and here it is a local object;
    // it has to be taken out again before the test ends.
    setDesktopShell(&shell);
    QTemporaryDir dir;
    // The QFile is closed when the lambda returns, so the bytes are on disk before the window
    // looks at the file.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A record with a path stands for a file already on this computer, which is what lets the rows
    // be looked at without a download.
    CCloudFile document = cloudFile("D", "报告.txt", "Bob");
    document.path = write("报告.txt", "plain words\n").toStdWString();
    CCloudFile script = cloudFile("S", "run.sh", "Bob");
    script.path = write("run.sh", "#!/bin/sh\necho hi\n").toStdWString();
    loadList({document, script});

    // The second case makes the desktop refuse: one attempt to open is made, the folder is not
    // tried instead, and the person is told. The script never gets an "open:" request.
    const struct
    {
        const char* id;
        bool accept;
        const char* asked;
        bool told;
    } cases[] = {
        {"D", true, "open:报告.txt", false},
        {"D", false, "open:报告.txt", true},
        {"S", true, "show:run.sh", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        shell.accept = c.accept;
        shell.asked.clear();
        dialogs.messages.clear();
        win->onbtnLook(QString::fromUtf8(c.id));
        // The whole list is compared, so a second request after the first would fail the check as
        // well.
        EXPECT_EQ(shell.asked, QStringList{QString::fromUtf8(c.asked)});
        const QString path = QString::fromStdWString(std::string(c.id) == "D" ? document.path : script.path);
        EXPECT_EQ(dialogs.messages,
                  c.told ? QStringList{QStringLiteral("提示：|无法打开：") + path} : QStringList());
    }
    // Without this, later tests in the same process would reach a shell that no longer exists.
    setDesktopShell(nullptr);
}

// Plays the callbacks of one upload by hand, in the order progress, text, finished. The text
// brings the server id, so it has to come before the end, where that id is needed for the message
// to the group.
TEST_F(GroupShareWinTest, FinishedUploadTakesTheServerIdAndAnnouncesTheFileOnce)
{
    QTemporaryDir src;
    QFile upload(src.filePath("plan.xls"));
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write("plan");
    upload.close();
    win->uploadFile(upload.fileName());
    win->onProgress(L"fake-transfer", 40);
    win->onText(L"fake-transfer", L"SRV-7");
    win->onFinished(L"fake-transfer", 206);
    win->onFinished(L"fake-transfer", 206); // the row has its server id now: nothing
    ASSERT_NE(win->row("SRV-7"), nullptr);
    // The row is renamed, not copied: the old transfer id finds nothing any more, which is why the
    // second onFinished() has no effect.
    EXPECT_EQ(win->row("fake-transfer"), nullptr);
    EXPECT_EQ(win->row("SRV-7")->workState(), CFileShareItemEx::Look);
    EXPECT_FALSE(win->row("SRV-7")->isWorking());
    // One message although the end was reported twice. Argument 0 is the group it goes to and
    // argument 2 the id of the file on the server.
    ASSERT_EQ(controls.chatFake.count("sendFileMessage"), 1);
    EXPECT_EQ(controls.chatFake.lastArgs("sendFileMessage")[0], "g1");
    EXPECT_EQ(controls.chatFake.lastArgs("sendFileMessage")[2], "SRV-7");
}

// A transfer that fails (the file server refuses the upload, a download
// breaks off) stops its row where it can be tried again and tells the
// user, with the server's reason when it gave one; it is not left
// "running" at 0 % for good. A row the user paused says nothing more.
TEST_F(GroupShareWinTest, AFailedTransferStopsItsRowAndSaysWhy)
{
    QTemporaryDir dir;
    win->setDownloadFolder(dir.path());
    QFile upload(dir.filePath("预算 表.xlsx"));
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write("plan");
    upload.close();
    loadList({cloudFile("A", "a.doc", "Bob"), cloudFile("B", "b.doc", "Bob")});
    win->uploadFile(upload.fileName()); // the transfer id "fake-transfer"
    win->onbtnDownload("A");
    win->onbtnDownload("B");
    // B is paused before its failure arrives, which is what keeps it out of the messages expected
    // below.
    win->onbtnPause("B");

    // Three endings: one with a reason, which is added to the message; one with an empty reason,
    // which gets the general advice to try later; and one for the paused row, which is silent.
    win->onEnded(L"fake-transfer", 4003, L"文件服务器暂不可用");
    win->onEnded(L"A", 404, L"");
    win->onEnded(L"B", 101, L"");

    // A stopped upload offers to continue, while a stopped download goes back to offering the
    // download, paused or not.
    const struct
    {
        const char* id;
        int state;
    } rows[] = {{"fake-transfer", CFileShareItemEx::Continue}, {"A", CFileShareItemEx::Down},
        {"B", CFileShareItemEx::Down}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        ASSERT_NE(win->row(r.id), nullptr);
        EXPECT_FALSE(win->row(r.id)->isWorking());
        EXPECT_EQ(win->row(r.id)->workState(), r.state);
    }
    EXPECT_EQ(dialogs.messages, (QStringList{"上传文件|“预算 表.xlsx”上传失败：文件服务器暂不可用",
                                    "下载文件|“a.doc”下载失败，请稍后重试"}));
    // A failed upload must not be announced, or the group would be pointed to a file the server
    // does not have.
    EXPECT_EQ(controls.chatFake.count("sendFileMessage"), 0);
    // Stopped, the upload's row may be tried again.
    controls.filesFake.clear();
    // Continuing a failed upload starts a new uploadFile call. The calls were cleared just before,
    // so the count of 1 is this attempt alone.
    win->onbtnContinue("fake-transfer");
    EXPECT_EQ(controls.filesFake.count("uploadFile"), 1);
    EXPECT_TRUE(win->row("fake-transfer")->isWorking());
}

TEST_F(GroupShareWinTest, DeleteEntryFollowsTheOwnerIdOrTheAdminRole)
{
    CGroup group;
    group.id = L"g1";
    auto* admin = new CGroupMember;
    admin->id = L"u1";
    // Role 0 is none of the roles tried further down, so in this first part only the owner id can
    // grant the delete entry.
    admin->role = 0;
    group.members.push_back(admin);
    controls.contactsFake.groups.push_back(group);
    // "Alice" is also the uploader's name of B, but another user's file.
    loadList({cloudFile("A", "a.doc", "Alice", "u1"), cloudFile("B", "b.doc", "Alice", "u9"),
        cloudFile("C", "c.doc", "Bob", "")});
    // A carries the user's own id "u1". B shares only the name, and C has an empty owner id, which
    // must not count as a match.
    EXPECT_TRUE(win->contextMenuEntries("A").contains("删除"));
    EXPECT_FALSE(win->contextMenuEntries("B").contains("删除"));
    EXPECT_FALSE(win->contextMenuEntries("C").contains("删除"));
    EXPECT_EQ(win->contextMenuEntries("B"), (QStringList{"转发", "另存为"}));
    // As the owner (role 1) or an administrator (role 2) every row offers
    // it; an ordinary member (role 3) only their own.
    for (const auto& [role, offered] : std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, false}}) {
        // The role is changed through the fake's own group, because push_back() stored a copy of
        // the local one. The list is not loaded again in between, so the menu has to look up the
        // role each time it is asked for.
        controls.contactsFake.groups.front().members.front()->role = role;
        EXPECT_EQ(win->contextMenuEntries("B").contains("删除"), offered) << role;
        EXPECT_EQ(win->contextMenuEntries("C").contains("删除"), offered) << role;
    }
    // A working row has no menu.
    win->onbtnDownload("C");
    EXPECT_TRUE(win->contextMenuEntries("C").isEmpty());
}

TEST_F(GroupShareWinTest, RefusedDeleteIsShownAndTheRowKept)
{
    loadList({cloudFile("A", "a.doc", "Alice", "u1"), cloudFile("B", "b.doc", "Alice", "u1")});
    // onRemoveItem() takes no id and works on the current row, so a row has to be selected first.
    win->fileList()->setCurrentItemById("A");
    // With the question answered by no, it is still recorded but no request goes to the server.
    dialogs.answer = false;
    win->onRemoveItem();
    EXPECT_EQ(dialogs.messages, QStringList{"删除文件|是否删除a.doc?"});
    EXPECT_EQ(controls.filesFake.count("delFile"), 0);

    dialogs.answer = true;
    win->onRemoveItem();
    ASSERT_EQ(controls.filesFake.count("delFile"), 1);
    EXPECT_EQ(controls.filesFake.lastArgs("delFile"), QStringList{"A"});
    // The row is not removed when the request is sent but when its success is reported. A refusal
    // shows the server's reason and leaves the row enabled, so the delete can be tried again.
    win->notify(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Failed, L"A", L"无权删除", nullptr);
    EXPECT_EQ(dialogs.messages.last(), "删除文件|无权删除");
    ASSERT_NE(win->row("A"), nullptr);
    EXPECT_TRUE(win->row("A")->isEnabled());

    win->fileList()->setCurrentItemById("B");
    win->onRemoveItem();
    win->notify(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Succeeded, L"B", L"", nullptr);
    EXPECT_EQ(rowIds(), QStringList{"A"});
    // Another window's delete is not ours.
    win->notify(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Succeeded, L"A", L"", nullptr);
    // The request for A ended with the refusal and the one for B with success, so the window is
    // waiting for no delete now and ignores the report, even though it names a row it has.
    EXPECT_EQ(rowIds(), QStringList{"A"});
}

TEST_F(GroupShareWinTest, ShowAsksForTheListAndPicture)
{
    win->show();
    EXPECT_EQ(controls.filesFake.count("getGroupFiles"), 1);
    EXPECT_FALSE(win->loadingBox()->isHidden());
    loadList({cloudFile("A", "季度计划.docx", "张三"), cloudFile("B", "预算表.xlsx", "李四"),
        cloudFile("C", "发布会.pptx", "王五")});
    // Set by hand so that the picture shows a row in another state beside the two others.
    win->row("B")->setWorkState(CFileShareItemEx::Look);
    win->searchBar()->setText("");
    EXPECT_EQ(win->countLabel()->text(), "共3个文件");
    snapshot(win.get(), QStringLiteral("files_group_share_win.png"));
    win->hide();
    win->show();
    // The count runs on from the first show: each time the window appears it asks afresh, even
    // with a loaded list.
    EXPECT_EQ(controls.filesFake.count("getGroupFiles"), 2);
}

// Another member's share reaches the window only as the group file message
// that member sends: a list on screen is asked for again then, and nothing
// else (another group, a file sent as a chat message, a hidden list) asks.
TEST_F(GroupShareWinTest, AShareAnnouncedInTheGroupRefreshesTheListOnScreen)
{
    // The first case meets all the conditions; each of the others differs from it in a single
    // field, so a failure points to the condition that is no longer checked.
    const struct {
        const char* what;
        std::wstring group;
        int belong;
        bool groupFile;
        bool shown;
        bool asks;
    } cases[] = {
        {"shared with this group", L"g1", SessionGroup, true, true, true},
        {"shared with another group", L"g2", SessionGroup, true, true, false},
        {"a file sent in the chat", L"g1", SessionGroup, false, true, false},
        {"a person's file", L"g1", SessionUser, true, true, false},
        {"the list hidden", L"g1", SessionGroup, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        win->show();
        loadList({cloudFile("A", "a.doc", "Zhang San")});
        if (!c.shown)
            win->hide();
        // Showing the window has already asked for the list, so the record is emptied here to
        // leave only what the message causes.
        controls.filesFake.clear();
        CMessage message;
        message.id = L"m1";
        message.sourceId = L"u2";
        message.targetId = c.group;
        message.belong = c.belong;
        message.des = 1;
        auto* file = new CMsgFile;
        file->text = L"b.xls";
        file->isGroupFile = c.groupFile ? 1 : 0;
        message.setAttachment(file);
        // The message itself travels as the last argument; its group, kind and attachment are what
        // the window has to judge by.
        win->notify(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, message.id, L"", &message);
        EXPECT_EQ(controls.filesFake.count("getGroupFiles"), c.asks ? 1 : 0);
        if (c.asks) {
            // The answer adds the new file to the rows shown.
            loadList({cloudFile("A", "a.doc", "Zhang San"), cloudFile("B", "b.xls", "Li Si")});
            EXPECT_EQ(rowIds(), (QStringList{"A", "B"}));
        }
        // Hidden again so that show() in the next case starts from a hidden window.
        win->hide();
    }
}

} // namespace

TEST_F(GroupShareWinTest, ForwardSendsTheFileToTheChosenConversationOrSaysItIsNotAvailable)
{
    loadList({cloudFile("A", "a.doc", "Alice", "u1")});
    win->fileList()->setCurrentItemById("A");
    win->onForward();
    // The picker belongs to the class, not to one window. While none is set, forwarding says that
    // it is not available and sends nothing.
    EXPECT_EQ(dialogs.messages, QStringList{"提示：|该功能暂不可用"}) << "without a picker";
    EXPECT_EQ(controls.chatFake.count("sendFileMessage"), 0);

    bool choose = false;
    // The picker fills in a target even when it answers false, so the window has to go by the
    // answer and not by the target it finds.
    CGroupShareWin::setForwardTargetPicker([&choose](QWidget*, std::wstring& targetId, int& kind) {
        targetId = L"u8";
        kind = SessionGroup;
        return choose;
    });
    win->onForward();
    EXPECT_EQ(controls.chatFake.count("sendFileMessage"), 0) << "closed without choosing";
    choose = true;
    win->onForward();
    // The picker refers to the local variable choose and would outlive it. It is removed before
    // the ASSERT, because a failing ASSERT leaves the test at once and would skip the removal.
    CGroupShareWin::setForwardTargetPicker(nullptr);
    ASSERT_EQ(controls.chatFake.count("sendFileMessage"), 1);
    EXPECT_EQ(controls.chatFake.lastArgs("sendFileMessage")[0], "u8");
    EXPECT_EQ(controls.chatFake.lastArgs("sendFileMessage")[2], "A");
    // Still only the message from the first attempt: neither closing the picker nor a successful
    // forward shows one.
    EXPECT_EQ(dialogs.messages.size(), 1);
}
