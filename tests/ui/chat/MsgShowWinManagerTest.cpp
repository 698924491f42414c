// The conversation-window manager: one window per id, embedded in the pane
// or split out, and back again.

#include "ChatTestSupport.h"

#include "tests/support/FakeWindowControls.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/kit/BoxLayout.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Drives CMsgShowWinManager with stub windows and a real pane, and checks where each window ends
// up. The fixture gives the manager two factories, and a test hands over the pane with
// setSessionContainer; until then showWin returns null. After that showWin finds or makes the
// window for an id and, by its last argument, embeds it in the pane or splits it out as a
// top-level window. The tests read the outcome from the window's parent and visibility, the count
// of factory calls and the splitStateChange signal.
class PlainWin : public CMsgShowWin
{
public:
    explicit PlainWin(const QString& id) { setIdProperty(this, id); }
    void resetSize() override { resize(710, 600); }
    void setEditHeight(int height) override { editHeight = height; }
    int editHeight = -1;
};

class MsgShowWinManagerTest : public ::testing::Test
{
protected:
    // The pane is shown here because Qt reports a child as visible only when its ancestors are
    // shown too; without that, the checks that an embedded window is visible would fail.
    void SetUp() override
    {
        auto* logo = new QWidget(&pane);
        logo->setProperty("id", QStringLiteral("logo"));
        pane.addWidget(logo);
        pane.resize(800, 600);
        pane.show();
        // Both factories count into made, so a test can tell a reused window from a new one. They
        // return the window without a parent; placing it is left to the manager.
        manager.setSessionWinFactory([this](const QString& id, int) {
            ++made;
            return new PlainWin(id);
        });
        manager.setAssistantWinFactory([this](const QString& id, int) {
            ++made;
            return new PlainWin(id);
        });
    }
    QWidget* logo() const { return pane.widgetById(QStringLiteral("logo")); }

    FakeWindowControls controls;
    CBoxLayout pane{0};
    CMsgShowWinManager manager;
    int made = 0;
};

TEST_F(MsgShowWinManagerTest, SameIdTwiceGivesOneEmbeddedWindow)
{
    manager.setSessionContainer(&pane);
    CMsgShowWin* first = manager.showWin(QStringLiteral("u1"), SessionUser, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.showWin(QStringLiteral("u1"), SessionUser, false), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->parentWidget(), &pane);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(logo()->isVisible());
    EXPECT_EQ(first->property("WinBelong").toString(), QStringLiteral("user"));
    EXPECT_EQ(manager.currentEmbeddedWin(), first);
    EXPECT_TRUE(manager.isWinShownEmbedded(QStringLiteral("u1")));

    CMsgShowWin* second = manager.showWin(QStringLiteral("g1"), SessionGroup, false);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible()) << "the pane shows one conversation";
    EXPECT_EQ(manager.findWin(QStringLiteral("g1")), second);
}

TEST_F(MsgShowWinManagerTest, SplitOutAndBack)
{
    manager.setSessionContainer(&pane);
    CMsgShowWin* win = manager.showWin(QStringLiteral("u1"), SessionUser, false);
    // Attached after the window is already embedded, so the counts below start from zero: split
    // out 1, back 2, out again 3, back again 4.
    QSignalSpy spy(&manager, &CMsgShowWinManager::splitStateChange);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(screen.center() - QPoint(0, 200));
    manager.showWin(QStringLiteral("u1"), SessionUser, true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("u1"));
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_EQ(win->parentWidget(), nullptr);
    EXPECT_TRUE(win->isSplit());
    EXPECT_TRUE(logo()->isVisible()) << "the pane shows its placeholder";
    // At the cursor, moved up only as far as the screen's bottom needs.
    EXPECT_EQ(win->x(), QCursor::pos().x() - win->width() / 2);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With rows 0 to 1079 the
    // cursor is at 339 and a window 600 high may start no lower than 480, so it stays at 339. With
    // rows 0 to 767 the cursor is at 183 but the limit is 168, so the window moves up to 168.
    EXPECT_EQ(win->y(), std::max(screen.top(), std::min(QCursor::pos().y(), screen.bottom() - win->height() + 1)));
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(manager.isWinSplit(QStringLiteral("u1")));

    EXPECT_FALSE(manager.setWinSplit(win, true)) << "same state: nothing";
    EXPECT_EQ(spy.count(), 1);

    // Near the screen's corner it is still wholly on the screen.
    manager.showWin(QStringLiteral("u1"), SessionUser, false);
    QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
    manager.showWin(QStringLiteral("u1"), SessionUser, true);
    // The second half covers a screen smaller than the window, where it cannot fit and has to
    // start at the top left corner instead.
    EXPECT_TRUE(screen.contains(win->frameGeometry()) || win->geometry().topLeft() == screen.topLeft())
        << win->x() << "," << win->y();
    EXPECT_LE(win->x() + win->width() - 1, screen.right());
    ASSERT_EQ(spy.count(), 3);

    manager.showWin(QStringLiteral("u1"), SessionUser, false);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_FALSE(spy.at(3).at(1).toBool());
    EXPECT_EQ(win->parentWidget(), &pane);
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(logo()->isVisible());
    EXPECT_EQ(made, 1);
}

