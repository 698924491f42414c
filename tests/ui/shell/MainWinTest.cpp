// The main window against the recording fake controller: the navigation
// configuration, the notification table, the conversation road and pane,
// the search panel, keys, quit and logout, and the tray icon's states.

// Before any Qt header: QPixmapCache::totalUsed, Qt's hook for tests.
#define Q_TEST_QPIXMAPCACHE

#include "ShellTestEnvironment.h"
#include "tests/foundation/FixedClock.h"

#include "extras/windows/ApplicationWin.h"
#include "extras/windows/BaseAboutWin.h"
#include "extras/windows/NewVersionWin.h"
#include "extras/windows/RTCResultsPanel.h"
#include "extras/windows/RemoteDesktopPanel.h"
#include "extras/windows/VideoPlayer.h"
#include "foundation/DesktopShell.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/FileUtil.h"
#include "model/App.h"
#include "model/CircleMessage.h"
#include "model/DataList.h"
#include "model/Group.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Photo.h"
#include "model/Position.h"
#include "model/Session.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "tests/support/FirstFrameProbe.h"
#include "tests/support/FirstPaintWatch.h"
#include "tests/support/WaitLimit.h"
#include "tests/ui/kit/GallerySnapshot.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/NewMsgPreviewWin.h"
#include "ui/chat/PhotoBrowser.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionWin.h"
#include "ui/contacts/AddressBox.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/Frame.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HRadioGroupBar.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Label.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SearchLimitNote.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/shell/ConversationBox.h"
#include "ui/shell/MainWinAhead.h"
#include "ui/shell/RtcRemoteSide.h"
#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/ShellStartup.h"
#include "ui/shell/SystemTrayIcon.h"
#include "ui/shell/ZUMainWin.h"
#include "ui/shell/ZUTrayIconMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

namespace
{

CSession session(const wchar_t* id, int kind, int unread = 0, bool top = false, bool disturb = true)
{
    CSession s;
    s.id = id;
    s.name = std::wstring(L"name-") + id;
    s.belong = kind;
    s.unread = unread;
    s.top = top ? 1 : 0;
    s.disturb = disturb ? 1 : 0;
    s.desc = L"hello";
    return s;
}

// A conversation window whose draft a test sets.
class DraftWin : public CMsgShowWin
{
public:
    QString draft;
    QString draftText() const override { return draft; }
};

class MainWinTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        environment();
        // A server that gives the work circle a web address.
        controls.extrasFake.answers["circleUrl"] = QStringLiteral("https://apps.example.com/circle/#auth?ticket=t");
        CZUMainWin::setMessagePresenter([this](const QString& title, const QString& text, bool withCancel) {
            messages.push_back({title, text});
            askedCancel = withCancel;
            return answerOk;
        });
        CZUMainWin::setProcessLauncher([this](const QString& program, const QStringList& arguments) {
            launches.push_back(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        });
        CZUMainWin::setSoundHook([this](bool shake) { sounds.push_back(shake ? "shake" : "msg"); });
        manager = std::make_unique<CMsgShowWinManager>();
        CMsgShowWinManager::setInstance(manager.get());
        manager->setSessionWinFactory([this](const QString& id, int) {
            auto* win = new DraftWin;
            CMsgShowWin::setIdProperty(win, id);
            wins[id] = win;
            return win;
        });
    }
    void TearDown() override
    {
        window.reset();
        CMsgShowWinManager::setInstance(nullptr);
        manager.reset();
        CZUMainWin::setMessagePresenter(nullptr);
        CZUMainWin::setProcessLauncher(nullptr);
        CZUMainWin::setSoundHook(nullptr);
        ShellWindowTest::TearDown();
    }
    // The main window opened on one conversation, "a", last written to at
    // time: its row in the recent list, and the list's box.
    CComplexHeadItem* openWithOneRowAt(const QDateTime& time, CConversationBox*& box)
    {
        CSession one = session(L"a", 0);
        one.time = time.toMSecsSinceEpoch();
        controls.chatFake.sessions = {one};
        box = open().conversationBox();
        return qobject_cast<CComplexHeadItem*>(box->getMainList()->itemById("a"));
    }
    // Shown, and by default past the turn after its first frame, where the
    // tray icon, its menu and the hidden pages are made.
    CZUMainWin& open(bool pastFirstFrame = true)
    {
        window = std::make_unique<CZUMainWin>();
        window->show();
        EXPECT_TRUE(window->isFirstShown());
        if (pastFirstFrame) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return window->trayMenu() != nullptr; }, velta_test::waitLimitMs(20000)));
        }
        return *window;
    }
    // The main window anew over a person's conversation "a" and a group's
    // "g", with g chosen and its chat window made.
    CConversationBox* openWithGroupChosen()
    {
        controls.chatFake.sessions = {session(L"a", 0), session(L"g", 1)};
        wins.clear();
        window.reset();
        CConversationBox* box = open().conversationBox();
        CCommonList* list = box->getMainList();
        list->setCurrentItemById("g");
        box->onItemClicked(list->itemById("g"));
        return box;
    }
    // A message from u2 carrying the attachment (owned by the message).
    static CMessage fromPeer(const wchar_t* id, CMsgAttachBase* attach)
    {
        CMessage message;
        message.id = id;
        message.sourceId = L"u2";
        message.des = 1;
        message.setAttachment(attach);
        return message;
    }
    // The shown window of that class and window name, or null.
    template <typename Shown>
    static Shown* shownWindow()
    {
        return qobject_cast<Shown*>(findChildWindow(QString::fromLatin1(Shown::kWindowName)));
    }
    // The shown message boxes.
    static std::vector<CMessageBox*> shownBoxes()
    {
        std::vector<CMessageBox*> boxes;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<CMessageBox*>(top); box && box->isVisible())
                boxes.push_back(box);
        }
        return boxes;
    }
    // The window on conversations a, b and c, with c opened and given a
    // draft; null (and a failure) when c opened no window.
    CConversationBox* openWithDraftInC(const QString& draft)
    {
        controls.chatFake.sessions = {session(L"a", 0), session(L"b", 0), session(L"c", 0)};
        CConversationBox* box = open().conversationBox();
        box->onItemClicked(box->getMainList()->itemById("c"));
        if (!wins.count("c")) {
            ADD_FAILURE() << "c opened no window";
            return nullptr;
        }
        wins["c"]->draft = draft;
        return box;
    }
    QStringList rowIds()
    {
        QStringList ids;
        CCommonList* list = window->conversationBox()->getMainList();
        for (int i = 0; i < list->count(); ++i)
            ids << list->item(i)->id();
        return ids;
    }
    void post(int module, int subCode, CDataBase* payload = nullptr, const std::wstring& text = {},
              const std::wstring& text2 = {})
    {
        window->notify(module, subCode, text, text2, payload);
        window->conversationBox()->notify(module, subCode, text, text2, payload);
        // The bus's run (here one record) has been delivered.
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<CMsgShowWinManager> manager;
    std::unique_ptr<CZUMainWin> window;
    std::vector<ShownMessage> messages;
    std::vector<QString> launches;
    std::vector<std::string> sounds;
    std::map<QString, DraftWin*> wins;
    bool answerOk = true;
    bool askedCancel = false;
};

// Every call the window made of the controller, by area.
QStringList controllerCalls(const FakeWindowControls& controls)
{
    QStringList made;
    for (const auto& [area, recorder] : {std::pair<const char*, const CallRecorder*>{"account", &controls.accountFake},
             {"contacts", &controls.contactsFake}, {"chat", &controls.chatFake}, {"files", &controls.filesFake},
             {"extras", &controls.extrasFake}}) {
        for (const std::string& name : recorder->names())
            made << QString::fromLatin1(area) + QLatin1Char('.') + QString::fromStdString(name);
    }
    return made;
}

void clearControllerCalls(FakeWindowControls& controls)
{
    for (CallRecorder* recorder : std::initializer_list<CallRecorder*>{&controls.accountFake, &controls.contactsFake,
             &controls.chatFake, &controls.filesFake, &controls.extrasFake})
        recorder->clear();
}

// Hands every event the application delivers, while it lives, to a function.
class EventSpy : public QObject
{
public:
    explicit EventSpy(std::function<void(QObject*, QEvent*)> seen) : m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    ~EventSpy() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* target, QEvent* event) override
    {
        m_seen(target, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_seen;
};

// A window built part by part and drawn once off the screen, as the
// start-up makes it while the login window waits.
std::unique_ptr<CZUMainWin> builtAhead()
{
    auto window = std::make_unique<CZUMainWin>(CZUMainWin::AheadOfLogin());
    while (window->buildNextPart()) {
    }
    while (window->warmNextPart()) {
    }
    return window;
}

} // namespace

// Built ahead of the login, the window asks the controller nothing, hears no
// notification and is no one's main window: one dropped unbound (the
// program ends at the login window) puts nothing of an account away, and a
// login as whichever account finds nothing of another in it. Bound, it is
// the main window, it and its conversation pane listen, and its first show
// reads the user's conversations.
TEST_F(MainWinTest, AWindowBuiltAheadTakesNothingOfAnAccountUntilBound)
{
    std::unique_ptr<CUIObserverManager> ownBus;
    if (!CUIObserverManager::current())
        ownBus = std::make_unique<CUIObserverManager>();
    CUIObserverManager* bus = CUIObserverManager::current();
    ASSERT_NE(bus, nullptr);
    const int listeners = bus->observerCount();
    controls.chatFake.sessions = {session(L"a", 0, 2)};
    clearControllerCalls(controls);

    builtAhead().reset();
    EXPECT_EQ(controllerCalls(controls), QStringList()) << "a window dropped unbound";

    window = builtAhead();
    ASSERT_NE(window->conversationBox(), nullptr) << "the conversation pane is built ahead too";
    EXPECT_FALSE(window->isBound());
    EXPECT_EQ(bus->observerCount(), listeners);
    EXPECT_EQ(mainWinControl(), nullptr);
    EXPECT_FALSE(chatHooks().showPhotoBrowser);
    EXPECT_EQ(manager->host(), nullptr);
    // A conversation's change, delivered while the login runs: the badge of a
    // logged-in window would ask for the unread total.
    bus->notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"a", L"", nullptr);
    bus->deliver();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->conversationBox()->getMainList()->count(), 0);
    EXPECT_EQ(controllerCalls(controls), QStringList());

    window->bindAccount();
    EXPECT_TRUE(window->isBound());
    EXPECT_EQ(bus->observerCount(), listeners + 2) << "the window and its conversation pane";
    EXPECT_EQ(mainWinControl(), window.get());
    EXPECT_TRUE(chatHooks().showPhotoBrowser);
    EXPECT_EQ(manager->host(), window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->conversationBox()->getMainList()->count(), 1);
    EXPECT_GE(controls.accountFake.count("getCurrentUser"), 1);
    bus->notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"a", L"", nullptr);
    const int totals = controls.chatFake.count("unreadTotal");
    bus->deliver();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls.chatFake.count("unreadTotal") > totals; }));
}

// The program shows the window built ahead and bound; it looks exactly as
// one built at once for the same user.
TEST_F(MainWinTest, AWindowBuiltAheadLooksAsOneBuiltAtOnce)
{
    controls.chatFake.sessions = {session(L"g", 1, 0, true), session(L"u1", 0, 3), session(L"u2", 0)};
    controls.chatFake.answers["unreadTotal"] = 3;
    controls.accountFake.currentUser.name = L"演示用户";
    auto picture = [](CZUMainWin& shown) {
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return shown.grab().toImage();
    };
    window = std::make_unique<CZUMainWin>();
    const QImage atOnce = picture(*window);
    window.reset();
    window = builtAhead();
    window->bindAccount();
    const QImage ahead = picture(*window);
    ASSERT_FALSE(atOnce.isNull());
    EXPECT_EQ(ahead.size(), atOnce.size());
    EXPECT_TRUE(ahead == atOnce) << "the two pictures differ";
    window.reset();

    // As the start-up builds it: a part a turn, each part polished by the
    // event loop before the next is made, then drawn off the screen.
    CMainWinAhead inTurns;
    inTurns.start();
    for (int turn = 0; turn < 1000 && !inTurns.isWarmed(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(inTurns.isWarmed());
    window = inTurns.take();
    ASSERT_NE(window, nullptr);
    window->bindAccount();
    const QImage turned = picture(*window);
    EXPECT_EQ(turned.size(), atOnce.size());
    EXPECT_TRUE(turned == atOnce) << "built in turns, the window looks otherwise";
}

// The main window is built after the login window's first frame, never on
// that frame's road, a part in each turn of the event loop, so the login
// window answers meanwhile; the login's success takes it unbound, what is
// still missing built at once. Without a first frame nothing is built.
TEST_F(MainWinTest, TheMainWindowIsBuiltAheadAfterTheLoginWindowsFirstFrame)
{
    CFrame login;
    login.resize(300, 200);
    CMainWinAhead ahead;
    const FirstPaintWatch seen(&login, [&ahead] { return ahead.isStarted() ? 1 : 0; });
    buildMainWindowOnceDrawn(&login, &ahead);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ahead.isStarted()) << "started before the login window was shown";
    EXPECT_EQ(ahead.take(), nullptr);

    login.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ahead.isStarted(); }, velta_test::waitLimitMs(60000)));
    EXPECT_EQ(seen.atFirstPaint(), 0);
    int turns = 0;
    while (!ahead.isBuilt() && turns < 1000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_TRUE(ahead.isBuilt());
    EXPECT_GE(turns, 8) << "the tool bar's groups, the content and the conversation pane each in a turn of its own";
    // Then drawn once off the screen, in turns of its own: never shown, no
    // window of the display's made for it.
    ASSERT_NE(ahead.window(), nullptr);
    const QWidget* aheadWindow = ahead.window();
    QSet<const QWidget*> drawn;
    EventSpy paints([&](QObject* target, QEvent* event) {
        if (event->type() == QEvent::Paint && target->isWidgetType()
            && static_cast<QWidget*>(target)->window() == aheadWindow)
            drawn.insert(static_cast<QWidget*>(target));
    });
    const int builtAt = turns;
    while (!ahead.isWarmed() && turns < 1000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_TRUE(ahead.isWarmed());
    EXPECT_GE(turns - builtAt, 2) << "the frame and the conversation pane each in a turn of its own";
    EXPECT_TRUE(drawn.contains(aheadWindow));
    EXPECT_TRUE(drawn.contains(ahead.window()->conversationBox()->getMainList()->viewport()));
    std::unique_ptr<CZUMainWin> built = ahead.take();
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(built->isBound());
    EXPECT_NE(built->conversationBox(), nullptr);
    EXPECT_FALSE(built->isVisible());
    EXPECT_FALSE(built->testAttribute(Qt::WA_WState_Created));
    EXPECT_FALSE(built->conversationBox()->isVisible());
    EXPECT_EQ(ahead.take(), nullptr) << "taken once";

    // Taken in the turn it started: the missing parts are built then.
    CMainWinAhead early;
    early.start();
    std::unique_ptr<CZUMainWin> rushed = early.take();
    ASSERT_NE(rushed, nullptr);
    EXPECT_NE(rushed->conversationBox(), nullptr);
    EXPECT_FALSE(rushed->buildNextPart());

    // Held at the login's success, half built: no part runs in the turns
    // before it is taken, and the take builds the rest.
    CMainWinAhead held;
    held.start();
    QCoreApplication::processEvents();
    ASSERT_TRUE(held.isBuilding());
    held.hold();
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(held.isBuilding());
    EXPECT_FALSE(held.isBuilt());
    std::unique_ptr<CZUMainWin> taken = held.take();
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken->conversationBox(), nullptr);
    EXPECT_FALSE(taken->buildNextPart());
}

