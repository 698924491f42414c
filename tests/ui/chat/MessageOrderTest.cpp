// The chat window stands a conversation's messages in the order the store
// gives them (the server's time, then the order of storing): an own message
// takes its place once the server has stamped it, a received one at once,
// and a window opened again shows the same order.

#include "ChatTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/SecretStore.h"
#include "foundation/UserConfig.h"
#include "model/DataList.h"
#include "model/Entities.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>

#include <list>
#include <memory>

namespace message_order {

constexpr qint64 kBase = 1765700000000; // older messages a minute apart from here
constexpr qint64 kMinuteMs = 60000;

class NoSecrets : public ISecretStore
{
public:
    Result writeSecret(const QString&, const QString&) override { return Result::Unavailable; }
    Result readSecret(const QString&, QString&) override { return Result::Unavailable; }
    Result deleteSecret(const QString&) override { return Result::Unavailable; }
};

class MessageOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        chatHooks().flashWindow = [](QWidget*) {};
        chatHooks().stopFlashWindow = [](QWidget*) {};
        CLocalEnvironmentOptions options;
        options.rootDir = root.path();
        options.secretStore = std::make_shared<NoSecrets>();
        options.autoStartDir = root.path() + QStringLiteral("/autostart");
        center = std::make_unique<CDataCenter>(std::make_unique<CLocalEnvironment>(options));
        center->installModelContext();
        ASSERT_TRUE(center->openDatabase((root.path() + QStringLiteral("/Users/me/db/ZU.db")).toStdWString()));
        CUser me;
        me.id = L"me";
        me.name = L"我";
        center->setCurrentUser(me);
        dirs = std::make_unique<TempAccountDirs>();
        controls.accountFake.currentUser.id = L"me";
        controls.chatFake.numberMessageIds = true;
        controls.chatFake.nextMessageId = L"sent";
        CSession peer;
        peer.id = L"peer";
        peer.name = L"张三";
        peer.belong = SessionUser;
        controls.chatFake.sessions = {peer};
    }
    void TearDown() override
    {
        dirs.reset();
        resetChatHooks();
        ModelContext::setAccountDirs(nullptr);
    }

    static CMessage text(const QString& id, bool received, qint64 time, const QString& content)
    {
        CMessage m = makeMessage(id, MsgText, received, time, content);
        m.belong = SessionUser;
        return m;
    }
    void store(const CMessage& message) { ASSERT_TRUE(center->saveMessage(message)); }
    // The conversation as the store stands it, oldest first.
    QStringList storeOrder()
    {
        std::list<CMessage*> page;
        center->getMessagePage(page, L"peer", SessionUser, L"", true, 100, 0);
        QStringList ids;
        for (CMessage* m : page) {
            ids << QString::fromStdWString(m->id);
            deleteData(m);
        }
        return ids;
    }
    // The window opened on the conversation, its first page read from the store.
    std::unique_ptr<CSessionWin> openFromStore()
    {
        auto win = std::make_unique<CSessionWin>(QStringLiteral("peer"));
        win->resize(710, 600);
        win->show();
        QApplication::processEvents();
        std::list<CMessage*> page;
        center->getMessagePage(page, L"peer", SessionUser, L"", false, 20, 0);
        CDataList list;
        for (CMessage* m : page) {
            list.add(m);
            deleteData(m);
        }
        win->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", &list);
        QApplication::processEvents();
        return win;
    }

    // The ids of the view's message rows, top to bottom.
    static QStringList rowIds(const CSessionView* view)
    {
        QStringList ids;
        for (int row = 1; row < view->count(); ++row) {
            if (view->rowType(row) != ItemTime)
                ids << view->rowId(row);
        }
        return ids;
    }
    // Where the time rows are wrong: one not heading a message of its time,
    // or a message more than five minutes after the one above without one.
    static QStringList strayTimeRows(const CSessionView* view)
    {
        QStringList faults;
        qint64 previous = 0;
        for (int row = 1; row < view->count(); ++row) {
            if (auto* time = qobject_cast<CSessionTimeItem*>(view->itemAtRow(row))) {
                if (row + 1 >= view->count() || view->rowType(row + 1) == ItemTime
                    || view->rowTime(row + 1) != time->time())
                    faults << QStringLiteral("time row %1 heads no message of its time").arg(row);
                continue;
            }
            const bool headed = view->rowType(row - 1) == ItemTime;
            if (!headed && (previous == 0 || view->rowTime(row) - previous > 5 * kMinuteMs))
                faults << view->rowId(row) + QStringLiteral(" has no time row");
            previous = view->rowTime(row);
        }
        return faults;
    }

    FakeWindowControls controls;
    QTemporaryDir root;
    std::unique_ptr<CDataCenter> center;
    std::unique_ptr<TempAccountDirs> dirs;
};

