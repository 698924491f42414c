// The main window's child windows: one window per accessible name (per
// user or kind), and the screenshot it takes for a chat window.
#include "ShellTestEnvironment.h"

#include "foundation/FileUtil.h"
#include "model/Session.h"
#include "tests/support/WaitLimit.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionWin.h"
#include "ui/contacts/GroupSettingsBox.h"
#include "ui/contacts/pictures/GrabForm.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/SearchBar.h"
#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/StartParam.h"
#include "ui/shell/ZUMainWin.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

// Looks through allWidgets(), which includes hidden ones, so a window that was closed but not
// destroyed still counts.
int windowsNamed(const QString& name)
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (windowKey(widget) == name)
            ++count;
    }
    return count;
}

// Gives each test a main window whose chat windows, message boxes and temporary folder are under
// the test's control. The replacements are process-wide, so SetUp installs them before the window
// is made and TearDown takes them out again.
class ChildWinsTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        environment();
        // Screenshots are written below the test's own root, so a test can check exactly what was
        // left there.
        setTempDirPath(root.filePath("temp/").toStdWString());
        ASSERT_TRUE(QDir().mkpath(root.filePath("temp")));
        CMsgShowWinManager::setInstance(&manager);
        manager.setSessionWinFactory([](const QString& id, int) { return new CSessionWin(id); });
        // Takes the place of the message box: the text is kept for the test and the answer is
        // true, so nothing waits for a person.
        CZUMainWin::setMessagePresenter([this](const QString&, const QString& text, bool) {
            messages << text;
            return true;
        });
        window = std::make_unique<CZUMainWin>();
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the manager is still installed. The manager is a member of
        // the fixture, so the global pointer to it must be cleared before the fixture is
        // destroyed.
        window.reset();
        CMsgShowWinManager::setInstance(nullptr);
        CZUMainWin::setScreenCapture(nullptr);
        CZUMainWin::setMessagePresenter(nullptr);
        setTempDirPath(std::wstring());
        ShellWindowTest::TearDown();
    }
    void setHideWhileCapturing(bool on)
    {
        env->userConfig().update([on](CUserSettings& settings) { settings.ScreensHideWindows = on; });
    }
    // Opens the chat through the main window, then fetches it from the manager under the same id.
    // The result is null if no such window exists or it has another type, so callers assert on it.
    CSessionWin* chatWindow(const QString& id)
    {
        window->openSession(id, 0, true);
        return qobject_cast<CSessionWin*>(manager.findWin(id));
    }

    CMsgShowWinManager manager;
    std::unique_ptr<CZUMainWin> window;
    QStringList messages;
};