// While the server checks the password, the window built ahead holds the
// rows of the account the login is expected for, made and drawn off the
// screen, and nothing else: hidden, unbound, listening to nothing, asking
// the controller nothing. Whatever the login's end, the window shown holds
// only the logged-in account's rows, name and picture, from its first
// frame on; and no row of another account is ever beside them.
enum class AheadEnd { OwnLogin, AnotherAccountsReply, WrongThenRightPassword, ServerGone, TwoQuickReturns,
                      AnotherNameTyped, Logout, ProgramEnd };

class MainWinPrefillTest : public MainWinTest, public testing::WithParamInterface<AheadEnd>
{
protected:
    void TearDown() override
    {
        ahead.reset();
        MainWinTest::TearDown();
    }
    // The ids of the pane's rows, in list order.
    QStringList rowIds() const
    {
        QStringList ids;
        for (CCommonListItem* row : pane()->getMainList()->items())
            ids << row->id();
        return ids;
    }
    CConversationBox* pane() const { return shown ? shown->conversationBox() : ahead->window()->conversationBox(); }
    bool prefilledWith(const QStringList& ids)
    {
        return QTest::qWaitFor([&] { return ahead->isPrefilled() && rowIds() == ids; },
                               velta_test::waitLimitMs(20000));
    }
    bool emptied()
    {
        return QTest::qWaitFor([&] { return !ahead->isBuilding() && rowIds().isEmpty(); },
                               velta_test::waitLimitMs(20000));
    }

    std::unique_ptr<CMainWinAhead> ahead;
    CZUMainWin* shown = nullptr;
};

TEST_P(MainWinPrefillTest, TheWindowShowsOnlyTheLoggedInAccount)
{
    std::unique_ptr<CUIObserverManager> ownBus;
    if (!CUIObserverManager::current())
        ownBus = std::make_unique<CUIObserverManager>();
    CUIObserverManager* bus = CUIObserverManager::current();
    const int listeners = bus->observerCount();
    const std::vector<CSession> alice = {session(L"a1", 0, 2), session(L"a-pinned", 1, 0, true), session(L"a2", 0)};
    const std::vector<CSession> bob = {session(L"b1", 0, 1), session(L"b2", 1)};
    const QStringList aliceRows = {"a-pinned", "a1", "a2"};
    const QStringList bobRows = {"b1", "b2"};

    ahead = std::make_unique<CMainWinAhead>();
    ahead->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ahead->isWarmed(); }, velta_test::waitLimitMs(20000)));
    clearControllerCalls(controls);
    controls.accountFake.expect(L"alice", alice);
    ASSERT_TRUE(prefilledWith(aliceRows));
    const CZUMainWin* built = ahead->window();
    auto* firstRow = qobject_cast<CComplexHeadItem*>(pane()->getMainList()->itemById("a1"));
    ASSERT_NE(firstRow, nullptr);
    EXPECT_EQ(firstRow->text(), QStringLiteral("name-a1"));
    EXPECT_FALSE(built->isBound());
    EXPECT_FALSE(built->isVisible());
    EXPECT_FALSE(built->testAttribute(Qt::WA_WState_Created)) << "no window of the display";
    EXPECT_EQ(bus->observerCount(), listeners) << "nothing delivered to it before the login";
    EXPECT_EQ(mainWinControl(), nullptr);
    EXPECT_EQ(controllerCalls(controls), QStringList()) << "no avatar, count or user asked for";

    std::optional<std::pair<CUser, std::vector<CSession>>> login;
    const auto loggedIn = [&](const wchar_t* id, const std::vector<CSession>& rows) {
        CUser user;
        user.id = id;
        user.name = std::wstring(L"user ") + id;
        login.emplace(user, rows);
    };
    switch (GetParam()) {
    case AheadEnd::OwnLogin:
        loggedIn(L"alice", alice);
        break;
    case AheadEnd::AnotherAccountsReply:
        // Expected alice; the server's reply names bob.
        loggedIn(L"bob", bob);
        break;
    case AheadEnd::WrongThenRightPassword:
        controls.accountFake.expect(L"");
        ASSERT_TRUE(emptied()) << "a failed login takes the rows away";
        controls.accountFake.expect(L"alice", alice);
        ASSERT_TRUE(prefilledWith(aliceRows));
        loggedIn(L"alice", alice);
        break;
    case AheadEnd::ServerGone:
    case AheadEnd::Logout:
        controls.accountFake.expect(L"");
        ASSERT_TRUE(emptied());
        break;
    case AheadEnd::TwoQuickReturns:
        controls.accountFake.expect(L"alice", alice);
        QCoreApplication::processEvents();
        ASSERT_TRUE(prefilledWith(aliceRows));
        loggedIn(L"alice", alice);
        break;
    case AheadEnd::AnotherNameTyped:
        controls.accountFake.expect(L"bob", bob);
        ASSERT_TRUE(prefilledWith(bobRows)) << "bob's rows alone, none of alice's";
        loggedIn(L"bob", bob);
        break;
    case AheadEnd::ProgramEnd:
        break;
    }
    if (!login) {
        // The program ends at the login window: the window goes unbound.
        ahead.reset();
        EXPECT_FALSE(controls.accountFake.expectedChanged) << "the ahead build no longer listens";
        EXPECT_EQ(controllerCalls(controls), QStringList());
        EXPECT_EQ(bus->observerCount(), listeners);
        return;
    }

    // Every frame of the shown window holds the logged-in account's rows alone.
    const auto& [user, rows] = *login;
    QSet<QString> allowed;
    QStringList expectedRows;
    for (const CSession& row : rows)
        allowed.insert(QString::fromStdWString(row.id));
    expectedRows = user.id == L"alice" ? aliceRows : bobRows;
    controls.accountFake.currentUser = user;
    controls.chatFake.sessions = rows;
    window = ahead->take();
    ASSERT_NE(window, nullptr);
    shown = window.get();
    window->bindAccount();
    const QStringList boundRows = rowIds();
    EXPECT_TRUE(allowed.contains(QSet<QString>(boundRows.begin(), boundRows.end()))) << boundRows.join(',').toStdString();
    QStringList strangers;
    EventSpy paints([&](QObject* target, QEvent* event) {
        if (event->type() != QEvent::Paint || target != pane()->getMainList()->viewport())
            return;
        for (const QString& id : rowIds()) {
            if (!allowed.contains(id))
                strangers << id;
        }
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowIds() == expectedRows; }, velta_test::waitLimitMs(20000)))
        << rowIds().join(',').toStdString();
    EXPECT_EQ(strangers, QStringList());
    EXPECT_EQ(window->headButton()->toolTip(), QString::fromStdWString(user.name));
    for (const CSession& row : rows) {
        auto* item = qobject_cast<CComplexHeadItem*>(pane()->getMainList()->itemById(QString::fromStdWString(row.id)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromStdWString(row.name));
    }
    EXPECT_FALSE(controls.accountFake.expectedChanged) << "taken: the ahead build no longer listens";
}

INSTANTIATE_TEST_SUITE_P(, MainWinPrefillTest,
    testing::Values(AheadEnd::OwnLogin, AheadEnd::AnotherAccountsReply, AheadEnd::WrongThenRightPassword,
        AheadEnd::ServerGone, AheadEnd::TwoQuickReturns, AheadEnd::AnotherNameTyped, AheadEnd::Logout,
        AheadEnd::ProgramEnd),
    [](const testing::TestParamInfo<AheadEnd>& info) {
        switch (info.param) {
        case AheadEnd::OwnLogin: return "OwnLogin";
        case AheadEnd::AnotherAccountsReply: return "AnotherAccountsReply";
        case AheadEnd::WrongThenRightPassword: return "AWrongPasswordThenTheRightOne";
        case AheadEnd::ServerGone: return "TheServerGoneDuringTheCheck";
        case AheadEnd::TwoQuickReturns: return "TwoQuickReturns";
        case AheadEnd::AnotherNameTyped: return "AReturnWithAnotherNameTyped";
        case AheadEnd::Logout: return "ALogout";
        case AheadEnd::ProgramEnd: return "TheProgramsEnd";
        }
        return "Unknown";
    });

// The conversations' pop-ups (the mention picker) find the main window
// through the host their manager has, which is the main window.
TEST_F(MainWinTest, TheConversationsHostNamesTheMainWindow)
{
    CZUMainWin& win = open();
    ASSERT_EQ(manager->host(), static_cast<IMsgShowWinHost*>(&win));
    EXPECT_EQ(manager->host()->mainWindow(), &win);
    EXPECT_EQ(static_cast<IMainWinControl&>(win).mainWindow(), &win);
}

TEST_F(MainWinTest, ModuleConfigOrdersShowsAndNamesTheNavigation)
{
    ModuleConfigInfo info = environment().moduleConfig().get();
    info.homeViewTab.clear();
    auto item = [](const wchar_t* key, const wchar_t* text, bool visible) {
        CModuleItem i;
        i.key = key;
        i.text = text;
        i.visible = visible;
        return i;
    };
    info.homeViewTab.append(item(L"AppCenter", L"应用中心", true));
    info.homeViewTab.append(item(L"Unknown", L"x", true));
    info.homeViewTab.append(item(L"addressbook", L"", true));
    info.homeViewTab.append(item(L"CorpCircle", L"圈子", false));
    environment().moduleConfig().set(info);

    CZUMainWin& win = open();
    QAbstractButton* app = win.menuButtonByKey(QStringLiteral("AppCenter"));
    QAbstractButton* book = win.menuButtonByKey(QStringLiteral("AddressBook"));
    EXPECT_EQ(win.menuButtonIndex(app), 0);
    EXPECT_EQ(win.menuButtonIndex(book), 2); // the unknown key still counts
    EXPECT_EQ(app->toolTip(), QStringLiteral("应用中心"));
    EXPECT_EQ(book->toolTip(), QStringLiteral("通讯录")); // empty text keeps the built-in tip
    EXPECT_FALSE(win.menuButtonByKey(QStringLiteral("CorpCircle"))->isVisibleTo(&win));
    // Without "Recent" in the list the button is hidden, the page still shows.
    EXPECT_FALSE(win.menuButtonByKey(QStringLiteral("Recent"))->isVisibleTo(&win));
    EXPECT_TRUE(win.conversationBox()->isVisibleTo(&win));
    EXPECT_EQ(win.menuButtonByKey(QStringLiteral("Other")), nullptr);
}

// The circle's button shows only when the circle has a web address.
struct CircleCase
{
    const char* url;
    bool shown;
};

class MainWinCircleTest : public MainWinTest, public ::testing::WithParamInterface<CircleCase>
{
};