// Sent while the other side's message is on its way: the other's message is
// received before the server answers for ours. Wherever the server's time
// puts ours (after the other's, before it, the same millisecond; once far
// enough after it for a time row of its own), the window stands both as the
// store does, also when opened again, and a reader at the end stays there.
TEST_F(MessageOrderTest, AnOwnMessageTakesItsPlaceByTheServersTime)
{
    struct Case {
        const char* name;
        qint64 ackAfterReceived; // the server's time of ours less the other's
        bool readingAbove = false; // the person scrolled up before the other's came
    };
    const Case cases[] = {
        {"stamped after the other's", 2000},
        {"stamped before the other's", -2000},
        {"stamped the same millisecond", 0},
        {"stamped ten minutes after", 10 * kMinuteMs},
        {"stamped after the other's, read from further up", 2000, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // A conversation long enough to scroll.
        for (const QString& id : storeOrder())
            center->deleteMessage(L"peer", id.toStdWString());
        for (int i = 0; i < 12; ++i)
            store(text(QStringLiteral("old%1").arg(i), i % 2 == 0, kBase + i * kMinuteMs, QStringLiteral("第%1条").arg(i)));
        auto win = openFromStore();
        CSessionView* view = win->messageView();
        ASSERT_EQ(rowIds(view), storeOrder());

        // Ours is written and stored as being sent, with this computer's time.
        const qint64 sent = kBase + 20 * kMinuteMs;
        controls.chatFake.sendTime = sent;
        win->sendMessage(MsgText, QStringLiteral("我的"));
        const QString local = QStringLiteral("sent%1").arg(n);
        ASSERT_NE(view->itemById(local), nullptr);
        CMessage mine = text(local, false, sent, QStringLiteral("我的"));
        mine.status = MessageSending;
        mine.isLocal = 1;
        store(mine);

        QScrollBar* bar = view->verticalScrollBar();
        if (c.readingAbove) {
            bar->setValue(bar->minimum() + 10);
            QApplication::processEvents();
            ASSERT_LT(bar->value(), bar->maximum());
        }
        const int readAt = bar->value();
        // The other's arrives meanwhile; ours, not answered yet, stays last.
        CMessage theirs = text(QStringLiteral("theirs%1").arg(n), true, sent + 1000, QStringLiteral("对方的"));
        store(theirs);
        win->notify(UiNotifyModule::MessageReceived, 2, theirs.id, L"", &theirs);
        QApplication::processEvents();
        EXPECT_EQ(rowIds(view).mid(12), (QStringList{QString::fromStdWString(theirs.id), local}));

        // The server's answer: its id and time for ours.
        const QString server = QStringLiteral("srv%1").arg(n);
        const qint64 stamped = theirs.time + c.ackAfterReceived;
        ASSERT_TRUE(center->updateMessageId(L"peer", local.toStdWString(), server.toStdWString(), stamped, MessageAcked));
        CMessage acked = text(server, false, stamped, QStringLiteral("我的"));
        win->notify(UiNotifyModule::MessageAcked, 2, local.toStdWString(), L"", &acked);
        QApplication::processEvents();

        const QStringList stored = storeOrder();
        EXPECT_EQ(rowIds(view), stored);
        EXPECT_EQ(strayTimeRows(view), QStringList());
        if (c.readingAbove) {
            EXPECT_EQ(bar->value(), readAt) << "the rows read stay where they were";
        } else {
            EXPECT_TRUE(view->isAtBottom());
            EXPECT_EQ(bar->value(), bar->maximum());
        }
        if (n == 1) {
            const QString picture = QDir(QStringLiteral(VELTA_BINARY_DIR)).filePath(QStringLiteral("chat_message_order.png"));
            ASSERT_TRUE(win->grab().save(picture));
        }

        // Opened again: the same order.
        win.reset();
        auto again = openFromStore();
        EXPECT_EQ(rowIds(again->messageView()), stored);
    }
}

// Received messages go where their time puts them too: one the server
// stamped before the newest shown goes above it, one of the same time
// below it (stored later).
TEST_F(MessageOrderTest, AReceivedMessageTakesItsPlaceByTheServersTime)
{
    for (int i = 0; i < 3; ++i)
        store(text(QStringLiteral("old%1").arg(i), true, kBase + i * kMinuteMs, QStringLiteral("第%1条").arg(i)));
    auto win = openFromStore();
    CSessionView* view = win->messageView();
    for (const auto& [id, time] : {std::pair<QString, qint64>{QStringLiteral("late"), kBase + 90 * 1000},
                                   std::pair<QString, qint64>{QStringLiteral("tie"), kBase + 2 * kMinuteMs}}) {
        CMessage m = text(id, true, time, id);
        store(m);
        win->notify(UiNotifyModule::MessageReceived, 2, m.id, L"", &m);
    }
    QApplication::processEvents();
    EXPECT_EQ(rowIds(view), storeOrder());
    EXPECT_EQ(rowIds(view), (QStringList{"old0", "old1", "late", "old2", "tie"}));
    EXPECT_EQ(strayTimeRows(view), QStringList());
}

} // namespace message_order
