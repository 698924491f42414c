// The work assistant: one page of notices, unread counting, and opening a
// notice's link safely.

#include "ChatTestSupport.h"

#include "foundation/Log.h"
#include "model/DataList.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/FilesText.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/NoticeLink.h"
#include "ui/chat/SessionOperTip.h"
#include "ui/chat/SessionRichLinkItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "ui/chat/WorkAssistantWin.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Fills placeholders as the controller does: the ticket and the others,
// and a relative link joined to the application server.
QString expand(const QString& raw)
{
    QString url = raw;
    if (!url.startsWith(QLatin1String("http")) && !url.contains(QLatin1Char(':')))
        url = QStringLiteral("https://apps.corp.test/") + url;
    url.replace(QStringLiteral("${ticket}"), QStringLiteral("SECRET"));
    url.replace(QStringLiteral("${loginId}"), QStringLiteral("alice"));
    url.replace(QStringLiteral("${userId}"), QStringLiteral("u1"));
    // This becomes nothing before ${userLoginId} is looked for, so ${user${rootDeptId}LoginId}
    // closes up to ${userLoginId} and the next line turns it into alice. Two of the cases below
    // depend on this order.
    url.replace(QStringLiteral("${rootDeptId}"), QString());
    url.replace(QStringLiteral("${userLoginId}"), QStringLiteral("alice"));
    return url;
}

TEST(NoticeLinkTest, SchemesAndSignOnValues)
{
    // The ticket is expected in the result only when the link's host is in this list; for another
    // host its value is left empty, while ${userId} is still filled in.
    const QStringList trusted{QStringLiteral("apps.corp.test")};
    struct Case {
        const char* link;
        bool allowed;
        // The expected final address, which is empty for a refused link.
        const char* url;
    };
    const Case cases[] = {
        {"https://apps.corp.test/a?t=${ticket}", true, "https://apps.corp.test/a?t=SECRET"},
        {"oa/list?t=${ticket}&u=${userId}", true, "https://apps.corp.test/oa/list?t=SECRET&u=u1"},
        {"https://evil.test/a?t=${ticket}&u=${userId}", true, "https://evil.test/a?t=&u=u1"},
        {"https://apps.corp.test@evil.test/?t=${ticket}", true, "https://apps.corp.test@evil.test/?t="},
        // Placeholders that only form once an inner one is filled or taken out.
        {"https://evil.test/a?t=${ti${ticket}cket}", true, "https://evil.test/a?t="},
        {"https://evil.test/a?t=${user${rootDeptId}LoginId}", false, ""},
        {"https://evil.test/a?t=$${rootDeptId}{userLoginId}", false, ""},
        {"HTTP://APPS.CORP.TEST/x?l=${loginId}", true, "http://apps.corp.test/x?l=alice"},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"smb://share/x", false, ""},
        {"", false, ""},
        {"https://", false, ""},
    };
    for (const Case& c : cases) {
        const NoticeLink link = resolveNoticeLink(QString::fromUtf8(c.link), expand, trusted);
        EXPECT_EQ(link.allowed, c.allowed) << c.link;
        EXPECT_EQ(link.url, QString::fromUtf8(c.url)) << c.link;
    }
}

// Runs the assistant window against fake controls and records what would reach the desktop:
// flashes are counted and opened addresses collected. The session id app is the one the windows
// here are built with and the sourceId of the notices made by notice().
class WorkAssistantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        chatHooks().flashWindow = [this](QWidget*) { ++flashes; };
        chatHooks().stopFlashWindow = [](QWidget*) {};
        // Returning true reports that the address was opened; a test that needs the failure puts
        // its own hook here.
        chatHooks().openUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        CSession session;
        session.id = L"app";
        session.name = L"通知公告";
        session.belong = SessionAppRemind;
        controls.chatFake.sessions = {session};
    }
    // The hooks hold lambdas that capture this fixture, so they are reset before it is destroyed.
    void TearDown() override { resetChatHooks(); }

    static CMessage notice(const QString& id, const std::wstring& url, qint64 time)
    {
        CMessage m = makeMessage(id, MsgRichLink, true, time);
        m.sourceId = L"app";
        m.targetId = L"me";
        m.belong = SessionAppRemind;
        auto* item = new RichLinkItem;
        item->title = L"审批";
        item->url = url;
        // The cast is unchecked and relies on makeMessage attaching a CMsgRichTextLink for
        // MsgRichLink.
        static_cast<CMsgRichTextLink*>(m.attachment)->items.push_back(item);
        return m;
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
    QStringList opened;
    int flashes = 0;
};