TEST_P(MainWinCircleTest, CircleButtonNeedsAWebAddress)
{
    ModuleConfigInfo info = environment().moduleConfig().get();
    info.homeViewTab.clear();
    CModuleItem circle;
    circle.key = L"CorpCircle";
    circle.text = L"圈子";
    circle.visible = true;
    info.homeViewTab.append(circle);
    environment().moduleConfig().set(info);
    controls.extrasFake.answers["circleUrl"] = QString::fromUtf8(GetParam().url);
    CZUMainWin& win = open();
    EXPECT_EQ(win.menuButtonByKey(QStringLiteral("CorpCircle"))->isVisibleTo(&win), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Addresses, MainWinCircleTest,
                         ::testing::Values(CircleCase{"https://apps.example.com/circle/#auth?ticket=t", true},
                                           CircleCase{"pc-app/v1.0/prod/circle/#auth?ticket=t", false},
                                           CircleCase{"", false}));

TEST_F(MainWinTest, NotificationsSetBadgesSoundsAndLogOutOnLostLogin)
{
    controls.chatFake.sessions = {session(L"muted", 0, 1, false, false), session(L"u1", 0)};
    CZUMainWin& win = open();

    controls.chatFake.answers["unreadTotal"] = 5;
    CSession added = session(L"u1", 0, 5);
    post(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, &added, L"u1");
    EXPECT_EQ(win.conversationBadge()->label()->text(), QStringLiteral("5"));
    controls.chatFake.answers["unreadTotal"] = 0;
    post(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, &added, L"u1");
    EXPECT_FALSE(win.conversationBadge()->isVisibleTo(&win));

    // Sound: notifications on x incoming x reminder setting x nudge.
    struct Case
    {
        const wchar_t* conversation;
        int des;
        bool reminder;
        bool nudge;
        const char* expected;
    };
    const Case cases[] = {
        {L"u1", 1, true, false, "msg"},      {L"u1", 1, true, true, "shake"},
        {L"u1", 0, true, false, nullptr},    {L"muted", 1, true, false, nullptr},
        {L"u1", 1, false, false, nullptr},   {L"unknown", 1, true, false, "msg"},
    };
    for (const Case& c : cases) {
        environment().userConfig().update([&](CUserSettings& s) { s.soundReminder = c.reminder; });
        sounds.clear();
        CMessage message;
        message.sourceId = c.conversation;
        message.targetId = c.conversation;
        message.des = static_cast<std::uint8_t>(c.des);
        message.setAttachment(c.nudge ? static_cast<CMsgAttachBase*>(new CMsgShake) : new CMsgAttachBase);
        win.notify(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, L"", L"", &message);
        QCoreApplication::sendPostedEvents();
        SCOPED_TRACE(QString::fromStdWString(c.conversation).toStdString());
        if (c.expected) {
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0], c.expected);
        } else {
            EXPECT_TRUE(sounds.empty());
        }
    }

    CCircleMessage circle;
    circle.update = 1;
    win.notify(UiNotifyModule::CircleCounters, UiNotifyResult::Succeeded, L"", L"", &circle);
    EXPECT_FALSE(win.circleBadge()->isVisibleTo(&win));
    EXPECT_TRUE(win.circleRedDot()->isVisibleTo(&win));
    win.notify(UiNotifyModule::AppUnread, UiNotifyResult::Succeeded, L"7", L"", nullptr);
    EXPECT_EQ(win.appBadge()->label()->text(), QStringLiteral("7"));

    // The server's notices open a box and return at once: the window goes on
    // taking its notifications while the box is open. A notice without a
    // text opens none.
    for (int module : {UiNotifyModule::Tip, UiNotifyModule::StoreNotice}) {
        win.notify(module, UiNotifyResult::Failed, L"提示", L"", nullptr);
        EXPECT_TRUE(shownBoxes().empty());
        win.notify(module, UiNotifyResult::Failed, L"提示", L"数据库已损坏", nullptr);
        // Told again while its box is open (several answers saying the
        // same): still one box.
        win.notify(module, UiNotifyResult::Failed, L"提示", L"数据库已损坏", nullptr);
        const std::vector<CMessageBox*> boxes = shownBoxes();
        ASSERT_EQ(boxes.size(), 1u) << module;
        EXPECT_EQ(boxes[0]->textLabel()->text(), QStringLiteral("数据库已损坏"));
        boxes[0]->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownBoxes().empty(); }));
    }
    EXPECT_TRUE(messages.empty());

    // A notice that comes while another window of the program is in use (a
    // group's card asked the server) belongs to that window: the desktop
    // keeps it in front of it. A box given no window belongs to the one in
    // use too.
    {
        CFrame other;
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_EQ(QApplication::activeWindow(), &other);
        win.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"查询群聊", L"你不在这个群聊中", nullptr);
        CMessageBox* loose = CMessageBox::showNotice(QStringLiteral("提示"), QStringLiteral("无主"), nullptr);
        const std::vector<CMessageBox*> boxes = shownBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        for (CMessageBox* box : boxes) {
            EXPECT_EQ(box->parentWidget(), &other) << box->textLabel()->text().toStdString();
            ASSERT_TRUE(box->windowHandle());
            EXPECT_EQ(box->windowHandle()->transientParent(), other.windowHandle());
        }
        // A notice that comes while a box is in use belongs to that box's
        // window, and outlives the box.
        QApplication::setActiveWindow(loose);
        win.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"提示", L"第二条", nullptr);
        CMessageBox* second = nullptr;
        for (CMessageBox* box : shownBoxes()) {
            if (box->textLabel()->text() == QStringLiteral("第二条"))
                second = box;
        }
        ASSERT_TRUE(second);
        EXPECT_EQ(second->parentWidget(), &other);
        QPointer<CMessageBox> kept = second;
        loose->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(kept && kept->isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownBoxes().empty(); }));

    // A lost login: one box however often it comes, the badge still follows
    // while the box is open, and closing the box goes back to the login.
    win.notify(UiNotifyModule::LoginLost, UiNotifyResult::Failed, L"下线通知", L"账号在别处登录", nullptr);
    win.notify(UiNotifyModule::LoginLost, UiNotifyResult::Failed, L"下线通知", L"账号在别处登录", nullptr);
    const std::vector<CMessageBox*> boxes = shownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->textLabel()->text(), QStringLiteral("账号在别处登录"));
    controls.chatFake.answers["unreadTotal"] = 2;
    post(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, &added, L"u1");
    EXPECT_EQ(win.conversationBadge()->label()->text(), QStringLiteral("2"));
    EXPECT_EQ(controls.accountFake.count("logout"), 0);
    EXPECT_TRUE(launches.empty());
    boxes[0]->okButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls.accountFake.count("logout") == 1; }));
    EXPECT_EQ(controls.accountFake.count("logout"), 1);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_TRUE(launches[0].endsWith(QStringLiteral(" logout")));
    EXPECT_TRUE(win.isQuitting());
}

// Counts the paint events a widget receives.
struct PaintCount : QObject
{
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

// The unread counts sit over the navigation buttons and change while the
// program is otherwise idle (the applications' counts every minute or two):
// a new count repaints the button under it. Nothing drawn there may go
// through Qt's pixmap cache, which, once filled, wakes the program every 10
// to 30 s until it has trimmed itself empty again.
TEST_F(MainWinTest, CountsOverTheNavigationRepaintWithoutFillingThePixmapCache)
{
    CZUMainWin& win = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    QWidget* bar = win.appBadge()->parentWidget();
    ASSERT_TRUE(bar && bar->isVisible());
    QAbstractButton* apps = win.menuButtonByKey(QStringLiteral("AppCenter"));
    ASSERT_TRUE(apps && apps->isVisible());
    PaintCount appsPainted(apps);
    const auto showCount = [&win, bar, &appsPainted](const wchar_t* count) {
        win.notify(UiNotifyModule::AppUnread, UiNotifyResult::Succeeded, count, L"", nullptr);
        // Drawn now: the buttons of the bar and the counts over them.
        const int before = appsPainted.count;
        bar->repaint();
        EXPECT_GT(appsPainted.count, before) << "the applications' button was not drawn";
    };
    const wchar_t* const counts[] = {L"3", L"12", L"150", L"0"};
    // Each count shown once first, as the running program has long done: the
    // style sheets' rules for each state are made then, with their pictures.
    for (const wchar_t* count : counts)
        showCount(count);
    for (const wchar_t* count : counts) {
        QPixmapCache::clear();
        showCount(count);
        EXPECT_EQ(QPixmapCache::totalUsed(), 0) << QString::fromWCharArray(count).toStdString();
    }
}

// The first show makes what the first frame shows (the conversation list,
// the avatar, the badge); the tray icon and its menu come in the turn after
// that frame, and a login lost meanwhile reaches the icon all the same.
TEST_F(MainWinTest, TheTrayFollowsTheFirstFrameWithTheConnectionsLatestChange)
{
    controls.chatFake.sessions = {session(L"u1", 0, 2)};
    controls.chatFake.answers["unreadTotal"] = 2;
    CZUMainWin& win = open(false);
    EXPECT_EQ(win.trayMenu(), nullptr) << "made before the first frame";
    EXPECT_EQ(win.systemTrayIcon(), nullptr);
    EXPECT_NE(win.conversationBox()->getMainList()->itemById("u1"), nullptr);
    win.notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"", L"", nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&win] { return win.trayMenu() != nullptr; }, velta_test::waitLimitMs(20000)));
    ASSERT_NE(win.systemTrayIcon(), nullptr);
    EXPECT_EQ(win.systemTrayIcon()->state(), CSystemTrayIcon::State::Offline);
    EXPECT_EQ(win.trayMenu()->actions().size(), 3);

    // Hidden before any frame (the main window banned): the tray comes all the same.
    window.reset();
    window = std::make_unique<CZUMainWin>();
    window->show();
    window->hide();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->trayMenu() != nullptr; }, velta_test::waitLimitMs(20000)));
}

// The login window goes in the turn after the main window's first frame, or
// after the main window went away without one; not before.
TEST_F(MainWinTest, TheLoginWindowIsDeletedAfterTheMainWindowsFirstFrame)
{
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "hidden first");
        auto login = std::make_unique<CFrame>();
        login->resize(300, 200);
        login->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login.get()));
        login->hide();
        CFrame main;
        main.resize(400, 400);
        const QPointer<QWidget> left = deleteAfterFirstFrame(std::move(login), &main);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(left.isNull()) << "deleted before the main window was shown";
        main.show();
        if (!drawn)
            main.hide();
        EXPECT_TRUE(QTest::qWaitFor([&left] { return left.isNull(); }, velta_test::waitLimitMs(20000)));
    }
}

// The pages out of sight (address book, work assistant, applications) are
// made after the first frame, or at once when one is asked for first; what
// was notified before they existed reaches them then: the application list
// with its payload, a friend request's red dot.
TEST_F(MainWinTest, HiddenPagesFollowTheFirstFrameWithWhatCameBefore)
{
    const std::pair<const char*, std::function<void(CZUMainWin&)>> ways[] = {
        {"after the first frame",
            [](CZUMainWin& win) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&win] { return win.applicationWin() != nullptr; }, velta_test::waitLimitMs(20000)));
            }},
        {"asked for first", [](CZUMainWin& win) { win.setCurrentPage(PageAppCenter); }},
    };
    for (const auto& [way, makePages] : ways) {
        SCOPED_TRACE(way);
        environment().userConfig().update([](CUserSettings& s) { s.existNewFriend = false; });
        CZUMainWin& win = open(false);
        EXPECT_EQ(win.applicationWin(), nullptr) << "made before the first frame";
        EXPECT_EQ(win.findChild<CAddressBox*>(), nullptr) << "made before the first frame";

        {
            CDataList apps;
            CApp app;
            app.id = L"a1";
            app.name = L"OA";
            app.appType = L"办公";
            app.url = L"https://oa.example/";
            apps.add(&app);
            win.notify(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, L"", L"", &apps);
        }
        environment().userConfig().update([](CUserSettings& s) { s.existNewFriend = true; });
        win.notify(UiNotifyModule::FriendRequest, UiNotifyResult::Succeeded, L"", L"", nullptr);

        makePages(win);
        ASSERT_NE(win.applicationWin(), nullptr);
        QStringList apps;
        CCommonTree* tree = win.applicationWin()->appTree();
        tree->beginItems();
        CCommonListItem* row = nullptr;
        while (tree->nextItem(row)) {
            if (!tree->isGroupItem(row))
                apps << row->text();
        }
        EXPECT_EQ(apps, QStringList{QStringLiteral("OA")});
        auto* book = win.findChild<CAddressBox*>();
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(win.pageWidget(PageAddressBook), book);
        auto* newFriends = qobject_cast<CSimpleHeadItem*>(book->entryItem(QStringLiteral("NewFriend")));
        ASSERT_NE(newFriends, nullptr);
        EXPECT_FALSE(newFriends->redDot()->isHidden()) << "the friend request that came first";
        window.reset();
    }
}

TEST_F(MainWinTest, ConversationRoadOpensUnknownIdsAndEmbedsTheWindow)
{
    CZUMainWin& win = open();
    win.setCurrentPage(PageAddressBook);
    win.openSession(QStringLiteral("g9"), 1, false);
    EXPECT_EQ(controls.chatFake.count("openSession"), 1);
    EXPECT_EQ(win.currentPage(), PageRecent);
    EXPECT_TRUE(rowIds().contains(QStringLiteral("g9")));
    ASSERT_TRUE(wins.count(QStringLiteral("g9")));
    EXPECT_TRUE(wins[QStringLiteral("g9")]->isVisibleTo(&win));
    EXPECT_EQ(win.conversationBox()->getMainList()->currentItem()->id(), QStringLiteral("g9"));

    // Empty ids do nothing.
    win.openSession(QString(), 0, false);
    EXPECT_EQ(controls.chatFake.count("openSession"), 1);
    // The first unread conversation with notifications on.
    controls.chatFake.sessions = {session(L"muted", 0, 3, false, false), session(L"u2", 0, 1)};
    EXPECT_EQ(win.openFirstUnreadSession(), QStringLiteral("u2"));
    controls.chatFake.sessions = {session(L"muted", 0, 3, false, false)};
    EXPECT_EQ(win.openFirstUnreadSession(), QString());
}

