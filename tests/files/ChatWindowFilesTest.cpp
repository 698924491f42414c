// The file windows inside real chat windows, hooked up as the application
// does it, offscreen against the fake controls: a one-to-one window shows
// its transfers beside the conversation and adds a row for a file it sends;
// a group window carries the group's shared files on its file tab, and its
// share button opens one window of their own per group.

#include "tests/ui/chat/ChatTestSupport.h"
#include "ui/kit/FrameHelpers.h"

#include "files/windows/ChatTransferSide.h"
#include "files/windows/FilesUi.h"
#include "files/windows/GroupShareWin.h"
#include "model/FileInfo.h"
#include "model/Group.h"
#include "network/UIObserverManager.h"
#include "network/http/TransferObserverManager.h"
#include "tests/files/support/FilesWindowEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionWin.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

class ChatWindowFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initFilesResources();
        resetChatHooks();
        // As the application's start-up sets them.
        ChatHooks& hooks = chatHooks();
        hooks.makeGroupShareWin = [](const QString& id, const QString& name, bool ownWindow) -> QWidget* {
            return new CGroupShareWin(id, name, nullptr, ownWindow);
        };
        hooks.makeTransferSide = [](const QString& id, QWidget* parent) -> QWidget* {
            return new CChatTransferSide(id, parent);
        };
        hooks.addTransferRow = [this](QWidget* side, const CFileInfo& record) {
            sentRows << QString::fromStdWString(record.name);
            if (auto* transfers = qobject_cast<CChatTransferSide*>(side))
                transfers->addTransferRow(&record);
        };
        hooks.showMessage = [](QWidget*, const QString&, const QString&) {};

        CSession peer;
        peer.id = L"u2";
        peer.name = L"张三";
        peer.belong = SessionUser;
        CSession group;
        group.id = L"g1";
        group.name = L"设计组";
        group.belong = SessionGroup;
        controls.chatFake.sessions = {peer, group};
        CGroup stored;
        stored.id = L"g1";
        stored.name = L"设计组";
        stored.count = 2;
        controls.contactsFake.groups.push_back(stored);
    }
    void TearDown() override { resetChatHooks(); }

    static std::unique_ptr<CSessionWin> open(const QString& id)
    {
        auto win = std::make_unique<CSessionWin>(id);
        win->resize(960, 600);
        win->show();
        QApplication::processEvents();
        return win;
    }

    static CFileInfo transfer(const QString& id, const QString& name, bool incoming)
    {
        CFileInfo info;
        info.id = id.toStdWString();
        info.name = name.toStdWString();
        info.size = 2'400'000;
        info.des = incoming ? 1 : 0;
        info.waiting = 0;
        info.sourceId = incoming ? L"u2" : L"u1";
        info.targetId = incoming ? L"u1" : L"u2";
        return info;
    }

    static QList<QWidget*> shareWindowsOf(const QString& groupId)
    {
        QList<QWidget*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (windowKey(top) == QStringLiteral("CGroupShareWin") + groupId && top->isVisible())
                found << top;
        }
        return found;
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
    QStringList sentRows;
};