TEST_F(WorkAssistantTest, OnePageNewestFirst)
{
    CWorkAssistantWin win(QStringLiteral("app"));
    win.resize(600, 500);
    win.show();
    QApplication::processEvents();
    EXPECT_EQ(controls.chatFake.count("queueHistoryRequest"), 1) << "the first show asks for the page";

    CDataList page;
    for (int i = 0; i < 3; ++i) {
        // The times rise with i and the page is filled oldest first, so n2 can reach the top only
        // by being sorted there, not by its place in the page.
        CMessage m = notice(QStringLiteral("n%1").arg(i), L"https://apps.corp.test/x", 1765700000000 + i * 3600000);
        page.add(&m);
    }
    win.notify(UiNotifyModule::HistoryPage, 2, L"app", L"", &page);
    CSessionView* view = win.messageView();
    // Rows count from the top, so the newer notice must have the smaller number.
    EXPECT_LT(view->rowOfItem(view->itemById(QStringLiteral("n2"))), view->rowOfItem(view->itemById(QStringLiteral("n0"))))
        << "the newest notice is on top";
    EXPECT_EQ(view->seeMoreState(), SeeMoreNothing);
    // Called directly, as a request for more would be; the count staying at 1 shows that it sends
    // no second history request.
    win.onSeeMore();
    EXPECT_EQ(controls.chatFake.count("queueHistoryRequest"), 1) << "one page only";

    // An answer without a page must not bring the see-more row back.
    win.notify(UiNotifyModule::HistoryPage, 0, L"app", L"", nullptr);
    EXPECT_EQ(view->seeMoreState(), SeeMoreNothing);
}

TEST_F(WorkAssistantTest, HiddenWindowCountsAndFlashesThenShowingMarksRead)
{
    CWorkAssistantWin win(QStringLiteral("app"));
    CMessage m = notice(QStringLiteral("n9"), L"https://apps.corp.test/x", 1765700000000);
    // The window has not been shown yet, so the notice counts as unread and flashes once, yet it
    // is already added to the view.
    win.notify(UiNotifyModule::MessageReceived, 2, L"n9", L"", &m);
    EXPECT_EQ(win.conversation().unread, 1);
    EXPECT_EQ(flashes, 1);
    EXPECT_NE(win.messageView()->itemById(QStringLiteral("n9")), nullptr);
    win.show();
    QApplication::processEvents();
    EXPECT_EQ(controls.chatFake.lastArgs("setUnread"), (QStringList{QStringLiteral("app"), QStringLiteral("0")}));
}

TEST_F(WorkAssistantTest, ClickOpensOnlyAfterTheStatusIsStoredAndOnlySafeLinks)
{
    controls.accountFake.answers["serverAppUrl"] = QStringLiteral("https://apps.corp.test/");
    CWorkAssistantWin win(QStringLiteral("app"));
    CDataList page;
    CMessage good = notice(QStringLiteral("good"), L"https://apps.corp.test/x", 1765700000000);
    // Both notices arrive in one page; they differ in scheme, and the file link is the one that
    // must not reach openUrl.
    CMessage bad = notice(QStringLiteral("bad"), L"file:///etc/passwd", 1765700000001);
    page.add(&good);
    page.add(&bad);
    win.notify(UiNotifyModule::HistoryPage, 2, L"app", L"", &page);

    controls.chatFake.answers["setMessageStatus"] = false;
    win.onItemClicked(QStringLiteral("good"));
    EXPECT_TRUE(opened.isEmpty()) << "a failed status update opens nothing";

    // The same notice is clicked again: the failed attempt must not have used it up.
    controls.chatFake.answers["setMessageStatus"] = true;
    win.onItemClicked(QStringLiteral("good"));
    // An assertion, because first() below needs a non-empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().startsWith(QStringLiteral("https://apps.corp.test/x")));
    EXPECT_EQ(controls.chatFake.lastArgs("setMessageStatus").value(2), QString::number(MessageRead));

    // The status update still succeeds here, so it is the link itself that keeps the count at 1.
    win.onItemClicked(QStringLiteral("bad"));
    EXPECT_EQ(opened.size(), 1) << "a file link is refused";
}