// With split chats on, the tray's click opens the first unread conversation
// in a window of its own in the middle of the desktop, also when that
// conversation was shown in the main window before. Before, such a window
// went to where the pointer was, the tray icon's corner, partly off the
// work area. A window the user had already split keeps its place.
TEST_F(MainWinTest, FirstUnreadOpensSplitInTheMiddleOfTheDesktop)
{
    environment().userConfig().update([](CUserSettings& s) { s.splitScreen = true; });
    CZUMainWin& win = open();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(area.bottomLeft() + QPoint(10, -10)); // on the tray
    const auto middle = [&](const QWidget* chat) {
        const QPoint expected(
            area.left() + (area.width() - chat->width()) / 2, area.top() + (area.height() - chat->height()) / 2);
        return (chat->pos() - expected).manhattanLength() <= 2 * 24; // a cascade step or two
    };
    for (const wchar_t* id : {L"new", L"seen"}) {
        SCOPED_TRACE(QString::fromWCharArray(id).toStdString());
        if (QString::fromWCharArray(id) == QLatin1String("seen")) {
            win.openSession(QStringLiteral("seen"), 0, false); // shown in the main window first
            ASSERT_TRUE(wins.count(QStringLiteral("seen")));
            ASSERT_FALSE(wins[QStringLiteral("seen")]->isSplit());
        }
        controls.chatFake.sessions = {session(id, 0, 1)};
        EXPECT_EQ(win.openFirstUnreadSession(), QString::fromWCharArray(id));
        CMsgShowWin* chat = manager->findWin(QString::fromWCharArray(id));
        ASSERT_NE(chat, nullptr);
        EXPECT_TRUE(chat->isSplit());
        EXPECT_TRUE(middle(chat)) << chat->pos().x() << "," << chat->pos().y() << " size " << chat->width() << "x"
                                  << chat->height() << " in " << area.width() << "x" << area.height();
    }
    // Moved by the user, then opened from the tray again: it stays.
    CMsgShowWin* seen = manager->findWin(QStringLiteral("seen"));
    seen->move(area.topLeft() + QPoint(5, 5));
    controls.chatFake.sessions = {session(L"seen", 0, 1)};
    win.openFirstUnreadSession();
    EXPECT_EQ(seen->pos(), area.topLeft() + QPoint(5, 5));
}

// A run of notifications the bus delivers in one go (a burst of texts) is
// settled once the run has been delivered: one ring (a nudge's, when one
// came), the unread total read once for the badge, each conversation's row
// placed once, in the order of its latest change.
TEST_F(MainWinTest, ARunOfNotificationsRingsAndCountsOnce)
{
    controls.chatFake.sessions = {session(L"a", 0), session(L"b", 0), session(L"c", 0)};
    CZUMainWin& win = open();
    controls.chatFake.clear();
    controls.chatFake.answers["unreadTotal"] = 7;
    sounds.clear();
    for (int i = 0; i < 50; ++i) {
        for (const wchar_t* id : {L"b", L"a"}) {
            CSession changed = session(id, 0, i + 1);
            // Stored before it is told, as the receiving thread does.
            for (CSession& stored : controls.chatFake.sessions) {
                if (stored.id == id)
                    stored.unread = changed.unread;
            }
            win.notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, id, L"", &changed);
            win.conversationBox()->notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, id, L"", &changed);
            CMessage message;
            message.sourceId = id;
            message.targetId = id;
            message.des = 1;
            message.setAttachment(i == 20 && id == std::wstring(L"a") ? static_cast<CMsgAttachBase*>(new CMsgShake)
                                                                      : new CMsgAttachBase);
            win.notify(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, L"", L"", &message);
            win.conversationBox()->notify(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, L"", L"",
                                          &message);
        }
    }
    EXPECT_TRUE(sounds.empty()) << "nothing rings within the run";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sounds, (std::vector<std::string>{"shake"}));
    EXPECT_EQ(controls.chatFake.count("unreadTotal"), 1);
    // The rows are filled when they are placed: before the nudge (whose row
    // must be in place to shake) and after the run, each conversation's
    // count read once each time; the ring looks its conversation up for the
    // first text and for the nudge. Not once for each of the 100 texts.
    EXPECT_LE(controls.chatFake.count("getSession"), 2 * 2 + 2);
    EXPECT_EQ(win.conversationBadge()->label()->text(), QStringLiteral("7"));
    EXPECT_EQ(rowIds(), (QStringList{"a", "b", "c"}));
    auto* row = qobject_cast<CComplexHeadItem*>(win.conversationBox()->getMainList()->itemById("b"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unreadCount(), 50);
}

// A group opened as its first message arrives: the receiving thread stores
// the message's count and posts it, the person's read mark is stored and
// posted on the window's thread in between, and the bus delivers the count
// after the read mark. The row shows what the recent list holds, whatever
// order the two come in.
TEST_F(MainWinTest, AConversationsRowShowsTheStoredCountWhateverOrderTheNewsComesIn)
{
    struct Case {
        const char* what;
        int stored;               // the recent list's count once both are stored
        std::vector<int> posted;  // the counts the notifications carry, in delivery order
        int shown;
    };
    const Case cases[] = {
        {"read mark delivered before the message's count", 0, {0, 1}, 0},
        {"read mark delivered after the message's count", 0, {1, 0}, 0},
        {"a message after the read", 1, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls.chatFake.sessions = {session(L"a", 0), session(L"g", 1)};
        window.reset();
        open();
        controls.chatFake.sessions[1].unread = c.stored;
        for (size_t i = 0; i < c.posted.size(); ++i) {
            CSession told = session(L"g", 1, c.posted[i]);
            post(c.posted[i] > 0 ? UiNotifyModule::SessionAdded : UiNotifyModule::SessionsChanged,
                 UiNotifyResult::Succeeded, &told, L"g");
        }
        auto* row = qobject_cast<CComplexHeadItem*>(window->conversationBox()->getMainList()->itemById("g"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->unreadCount(), c.shown);
    }
}

TEST_F(MainWinTest, PinnedRowsStayOnTopAndNotificationsReorder)
{
    controls.chatFake.sessions = {session(L"a", 0), session(L"p1", 0, 0, true), session(L"b", 1),
                                  session(L"p2", 0, 0, true)};
    CZUMainWin& win = open();
    EXPECT_EQ(rowIds(), (QStringList{"p1", "p2", "a", "b"}));

    CSession b = session(L"b", 1, 2);
    post(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, &b);
    EXPECT_EQ(rowIds(), (QStringList{"p1", "p2", "b", "a"}));
    auto* row = qobject_cast<CComplexHeadItem*>(win.conversationBox()->getMainList()->itemById("b"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("belong").toString(), QStringLiteral("group"));

    // Failed or started notifications change nothing.
    CSession a = session(L"a", 0, 1);
    post(UiNotifyModule::SessionAdded, UiNotifyResult::Failed, &a);
    post(UiNotifyModule::SessionAdded, UiNotifyResult::Started, &a);
    EXPECT_EQ(rowIds(), (QStringList{"p1", "p2", "b", "a"}));

    // Pinning through notification 8.
    a.top = 1;
    post(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, &a);
    EXPECT_EQ(rowIds().first(), QStringLiteral("a"));
}

TEST_F(MainWinTest, PeerTextIsEscapedOnTheRows)
{
    CSession s = session(L"u1", 0);
    s.desc = L"<b>bold</b> & <img src=x>";
    controls.chatFake.sessions = {s};
    CZUMainWin& win = open();
    CCommonListItem* row = win.conversationBox()->getMainList()->itemById("u1");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->subText().contains(QStringLiteral("<b>")));
    EXPECT_TRUE(row->subText().contains(QStringLiteral("&lt;b&gt;")));
    win.conversationBox()->getMainList()->setCurrentItemById("u1");
    EXPECT_FALSE(row->subText().contains(QStringLiteral("<img src=x>")));
}

TEST_F(MainWinTest, DraftMovesTheRowUpAndBackAndDeleteShowsTheLogo)
{
    // The window's draft summary is already rich text: the pane shows it as given.
    CConversationBox* box =
        openWithDraftInC(QStringLiteral("<span style=\"color:#ffdd2b2b\">[草稿]</span>unsent words"));
    ASSERT_NE(box, nullptr);
    CCommonList* list = box->getMainList();
    list->setCurrentItemById("a");
    EXPECT_EQ(list->itemById("c")->subText(), wins["c"]->draft);
    EXPECT_EQ(box->pendingDraftRow(), list->itemById("c"));
    box->onItemClicked(list->itemById("a"));
    EXPECT_EQ(rowIds(), (QStringList{"c", "a", "b"}));

    // Left again without a draft: back to the old place on the next click.
    box->onItemClicked(list->itemById("c"));
    wins["c"]->draft.clear();
    list->setCurrentItemById("b");
    box->onItemClicked(list->itemById("b"));
    EXPECT_EQ(rowIds(), (QStringList{"a", "b", "c"}));

    // Deleting the current row: logo shown, nothing selected, removed.
    box->deleteSession(list->currentItem());
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_TRUE(box->detailArea()->widgetById("logo")->isVisibleTo(box));
    EXPECT_EQ(controls.chatFake.count("removeSession"), 1);
    EXPECT_EQ(rowIds(), (QStringList{"a", "c"}));
}

// A right click on another row opens that row's menu only: the open
// conversation stays the chosen row, keeps its draft to itself, and deleting
// the other row from the menu leaves it open.
TEST_F(MainWinTest, RightClickingAnotherRowLeavesTheOpenConversationChosen)
{
    CConversationBox* box = openWithDraftInC(QStringLiteral("unsent words"));
    ASSERT_NE(box, nullptr);
    CCommonList* list = box->getMainList();
    const QString shownLine = list->itemById("c")->subText();

    CCommonListItem* other = list->itemById("a");
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier,
        list->visualItemRect(other->listItem()).center());
    EXPECT_EQ(list->currentItem(), list->itemById("c"));
    EXPECT_EQ(list->itemById("c")->subText(), shownLine) << "no draft line for the conversation still open";

    box->deleteSession(other);
    EXPECT_EQ(list->currentItem(), list->itemById("c"));
    EXPECT_TRUE(wins["c"]->isVisibleTo(window.get()));
    EXPECT_FALSE(box->detailArea()->widgetById("logo")->isVisibleTo(box));
    EXPECT_EQ(rowIds(), (QStringList{"b", "c"}));
}

// A conversation left with a draft keeps it as its second line whatever is
// told about it afterwards (the read mark, the group's members, the page of
// history that brings its last message again); a newer message shows
// instead. Chosen again and left without a draft, the row shows its
// conversation again.
TEST_F(MainWinTest, ARowLeftWithADraftKeepsItThroughLaterUpdates)
{
    struct Update
    {
        const char* what;
        const wchar_t* id;
        int module;
        qint64 time;
        const wchar_t* desc;
        bool draftStays;
    };
    const qint64 shown = 1700000000000;
    const Update updates[] = {
        {"read mark", L"g1", UiNotifyModule::SessionsChanged, shown, L"hello", true},
        {"members, no time", L"g2", UiNotifyModule::SessionsChanged, 0, L"hello", true},
        {"history page", L"g3", UiNotifyModule::SessionAdded, shown, L"hello", true},
        {"older message", L"g4", UiNotifyModule::SessionAdded, shown - 1, L"older", true},
        {"newer message", L"g5", UiNotifyModule::SessionAdded, shown + 1, L"newer", false},
    };
    controls.chatFake.sessions = {session(L"a", 0)};
    for (const Update& update : updates) {
        controls.chatFake.sessions.push_back(session(update.id, 1));
        controls.chatFake.sessions.back().time = shown;
    }
    CZUMainWin& win = open();
    CConversationBox* box = win.conversationBox();
    CCommonList* list = box->getMainList();
    const QString draft = QStringLiteral("<span style=\"color:#ffdd2b2b\">[草稿]</span>unsent words");
    for (const Update& update : updates) {
        SCOPED_TRACE(update.what);
        const QString id = QString::fromStdWString(update.id);
        box->onItemClicked(list->itemById(id));
        list->setCurrentItemById(id);
        ASSERT_TRUE(wins.count(id));
        wins[id]->draft = draft;
        list->setCurrentItemById("a");
        box->onItemClicked(list->itemById("a"));
        ASSERT_EQ(list->itemById(id)->subText().toStdString(), draft.toStdString());

        CSession later = session(update.id, 1);
        later.time = update.time;
        later.desc = update.desc;
        post(update.module, UiNotifyResult::Succeeded, &later);
        const QString expected = update.draftStays ? draft : QString::fromStdWString(update.desc);
        EXPECT_EQ(list->itemById(id)->subText().toStdString(), expected.toStdString());
    }

    // The draft sent: chosen and left without one, the row follows its
    // conversation again.
    list->setCurrentItemById("g1");
    wins["g1"]->draft.clear();
    list->setCurrentItemById("a");
    CSession g1 = session(L"g1", 1);
    g1.time = shown;
    g1.desc = L"sent";
    post(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, &g1);
    EXPECT_EQ(list->itemById("g1")->subText().toStdString(), "sent");
}

// A conversation chosen while the window is maximised or full screen leaves
// it so: the title bar's restore then brings it back to its normal size at
// the first click.
TEST_F(MainWinTest, AConversationChosenInAMaximisedWindowKeepsItsState)
{
    const struct
    {
        const char* what;
        Qt::WindowState state;
    } cases[] = {{"maximised", Qt::WindowMaximized}, {"full screen", Qt::WindowFullScreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controls.chatFake.sessions = {session(L"a", 0), session(L"b", 0)};
        wins.clear();
        window.reset();
        CZUMainWin& win = open();
        win.setWindowState(c.state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return win.windowState() & c.state; }, velta_test::waitLimitMs(5000)));
        CConversationBox* box = win.conversationBox();
        box->getMainList()->setCurrentItemById("b");
        box->onItemClicked(box->getMainList()->itemById("b"));
        ASSERT_TRUE(wins.count("b"));
        EXPECT_TRUE(win.windowState() & c.state);
        win.showMaxRestore();
        EXPECT_FALSE(win.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }
}

// A group conversation that leaves the recent list while its window is on
// screen keeps its row until the window goes, or until the user's own quit
// or disband is answered (that answer carries the group record); news that
// the group went without one (another person's doing) leaves the window in
// view, and a conversation back in the recent list stays.
TEST_F(MainWinTest, AConversationGoneUnderItsOpenWindowLeavesWhenTheWindowGoes)
{
    struct Case
    {
        const char* what;
        std::function<void(CConversationBox*)> then;
        bool rowGoes;
    };
    CGroup answered; // the empty record of a removal
    const auto told = [this](int module, CGroup* record) {
        return [this, module, record](CConversationBox*) {
            post(module, UiNotifyResult::Succeeded, record, L"g");
        };
    };
    const auto chooseOther = [](CConversationBox* box) {
        box->getMainList()->setCurrentItemById("a");
        box->onItemClicked(box->getMainList()->itemById("a"));
    };
    const std::vector<Case> cases = {
        {"another conversation chosen", chooseOther, true},
        {"own quit answered", told(UiNotifyModule::GroupQuit, &answered), true},
        {"own disband answered", told(UiNotifyModule::GroupRemoved, &answered), true},
        {"disbanded by another", told(UiNotifyModule::GroupRemoved, nullptr), false},
        {"back in the recent list, then another chosen",
            [&](CConversationBox* box) {
                CSession back = session(L"g", 1);
                post(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, &back);
                chooseOther(box);
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConversationBox* box = openWithGroupChosen();
        ASSERT_TRUE(wins.count("g"));
        ASSERT_TRUE(wins["g"]->isVisible());

        // What came unread before it left (the catch-up's count).
        CSession unread = session(L"g", 1, 2);
        controls.chatFake.sessions = {session(L"a", 0), unread};
        post(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, &unread, L"g");
        controls.chatFake.sessions = {session(L"a", 0)};
        ASSERT_EQ(static_cast<CComplexHeadItem*>(box->getMainList()->itemById("g"))->unreadCount(), 2);
        post(UiNotifyModule::SessionRemoved, UiNotifyResult::Succeeded, nullptr, L"g");
        EXPECT_TRUE(rowIds().contains("g")) << "not from under the person's eyes";
        EXPECT_EQ(static_cast<CComplexHeadItem*>(box->getMainList()->itemById("g"))->unreadCount(), 0)
            << "no longer counted";
        EXPECT_TRUE(wins["g"]->isVisible());
        c.then(box);
        QCoreApplication::processEvents();
        EXPECT_EQ(!rowIds().contains("g"), c.rowGoes) << rowIds().join(',').toStdString();
        EXPECT_TRUE(rowIds().contains("a"));
    }

    // A conversation whose window is not on screen leaves at once.
    controls.chatFake.sessions = {session(L"a", 0), session(L"g", 1)};
    window.reset();
    open();
    post(UiNotifyModule::SessionRemoved, UiNotifyResult::Succeeded, nullptr, L"g");
    EXPECT_EQ(rowIds(), QStringList{"a"});
}

// A group disbanded by another, left on another device or that the user was
// taken out of (news without a record) keeps its conversation, with what it
// holds unread, until the person has seen what became of it: its window on
// screen says so and the row goes with the window; a hidden window says so
// when shown again, and the row goes once it is left; a group that lists
// the user again meanwhile keeps its row.
TEST_F(MainWinTest, AGroupGoneByAnothersHandKeepsItsConversationUntilSeen)
{
    CGroup back;
    back.id = L"g";
    const struct
    {
        const char* what;
        int module;
        bool windowShown;
        bool listedAgain;
        bool rowGoes;
    } cases[] = {
        {"disbanded, window hidden, shown again, another chosen", UiNotifyModule::GroupRemoved, false, false, true},
        {"left elsewhere, window hidden, shown again, another chosen", UiNotifyModule::GroupQuit, false, false, true},
        {"disbanded, window shown, another chosen", UiNotifyModule::GroupRemoved, true, false, true},
        {"taken out, invited back, another chosen", UiNotifyModule::GroupRemoved, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controls.chatFake.clear();
        CConversationBox* box = openWithGroupChosen();
        CCommonList* list = box->getMainList();
        ASSERT_TRUE(wins.count("g"));
        const auto choose = [&](const char* id) {
            list->setCurrentItemById(id);
            box->onItemClicked(list->itemById(id));
            QCoreApplication::processEvents();
        };
        if (!c.windowShown) {
            choose("a");
            ASSERT_FALSE(wins["g"]->isVisible());
        }
        post(c.module, UiNotifyResult::Succeeded, nullptr, L"g");
        if (c.listedAgain)
            post(UiNotifyModule::GroupChanged, UiNotifyResult::Succeeded, &back, L"g");
        EXPECT_TRUE(rowIds().contains("g")) << "not before it was seen";
        if (!c.windowShown) {
            choose("a");
            EXPECT_TRUE(rowIds().contains("g")) << "another chosen before the group's was seen";
            choose("g");
            ASSERT_TRUE(wins["g"]->isVisible());
            EXPECT_TRUE(rowIds().contains("g"));
        }
        choose("a");
        EXPECT_EQ(!rowIds().contains("g"), c.rowGoes) << rowIds().join(',').toStdString();
        EXPECT_EQ(controls.chatFake.count("removeSession"), c.rowGoes ? 1 : 0);
    }

    // A group whose conversation never had a window keeps its row; the
    // window opened for it asks for the group, whose answer tells.
    controls.chatFake.clear();
    controls.chatFake.sessions = {session(L"a", 0), session(L"g", 1, 2)};
    wins.clear();
    window.reset();
    open();
    post(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, nullptr, L"g");
    EXPECT_EQ(rowIds(), (QStringList{"a", "g"}));
    EXPECT_EQ(controls.chatFake.count("removeSession"), 0);
}

// A conversation taken out of the recent list by the core (a group the
// server answers as gone) takes its unread messages out of the badge: the
// badge is the sum of what the rows that stay hold unread.
TEST_F(MainWinTest, AConversationLeavingTheListTakesItsUnreadOutOfTheBadge)
{
    controls.chatFake.sessions = {session(L"a", 0, 1), session(L"g", 1, 2)};
    CZUMainWin& win = open();
    controls.chatFake.answers["unreadTotal"] = 3;
    CSession unread = session(L"g", 1, 2);
    post(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, &unread, L"g");
    EXPECT_EQ(win.conversationBadge()->label()->text(), QStringLiteral("3"));
    controls.chatFake.answers["unreadTotal"] = 1;
    post(UiNotifyModule::SessionRemoved, UiNotifyResult::Succeeded, nullptr, L"g");
    EXPECT_EQ(rowIds(), QStringList{"a"});
    EXPECT_EQ(win.conversationBadge()->label()->text(), QStringLiteral("1"));
    controls.chatFake.answers["unreadTotal"] = 0;
    post(UiNotifyModule::SessionRemoved, UiNotifyResult::Succeeded, nullptr, L"a");
    EXPECT_FALSE(win.conversationBadge()->isVisibleTo(&win));
}

// A row's time is written for the day it is read on: when the day turns,
// the rows read "昨天" where they read today's hour, and the next turn is
// due again before the following midnight.
TEST_F(MainWinTest, RowTimesFollowTheDayTurning)
{
    FixedClock clock(localAt(2026, 12, 16, 22, 0, 0));
    ScopedProcessClock pinned(clock);
    CConversationBox* box = nullptr;
    CComplexHeadItem* row = openWithOneRowAt(localAt(2026, 12, 16, 21, 30, 0), box);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timeText(), QStringLiteral("21:30"));
    box->refreshTimeTexts();
    const int due = box->msUntilTimesRefresh();
    EXPECT_GT(due, 0);
    EXPECT_LE(due, 2 * 3600 * 1000 + 60000) << "due at midnight, two hours on";

    clock.set(localAt(2026, 12, 17, 0, 0, 1));
    box->refreshTimeTexts();
    EXPECT_EQ(row->timeText(), QStringLiteral("昨天"));
    EXPECT_GT(box->msUntilTimesRefresh(), 0);
}

// A laptop closed in the evening and opened in the morning: its timers
// counted no time asleep, so the look at the date is never hours ahead, and
// the first one after waking turns the rows to the new day.
TEST_F(MainWinTest, RowTimesFollowTheDayAfterANightsSuspend)
{
    FixedClock clock(localAt(2026, 12, 16, 18, 0, 0));
    ScopedProcessClock pinned(clock);
    CConversationBox* box = nullptr;
    CComplexHeadItem* row = openWithOneRowAt(localAt(2026, 12, 16, 16, 45, 0), box);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->timeText(), QStringLiteral("16:45"));
    ASSERT_TRUE(box->timesTimer()->isActive());
    EXPECT_LE(box->timesTimer()->interval(), CConversationBox::TimesCheckStepMs) << "never a wait of hours";

    // A look before midnight changes nothing.
    clock.set(localAt(2026, 12, 16, 18, 5, 0));
    const auto tick = [box] { QMetaObject::invokeMethod(const_cast<QTimer*>(box->timesTimer()), "timeout"); };
    tick();
    EXPECT_EQ(row->timeText(), QStringLiteral("16:45"));

    // Asleep until 08:30; the first look after waking.
    clock.set(localAt(2026, 12, 17, 8, 30, 0));
    tick();
    EXPECT_EQ(row->timeText(), QStringLiteral("昨天"));
    EXPECT_TRUE(box->timesTimer()->isActive());
    EXPECT_LE(box->timesTimer()->interval(), CConversationBox::TimesCheckStepMs);
}

// The main menu's red dot (a new version) sits on the menu button's
// top-left corner.
TEST_F(MainWinTest, TheMainMenusRedDotSitsOnTheButtonsCorner)
{
    CZUMainWin& win = open();
    win.setMenuRedDotVisible(true);
    auto* button = win.findChild<QWidget*>(QStringLiteral("mainMenuButton"));
    ASSERT_NE(button, nullptr);
    CRedDot* dot = button->parentWidget()->findChild<CRedDot*>();
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(win.isMenuRedDotVisible());
    EXPECT_EQ(dot->pos(), button->pos());
    QDir pictures(QStringLiteral(VELTA_BINARY_DIR));
    pictures.mkpath(QStringLiteral("gallery"));
    win.grab().save(pictures.filePath(QStringLiteral("gallery/shell_main_menu_red_dot.png")));
}

// The animations of every widget of the program that run now although
// their widget is not on screen: a spinner left animating in a hidden pane
// or panel wakes the program many times a second for nothing.
std::string animationsRunningOutOfSight()
{
    QStringList found;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->movie() && label->movie()->state() == QMovie::Running && !label->isVisible())
            found << QStringLiteral("%1 in %2").arg(label->movie()->fileName(),
                         label->parentWidget() ? label->parentWidget()->objectName() : QString());
    }
    return found.join(QStringLiteral("; ")).toStdString();
}

