// The hot-key capture dialog, the system settings page over a real account
// settings file (every change re-read from disk), the two system-wide keys
// through the main window, start with the session in a temporary
// XDG_CONFIG_HOME, and the clear-cache dialog.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "platform/XdgAutoStart.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/ClearCacheWin.h"
#include "ui/contacts/HotKeys.h"
#include "ui/contacts/SystemSettingsWin.h"
#include "ui/kit/BaseComboBox.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/GroupSetItem.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/VBoxLayout.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>

#include <functional>

namespace {

// Plain ints, so that the tables below can combine them and compare them with stored numbers. In
// Qt, Shift is 0x02000000, Ctrl 0x04000000, Alt 0x08000000 and Meta 0x10000000; Ctrl with Shift is
// thus 0x06000000, or 100663296 in the settings file.
constexpr int kCtrl = Qt::ControlModifier;
constexpr int kShift = Qt::ShiftModifier;
constexpr int kAlt = Qt::AltModifier;
constexpr int kMeta = Qt::MetaModifier;

// The event is handled before sendEvent returns, so callers can check the result at once. Only a
// press is sent, with exactly the modifiers given; nothing is added for a modifier key.
void press(QWidget* target, int key, int modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(target, &event);
}

TEST(HotKeyDialog, KeySequencesShowAndCaptureTheLastMatchingCombination)
{
    struct Press
    {
        int key;
        int modifiers;
    };
    // `presses` are sent in order to one dialog, and the other fields are what it holds after the
    // last of them. "old" with 0 and 0 means that no press matched.
    struct Case
    {
        const char* name;
        std::vector<Press> presses;
        QString label;
        int key;
        int modifiers;
    };
    // The modifiers expected are sums of bits: 0x0E000000 is Ctrl, Shift and Alt together,
    // 0x0C000000 is Ctrl and Alt. The label lists them as Ctrl, Shift, Alt, whatever order they
    // were pressed in.
    const std::vector<Case> cases = {
        // A modifier key's own press does not carry its own bit (Qt leaves
        // it out), so Ctrl alone is captured without modifiers.
        {"Ctrl", {{Qt::Key_Control, kCtrl}}, "Ctrl +", Qt::Key_Control, 0},
        {"Ctrl, Shift, A",
         {{Qt::Key_Control, kCtrl}, {Qt::Key_Shift, kCtrl | kShift}, {Qt::Key_A, kCtrl | kShift}},
         "Ctrl + Shift + A", Qt::Key_A, 0x06000000},
        {"Ctrl, Shift", {{Qt::Key_Control, kCtrl}, {Qt::Key_Shift, kCtrl | kShift}}, "Ctrl + Shift +", Qt::Key_Shift,
         kCtrl},
        {"Ctrl+Alt+Shift+Z", {{Qt::Key_Z, kCtrl | kAlt | kShift}}, "Ctrl + Shift + Alt + Z", Qt::Key_Z, 0x0E000000},
        {"Ctrl+Alt+K", {{Qt::Key_Alt, kCtrl | kAlt}, {Qt::Key_K, kCtrl | kAlt}}, "Ctrl + Alt + K", Qt::Key_K,
         0x0C000000},
        {"Ctrl+Q", {{Qt::Key_Q, kCtrl}}, "Ctrl + Q", Qt::Key_Q, kCtrl},
        {"Alt+A changes nothing", {{Qt::Key_A, kAlt}}, "old", 0, 0},
        {"a letter alone changes nothing", {{Qt::Key_B, 0}}, "old", 0, 0},
        {"Ctrl+digit changes nothing", {{Qt::Key_5, kCtrl}}, "old", 0, 0},
        // Another modifier down is part of the press: only the tests that
        // ask for Ctrl among others match, and it is captured with it.
        {"Meta+Ctrl+A", {{Qt::Key_A, kCtrl | kMeta}}, "Ctrl + A", Qt::Key_A, kCtrl | kMeta},
        {"Meta+Ctrl+Shift+A", {{Qt::Key_A, kCtrl | kShift | kMeta}}, "Ctrl + A", Qt::Key_A, kCtrl | kShift | kMeta},
        {"Meta+Ctrl+Shift+Alt+5 changes nothing", {{Qt::Key_5, kCtrl | kShift | kAlt | kMeta}}, "old", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that a key captured in one cannot pass for the result of
        // the next.
        CBaseHotKeys dialog;
        dialog.setShortcutText("old");
        dialog.show();
        for (const Press& p : c.presses)
            press(&dialog, p.key, p.modifiers);
        EXPECT_EQ(dialog.shortcutText(), c.label);
        EXPECT_EQ(dialog.capturedKey(), c.key);
        EXPECT_EQ(dialog.capturedModifiers(), c.modifiers);
    }
    // OK without a key confirms nothing captured; Cancel confirms nothing.
    CBaseHotKeys empty;
    // Drawn without a title bar, it still tells the window list what it is.
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("快捷键"));
    empty.show();
    // Being confirmed does not mean that a key was chosen: here the captured key is still 0, so a
    // caller has to look at both.
    empty.okButton()->click();
    EXPECT_TRUE(empty.isConfirmed());
    EXPECT_EQ(empty.capturedKey(), 0);
    CBaseHotKeys cancelled;
    cancelled.show();
    cancelled.cancelButton()->click();
    EXPECT_FALSE(cancelled.isConfirmed());
}

// Runs `act` on the first visible window of type T once it shows.
template <class T>
void whenShown(std::function<void(T*)> act)
{
    // A timer is needed because the click that opens the dialog returns only after the dialog is
    // closed. Arm this first and click afterwards; the timer then fires while the dialog is
    // waiting. `act` is copied since this function has long returned by then, and whatever `act`
    // refers to must still be alive.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<T*>(w);
            if (window && window->isVisible()) {
                // Stopped before `act` runs, so that events handled inside `act` cannot start it a
                // second time. The timer is removed with deleteLater because this very lambda is
                // being called from its signal.
                poll->stop();
                poll->deleteLater();
                act(window);
                return;
            }
        }
    });
    poll->start(10);
}

