// The web engine and the embedding of a browser program's window, on a
// virtual X display against pages served on 127.0.0.1: one view per
// application, the page's menu, new windows as tabs, downloads as they end,
// and the browser program's window shown inside the host.
#include "extras/windows/ApplicationWin.h"
#include "extras/windows/BrowserChannel.h"
#include "extras/windows/DefaultBrowserWin.h"
#include "extras/windows/DownloadPanel.h"
#include "extras/windows/WebView.h"
#include "extras/windows/WebViewBrowser.h"
#include "extras/windows/X11Windows.h"
#include "extras/windows/ZUBrowserManager.h"
#include "foundation/gui/WebEnginePlugin.h"
#include "model/App.h"
#include "model/DataList.h"
#include "network/UiNotify.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/extras/support/LoopbackWebServer.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/ScreenPicture.h"
#include "ui/kit/CommonTree.h"

#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QX11Info>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "tests/support/WaitLimit.h"

namespace {

// Exercises the application centre, the tabbed web browser with its downloads, and the host for
// another program's window on an X display, with pages from a local server. The fixture sets up
// the routes and points the default profile's downloads at a temporary folder. Page loads,
// transfers and window changes happen asynchronously, so the tests start a step, wait with a limit
// for its effect and only then check. The server's hit counts tell a real reload from a page
// merely shown again, and known background colours tell that a page or window has reached the
// screen.
QByteArray page(const char* title, const char* body)
{
    // Starting with a QByteArray makes the chain of + build a string; two plain char pointers
    // cannot be added. The background #f4f8ff is the colour that the screen checks look for, so
    // both have to change together.
    return QByteArray("<html><head><meta charset='utf-8'><title>") + title
        + "</title></head><body style='font-family:sans-serif;background:#f4f8ff;margin:24px'>" + body
        + "</body></html>";
}

class WebViewXvfbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(downloads.isValid());
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(server.isListening());
        // As the plug-in does when the program loads it.
        registerWebBrowserPane();
        // The default profile is shared by the whole process. Unless it is set for each test, it
        // would keep pointing at the folder of an earlier test, which is deleted with its fixture.
        QWebEngineProfile::defaultProfile()->setDownloadPath(downloads.path());
        server.route("/app", {"text/html; charset=utf-8",
                                 page("办公", "<h1 style='color:#2f6fd0'>办公系统</h1><p>这是来自 127.0.0.1 的页面。</p>"
                                              "<ul><li>待办 3</li><li>公告 1</li></ul>")});
        // The script opens /child while the page loads, so the test needs no click to get a new
        // window.
        server.route("/opener", {"text/html; charset=utf-8",
                                    page("opener", "<script>window.open('/child');</script><p>opener</p>")});
        server.route("/child", {"text/html; charset=utf-8", page("child", "<p>child</p>")});
        QByteArray data(200000, 'v');
        server.route("/tool.sh", {"application/x-sh", "#!/bin/sh\necho hi\n" + data, true});

        server.route("/held.bin", {"application/octet-stream", data, true, -1, true});
    }
    void TearDown() override { server.release(); }

    // The office application, its page served at /app.
    CApp officeApp()
    {
        CApp app;
        app.id = L"a1";
        app.name = L"办公";
        app.appType = L"办公";
        app.url = server.url("/app").toStdWString();
        return app;
    }

    // The spy sees only signals sent after this call, so call it right after starting a load,
    // before the event loop runs again. A load that ends before the call is missed and the wait
    // runs out. The signal's argument says whether the load succeeded, so a failed load gives
    // false too.
    static bool waitLoaded(QWebEngineView* view)
    {
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        return loaded.wait(velta_test::waitLimitMs(30000)) && loaded.last().value(0).toBool();
    }

    // The next row the panel takes; its close timer is stopped so the test
    // decides when it goes.
    static CDownloadItemWidget* nextRow(CBrowserDownLoadPanel* panel, int before)
    {
        // "before" is the number of rows already there and also the index of the new one: with two
        // rows present, pass 2 and get the third. A null result means that no row came in time, so
        // callers check it first.
        if (!QTest::qWaitFor([&] { return panel->rows().size() > before; }, velta_test::waitLimitMs(30000)))
            return nullptr;
        CDownloadItemWidget* row = panel->rows().at(before);
        row->closeTimer()->stop();
        return row;
    }

    QTemporaryDir downloads;
    QTemporaryDir runtime;
    LoopbackWebServer server;
    FakeWindowControls controls;
};

} // namespace

