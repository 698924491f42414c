// Quick replies: the pop-up's size, choosing, and saving the phrases.

#include "ChatTestSupport.h"

#include "tests/support/FakeWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/QuickReplySetWin.h"
#include "ui/chat/QuickReplyWin.h"
#include "ui/kit/CommonList.h"

#include <QTextEdit>

namespace {

// Checks the two quick-reply windows against a fake chat control. A test puts phrases into the
// fake before it builds a window, calls the window's slots directly, then reads back the window's
// state, the calls the fake recorded or the message texts that came up. The message hook is
// swapped for one that adds the texts to a list, so they can be checked in the order they came.
class QuickReplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        chatHooks().showMessage = [this](QWidget*, const QString&, const QString& text) { boxes << text; };
    }
    // The hook set above captures this fixture, so it has to go before the fixture does.
    void TearDown() override { resetChatHooks(); }

    FakeWindowControls controls;
    QStringList boxes;
};

TEST_F(QuickReplyTest, PopupSizeFollowsTheRows)
{
    struct Case {
        int rows;
        int height;
    };
    // The heights fit 27 plus 25 a row, with a ceiling of 280: 10 rows give 277, while 11 would
    // give 302 and get 280.
    const Case cases[] = {{0, 27}, {1, 52}, {10, 277}, {11, 280}, {20, 280}};
    for (const Case& c : cases) {
        QStringList phrases;
        for (int i = 0; i < c.rows; ++i)
            phrases << QStringLiteral("p%1").arg(i);
        controls.chatFake.quickReplies = phrases;
        CQuickReplyWin win;
        EXPECT_EQ(win.height(), c.height) << c.rows;
        EXPECT_EQ(win.rowCount(), c.rows);
        if (c.rows == 0) {
            EXPECT_EQ(win.width(), 100);
        }
    }

    controls.chatFake.quickReplies = QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    CQuickReplyWin win;
    EXPECT_EQ(win.rowCount(), 2) << "empty phrases get no row";
    const int width = win.width();
    win.appendItem(QString(80, QLatin1Char('w')));
    EXPECT_GT(win.width(), width);
    const int wide = win.width();
    win.appendItem(QStringLiteral("x"));
    EXPECT_EQ(win.width(), wide) << "the width never shrinks";
}

TEST_F(QuickReplyTest, ChoosingOrAskingForSettings)
{
    controls.chatFake.quickReplies = QStringList{QStringLiteral("好的")};
    CQuickReplyWin chosen;
    chosen.onClickItem(QStringLiteral("好的"));
    EXPECT_EQ(chosen.chosenText(), QStringLiteral("好的"));
    EXPECT_FALSE(chosen.isSetRequested());

    CQuickReplyWin settings;
    settings.onBtnSetQuick();
    EXPECT_TRUE(settings.isSetRequested());
    EXPECT_TRUE(settings.chosenText().isEmpty());

    CQuickReplyWin nothing;
    nothing.show();
    nothing.close();
    EXPECT_TRUE(nothing.chosenText().isEmpty());
    EXPECT_FALSE(nothing.isSetRequested());
}

TEST_F(QuickReplyTest, SavingThePhrases)
{
    controls.chatFake.quickReplies = QStringList{QStringLiteral("一"), QString(), QStringLiteral("二")};
    CQuickReplySetWin win;
    EXPECT_EQ(win.editText(), QStringLiteral("一\n二")) << "one phrase per line";

    // Four lines go in and two phrases come out: a line of nothing but spaces or tabs is dropped,
    // while leading spaces before a phrase stay.
    win.setEditText(QStringLiteral("  leading kept\n \t \n\nlast"));
    win.onBtnSave();
    EXPECT_EQ(controls.chatFake.lastArgs("setQuickReply"),
              (QStringList{QStringLiteral("  leading kept"), QStringLiteral("last")}));
    EXPECT_TRUE(win.isSaved());

    CQuickReplySetWin blank;
    blank.setEditText(QStringLiteral(" \n\t"));
    // The save above was recorded, so the record is emptied first; the counts of 0 below then
    // speak for the two refused saves.
    controls.chatFake.clear();
    blank.onBtnSave();
    EXPECT_EQ(boxes.value(0), QStringLiteral("内容不能为空！"));
    EXPECT_EQ(controls.chatFake.count("setQuickReply"), 0);

    // The server keeps the list joined by "|": such a phrase would come back
    // as two.
    CQuickReplySetWin pipe;
    pipe.setEditText(QStringLiteral("a|b\nc"));
    pipe.onBtnSave();
    // The list of texts runs on across both windows: index 0 came from the blank one, index 1 from
    // this one.
    EXPECT_EQ(boxes.value(1), CQuickReplySetWin::separatorText());
    EXPECT_EQ(controls.chatFake.count("setQuickReply"), 0);
    EXPECT_FALSE(pipe.isSaved());
}

} // namespace