// The page works on a real settings object backed by config.txt, while the account, the main
// window and the folder dialog are fakes. Tests can therefore compare three places: the page, the
// settings in memory and the file. `page` is declared last and so is destroyed first, before the
// objects it uses.
struct SettingsPageFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Pointing XDG_CONFIG_HOME into the temporary folder keeps the autostart entry out of the
        // session of whoever runs the tests. The old value is kept for TearDown.
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        configPath = home.filePath("config.txt");
        // The folder is new and config.txt does not exist yet, so each test starts from the
        // default settings.
        environment.userConfig().load(configPath.toStdWString(), home.filePath("files").toStdWString());
        environment.globalConfig().setAutoStartEntry(
            std::make_shared<CXdgAutoStart>(CXdgAutoStart::forThisProgram(QStringLiteral("velta"))));
        controls.accountFake.environment = &environment;
        controls.accountFake.currentUser = makeUser(L"me", L"张三");
        // The picker replaces the folder dialog: it notes what it was asked and answers
        // `pickedFolder`, where an empty answer stands for a cancelled dialog.
        CBaseSystemSettingsWin::setFolderPicker([this](QWidget*, const QString& title, const QString& start) {
            pickerTitle = title;
            pickerStart = start;
            return pickedFolder;
        });
    }
    void TearDown() override
    {
        // The picker is set on the class and not on a page, and it holds a pointer to this
        // fixture, so it must be taken away before the fixture is gone.
        CBaseSystemSettingsWin::setFolderPicker(nullptr);
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
    }
    // Calling it again replaces the page. The new one is built before the old one is destroyed, so
    // both exist for a moment.
    void open()
    {
        page = std::make_unique<CSystemSettingsWin>();
        page->show();
        QApplication::processEvents();
    }
    // The settings file as it is on disk.
    QJsonObject onDisk()
    {
        // Opened anew on every call, so a test sees what has really been written and not a value
        // held in memory.
        QFile file(configPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString desktopFile()
    {
        // Autostart entries live in the autostart folder below the configuration home, which SetUp
        // has moved into `home`.
        return home.filePath("config/autostart/" + QCoreApplication::applicationName() + ".desktop");
    }
    // Presses a combination in the key dialog the page opens, then OK.
    void chooseKeys(int key, int modifiers)
    {
        // This only arms the answer and returns at once; the click that opens the dialog has to
        // follow.
        whenShown<CBaseHotKeys>([key, modifiers](CBaseHotKeys* dialog) {
            press(dialog, key, modifiers);
            dialog->okButton()->click();
        });
    }

    QTemporaryDir home;
    QByteArray oldConfigHome;
    QString configPath;
    QString pickedFolder;
    QString pickerTitle;
    QString pickerStart;
    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    std::unique_ptr<CSystemSettingsWin> page;
};

TEST_F(SettingsPageFixture, EachChangeIsWrittenAtOnceAndTheReopenedPageShowsIt)
{
    // These first values are the defaults, as nothing has been saved yet. The changes below move
    // away from them, so a page that ignored the file would be noticed after reopening.
    open();
    EXPECT_TRUE(page->soundBox()->isChecked());
    EXPECT_FALSE(page->splitScreenBox()->isChecked());
    EXPECT_EQ(page->sendKeyBox()->currentIndex(), 0);
    EXPECT_EQ(page->screensKeyButton()->text(), "Ctrl + Shift + A");
    EXPECT_EQ(page->mainPanelKeyButton()->text(), "Ctrl + Shift + Q");
    EXPECT_EQ(page->nameLabel()->text(), "张三");

    page->soundBox()->click();
    // Compared as a JSON value on purpose: a missing entry is undefined and differs from false,
    // whereas toBool() would return false for both.
    EXPECT_EQ(onDisk().value("soundReminder"), QJsonValue(false));
    page->splitScreenBox()->click();
    EXPECT_EQ(onDisk().value("splitScreen"), QJsonValue(true));
    // The second entry of the box is stored as false; the first goes with true.
    page->sendKeyBox()->setCurrentIndex(1);
    EXPECT_EQ(onDisk().value("sendMsgHotKey"), QJsonValue(false));

    pickedFolder = home.filePath("downloads");
    page->changePathButton()->click();
    EXPECT_EQ(pickerTitle, "选择要保存的文件夹");
    EXPECT_EQ(pickerStart, QDir::homePath());
    // A slash is added to the picked folder before it is stored and shown, so ".../downloads"
    // becomes ".../downloads/".
    EXPECT_EQ(onDisk().value("fileSavePath").toString(), pickedFolder + "/");
    EXPECT_EQ(page->savePathField()->text(), pickedFolder + "/");
    // A cancelled folder dialog changes nothing.
    pickedFolder.clear();
    page->changePathButton()->click();
    EXPECT_EQ(onDisk().value("fileSavePath").toString(), home.filePath("downloads") + "/");

    // A new page over the settings read again from the file.
    environment.userConfig().load(configPath.toStdWString(), home.filePath("files").toStdWString());
    open();
    EXPECT_FALSE(page->soundBox()->isChecked());
    EXPECT_TRUE(page->splitScreenBox()->isChecked());
    EXPECT_EQ(page->sendKeyBox()->currentIndex(), 1);
    EXPECT_EQ(page->savePathField()->text(), home.filePath("downloads") + "/");
}

TEST_F(SettingsPageFixture, EveryHeadingStartsAtOneEdge)
{
    open();
    QMap<QString, int> starts;
    // Items without a heading, or with one that is not visible, are passed over. Headings are
    // keyed by their text, so two with the same text would count once.
    for (CGroupSetItem* item : page->findChildren<CGroupSetItem*>()) {
        CLabelEx* title = item->titleLabel();
        if (!title || !title->isVisible())
            continue;
        // The first column holding ink of the heading, as drawn.
        const QImage drawn = title->grab().toImage();
        // Columns are searched from the left, each from top to bottom, until a pixel darker than
        // 160 is found. Both loops test `ink`, so the first hit ends them together. Faint pixels
        // at the edge of a letter do not count, and -1 is left if nothing was drawn.
        int ink = -1;
        for (int x = 0; x < drawn.width() && ink < 0; ++x)
            for (int y = 0; y < drawn.height() && ink < 0; ++y)
                if (qGray(drawn.pixel(x, y)) < 160)
                    ink = x;
        ASSERT_GE(ink, 0) << title->text().toStdString();
        // The column is relative to the heading's own label; mapTo turns it into a position on the
        // page, which makes headings in different items comparable.
        starts.insert(title->text(), title->mapTo(page.get(), QPoint(ink, 0)).x());
    }
    ASSERT_TRUE(starts.contains(QStringLiteral("快捷键")));
    // Guards against an empty comparison: with no or few headings found, the loop below would pass
    // without proving anything.
    ASSERT_GE(starts.size(), 4);
    // One pixel of difference is allowed, because letters do not all begin at the same distance
    // from the edge of their cell.
    for (auto it = starts.cbegin(); it != starts.cend(); ++it)
        EXPECT_NEAR(it.value(), starts.first(), 1) << it.key().toStdString();
}

TEST_F(SettingsPageFixture, EscapeClosesThePage)
{
    open();
    press(page.get(), Qt::Key_Escape, 0);
    EXPECT_FALSE(page->isVisible());
}

TEST_F(SettingsPageFixture, ALongSavePathShowsItsStartAndIsWholeInTheTip)
{
    const QString longFolder = home.filePath("下载/项目资料/二〇二六年第四季度/客户往来文件/已签合同");
    // Stored before the page is opened, so this part covers the path filled in when the page is
    // built.
    environment.userConfig().update([&](CUserSettings& s) { s.fileSavePath = (longFolder + "/").toStdWString(); });
    open();
    QLineEdit* field = page->savePathField();
    // If the path fitted into the field, its start would be in view anyway and the checks after
    // this would prove nothing.
    ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width()) << "the path is longer than the field";
    // QLineEdit puts the cursor at the end of a newly set text and scrolls there, so position 0
    // shows that it was moved back on purpose.
    EXPECT_EQ(field->cursorPosition(), 0) << "the start of the path is in view";
    EXPECT_EQ(field->toolTip(), longFolder + "/");

    // The same has to hold when the text is replaced in a page that is already open.
    pickedFolder = longFolder + "/归档";
    page->changePathButton()->click();
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_EQ(field->toolTip(), pickedFolder + "/");
}

