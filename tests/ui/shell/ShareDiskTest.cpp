// The main window's side of the cloud disk's network location, with the
// desktop's own location layer on folders of the test: opening it once it
// exists (tries while it does not), the start command, and removing exactly
// the cloud disk's location when the window goes.
#include "ShellTestEnvironment.h"

#include "network/UiNotify.h"
#include "platform/NetworkLocation.h"
#include "platform/XdgNetworkLocation.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/shell/StartParam.h"
#include "ui/shell/ZUMainWin.h"
#include "ui/shell/ZUTrayIconMenu.h"

#include "tests/support/WaitLimit.h"
#include "tests/ui/kit/GallerySnapshot.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kTarget = QStringLiteral("smb://10.1.1.1/$GPRWK/disk");

// The desktop's location layer, counting the looks at the folder; the
// cloud disk makes its location at the look numbered appearAt (0: never).
class CountingLocation : public INetworkLocation
{
public:
    explicit CountingLocation(CXdgNetworkLocation::Options options) : real(std::move(options)) {}
    bool create(const QString& name, const QString& target, const QString& icon) override
    {
        return real.create(name, target, icon);
    }
    bool remove(const QString& name) override { return real.remove(name); }
    QString shortcutPath(const QString& name) const override
    {
        if (++looks == appearAt)
            real.create(name, kTarget, QString());
        return real.shortcutPath(name);
    }
    bool open(const QString& name) override
    {
        opened << name;
        return real.open(name) && fileManagerStarts;
    }

    mutable CXdgNetworkLocation real;
    mutable int looks = 0;
    int appearAt = 0;
    bool fileManagerStarts = true;
    QStringList opened;
};

class ShareDiskTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        extraIni = "[support]\nwindowsShare=true\n";
        CXdgNetworkLocation::Options options;
        options.baseDir = root.filePath("locations");
        options.bookmarksFile = root.filePath("bookmarks");
        options.launch = [this](const QString& program, const QStringList& arguments) {
            launches << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return true;
        };
        options.fileManager = [](const QString&, const QStringList&) { return false; };
        location = std::make_unique<CountingLocation>(options);
        setNetworkLocation(location.get());
        CMsgShowWinManager::setInstance(&manager);
        CZUMainWin::setShareDiskRetryInterval(1);
        controls.filesFake.answers["cloudDiskName"] = QStringLiteral("Disk");
    }
    void TearDown() override
    {
        window.reset();
        CZUMainWin::setShareDiskRetryInterval(100);
        CMsgShowWinManager::setInstance(nullptr);
        setNetworkLocation(nullptr);
        ShellWindowTest::TearDown();
    }
    CZUMainWin& open()
    {
        environment();
        window = std::make_unique<CZUMainWin>();
        window->show();
        // The tray menu's entries come in the turn after the first frame.
        EXPECT_TRUE(QTest::qWaitFor([this] { return window->trayMenu() != nullptr; }, velta_test::waitLimitMs(20000)));
        return *window;
    }
    bool retryPending() const
    {
        for (QTimer* timer : window->findChildren<QTimer*>(QStringLiteral("shareDiskRetry"))) {
            if (timer->isActive())
                return true;
        }
        return false;
    }
    // Waits for the tries to end: no retry waits any more.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !retryPending(); }, 30000));
    }

    CMsgShowWinManager manager;
    std::unique_ptr<CountingLocation> location;
    std::unique_ptr<CZUMainWin> window;
    QStringList launches;
};

TEST_F(ShareDiskTest, OpensOnceTheLocationExistsAndGivesUpAfterAHundredRetries)
{
    struct Case
    {
        int appearAt;
        int looks;
        int opened;
    };
    const Case cases[] = {
        {1, 1, 1},     // there already
        {6, 6, 1},     // made while the window waits
        {0, 102, 0},   // never: the first look and 101 more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearAt);
        location->real.remove(QStringLiteral("Disk"));
        location->looks = 0;
        location->appearAt = c.appearAt;
        location->opened.clear();
        window.reset();
        open().openShareDisk(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return location->looks >= c.looks; }, 30000));
        settle();
        EXPECT_EQ(location->looks, c.looks);
        EXPECT_EQ(location->opened.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(window->property("checkSharePahtCount").toInt(), 0);
        }
    }
    // After giving up a later request looks once and does not wait again.
    window->openShareDisk(true);
    EXPECT_EQ(location->looks, 103);
    EXPECT_FALSE(retryPending());
    // Not forced and without a start command: nothing at all.
    window->openShareDisk(false);
    EXPECT_EQ(location->looks, 103);
}