TEST_F(MsgShowWinManagerTest, ClosingASplitWindowSignalsBeforePuttingItBackHidden)
{
    manager.setSessionContainer(&pane);
    CMsgShowWin* win = manager.showWin(QStringLiteral("u1"), SessionUser, true);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isSplit());
    bool visibleAtSignal = false;
    // Connected after the window was split out, so the handler sees only the change back. The flag
    // starts as false, so the test also fails if no signal comes at all.
    QObject::connect(&manager, &CMsgShowWinManager::splitStateChange, [&](const QString&, bool split) {
        EXPECT_FALSE(split);
        // A handler must still find the window on screen and without a parent; hiding it and
        // moving it back come after the signal.
        visibleAtSignal = win->isVisible() && win->parentWidget() == nullptr;
    });
    manager.onSessionWinClose(QStringLiteral("u1"));
    EXPECT_TRUE(visibleAtSignal);
    EXPECT_FALSE(win->isSplit());
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(win->parentWidget(), &pane);
    manager.onSessionWinClose(QStringLiteral("nobody")); // nothing happens
}

TEST_F(MsgShowWinManagerTest, AssistantIsAlwaysEmbedded)
{
    manager.setSessionContainer(&pane);
    // One widget serves as both panes, so the parent cannot tell which role a window has;
    // containerOf has to report the pane it was assigned to.
    manager.setAssistantContainer(&pane);
    CMsgShowWin* win = manager.showWin(QStringLiteral("app"), SessionAppRemind, true);
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(win->isSplit());
    EXPECT_EQ(win->parentWidget(), &pane);
    EXPECT_EQ(manager.containerOf(win), static_cast<int>(IMsgShowWinHost::AssistantPane));
    EXPECT_EQ(win->property("WinBelong").toString(), QStringLiteral("appremind"));
    EXPECT_EQ(manager.showWin(QStringLiteral("app"), SessionAppRemind, true), win);
    EXPECT_FALSE(win->isSplit()) << "showing it again with the split setting on keeps it in its pane";
    EXPECT_EQ(win->parentWidget(), &pane);
    EXPECT_TRUE(win->isVisible());
}

TEST_F(MsgShowWinManagerTest, NoPaneYetLeavesTheManagerUsable)
{
    EXPECT_EQ(manager.showWin(QStringLiteral("u1"), SessionUser, false), nullptr);
    EXPECT_FALSE(manager.isBusy()) << "a failed creation must not leave the manager busy";
    EXPECT_EQ(manager.showWin(QString(), SessionUser, false), nullptr);
    manager.setSessionContainer(&pane);
    EXPECT_NE(manager.showWin(QStringLiteral("u1"), SessionUser, false), nullptr);
}