TEST_F(ChildWinsTest, OneWindowPerAccessibleName)
{
    controls.extrasFake.hasNewVersion = true;
    controls.extrasFake.newVersion = L"9.9.9";
    // The name is the key that windowsNamed() counts. deletedOnClose says whether closing destroys
    // the window; where it is false, the close and reopen steps are skipped.
    struct Case
    {
        const char* name;
        std::function<void()> request;
        bool deletedOnClose;
    };
    CZUMainWin& win = *window;
    const Case cases[] = {
        {"CBaseAboutWin", [&win] { win.showAboutWin(); }, true},
        {"CMsgHistoryWin", [&win] { win.onMsgManagerBtnClicked(); }, true},
        {"CPersonalSettingsWin", [&win] { win.onMyHeadBtnClicked(QString()); }, true},
        {"SystemSettingsWin", [&win] { win.onSysConfigBtnClicked(false); }, true},
        {"CNewVersionWin", [&win] { win.showNewVersionWin(0); }, true},
        {"g1", [&win] { win.showGroupSettings(QStringLiteral("g1")); }, true},
        {"AuthorizationWin", [&win] { win.dealStartCommand(StartParam(QStringLiteral("auth$#$/共享/a"))); }, true},
        {"FullTextSearchWin", [&win] { win.dealStartCommand(StartParam(QStringLiteral("CloudDiskSearch$#$/b"))); },
         true},
        {"CPersonalDataWinExu1", [&win] { win.showPersonalDataWin(QStringLiteral("u1"), nullptr); }, false},
        {"CPersonalDataWinExu2", [&win] { win.showPersonalDataWin(QStringLiteral("u2"), nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        c.request();
        // The second request must find the window made by the first, so the count stays at 1.
        c.request();
        ASSERT_EQ(windowsNamed(name), 1);
        if (!c.deletedOnClose)
            continue;
        // The guarded pointer tells a destroyed window from one that is only hidden. The deletion
        // may come later from the event loop, hence the wait; the next request must then build a
        // new window.
        QPointer<QWidget> first = findChildWindow(name);
        first->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 10000));
        c.request();
        EXPECT_EQ(windowsNamed(name), 1);
    }
    // Both users' cards are open at once; a group without an id has no window.
    EXPECT_EQ(windowsNamed(QStringLiteral("CPersonalDataWinExu1")), 1);
    window->showGroupSettings(QString());
    int groupBoxes = 0;
    // Counted by type and not by name, since a box opened for an empty id would not be found under
    // "g1".
    for (QWidget* widget : QApplication::topLevelWidgets())
        groupBoxes += qobject_cast<CGroupSettingsBox*>(widget) ? 1 : 0;
    // The one box is the g1 window reopened in the loop above.
    EXPECT_EQ(groupBoxes, 1);
    // The start commands were carried out.
    EXPECT_FALSE(window->startParam().hasCommand());
    // None of the requests may have raised a message; any text that was raised is printed with the
    // failure.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Records the group the add-group button asks for instead of running the
// dialog (its naming rule is the create-group dialog's own).
class GroupRecordingMainWin : public CZUMainWin
{
public:
    // Both lists grow together, so the same index in asked and parents describes one call.
    void createGroupChat(const QStringList& memberIds, const QString& namePrefix, QWidget* parent) override
    {
        asked.append({memberIds, namePrefix});
        parents.append(parent);
    }
    QList<QPair<QStringList, QString>> asked;
    QList<QWidget*> parents;
};

TEST_F(ChildWinsTest, TheAddGroupButtonStartsWithTheUserAndTheirName)
{
    // The fixture's window is dropped and the current user set before the recording window is
    // built, so only one main window exists and it starts with this user.
    window.reset();
    controls.accountFake.currentUser.id = L"me";
    controls.accountFake.currentUser.name = L"我";
    GroupRecordingMainWin win;
    win.onAddGroupBtnClicked();
    ASSERT_EQ(win.asked.size(), 1);
    // The new group begins with one member, the user's own id, and the user's name serves as the
    // name prefix.
    EXPECT_EQ(win.asked.front().first, QStringList{"me"});
    EXPECT_EQ(win.asked.front().second, QStringLiteral("我"));
    EXPECT_EQ(win.parents.front(), &win);
}

// A person found with the main search bar opens their chat, the first of
// the session here, whether the result is clicked or taken with Enter: the
// keys typed next go into that chat's editor.
TEST_F(ChildWinsTest, AChatOpenedFromTheSearchTakesTheKeys)
{
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "clicked" : "Enter");
        // Assigning the new window alone would build it before the old one is destroyed, and two
        // main windows would exist for a moment.
        window.reset();
        window = std::make_unique<CZUMainWin>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Starts away from the chats, so taking the result must also bring the chat into view, as
        // the isVisible() check on its editor confirms later.
        window->setCurrentPage(PageAddressBook);

        CLineEdit* key = window->searchBar()->lineEdit();
        QTest::mouseClick(key, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), key);
        QTest::keyClicks(key, QStringLiteral("gao"));
        CSession found;
        // A person of their own each time: a chat not opened before.
        found.id = click ? L"u15" : L"u16";
        found.name = L"高超";
        found.belong = SessionUser;
        // The result is handed to the window directly, with the same key as was typed.
        window->onSearchResult({&found}, QStringLiteral("gao"));
        CCommonList* results = window->searchResultsList();
        ASSERT_TRUE(results->isVisible());
        CCommonListItem* row = window->getSearchResultsPanel()->currentResult();
        ASSERT_NE(row, nullptr);
        if (click) {
            // Where the user clicks: the row's own widget over the list.
            const QPoint at = results->visualItemRect(results->findListItem(row)).center();
            // childAt() gives null where no child covers the point; the viewport then takes the
            // click. mouseClick() expects a position local to its target, so the point is mapped
            // from the viewport first.
            QWidget* under = results->viewport()->childAt(at);
            QWidget* target = under ? under : results->viewport();
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(results->viewport(), at));
        } else
            QTest::keyClick(key, Qt::Key_Return);

        // A single click is taken once no second click has followed it.
        const QString id = QString::fromStdWString(found.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.findWin(id) != nullptr; }, velta_test::waitLimitMs(5000)));
        auto* chat = qobject_cast<CSessionWin*>(manager.findWin(id));
        ASSERT_NE(chat, nullptr);
        // Finding the chat does not mean its editor has the focus yet, so the focus gets a wait of
        // its own. On failure the class of the widget that holds it is printed.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == chat->msgEdit(); }, velta_test::waitLimitMs(5000)))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(chat->msgEdit()->isVisible());
        // Typed into whatever has the focus and not into the editor by name, so keys that go
        // astray show up as missing text.
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClicks(focused, QStringLiteral("hi"));
        EXPECT_EQ(chat->msgEdit()->toPlainText(), QStringLiteral("hi"));
        // Taking a result also empties the search bar.
        EXPECT_EQ(window->searchBar()->text(), QString());
    }
}