TEST_F(ChatWindowFilesTest, OneToOneWindowShowsItsTransfersBesideTheConversation)
{
    controls.filesFake.transfers[QStringLiteral("u2")] = {transfer("T1", "季度报告.pdf", true)};
    auto win = open(QStringLiteral("u2"));
    auto* side = qobject_cast<CChatTransferSide*>(win->transferSide());
    ASSERT_TRUE(side);
    EXPECT_TRUE(side->isVisible());
    EXPECT_EQ(side->panel()->itemIds(), QStringList{"T1"});

    // A file sent from the window gets its row; a refused one gets none.
    QFile file(QDir(dirs.path()).filePath("设计稿.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png bytes");
    file.close();
    win->sendOfflineFile(file.fileName());
    controls.filesFake.answers["sendOfflineFile"] = QStringLiteral("服务器拒绝");
    win->sendOfflineFile(file.fileName());
    EXPECT_EQ(sentRows.size(), 1);

    const CFileInfo running = transfer("S1", "设计稿.png", false);
    side->addTransferRow(&running);
    side->onProgress(L"S1", 60);
    QApplication::processEvents();
    const QImage picture = win->grab().toImage();
    QDir out(QStringLiteral(VELTA_BINARY_DIR));
    out.mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(picture.save(out.filePath(QStringLiteral("gallery/files_chat_window_transfers.png"))));

    // Every transfer ends: the side goes.
    side->onFinished(L"S1", 200);
    side->onFinished(L"T1", 200);
    EXPECT_FALSE(side->isVisible());
    EXPECT_FALSE(open(QStringLiteral("g1"))->transferSide()) << "a group window has no transfer side";
}

TEST_F(ChatWindowFilesTest, GroupWindowCarriesSharedFilesAndOpensOneWindowOfThem)
{
    auto win = open(QStringLiteral("g1"));
    auto* embedded = qobject_cast<CGroupShareWin*>(win->filePageWidget());
    ASSERT_TRUE(embedded);
    EXPECT_FALSE(embedded->isVisible()) << "the chat tab is shown first";
    EXPECT_EQ(controls.filesFake.count("getGroupFiles"), 0);
    QList<CTabItem*> tabs = win->tabWidget()->items();
    ASSERT_EQ(tabs.size(), 2);
    win->tabWidget()->setCurrentItem(tabs[1]);
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(controls.filesFake.lastArgs("getGroupFiles"), QStringList{"g1"});

    win->groupShareButton()->click();
    win->groupShareButton()->click();
    const QList<QWidget*> windows = shareWindowsOf("g1");
    ASSERT_EQ(windows.size(), 1);
    EXPECT_NE(windows[0], embedded);
    EXPECT_TRUE(windows[0]->testAttribute(Qt::WA_DeleteOnClose));
    windows[0]->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shareWindowsOf("g1").isEmpty());
}

// The keyboard follows the page shown. On the file tab, and when the window
// comes back on it, the keys reach the shared files: nothing is typed into
// the hidden editor, Enter sends nothing, and Space presses no window
// button (it minimised the window). Back on the chat tab the editor has them.
TEST_F(ChatWindowFilesTest, TheKeyboardFollowsThePageShown)
{
    auto win = open(QStringLiteral("g1"));
    win->setSplit(true);
    QApplication::setActiveWindow(win.get());
    QWidget* embedded = win->filePageWidget();
    ASSERT_TRUE(embedded);
    const auto onFiles = [&embedded] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == embedded || embedded->isAncestorOf(focus));
    };
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(win->msgEdit()));
    QList<CTabItem*> tabs = win->tabWidget()->items();
    ASSERT_EQ(tabs.size(), 2);
    win->tabWidget()->setCurrentItem(tabs[1]);
    EXPECT_TRUE(onFiles()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                            : std::string("no focus"));

    // Closed and opened again, still on the files.
    win->hide();
    win->show();
    QApplication::setActiveWindow(win.get());
    QApplication::processEvents();
    EXPECT_TRUE(onFiles());
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("seen by nobody"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(win->msgEdit()->toPlainText().isEmpty());
    EXPECT_FALSE(win->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(win->isVisible());
    QDir out(QStringLiteral(VELTA_BINARY_DIR));
    out.mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(win->grab().save(out.filePath(QStringLiteral("gallery/files_group_window_file_tab.png"))));

    // A send that reaches the window while the files show sends nothing and
    // keeps what the editor holds.
    win->msgEdit()->setPlainText(QStringLiteral("还在编辑"));
    win->sendEditorContent();
    EXPECT_EQ(controls.chatFake.count("sendText"), 0);
    EXPECT_EQ(win->msgEdit()->toPlainText(), QStringLiteral("还在编辑"));

    win->tabWidget()->setCurrentItem(tabs[0]);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(win->msgEdit()));
    win->sendEditorContent();
    EXPECT_EQ(controls.chatFake.count("sendText"), 1);
}

} // namespace