TEST_F(MainWinTest, NoAnimationRunsOutOfSight)
{
    CZUMainWin& win = open();
    EXPECT_EQ(animationsRunningOutOfSight(), "");
    // Every page of the navigation in turn.
    for (const char* key : {"AddressBook", "AppCenter", "Recent"}) {
        if (QAbstractButton* button = win.menuButtonByKey(QLatin1String(key)); button && button->isVisible())
            button->click();
        EXPECT_EQ(animationsRunningOutOfSight(), "") << key;
    }
    // A search shows the panel's spinner while it runs; closed, nothing runs.
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    win.searchBar()->setText(QStringLiteral("ab"));
    EXPECT_EQ(panel->loadingAnimation()->movie()->state(), QMovie::Running);
    win.searchBar()->setText(QString());
    EXPECT_EQ(animationsRunningOutOfSight(), "");
    // A pane's search spinner, then the pane's list again.
    win.conversationBox()->setSearchState(CBaseContentBox::SearchRunning);
    EXPECT_EQ(win.conversationBox()->loadingAnimation()->movie()->state(), QMovie::Running);
    win.conversationBox()->setSearchState(CBaseContentBox::SearchOff);
    EXPECT_EQ(animationsRunningOutOfSight(), "");
    // Put away to the tray: not one animation runs.
    win.conversationBox()->setSearchState(CBaseContentBox::SearchRunning);
    win.hide();
    EXPECT_EQ(animationsRunningOutOfSight(), "");
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* gif = qobject_cast<CGifControl*>(widget)) {
            EXPECT_NE(gif->movie()->state(), QMovie::Running) << gif->movie()->fileName().toStdString();
        }
    }
    win.show();
    EXPECT_EQ(win.conversationBox()->loadingAnimation()->movie()->state(), QMovie::Running);
}

