// The message manager over a real SQLite store: paging both ways, day
// jumps, the search with its highlight and the jump to a hit, the row menus
// and actions, the tree's two modes, and a gallery picture.

#include "ChatAccountFixture.h"
#include "tests/ui/chat/ChatTestSupport.h"

#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/SecretStore.h"
#include "foundation/TimeUtil.h"
#include "foundation/UserConfig.h"
#include "foundation/gui/UserDialogs.h"
#include "model/Department.h"
#include "model/Entities.h"
#include "model/store/DataCenter.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "tests/foundation/FixedClock.h"
#include "tests/support/AccessibleNames.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/HistoryHighlight.h"
#include "ui/chat/HistoryView.h"
#include "ui/chat/MsgHistoryShowBox.h"
#include "ui/chat/MsgHistoryWin.h"
#include "ui/kit/AutoSizeTextEdit.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "model/Photo.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/Menu.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <list>
#include <memory>

namespace {

// The conversation that messages from makeMessage() belong to unless a test sets sourceId or
// targetId itself. select() spells the same id as a QString, so a change here has to be made there
// too.
const std::wstring kPeer = L"peer";
// 2025-12-14 10:00:00 local time and the next days; TZ is fixed by ctest.
const QDateTime kDay1(QDate(2025, 12, 14), QTime(10, 0));
// In milliseconds, because it is added to toMSecsSinceEpoch() values. kDay1 plus 2 * kDay is 10:00
// two days later as long as the zone changes no clock in between.
constexpr qint64 kDay = 24 * 60 * kMinute;

// Gives the local environment a secret store object that keeps nothing: writes and deletes are
// refused, and a read leaves its out string as it was. The tests so run without a secret store of
// the desktop.
class NoSecrets : public ISecretStore
{
public:
    Result writeSecret(const QString&, const QString&) override { return Result::Unavailable; }
    Result readSecret(const QString&, QString&) override { return Result::Unavailable; }
    Result deleteSecret(const QString&) override { return Result::Unavailable; }
};

// The page reads, message reads, deletes and the search of the window-facing
// chat control, answered by a data centre over a SQLite file; the search
// posts MessageSearch as the controller's history worker does.
class StoreChat : public FakeChatControl
{
public:
    // Borrowed from the fixture, which sets it in SetUp. The store calls below use it without a
    // null check, so no panel may read before that.
    CDataCenter* center = nullptr;
    // While held, page reads wait (on the panel's worker) until released.
    QSemaphore* gate = nullptr;
    // Atomic because the worker thread counts up while the test thread polls. It is not counted
    // down after a release, so it tells how many reads have reached the gate so far, not how many
    // are blocked now.
    std::atomic<int> waiting{0};

    // Runs on whatever thread calls it; the panel calls it from its worker. The return value is
    // the store's answer on whether messages were found, and out is filled in the order the store
    // gave.
    bool getMessagePage(EntityList<CMessage>& out, const std::wstring& conv, SessionType kind,
        const std::wstring& key, PageDirection direction, int count, MsgType filter) override
    {
        if (gate) {
            // Counted before the wait. A test that sees the count go up then knows that a read has
            // started and has not been answered; counted after acquire(), it would show only once
            // the test had already released the gate.
            ++waiting;
            gate->acquire();
        }
        std::list<CMessage*> read;
        // The window side names the direction with an enum and the store takes a bool, true for
        // older messages; the other arguments pass through unchanged.
        const bool found = center->getMessagePage(read, conv, kind, key, direction == PageDirection::Older, count,
            filter);
        // The list takes the pointers over as they are. Nothing is deleted here, unlike in
        // searchMessages(), which frees its hits itself.
        for (CMessage* m : read)
            out.emplace_back(m);
        return found;
    }
    // Day reads do not look at the gate, so a test that holds page reads back cannot hold a day
    // jump back with it.
    bool getMessagesByDate(EntityList<CMessage>& out, const std::wstring& conv, SessionType kind,
        std::int64_t dayStart, int count, MsgType filter) override
    {
        std::list<CMessage*> read;
        const bool found = center->getMessagesByDate(read, conv, kind, dayStart, count, filter);
        for (CMessage* m : read)
            out.emplace_back(m);
        return found;
    }
    bool getMessage(CMessage& out, const std::wstring& conv, const std::wstring& id, SessionType kind) override
    {
        return center->getMessage(conv, id, kind, out);
    }
    // Notes the call and then really deletes, so a test can check the store afterwards. The result
    // is the store's, not a scripted one.
    bool deleteMessage(const std::wstring& conv, const std::wstring& id) override
    {
        record("deleteMessage", {QString::fromStdWString(conv), QString::fromStdWString(id)});
        return center->deleteMessage(conv, id);
    }
    // Searches at once on the calling thread but hands the hits over through the bus, not through
    // the return value. A test therefore clicks search, calls bus.deliver() and only then looks at
    // the rows. The store's search takes no session kind, which is why that argument goes unused.
    bool searchMessages(const std::wstring& conv, SessionType kind, const std::wstring& keyword, int limit) override
    {
        record("searchMessages", {QString::fromStdWString(keyword), QString::number(limit)});
        std::list<CMessage*> hits;
        center->searchMessages(hits, conv, keyword, limit);
        // This list is a local and its hits are freed as soon as they are added, while the
        // delivery may come after this function has returned. Whatever receives the notification
        // cannot count on the pointers from the store.
        CDataList list;
        for (CMessage* m : hits) {
            list.add(m);
            deleteData(m);
        }
        CUIObserverManager::current()->notify(UiNotifyModule::MessageSearch, UiNotifyResult::Succeeded, conv,
            keyword, &list);
        (void)kind;
        // True also when nothing was found: it says that the search ran, and the hits, or an empty
        // list, are in the notification.
        return true;
    }
};

// Stands in for the real dialogs, which would wait for a person and stop the test. It notes what
// the save dialog was asked and gives the prepared answer.
class ScriptedDialogs : public IUserDialogs
{
public:
    // The path that the save dialog "chose". Left empty, the dialog gives back an empty path, as
    // one that was closed without a choice.
    QString answer;
    QStringList asked; // proposed paths
    bool showMessage(const QString&, const QString&, QWidget*, bool, bool, bool, const QString&,
        const QString&) override
    {
        return true;
    }
    QString getSaveFileName(QWidget*, const QString&, const QString& proposed, const QString& suffix) override
    {
        // Path and suffix go into one string so that a single comparison covers both, for instance
        // ".../saves/abc.jpg | jpg".
        asked << proposed + QStringLiteral(" | ") + suffix;
        return answer;
    }
};

// Builds a text message whose number decides its id and its direction: 7 gives "m07", received
// from the peer, and 8 gives "m08", sent by the user. Tests about failed or own messages pick
// their numbers for this parity. The padding to two digits keeps ids at equal length up to 99.
CMessage textMessage(int n, qint64 time, const QString& text)
{
    CMessage m = makeMessage(QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0')), MsgText, n % 2 == 1, time, text);
    m.belong = SessionUser;
    return m;
}

// The message ids from top to bottom with the date rows left out, so a test can compare content
// and order in one go. Tests that care about the date rows look at rowItems() or count() instead.
QStringList shownIds(CHistoryView* view)
{
    QStringList ids;
    for (CHistoryItem* item : view->rowItems()) {
        if (item->kind() != HistoryNone)
            ids << item->itemId();
    }
    return ids;
}

// Texts of the actions a person would see, in menu order. Hidden actions are skipped because a
// menu may hold them without offering them. A null menu gives "(no menu)", so a table of cases can
// expect it like any other result.
QStringList visibleActions(QMenu* menu)
{
    QStringList texts;
    if (!menu)
        return {QStringLiteral("(no menu)")};
    for (QAction* action : menu->actions()) {
        if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

// The window-facing controls of the test answer chat calls from the store.
class StoreControls : public FakeWindowControls
{
public:
    // Keeps a reference, so the chat control has to outlive this object. The fixture ensures it by
    // declaring storeChat before storeControls.
    explicit StoreControls(IChatControl& chat) : m_chat(chat) {}
    IChatControl& chat() override { return m_chat; }

private:
    IChatControl& m_chat;
};

// The common ground of the panel tests: a store in a temporary directory, the panel, and recorders
// in place of dialogs, desktop and message boxes. A test usually stores its messages first, then
// calls select(), which opens the panel and waits for its page, then acts, calls settle() and
// compares rows and buttons.
class MsgHistoryTest : public ::testing::Test
{
protected:
    // Builds the surroundings from the inside out: data centre and database, the current user, the
    // settings, then the fakes and hooks. The panel is not made here; panel() makes it on first
    // use, when all this is in place.
    void SetUp() override
    {
        // Database, settings, autostart entries and files all lie below the temporary root, so a
        // run leaves the account of the person running it alone.
        CLocalEnvironmentOptions options;
        options.rootDir = root.path();
        options.secretStore = std::make_shared<NoSecrets>();
        options.autoStartDir = root.path() + QStringLiteral("/autostart");
        center = std::make_unique<CDataCenter>(std::make_unique<CLocalEnvironment>(options));
        center->installModelContext();
        center->openDatabase((root.path() + QStringLiteral("/Users/me/db/ZU.db")).toStdWString());
        CUser me;
        // The other end of every conversation here: a message received from someone names this id
        // as its targetId.
        me.id = L"me";
        me.name = L"我";
        center->setCurrentUser(me);
        center->localEnvironment().userConfig().load(
            (root.path() + QStringLiteral("/config.txt")).toStdWString(), root.path().toStdWString());
        dirs = std::make_unique<TempAccountDirs>();
        chat().center = center.get();
        // The window controls and the data centre share one environment. A folder that the panel
        // remembers through the controls can so be read back by a test through
        // center->localEnvironment().
        storeControls.accountFake.environment = &center->localEnvironment();
        // From here to the end of SetUp, process-wide pointers and hooks are set to members of
        // this fixture. TearDown has to take them back, or the next test would call into a
        // destroyed object.
        setUserDialogs(&dialogs);
        setDesktopShell(&shell);
        chatHooks().showMessage = [this](QWidget*, const QString& title, const QString& text) {
            boxes << title + QStringLiteral(" / ") + text;
        };
    }
    // The panel goes first, while the store, the hooks and the account directories it may still
    // use are there. The process-wide pointers are cleared after that. resetChatHooks() also drops
    // an openUrl hook that a test has set with references to its own locals.
    void TearDown() override
    {
        box.reset();
        dirs.reset();
        resetChatHooks();
        setDesktopShell(nullptr);
        setUserDialogs(nullptr);
        ModelContext::setAccountDirs(nullptr);
    }
    StoreChat& chat() { return storeChat; }
    // A failed ASSERT leaves only this function, not the calling test. The test goes on with a
    // message missing, and its later checks may fail as a consequence.
    void store(const CMessage& message) { ASSERT_TRUE(center->saveMessage(message)); }
    // Stores m01 to m<count>, the first at 10:00:00 and each next one a step later, so m45 lies at
    // 10:44 by default. The ids rise with the time, which lets tests write expected pages as plain
    // number ranges.
    void storeTexts(int count, qint64 step = kMinute)
    {
        for (int i = 1; i <= count; ++i)
            store(textMessage(i, kDay1.toMSecsSinceEpoch() + (i - 1) * step, QStringLiteral("第%1条").arg(i)));
    }
    CMsgHistoryShowBox& panel()
    {
        // Made on first use and kept for the rest of the test. The fixed size matters to the tests
        // that ask whether a row is in sight, and the panel is shown because hidden widgets would
        // not count as visible.
        if (!box) {
            box = std::make_unique<CMsgHistoryShowBox>();
            box->resize(640, 480);
            box->show();
        }
        return *box;
    }
    // Waits until the panel has no read under way, then lets pending events run so that rows and
    // layout are up to date. It watches the fixture's own panel; a test that opens a
    // CMsgHistoryWin has to wait for that window's box itself.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !panel().isBusy(); }, 30000));
        QApplication::processEvents();
    }
    // Can be called again in the same test to read the conversation anew, which
    // SaveAsSuggestsTheNameAndSaysWhenItFails does after storing another message.
    void select()
    {
        panel().selectConversation(QStringLiteral("peer"), SessionUser);
        settle();
    }
    // first, previous, next, last enabled
    QString buttons()
    {
        QString s;
        // The order of the string is fixed here: "1100" means that one can go to older pages but
        // not to newer ones, as on the newest page, and "0011" the reverse, as on the first.
        for (QPushButton* b : {panel().firstButton(), panel().prevButton(), panel().nextButton(), panel().lastButton()})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Looks in the view that is shown now, so after a switch of tab or during a search the same id
    // may give another row. Null if the id is not listed there.
    CHistoryItem* rowOf(const QString& id) { return panel().currentView()->itemById(id); }
    // The text a list row carries for readers and typing (the row widget
    // shows it; the list paints none).
    static QString listText(CHistoryView* view, CHistoryItem* row)
    {
        // The view maps a list item to its row widget, not the reverse, so the items are walked
        // until the widget matches. The text is then read through the model, the way a reader of
        // the list gets it.
        for (int i = 0; i < view->count(); ++i) {
            if (view->itemWidget(view->item(i)) == row)
                return view->model()->index(i, 0).data(Qt::DisplayRole).toString();
        }
        return QStringLiteral("(no row)");
    }

    // Members are destroyed from the last to the first. The temporary directory stands first so
    // that it is removed after the data centre that has its database there, and storeChat precedes
    // both storeControls, which refers to it, and the panel, which calls it.
    QTemporaryDir root;
    // StoreChat posts through CUIObserverManager::current(), and the tests deliver and wait on
    // this object; it has to exist before anything posts.
    CUIObserverManager bus;
    StoreChat storeChat;
    StoreControls storeControls{storeChat};
    std::unique_ptr<CDataCenter> center;
    std::unique_ptr<TempAccountDirs> dirs;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    QStringList boxes;
    std::unique_ptr<CMsgHistoryShowBox> box;
};

// Walks through 45 messages with the four buttons. Pages hold 20 messages counted from where one
// stands, not from fixed borders: the newest page is m26 to m45, while going forward from the
// first page gives m01 to m20, m21 to m40 and then the five left over.
TEST_F(MsgHistoryTest, FortyFiveMessagesPageBothWaysWithTheButtonsFollowing)
{
    storeTexts(45);
    CMsgHistoryShowBox& p = panel();
    // Before a conversation is chosen the panel is idle and shows neither bar; the bottom bar
    // comes with the first page.
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowIdle);
    EXPECT_TRUE(p.topBar()->isHidden());
    EXPECT_TRUE(p.bottomBar()->isHidden());

    select();
    // Spells the ids from..to as textMessage() does, two digits with a leading zero.
    const auto range = [](int from, int to) {
        QStringList ids;
        for (int i = from; i <= to; ++i)
            ids << QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        return ids;
    };
    EXPECT_EQ(shownIds(p.messageView()), range(26, 45)) << "the newest page first";
    EXPECT_EQ(buttons(), QStringLiteral("1100"));
    EXPECT_FALSE(p.bottomBar()->isHidden());

    struct Step {
        const char* name;
        void (CMsgHistoryShowBox::*go)();
        // Zero in both marks a step that runs off the end. The loop then expects the "nothing
        // found" state and its text in place of a list.
        int from, to; // 0, 0: nothing found
        const char* buttons;
    };
    // The steps build on each other, so their order matters. A short page such as m41 to m45 still
    // leaves "next" enabled; only the empty answer after it turns the newer buttons off. Going
    // back from there counts from the last record, m45, which is itself left out: the 20 before it
    // are m25 to m44.
    const Step steps[] = {
        {"first", &CMsgHistoryShowBox::goFirstPage, 1, 20, "0011"},
        {"next", &CMsgHistoryShowBox::goNextPage, 21, 40, "1111"},
        {"next", &CMsgHistoryShowBox::goNextPage, 41, 45, "1111"},
        {"next past the end", &CMsgHistoryShowBox::goNextPage, 0, 0, "1100"},
        {"previous from the end", &CMsgHistoryShowBox::goPrePage, 25, 44, "1111"},
        {"last", &CMsgHistoryShowBox::goLastPage, 26, 45, "1100"},
    };
    for (const Step& step : steps) {
        (p.*step.go)();
        settle();
        if (step.from == 0) {
            EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowNothing) << step.name;
            EXPECT_EQ(p.statusLabel()->text(), QStringLiteral("无法找到匹配的结果")) << step.name;
        } else {
            EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowList) << step.name;
            EXPECT_EQ(shownIds(p.messageView()), range(step.from, step.to)) << step.name;
            ASSERT_FALSE(p.messageView()->rowItems().isEmpty());
            EXPECT_EQ(p.messageView()->rowItems().first()->kind(), HistoryNone) << step.name << ": a date row first";
        }
        EXPECT_EQ(buttons(), QLatin1String(step.buttons)) << step.name;
    }
}

// Holds the first page read back at a gate to show two things: the window stays alive during a
// read, and an answer that comes after another conversation was picked is not shown.
TEST_F(MsgHistoryTest, PagesLoadOffTheGuiThreadAndALateAnswerIsDropped)
{
    storeTexts(30);
    for (int i = 0; i < 3; ++i) {
        // One millisecond apart, which gives the three a definite order. Sender and receiver are
        // set by hand because makeMessage() would put them in the peer's conversation.
        CMessage m = makeMessage(QStringLiteral("o%1").arg(i), MsgText, true, kDay1.toMSecsSinceEpoch() + i, "other");
        m.sourceId = L"other";
        m.targetId = L"me";
        m.belong = SessionUser;
        store(m);
    }
    QSemaphore gate;
    // Set before the first selection, so that the very first read already stops at the gate. The
    // semaphore starts without permits.
    storeChat.gate = &gate;
    CMsgHistoryShowBox& p = panel();
    p.selectConversation(QStringLiteral("peer"), SessionUser);
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowLoading);
    EXPECT_EQ(p.statusLabel()->text(), QStringLiteral("正在加载,请稍候..."));
    // The read waits on the worker; the window's event loop keeps running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storeChat.waiting.load() == 1; }, 30000));
    // A zero timer fires only when this thread's event loop turns. If the read blocked the GUI
    // thread, the flag would stay false.
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&ticked] { return ticked; }, 30000));
    EXPECT_TRUE(p.isBusy());

    // Another conversation is picked before the first answer came.
    p.selectConversation(QStringLiteral("other"), SessionUser);
    // Two permits, one for the read of each pick. With a single one the second read would stay at
    // the gate and settle() would run into its time limit.
    gate.release(2);
    settle();
    EXPECT_EQ(shownIds(p.messageView()), (QStringList{"o0", "o1", "o2"})) << "only the latest pick is shown";
    // The semaphore is a local of this test and dies before the fixture does, so the pointer to it
    // is taken back while no read is under way.
    storeChat.gate = nullptr;
}