// A link nothing on the desktop can open says so in the window, as a refused
// one does; one that opens shows no tip.
TEST_F(WorkAssistantTest, ALinkNothingOpensIsTold)
{
    controls.accountFake.answers["serverAppUrl"] = QStringLiteral("https://apps.corp.test/");
    controls.chatFake.answers["setMessageStatus"] = true;
    CWorkAssistantWin win(QStringLiteral("app"));
    win.resize(600, 500);
    win.show();
    CMessage good = notice(QStringLiteral("good"), L"https://apps.corp.test/x", 1765700000000);
    CDataList page;
    page.add(&good);
    win.notify(UiNotifyModule::HistoryPage, 2, L"app", L"", &page);
    // Gives an empty string both when there is no tip and when it is hidden, so a case without a
    // tip can be compared as plain text.
    const auto tip = [&win] {
        const CSessionOperTip* shown = win.messageView()->topTip();
        return shown && shown->isVisible() ? shown->text() : QString();
    };
    struct Case
    {
        bool opens;
        QString tip;
    };
    const Case cases[] = {{true, QString()}, {false, QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opens);
        // A tip left by an earlier click is hidden first, so the text read below comes from this
        // case's click.
        if (CSessionOperTip* shown = win.messageView()->topTip())
            shown->hide();
        chatHooks().openUrl = [this, &c](const QString& url) {
            opened << url;
            return c.opens;
        };
        // Cleared for each case, so a size of 1 means this click reached the hook, even when the
        // hook reports failure.
        opened.clear();
        win.onItemClicked(QStringLiteral("good"));
        EXPECT_EQ(opened.size(), 1);
        EXPECT_EQ(tip(), c.tip);
    }
}

} // namespace

namespace {

// The bare assistant window notes each of the view's requests by name in
// the log, and nothing of the notice it concerns.
TEST(BaseWorkAssistantTest, TheViewsRequestsAreLoggedByNameOnly)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    // The log is shared by the whole process, so its directory is kept here and put back
    // afterwards.
    const std::wstring before = processLevelLog().logDir();
    processLevelLog().setLogDir(logs.path().toStdWString());
    {
        CBaseWorkAssistantWin win;
        // The view is found as a child widget, and its signals are emitted directly in place of
        // user input.
        CSessionView* view = win.findChild<CSessionView*>();
        ASSERT_NE(view, nullptr);
        emit view->seeMore();
        emit view->itemClicked(QStringLiteral("notice-4711-private"));
        emit view->itemContextMenu();
    }
    // Buffered lines must be on disk before the files are read.
    flushLogs();
    // Put back before the checks that follow, so a failed assertion there cannot leave the log
    // pointing into the temporary directory.
    processLevelLog().setLogDir(before);

    QString logged;
    ASSERT_TRUE(readEveryFileUnder(logs.path(), logged));
    for (const char* line : {"onSeeMore", "onItemClicked", "onItemContextMenu"})
        EXPECT_TRUE(logged.contains(QLatin1String(line))) << line;
    // Searches for the start of the id, so a shortened id in the log would fail too.
    EXPECT_FALSE(logged.contains(QLatin1String("notice-4711")));
}

} // namespace