TEST_F(ChildWinsTest, ScreenshotGoesIntoTheChatEditorAndOnTheClipboard)
{
    CSessionWin* chat = chatWindow(QStringLiteral("u1"));
    ASSERT_NE(chat, nullptr);
    QApplication::clipboard()->clear();
    int captures = 0;
    // The starting text tells a nested call that never ran from one that returned an empty path.
    QString nested = QStringLiteral("not asked");
    // Runs inside catchScreen(), so it can see the state held during a capture: the catchingWin
    // property is true here and must be false again after the return.
    CZUMainWin::setScreenCapture([&](QWidget*) {
        ++captures;
        EXPECT_TRUE(window->property("catchingWin").toBool());
        // A second request while the first runs is ignored.
        nested = window->catchScreen(nullptr, nullptr);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return picture;
    });
    const QString path = window->catchScreen(chat, nullptr);
    EXPECT_EQ(captures, 1);
    // The refused request returned an empty path, and the capture count of 1 shows that it did not
    // start a second capture.
    EXPECT_EQ(nested, QString());
    EXPECT_FALSE(window->property("catchingWin").toBool());

    // The picture is in a private folder of the user's temporary folder,
    // in the chat editor and on the clipboard.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/ZU_CatchTempPic.jpg"))) << path.toStdString();
    // The editor refers to the saved file by its URL, so the picture in the text and the returned
    // path must be the same file.
    EXPECT_TRUE(chat->msgEdit()->toHtml().contains(QUrl::fromLocalFile(path).toString()));
    const QFileInfo picture(path);
    EXPECT_TRUE(picture.exists()) << path.toStdString();
    EXPECT_TRUE(path.startsWith(root.filePath("temp/"))) << path.toStdString();
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else. Masked with
    // 0x0077, the folder must have no bits left, so only its owner can get in.
    EXPECT_EQ(QFile::permissions(picture.absolutePath()) & 0x0077, QFileDevice::Permissions());
    // The size is compared and not the pixels, because JPEG does not keep colours exactly.
    EXPECT_EQ(QImage(path).size(), QSize(40, 30));
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->hasImage());

    // The chat window's button goes the same way; the screenshot key with
    // no chat window focused only saves the picture and copies it.
    chat->msgEdit()->clear();
    ASSERT_TRUE(chatHooks().catchScreen);
    chatHooks().catchScreen(chat, false);
    EXPECT_EQ(captures, 2);
    EXPECT_TRUE(chat->msgEdit()->toHtml().contains(QStringLiteral("ZU_CatchTempPic.jpg")));
    chat->msgEdit()->clear();
    // The clipboard still holds the last picture, so it is cleared to prove that the key puts a
    // new one there.
    QApplication::clipboard()->clear();
    window->onCatchScreen();
    EXPECT_EQ(captures, 3);
    EXPECT_FALSE(chat->msgEdit()->toHtml().contains(QStringLiteral("ZU_CatchTempPic.jpg")));
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
}