TEST_F(MainWinTest, SearchGroupsResultsAndDropsStaleReplies)
{
    CZUMainWin& win = open();
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    win.searchBar()->setText(QStringLiteral("   "));
    EXPECT_EQ(controls.contactsFake.count("searchUser"), 0);
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("无搜索结果"));

    win.searchBar()->setText(QStringLiteral("a"));
    win.searchBar()->setText(QStringLiteral("ab"));
    EXPECT_EQ(controls.contactsFake.count("searchUser"), 2);
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("正在搜索..."));

    CSession user = session(L"u1", 0);
    CSession group = session(L"g1", 1);
    CSession system = session(L"s1", 2);
    win.onSearchResult({&user}, QStringLiteral("a")); // stale
    EXPECT_FALSE(panel->resultList()->isVisibleTo(panel));
    win.onSearchResult({&user, &system, &group}, QStringLiteral("ab"));
    CCommonList* list = panel->resultList();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("联系人(1)"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("群聊(1)"));
    EXPECT_EQ(list->currentItem()->id(), QStringLiteral("u1"));

    // Down skips the header; Return opens the group and closes the panel.
    QTest::keyClick(&win, Qt::Key_Down);
    EXPECT_EQ(list->currentItem()->id(), QStringLiteral("g1"));
    QTest::keyClick(&win, Qt::Key_Return);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(win.searchBar()->text().isEmpty());
    EXPECT_EQ(controls.chatFake.lastArgs("openSession").value(0), QStringLiteral("g1"));

    win.searchBar()->setText(QStringLiteral("zz"));
    win.onSearchResult({}, QStringLiteral("zz"));
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("无搜索结果"));
    // Return with no current row is consumed and opens nothing.
    const int opened = controls.chatFake.count("openSession");
    QTest::keyClick(&win, Qt::Key_Return);
    EXPECT_EQ(controls.chatFake.count("openSession"), opened);
    win.searchBar()->setText(QString());
    EXPECT_FALSE(panel->isVisible());

    // Escape typed in the box ends the search and leaves the window where
    // it is; the next Escape puts the window away.
    win.searchBar()->setText(QStringLiteral("ab"));
    win.onSearchResult({&user}, QStringLiteral("ab"));
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(win.searchBar()->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(win.searchBar()->text().isEmpty());
    EXPECT_TRUE(win.isVisible() && !(win.windowState() & Qt::WindowMinimized));
    QTest::keyClick(win.searchBar()->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(win.isVisible() && !(win.windowState() & Qt::WindowMinimized));
}

// Two people of one name look alike in the list (the name is all a row
// shows): each person's tooltip says where they work, from the search reply
// at once and with the position once the store has the person. Names come
// from the server and are never read as markup; a group, or a row reused
// for one, says nothing of a person.
TEST_F(MainWinTest, PeopleOfOneNameAreToldApartByTheirTooltips)
{
    CZUMainWin& win = open();
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    const auto person = [](const wchar_t* id, const wchar_t* name, const wchar_t* where) {
        CSession found = session(id, 0);
        found.name = name;
        found.desc = where;
        return found;
    };
    CSession first = person(L"u1", L"杨洋", L"维尔塔科技\\运营支持部\\客服中心");
    CSession second = person(L"u2", L"杨洋", L"维尔塔科技\\研发中心\\服务端组");
    CSession marked = person(L"u3", L"<b>杨</b>洋", L"");
    win.searchBar()->setText(QStringLiteral("yangyang"));
    win.onSearchResult({&first, &second, &marked}, QStringLiteral("yangyang"));
    CCommonList* list = panel->resultList();
    ASSERT_EQ(list->count(), 4);
    const auto tipOf = [&](int at) {
        const QString tip = list->item(at)->toolTip();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        return shown.toPlainText().toStdString();
    };
    EXPECT_EQ(list->item(1)->text(), list->item(2)->text());
    EXPECT_EQ(tipOf(1), std::string("杨洋\n部门：维尔塔科技\\运营支持部\\客服中心"));
    EXPECT_EQ(tipOf(2), std::string("杨洋\n部门：维尔塔科技\\研发中心\\服务端组"));
    EXPECT_EQ(tipOf(3), std::string("<b>杨</b>洋"));

    // Hovered once the store has the person: path and position from it.
    CUser stored;
    stored.id = L"u2";
    stored.name = L"杨洋";
    auto* post = new CPosition;
    post->pathName = L"维尔塔科技\\研发中心";
    post->departmentName = L"服务端组";
    post->name = L"高级工程师";
    stored.positions.push_back(post);
    controls.contactsFake.users[L"u2"] = stored;
    CCommonListItem* row = list->item(2);
    QHelpEvent hover(QEvent::ToolTip, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(row, &hover);
    EXPECT_EQ(tipOf(2), std::string("杨洋\n部门：维尔塔科技\\研发中心\\服务端组\n职位：高级工程师"));
    EXPECT_EQ(tipOf(1), std::string("杨洋\n部门：维尔塔科技\\运营支持部\\客服中心"));

    // The same rows filled again with a group where a person was.
    CSession group = session(L"g1", 1);
    win.searchBar()->setText(QStringLiteral("yangyan"));
    win.onSearchResult({&first, &group}, QStringLiteral("yangyan"));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->id(), QStringLiteral("g1"));
    EXPECT_TRUE(list->item(3)->toolTip().isEmpty());
    QHelpEvent onGroup(QEvent::ToolTip, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(list->item(3), &onGroup);
    EXPECT_TRUE(list->item(3)->toolTip().isEmpty());

    // A pane's own search lists the same people the same way.
    win.searchBar()->setText(QString());
    CConversationBox* pane = win.conversationBox();
    ASSERT_EQ(win.currentPageWidget(), pane);
    pane->searchBar()->setText(QStringLiteral("yangyang"));
    win.onSearchResult({&first, &second}, QStringLiteral("yangyang"));
    CCommonList* paneList = pane->searchList();
    ASSERT_EQ(paneList->count(), 2);
    list = paneList;
    EXPECT_EQ(tipOf(0), std::string("杨洋\n部门：维尔塔科技\\运营支持部\\客服中心"));
    QHelpEvent onPaneRow(QEvent::ToolTip, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(paneList->item(1), &onPaneRow);
    EXPECT_EQ(tipOf(1), std::string("杨洋\n部门：维尔塔科技\\研发中心\\服务端组\n职位：高级工程师"));
}

// The panel's state text shows whole in every state the panel goes
// through as a person types: the label does not keep a narrow width that
// cut "无搜索结果" to "无搜索".
TEST_F(MainWinTest, SearchStateTextShowsWhole)
{
    CZUMainWin& win = open();
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    QLabel* label = panel->stateLabel();
    auto whole = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QFontMetrics metrics(label->font());
        const QRect needed = metrics.boundingRect(
            QRect(0, 0, label->width(), 10000), int(label->alignment()) | Qt::TextWordWrap, label->text());
        return label->isVisible() && needed.height() <= label->height() && needed.width() <= label->width();
    };
    auto shown = [&] {
        return label->text().toStdString() + " in " + std::to_string(label->width()) + "x"
            + std::to_string(label->height());
    };
    win.searchBar()->setText(QStringLiteral("u"));
    EXPECT_TRUE(whole()) << shown();
    win.searchBar()->setText(QStringLiteral("u0"));
    win.onSearchResult({}, QStringLiteral("u0"));
    EXPECT_EQ(label->text(), QStringLiteral("无搜索结果"));
    EXPECT_TRUE(whole()) << shown();
    win.searchBar()->setText(QStringLiteral("u02"));
    EXPECT_TRUE(whole()) << shown();
    win.onSearchResult({}, QStringLiteral("u02"));
    EXPECT_TRUE(whole()) << shown();
    // A server's long reason wraps over lines, all of them shown.
    panel->showFailure(QStringLiteral("服务器暂时无法处理联系人搜索请求，请稍后再试，或者联系管理员检查服务"));
    EXPECT_TRUE(whole()) << shown();
}

// The server gives at most so many people and never says whether it found
// more: a full list is counted as the first so many, with a note under it
// that skips as the headers do; a shorter one is a plain count. The same
// rows are reused both ways.
TEST_F(MainWinTest, AFullListOfPeopleIsCountedAsTheFirstSoMany)
{
    CZUMainWin& win = open();
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    CCommonList* list = panel->resultList();
    CSession group = session(L"g1", 1);
    const struct
    {
        int people;
        QString header;
        bool note;
    } cases[] = {
        {kUserSearchLimit, QStringLiteral("联系人(前%1位)").arg(kUserSearchLimit), true},
        {kUserSearchLimit - 1, QStringLiteral("联系人(%1)").arg(kUserSearchLimit - 1), false},
        {kUserSearchLimit, QStringLiteral("联系人(前%1位)").arg(kUserSearchLimit), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.people);
        std::vector<CSession> people;
        for (int i = 0; i < c.people; ++i)
            people.push_back(session((L"u" + std::to_wstring(i)).c_str(), 0));
        std::vector<CSession*> found;
        for (CSession& person : people)
            found.push_back(&person);
        found.push_back(&group);
        const QString key = QStringLiteral("王%1").arg(c.people);
        win.searchBar()->setText(key);
        win.onSearchResult(found, key);

        ASSERT_EQ(list->count(), c.people + (c.note ? 4 : 3));
        EXPECT_EQ(list->item(0)->text(), c.header);
        const int after = c.people + 1;
        if (c.note) {
            EXPECT_EQ(list->item(after)->text(), SearchLimitNote::noteText(kUserSearchLimit));
            EXPECT_EQ(list->findListItem(list->item(after))->flags(), Qt::NoItemFlags);
        }
        EXPECT_EQ(list->item(after + (c.note ? 1 : 0))->text(), QStringLiteral("群聊(1)"));
        // Down from the last person goes past the note to the group.
        list->setCurrentItem(list->item(c.people));
        QTest::keyClick(&win, Qt::Key_Down);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->id(), QStringLiteral("g1"));
    }
}

// The next key's results fill the rows of the last ones: each row shows its
// new person with that person's picture (a late picture of the one it showed
// before does not reach it), opens the new person's chat, and the rows left
// hidden while a search runs answer no key.
TEST_F(MainWinTest, NextKeyFillsTheShownRowsAgain)
{
    const QHash<QString, QColor> colours{
        {"u1", Qt::red}, {"g1", Qt::green}, {"u2", Qt::blue}, {"u3", Qt::yellow}};
    auto solid = [](const QColor& colour) {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    CHeadWidgetManagerEx heads([&](const QString& id, int, CPhoto& out) {
        out.image = QVariant::fromValue(solid(colours.value(id, Qt::black)));
    });
    auto centre = [](CCommonListItem* row) {
        auto* head = qobject_cast<CHeadButton*>(row->headWidget());
        return head->icon().pixmap(head->size()).toImage().pixel(head->width() / 2, head->height() / 2);
    };
    CZUMainWin& win = open();
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    CCommonList* list = panel->resultList();

    win.searchBar()->setText(QStringLiteral("a"));
    CSession u1 = session(L"u1", 0);
    CSession g1 = session(L"g1", 1);
    win.onSearchResult({&u1, &g1}, QStringLiteral("a"));
    QApplication::processEvents();
    ASSERT_EQ(list->count(), 4);
    CCommonListItem* firstRow = list->item(1);
    EXPECT_EQ(centre(firstRow), QColor(Qt::red).rgb());

    // While the next key runs, the last rows are hidden and answer no key.
    win.searchBar()->setText(QStringLiteral("ab"));
    EXPECT_EQ(panel->shownCount(), 0);
    QTest::keyClick(&win, Qt::Key_Return);
    EXPECT_EQ(controls.chatFake.count("openSession"), 0);

    CSession u2 = session(L"u2", 0);
    CSession u3 = session(L"u3", 0);
    win.onSearchResult({&u2, &u3}, QStringLiteral("ab"));
    QApplication::processEvents();
    ASSERT_EQ(list->count(), 3);
    ASSERT_EQ(list->item(1), firstRow) << "the row is filled again, not made anew";
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("联系人(2)"));
    EXPECT_EQ(firstRow->id(), QStringLiteral("u2"));
    EXPECT_EQ(firstRow->text(), QStringLiteral("name-u2"));
    EXPECT_EQ(firstRow->property("params").toString(), QStringLiteral("user"));
    EXPECT_EQ(centre(firstRow), QColor(Qt::blue).rgb());
    EXPECT_EQ(list->item(2)->id(), QStringLiteral("u3")) << "a result where a header was";
    EXPECT_EQ(centre(list->item(2)), QColor(Qt::yellow).rgb());
    EXPECT_EQ(list->currentItem(), firstRow);

    // A late picture of the person the row showed before stays off it.
    heads.setHeadImage(QStringLiteral("u1"), solid(Qt::magenta));
    EXPECT_EQ(centre(firstRow), QColor(Qt::blue).rgb());
    heads.setHeadImage(QStringLiteral("u2"), solid(Qt::cyan));
    EXPECT_EQ(centre(firstRow), QColor(Qt::cyan).rgb());

    // A click on the row opens the new person's chat.
    const QRect place = list->visualItemRect(firstRow->listItem());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls.chatFake.count("openSession") == 1; }, 20000));
    EXPECT_EQ(controls.chatFake.lastArgs("openSession").value(0), QStringLiteral("u2"));
    EXPECT_FALSE(panel->isVisible());
}

// A pane's own search bar: the reply fills the pane's list, a reply to an
// older key is dropped, an empty reply says so.
TEST_F(MainWinTest, PaneSearchShowsItsReplyInThePane)
{
    QStringList asked;
    CHeadWidgetManagerEx heads([&asked](const QString& id, int kind, CPhoto&) {
        asked << QStringLiteral("%1/%2").arg(id).arg(kind);
    });
    CZUMainWin& win = open();
    CConversationBox* pane = win.conversationBox();
    ASSERT_EQ(win.currentPageWidget(), pane);
    pane->searchBar()->setText(QStringLiteral("a"));
    pane->searchBar()->setText(QStringLiteral("ab"));
    EXPECT_EQ(controls.contactsFake.count("searchUser"), 2);
    EXPECT_EQ(pane->stateLabel()->text(), QStringLiteral("正在搜索..."));

    CSession user = session(L"u1", 0);
    CSession group = session(L"g1", 1);
    CSession system = session(L"s1", 2);
    win.onSearchResult({&user}, QStringLiteral("a")); // stale
    EXPECT_EQ(pane->searchList()->count(), 0);
    EXPECT_EQ(pane->stateLabel()->text(), QStringLiteral("正在搜索..."));
    win.onSearchResult({&user, &system, &group}, QStringLiteral("ab"));
    ASSERT_EQ(pane->searchList()->count(), 2);
    EXPECT_TRUE(pane->searchList()->isVisibleTo(pane));
    EXPECT_FALSE(win.getSearchResultsPanel()->isVisible());
    EXPECT_EQ(pane->searchList()->item(1)->id(), QStringLiteral("g1"));
    // The rows in view ask for their pictures, each of its own kind.
    QApplication::processEvents();
    EXPECT_TRUE(asked.contains(QStringLiteral("u1/0"))) << asked.join(' ').toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("g1/1"))) << asked.join(' ').toStdString();
    emit pane->searchList()->itemClicked(QStringLiteral("g1"), pane->searchList()->item(1)->property("params"));
    EXPECT_EQ(controls.chatFake.lastArgs("openSession").value(0), QStringLiteral("g1"));

    pane->searchBar()->setText(QStringLiteral("zz"));
    win.onSearchResult({}, QStringLiteral("zz"));
    EXPECT_EQ(pane->searchList()->count(), 0);
    EXPECT_EQ(pane->stateLabel()->text(), QStringLiteral("无搜索结果"));
}