TEST_F(WebViewXvfbTest, ApplicationPageOpensOnceInTheCentreAndReloadsOnRequest)
{
    CApplicationWin win(nullptr, runtime.filePath("browser"));
    win.resize(960, 600);
    win.show();
    CDataList list;
    CApp oa = officeApp();
    list.add(&oa);
    // A copy of the first application under another id and with the same address, so a hit on /app
    // alone does not tell which of the two was opened.
    CApp wiki = oa;
    wiki.id = L"a2";
    wiki.name = L"知识库";
    wiki.appType = L"知识";
    list.add(&wiki);
    win.notify(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, L"", L"", &list);
    CCommonTree* tree = win.appTree();
    tree->setCurrentItem(tree->itemById("a1"));

    // The browser is made by the first click on an application and not with the window.
    EXPECT_EQ(win.browserManager()->webBrowser(), nullptr);
    win.onItemClicked(tree->itemById("a1"));
    auto* browser = dynamic_cast<CWebViewBrowser*>(win.browserManager()->webBrowser());
    ASSERT_NE(browser, nullptr);
    CWebView* view = browser->view("a1");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitLoaded(view));
    // A second click on the same row keeps the same view and does not load the page again, hence
    // one hit.
    win.onItemClicked(tree->itemById("a1"));
    EXPECT_EQ(browser->view("a1"), view);
    EXPECT_EQ(server.hits("/app"), 1);
    EXPECT_TRUE(view->isVisibleTo(&win));
    EXPECT_EQ(view->title(), "办公");

    // The picture once the view is at its place and the display shows the
    // page there (its background).
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->mapTo(&win, QPoint(0, 0)).x() >= 220; }, velta_test::waitLimitMs(10000)));
    QImage corner;
    EXPECT_TRUE(waitForScreen(QRect(view->mapToGlobal(QPoint(4, 4)), QSize(4, 4)),
        [](const QImage& pixels) { return nearColour(pixels.pixelColor(1, 1), QColor("#f4f8ff")); }, &corner))
        << qPrintable(corner.pixelColor(1, 1).name());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString shot = QDir(QStringLiteral(VELTA_BINARY_DIR)).filePath("gallery/application_centre_page.png");
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath("gallery");
    screen->grabWindow(win.winId()).save(shot);

    // The page's own reload asks the centre for a fresh address.
    QSignalSpy asked(browser, &CWebViewBrowser::appMenuAction);
    // A hand-made menu stands in for the engine's, so the entries and their order are known. Of
    // its entries only the reload and the copy come through, with Chinese texts; "Inspect" is
    // dropped.
    QMenu standard;
    QAction* engineReload = standard.addAction("&Reload");
    standard.addAction("Inspect");
    standard.addSeparator();
    standard.addAction("Copy");
    QSignalSpy engineReloads(engineReload, &QAction::triggered);
    QMenu shown;
    view->fillContextMenu(&standard, &shown);
    QStringList texts;
    for (QAction* action : shown.actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"&重新加载", "复制"}));
    shown.actions().front()->trigger();
    // One click does two things: it triggers the standard menu's action and it sends appMenuAction
    // with the application's id, here a1.
    EXPECT_EQ(engineReloads.size(), 1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toString(), "a1");
    EXPECT_EQ(asked[0][1].value<QWebEnginePage::WebAction>(), QWebEnginePage::Reload);
    // The wait comes straight after the trigger, before the new load can finish unseen.
    ASSERT_TRUE(waitLoaded(view));
    EXPECT_EQ(server.hits("/app"), 2);

    // With another row chosen in the tree, the page's reload still reloads
    // its own application and opens nothing else.
    tree->setCurrentItem(tree->itemById("a2"));
    shown.actions().front()->trigger();
    ASSERT_TRUE(waitLoaded(view));
    EXPECT_EQ(server.hits("/app"), 3);
    EXPECT_EQ(browser->view("a2"), nullptr);

    // An unknown application and a file: address are both refused. An empty address is accepted
    // and loads the page again, which raises the hits from 3 to 4.
    EXPECT_FALSE(browser->reloadPage("nope", QString()));
    EXPECT_FALSE(browser->reloadPage("a1", "file:///etc/passwd"));
    EXPECT_TRUE(browser->reloadPage("a1", QString()));
    ASSERT_TRUE(waitLoaded(view));
    EXPECT_EQ(server.hits("/app"), 4);
}

