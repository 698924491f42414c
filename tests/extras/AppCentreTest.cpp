// The application centre without a web engine running (offscreen): the
// announcement record and channel, the address policy, the menu texts and
// the download panel's place, the tree grouped by type, the row menu, and
// applications that open in the system browser.
#include "extras/windows/AppUrlPolicy.h"
#include "extras/windows/ApplicationWin.h"
#include "extras/windows/BrowserAppInfo.h"
#include "extras/windows/BrowserChannel.h"
#include "extras/windows/DefaultBrowserWin.h"
#include "extras/windows/WebMenuTexts.h"
#include "extras/windows/ZUBrowserManager.h"
#include "foundation/LocalChannel.h"
#include "model/App.h"
#include "model/DataList.h"
#include "model/Entrance.h"
#include "network/UiNotify.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/LocalUser.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/SimpleHeadItem.h"

#include "ui/kit/VBoxLayout.h"

#include <QComboBox>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include "tests/support/WaitLimit.h"

namespace {

// Builds an application record from UTF-8 literals. The description is derived from the name, so
// "Wiki" gets "Wiki 的说明", which the tree test later expects as the row's tooltip. The unread count
// is left alone; tests that need a badge set it on the returned object.
CApp makeApp(const char* id, const char* name, const char* type, const char* url, bool inDefault = false)
{
    CApp app;
    app.id = QString::fromUtf8(id).toStdWString();
    app.name = QString::fromUtf8(name).toStdWString();
    app.appType = QString::fromUtf8(type).toStdWString();
    app.url = QString::fromUtf8(url).toStdWString();
    app.desc = app.name + L" 的说明";
    app.defaultBrowser = inDefault ? 1 : 0;
    return app;
}

// Records what would have gone to the system browser.
struct OpenerRecorder
{
    // The opener reports success for each address, so the calling code carries on as if a browser
    // had really been started.
    OpenerRecorder()
    {
        setSystemBrowserOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    // The installed opener captures this object, so it has to be taken out before the object goes.
    // Doing it in the destructor also covers a test that returns early from a failed ASSERT.
    ~OpenerRecorder() { setSystemBrowserOpener({}); }
    QStringList opened;
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own temporary
// folder and its own fake controls.
class AppCentreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(runtime.isValid()); }

    // The path is the same for the whole of one test, so two listeners made in that test compete
    // for one socket.
    QString channelName() const { return runtime.filePath("browser"); }

    // Three applications of type 办公 and 知识, in the order A B A.
    void loadThree(CApplicationWin& win)
    {
        // The list and its applications are locals handed over by address and end with this
        // function. The tests therefore look at the tree's rows afterwards, not at these objects.
        CDataList list;
        CApp oa = makeApp("a1", "OA", "办公", "http://127.0.0.1:9/oa?t=1");
        oa.unreadCount = 3;
        list.add(&oa);
        const CApp wiki = makeApp("a2", "Wiki", "知识", "https://wiki.example/");
        list.add(&wiki);
        // The only one of the three marked for the system browser; OA and Wiki are meant for the
        // in-process one.
        const CApp mail = makeApp("a3", "Mail", "办公", "https://mail.example/", true);
        list.add(&mail);
        win.notify(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, L"", L"", &list);
    }

    // Flattens the tree into strings that can be compared in one go. A group row comes out as
    // "[办公]", or "[办公 closed]" when collapsed, so a comparison also checks that the groups are
    // open.
    QStringList rowTexts(CCommonTree* tree)
    {
        QStringList texts;
        tree->beginItems();
        CCommonListItem* row = nullptr;
        while (tree->nextItem(row)) {
            // Only group rows are asked whether they are open; an application row counts as open.
            const bool open = !tree->isGroupItem(row) || tree->isItemOpen(row);
            texts << (tree->isGroupItem(row) ? QStringLiteral("[%1%2]").arg(row->text(), open ? "" : " closed")
                                             : row->text());
        }
        return texts;
    }