// A jump to a day lists that day alone and paging goes on from its ends. A day without messages
// differs from running past the end of the history: there the way back stays open ("1100"), here
// all four buttons are off.
TEST_F(MsgHistoryTest, DayJumpsShowThatDayOrDisableEveryButton)
{
    // Three messages on day 1, two on day 3, nothing on day 2.
    for (int i = 1; i <= 3; ++i)
        store(textMessage(i, kDay1.toMSecsSinceEpoch() + i * kMinute, QStringLiteral("d1")));
    for (int i = 4; i <= 5; ++i)
        store(textMessage(i, kDay1.toMSecsSinceEpoch() + 2 * kDay + i * kMinute, QStringLiteral("d3")));
    select();
    CMsgHistoryShowBox& p = panel();
    // The newest page holds both days, and the day between them, which has no message, gets no
    // date row.
    EXPECT_EQ(p.messageView()->rowItems().size(), 2 + 5) << "two days, two date rows";

    p.onClickedDate(kDay1.date());
    settle();
    EXPECT_EQ(shownIds(p.messageView()), (QStringList{"m01", "m02", "m03"}));
    EXPECT_EQ(p.dateText(), QStringLiteral("2025-12-14"));
    // Day 1 holds the oldest messages, yet "first" and "previous" stay enabled: after a day jump
    // the buttons do not claim to know what lies beyond the day.
    EXPECT_EQ(buttons(), QStringLiteral("1111"));

    // Goes on from m03, the last message of the day shown, and passes over the empty day to m04.
    p.goNextPage();
    settle();
    EXPECT_EQ(shownIds(p.messageView()), (QStringList{"m04", "m05"})) << "the next page goes on after that day";

    p.onClickedDate(kDay1.date().addDays(1));
    settle();
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowNothing);
    EXPECT_EQ(buttons(), QStringLiteral("0000"));
}

// Runs historyTextHtml() with and without a keyword and compares the two. It needs no panel and no
// store, only the face pictures.
TEST(HistoryHighlight, MarksOnlyVisibleTextAndKeepsTheMarkup)
{
    // The cases with [微笑] need the face manager, since the point of them is that the face becomes
    // a picture tag whose inside must not be searched.
    ASSERT_NE(CFaceManager::instance(), nullptr);
    // Stripping the highlight spans must give back the unmarked HTML, so the
    // markup (face pictures, escapes) is never cut.
    const QRegularExpression span(QStringLiteral("<span  style=\" background:#ffff00;\">(.*?)</span>"));
    struct Case {
        QString text, keyword;
        int spans;
        // Left empty where the first span is not compared, as for hits that wrap a picture; the
        // number of spans is still checked.
        QString marked; // the visible text of the first span, if any
    };
    // The search is case-sensitive and works on the text as typed, while the result is escaped. So
    // "amp" finds nothing in "Tom & Jerry", where it arises only from escaping, but finds one in a
    // text that really contains "&amp;". A face counts as a whole: "[微笑]" hits each picture, "微"
    // hits none. The keyword "24" equals the size argument passed below, which a search through
    // the picture's tag might also hit.
    const Case cases[] = {
        {"ab cd ab", "ab", 2, "ab"},
        {"AB", "ab", 0, ""},
        {"[微笑]img", "img", 1, "img"},
        {"[微笑] 24", "24", 1, "24"},
        {"[微笑]x", "src", 0, ""},
        {"a&nbsp;b", "nbsp", 1, "nbsp"},
        {"x<b>y", "<b>", 1, "&lt;b&gt;"},
        {"Tom & Jerry", "&", 1, "&amp;"},
        {"say \"hi\"", "\"hi\"", 1, "&quot;hi&quot;"},
        {"it's", "'", 1, "&#39;"},
        {"[微笑]", "微", 0, ""},
        {"[微笑][微笑]", "[微笑]", 2, ""},
        {"Tom & Jerry <3", "amp", 0, ""},
        {"x < y", "lt", 0, ""},
        {"&amp; said", "amp", 1, "amp"},
    };
    for (const Case& c : cases) {
        const QString html = historyTextHtml(c.text, c.keyword, 24);
        const QString plain = historyTextHtml(c.text, QString(), 24);
        int n = 0;
        QString first;
        auto it = span.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            // Keeps the content of the first span while the loop goes on to count them all.
            if (n++ == 0)
                first = m.captured(1);
        }
        EXPECT_EQ(n, c.spans) << c.text.toStdString() << " / " << c.keyword.toStdString() << ": " << html.toStdString();
        if (!c.marked.isEmpty()) {
            EXPECT_EQ(first, c.marked) << c.text.toStdString();
        }
        QString stripped = html;
        // Puts back what each span enclosed. If a span began or ended inside a tag or an escape,
        // the result would differ from the unmarked HTML.
        stripped.replace(span, QStringLiteral("\\1"));
        EXPECT_EQ(stripped, plain) << c.text.toStdString() << " / " << c.keyword.toStdString();
    }
}