// A handler of the split signal that opens another conversation while a
// window is being made must not wait for ever on the manager's own lock;
// asking again for the conversation being made gives its window, not a
// second one.
TEST_F(MsgShowWinManagerTest, SplitSignalHandlerMayOpenAnotherWindow)
{
    manager.setSessionContainer(&pane);
    CMsgShowWin* inner = nullptr;
    CMsgShowWin* again = nullptr;
    // Runs inside the outer showWin call, while u1 is still being made. The checks on the id and
    // on inner let it act once, so the windows it opens cannot set it off again.
    QObject::connect(&manager, &CMsgShowWinManager::splitStateChange, &manager, [&](const QString& id, bool split) {
        if (id == QStringLiteral("u1") && split && !inner) {
            inner = manager.createSessionWin(QStringLiteral("u2"), SessionUser, false);
            again = manager.createSessionWin(QStringLiteral("u1"), SessionUser, false);
        }
    });
    CMsgShowWin* outer = manager.showWin(QStringLiteral("u1"), SessionUser, true);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(again, outer);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(manager.windows().size(), 2);
    EXPECT_EQ(manager.findWin(QStringLiteral("u2")), inner);
    EXPECT_EQ(inner->parentWidget(), &pane);
    EXPECT_TRUE(outer->isSplit());
    EXPECT_FALSE(manager.isBusy());
}

TEST_F(MsgShowWinManagerTest, ResetAndDestroyedWindowsAreForgotten)
{
    manager.setSessionContainer(&pane);
    CMsgShowWin* win = manager.showWin(QStringLiteral("u1"), SessionUser, false);
    // Deletes the window without telling the manager. The lookup must then give null instead of a
    // dangling pointer, and the next showWin has to make a new window.
    delete win;
    EXPECT_EQ(manager.findWin(QStringLiteral("u1")), nullptr);
    EXPECT_NE(manager.showWin(QStringLiteral("u1"), SessionUser, false), nullptr);
    QPointer<CMsgShowWin> split = manager.showWin(QStringLiteral("u3"), SessionUser, true);
    EXPECT_TRUE(split->windowFlags() & Qt::FramelessWindowHint);
    manager.reset();
    EXPECT_TRUE(manager.windows().isEmpty());
    // A window released with deleteLater() goes away only when its posted event is handled;
    // processEvents() leaves such events alone, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(split.isNull()) << "a split window does not outlive the main window";
    EXPECT_EQ(manager.showWin(QStringLiteral("u2"), SessionUser, false), nullptr) << "no pane after reset";
}

} // namespace

// The main window lays out its conversations' windows whenever it is
// resized: only those on screen. A hidden window is laid out when it shows
// again; sizing it to its hint meanwhile squeezed its message view to the
// list's default size, and the view lost its place at the end.
TEST_F(MsgShowWinManagerTest, ResizingTheMainWindowLeavesHiddenWindowsAsTheyAre)
{
    // The stub window has no contents, so this test builds one with nested layouts around a list
    // view. The view's size then shows whether its window was laid out.
    manager.setSessionWinFactory([this](const QString& id, int) {
        ++made;
        auto* win = new PlainWin(id);
        auto* outer = new QVBoxLayout(win);
        auto* holder = new QWidget(win);
        auto* inner = new QVBoxLayout(holder);
        auto* view = new QListWidget(holder);
        inner->addWidget(view);
        outer->addWidget(holder);
        win->setSessionView(view);
        return win;
    });
    manager.setSessionContainer(&pane);
    CMsgShowWin* first = manager.showWin(QStringLiteral("u1"), SessionUser, false);
    ASSERT_NE(first, nullptr);
    QApplication::processEvents();
    const QSize shown = first->sessionView()->size();
    ASSERT_GT(shown.height(), 300);
    CMsgShowWin* second = manager.showWin(QStringLiteral("u2"), SessionUser, false);
    QApplication::processEvents();
    ASSERT_FALSE(first->isVisible());

    QWidget* holder = first->sessionView()->parentWidget();
    const QSize held = holder->size();
    // The holder is compared before events are processed, so a direct resize by this call shows
    // up; the shown window is checked after them, once its layout has settled.
    manager.updateWinGeometry();
    EXPECT_EQ(holder->size(), held) << "the hidden window is not laid out";
    QApplication::processEvents();
    EXPECT_EQ(second->sessionView()->size(), shown) << "the shown one keeps its place in the pane";

    manager.showWin(QStringLiteral("u1"), SessionUser, false);
    QApplication::processEvents();
    EXPECT_EQ(first->sessionView()->size(), shown);
}