    QTemporaryDir runtime;
    FakeWindowControls controls;
};

} // namespace

// Each member falls back on its own: text that is no JSON object, or a member that is no string,
// leaves the defaults "ZUBrowser", LoadUrl and an empty address. An action that is a string but
// not a known one is different and gives Invalid, so "Launch" and 1 do not end alike.
TEST_F(AppCentreTest, AnnouncementRecordReadsOnlyStringMembers)
{
    struct Case
    {
        const char* text;
        QString title;
        int action;
        QString url;
    };
    const Case cases[] = {
        {"not json", "ZUBrowser", LoadUrl, ""},
        {R"(["BroserStarted"])", "ZUBrowser", LoadUrl, ""},
        {R"({"action":"LoadUrl","url":"https://a.example/"})", "ZUBrowser", LoadUrl, "https://a.example/"},
        {R"({"action":"BroserStarted","browserTitile":"Other"})", "Other", BroserStarted, ""},
        {R"({"action":"Launch"})", "ZUBrowser", Invalid, ""},
        {R"({"action":1,"browserTitile":7,"url":null})", "ZUBrowser", LoadUrl, ""},
    };
    for (const Case& c : cases) {
        const BrowserAppInfo info = BrowserAppInfo::fromJson(QByteArray(c.text));
        EXPECT_EQ(info.browserTitile, c.title) << c.text;
        EXPECT_EQ(info.action, c.action) << c.text;
        EXPECT_EQ(info.url, c.url) << c.text;
    }
    // The round trip uses BroserStarted because it is not the default. If toJson wrote the action
    // in a form fromJson does not take, such as a number, the result would fall back to LoadUrl
    // and the check would fail.
    BrowserAppInfo round;
    round.id = "x";
    round.action = BroserStarted;
    EXPECT_EQ(BrowserAppInfo::fromJson(round.toJson()).action, BroserStarted);
}

TEST_F(AppCentreTest, OnlyWebAddressesReachTheSystemBrowser)
{
    OpenerRecorder recorder;
    const struct
    {
        const char* url;
        bool web;
    } cases[] = {
        {"http://127.0.0.1:8080/app?x=1", true},
        {"HTTPS://oa.example/home", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"oa.example/home", false},
        {"http:///nohost", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWebAppUrl(QString::fromUtf8(c.url)), c.web) << c.url;
        EXPECT_EQ(openInSystemBrowser(QString::fromUtf8(c.url)), c.web) << c.url;
    }
    // Two of the eight addresses are web addresses. The count shows that a refused address never
    // got to the opener, beyond the false that was returned for it.
    EXPECT_EQ(recorder.opened.size(), 2);
    // Log lines name the host, never the query.
    EXPECT_EQ(appUrlForLog("https://oa.example/p/TICKET?ticket=abc"), "https://oa.example");
    // Scheme and host stay; port, path and query go. The closing quote ends the first address and
    // survives, while the full stop after S2 is taken as part of the second and is cut with it.
    EXPECT_EQ(withAddressesCut("at 'https://oa.example/a(b)?t=S1' and ws://h:9/x?m=S2."),
        "at 'https://oa.example' and ws://h");
}

TEST_F(AppCentreTest, MenuTextsAndDownloadPanelPlace)
{
    // A null second text means the engine's entry must have no translation in the table at all.
    // The keys are matched with their mnemonic and dots, as in "&Reload" and "Save Link...".
    const struct
    {
        const char* engine;
        const char* shown;
    } texts[] = {{"&Reload", "&重新加载"}, {"Back", "返回"}, {"Copy Link URL", "复制链接"},
        {"Save Link...", "保存链接..."}, {"Undo", "撤消"}, {"Inspect", nullptr}, {"View page source", nullptr}};
    for (const auto& t : texts) {
        const auto it = webMenuTexts().constFind(QString::fromUtf8(t.engine));
        if (t.shown)
            EXPECT_EQ(it.value(), QString::fromUtf8(t.shown)) << t.engine;
        else
            EXPECT_EQ(it, webMenuTexts().constEnd()) << t.engine;
    }
    // The panel is 300 wide and 150 high per download, 40 from the right and bottom edges. For two
    // downloads that is x = 1920 - 300 - 40 = 1580 and y = 1040 - 300 - 40 = 700. With none it
    // shrinks to one pixel at the corner.
    const QRect screen(0, 0, 1920, 1040);
    EXPECT_EQ(downloadPanelGeometry(2, screen), QRect(1580, 700, 300, 300));
    EXPECT_EQ(downloadPanelGeometry(1, screen), QRect(1580, 850, 300, 150));
    EXPECT_EQ(downloadPanelGeometry(0, screen), QRect(1920, 1040, 1, 1));
    // A second screen starting at x = 1920 shows that the screen's own offset counts: 1920 + 1280
    // - 300 - 40 = 2860, and 1000 - 150 - 40 = 810.
    EXPECT_EQ(downloadPanelGeometry(1, QRect(1920, 0, 1280, 1000)), QRect(2860, 810, 300, 150));
}

TEST_F(AppCentreTest, ChannelTakesOneObjectPerConnectionFromThisUserOnly)
{
    CBrowserChannel channel;
    ASSERT_TRUE(channel.listen(channelName()));
    // Only the owner may connect.
    EXPECT_EQ(QFile::permissions(channel.fullName()) & (QFile::WriteGroup | QFile::WriteOther), 0);
    // A second client of the same user does not take the channel over.
    CBrowserChannel second;
    EXPECT_FALSE(second.listen(channelName()));

    QSignalSpy announced(&channel, &CBrowserChannel::announced);
    // Sends the bytes over a connection of their own and closes it. An ASSERT in here leaves only
    // the lambda, not the test, and needs the lambda to return void.
    const auto send = [&](const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(channel.fullName());
        ASSERT_TRUE(socket.waitForConnected(velta_test::waitLimitMs(10000)));
        socket.write(bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(velta_test::waitLimitMs(10000)));
        socket.disconnectFromServer();
    };
    send(R"({"browserTitile":"ZUBrowser","action":"LoadUrl"})");
    // Ten bytes over the limit, so it must not be announced. It goes between two good objects to
    // show that the channel still takes the next connection afterwards.
    send(QByteArray(CBrowserChannel::kMaxBytes + 10, 'x'));
    send(R"({"action":"BroserStarted"})");
    // Waits for at least two, not exactly two, so that a surplus announcement ends the wait and is
    // then reported by the exact count below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() >= 2; }, velta_test::waitLimitMs(20000)));
    // Connections are taken in the order they came; once the last one has
    // been announced, the others were taken before it. Each is let go once
    // read: none left means every one has been read to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.findChildren<CLocalChannelConnection*>().isEmpty(); }, velta_test::waitLimitMs(20000)));
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[0][0].toByteArray(), R"({"browserTitile":"ZUBrowser","action":"LoadUrl"})");
    EXPECT_EQ(announced[1][0].toByteArray(), R"({"action":"BroserStarted"})");
}