// Searches twice, once for a character that is a wildcard in SQL patterns and once for one that
// HTML would take as a tag, then jumps from the second hit into the conversation.
TEST_F(MsgHistoryTest, SearchIsLiteralHighlightsAndJumpsToTheHit)
{
    storeTexts(60);
    store(textMessage(61, kDay1.toMSecsSinceEpoch() + 61 * kMinute, QStringLiteral("rate 50% off")));
    // The counterpart of m61: were "%" taken as a wildcard, "50%" would find this one too.
    store(textMessage(62, kDay1.toMSecsSinceEpoch() + 62 * kMinute, QStringLiteral("rate 50x off")));
    // a hit in the middle, with more than a page on both sides
    store(textMessage(70, kDay1.toMSecsSinceEpoch() + 30 * kMinute + 1000, QStringLiteral("找到<我>")));
    select();
    CMsgHistoryShowBox& p = panel();

    p.searchBox()->setText(QStringLiteral("50%"));
    p.onSearchBtnClicked();
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowSearch);
    // The hits were posted during the click but wait on the bus. The search state is there before
    // them, which is why it can be checked first.
    bus.deliver();
    settle();
    EXPECT_EQ(shownIds(p.searchView()), QStringList{"m61"}) << "% matches only itself";
    auto* hit = qobject_cast<CHistoryMsgItem*>(p.searchView()->itemById(QStringLiteral("m61")));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->textBox()->toHtml().contains(QStringLiteral("#ffff00"))) << "the hit is highlighted";
    // The mark changes the markup only; the text itself, percent sign included, stays as it was
    // sent.
    EXPECT_EQ(hit->textBox()->toPlainText(), QStringLiteral("rate 50% off"));

    p.searchBox()->setText(QStringLiteral("<我>"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    ASSERT_EQ(shownIds(p.searchView()), QStringList{"m70"});
    // Leaves the search by itself: the text is cleared and the list shown again, filled around the
    // hit.
    p.onItemDoubleClicked(QStringLiteral("m70"));
    settle();
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowList);
    EXPECT_TRUE(p.searchText().isEmpty());
    const QStringList around = shownIds(p.messageView());
    ASSERT_EQ(around.size(), 41) << "the hit with 20 older and 20 newer messages";
    EXPECT_EQ(around.at(20), QStringLiteral("m70"));
    // The row widgets and the list items run in step, date rows included, so the index found in
    // rowItems() is also the index of the list item.
    EXPECT_EQ(p.messageView()->currentItem(), p.messageView()->item(
        p.messageView()->rowItems().indexOf(p.messageView()->itemById(QStringLiteral("m70")))));
    // The records from which "previous" and "next" go on are the ends of what is listed, not the
    // hit.
    EXPECT_EQ(p.firstRecord(), around.first());
    EXPECT_EQ(p.lastRecord(), around.last());
}

// Where the list rests: a hit jumped to is in sight, the first page starts
// at its top (the last at its bottom), and a wheel notch moves the list as
// far as it moves the other lists of the program.
TEST_F(MsgHistoryTest, TheHitIsInSightTheFirstPageAtItsTopAndTheWheelMovesAsElsewhere)
{
    storeTexts(60);
    // Long enough to wrap in the 640-pixel panel, since a row's height then depends on its width.
    // At 10:30:01 it again has more than 20 messages on either side.
    store(textMessage(70, kDay1.toMSecsSinceEpoch() + 30 * kMinute + 1000,
        QStringLiteral("要找的这一条，写得长一些，好占两行：") + QString(60, QChar(0x5b57))));
    select();
    CMsgHistoryShowBox& p = panel();
    CHistoryView* view = p.messageView();
    QScrollBar* bar = view->verticalScrollBar();
    // An id that is not listed gives an empty rectangle, which inSight() takes as not in sight, so
    // a missing row fails the check instead of passing it.
    const auto rowRect = [view](const QString& id) {
        const int index = view->rowItems().indexOf(view->itemById(id));
        return index < 0 ? QRect() : view->visualItemRect(view->item(index));
    };
    const auto inSight = [&](const QString& id) {
        const QRect rect = rowRect(id);
        // The whole row has to lie in the viewport; one cut off at the edge does not count.
        return !rect.isEmpty() && view->viewport()->rect().contains(rect);
    };

    EXPECT_TRUE(inSight(QStringLiteral("m60"))) << "the newest page shows its end";
    EXPECT_EQ(bar->value(), bar->maximum());

    const int before = bar->value();
    // An angle delta of 120 is one notch of a wheel, and a positive one scrolls up, so the bar's
    // value falls. The pixel delta is left empty so that the angle decides.
    QWheelEvent notch(QPointF(50, 50), view->viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &notch);
    // 20 pixels for each line that the application scrolls per notch; with three lines that makes
    // 60.
    EXPECT_EQ(before - bar->value(), QApplication::wheelScrollLines() * 20);

    p.searchBox()->setText(QStringLiteral("要找的"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    ASSERT_EQ(shownIds(p.searchView()), QStringList{"m70"});
    p.onItemDoubleClicked(QStringLiteral("m70"));
    settle();
    ASSERT_EQ(shownIds(view).size(), 41);
    EXPECT_TRUE(inSight(QStringLiteral("m70")))
        << "the hit at " << rowRect(QStringLiteral("m70")).y() << " in " << view->viewport()->height();
    // Layout work that comes late could move the list again, so the check is repeated after
    // several rounds of events.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(inSight(QStringLiteral("m70")));
    // The picture goes to the build directory for people to look at. QImage::save() creates no
    // folders, hence the mkpath() first.
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(p.grab().toImage().save(QStringLiteral(VELTA_BINARY_DIR "/gallery/chat_history_hit.png")));

    p.goFirstPage();
    settle();
    ASSERT_EQ(shownIds(view).first(), QStringLiteral("m01"));
    EXPECT_EQ(bar->value(), 0) << "the first page starts at its top";
    EXPECT_TRUE(inSight(QStringLiteral("m01")));
}

// Hits are paged in another way than messages: the pages have fixed borders counted from the
// oldest hit. 45 hits make 1 to 20, 21 to 40 and 41 to 45, and the search opens on the last of
// these with its five rows.
TEST_F(MsgHistoryTest, ManyHitsArePagedNewestFirst)
{
    storeTexts(45);
    select();
    CMsgHistoryShowBox& p = panel();
    p.searchBox()->setText(QStringLiteral("第"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    EXPECT_EQ(p.hitCount(), 45);
    EXPECT_EQ(shownIds(p.searchView()).size(), 5) << "the newest page of hits holds what is left over 2 pages";
    EXPECT_EQ(buttons(), QStringLiteral("1100"));
    // No settle() follows, because the hits are already in the panel and turning their pages reads
    // nothing from the store.
    p.goFirstPage();
    EXPECT_EQ(shownIds(p.searchView()).first(), QStringLiteral("m01"));
    EXPECT_EQ(buttons(), QStringLiteral("0011"));
    // An emptied search box ends the search at once, without a click, and the newest page of 20
    // messages is there again.
    p.searchBox()->setText(QString());
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowList);
    EXPECT_EQ(shownIds(p.messageView()).size(), 20) << "leaving the search shows the page again";
}

// One row for each situation that changes the menu: text, a file that is there or gone, a picture
// that was downloaded or not, a position, and a message no longer in the store.
TEST_F(MsgHistoryTest, RowMenusFollowTheKindAndTheLocalFile)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    store(textMessage(1, t, QStringLiteral("hello")));
    // A received message with an attachment. The path is left out, so each case decides by itself
    // whether a local file exists.
    const auto attach = [&](const QString& id, int kind, const QString& attachId, const QString& ext,
                            const QString& text, qint64 at) {
        CMessage m = makeMessage(id, kind, true, at, text);
        m.belong = SessionUser;
        m.attachment->attachId = attachId.toStdWString();
        m.attachment->attachExt = ext.toStdWString();
        return m;
    };
    CMessage fileHere = attach("f1", MsgFile, "fa", "pdf", "a.pdf", t + kMinute);
    const QString filePath = root.path() + QStringLiteral("/a.pdf");
    fileHere.attachment->attachPath = filePath.toStdWString();
    // Opening for writing creates an empty file, which is enough: the menu depends on whether the
    // file exists, not on its content.
    QFile(filePath).open(QIODevice::WriteOnly);
    store(fileHere);
    CMessage fileGone = attach("f2", MsgFile, "fb", "pdf", "b.pdf", t + 2 * kMinute);
    fileGone.attachment->attachPath = (root.path() + QStringLiteral("/missing.pdf")).toStdWString();
    store(fileGone);
    CMessage picHere = attach("p1", MsgImage, "a-b-c", "jpg", "", t + 3 * kMinute);
    store(picHere);
    // A picture's place on disk follows from its attachment, not from a stored path. The test asks
    // the message for it and puts a real picture there; p2 gets none and so loses "另存为".
    const QString full = QString::fromStdWString(picHere.attachLocalPath(false));
    QDir().mkpath(QFileInfo(full).path());
    QImage(8, 8, QImage::Format_RGB32).save(full, "JPG");
    store(attach("p2", MsgImage, "never", "jpg", "", t + 4 * kMinute));
    store(attach("pos", MsgPosition, "", "", "某地", t + 5 * kMinute));
    store(textMessage(2, t + 6 * kMinute, QStringLiteral("deleted later")));
    select();
    CMsgHistoryShowBox& p = panel();
    // Deleted straight in the store after the page was read, so the row stays listed while its
    // message can no longer be found. Such a row gets no menu.
    ASSERT_TRUE(center->deleteMessage(kPeer, L"m02"));

    struct Case {
        const char* id;
        const char* actions;
    };
    const Case cases[] = {
        {"m01", "复制,删除"},
        {"f1", "另存为,删除,打开文件夹"},
        {"f2", "删除"},
        {"p1", "复制,另存为,删除"},
        {"p2", "复制,删除"},
        {"pos", "删除"},
        {"m02", "(no menu)"},
    };
    for (const Case& c : cases) {
        CHistoryItem* row = rowOf(QLatin1String(c.id));
        ASSERT_NE(row, nullptr) << c.id;
        // makeItemMenu() and the actions work on the context item, so it has to be set first, as a
        // right click on the row would do.
        p.currentView()->setContextItem(row);
        std::unique_ptr<CMenu> menu(p.makeItemMenu());
        EXPECT_EQ(visibleActions(menu.get()).join(QLatin1Char(',')), QString::fromUtf8(c.actions)) << c.id;
    }
    // A date row gives no menu, not even through a right click.
    CHistoryItem* dateRow = p.currentView()->rowItems().first();
    ASSERT_EQ(dateRow->kind(), HistoryNone);
    int menus = 0;
    // Counts the signal that asks for a menu. The event is sent to the date row itself, so it is
    // that row which has to keep it from becoming a request.
    QObject::connect(p.currentView(), &CHistoryView::itemContextMenu, [&menus] { ++menus; });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2));
    QApplication::sendEvent(dateRow, &event);
    EXPECT_EQ(menus, 0);

    // The text row's menu selected the whole text; copy puts it on the clipboard.
    p.currentView()->setContextItem(rowOf(QStringLiteral("m01")));
    // The menu is dropped as soon as it is made; what counts is that making it selects the text
    // that the copy below takes.
    std::unique_ptr<CMenu>(p.makeItemMenu());
    p.onActionCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));

    // Clicking a file never downloaded says so and opens nothing.
    p.onItemClicked(QStringLiteral("f2"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("提示 / 文件尚未下载！")});
    EXPECT_TRUE(shell.calls.isEmpty());
    // The same click on a file that exists opens it through the desktop; RecordingShell only notes
    // the call and starts nothing.
    p.onItemClicked(QStringLiteral("f1"));
    EXPECT_EQ(shell.calls, QStringList{QStringLiteral("open ") + filePath});
    // A file that may run code is only shown in its folder, never started.
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    shell.calls.clear();
    p.onItemClicked(QStringLiteral("f1"));
    EXPECT_EQ(shell.calls, QStringList{QStringLiteral("show ") + filePath});
}