TEST_F(ShareDiskTest, SingleAuthStartOpensItOnceAndTheTrayOffersIt)
{
    ASSERT_TRUE(location->real.create(QStringLiteral("Disk"), kTarget, QString()));
    CZUMainWin& win = open();
    // The notification alone (no start command) only marks the location.
    win.notify(UiNotifyModule::CloudDiskMounted, UiNotifyResult::Succeeded, {}, {}, nullptr);
    EXPECT_TRUE(win.property("hasCheckedShareDisk").toBool());
    EXPECT_TRUE(location->opened.isEmpty());

    win.dealStartCommand(StartParam(QStringLiteral("singleAuth$#$u$#$p")));
    EXPECT_EQ(location->opened, QStringList{"Disk"});
    EXPECT_FALSE(win.startParam().hasCommand());
    win.notify(UiNotifyModule::CloudDiskMounted, UiNotifyResult::Succeeded, {}, {}, nullptr);
    EXPECT_EQ(location->opened.size(), 1);
    EXPECT_FALSE(launches.isEmpty());

    // The tray menu's second entry, and a tray click once it exists.
    ASSERT_NE(win.trayMenu(), nullptr);
    ASSERT_GE(win.trayMenu()->actions().size(), 2);
    QAction* entry = win.trayMenu()->actions().at(1);
    EXPECT_EQ(entry->text(), QStringLiteral("企业微盘"));
    win.trayMenu()->popup(QPoint(100, 100));
    snapshot(win.trayMenu(), QStringLiteral("shell_tray_menu_cloud_disk.png"));
    win.trayMenu()->hide();
    entry->trigger();
    EXPECT_EQ(location->opened.size(), 2);
    win.onTrayIconActive(QSystemTrayIcon::Trigger);
    EXPECT_EQ(location->opened.size(), 3);
}

TEST_F(ShareDiskTest, RequestsWhileATryWaitsOpenTheLocationOnce)
{
    // A single-sign-on start waits for the location; a tray click comes
    // meanwhile; then the cloud disk makes it and says so.
    CZUMainWin& win = open();
    win.dealStartCommand(StartParam(QStringLiteral("singleAuth$#$u$#$p")));
    win.openShareDisk(true);
    EXPECT_TRUE(retryPending());
    ASSERT_TRUE(location->real.create(QStringLiteral("Disk"), kTarget, QString()));
    win.notify(UiNotifyModule::CloudDiskMounted, UiNotifyResult::Succeeded, {}, {}, nullptr);
    EXPECT_EQ(location->opened.size(), 1);
    settle();
    EXPECT_EQ(location->opened.size(), 1);
}

// 企业微盘 in the tray opens the location or tells the person why not; the
// same failure in a try nobody asked for (a start command) tells nobody.
TEST_F(ShareDiskTest, TheTrayEntryOpensTheLocationOrSaysWhyNot)
{
    QStringList told;
    CZUMainWin::setMessagePresenter([&told](const QString&, const QString& text, bool) {
        told << text;
        return true;
    });
    struct Case
    {
        const char* what;
        bool locationThere;
        bool fileManagerStarts;
        bool asked; // the tray entry, not a start command
        QStringList told;
    };
    const Case cases[] = {
        {"opened", true, true, true, {}},
        {"no file manager", true, false, true, {QStringLiteral("无法打开企业微盘：系统中没有可以打开它的程序")}},
        {"never there", false, true, true, {QStringLiteral("无法打开企业微盘：企业微盘尚未连接，请稍后再试")}},
        {"no file manager, not asked", true, false, false, {}},
        {"never there, not asked", false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        window.reset();
        location->real.remove(QStringLiteral("Disk"));
        if (c.locationThere) {
            ASSERT_TRUE(location->real.create(QStringLiteral("Disk"), kTarget, QString()));
        }
        location->fileManagerStarts = c.fileManagerStarts;
        location->opened.clear();
        CZUMainWin& win = open();
        if (c.asked) {
            ASSERT_GE(win.trayMenu()->actions().size(), 2);
            win.trayMenu()->actions().at(1)->trigger();
        } else {
            win.dealStartCommand(StartParam(QStringLiteral("singleAuth$#$u$#$p")));
        }
        settle();
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(location->opened.size(), c.locationThere ? 1 : 0);
    }
    CZUMainWin::setMessagePresenter(nullptr);
}

TEST_F(ShareDiskTest, ClosingRemovesOnlyTheLocationOfExactlyTheDisksName)
{
    struct Case
    {
        const char* diskName;
        bool switchOn;
        QStringList left;
    };
    const Case cases[] = {
        {"Disk", true, {"Disk 2", "MyDisk"}},
        {"", true, {"Disk", "Disk 2", "MyDisk"}},
        {"../Disk", true, {"Disk", "Disk 2", "MyDisk"}},
        {"Disk", false, {"Disk", "Disk 2", "MyDisk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diskName);
        for (const char* name : {"Disk", "Disk 2", "MyDisk"})
            ASSERT_TRUE(location->real.create(QString::fromUtf8(name), kTarget, QString()));
        controls.filesFake.answers["cloudDiskName"] = QString::fromUtf8(c.diskName);
        env.reset();
        extraIni = c.switchOn ? "[support]\nwindowsShare=true\n" : "[support]\nwindowsShare=false\n";
        open();
        const bool offered = window->trayMenu()->actions().size() > 1
                             && window->trayMenu()->actions().at(1)->text() == QStringLiteral("企业微盘");
        EXPECT_EQ(offered, c.switchOn);
        window.reset();
        EXPECT_EQ(QDir(location->real.baseDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), c.left);
    }
}

} // namespace