// With folder and socket opened to everyone, the file modes no longer keep the other user out.
// What is left to stop the announcement is the channel's own check of who is connecting.
TEST_F(AppCentreTest, ChannelRefusesAnotherUserEvenWithItsModesOpened)
{
    const ScopedLocalUser other;
    if (!other.valid())
        GTEST_SKIP() << other.reason().toStdString();
    // A folder the other user can reach (the test's own folders are closed
    // to others), and the modes that keep others out, forced open.
    QTemporaryDir shared(QStringLiteral("/tmp/vt-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    CBrowserChannel channel;
    ASSERT_TRUE(channel.listen(shared.filePath(QStringLiteral("browser"))));
    for (const QString& path : {shared.path(), channel.fullName()})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0) << path.toStdString();
    QSignalSpy announced(&channel, &CBrowserChannel::announced);

    const QByteArray path = QFile::encodeName(channel.fullName());
    // Runs as the other user and reports by number: 0 for sent, 2 when the socket could not be
    // made or connected, 3 when the text was not written in full.
    const int sent = other.run([&path] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and at most its size less one is copied, so the path stays
        // null-terminated.
        std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof(address.sun_path) - 1));
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return 2;
        static const char text[] = R"({"browserTitile":"other","action":"LoadUrl"})";
        const bool written = ::write(fd, text, sizeof(text) - 1) == static_cast<ssize_t>(sizeof(text) - 1);
        ::close(fd);
        return written ? 0 : 3;
    });
    // Without this check the test would pass for the wrong reason: a connection that never came
    // about announces nothing either.
    ASSERT_EQ(sent, 0) << "the other user could not reach the opened socket";

    // This user's announcement, after the other's has gone.
    QLocalSocket own;
    // This announcement serves as a marker. Connections are taken in order, so once it has arrived
    // the other user's earlier one has had its turn, and its absence means something.
    own.connectToServer(channel.fullName());
    ASSERT_TRUE(own.waitForConnected(velta_test::waitLimitMs(10000)));
    own.write(R"({"action":"BroserStarted"})");
    ASSERT_TRUE(own.waitForBytesWritten(velta_test::waitLimitMs(10000)));
    own.disconnectFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Searches the whole list instead of counting, since a wrongly accepted announcement would
        // be in it too and could come first.
        for (const QList<QVariant>& one : announced) {
            if (one[0].toByteArray().contains("BroserStarted"))
                return true;
        }
        return false;
    }, velta_test::waitLimitMs(20000)));
    for (const QList<QVariant>& one : announced)
        EXPECT_FALSE(one[0].toByteArray().contains("other")) << one[0].toByteArray().toStdString();
}