// A text of 300,000 characters, the newest of its page, once gave a row
// taller than a widget can be: it drew nothing and the page, opened at its
// end, looked empty. It shows its start, as in the chat, and the row's copy
// still copies the whole text.
TEST_F(MsgHistoryTest, AVeryLongTextShowsItsStartAndCopiesWhole)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    // Different first and last characters tell the two ends apart: the row must show the beginning
    // and end in "…", while the clipboard must hold the text up to the last character.
    const QString huge = QStringLiteral("起") + QString(300000, QChar(0x957F)) + QStringLiteral("终");
    store(textMessage(1, t, QStringLiteral("before")));
    store(textMessage(2, t + kMinute, huge));
    select();
    CMsgHistoryShowBox& p = panel();
    ASSERT_EQ(shownIds(p.messageView()), (QStringList{QStringLiteral("m01"), QStringLiteral("m02")}));
    auto* row = qobject_cast<CHistoryMsgItem*>(rowOf(QStringLiteral("m02")));
    ASSERT_NE(row, nullptr);
    // A generous limit. What counts is that the height no longer grows with the 300,002
    // characters.
    EXPECT_LT(row->height(), 5000);
    const QString shown = row->findChild<CAutoSizeTextEdit*>()->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("起长"))) << shown.left(8).toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // The end of the page shows the row's text, not blank.
    const QRect inView = p.messageView()->viewport()->rect();
    // The row's rectangle in the coordinates of the viewport. It may be taller than the viewport,
    // so the check asks for an overlap rather than for the whole row.
    const QRect rowRect(row->mapTo(p.messageView()->viewport(), QPoint(0, 0)), row->size());
    EXPECT_TRUE(inView.intersects(rowRect));

    p.currentView()->setContextItem(row);
    std::unique_ptr<CMenu>(p.makeItemMenu());
    // Here copying what the row shows would give the cut text; the comparison with the full text
    // rules that out.
    p.onActionCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), huge);
    // A short text copies as before.
    p.currentView()->setContextItem(rowOf(QStringLiteral("m01")));
    std::unique_ptr<CMenu>(p.makeItemMenu());
    p.onActionCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

// A message of the user's whose sending failed shows the chat's failed mark
// and reads so; sent and received ones do not, also a received one whose
// status was never set (it reads as failed to the store).
TEST_F(MsgHistoryTest, AFailedMessageIsMarkedAsTheChatMarksIt)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    struct Case
    {
        CMessage message;
        // Kept beside the message and set on a copy just before storing, so the table can state it
        // next to the expected mark.
        int status;
        bool marked;
    };
    // Its id ends in an odd number, but the direction comes from the false passed here: it is one
    // of the user's own, so its failure must be marked.
    CMessage file = makeMessage(QStringLiteral("m05"), MsgFile, false, t + 4 * kMinute, QStringLiteral("报告.pdf"));
    file.belong = SessionUser;
    // Even numbers are the user's own, odd ones received. m03 has the same failed status as m04
    // and still gets no mark, so status and direction both count.
    const Case cases[] = {
        {textMessage(1, t, QStringLiteral("received")), MessageAcked, false},
        {textMessage(2, t + kMinute, QStringLiteral("sent")), MessageAcked, false},
        {textMessage(4, t + 2 * kMinute, QStringLiteral("failed")), MessageFailed, true},
        {textMessage(3, t + 3 * kMinute, QStringLiteral("received, no status")), MessageFailed, false},
        {file, MessageFailed, true},
    };
    for (Case c : cases) {
        c.message.status = c.status;
        store(c.message);
    }
    select();
    CHistoryView* view = panel().messageView();
    for (const Case& c : cases) {
        const QString id = QString::fromStdWString(c.message.id);
        SCOPED_TRACE(id.toStdString());
        auto* row = qobject_cast<CHistoryMsgItem*>(view->itemById(id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isSendFailed(), c.marked);
        // The mark is a picture, so the failure has to be in the row's text as well for those who
        // have it read out.
        EXPECT_EQ(listText(view, row).contains(QStringLiteral("发送失败")), c.marked)
            << listText(view, row).toStdString();
        if (!c.marked)
            continue;
        ASSERT_NE(row->failedMark(), nullptr);
        EXPECT_TRUE(row->failedMark()->isVisible());
        const QImage mark = row->failedMark()->pixmap(Qt::ReturnByValue).toImage();
        // Images of different formats are unequal even if they look alike, so the reference is
        // converted to the format of the one shown.
        EXPECT_EQ(mark, QImage(ChatLook::sendFailedImage()).convertToFormat(mark.format()));
        // Beside the time, on its line.
        const QRect time(row->timeLabel()->mapTo(row, QPoint()), row->timeLabel()->size());
        const QRect at(row->failedMark()->mapTo(row, QPoint()), row->failedMark()->size());
        EXPECT_GT(at.left(), time.right());
        EXPECT_TRUE(at.center().y() >= time.top() && at.center().y() <= time.bottom());
    }
}

// A file name may hold a line break (a Linux name can): the manager's rows
// show it on one line, in the messages and in the file list, and keep the
// whole name in the tooltip.
TEST_F(MsgHistoryTest, AFileNameWithALineBreakStaysOnOneLine)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    // Holds two kinds of break, a newline and the Unicode line separator. Each becomes one space
    // in the label, giving "two lines .txt".
    const QString name = QStringLiteral("two\nlines\u2028.txt");
    CMessage file = makeMessage(QStringLiteral("f1"), MsgFile, true, t + kMinute, name);
    file.belong = SessionUser;
    store(file);
    select();
    auto* row = qobject_cast<CHistoryMsgItem*>(panel().messageView()->itemById(QStringLiteral("f1")));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->fileNameLabel(), nullptr);
    EXPECT_EQ(row->fileNameLabel()->text(), QStringLiteral("two lines .txt"));
    EXPECT_EQ(row->fileNameLabel()->toolTip(), name);

    // The file list builds its rows with another class than the message list, so the same name is
    // checked there on its own.
    panel().selectTab(1);
    settle();
    auto* listed = qobject_cast<CHistoryFileItem*>(panel().fileView()->itemById(QStringLiteral("f1")));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->titleLabel()->text(), QStringLiteral("two lines .txt"));
    EXPECT_EQ(listed->titleLabel()->toolTip(), name);
    panel().selectTab(0);
}

// A name longer than its column ends in "…" there; the tooltip and the
// row's text hold it whole.
TEST_F(MsgHistoryTest, ALongFileNameEndsInAnEllipsisInTheFileList)
{
    const QString name = QStringLiteral("第三季度华东区域销售数据汇总与下季度预算调整方案（最终修订版，请各部门负责人审阅后反馈）.xlsx");
    CMessage file = makeMessage(QStringLiteral("f2"), MsgFile, true, kDay1.toMSecsSinceEpoch() + kMinute, name);
    file.belong = SessionUser;
    store(file);
    select();
    panel().selectTab(1);
    settle();
    auto* listed = qobject_cast<CHistoryFileItem*>(panel().fileView()->itemById(QStringLiteral("f2")));
    ASSERT_NE(listed, nullptr);
    CLabel* title = listed->titleLabel();
    // The cut depends on the width that the layout gives the column, which may be settled only
    // some events later, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([title] { return title->text().endsWith(QChar(0x2026)); }, velta_test::waitLimitMs(5000)))
        << title->text().toStdString();
    // Ending in "…" is not enough; the shortened text also has to fit the label.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
    EXPECT_EQ(title->toolTip(), name);
    EXPECT_TRUE(listed->rowText().contains(name));
    panel().selectTab(0);
}

// A right click lands on a file's name more often than anywhere else in its
// row: it opens the row's menu there too, not a label's own "复制".
TEST_F(MsgHistoryTest, ARightClickOnAFileNameOpensTheRowsMenu)
{
    CMessage file = makeMessage(QStringLiteral("f1"), MsgFile, true, kDay1.toMSecsSinceEpoch(), QStringLiteral("a.pdf"));
    file.belong = SessionUser;
    const QString path = root.path() + QStringLiteral("/a.pdf");
    file.attachment->attachPath = path.toStdWString();
    // The file has to exist, or the menu would lack "另存为" and "打开文件夹".
    QFile(path).open(QIODevice::WriteOnly);
    store(file);
    select();
    panel().selectTab(1);
    settle();
    auto* listed = qobject_cast<CHistoryFileItem*>(panel().fileView()->itemById(QStringLiteral("f1")));
    ASSERT_NE(listed, nullptr);
    QStringList shown;
    // Set up before the click because an open menu may keep sendEvent() from returning. The timer
    // then fires while the menu is open, reads it and closes it. If no menu opens, shown stays
    // empty and the comparison below fails.
    QTimer::singleShot(0, listed, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = visibleActions(menu);
            menu->close();
        }
    });
    // Sent to the name label, not to the row, since the label is where a menu of its own could get
    // in the way.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), listed->titleLabel()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(listed->titleLabel(), &click);
    EXPECT_EQ(shown.join(QLatin1Char(',')), QStringLiteral("另存为,删除,打开文件夹"));
    // The row is now the context item as well, so the menu's actions work on this file.
    EXPECT_EQ(panel().fileView()->contextItem(), listed);
}