// A pane's search says, as the main search does, that a full list of people
// may be the first of many: the note follows the people, before the groups,
// and Down passes over it.
TEST_F(MainWinTest, APaneSearchSaysAFullListMayHaveMore)
{
    CZUMainWin& win = open();
    CConversationBox* pane = win.conversationBox();
    ASSERT_EQ(win.currentPageWidget(), pane);
    CCommonList* list = pane->searchList();
    CSession group = session(L"g1", 1);
    for (const int people : {kUserSearchLimit, kUserSearchLimit - 1}) {
        SCOPED_TRACE(people);
        std::vector<CSession> found;
        for (int i = 0; i < people; ++i)
            found.push_back(session((L"u" + std::to_wstring(i)).c_str(), 0));
        std::vector<CSession*> reply;
        for (CSession& person : found)
            reply.push_back(&person);
        reply.push_back(&group);
        const QString key = QStringLiteral("王%1").arg(people);
        pane->searchBar()->setText(key);
        win.onSearchResult(reply, key);
        const bool note = people == kUserSearchLimit;
        ASSERT_EQ(list->count(), people + 1 + (note ? 1 : 0));
        EXPECT_EQ(list->item(list->count() - 1)->id(), QStringLiteral("g1"));
        if (!note) {
            EXPECT_EQ(list->item(people - 1)->id(), QStringLiteral("u%1").arg(people - 1));
            continue;
        }
        CCommonListItem* cut = list->item(people);
        EXPECT_EQ(cut->text(), SearchLimitNote::noteText(kUserSearchLimit));
        EXPECT_EQ(list->findListItem(cut)->flags(), Qt::NoItemFlags);
        list->setCurrentItem(list->item(people - 1));
        list->selectNextItem();
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->id(), QStringLiteral("g1"));
        list->scrollToItem(list->findListItem(list->item(list->count() - 1)));
        snapshot(&win, "shell_pane_search_full.png");
    }
}

// A search the server refuses or never answers ends in a failure that says
// why, in the panel or pane that asked; a failure for an older key leaves
// the newer search running, and a long reason is cut.
TEST_F(MainWinTest, AFailedSearchSaysSoWhereItWasAsked)
{
    CZUMainWin& win = open();
    CSearchResultsPanel* panel = win.getSearchResultsPanel();
    const auto fail = [&win](const std::wstring& key, const std::wstring& reason) {
        win.notify(UiNotifyModule::UserSearch, UiNotifyResult::Failed, key, reason, nullptr);
    };
    win.searchBar()->setText(QStringLiteral("a"));
    win.searchBar()->setText(QStringLiteral("ab"));
    fail(L"a", L"busy"); // stale
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("正在搜索..."));
    fail(L"ab", L"缺少或错误的参数：key");
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("搜索失败：缺少或错误的参数：key"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->stateLabel()->isVisibleTo(panel));
    EXPECT_NE(panel->loadingAnimation()->movie()->state(), QMovie::Running);
    EXPECT_EQ(panel->shownCount(), 0);
    fail(L"ab", std::wstring(5000, L'x'));
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("搜索失败：") + QString(40, 'x') + QChar(0x2026));
    // The next key searches again, and its results show.
    win.searchBar()->setText(QStringLiteral("abc"));
    EXPECT_EQ(panel->stateLabel()->text(), QStringLiteral("正在搜索..."));
    CSession user = session(L"u1", 0);
    win.onSearchResult({&user}, QStringLiteral("abc"));
    EXPECT_EQ(panel->shownCount(), 2);
    win.searchBar()->setText(QString());

    CConversationBox* pane = win.conversationBox();
    ASSERT_EQ(win.currentPageWidget(), pane);
    pane->searchBar()->setText(QStringLiteral("zz"));
    ASSERT_EQ(pane->stateLabel()->text(), QStringLiteral("正在搜索..."));
    fail(L"z", L"busy"); // stale
    EXPECT_EQ(pane->stateLabel()->text(), QStringLiteral("正在搜索..."));
    fail(L"zz", std::wstring());
    EXPECT_EQ(pane->stateLabel()->text(), QStringLiteral("搜索失败"));
    EXPECT_NE(pane->loadingAnimation()->movie()->state(), QMovie::Running);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MainWinTest, CloseHidesUntilQuitAndTransfersAskFirst)
{
    CZUMainWin& win = open();
    QTest::keyClick(&win, Qt::Key_Escape);
    EXPECT_FALSE(win.isQuitting());
    EXPECT_FALSE(win.isVisible() && !(win.windowState() & Qt::WindowMinimized));

    controls.filesFake.answers["hasFileTransfers"] = true;
    answerOk = false;
    win.onQuitTrayMenuClicked();
    EXPECT_FALSE(win.isQuitting());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(askedCancel);
    EXPECT_FALSE(win.logout());
    EXPECT_EQ(controls.accountFake.count("logout"), 0);
    EXPECT_TRUE(launches.empty());

    controls.filesFake.answers["hasFileTransfers"] = false;
    messages.clear();
    // Quitting closes every window, hidden ones too.
    struct CountingWindow : QWidget
    {
        int closes = 0;
        void closeEvent(QCloseEvent* event) override
        {
            ++closes;
            QWidget::closeEvent(event);
        }
    };
    CountingWindow shown;
    shown.show();
    CountingWindow hidden;
    win.onQuitTrayMenuClicked();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(win.isQuitting());
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(shown.closes, 1);
    EXPECT_EQ(hidden.closes, 1);
}

// A desktop that records the local pages it was asked to open.
struct RecordingShell final : public IDesktopShell
{
    bool openLocalPath(const QString& path) override
    {
        opened << path;
        return true;
    }
    bool showInFileManager(const QString&) override { return false; }
    QStringList opened;
};

TEST_F(MainWinTest, WithoutATrayTheMainMenuOffersTheTrayMenusEntriesAndClosingQuits)
{
    RecordingShell shell;
    setDesktopShell(&shell);
    ASSERT_TRUE(QDir().mkpath(root.filePath("temp")));
    setTempDirPath(root.filePath("temp/").toStdWString());
    // 修改密码 only for an account whose server names the page.
    controls.accountFake.answers["serverAppUrl"] = QStringLiteral("https://pw.example/p.html");
    CZUMainWin& win = open();
    ASSERT_FALSE(win.hasTray()) << "the offscreen platform has no tray";
    // The main menu, read while it is open; an entry is chosen from it.
    const auto chooseFromMenu = [](CZUMainWin& shown, const QString& choice) {
        QStringList entries;
        QTimer::singleShot(0, [&entries, choice] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (action->isSeparator())
                        continue;
                    entries << action->text();
                    if (action->text() == choice)
                        action->trigger();
                }
                menu->close();
            }
        });
        shown.onSysMenuBtnClicked();
        return entries;
    };
    EXPECT_EQ(chooseFromMenu(win, QStringLiteral("修改密码")), (QStringList{"系统设置", "消息管理", "关于", "修改密码", "退出"}));
    EXPECT_TRUE(QTest::qWaitFor([&shell] { return !shell.opened.isEmpty(); }, velta_test::waitLimitMs(5000)));
    setDesktopShell(nullptr);
    setTempDirPath(std::wstring());

    controls.accountFake.answers["serverAppUrl"] = QString();
    window.reset();
    CZUMainWin& win2 = open();
    EXPECT_EQ(chooseFromMenu(win2, QString()), (QStringList{"系统设置", "消息管理", "关于", "退出"}));

    // Escape only puts the window away; the close button quits.
    QTest::keyClick(&win2, Qt::Key_Escape);
    EXPECT_FALSE(win2.isQuitting());
    win2.close();
    EXPECT_TRUE(QTest::qWaitFor([&win2] { return win2.isQuitting(); }, 2000));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWinTest, LogoutClearsTheAutomaticLoginBeforeTheRelaunch)
{
    environment().globalConfig().addUser(L"alice", L"secret", true);
    environment().globalConfig().setUserId(L"alice", L"u-alice");
    controls.accountFake.currentUser.id = L"u-alice";
    CZUMainWin::setProcessLauncher([this](const QString&, const QStringList& arguments) {
        // What the new process will read.
        CGlobalConfig reread;
        reread.load(environment().globalConfig().path());
        bool autoLogin = true;
        for (const CRememberedUser& user : reread.users())
            autoLogin = user.autoLogin;
        launches.push_back(arguments.join(' ') + (autoLogin ? " auto" : " manual"));
        return true;
    });
    CZUMainWin& win = open();
    EXPECT_TRUE(win.logout());
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], QStringLiteral("logout manual"));
    EXPECT_TRUE(win.isQuitting());
}

TEST_F(MainWinTest, ChangePasswordOpensOnlyWebAddressesAndKeepsTheTicketOffCommandLines)
{
    RecordingShell shell;
    setDesktopShell(&shell);
    ASSERT_TRUE(QDir().mkpath(root.filePath("temp")));
    setTempDirPath(root.filePath("temp/").toStdWString());
    CZUMainWin& win = open();
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "http:///pw.html#/T-secret",
                                "https://pw.example/p.html#/update/T-secret/m'1?a=<b>&c=\"d\""}) {
        controls.accountFake.answers["serverAppUrl"] = QString::fromLatin1(address);
        win.onModefyPsdTrayMenuClicked();
    }
    setDesktopShell(nullptr);
    setTempDirPath(std::wstring());

    // Only the web address with a host is opened, as a private page whose
    // path names no secret; the page sends the browser on.
    ASSERT_EQ(shell.opened.size(), 1);
    const QString page = shell.opened[0];
    EXPECT_TRUE(page.startsWith(root.filePath("temp/"))) << page.toStdString();
    EXPECT_FALSE(page.contains("secret"));
    EXPECT_EQ(QFileInfo(page).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains("<meta http-equiv=\"refresh\" content=\"0;url=https://pw.example/p.html#/update/"
                              "T-secret/m%271?a=%3Cb%3E&amp;c=%22d%22\">"))
        << html.toStdString();
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWinTest, TrayIconBlinksForUnreadGoesOfflineAndReportsTheCursor)
{
    CZUMainWin& win = open();
    // Outlives the tray, whose destructor still asks the probe.
    bool inside = false;
    CSystemTrayIcon tray(&win);
    tray.setCursorProbe([&] { return inside; });
    QSignalSpy hover(&tray, &CSystemTrayIcon::mouseInOrOut);

    controls.chatFake.sessions = {session(L"muted", 0, 4, false, false)};
    tray.refresh();
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Normal);
    const QImage normalPicture = tray.icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(normalPicture.isNull());
    controls.chatFake.sessions.push_back(session(L"u1", 0, 1));
    tray.refresh();
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Blinking);

    // Every blink shows the one icon made for the conversation: Qt's pixmap
    // cache files a picture per icon, so a new icon each blink would pile
    // up copies for as long as it blinks.
    tray.switchPro();
    ASSERT_FALSE(tray.icon().isNull());
    const qint64 blinkIcon = tray.icon().cacheKey();
    tray.switchPro();
    EXPECT_TRUE(tray.icon().isNull());
    tray.switchPro();
    EXPECT_EQ(tray.icon().cacheKey(), blinkIcon);
    tray.switchPro();
    EXPECT_EQ(hover.count(), 0);
    inside = true;
    tray.switchPro();
    tray.switchPro();
    ASSERT_EQ(hover.count(), 1);
    EXPECT_TRUE(hover.at(0).at(0).toBool());

    tray.notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"", L"", nullptr);
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Offline);
    // The offline picture, read when first needed, is what the icon shows.
    const QImage offlinePicture = tray.icon().pixmap(16, 16).toImage();
    EXPECT_FALSE(offlinePicture.isNull());
    EXPECT_NE(offlinePicture, normalPicture);
    tray.notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"", L"", nullptr);
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Offline);

    win.setBanMainWinMode(true);
    tray.refresh();
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Offline);
    win.setBanMainWinMode(false);
    tray.notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Blinking);

    EXPECT_EQ(CSystemTrayIcon::toolTipText("Velta", "alice", true), QStringLiteral("Velta\n登录账号：alice\n自动登录：是"));
    ASSERT_NE(win.trayMenu(), nullptr);
    EXPECT_EQ(win.trayMenu()->actions().size(), 3);
}

// A burst of messages changes their conversation once a message: the icon
// settles once the run is delivered, and while it blinks for the same
// conversation its picture is not read again; a new picture of it, or
// another conversation first, is.
TEST_F(MainWinTest, TrayIconSettlesOnceForARunOfConversationChanges)
{
    QStringList asked;
    CHeadWidgetManagerEx heads([&asked](const QString& id, int, CPhoto&) {
        if (!id.isEmpty()) // the window's own avatar
            asked << id;
    });
    CZUMainWin& win = open();
    CSystemTrayIcon tray(&win);
    tray.setCursorProbe([] { return false; });
    const auto run = [&](int records) {
        for (int i = 0; i < records; ++i)
            tray.notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"u1", L"", nullptr);
        QCoreApplication::sendPostedEvents();
    };

    controls.chatFake.sessions = {session(L"u1", 0, 1)};
    run(50);
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Blinking);
    EXPECT_EQ(asked, QStringList{QStringLiteral("u1")});
    controls.chatFake.sessions = {session(L"u1", 0, 51)};
    run(50);
    EXPECT_EQ(asked.size(), 1);

    tray.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u1", L"", nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Blinking);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("u1"), QStringLiteral("u1")}));

    controls.chatFake.sessions = {session(L"g1", 1, 2), session(L"u1", 0, 51)};
    run(3);
    EXPECT_EQ(asked.value(2), QStringLiteral("g1"));
    controls.chatFake.sessions = {session(L"g1", 1, 0), session(L"u1", 0, 0)};
    run(3);
    EXPECT_EQ(tray.state(), CSystemTrayIcon::State::Normal);
}

