// Paging a conversation into its view through the window-facing controls.

#include "ChatTestSupport.h"

#include "tests/support/FakeWindowControls.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionPager.h"
#include "ui/chat/ShowMessage.h"
#include "ui/chat/WindowRowControl.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {


// Runs a real pager, message show and view over a store of fake messages. The fixture ties the
// show to the view and to one peer conversation; a test fills the store, then builds a pager and
// asks it for pages. Requests travel from the pager to the fake chat control, whose recorded
// arguments give the key, direction and count, and the rows come back into the view. The store has
// to be filled before the first page is asked for. The last test leaves paging aside and checks
// that rows get their data from the same fakes.
class SessionPagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.id = L"peer";
        session.belong = SessionUser;
        show.init(&view, session);
        view.resize(600, 400);
        view.show();
    }
    // Appends messages m0, m1 and so on, oldest first, with rising times; the i % 2 flag
    // alternates the sender's side.
    void store(int count)
    {
        auto& stored = controls.chatFake.messages[L"peer"];
        for (int i = 0; i < count; ++i)
            stored.push_back(makeMessage(QStringLiteral("m%1").arg(i), MsgText, i % 2, kStart + i * 60000, "x"));
    }

    // Declared first, so the fakes are in place before the show is built and are destroyed after
    // it.
    FakeWindowControls controls;
    CSession session;
    CShowMessage show;  // asks the window-facing controls
    CSessionView view;
};

TEST_F(SessionPagerTest, NewestPageThenOlderPagesFromTheOldestShown)
{
    // Five more than a page holds: the first page comes back full with 20, so the link for older
    // messages stays on offer.
    store(25);
    CSessionPager pager(&show);
    EXPECT_EQ(pager.showNewestPage(), 20);
    EXPECT_EQ(view.seeMoreState(), SeeMoreLink);
    const QStringList first = controls.chatFake.lastArgs("getMessagePage");
    EXPECT_EQ(first.at(2), QString()) << "the newest page has no key";
    EXPECT_EQ(first.at(3), QString::number(static_cast<int>(PageDirection::Newer)));
    EXPECT_EQ(first.at(4), QStringLiteral("20"));
    QApplication::processEvents();
    EXPECT_TRUE(view.isAtBottom());
    // Read before the older page is asked for, since loading one can move the oldest shown message
    // further back.
    const std::wstring oldest = pager.oldestId();

    emit view.seeMore();
    const QStringList older = controls.chatFake.lastArgs("getMessagePage");
    EXPECT_EQ(older.at(2), QString::fromStdWString(oldest)) << "an older page asks from the oldest message shown";
    EXPECT_EQ(older.at(3), QString::number(static_cast<int>(PageDirection::Older)));
    EXPECT_EQ(view.loadState(), ViewLoaded);
    // The load is finished by painting: the state stays at loaded until the view has been drawn
    // once, and then goes idle.
    view.repaint();
    EXPECT_EQ(view.loadState(), ViewIdle);
}

// Pages by key, as the store does: older pages end just before the key.
class KeyedPages : public FakeChatControl
{
public:
    // Copies up to count messages that end just before the key, oldest first. With 70 stored and
    // key m50, end is 50 and m30 to m49 go out. An empty or unknown key, or the newer direction,
    // leaves end at the size and gives the newest page. The result is false when nothing was
    // copied.
    bool getMessagePage(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType, const std::wstring& key,
                        PageDirection direction, int count, MsgType) override
    {
        const std::vector<CMessage>& stored = messages[conversationId];
        int end = static_cast<int>(stored.size());
        if (direction == PageDirection::Older && !key.empty()) {
            for (int i = 0; i < end; ++i)
                if (stored[static_cast<size_t>(i)].id == key) {
                    end = i;
                    break;
                }
        }
        for (int i = std::max(0, end - count); i < end; ++i)
            out.push_back(std::make_unique<CMessage>(stored[static_cast<size_t>(i)]));
        return !out.empty();
    }
};