// A failed message sent again from the chat window while the manager is
// open: the answer reaches its rows as it reaches the chat's. A success
// takes the mark away (and gives the row the server's id and time, which
// its menu then reads); a second failure keeps it; the answer for a message
// of another conversation with the same id changes nothing here. The
// search's rows follow too.
TEST_F(MsgHistoryTest, AFailedMessageSentAgainLosesItsMarkWhileShown)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    store(textMessage(1, t, QStringLiteral("hello")));
    // Both numbers are even, which makes these the user's own messages; received ones would not be
    // marked as failed.
    CMessage first = textMessage(2, t + kMinute, QStringLiteral("retry one"));
    CMessage second = textMessage(4, t + 2 * kMinute, QStringLiteral("retry two"));
    for (CMessage* m : {&first, &second}) {
        m->status = MessageFailed;
        store(*m);
    }
    select();
    CMsgHistoryShowBox& p = panel();
    CHistoryView* view = p.messageView();
    // Gives "1", "0" or "(no row)", so that a row that has gone is not taken for one without a
    // mark.
    const auto marked = [](CHistoryView* list, const QString& id) {
        auto* row = qobject_cast<CHistoryMsgItem*>(list->itemById(id));
        return row ? QString::number(row->isSendFailed()) : QStringLiteral("(no row)");
    };
    ASSERT_EQ(marked(view, QStringLiteral("m02")), QStringLiteral("1"));
    ASSERT_EQ(marked(view, QStringLiteral("m04")), QStringLiteral("1"));

    // The store and the news as the message service leaves and posts them.
    const auto answer = [&](CMessage message, const QString& serverId, qint64 time, bool ok) {
        const std::wstring localId = message.id;
        message.status = ok ? MessageAcked : MessageFailed;
        if (ok) {
            message.id = serverId.toStdWString();
            message.time = time;
        }
        ASSERT_TRUE(center->updateMessageId(message.sessionId(), localId, message.id, message.time, message.status));
        bus.notify(UiNotifyModule::MessageAcked, ok ? UiNotifyResult::Succeeded : UiNotifyResult::Failed, localId,
            ok ? std::wstring() : std::wstring(L"发送信息失败，请求超时"), &message);
        // Here the bus delivers through the event loop instead of an explicit deliver(). Both
        // conditions are needed: nothing left in the queue and no delivery still due.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.pendingCount() == 0 && !bus.deliveryDue(); }, 10000));
        QApplication::processEvents();
    };

    answer(second, QString(), 0, false);
    EXPECT_EQ(marked(view, QStringLiteral("m04")), QStringLiteral("1")) << "failed again: still marked";

    // 10:00 plus nine minutes and five seconds, which is the "10:09:05" expected in the row below.
    const qint64 resent = t + 9 * kMinute + 5000;
    answer(first, QStringLiteral("S02"), resent, true);
    EXPECT_EQ(view->itemById(QStringLiteral("m02")), nullptr);
    auto* row = qobject_cast<CHistoryMsgItem*>(view->itemById(QStringLiteral("S02")));
    ASSERT_NE(row, nullptr) << "the row takes the server's id";
    EXPECT_FALSE(row->isSendFailed());
    EXPECT_FALSE(listText(view, row).contains(QStringLiteral("发送失败"))) << listText(view, row).toStdString();
    EXPECT_EQ(row->timeLabel()->text(), QStringLiteral("10:09:05"));
    view->setContextItem(row);
    std::unique_ptr<CMenu> menu(p.makeItemMenu());
    // Making the menu needs the message from the store, which now knows it only as S02. A row that
    // kept the old id would get none.
    EXPECT_NE(menu, nullptr) << "the row's menu reads the message under its new id";
    EXPECT_EQ(marked(view, QStringLiteral("m04")), QStringLiteral("1")) << "another row is left alone";

    // The same id in another conversation is not this row.
    CMessage elsewhere = textMessage(4, t + 2 * kMinute, QStringLiteral("retry two"));
    // Another targetId puts it in another conversation, while its id stays m04 like the row that
    // is shown.
    elsewhere.targetId = L"other";
    elsewhere.status = MessageFailed;
    store(elsewhere);
    answer(elsewhere, QStringLiteral("m04"), t + 2 * kMinute, true);
    EXPECT_EQ(marked(view, QStringLiteral("m04")), QStringLiteral("1"));

    // The search lists it; the answer reaches that row and the hits held.
    p.searchBox()->setText(QStringLiteral("retry"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    // The answer has moved S02 to 10:09:05, behind m04 at 10:02, so the order is that of the new
    // times.
    ASSERT_EQ(shownIds(p.searchView()), (QStringList{"m04", "S02"})) << "oldest first";
    ASSERT_EQ(marked(p.searchView(), QStringLiteral("m04")), QStringLiteral("1"));
    // The server's id equals the local one here, so the id stays and only the status changes. The
    // answer has to reach the search row and also the message list hidden behind it.
    answer(second, QStringLiteral("m04"), t + 2 * kMinute, true);
    EXPECT_EQ(marked(p.searchView(), QStringLiteral("m04")), QStringLiteral("0"));
    EXPECT_EQ(marked(view, QStringLiteral("m04")), QStringLiteral("0"));
    // Builds the rows again from the hits the panel holds. If only the visible row had been
    // updated, the mark would come back here.
    p.goFirstPage();
    EXPECT_EQ(marked(p.searchView(), QStringLiteral("m04")), QStringLiteral("0")) << "the hit shown again";
}

// A message recalled while the manager shows it (the user's recall
// answered, the peer's pushed) leaves its lists as it leaves the store and
// the chat, and a day left without a message loses its date row. A recall
// in another conversation naming the same id changes nothing here.
TEST_F(MsgHistoryTest, ARecalledMessageLeavesTheListsWhileShown)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    store(textMessage(1, t, QStringLiteral("hello")));
    store(textMessage(2, t + kMinute, QStringLiteral("说错了")));
    store(textMessage(3, t + kDay, QStringLiteral("对方说错了")));
    select();
    CMsgHistoryShowBox& p = panel();
    CHistoryView* view = p.messageView();
    ASSERT_EQ(shownIds(view), (QStringList{"m01", "m02", "m03"}));
    // Each comparison adds one or nothing, which counts the date rows.
    const auto dateRows = [&] {
        int n = 0;
        for (CHistoryItem* row : view->rowItems())
            n += row->kind() == HistoryNone;
        return n;
    };
    ASSERT_EQ(dateRows(), 2);

    // The store and the news as the message service leaves and posts them.
    const auto recall = [&](const std::wstring& conversation, const QString& recalled, bool own, int module) {
        CMessage notice = makeMessage(QStringLiteral("N-") + recalled, MsgRecall, !own, t + 2 * kDay);
        notice.belong = SessionUser;
        if (own)
            notice.targetId = conversation;
        else
            notice.sourceId = conversation;
        // Relies on makeMessage() giving a MsgRecall message an attachment of this type.
        static_cast<CMsgTurnback*>(notice.attachment)->recallId = recalled.toStdWString();
        center->deleteMessage(conversation, recalled.toStdWString());
        store(notice);
        // The answer to an own recall comes under a key that is not the id of any listed message,
        // so the panel has to take the recalled id from the notice.
        bus.notify(module, UiNotifyResult::Succeeded, module == UiNotifyModule::MessageAcked ? L"envelope" : notice.id,
            L"", &notice);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.pendingCount() == 0 && !bus.deliveryDue(); }, 10000));
        QApplication::processEvents();
    };
    // The peer's list also holds an m01, so an id compared without its conversation would remove
    // the wrong row.
    recall(L"other", QStringLiteral("m01"), true, UiNotifyModule::MessageAcked);
    EXPECT_EQ(shownIds(view), (QStringList{"m01", "m02", "m03"})) << "another conversation's recall";

    recall(L"peer", QStringLiteral("m02"), true, UiNotifyModule::MessageAcked);
    EXPECT_EQ(shownIds(view), (QStringList{"m01", "m03"}));
    // m01 is still there on the first day, so both date rows stay.
    EXPECT_EQ(dateRows(), 2);

    recall(L"peer", QStringLiteral("m03"), false, UiNotifyModule::MessageReceived);
    EXPECT_EQ(shownIds(view), QStringList{"m01"});
    EXPECT_EQ(dateRows(), 1) << "the day left empty goes";
    // Paging goes on from what is listed.
    EXPECT_EQ(p.messageView()->property("lastRecord").toString(), QStringLiteral("m01"));
}

// A text with nothing to show (a mistyped text from the server, stored by
// an older client as an empty one) is not listed, as a kind this client
// cannot show is not: no empty row, and no day line without a row under it.
TEST_F(MsgHistoryTest, ATextWithNothingToShowIsNotListed)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    store(textMessage(1, t, QStringLiteral("before")));
    // On the same day as m01, so it could leave an empty row; the next one is alone on its day and
    // could leave a date line with nothing below it.
    store(textMessage(2, t + kMinute, QString()));
    store(textMessage(3, t + kDay, QString()));
    CMessage call = makeMessage(QStringLiteral("m04"), MsgTalk, true, t + 2 * kDay);
    call.belong = SessionUser;
    store(call);
    select();
    CMsgHistoryShowBox& p = panel();
    EXPECT_EQ(shownIds(p.messageView()), (QStringList{QStringLiteral("m01")}));
    // One day line and its one row.
    EXPECT_EQ(p.messageView()->count(), 2);
}

TEST_F(MsgHistoryTest, AnUnreadBurnMessageIsNeverShownOutsideItsViewer)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    // A message with callback set is one to be read once. The received flag matters: the panel
    // hides the content of a received one and shows the user's own.
    const auto burn = [&](const QString& id, int kind, bool received, const QString& text, qint64 at) {
        CMessage m = makeMessage(id, kind, received, at, text);
        m.belong = SessionUser;
        m.callback = 1;
        return m;
    };
    store(burn("b1", MsgText, true, QStringLiteral("秘密口令"), t));
    CMessage file = burn("b2", MsgFile, true, QStringLiteral("机密.pdf"), t + kMinute);
    const QString filePath = root.path() + QStringLiteral("/机密.pdf");
    // The file exists and its path is stored, so an ordinary file row would offer to save and open
    // it. Whatever is refused below is refused because of the read-once flag.
    QFile(filePath).open(QIODevice::WriteOnly);
    file.attachment->attachPath = filePath.toStdWString();
    store(file);
    store(burn("own", MsgText, false, QStringLiteral("我发的秘密"), t + 2 * kMinute));
    select();
    CMsgHistoryShowBox& p = panel();

    // The message list: a received one shows the placeholder, an own one its text.
    for (const char* id : {"b1", "b2"}) {
        auto* row = qobject_cast<CHistoryMsgItem*>(rowOf(QLatin1String(id)));
        ASSERT_NE(row, nullptr) << id;
        // The file, too, is listed as a text row, so nothing about its name or type shows.
        EXPECT_EQ(row->kind(), HistoryText) << id;
        EXPECT_EQ(row->textBox()->toPlainText(), QStringLiteral("[阅后即焚]")) << id;
        // Nor is it read out: the row's text is what it shows.
        const QString read = listText(p.currentView(), row);
        EXPECT_TRUE(read.contains(QStringLiteral("[阅后即焚]"))) << id << " " << read.toStdString();
        EXPECT_FALSE(read.contains(QStringLiteral("秘密")) || read.contains(QStringLiteral("机密"))) << id;
        p.currentView()->setContextItem(row);
        std::unique_ptr<CMenu> menu(p.makeItemMenu());
        EXPECT_EQ(visibleActions(menu.get()), QStringList{QStringLiteral("删除")}) << id;
        // The menu does not offer these, but they are called all the same: the handlers have to
        // refuse by themselves. The empty recorders after the loop show that they did.
        p.onActionSave();
        p.onActionOpenFolder();
        p.onItemClicked(QLatin1String(id));
    }
    auto* own = qobject_cast<CHistoryMsgItem*>(rowOf(QStringLiteral("own")));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->textBox()->toPlainText(), QStringLiteral("我发的秘密"));
    // The full form of a row's text: sender, time, then content, separated by spaces.
    EXPECT_EQ(listText(p.currentView(), own), own->senderLabel()->text() + QLatin1Char(' ') + own->timeLabel()->text()
                                                  + QStringLiteral(" 我发的秘密"));
    EXPECT_TRUE(shell.calls.isEmpty()) << "nothing opened or shown";
    EXPECT_TRUE(dialogs.asked.isEmpty()) << "no save offered";
    EXPECT_TRUE(boxes.isEmpty());

    // The file tab names no file; the search finds no word of it.
    p.selectTab(1);
    settle();
    auto* fileRow = qobject_cast<CHistoryFileItem*>(p.fileView()->itemById(QStringLiteral("b2")));
    ASSERT_NE(fileRow, nullptr);
    EXPECT_EQ(fileRow->titleLabel()->text(), QStringLiteral("[阅后即焚]"));
    EXPECT_FALSE(listText(p.fileView(), fileRow).contains(QStringLiteral("机密")));
    EXPECT_TRUE(listText(p.fileView(), fileRow).startsWith(QStringLiteral("[阅后即焚]")));
    EXPECT_FALSE(fileRow->isMissingMarkVisible());
    p.selectTab(0);
    settle();
    // The word is in b1 as well as in the user's own message, so a search over the stored text
    // without regard to the flag would give two hits.
    p.searchBox()->setText(QStringLiteral("秘密"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    EXPECT_EQ(shownIds(p.searchView()), QStringList{"own"}) << "only the own message is a hit";
}

// Saves a picture into a folder that is missing, then into one that exists, and last proposes a
// name for a file whose sent name contains a path. The remembered folder may change only after a
// copy that worked.
TEST_F(MsgHistoryTest, SaveAsSuggestsTheNameAndSaysWhenItFails)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    CMessage pic = makeMessage(QStringLiteral("p1"), MsgImage, true, t, QString());
    pic.belong = SessionUser;
    pic.attachment->attachId = L"a-b-c";
    pic.attachment->attachExt = L"jpg";
    store(pic);
    const QString full = QString::fromStdWString(pic.attachLocalPath(false));
    QDir().mkpath(QFileInfo(full).path());
    QImage(8, 8, QImage::Format_RGB32).save(full, "JPG");
    const QString lastFolder = root.path() + QStringLiteral("/saves/");
    QDir().mkpath(lastFolder);
    // The remembered folder is kept with its slash at the end, and the proposals below are formed
    // as that folder plus the name.
    ASSERT_TRUE(center->localEnvironment().userConfig().update(
        [&](CUserSettings& s) { s.defaultFileSaves = lastFolder.toStdWString(); }));
    select();
    CMsgHistoryShowBox& p = panel();
    p.currentView()->setContextItem(rowOf(QStringLiteral("p1")));

    // A copy into a folder that does not exist fails: the person is told and
    // the last folder stays.
    dialogs.answer = root.path() + QStringLiteral("/no/such/folder/x.jpg");
    p.onActionSave();
    // A picture has no name of its own; the proposal is its attachment id without the dashes and
    // the extension, so "a-b-c" and "jpg" give "abc.jpg".
    EXPECT_EQ(dialogs.asked, QStringList{lastFolder + QStringLiteral("abc.jpg | jpg")});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("提示 / 另存为失败")});
    EXPECT_EQ(QString::fromStdWString(center->localEnvironment().userConfig().settings().defaultFileSaves),
        lastFolder);

    const QString other = root.path() + QStringLiteral("/other");
    QDir().mkpath(other);
    dialogs.answer = other + QStringLiteral("/abc.jpg");
    p.onActionSave();
    EXPECT_TRUE(QFileInfo::exists(dialogs.answer));
    // Still the one message from the failed attempt: a save that works says nothing.
    EXPECT_EQ(boxes.size(), 1);
    // The folder of the chosen path is remembered now, again with a slash at the end.
    EXPECT_EQ(QString::fromStdWString(center->localEnvironment().userConfig().settings().defaultFileSaves),
        other + QLatin1Char('/'));

    // A file's name comes from its sender: the proposal stays a plain name
    // inside the last folder.
    CMessage file = makeMessage(QStringLiteral("f1"), MsgFile, true, t + kMinute, QStringLiteral("../../.bashrc"));
    file.belong = SessionUser;
    const QString sent = root.path() + QStringLiteral("/sent.txt");
    QFile(sent).open(QIODevice::WriteOnly);
    file.attachment->attachPath = sent.toStdWString();
    store(file);
    // Reads the page anew, as the file was stored behind the panel's back. The context item is
    // then set again, since the rows may be new ones.
    select();
    p.currentView()->setContextItem(rowOf(QStringLiteral("f1")));
    dialogs.asked.clear();
    // With an empty answer nothing is chosen; this part looks only at what is proposed.
    dialogs.answer.clear();
    p.onActionSave();
    // Only the last part of "../../.bashrc" is left, placed in the remembered folder. The suffix
    // is what follows the last dot.
    EXPECT_EQ(dialogs.asked, QStringList{other + QStringLiteral("/.bashrc | bashrc")});
}