// An announcement belongs to this host when its title is "ZUBrowser". A missing title and broken
// JSON both fall back to that default, so they count as handled; only the one that names another
// title is turned away.
TEST_F(AppCentreTest, AnnouncementsForThisHostAreHandled)
{
    CZUBrowserManager host(nullptr, channelName());
    const struct
    {
        const char* text;
        bool handled;
    } cases[] = {
        {R"({"browserTitile":"ZUBrowser","action":"LoadUrl"})", true},
        {R"({"action":"BroserStarted"})", true},
        {R"({"browserTitile":"Other","action":"BroserStarted"})", false},
        {"{broken", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.handleAnnouncement(QByteArray(c.text)), c.handled) << c.text;
    // No display to find a window on: nothing was embedded.
    EXPECT_EQ(host.browserContainer(), nullptr);
}

TEST_F(AppCentreTest, TreeGroupsByTypeAndFollowsBadges)
{
    CApplicationWin win(nullptr, channelName());
    win.resize(900, 560);
    loadThree(win);
    CCommonTree* tree = win.appTree();
    // Groups stand in the order their type first appears, and a later application joins its
    // existing group: Mail came third but is listed under 办公, before 知识.
    EXPECT_EQ(rowTexts(tree), (QStringList{"[办公]", "OA", "Mail", "[知识]", "Wiki"}));

    auto* oa = qobject_cast<CSimpleHeadItem*>(tree->itemById("a1"));
    ASSERT_NE(oa, nullptr);
    EXPECT_EQ(oa->unreadCount(), 3);
    EXPECT_EQ(oa->property("url").toString(), "http://127.0.0.1:9/oa?t=1");
    EXPECT_TRUE(tree->itemById("a3")->property("isDefaultBrowser").toBool());
    EXPECT_EQ(tree->itemById("a2")->toolTip(), "Wiki 的说明");

    // Only the badge matters in this update.
    CApp changed = makeApp("a1", "OA", "办公", "");
    changed.unreadCount = 7;
    win.notify(UiNotifyModule::AppChanged, UiNotifyResult::Succeeded, L"a1", L"", &changed);
    // Read through the pointer fetched before the update: the change must alter the existing row,
    // not replace it.
    EXPECT_EQ(oa->unreadCount(), 7);
    // A change for an id that has no row must not add one, and a failed list, which comes with no
    // data, must leave the tree as it was. The five rows are two groups and three applications.
    CApp stranger = makeApp("zz", "X", "办公", "");
    stranger.unreadCount = 9;
    win.notify(UiNotifyModule::AppChanged, UiNotifyResult::Succeeded, L"zz", L"", &stranger);
    win.notify(UiNotifyModule::AppListLoaded, UiNotifyResult::Failed, L"", L"获取应用列表错误，x", nullptr);
    EXPECT_EQ(rowTexts(tree).size(), 5);
    EXPECT_EQ(tree->itemById("zz"), nullptr);

    win.show();
    saveGallery(&win, "application_centre.png");
}

TEST_F(AppCentreTest, RowMenuOffersReloadOnlyOnTheCurrentRow)
{
    CApplicationWin win(nullptr, channelName());
    loadThree(win);
    CCommonTree* tree = win.appTree();
    tree->setCurrentItem(tree->itemById("a2"));
    const struct
    {
        const char* id;
        QStringList entries;
    } cases[] = {
        {"a2", {"重新加载", "用默认浏览器打开"}},
        {"a1", {"用默认浏览器打开"}},
        {"办公", {}},
    };
    for (const auto& c : cases) {
        QMenu menu;
        win.fillContextMenu(tree->itemById(c.id), &menu);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text();
        EXPECT_EQ(texts, c.entries) << c.id;
    }

    OpenerRecorder recorder;
    QMenu menu;
    win.fillContextMenu(tree->itemById("a1"), &menu);
    // OA is not the current row, so the browser entry is its only one and stands first.
    menu.actions().front()->trigger();
    EXPECT_EQ(recorder.opened, QStringList{"http://127.0.0.1:9/oa?t=1"});

    // A list arriving while the menu is open rebuilds the tree: the entry
    // acts on the row of that id as it is now.
    QMenu open;
    win.fillContextMenu(tree->itemById("a1"), &open);
    CDataList list;
    const CApp moved = makeApp("a1", "OA", "办公", "http://127.0.0.1:9/oa?t=2");
    list.add(&moved);
    win.notify(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, L"", L"", &list);
    // Rows dropped by the rebuild may still be waiting for deleteLater, which needs an event loop
    // to act. Delivering those events here makes sure such rows are really gone before the old
    // menu's entry is triggered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open.actions().front()->trigger();
    // Index 1 because the first menu already opened t=1. value() gives an empty string if nothing
    // was opened, so the check fails instead of reading past the end.
    EXPECT_EQ(recorder.opened.value(1), "http://127.0.0.1:9/oa?t=2");
}

TEST_F(AppCentreTest, SystemBrowserApplicationOpensOnceAndAgainOnRequest)
{
    OpenerRecorder recorder;
    CApplicationWin win(nullptr, channelName());
    // The organisation is read from this window property and passed on as the second argument of
    // the address request, "c9" below.
    win.setProperty("corpId", "c9");
    loadThree(win);
    CCommonTree* tree = win.appTree();
    CZUBrowserManager* host = win.browserManager();

    // Both clicks are reported through openApp, but only the first opens the browser. The second
    // shows the same notice again, so there is still just one in the content box.
    win.onItemClicked(tree->itemById("a3"));
    win.onItemClicked(tree->itemById("a3"));
    EXPECT_EQ(recorder.opened, QStringList{"https://mail.example/"});
    EXPECT_EQ(controls.extrasFake.count("openApp"), 2);
    EXPECT_EQ(controls.extrasFake.lastArgs("appUrl"), (QStringList{"https://mail.example/", "c9"}));
    CDefaultBrowserWin* notice = host->notice("a3");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(host->contentBox()->findChildren<CDefaultBrowserWin*>().size(), 1);
    EXPECT_EQ(notice->text(), "Mail已在默认浏览器中打开");
    // isVisibleTo asks whether the notice would show if the host did, so it works before the
    // window itself is shown.
    EXPECT_TRUE(notice->isVisibleTo(host));
    EXPECT_EQ(host->currentApp().appName, "Mail");
    win.resize(900, 560);
    win.show();
    saveGallery(&win, "application_centre_notice.png");

    // Unlike a second click on the row, the notice's button does open the address again, taking
    // the opener's count from 1 to 2.
    QSignalSpy again(host, &CZUBrowserManager::openAppByDefalutBrowser);
    notice->button()->click();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0][0].toString(), "a3");
    EXPECT_EQ(recorder.opened.size(), 2);

    // A row without an address does nothing; a non-web address is refused
    // with a line on the start page.
    tree->itemById("a2")->setProperty("url", QString());
    win.onItemClicked(tree->itemById("a2"));
    EXPECT_EQ(controls.extrasFake.count("openApp"), 2);
    tree->itemById("a1")->setProperty("url", "file:///etc/passwd");
    win.onItemClicked(tree->itemById("a1"));
    EXPECT_EQ(host->startPage()->message(), "该应用的地址不是网页地址，无法打开");
    EXPECT_TRUE(host->startPage()->isVisibleTo(host));
    EXPECT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(controls.extrasFake.count("openApp"), 2) << "an application that did not open keeps its unread count";
}