// With GL asked for, the main window is made for the raster engine alone
// (its first frame does not wait for the GL stack): the page still shows,
// from a native window of its own inside it, and nothing else in the window
// becomes one.
TEST_F(WebViewXvfbTest, APageShowsInAWindowMadeForTheRasterEngineAlone)
{
    CApplicationWin win(nullptr, runtime.filePath("browser"));
    win.resize(960, 600);
    // This has to come before show(), which would otherwise create the native window itself, with
    // a surface type of Qt's choosing.
    createWindowWithoutGl(&win);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    ASSERT_EQ(win.windowHandle()->surfaceType(), QSurface::RasterSurface);
    CDataList list;
    CApp oa = officeApp();
    list.add(&oa);
    win.notify(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, L"", L"", &list);
    win.onItemClicked(win.appTree()->itemById("a1"));
    auto* browser = dynamic_cast<CWebViewBrowser*>(win.browserManager()->webBrowser());
    ASSERT_NE(browser, nullptr);
    CWebView* view = browser->view("a1");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitLoaded(view));
    // Waits until the view has moved to the right of the tree; before the layout settles, the
    // corner read below would lie elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->mapTo(&win, QPoint(0, 0)).x() >= 220; }, velta_test::waitLimitMs(10000)));
    QImage corner;
    EXPECT_TRUE(waitForScreen(QRect(view->mapToGlobal(QPoint(4, 4)), QSize(4, 4)),
        [](const QImage& pixels) { return nearColour(pixels.pixelColor(1, 1), QColor("#f4f8ff")); }, &corner))
        << qPrintable(corner.pixelColor(1, 1).name());

    EXPECT_EQ(win.windowHandle()->surfaceType(), QSurface::RasterSurface);
    // internalWinId() only reports a native window and gives 0 when there is none, while winId()
    // would create one and spoil the check.
    EXPECT_EQ(win.appTree()->internalWinId(), WId(0));
    EXPECT_EQ(win.browserManager()->internalWinId(), WId(0));
    const QOpenGLContext* share = QOpenGLContext::globalShareContext();
    // Only the last two checks need GL. The page's picture and the raster surface have been
    // checked by now, so they count on machines without GL as well.
    if (!share || !share->isValid())
        GTEST_SKIP() << "no GL here: the page composed in software, in the window itself";
    ASSERT_NE(browser->internalWinId(), WId(0));
    EXPECT_NE(browser->windowHandle()->surfaceType(), QSurface::RasterSurface);
}

TEST_F(WebViewXvfbTest, NewWindowOfAPageBecomesATabOfItsApplication)
{
    CWebViewBrowser browser;
    browser.resize(800, 500);
    browser.show();
    ASSERT_TRUE(browser.openPage(server.url("/opener"), "a7"));
    CWebTabs* tabs = browser.tabs("a7");
    ASSERT_NE(tabs, nullptr);
    // Waits for both the tab and the request, since the tab can exist before its page has been
    // asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->count() == 2 && server.hits("/child") == 1; }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(tabs->currentIndex(), 1);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QWebEngineView*>(top), nullptr) << "a view outside the browser";
    // Closing the second tab leaves one. Closing that one changes nothing, because an application
    // keeps its last tab.
    tabs->closeTab(1);
    EXPECT_EQ(tabs->count(), 1);
    tabs->closeTab(0);
    EXPECT_EQ(tabs->count(), 1);
}