TEST_F(SettingsPageFixture, AWriteThatFailsIsSaidAndThePageAndTheSettingsKeepTheOldValue)
{
    open();
    // The shown and the held path are noted before anything fails, to be compared at the end.
    const QString pathShown = page->savePathField()->text();
    const std::wstring pathHeld = environment.userConfig().settings().fileSavePath;
    // A folder where config.txt should be makes every write fail.
    ASSERT_TRUE(QDir().mkdir(configPath));
    // The answer to the message box has to be in place before `act` runs, since the box appears
    // during it. Each change gets an answer of its own, so a text left over from the previous one
    // cannot satisfy the check.
    const auto refused = [](const std::function<void()>& act) {
        MessageBoxAnswer failure(true);
        act();
        EXPECT_EQ(failure.text, "设置保存失败，请检查账号目录是否可写!");
    };
    refused([this] { page->soundBox()->click(); });
    refused([this] { page->splitScreenBox()->click(); });
    refused([this] { page->sendKeyBox()->setCurrentIndex(1); });
    pickedFolder = home.filePath("downloads");
    refused([this] { page->changePathButton()->click(); });

    // The widgets had already changed when the write failed, so the page has to set each of them
    // back.
    EXPECT_TRUE(page->soundBox()->isChecked());
    EXPECT_FALSE(page->splitScreenBox()->isChecked());
    EXPECT_EQ(page->sendKeyBox()->currentIndex(), 0);
    EXPECT_EQ(page->savePathField()->text(), pathShown);
    // The settings in memory must not run ahead of the file either, or the rest of the program
    // would use values that are lost at the next start.
    const CUserSettings held = environment.userConfig().settings();
    EXPECT_TRUE(held.soundReminder);
    EXPECT_FALSE(held.splitScreen);
    EXPECT_TRUE(held.sendMsgHotKey);
    EXPECT_TRUE(held.fileSavePath == pathHeld);
}

