// The windows a conversation opens beside its chat window: the
// burn-after-reading viewer, against the fake controls and a recording
// desktop.

#include "ChatTestSupport.h"

#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/InMemorySecretStore.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/CountdownWidget.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/ShowBurnMsgWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/Label.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/PushButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

class RecordingShell : public IDesktopShell
{
public:
    bool openLocalPath(const QString& path) override
    {
        calls << QStringLiteral("open ") + path;
        return true;
    }
    bool showInFileManager(const QString& path) override
    {
        calls << QStringLiteral("show ") + path;
        return true;
    }
    QStringList calls;
};

class ChatViewersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        chatHooks().showMessage = [this](QWidget*, const QString& title, const QString& text) {
            boxes << title + text;
        };
        setDesktopShell(&shell);
        controls.accountFake.currentUser.id = L"me";
        CSession peer;
        peer.id = L"peer";
        peer.name = L"张三";
        peer.belong = SessionUser;
        controls.chatFake.sessions = {peer};
        options.rootDir = root.path();
        options.secretStore = std::make_shared<InMemorySecretStore>();
        options.autoStartDir = root.path() + QStringLiteral("/autostart");
        env = std::make_unique<CLocalEnvironment>(options);
        ASSERT_TRUE(env->openAccount(L"me"));
        controls.accountFake.environment = env.get();
        win = std::make_unique<CSessionWin>(QStringLiteral("peer"));
        win->resize(710, 600);
        win->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        win.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<CBaseShowBurnMsgWin*>(top))
                delete top;
        }
        controls.accountFake.environment = nullptr;
        setDesktopShell(nullptr);
        resetChatHooks();
    }

    void put(const CMessage& message)
    {
        controls.chatFake.messages[message.sessionId()].push_back(message);
        win->messages()->createItem(message, true);
    }
    CMessage burnFile(const QString& id, const QString& path)
    {
        CMessage message = makeMessage(id, MsgFile, true, 1765700000000, QFileInfo(path).fileName());
        message.attachment->attachPath = path.toStdWString();
        message.callback = 1;
        return message;
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = root.path() + QStringLiteral("/dl/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    bool countingDown(const QString& id)
    {
        auto* item = qobject_cast<CSessionRichItem*>(win->messageView()->itemById(id));
        return item && item->countdown() && item->countdown()->timer()->isActive();
    }
    static CShowBurnMsgWin* viewer(const QString& id)
    {
        return qobject_cast<CShowBurnMsgWin*>(findChildWindow(id));
    }
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
    RecordingShell shell;
    QTemporaryDir root;
    CLocalEnvironmentOptions options;
    std::unique_ptr<CLocalEnvironment> env;
    std::unique_ptr<CSessionWin> win;
    QStringList boxes;
};

} // namespace

TEST_F(ChatViewersTest, BurnFileWhoseDownloadFailsIsNeitherCountedDownNorReceiptedNorOpened)
{
    const QString path = root.path() + QStringLiteral("/dl/report.pdf");
    put(burnFile(QStringLiteral("b1"), path));
    win->onItemClicked(QStringLiteral("b1"));
    QPointer<CShowBurnMsgWin> shown = viewer(QStringLiteral("b1"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tipText(), QStringLiteral("张三悄悄向你发送文件"));
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 1);

    // Another download, then the failure, then a success that left no file.
    shown->onFinished(L"other", 200);
    shown->onFinished(L"b1", 404);
    settle();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->failureLabel()->isVisible());
    shown->onFinished(L"thumbnail_b1", 200);
    settle();
    ASSERT_TRUE(shown) << "a success without the file is a failure";
    EXPECT_FALSE(countingDown(QStringLiteral("b1")));
    EXPECT_TRUE(shell.calls.isEmpty());
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 0);

    // The retry asks again; clicking the row again finds the same viewer.
    shown->retryButton()->click();
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 2);
    EXPECT_FALSE(shown->failureLabel()->isVisible());
    win->onItemClicked(QStringLiteral("b1"));
    EXPECT_EQ(viewer(QStringLiteral("b1")), shown.data());
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 2);
}