// Delete acts on the whole selection when the row that was right-clicked is part of it, and
// removes the messages from the store, not just from the view.
TEST_F(MsgHistoryTest, DeleteRemovesEverySelectedRowFromStoreAndList)
{
    storeTexts(5);
    select();
    CMsgHistoryShowBox& p = panel();
    CHistoryView* view = p.messageView();
    for (const char* id : {"m02", "m03", "m04"}) {
        const int index = view->rowItems().indexOf(view->itemById(QLatin1String(id)));
        // The selection belongs to the list items, so each row's index is looked up to get from
        // the row widget to its item.
        view->item(index)->setSelected(true);
    }
    view->setContextItem(view->itemById(QStringLiteral("m03")));
    p.onActionDel();
    EXPECT_EQ(shownIds(view), (QStringList{"m01", "m05"}));
    // Serves as the out parameter for the lookups; what counts is whether they find something.
    CMessage gone;
    for (const wchar_t* id : {L"m02", L"m03", L"m04"})
        EXPECT_FALSE(center->getMessage(kPeer, id, SessionUser, gone));
    EXPECT_TRUE(center->getMessage(kPeer, L"m05", SessionUser, gone));
}

// A day whose messages are all deleted loses its date line, in the message
// list and among the search hits; a day with a message left keeps it.
TEST_F(MsgHistoryTest, DeletingADaysLastMessageTakesItsDateLine)
{
    // m01 and m02 on the first day, m03 on the second, m04 on the third.
    const qint64 t = kDay1.toMSecsSinceEpoch();
    store(textMessage(1, t, QStringLiteral("第1条")));
    store(textMessage(2, t + kMinute, QStringLiteral("第2条")));
    store(textMessage(3, t + kDay, QStringLiteral("第3条")));
    store(textMessage(4, t + 2 * kDay, QStringLiteral("第4条")));
    select();
    CMsgHistoryShowBox& p = panel();
    // The rows as "-" for a date line and the message ids.
    const auto layout = [](CHistoryView* view) {
        QStringList out;
        for (CHistoryItem* row : view->rowItems())
            out << (row->kind() == HistoryNone ? QStringLiteral("-") : row->itemId());
        return out.join(QLatin1Char(' '));
    };
    CHistoryView* view = p.messageView();
    ASSERT_EQ(layout(view), QStringLiteral("- m01 m02 - m03 - m04"));
    // Clears the old selection first, so that nothing left over from the step before is deleted
    // too. The first id becomes the context item, which lies inside the selection.
    const auto remove = [&p](CHistoryView* from, const QStringList& ids) {
        from->clearSelection();
        for (const QString& id : ids)
            from->item(from->rowItems().indexOf(from->itemById(id)))->setSelected(true);
        from->setContextItem(from->itemById(ids.first()));
        p.onActionDel();
    };
    remove(view, {QStringLiteral("m01")});
    EXPECT_EQ(layout(view), QStringLiteral("- m02 - m03 - m04"));
    remove(view, {QStringLiteral("m03")});
    EXPECT_EQ(layout(view), QStringLiteral("- m02 - m04"));
    // Takes the last message of two days at once, so two date lines have to go in one delete and
    // the list ends up empty.
    remove(view, {QStringLiteral("m02"), QStringLiteral("m04")});
    EXPECT_EQ(layout(view), QString());

    // Stored directly while the list is empty. The search reads the store, so it finds them
    // without a new page.
    store(textMessage(5, t + 3 * kDay, QStringLiteral("第5条")));
    store(textMessage(6, t + 4 * kDay, QStringLiteral("第6条")));
    p.searchBox()->setText(QStringLiteral("第"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    CHistoryView* hits = p.searchView();
    ASSERT_EQ(layout(hits), QStringLiteral("- m05 - m06"));
    remove(hits, {QStringLiteral("m05")});
    EXPECT_EQ(layout(hits), QStringLiteral("- m06"));
}

// A page's edge is the record that paging goes on from, and the panel holds the hits of a search
// itself. Deleting either must not leave a trace in these.
TEST_F(MsgHistoryTest, DeletingAPagesEdgeOrAHitKeepsThePagingRight)
{
    storeTexts(45);
    select();
    CMsgHistoryShowBox& p = panel();
    CHistoryView* view = p.messageView();
    // The page shows m26 to m45; its oldest row goes, then the older page
    // is asked for.
    view->setContextItem(view->itemById(QStringLiteral("m26")));
    p.onActionDel();
    p.goPrePage();
    settle();
    ASSERT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowList);
    const QStringList older = shownIds(view);
    ASSERT_EQ(older.size(), 20);
    // Twenty messages older than what is left of the page, with no gap where m26 was: m06 to m25.
    EXPECT_EQ(older.first(), QStringLiteral("m06"));
    EXPECT_EQ(older.last(), QStringLiteral("m25"));

    p.searchBox()->setText(QStringLiteral("第"));
    p.onSearchBtnClicked();
    bus.deliver();
    settle();
    // One fewer than stored, as m26 was deleted above.
    ASSERT_EQ(p.hitCount(), 44);
    p.goFirstPage();
    p.searchView()->setContextItem(p.searchView()->itemById(QStringLiteral("m01")));
    p.onActionDel();
    // Leaves the first page and comes back, which builds its rows again from the held hits. The
    // count alone would not show a row that returns.
    p.goLastPage();
    p.goFirstPage();
    EXPECT_EQ(p.hitCount(), 43);
    EXPECT_EQ(shownIds(p.searchView()).first(), QStringLiteral("m02")) << "a deleted hit does not come back";
}

// Tab 0 lists all kinds, tab 1 files, tab 2 pictures. Each tab has its own view, so going back to
// one needs no new read.
TEST_F(MsgHistoryTest, TabsKeepTheirOwnPagesAndFilters)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    storeTexts(3);
    for (int i = 0; i < 3; ++i) {
        CMessage pic = makeMessage(QStringLiteral("p%1").arg(i), MsgImage, true, t + (10 + i) * kMinute, QString());
        pic.belong = SessionUser;
        pic.attachment->attachId = QStringLiteral("img%1").arg(i).toStdWString();
        pic.attachment->attachExt = L"png";
        store(pic);
    }
    CMessage pos = makeMessage(QStringLiteral("pos"), MsgPosition, true, t + 20 * kMinute, QStringLiteral("某地"));
    pos.belong = SessionUser;
    store(pos);
    select();
    CMsgHistoryShowBox& p = panel();
    p.selectTab(2);
    settle();
    EXPECT_EQ(shownIds(p.imageView()), (QStringList{"p0", "p1", "p2"})) << "only pictures, no positions";
    // The search box belongs to the message tab and hides on the others.
    EXPECT_TRUE(p.searchBox()->isHidden());
    p.selectTab(1);
    settle();
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowNothing);
    p.selectTab(0);
    // No settle() comes first: the tab and its seven rows are back at once.
    EXPECT_FALSE(p.searchBox()->isHidden());
    EXPECT_EQ(shownIds(p.messageView()).size(), 3 + 3 + 1) << "the message page was kept";
}