TEST_F(SettingsPageFixture, AHotKeyIsSavedOnlyWhenTheMainWindowRegistersIt)
{
    open();
    // The program's own keys are let go while the dialog listens, taken
    // again before the new one is registered.
    QStringList whileShown;
    // The fake's last call is read while the dialog is open, because the call made after it closes
    // replaces it. `whileShown` may be captured by reference: click() returns only once the dialog
    // is done.
    whenShown<CBaseHotKeys>([&](CBaseHotKeys* dialog) {
        whileShown = mainWin.lastArgs("suspendGlobalHotKeys");
        press(dialog, Qt::Key_W, kCtrl | kShift);
        dialog->okButton()->click();
    });
    page->mainPanelKeyButton()->click();
    EXPECT_EQ(whileShown, QStringList{"true"});
    EXPECT_EQ(mainWin.lastArgs("suspendGlobalHotKeys"), QStringList{"false"});
    // Exactly one pair: let go once, taken back once.
    EXPECT_EQ(mainWin.count("suspendGlobalHotKeys"), 2);
    // 87 is the code of W, and 100663296 is 0x06000000, Ctrl and Shift. The same two numbers must
    // reach the main window and the file.
    EXPECT_EQ(mainWin.lastArgs("setOpenMainPanelHotKey"), (QStringList{"87", "100663296"}));
    EXPECT_EQ(page->mainPanelKeyButton()->text(), "Ctrl + Shift + W");
    const QJsonObject saved = onDisk().value("openMainPanelHotKey").toObject();
    EXPECT_EQ(saved.value("key").toInt(), 87);
    EXPECT_EQ(saved.value("modifierKey").toInt(), 100663296);

    // The fake answers the registration with this text, which the page takes as a refusal and
    // shows unchanged.
    mainWin.answers["setScreensHotKey"] = QStringLiteral("热键Ctrl + Alt + S注册失败!");
    // Both answers are prepared before the click: first the key dialog is served, then the message
    // box that follows the refusal.
    chooseKeys(Qt::Key_S, kCtrl | kAlt);
    MessageBoxAnswer refusal(true);
    page->screensKeyButton()->click();
    EXPECT_EQ(refusal.text, "热键Ctrl + Alt + S注册失败!");
    EXPECT_EQ(page->screensKeyButton()->text(), "Ctrl + Shift + A");
    // 65 is the code of A: the refused S has reached neither the button nor the file.
    EXPECT_EQ(onDisk().value("screensHotKey").toObject().value("key").toInt(), 65);
}