// A right-click on the blinking icon: the cursor rests on it while the menu
// is open, and the menu stays, without the message preview over it; a
// preview the cursor opened on its way goes when the menu comes.
TEST_F(MainWinTest, ARightClickOnTheBlinkingTrayIconKeepsItsMenu)
{
    CZUMainWin& win = open();
    ASSERT_NE(win.trayMenu(), nullptr);
    CSession unread;
    unread.id = L"u2";
    unread.name = L"李四";
    unread.unread = 2;
    controls.chatFake.sessions.push_back(unread);
    controls.chatFake.answers["unreadTotal"] = 2;
    const auto preview = [] {
        auto* shown = qobject_cast<CNewMsgPreviewWin*>(findChildWindow("CNewMsgPreviewWin"));
        return shown && shown->isVisible() ? shown : nullptr;
    };

    win.trayMenu()->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return win.trayMenu()->isVisible(); }, 5000));
    win.onMouseInTrayIcon(true);
    QApplication::processEvents();
    EXPECT_EQ(preview(), nullptr) << "the preview came over the open menu";
    EXPECT_TRUE(win.trayMenu()->isVisible());
    win.trayMenu()->close();

    win.onMouseInTrayIcon(true);
    QPointer<CNewMsgPreviewWin> hovered = preview();
    ASSERT_FALSE(hovered.isNull()) << "resting on the icon shows the preview";
    win.onTrayIconActive(QSystemTrayIcon::Context);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview() == nullptr; }, 10000));
}

TEST_F(MainWinTest, BroughtBackItIsSeeThroughUntilItsFirstFrameIsDrawn)
{
    CZUMainWin& win = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the tray icon", [&win] { win.onTrayIconActive(QSystemTrayIcon::Trigger); }},
        {"the tray menu", [&win] { win.onOpenMainWin(); }},
    };
    for (const auto& [way, bringBack] : ways) {
        SCOPED_TRACE(way);
        win.hide();
        FirstFrameProbe probe(&win);
        bringBack();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
        EXPECT_EQ(probe.seen(), 0.0) << "see-through while its first frame is drawn";
        ASSERT_TRUE(QTest::qWaitFor([&win] { return win.windowHandle()->opacity() == 1.0; }, 20000))
            << "opaque once drawn";
    }
}

TEST_F(MainWinTest, UpdateNoticePromptsAfterTheDelayOnceARunUnlessIgnored)
{
    CZUMainWin::setUpdatePromptDelay(50);
    CZUMainWin& win = open();
    controls.extrasFake.hasNewVersion = true;
    controls.extrasFake.newVersion = L"3.1.0.2";
    const auto prompts = [&win] { return win.findChildren<QTimer*>(QStringLiteral("newVersionPrompt")).size(); };
    const auto newVersionWin = [] {
        return qobject_cast<CNewVersionWin*>(findChildWindow(QString::fromLatin1(CNewVersionWin::kWindowName)));
    };

    // Ignored: no prompt is even scheduled.
    environment().userConfig().update([](CUserSettings& s) { s.IgnoreVersion = L"3.1.0.2"; });
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(newVersionWin(), nullptr);

    // Another version: the prompt comes after the delay, not at once.
    controls.extrasFake.newVersion = L"3.1.0.3";
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_EQ(prompts(), 2);
    EXPECT_EQ(newVersionWin(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return newVersionWin() && newVersionWin()->isVisible(); }, 20000));
    QPointer<CNewVersionWin> shown = newVersionWin();
    EXPECT_EQ(shown->version(), QStringLiteral("3.1.0.3"));
    // The offer is the main window's (kept in front of it) and comes first.
    EXPECT_EQ(shown->parentWidget(), &win);
    ASSERT_TRUE(shown->windowHandle());
    EXPECT_EQ(shown->windowHandle()->transientParent(), win.windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), shown.data());
    // The second notice's prompt finds the offer shown: still one window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts() == 0; }, 20000));
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += windowKey(w) == QLatin1String(CNewVersionWin::kWindowName) ? 1 : 0;
    EXPECT_EQ(count, 1);
    shown->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000));

    // Offered once a run: the update check of a later login (each reconnect
    // logs in again) offers a version shown no more, however it was put
    // away; a newer one it does, once.
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(newVersionWin(), nullptr);
    controls.extrasFake.newVersion = L"3.1.0.4";
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_EQ(prompts(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts() == 0; }, 20000));
    shown = newVersionWin();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->version(), QStringLiteral("3.1.0.4"));
    shown->nextButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000));
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(newVersionWin(), nullptr);

    // A prompt that waits while the person ignores the version stays away.
    controls.extrasFake.newVersion = L"3.1.0.6";
    win.notify(UiNotifyModule::Update, UiNotifyResult::Succeeded, L"", L"", nullptr);
    environment().userConfig().update([](CUserSettings& s) { s.IgnoreVersion = L"3.1.0.6"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts() == 0; }, 20000));
    EXPECT_EQ(newVersionWin(), nullptr);

    // A check the person asks for shows even an ignored version, or says
    // that there is nothing newer.
    win.showNewVersionWin(0);
    QPointer<CNewVersionWin> asked = newVersionWin();
    ASSERT_FALSE(asked.isNull());
    asked->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.isNull(); }, 10000));
    controls.extrasFake.hasNewVersion = false;
    win.showNewVersionWin(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("提示:"));
    EXPECT_EQ(messages[0].text, QStringLiteral("当前已是最新版本!"));
    // A package still coming, or refused by its check, is not offered; the
    // check says which.
    controls.extrasFake.package = UpdatePackage::Fetching;
    win.showNewVersionWin(0);
    controls.extrasFake.package = UpdatePackage::Refused;
    controls.extrasFake.packageRefusal = L"文件缺失或被篡改";
    win.showNewVersionWin(0);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].text, QStringLiteral("新版本正在下载，下载完成后将提示安装"));
    EXPECT_EQ(messages[2].title, QStringLiteral("更新错误"));
    EXPECT_EQ(messages[2].text, QStringLiteral("文件缺失或被篡改"));
    CZUMainWin::setUpdatePromptDelay(10000);
}

// A package checked before the main window listened (while the login
// window was up) is offered when the main window first shows.
TEST_F(MainWinTest, APackageReadyBeforeTheMainWindowIsOfferedAfterTheDelay)
{
    CZUMainWin::setUpdatePromptDelay(50);
    controls.extrasFake.hasNewVersion = true;
    controls.extrasFake.newVersion = L"3.2.0.1";
    CZUMainWin& win = open();
    const auto newVersionWin = [] {
        return qobject_cast<CNewVersionWin*>(findChildWindow(QString::fromLatin1(CNewVersionWin::kWindowName)));
    };
    EXPECT_EQ(win.findChildren<QTimer*>(QStringLiteral("newVersionPrompt")).size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return newVersionWin() && newVersionWin()->isVisible(); }, 20000));
    EXPECT_EQ(newVersionWin()->version(), QStringLiteral("3.2.0.1"));
    newVersionWin()->close();
    CZUMainWin::setUpdatePromptDelay(10000);
}

TEST_F(MainWinTest, TrayAboutOpensOneAboutWindow)
{
    CZUMainWin& win = open();
    win.onAboutTrayMenuClicked();
    win.onAboutTrayMenuClicked();
    QList<CBaseAboutWin*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<CBaseAboutWin*>(w))
            found << about;
    }
    ASSERT_EQ(found.size(), 1);
    QPointer<CBaseAboutWin> about = found.first();
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->windowTitle().startsWith(QStringLiteral("关于")));
    EXPECT_TRUE(about->nameLabel()->text().endsWith(QString::fromStdWString(clientVersion())));
    EXPECT_TRUE(about->organisationLabel()->text().endsWith(QStringLiteral(" 版权所有")));
    about->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 10000));
}

TEST_F(MainWinTest, VideoMessagesOpenInOnePlayer)
{
    CZUMainWin& win = open();
    ASSERT_TRUE(chatHooks().showVideoPlayer);
    const auto player = [] { return shownWindow<CVideoPlayer>(); };
    CMessage text;
    text.id = L"t1";
    text.setAttachment(new CMsgAttachBase);
    win.showVideoPlayer(text);
    EXPECT_EQ(player(), nullptr);

    auto* attach = new CMsgVideo;
    attach->kind = MsgVideo;
    attach->attachId = L"f-missing";
    CMessage video = fromPeer(L"v1", attach);
    chatHooks().showVideoPlayer(video);
    QPointer<CVideoPlayer> shown = player();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->messageId(), L"v1");
    EXPECT_EQ(controls.chatFake.count("downloadAttachment"), 1);
    EXPECT_EQ(shown->playerState(), CAVPlayer::Downloading);

    video.id = L"v2";
    win.showVideoPlayer(video);
    EXPECT_EQ(player(), shown.data());
    EXPECT_EQ(shown->messageId(), L"v2");
    shown->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000));

    window.reset();
    EXPECT_FALSE(chatHooks().showVideoPlayer);
}

TEST_F(MainWinTest, PicturesOpenInOneBrowserAndThePopupOnlyWithSomethingUnread)
{
    CZUMainWin& win = open();
    ASSERT_TRUE(chatHooks().showPhotoBrowser);
    const auto browser = [] { return shownWindow<CPhotoBrowser>(); };
    auto* attach = new CMsgImg;
    attach->kind = MsgImage;
    CMessage picture = fromPeer(L"p1", attach);
    chatHooks().showPhotoBrowser(picture);
    QPointer<CPhotoBrowser> shown = browser();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->size(), QSize(600, 500));
    EXPECT_EQ(shown->messageId(), L"p1");
    picture.id = L"p2";
    win.showPhotoBrowser(picture);
    EXPECT_EQ(browser(), shown.data());
    EXPECT_EQ(shown->messageId(), L"p2");
    shown->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000));

    // Nothing unread: no pop-up; with a conversation to show, one.
    const auto popup = [] { return qobject_cast<CNewMsgPreviewWin*>(findChildWindow("CNewMsgPreviewWin")); };
    win.showNewMsgPreview();
    QApplication::processEvents();
    EXPECT_TRUE(popup() == nullptr || !popup()->isVisible());
    CSession unread;
    unread.id = L"u2";
    unread.name = L"李四";
    unread.unread = 2;
    controls.chatFake.sessions.push_back(unread);
    controls.chatFake.answers["unreadTotal"] = 2;
    win.showNewMsgPreview();
    QPointer<CNewMsgPreviewWin> opened = popup();
    ASSERT_FALSE(opened.isNull());
    EXPECT_TRUE(opened->isVisible());
    win.showNewMsgPreview();
    EXPECT_EQ(popup(), opened.data());
    opened->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.isNull(); }, 10000));

    window.reset();
    EXPECT_FALSE(chatHooks().showPhotoBrowser);
}

// Tab and Shift+Tab in the chat editor, embedded in the main window and in
// a window of its own, leave the keyboard in the editor, where what is
// typed next shows; before, Shift+Tab put it on the title's 11 x 7 arrow,
// which shows no focus and takes no text. A click on a person's arrow drops
// its panel and leaves the keyboard where it was too.
TEST_F(MainWinTest, TabKeysInTheChatEditorKeepTheTypingInSight)
{
    manager->setSessionWinFactory([](const QString& id, int kind) -> CMsgShowWin* { return new CSessionWin(id, kind); });
    controls.chatFake.sessions = {session(L"a", 0), session(L"g", 1)};
    CUser person;
    person.id = L"a";
    person.name = L"张三";
    controls.contactsFake.users[L"a"] = person;
    CGroup group;
    group.id = L"g";
    group.name = L"项目组";
    controls.contactsFake.groups.push_back(group);
    open();
    for (const char* id : {"a", "g"}) {
        for (const bool split : {false, true}) {
            auto* chat = qobject_cast<CSessionWin*>(manager->showWin(QString::fromLatin1(id), id[0] == 'g', split));
            ASSERT_NE(chat, nullptr);
            chat->window()->show();
            QApplication::setActiveWindow(chat->window());
            const std::string where = std::string(id) + (split ? " in its own window" : " embedded");
            CMsgTextEdit* editor = chat->msgEdit();
            for (const bool back : {true, false}) {
                for (int presses = 1; presses <= 3; ++presses) {
                    editor->clear();
                    editor->setFocus();
                    for (int i = 0; i < presses; ++i)
                        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
                    EXPECT_TRUE(editor->hasFocus()) << where << (back ? ", Shift+Tab x" : ", Tab x") << presses;
                    EXPECT_TRUE(editor->toPlainText().endsWith(QStringLiteral("ok")))
                        << where << (back ? ", Shift+Tab x" : ", Tab x") << presses;
                }
            }
            // A person's arrow drops its panel down (a group's opens a window).
            auto* arrow = chat->findChild<QCheckBox*>(QStringLiteral("m_titleCbx"));
            ASSERT_NE(arrow, nullptr);
            if (id[0] == 'a') {
                editor->setFocus();
                QTest::mouseClick(arrow, Qt::LeftButton);
                EXPECT_TRUE(arrow->isChecked()) << where;
                EXPECT_TRUE(editor->hasFocus()) << where;
                arrow->setChecked(false);
            }
        }
    }
}

TEST(RtcRemoteSide, ShowsWithItsTabAndPassesTheButtonsOn)
{
    CRtcRemoteSide side;
    QStringList heard;
    QObject::connect(&side, &CRemoteDesktopSide::acceptRemote, [&heard] { heard << "accept"; });
    QObject::connect(&side, &CRemoteDesktopSide::cancelRemote, [&heard] { heard << "cancel"; });
    EXPECT_FALSE(side.hasRemoteDesktopTab());
    EXPECT_NE(side.showRemoteDesktopTab(false), -1);
    EXPECT_EQ(side.showRemoteDesktopTab(true), -1) << "one remote-desktop tab at a time";
    EXPECT_TRUE(side.hasRemoteDesktopTab());
    EXPECT_FALSE(side.isHidden());
    side.setRemoteDesktopText(QStringLiteral("张三正在请求控制您的计算机..."));
    side.panel()->remoteDesktopPanel()->acceptButton()->click();
    EXPECT_EQ(heard, QStringList{"accept"});
    side.closeRemoteDesktopTab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !side.hasRemoteDesktopTab(); }, 10000));
}