TEST_F(WebViewXvfbTest, DownloadsSayHowTheyEnded)
{
    // Held by pointer because the test destroys the browser in mid-download further down.
    auto browser = std::make_unique<CWebViewBrowser>();
    browser->resize(800, 500);
    browser->show();
    ASSERT_TRUE(browser->openPage(server.url("/app"), "a1"));
    CWebView* view = browser->view("a1");
    ASSERT_TRUE(waitLoaded(view));
    CBrowserDownLoadPanel* panel = browser->downloadPanel();

    view->page()->download(QUrl(server.url("/tool.sh")));
    CDownloadItemWidget* done = nextRow(panel, 0);
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done->isDownloading(); }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(done->statusText(), "任务完成");
    EXPECT_TRUE(done->offersFile());
    const QFileInfo file(done->filePath());
    // The script's two lines come before the 200000 bytes of filler: "#!/bin/sh" and "echo hi"
    // with their line ends are 10 + 8 = 18 bytes.
    EXPECT_EQ(file.size(), 200000 + 18);
    // The file is a script by name and type, yet no execute bit may be set for anyone.
    EXPECT_EQ(file.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther), 0);

    view->page()->download(QUrl(server.url("/gone.bin")));
    CDownloadItemWidget* cut = nextRow(panel, 1);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cut->isDownloading(); }, velta_test::waitLimitMs(30000)));
    EXPECT_TRUE(cut->statusText().startsWith("下载失败")) << cut->statusText().toStdString();
    EXPECT_FALSE(cut->offersFile());

    view->page()->download(QUrl(server.url("/held.bin")));
    CDownloadItemWidget* held = nextRow(panel, 2);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isDownloading());
    EXPECT_TRUE(held->offersCancel());
    // The panel's height follows its rows at 150 each: three rows give 450, and two give the 300
    // checked further down.
    EXPECT_EQ(panel->size(), QSize(300, 450));
    saveGallery(panel, "web_downloads.png");

    // Cancelling the running one closes its row and stops the transfer.
    QPointer<CDownloadItemWidget> heldRow(held);
    held->findChildren<QPushButton*>().last()->click();
    EXPECT_FALSE(heldRow && heldRow->isOpen());
    EXPECT_EQ(panel->size(), QSize(300, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldRow.isNull(); }, velta_test::waitLimitMs(10000)));

    // A download still running when the browser goes stops with it.
    QPointer<QWebEngineDownloadItem> running;
    // A second listener on the profile's signal catches the download item itself, which the row
    // does not hand out. It is disconnected once the item is known, so no later download can
    // replace it.
    const QMetaObject::Connection taken = QObject::connect(QWebEngineProfile::defaultProfile(),
        &QWebEngineProfile::downloadRequested, [&running](QWebEngineDownloadItem* item) { running = item; });
    view->page()->download(QUrl(server.url("/held.bin")));
    // The index is 2 again, because the cancelled row has left and two rows remain.
    ASSERT_NE(nextRow(panel, 2), nullptr);
    QObject::disconnect(taken);
    ASSERT_FALSE(running.isNull());

    // A finished row goes at the next check unless the cursor is over it.
    QCursor::setPos(done->mapToGlobal(done->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->rect().contains(done->mapFromGlobal(QCursor::pos())); }, velta_test::waitLimitMs(10000)));
    done->onTimeout();
    EXPECT_TRUE(done->isOpen());
    QCursor::setPos(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done->rect().contains(done->mapFromGlobal(QCursor::pos())); }, velta_test::waitLimitMs(10000)));
    done->onTimeout();
    // The finished row has gone. The failed one and the one still running remain, 2 x 150 = 300.
    EXPECT_EQ(panel->size(), QSize(300, 300));

    browser.reset();
    // The item has to be still alive and cancelled: a null pointer counts as not yet, so an item
    // that is deleted before it reports the cancelled state fails the check.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return running && running->state() == QWebEngineDownloadItem::DownloadCancelled;
    }, velta_test::waitLimitMs(20000)));
}