TEST_F(ChildWinsTest, ACancelledScreenshotLeavesNothing)
{
    CSessionWin* chat = chatWindow(QStringLiteral("u1"));
    ASSERT_NE(chat, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // A null image stands for a cancelled capture. It must end with an empty path, the clipboard
    // text kept, no picture in the editor and the capture flag cleared.
    CZUMainWin::setScreenCapture([](QWidget*) { return QImage(); });
    EXPECT_EQ(window->catchScreen(chat, nullptr), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(chat->msgEdit()->toHtml().contains(QStringLiteral("<img")));
    // AllEntries lists folders as well as files, so an empty picture folder left behind would fail
    // this too.
    EXPECT_TRUE(QDir(root.filePath("temp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_FALSE(window->property("catchingWin").toBool());

}

TEST_F(ChildWinsTest, TheChatWindowHidesWhileCapturingOnlyWhenTheSettingSaysSo)
{
    CSessionWin* chat = chatWindow(QStringLiteral("u1"));
    ASSERT_NE(chat, nullptr);
    // The chat may sit inside a larger window; the top-level one is what gets hidden and has to
    // come back.
    QWidget* top = chat->window();
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        setHideWhileCapturing(hide);
        top->show();
        QApplication::setActiveWindow(top);
        // Each pass begins with the window shown and active, whatever the pass before did to it.
        ASSERT_TRUE(QTest::qWaitFor([top] { return top->isActiveWindow(); }, 10000));
        // Starts as true, so the pass with hiding on fails if the capture never runs.
        bool visibleWhileCapturing = true;
        CZUMainWin::setScreenCapture([&](QWidget*) {
            visibleWhileCapturing = top->isVisible();
            return QImage();
        });
        window->catchScreen(chat, nullptr);
        EXPECT_EQ(visibleWhileCapturing, !hide);
        // The window must be back even though the null image made this a cancelled capture.
        EXPECT_TRUE(top->isVisible());
    }
}

TEST_F(ChildWinsTest, TheScreenshotFormIsTheCaptureWindow)
{
    // With no replacement set, catchScreen() opens the real capture form.
    CZUMainWin::setScreenCapture(nullptr);
    QPixmap screens(640, 400);
    screens.fill(Qt::darkCyan);
    // The form gets a plain 640 x 400 picture in place of the real screens. The lambda holds its
    // own copy, so it does not depend on the local variable.
    CGrabForm::setScreenSource([screens] { return screens; });
    bool seen = false;
    bool guarded = false;
    // The person closes the form without marking anything.
    QTimer person;
    person.setInterval(10);
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<CGrabForm*>(widget);
            // The timer may fire before the form is up, so it passes over everything else and
            // tries again 10 ms later.
            if (form && form->isVisible()) {
                seen = true;
                guarded = window->property("catchingWin").toBool();
                form->close();
            }
        }
    });
    person.start();
    EXPECT_EQ(window->catchScreen(nullptr, nullptr), QString());
    // Stopped before the checks, since the callback writes to locals of this test.
    person.stop();
    // TearDown does not reset the screen source, so it is done here to keep the plain picture out
    // of later tests.
    CGrabForm::setScreenSource(nullptr);
    // Without this check an empty path could also mean that no form had opened at all.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(guarded);
    EXPECT_FALSE(window->property("catchingWin").toBool());
}

} // namespace