TEST_F(SettingsPageFixture, WithoutAMainWindowAHotKeyCannotBeRegisteredAndSaysSo)
{
    FakeMainWinControl* none = nullptr;
    // With no main window to answer, the page has to word the refusal itself, from the keys just
    // chosen. The fake is put back at the end of the test.
    setMainWinControl(none);
    open();
    chooseKeys(Qt::Key_E, kCtrl);
    MessageBoxAnswer refusal(true);
    page->screensKeyButton()->click();
    EXPECT_EQ(refusal.text, "热键Ctrl + E注册失败!");
    EXPECT_EQ(page->screensKeyButton()->text(), "Ctrl + Shift + A");
    setMainWinControl(&mainWin);
}

TEST_F(SettingsPageFixture, StartWithTheSessionWritesAndRemovesTheAutostartEntry)
{
    open();
    EXPECT_FALSE(page->autoStartBox()->isChecked());
    page->autoStartBox()->click();
    ASSERT_TRUE(QFile::exists(desktopFile()));
    QFile entry(desktopFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains("Exec="));
    // A new page has no memory of the click, so its checked box shows that the state is found
    // again from outside the old page.
    open();
    EXPECT_TRUE(page->autoStartBox()->isChecked());
    page->autoStartBox()->click();
    EXPECT_FALSE(QFile::exists(desktopFile()));
    EXPECT_FALSE(page->autoStartBox()->isChecked());
}

TEST_F(SettingsPageFixture, AnAutostartEntryThatCannotBeWrittenIsSaidAndTheBoxStaysOff)
{
    // A file where the autostart folder should be makes the entry unwritable.
    QDir().mkpath(home.filePath("config"));
    // A plain file takes the name the folder needs, so the folder cannot be created and the entry
    // has nowhere to go. The failure is then reported and the box, switched on by the click, goes
    // back to off.
    QFile blocker(home.filePath("config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    MessageBoxAnswer failure(true);
    page->autoStartBox()->click();
    EXPECT_EQ(failure.text, "设置开机自动启动失败!");
    EXPECT_FALSE(page->autoStartBox()->isChecked());
}

TEST_F(SettingsPageFixture, TheClearCacheDialogIsOneWindowAndOkClearsNothing)
{
    open();
    page->onbtnClear();
    CClearCacheWin* first = qobject_cast<CClearCacheWin*>(findChildWindow("CClearCacheWin"));
    ASSERT_NE(first, nullptr);
    // The second request must find the window that is already open; the same pointer shows that no
    // other was made.
    page->onbtnClear();
    EXPECT_EQ(qobject_cast<CClearCacheWin*>(findChildWindow("CClearCacheWin")), first);
    first->picturesBox()->setChecked(true);
    // Even with a box ticked, OK leaves the window open, the tick in place and the progress panel
    // hidden.
    first->okButton()->click();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->picturesBox()->isChecked());
    EXPECT_FALSE(first->progressPanel()->isVisible());
    first->closeButton()->click();
    QApplication::processEvents();
    // Closing only schedules the window's deletion, and processEvents() alone does not carry out
    // such deletions when called outside an event loop. They are sent here explicitly, so that the
    // window is gone when it is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(findChildWindow("CClearCacheWin"), nullptr);
}

TEST_F(SettingsPageFixture, TheVersionButtonAsksForTheNewVersionWindowAtOnce)
{
    // Set before the page is opened, so the new version is known from the start and the red dot is
    // there without any further event.
    controls.extrasFake.hasNewVersion = true;
    open();
    // isHidden() asks about the dot itself, so the result does not depend on whether its parents
    // are on screen.
    EXPECT_FALSE(page->redDot()->isHidden());
    page->versionButton()->click();
    EXPECT_EQ(mainWin.lastArgs("showNewVersionWin"), QStringList{"0"});
}

} // namespace