// An older page goes in above the rows being read, which stay exactly where
// they were on screen: rows of every height (faces, wrapped texts, files).
TEST_F(SessionPagerTest, OlderPageKeepsTheRowsBeingReadInPlace)
{
    KeyedPages chat;
    auto& stored = chat.messages[L"peer"];
    // Seventy messages make one newest page, m50 to m69, and three older ones: m30 to m49, m10 to
    // m29 and the last ten.
    for (int i = 0; i < 70; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        if (i % 7 == 3) {
            stored.push_back(makeMessage(id, MsgFile, i % 2, kStart + i * 400000, "报告.pdf"));
            continue;
        }
        const std::string text = i % 3 == 0 ? std::string(40, 'w') + " 一段更长的文字[微笑]，让气泡换行 " + std::to_string(i)
                                            : "短[微笑]" + std::to_string(i);
        stored.push_back(makeMessage(id, MsgText, i % 2, kStart + i * 400000, text.c_str()));
    }
    CSessionPager pager(&show, &chat);
    pager.showNewestPage();
    QApplication::processEvents();
    for (int page = 0; page < 3; ++page) {
        view.verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        // The row is held by pointer because oldestId() names another message once the older page
        // is in.
        CSessionItem* read = view.itemById(QString::fromStdWString(pager.oldestId()));
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return read->isVisible(); }, 10000));
        const int top = read->mapTo(&view, QPoint(0, 0)).y();
        EXPECT_EQ(pager.onSeeMore(), page < 2 ? 20 : 10);
        view.repaint();
        QApplication::processEvents();
        view.repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return read->isVisible(); }, 10000)) << "page " << page;
        EXPECT_EQ(read->mapTo(&view, QPoint(0, 0)).y(), top) << "page " << page;
        // The bar was at 0 before the load, so a value above 0 shows that the view scrolled down
        // by what went in above.
        EXPECT_GT(view.verticalScrollBar()->value(), 0);
    }
}

TEST_F(SessionPagerTest, ShortPageEndsTheHistory)
{
    // Six is less than a page of 20, which tells the pager that nothing older is stored.
    store(6);
    CSessionPager pager(&show);
    EXPECT_EQ(pager.showNewestPage(), 6);
    EXPECT_FALSE(pager.hasOlder());
    EXPECT_EQ(view.seeMoreState(), SeeMoreNothing);
    // The count is taken after the first page, so an unchanged count proves that asking again sent
    // no request and just showed the tip.
    const int calls = controls.chatFake.count("getMessagePage");
    EXPECT_EQ(pager.onSeeMore(), 0);
    EXPECT_EQ(controls.chatFake.count("getMessagePage"), calls);
    ASSERT_NE(view.topTip(), nullptr);
    EXPECT_EQ(view.topTip()->text(), QStringLiteral("没有更早的消息记录!"));
}

TEST_F(SessionPagerTest, RowsAskTheWindowControls)
{
    controls.accountFake.currentUser.id = L"me-id";
    controls.filesFake.states[L"f1"] = TransferStatus::Running;
    CMessage stored = makeMessage("s1", MsgText, true, kStart, "x");
    controls.chatFake.messages[L"peer"].push_back(stored);
    // Built without arguments, it still answers from the fakes set up above. A file id without a
    // state reads as no transfer.
    CWindowRowControl rows;
    EXPECT_EQ(rows.currentUserId(), QStringLiteral("me-id"));
    EXPECT_EQ(rows.transferState(QStringLiteral("f1")), TransferRunning);
    EXPECT_EQ(rows.transferState(QStringLiteral("other")), TransferNone);
    CMessage out;
    EXPECT_TRUE(rows.getMessage(out, QStringLiteral("peer"), QStringLiteral("s1"), SessionUser));
    EXPECT_EQ(out.id, L"s1");
    EXPECT_TRUE(rows.deleteMessage(QStringLiteral("peer"), QStringLiteral("s1")));
    EXPECT_EQ(controls.chatFake.count("deleteMessage"), 1);

    // An own row takes the signed-in user's avatar.
    CSessionItem* row = show.createItem(makeMessage("own", MsgText, false, kStart, "y"), true);
    EXPECT_EQ(row->userId(), QStringLiteral("me-id"));
}

} // namespace