TEST_F(WebViewXvfbTest, AnnouncedBrowserWindowIsShownInsideTheHost)
{
    CZUBrowserManager host(nullptr, runtime.filePath("browser"));
    host.resize(800, 500);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, velta_test::waitLimitMs(20000)));
    const QString channel = host.channel()->fullName();
    ASSERT_FALSE(channel.isEmpty());

    QProcess standIn;
    // Ends the helper process on every way out, including the early return of a failed ASSERT.
    // Declared after the process, it is destroyed before it, so its reference stays valid.
    struct Ender
    {
        QProcess& process;
        ~Ender()
        {
            process.kill();
            process.waitForFinished(velta_test::waitLimitMs(20000));
        }
    } ender{standIn};
    standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standIn.start(QStringLiteral(VELTA_BROWSER_STAND_IN), {channel, "ZUBrowser"});
    ASSERT_TRUE(standIn.waitForStarted(velta_test::waitLimitMs(20000)));
    // Also stops waiting when the process has ended, so a helper that dies early fails at the next
    // line instead of using up the whole limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.canReadLine() || standIn.state() == QProcess::NotRunning; },
        velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(standIn.readLine().startsWith("ANNOUNCED"));
    // The helper has only announced its window at this point; the host takes it in later, from its
    // own event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.browserContainer() != nullptr; }, velta_test::waitLimitMs(30000)));
    QWidget* container = host.browserContainer();
    EXPECT_EQ(container->objectName(), "browserContainer");
    EXPECT_FALSE(host.startPage()->isVisibleTo(&host));
    ASSERT_NE(host.browserWindow(), nullptr);
    EXPECT_EQ(host.browserWindow()->objectName(), "browserWindow");
    EXPECT_TRUE(container->isVisibleTo(&host));

    // The picture once the display shows the browser's window (its
    // background) inside the host.
    QImage corner;
    // Being visible to the host says nothing about the other program's pixels, so the colour is
    // read from the screen itself.
    EXPECT_TRUE(waitForScreen(QRect(container->mapToGlobal(QPoint(6, 6)), QSize(4, 4)),
        [](const QImage& pixels) { return nearColour(pixels.pixelColor(1, 1), QColor("#2f6fd0")); }, &corner))
        << qPrintable(corner.pixelColor(1, 1).name());
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath("gallery");
    QGuiApplication::primaryScreen()->grabWindow(host.winId())
        .save(QDir(QStringLiteral(VELTA_BINARY_DIR)).filePath("gallery/browser_host_embedded.png"));
}