// A position opens its page; one without a page, or that nothing on the
// desktop opens, says so.
TEST_F(MsgHistoryTest, APositionThatCannotBeOpenedIsTold)
{
    CMessage pos = makeMessage(QStringLiteral("pos"), MsgPosition, true, kDay1.toMSecsSinceEpoch(), QStringLiteral("某地"));
    pos.belong = SessionUser;
    store(pos);
    select();
    CMsgHistoryShowBox& p = panel();
    struct Case
    {
        // An empty one stands for a position without a page. The hook must then not be called at
        // all, while the person gets the same message as when opening fails.
        const char* url;
        bool opens;
        QStringList told;
    };
    const Case cases[] = {
        {"https://maps.example.test/?q=1", true, {}},
        {"https://maps.example.test/?q=1", false, {QStringLiteral("提示 / 无法打开此位置")}},
        {"", true, {QStringLiteral("提示 / 无法打开此位置")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        chat().answers["locationUrl"] = QString::fromUtf8(c.url);
        QStringList opened;
        // Refers to locals of this turn of the loop. It is replaced in the next turn, and TearDown
        // removes the last one.
        chatHooks().openUrl = [&opened, &c](const QString& url) {
            opened << url;
            return c.opens;
        };
        boxes.clear();
        p.onItemClicked(QStringLiteral("pos"));
        // The first character decides: for an empty address nothing may have been opened.
        EXPECT_EQ(opened, *c.url ? QStringList{QString::fromUtf8(c.url)} : QStringList());
        EXPECT_EQ(boxes, c.told);
    }
}

// A switch of tab and a jump to a day each end the search for good: the text is cleared and the
// hits do not return with the message tab.
TEST_F(MsgHistoryTest, AnotherTabOrADayLeavesTheSearch)
{
    storeTexts(5);
    select();
    CMsgHistoryShowBox& p = panel();
    const auto search = [&] {
        p.searchBox()->setText(QStringLiteral("第3条"));
        p.onSearchBtnClicked();
        bus.deliver();
        settle();
        ASSERT_EQ(shownIds(p.searchView()), QStringList{"m03"});
    };
    search();
    // There and back, since it is the return to the message tab that could bring the old hit up
    // again.
    p.selectTab(1);
    settle();
    p.selectTab(0);
    settle();
    EXPECT_NE(p.showState(), CBaseMsgHistoryShowBox::ShowSearch);
    EXPECT_TRUE(p.searchText().isEmpty());
    EXPECT_TRUE(p.searchView()->isHidden()) << "the hit is not shown again on the message tab";
    EXPECT_FALSE(p.messageView()->isHidden());
    EXPECT_EQ(shownIds(p.messageView()).size(), 5);

    search();
    p.onClickedDate(kDay1.date());
    settle();
    EXPECT_EQ(p.showState(), CBaseMsgHistoryShowBox::ShowList);
    EXPECT_TRUE(p.searchView()->isHidden());
    EXPECT_EQ(shownIds(p.messageView()).size(), 5) << "the day's messages, not the hit";
}

// The window's tree has two modes. As opened it shows groups that fill when clicked; after
// loadConversations() it shows the recent conversations instead. One window of each is checked, on
// the same fake controls.
TEST(MsgHistoryTree, ModesOrderAndSelection)
{
    FakeWindowControls controls;
    CUIObserverManager bus;
    auto session = [](const wchar_t* id, bool top) {
        CSession s;
        s.id = id;
        s.name = id;
        s.top = top ? 1 : 0;
        s.belong = SessionUser;
        return s;
    };
    // A and C are pinned. The order expected later is C, A, B, D: the pinned ones first with the
    // later of them in front, then the others as given.
    controls.chatFake.sessions = {session(L"A", true), session(L"B", false), session(L"C", true),
        session(L"D", false)};
    CUser a10;
    a10.id = L"a10";
    a10.name = L"十";
    CUser a9;
    a9.id = L"a9";
    a9.name = L"九";
    // Given with a9 first, so the order found in the tree is the tree's own. Compared by
    // character, "a10" comes before "a9" because '1' is less than '9'.
    controls.contactsFake.friends = {a9, a10};

    CMsgHistoryWin organisation;
    CCommonTree* tree = organisation.conversationTree();
    ASSERT_NE(tree->itemById(QStringLiteral("2")), nullptr);
    tree->setGroupOpenById(QStringLiteral("2"), true);
    // The click is what fills the group; opening it alone is not relied on here.
    organisation.onItemClicked(tree->itemById(QStringLiteral("2")));
    QStringList friends;
    for (CCommonListItem* row : tree->childItems(tree->itemById(QStringLiteral("2"))))
        friends << row->id();
    EXPECT_EQ(friends, (QStringList{"a10", "a9"})) << "ids compared unit by unit";
    organisation.onItemClicked(tree->itemById(QStringLiteral("2")));
    EXPECT_EQ(controls.contactsFake.count("getFriends"), 1) << "a filled group is not filled again";
    EXPECT_TRUE(organisation.historyBox()->conversationId().isEmpty()) << "a group row selects nothing";
    organisation.onItemClicked(tree->itemById(QStringLiteral("a9")));
    EXPECT_EQ(organisation.historyBox()->conversationId(), QStringLiteral("a9"));

    CMsgHistoryWin conversations;
    conversations.loadConversations();
    QStringList order;
    CCommonTree* recent = conversations.conversationTree();
    for (int i = 0; i < recent->count(); ++i)
        order << recent->itemOf(recent->item(i))->id();
    EXPECT_EQ(order, (QStringList{"C", "A", "B", "D"}));
    EXPECT_EQ(recent->itemById(QStringLiteral("0")), nullptr) << "the organisation groups are gone";
    EXPECT_TRUE(conversations.selectConversation(QStringLiteral("B")));
    EXPECT_EQ(conversations.historyBox()->conversationId(), QStringLiteral("B"));
    // A department notification after the switch touches nothing.
    CDepartment dept;
    // Handed to notify() directly and not through the bus, so the effect could be seen at once.
    // The four conversations have to stay as they are.
    dept.id = L"d1";
    conversations.notify(UiNotifyModule::StructureLoaded, UiNotifyResult::Succeeded, L"d1", L"", &dept);
    EXPECT_EQ(recent->count(), 4);
}

// A person shows with the picture the registry gives, as in every other
// list: in the organisation, among the friends and among the conversations.
// Before, the organisation's and the friends' rows showed the skin's
// silhouette over it.
TEST(MsgHistoryTree, PeopleShowTheirOwnPictures)
{
    FakeWindowControls controls;
    CUIObserverManager bus;
    // A strong magenta, so that its pixels can be told from the rest of the row when they are
    // counted.
    const QColor own(0xff, 0x00, 0xff);
    // Gives a picture for this one person and leaves the out value untouched for any other id or
    // kind.
    CHeadWidgetManagerEx heads([own](const QString& id, int kind, CPhoto& out) {
        if (kind != 0 || id != QLatin1String("u015"))
            return;
        QImage picture(140, 140, QImage::Format_ARGB32);
        picture.fill(own);
        out.image = QVariant::fromValue(picture);
        out.path = L"/photos/u015.jpg";
    });
    CUser gao;
    gao.id = L"u015";
    gao.name = L"高超";
    controls.contactsFake.friends = {gao};
    // The departments are answered level by level, keyed by the parent's id: the empty key gives
    // the top with the team in it, and the team's own key gives its people.
    CDepartment root;
    CDepartment team;
    team.id = L"d-server";
    team.name = L"服务端组";
    team.users.push_back(new CUser(gao));
    root.children.push_back(new CDepartment(team));
    controls.contactsFake.departments[L""] = root;
    controls.contactsFake.departments[L"d-server"] = team;
    CSession conversation;
    conversation.id = L"u015";
    conversation.name = L"高超";
    conversation.belong = SessionUser;
    controls.chatFake.sessions = {conversation};

    // How many pixels of the person's own picture the row of that id shows.
    const auto ownPixels = [own](CCommonTree* tree, CCommonListItem* parent) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QImage shot = tree->viewport()->grab().toImage();
        for (int i = 0; i < tree->count(); ++i) {
            CCommonListItem* row = tree->itemOf(tree->item(i));
            if (!row || row->id() != QLatin1String("u015") || (parent && !tree->childItems(parent).contains(row)))
                continue;
            // Cut to the grabbed picture, since a row may reach beyond the viewport and pixel()
            // must not be asked for points outside.
            const QRect rect = tree->visualItemRect(tree->item(i)) & shot.rect();
            int seen = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    seen += QColor(shot.pixel(x, y)) == own ? 1 : 0;
            return seen;
        }
        return -1;
    };

    CMsgHistoryWin organisation;
    organisation.resize(900, 620);
    organisation.show();
    CCommonTree* tree = organisation.conversationTree();
    // The organisation group "0" has to be filled before the team row exists, which the lines
    // after this loop open in turn.
    for (const char* group : {"2", "0"}) {
        tree->setGroupOpenById(QLatin1String(group), true);
        organisation.onItemClicked(tree->itemById(QLatin1String(group)));
    }
    tree->setGroupOpenById(QStringLiteral("d-server"), true);
    organisation.onItemClicked(tree->itemById(QStringLiteral("d-server")));
    EXPECT_GT(ownPixels(tree, tree->itemById(QStringLiteral("2"))), 100) << "among the friends";
    EXPECT_GT(ownPixels(tree, tree->itemById(QStringLiteral("d-server"))), 100) << "in the organisation";

    CMsgHistoryWin conversations;
    conversations.resize(900, 620);
    conversations.show();
    conversations.loadConversations();
    EXPECT_GT(ownPixels(conversations.conversationTree(), nullptr), 100) << "among the conversations";
}

// The recent conversations opened from a chat window follow the same news
// as the main window's list: a delete there that changes a conversation's
// last message (or a read, a rename) shows in its row. Rows not listed
// stay out, and the organisation mode has no summaries to follow.
TEST(MsgHistoryTree, ConversationRowsFollowTheRecentList)
{
    FakeWindowControls controls;
    CUIObserverManager bus;
    auto session = [](const wchar_t* id, const wchar_t* desc, int unread) {
        CSession s;
        s.id = id;
        s.name = id;
        s.desc = desc;
        s.unread = unread;
        s.belong = SessionUser;
        s.time = QDateTime(QDate(2026, 3, 2), QTime(9, 30)).toMSecsSinceEpoch();
        return s;
    };
    controls.chatFake.sessions = {session(L"A", L"第五条", 2), session(L"B", L"你好", 0)};
    CMsgHistoryWin win;
    win.loadConversations();
    // On the same bus as win, so it gets the same news. Its tree has no conversation rows and must
    // gain none.
    CMsgHistoryWin organisation;
    CCommonTree* tree = win.conversationTree();
    // Kept across the notifications on purpose: the later checks read this same widget, so the row
    // has to be updated in place.
    auto* row = qobject_cast<CComplexHeadItem*>(tree->itemById(QStringLiteral("A")));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->subText(), QStringLiteral("第五条"));

    // What the message service posts when the last message went: the row as
    // it reads now, the message before it last.
    CSession after = session(L"A", L"第四条", 0);
    after.time = QDateTime(QDate(2026, 3, 1), QTime(18, 5)).toMSecsSinceEpoch();
    bus.notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"A", L"m05", &after);
    // One nobody listed, and a refused change, show nowhere.
    CSession stranger = session(L"Z", L"陌生人", 1);
    bus.notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, L"Z", L"", &stranger);
    CSession refused = session(L"B", L"不该出现", 3);
    bus.notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Failed, L"B", L"", &refused);
    // The news is delivered through the event loop. The wait also keeps the posted session objects
    // alive until it has been dealt with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.pendingCount() == 0 && !bus.deliveryDue(); }, 10000));

    EXPECT_EQ(row->subText(), QStringLiteral("第四条"));
    EXPECT_EQ(row->unreadCount(), 0);
    // Formed with the same function as the row's text, because what it gives depends on the day
    // the test runs.
    EXPECT_EQ(row->timeText(), chatTimeText(after.time));
    EXPECT_EQ(tree->count(), 2) << "a conversation not listed is not added";
    EXPECT_EQ(tree->itemById(QStringLiteral("Z")), nullptr);
    auto* other = qobject_cast<CComplexHeadItem*>(tree->itemById(QStringLiteral("B")));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->subText(), QStringLiteral("你好"));
    EXPECT_EQ(organisation.conversationTree()->itemById(QStringLiteral("A")), nullptr)
        << "the organisation mode lists no conversations";
    EXPECT_NE(organisation.conversationTree()->itemById(QStringLiteral("0")), nullptr);

    // A message that arrives while the window is open (the news the main
    // window's list takes for a new last message) shows in its row too; a
    // new conversation still stays out.
    CSession arrived = session(L"B", L"刚到的消息", 1);
    arrived.time = QDateTime(QDate(2026, 3, 2), QTime(10, 15)).toMSecsSinceEpoch();
    bus.notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, L"B", L"", &arrived);
    CSession fresh = session(L"Y", L"新会话", 1);
    bus.notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, L"Y", L"", &fresh);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.pendingCount() == 0 && !bus.deliveryDue(); }, 10000));
    EXPECT_EQ(other->subText(), QStringLiteral("刚到的消息"));
    EXPECT_EQ(other->unreadCount(), 1);
    EXPECT_EQ(other->timeText(), chatTimeText(arrived.time));
    EXPECT_EQ(tree->itemById(QStringLiteral("Y")), nullptr);
    EXPECT_EQ(organisation.conversationTree()->itemById(QStringLiteral("B")), nullptr);
}