// The in-process browser is a plug-in beside the program; none lies beside
// this test program, so an application meant for it says so on the start
// page and nothing else opens.
TEST_F(AppCentreTest, MissingWebViewPluginIsSaidOnTheStartPage)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // past the check for root
    // Clears any pane factory set earlier in this process, so the host has to look for the
    // plug-in.
    setWebBrowserPaneFactory({});
    CApplicationWin win(nullptr, channelName());
    loadThree(win);
    CZUBrowserManager* host = win.browserManager();
    win.onItemClicked(win.appTree()->itemById("a1"));
    EXPECT_EQ(host->webBrowser(), nullptr);
    EXPECT_EQ(host->startPage()->message(), "未安装内置网页组件（libvelta_webview.so），无法在此打开该应用");
    EXPECT_TRUE(host->startPage()->isVisibleTo(host));
    EXPECT_FALSE(host->reloadApp("a1", "http://127.0.0.1:9/oa?t=2"));
    EXPECT_EQ(controls.extrasFake.count("openApp"), 0) << "an application that did not open keeps its unread count";
    // The variable holds for the whole process and would reach later tests. The checks above are
    // all EXPECT, so a failed one does not skip this line.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

// One organisation leaves nothing to choose, so the selector stays hidden; from two on it shows.
TEST_F(AppCentreTest, SelectorShowsOnlyForSeveralOrganisations)
{
    for (int entries : {1, 2}) {
        // A fresh user each round, or the second round would still hold the first round's
        // organisation.
        controls.accountFake.currentUser = CUser();
        for (int i = 0; i < entries; ++i) {
            auto* entrance = new CEntrance;
            entrance->id = L"c" + std::to_wstring(i);
            entrance->name = L"公司" + std::to_wstring(i);
            controls.accountFake.currentUser.entrances.push_back(entrance);
        }
        CApplicationWin win(nullptr, channelName());
        win.show();
        QApplication::processEvents();
        EXPECT_EQ(win.isSelectorVisible(), entries > 1) << entries;
        if (entries > 1) {
            // Index 1 is the second organisation, "c1". Choosing it must both set the window's
            // corpId and request that organisation's applications.
            win.selector()->setCurrentIndex(1);
            EXPECT_EQ(win.property("corpId").toString(), "c1");
            EXPECT_EQ(controls.extrasFake.lastArgs("requestAppList"), QStringList{"c1"});
        }
    }
}
