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

namespace {

constexpr qint64 kStart = 1765700000000;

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
    void store(int count)
    {
        auto& stored = controls.chatFake.messages[L"peer"];
        for (int i = 0; i < count; ++i)
            stored.push_back(makeMessage(QStringLiteral("m%1").arg(i), MsgText, i % 2, kStart + i * 60000, "x"));
    }

    FakeWindowControls controls;
    CSession session;
    CShowMessage show;  // asks the window-facing controls
    CSessionView view;
};

TEST_F(SessionPagerTest, NewestPageThenOlderPagesFromTheOldestShown)
{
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
    const std::wstring oldest = pager.oldestId();

    emit view.seeMore();
    const QStringList older = controls.chatFake.lastArgs("getMessagePage");
    EXPECT_EQ(older.at(2), QString::fromStdWString(oldest)) << "an older page asks from the oldest message shown";
    EXPECT_EQ(older.at(3), QString::number(static_cast<int>(PageDirection::Older)));
    EXPECT_EQ(view.loadState(), ViewLoaded);
    view.repaint();
    EXPECT_EQ(view.loadState(), ViewIdle);
}

TEST_F(SessionPagerTest, ShortPageEndsTheHistory)
{
    store(6);
    CSessionPager pager(&show);
    EXPECT_EQ(pager.showNewestPage(), 6);
    EXPECT_FALSE(pager.hasOlder());
    EXPECT_EQ(view.seeMoreState(), SeeMoreNothing);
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