// The window left open overnight: at midnight the conversations' times
// read as of the new day, as the main window's recent list does.
TEST(MsgHistoryTree, ConversationTimesFollowTheDate)
{
    FixedClock clock(localAt(2026, 3, 11, 23, 59, 59)); // a Wednesday
    ScopedProcessClock scoped(clock);
    FakeWindowControls controls;
    const auto session = [](const wchar_t* id, const QDateTime& at) {
        CSession s;
        s.id = id;
        s.name = id;
        s.belong = SessionUser;
        s.time = at.toMSecsSinceEpoch();
        return s;
    };
    // At the fixed time A is from today and shows a clock time; B is from the day before and shows
    // "昨天".
    controls.chatFake.sessions = {session(L"A", localAt(2026, 3, 11, 10, 28, 0)),
        session(L"B", localAt(2026, 3, 10, 9, 0, 0))};
    CMsgHistoryWin win;
    win.loadConversations();
    const auto timeOf = [&win](const char* id) {
        auto* row = qobject_cast<CComplexHeadItem*>(win.conversationTree()->itemById(QLatin1String(id)));
        return row ? row->timeText() : QStringLiteral("(no row)");
    };
    ASSERT_EQ(timeOf("A"), QStringLiteral("10:28"));
    ASSERT_EQ(timeOf("B"), QStringLiteral("昨天"));
    EXPECT_TRUE(win.dayTimer()->isActive());

    clock.set(localAt(2026, 3, 12, 0, 0, 1));
    // Fires the timer by name, so the test need not wait for midnight. The cast is needed because
    // the window gives out its timer as const only.
    QMetaObject::invokeMethod(const_cast<QTimer*>(win.dayTimer()), "timeout");
    EXPECT_EQ(timeOf("A"), QStringLiteral("昨天"));
    // Tuesday, 10 March, is now two days back, too far for "昨天", so the weekday is shown.
    EXPECT_EQ(timeOf("B"), QStringLiteral("星期二"));
    EXPECT_TRUE(win.dayTimer()->isActive());
    // The timer checks in steps of limited length and has to be running again after it has fired.
    EXPECT_LE(win.dayTimer()->interval(), CMsgHistoryWin::DayCheckStepMs) << "never a wait of hours";
}

TEST(MsgHistoryTree, ConversationRowsFitTheNarrowPane)
{
    // Opened from a chat window the tree lists conversations in the 180 px
    // column: a row wider than it hides its time and the end of its summary.
    FakeWindowControls controls;
    CUIObserverManager bus;
    CSession s;
    s.id = L"peer";
    // Name and summary are both longer than the column, so each of them could push the row wider
    // than the pane.
    s.name = L"产品讨论组（第三季度版本评审）";
    s.desc = L"好的，我下午改完发你，第三部分的数据需要再核对一下";
    s.belong = SessionGroup;
    s.time = QDateTime(QDate(2026, 3, 2), QTime(9, 30)).toMSecsSinceEpoch();
    controls.chatFake.sessions = {s};
    CMsgHistoryWin win;
    win.resize(900, 620);
    win.loadConversations();
    win.show();
    CCommonTree* tree = win.conversationTree();
    auto* row = qobject_cast<CComplexHeadItem*>(tree->itemById(QStringLiteral("peer")));
    ASSERT_NE(row, nullptr);
    // Positions mean something only once the row is shown and the pane has its width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->isVisible() && tree->viewport()->width() > 0; }, 10000));
    QApplication::processEvents();
    const QRect inView(row->mapTo(tree->viewport(), QPoint(0, 0)), row->size());
    // Both sides are inclusive right edges, so they can be compared directly. The time's edge
    // below is exclusive and is compared with the width instead.
    EXPECT_LE(inView.right(), tree->viewport()->rect().right());
    QWidget* time = row->timeLabel();
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(time->isHidden());
    EXPECT_LE(time->mapTo(tree->viewport(), QPoint(time->width(), 0)).x(), tree->viewport()->width())
        << "the time lies inside the pane";
}

// Saves pictures of the window in its main states and checks some facts on the way. It opens its
// own windows instead of the fixture's panel, so it waits on their history boxes and not with
// settle().
TEST_F(MsgHistoryTest, GalleryManagerWithTreeTabsDatesAndPaging)
{
    const qint64 t = kDay1.toMSecsSinceEpoch();
    const QString texts[] = {QStringLiteral("早上好，今天的会议改到下午三点[微笑]"), QStringLiteral("收到，我会准时参加。"),
        QStringLiteral("会议纪要在这里：www.example.com/notes"), QStringLiteral("谢谢！[强]")};
    for (int i = 0; i < 24; ++i) {
        // Six messages a day for four days, seven minutes apart. The one with i = 21 is m22, on
        // the fourth day at 10:21; its even number makes it the user's own, so its failure shows a
        // mark.
        CMessage m = textMessage(i + 1, t + (i / 6) * kDay + (i % 6) * 7 * kMinute, texts[i % 4]);
        // One of the user's that failed to send.
        if (i == 21)
            m.status = MessageFailed;
        store(m);
    }
    CMessage file = makeMessage(QStringLiteral("f1"), MsgFile, true, t + 3 * kDay + 50 * kMinute,
        QStringLiteral("季度报告.pdf"));
    file.belong = SessionUser;
    file.attachment->length = 2.5 * 1024 * 1024;
    store(file);
    CMessage longName = makeMessage(QStringLiteral("f2"), MsgFile, false, t + 3 * kDay + 52 * kMinute,
        QStringLiteral("第三季度华东区域销售数据汇总与下季度预算调整方案（最终修订版，请各部门负责人审阅后反馈）.xlsx"));
    longName.belong = SessionUser;
    longName.attachment->length = 830 * 1024;
    store(longName);
    // A read-once message not yet opened shows only its placeholder here.
    CMessage burn = textMessage(25, t + 3 * kDay + 55 * kMinute, QStringLiteral("只能看一次的内容"));
    burn.callback = 1;
    store(burn);
    CSession s;
    s.id = kPeer;
    s.name = L"张三";
    storeChat.sessions = {s};
    CUser u;
    u.id = L"peer";
    u.name = L"张三";
    CUser v;
    v.id = L"u2";
    v.name = L"李四";
    storeControls.contactsFake.friends = {u, v};
    // Known to the store too, so the rows show the sender's name.
    center->saveUser(u);
    center->saveUser(v);

    QDir dir(QStringLiteral(VELTA_BINARY_DIR));
    dir.mkpath(QStringLiteral("gallery"));
    // Lets the layout settle, saves the picture and also checks that the widget has no control
    // without an accessible name, so each state shown here is covered by that check too.
    const auto save = [&dir](QWidget* widget, const char* name) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(widget->grab().toImage().save(dir.filePath(QStringLiteral("gallery/") + QLatin1String(name))));
        EXPECT_EQ(unnamedControls(widget), "") << name;
    };
    CMsgHistoryWin win;
    win.resize(900, 620);
    win.show();
    // Nothing chosen yet: the logo alone on the right.
    save(&win, "chat_history_idle.png");
    CCommonTree* tree = win.conversationTree();
    tree->setGroupOpenById(QStringLiteral("2"), true);
    win.onItemClicked(tree->itemById(QStringLiteral("2")));
    ASSERT_TRUE(win.selectConversation(QStringLiteral("peer")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.historyBox()->isBusy(); }, 30000));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(win.historyBox()->showState(), CBaseMsgHistoryShowBox::ShowList);
    save(&win, "chat_history.png");
    win.historyBox()->selectTab(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.historyBox()->isBusy(); }, 30000));
    save(&win, "chat_history_files.png");
    win.historyBox()->selectTab(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.historyBox()->isBusy(); }, 30000));

    // A month of six weeks in the date picker, and a search text longer
    // than its box.
    CMsgHistoryShowBox* box = win.historyBox();
    box->showCalendar();
    ASSERT_NE(box->calendar(), nullptr);
    box->calendar()->setCurrentPage(2026, 8);
    save(box->calendar(), "chat_history_calendar.png");
    // Closed before the window is activated again, so that the focus set next goes to the search
    // box and the picture shows it there.
    box->calendar()->close();
    win.activateWindow();
    box->searchBox()->lineEdit()->setFocus();
    // The text is only typed in, the search is not started, so the picture still shows the page.
    box->searchBox()->setText(QStringLiteral("会议纪要在这里的第三部分"));
    save(&win, "chat_history_search.png");

    // Opened from a chat window: the recent conversations with their last texts.
    s.desc = L"好的，我下午改完发你，第三部分的数据需要再核对一下";
    s.unread = 2;
    s.time = t + 3 * kDay;
    CSession g;
    g.id = L"g1";
    g.name = L"产品讨论组（第三季度版本评审）";
    g.belong = SessionGroup;
    g.desc = L"李四：收到";
    // Both lists come from the same fake; the window opened next reads this one, while win keeps
    // what it was given.
    storeChat.sessions = {s, g};
    CMsgHistoryWin recent;
    recent.resize(900, 620);
    recent.show();
    recent.loadConversations();
    ASSERT_TRUE(recent.selectConversation(QStringLiteral("peer")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recent.historyBox()->isBusy(); }, 30000));
    save(&recent, "chat_history_recent.png");

    // The last message deleted here: the row reads the one before it, as
    // the main window's recent list does.
    CHistoryView* view = recent.historyBox()->messageView();
    CHistoryItem* last = view->itemById(QStringLiteral("m25"));
    ASSERT_NE(last, nullptr);
    view->setContextItem(last);
    recent.historyBox()->onActionDel();
    // StoreChat deletes but posts no news about the conversation, so the test posts it as the
    // message service would.
    CSession after = s;
    after.desc = L"[文件]季度报告.pdf";
    after.unread = 0;
    bus.notify(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, kPeer, L"m25", &after);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.pendingCount() == 0 && !bus.deliveryDue(); }, 10000));
    save(&recent, "chat_history_recent_after_delete.png");
}

// Checks the height of the date picker with a month that needs the most rows: with Monday first, 1
// and 2 August 2026 take the first row, four full weeks follow, and the 31st is alone in the
// sixth.
TEST_F(MsgHistoryTest, DatePickerShowsEverySixthWeek)
{
    CMsgHistoryWin win;
    win.show();
    CMsgHistoryShowBox* box = win.historyBox();
    box->showCalendar();
    ASSERT_NE(box->calendar(), nullptr);
    // August 2026 begins on a Saturday: its weeks, from Monday, fill six rows.
    box->calendar()->setCurrentPage(2026, 8);
    QApplication::processEvents();
    // Qt's own name for the table inside a calendar widget; it is reached by that name to measure
    // the rows.
    auto* days = box->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    // Row 0 holds the names of the days, so the index of the last row is also the number of weeks.
    const int last = days->model()->rowCount() - 1;
    EXPECT_EQ(last, 6) << "the day names and six weeks";
    EXPECT_LE(days->rowViewportPosition(last) + days->rowHeight(last), days->viewport()->height())
        << "the sixth week lies wholly in view";
    box->calendar()->close();
}

} // namespace