TEST_F(ChatViewersTest, BurnFileThatArrivedCountsDownOpensSafelyAndCloses)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* call;
    } cases[] = {
        {"report.pdf", "%PDF-1.4\n", "open "},
        {"photo.png", QByteArray::fromHex("89504e470d0a1a0a"), "open "},
        {"install.sh", "#!/bin/sh\necho hi\n", "show "},
        {"tool.jar", "PK\x03\x04", "show "},
        {"notes.zip", "PK\x03\x04", "show "},
        {"readme", "#!/bin/sh\n", "show "},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("f%1").arg(++n);
        const QString path = writeFile(QLatin1String(c.name), c.bytes);
        put(burnFile(id, path));
        win->onItemClicked(id);
        QPointer<CShowBurnMsgWin> shown = viewer(id);
        ASSERT_TRUE(shown) << c.name;
        shown->onProgress(L"other", 10);
        EXPECT_TRUE(shown->progressBar()->isHidden()) << "another download's progress is not shown";
        shown->onProgress(id.toStdWString(), 40);
        EXPECT_FALSE(shown->progressBar()->isHidden());
        shell.calls.clear();
        // The thumbnail's report counts as the message's own.
        shown->onFinished((QStringLiteral("thumbnail_") + id).toStdWString(), 206);
        settle();
        EXPECT_FALSE(shown) << c.name << ": the viewer closes";
        EXPECT_TRUE(countingDown(id)) << c.name;
        EXPECT_EQ(shell.calls, QStringList{QLatin1String(c.call) + path}) << c.name;
    }
    EXPECT_EQ(controls.chatFake.count("sendBurnReceipt"), 0) << "the receipt waits for the countdown";
}

TEST_F(ChatViewersTest, BurnTextShowsOnceFitsItsHeightAndTakesNoKeys)
{
    CMessage shortText = makeMessage(QStringLiteral("t1"), MsgText, true, 1, QStringLiteral("只说一次[微笑] http://a.example.test"));
    shortText.callback = 1;
    CMessage longText = makeMessage(QStringLiteral("t2"), MsgText, true, 2, QString(4000, QChar(0x5b57)));
    longText.callback = 1;
    CMessage plain = makeMessage(QStringLiteral("t3"), MsgText, true, 3, QStringLiteral("普通"));
    put(shortText);
    put(longText);
    put(plain);

    win->onItemClicked(QStringLiteral("t3"));
    EXPECT_EQ(viewer(QStringLiteral("t3")), nullptr) << "an ordinary text opens nothing";

    win->onItemClicked(QStringLiteral("t1"));
    CShowBurnMsgWin* small = viewer(QStringLiteral("t1"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->tipText(), QStringLiteral("张三悄悄对你说"));
    EXPECT_TRUE(countingDown(QStringLiteral("t1")));
    EXPECT_LT(small->height(), 200) << "a short text shrinks the window";
    EXPECT_TRUE(small->browser()->toHtml().contains(QStringLiteral("href=\"http://a.example.test\"")));
    EXPECT_TRUE(small->browser()->toHtml().contains(QStringLiteral("<img")));

    // A second click activates the same viewer; the countdown is not restarted.
    QTimer* timer = qobject_cast<CSessionRichItem*>(win->messageView()->itemById(QStringLiteral("t1")))
                        ->countdown()
                        ->timer();
    timer->stop();
    win->onItemClicked(QStringLiteral("t1"));
    EXPECT_EQ(viewer(QStringLiteral("t1")), small);
    EXPECT_FALSE(timer->isActive());

    QApplication::clipboard()->setText(QStringLiteral("before"));
    small->browser()->selectAll();
    QTest::keyClick(small->browser(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(small->browser()->viewport(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    win->onItemClicked(QStringLiteral("t2"));
    CShowBurnMsgWin* large = viewer(QStringLiteral("t2"));
    ASSERT_NE(large, nullptr);
    EXPECT_LE(large->height(), CBaseShowBurnMsgWin::MaxSide);
    EXPECT_GT(large->browser()->verticalScrollBar()->maximum(), 0) << "a long text scrolls";
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 0);
}

TEST_F(ChatViewersTest, BurnPositionOpensItsPageAndCountsDown)
{
    QStringList opened;
    chatHooks().openUrl = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    controls.chatFake.answers["locationUrl"] = QStringLiteral("https://maps.example.test/?q=1");
    CMessage position = makeMessage(QStringLiteral("p1"), MsgPosition, true, 1, QStringLiteral("某地"));
    position.callback = 1;
    put(position);
    win->onItemClicked(QStringLiteral("p1"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://maps.example.test/?q=1")});
    EXPECT_TRUE(countingDown(QStringLiteral("p1")));
}