TEST_F(WebViewXvfbTest, ServerFileNamesStayInTheDownloadFolder)
{
    // A second temporary folder beside the download folder, so "../" plus its name would really
    // lead into it if the offered path were followed.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    CWebViewBrowser browser;
    browser.resize(800, 500);
    browser.show();
    ASSERT_TRUE(browser.openPage(server.url("/app"), "a1"));
    ASSERT_TRUE(waitLoaded(browser.view("a1")));
    CBrowserDownLoadPanel* panel = browser.downloadPanel();
    // The stored name is the last part of the offered path: "sub/dir/name.txt" gives "name.txt". A
    // leading dot is removed, and ".." leaves nothing, so "download" is used. The order matters
    // for the two equal names, as the second becomes "same (1).txt" only because the first is
    // already stored.
    const struct
    {
        QByteArray offered;
        QString stored;
    } cases[] = {
        {"../" + QFileInfo(outside.path()).fileName().toUtf8() + "/up.txt", "up.txt"},
        {outside.filePath("abs.txt").toUtf8(), "abs.txt"},
        {"sub/dir/name.txt", "name.txt"},
        {".profile", "profile"},
        {"..", "download"},
        {"same.txt", "same.txt"},
        {"same.txt", "same (1).txt"},
        {"quarterly-business-review-east-south-north-and-southwest-final.txt",
         "quarterly-business-review-east-south-north-and-southwest-final.txt"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QByteArray path = "/named" + QByteArray::number(index);
        server.route(path, {"application/octet-stream", "data", true});
        server.offerName(path, c.offered);
        browser.view("a1")->page()->download(QUrl(server.url(QString::fromLatin1(path))));
        // Rows stay because nextRow() stops their timers, so the row's index equals the case's
        // index. The index moves on only after the path has been built from it.
        CDownloadItemWidget* row = nextRow(panel, index++);
        ASSERT_NE(row, nullptr) << c.offered.constData();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row->isDownloading(); }, velta_test::waitLimitMs(30000))) << c.offered.constData();
        EXPECT_EQ(row->filePath(), QDir(downloads.path()).filePath(c.stored)) << c.offered.constData();
        EXPECT_TRUE(QFileInfo(row->filePath()).isFile()) << c.offered.constData();
        // The row shows a short name whole and cuts a long one (above 220
        // px) in its middle, keeping its type.
        const QString shown = row->shownName();
        // Compares two yes-or-no answers: the name is shortened exactly when it has more than 20
        // characters. "same (1).txt" has 12 and is shown whole, the long one has 66.
        EXPECT_EQ(shown != c.stored, c.stored.size() > 20) << shown.toStdString();
        if (shown != c.stored) {
            EXPECT_TRUE(shown.contains(QChar(0x2026)) && shown.endsWith(".txt")) << shown.toStdString();
            EXPECT_LT(shown.size(), c.stored.size()) << shown.toStdString();
            saveGallery(row, "web_download_long_name.png");
        }
    }
    // Hidden files are listed too, so a file stored under a name with a leading dot would be
    // noticed.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(WebViewXvfbTest, PageConsoleLinesNameNoAddressDetails)
{
    // Static because a message handler is a plain function pointer, so the lambda can capture
    // nothing. The list outlives the test and is therefore cleared on each run.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                                                const QString& text) {
        lines << QString::fromUtf8(context.file ? context.file : "") + QLatin1Char(' ') + text;
    });
    server.route("/chatty", {"text/html; charset=utf-8",
                                page("chatty", "<script>console.error('here ' + location.href);</script>")});
    CWebViewBrowser browser;
    browser.resize(800, 500);
    browser.show();
    ASSERT_TRUE(browser.openPage(server.url("/chatty") + "?t=SECRET77&m=DEVICE88", "c1"));
    const bool seen = QTest::qWaitFor([&] { return lines.join('\n').contains("here"); }, velta_test::waitLimitMs(30000));
    // Put back before the first ASSERT, which may leave the test; otherwise the handler would go
    // on swallowing the messages of later tests.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(seen);
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("here http://127.0.0.1")) << all.toStdString();
    EXPECT_FALSE(all.contains("SECRET77") || all.contains("DEVICE88") || all.contains("/chatty")) << all.toStdString();
}

TEST_F(WebViewXvfbTest, WindowLookupSkipsWindowsThatAreGone)
{
    QWidget target;
    target.setWindowTitle("ZUBrowserLookup");
    target.resize(200, 100);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target, velta_test::waitLimitMs(20000)));
    Display* display = QX11Info::display();
    const Window root = DefaultRootWindow(display);
    // A window that has gone since the window manager listed it.
    const Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    // XSync waits until the server has carried out the requests, so the window is really gone
    // before its id is put into the list.
    XSync(display, False);
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits, hence the
    // type. The dead window comes first, ahead of the one to be found.
    const unsigned long ids[] = {gone, static_cast<unsigned long>(target.winId())};
    XChangeProperty(display, root, list, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(ids),
        2);
    XSync(display, False);
    const quintptr found = findTopLevelWindow("ZUBrowserLookup");
    // The list is removed before the check, so the root window does not keep a made-up entry
    // whatever the result is.
    XDeleteProperty(display, root, list);
    XSync(display, False);
    EXPECT_EQ(found, static_cast<quintptr>(target.winId()));
}
