// Messages into rows: the row for each kind, time rows, recalls, burn rows,
// file states and transfer reports.

#include "ChatTestSupport.h"

#include "foundation/FileUtil.h"
#include "network/http/IZUHttpTransfer.h"

#include "ui/chat/Bubble.h"
#include "ui/kit/ShowTextEdit.h"
#include "ui/chat/CountdownWidget.h"
#include "ui/chat/SessionImageItem.h"
#include "ui/chat/SessionOnlineFileErr.h"
#include "ui/chat/SessionOnlineFileItem.h"
#include "ui/chat/SessionRichLinkItem.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/chat/SessionTipBoxItem.h"
#include "ui/chat/SessionVideoItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "model/Photo.h"
#include "tests/support/RecordingDesktopShell.h"
#include "network/UiNotify.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>

#include <malloc.h>

namespace {


// A group conversation's view, beside the fixture's one-to-one view.
struct GroupConversation {
    explicit GroupConversation(IChatRowControl* control)
        : show(control)
    {
        CSession group;
        group.id = L"g1";
        group.belong = SessionGroup;
        show.init(&view, group);
    }
    CSessionView view;
    CShowMessage show;
};

class ShowMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSession session;
        session.id = L"peer";
        session.belong = SessionUser;
        show.init(&view, session);
        view.resize(600, 400);
        view.show();
    }
    // Row kinds from row 1 on: "time", or the class name of the row.
    QStringList rows() { return rowsOf(view); }
    static QStringList rowsOf(const CSessionView& view)
    {
        QStringList out;
        for (int i = 1; i < view.count(); ++i) {
            CSessionItem* row = view.itemAtRow(i);
            out << (row->type() == ItemTime ? QStringLiteral("time")
                                            : QString::fromLatin1(row->metaObject()->className()) + ":" + row->id());
        }
        return out;
    }
    QString rowText(const QString& id)
    {
        CSessionItem* row = view.itemById(id);
        if (auto* text = qobject_cast<CSessionTextItem*>(row))
            return text->textView()->toPlainText();
        return row ? row->text() : QString();
    }

    TempAccountDirs dirs;
    FakeChatRowControl control;
    CShowMessage show{&control};
    CSessionView view;
};

TEST_F(ShowMessageTest, RowByAttachmentKindTable)
{
    struct Case {
        int kind;
        bool received;
        const char* rowClass;
        QString text;
    };
    const QList<Case> cases = {
        {MsgPrompt, true, "CSessionOnlineFileErr", "对方不在线"},
        {MsgText, true, "CSessionTextItem", "你好 <b>x</b>"},
        {MsgImage, false, "CSessionImageItem", ""},
        {MsgPosition, true, "CSessionImageItem", "北京"},
        {MsgFile, true, "CSessionOnlineFileItem", "a.docx"},
        {MsgVideo, false, "CSessionVideoItem", ""},
        {MsgShake, true, "CSessionTipBoxItem", "对方给您发送了一个抖动窗口"},
        {MsgShake, false, "CSessionTipBoxItem", "您发送了一个窗口抖动"},
        {MsgTalk, true, "CSessionTextItem", "[暂不支持该类型的信息！]"},
        {MsgAudio, true, "CSessionTextItem", "[暂不支持该类型的信息！]"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("m%1").arg(n++);
        const CMessage message = makeMessage(id, c.kind, c.received, kStart + n * 10 * kMinute, c.text);
        CSessionItem* row = show.createItem(message, true);
        ASSERT_NE(row, nullptr) << id.toStdString();
        EXPECT_STREQ(row->metaObject()->className(), c.rowClass) << id.toStdString();
        if (c.kind == MsgPrompt || c.kind == MsgText || c.kind == MsgShake || c.kind == MsgTalk || c.kind == MsgAudio) {
            EXPECT_EQ(rowText(id), c.text) << id.toStdString();
        }
        if (auto* rich = qobject_cast<CSessionRichItem*>(row)) {
            EXPECT_EQ(rich->direction(), c.received ? BubbleLeft : BubbleRight) << id.toStdString();
        }
        EXPECT_EQ(row->userId(), c.received ? QStringLiteral("peer") : QStringLiteral("me"));
    }
    // The same id again answers the row already shown and adds nothing.
    const int count = view.count();
    EXPECT_EQ(show.createItem(makeMessage("m1", MsgText, true, kStart + 99 * kMinute, "x"), true),
              view.itemById("m1"));
    EXPECT_EQ(view.count(), count);

    // No attachment, or a rich link without links: no row and no stray time row.
    CMessage bare;
    bare.id = L"bare";
    bare.time = kStart + 500 * kMinute;
    EXPECT_EQ(show.createItem(bare, true), nullptr);
    EXPECT_EQ(show.createItem(makeMessage("nolink", MsgRichLink, true, kStart + 600 * kMinute), true), nullptr);
    EXPECT_EQ(view.count(), count);
}

// Each row of the view carries what it shows as plain text, who sent it
// first, so a screen reader reads it and typing finds it; the view still
// paints none of it.
// A text with nothing in it (what a mistyped text from the server was read
// as) shows as a message this client cannot show, never as an empty bubble:
// shown at once, in a run of received texts, and at the top of history.
TEST_F(ShowMessageTest, ATextWithNothingToShowIsTheUnsupportedRow)
{
    const QString unsupported = QStringLiteral("[暂不支持该类型的信息！]");
    show.createItem(makeMessage("own", MsgText, false, kStart, ""), true);
    show.appendScrollingSoon(makeMessage("run", MsgText, true, kStart + kMinute, ""));
    QApplication::processEvents();
    show.createItem(makeMessage("old", MsgText, true, kStart - 60 * kMinute, ""), false);
    for (const char* id : {"own", "run", "old"}) {
        ASSERT_NE(view.itemById(id), nullptr) << id;
        EXPECT_EQ(rowText(id), unsupported) << id;
    }
}

TEST_F(ShowMessageTest, RowsCarryTheirTextForReadersAndTyping)
{
    GroupConversation group(&control);
    group.view.resize(600, 400);
    struct Case {
        const char* id;
        int kind;
        bool received;
        bool burn;
        QString text;
        QString row;
    };
    const Case cases[] = {
        {"t1", MsgText, true, false, "你好 <b>x</b>", "张三：你好 <b>x</b>"},
        {"t2", MsgText, false, false, "收到", "我：收到"},
        {"i1", MsgImage, true, false, "", "张三：[图片]"},
        {"f1", MsgFile, true, false, "a.docx", "张三：[文件]a.docx"},
        {"p1", MsgPosition, false, false, "北京", "我：[位置]北京"},
        {"b1", MsgText, true, true, "秘密", "张三：[阅后即焚]"},
        {"s1", MsgShake, true, false, "", "对方给您发送了一个抖动窗口"},
    };
    int n = 0;
    for (const Case& c : cases) {
        CMessage message = makeMessage(QLatin1String(c.id), c.kind, c.received, kStart + ++n * 10 * kMinute, c.text);
        message.belong = SessionGroup;
        if (c.burn)
            message.callback = 1;
        CSessionItem* made = group.show.createItem(message, true);
        ASSERT_NE(made, nullptr) << c.id;
        const int at = group.view.rowOfItem(made);
        const QModelIndex index = group.view.model()->index(at, 0);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.row) << c.id;
        // The row before it is its time row, read as the time it shows.
        CSessionItem* above = group.view.itemAtRow(at - 1);
        ASSERT_NE(above, nullptr) << c.id;
        if (above->type() == ItemTime) {
            EXPECT_FALSE(above->text().isEmpty()) << c.id;
            EXPECT_EQ(group.view.model()->index(at - 1, 0).data(Qt::DisplayRole).toString(), above->text()) << c.id;
        }
    }
    // Typing a sender's name finds the first of their rows.
    group.view.keyboardSearch(QString());
    group.view.keyboardSearch(QStringLiteral("我"));
    ASSERT_TRUE(group.view.currentIndex().isValid());
    EXPECT_EQ(group.view.currentIndex().data(Qt::DisplayRole).toString(), QStringLiteral("我：收到"));
}

TEST_F(ShowMessageTest, TextIsEscapedThenFacesBecomePictures)
{
    show.createItem(makeMessage("t", MsgText, true, kStart, "<img src=/etc/x>[微笑] www.example.com"), true);
    auto* row = qobject_cast<CSessionTextItem*>(view.itemById("t"));
    ASSERT_NE(row, nullptr);
    const QString html = row->textView()->toHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("src=\"/etc/x\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("/14.png"))) << "the face picture";
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://www.example.com\"")));
    EXPECT_TRUE(row->textView()->toPlainText().startsWith(QStringLiteral("<img src=/etc/x>")));
}

// A row lays out and draws the start of a long text only, then "…" and the
// link to the whole text; its click asks the view for the message's whole
// text and opens nothing outside.
TEST_F(ShowMessageTest, ALongTextRowHoldsItsStartAndLinksToTheWhole)
{
    const int most = CSessionTextItem::MostShownChars;
    struct Case {
        const char* label;
        int length;
        bool cut;
    };
    const Case cases[] = {
        {"short", 20, false},
        {"just fits", most, false},
        {"one more", most + 1, true},
        {"five megabytes", 5 * 1024 * 1024, true},
    };
    CRecordingDesktopShell opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString text;
        text.reserve(c.length);
        while (text.size() < c.length)
            text += QStringLiteral("字 a");
        text.truncate(c.length);
        const QString id = QString::fromLatin1(c.label);
        show.createItem(makeMessage(id, MsgText, true, kStart, text), true);
        auto* row = qobject_cast<CSessionTextItem*>(view.itemById(id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isCut(), c.cut);
        const QString shown = row->textView()->toPlainText();
        if (!c.cut) {
            EXPECT_EQ(shown, text);
            continue;
        }
        EXPECT_TRUE(shown.startsWith(text.left(most)));
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026\n查看全文"))) << shown.right(20).toStdString();
        EXPECT_LE(shown.size(), most + 8);
        QStringList asked;
        QObject::connect(&view, &CSessionView::fullTextAsked, &view, [&asked](const QString& what) { asked << what; });
        emit row->textView()->anchorClicked(QUrl(QString::fromLatin1(CSessionTextItem::FullTextLink)));
        EXPECT_EQ(asked, QStringList{id});
        QObject::disconnect(&view, &CSessionView::fullTextAsked, nullptr, nullptr);
    }
    EXPECT_TRUE(opened.webAddresses.isEmpty()) << "the link opens nothing outside";
}

TEST_F(ShowMessageTest, PeerTextLinksOpenOnlyForWebSchemes)
{
    CRecordingDesktopShell opened;
    show.createItem(makeMessage("l", MsgText, true, kStart, "see http://a.example/x and file:///etc/passwd"), true);
    auto* row = qobject_cast<CSessionTextItem*>(view.itemById("l"));
    ASSERT_NE(row, nullptr);
    const QString html = row->textView()->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://a.example/x\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"file:"))) << "only web addresses become links";
    // A click on any anchor goes through the same check, whatever made it.
    for (const char* link : {"http://a.example/", "https://b.example/", "ftp://c.example/", "file:///etc/passwd",
                             "javascript:alert(1)", "smb://host/share"})
        emit row->textView()->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(opened.webAddresses, (QStringList{"http://a.example/", "https://b.example/", "ftp://c.example/"}));
}

TEST_F(ShowMessageTest, TimeRowsAtTheBottomFollowFiveMinuteGaps)
{
    show.createItem(makeMessage("a", MsgText, true, kStart, "a"), true);
    show.createItem(makeMessage("b", MsgText, true, kStart + 4 * kMinute, "b"), true);
    show.createItem(makeMessage("c", MsgText, true, kStart + 6 * kMinute, "c"), true);
    CMessage burn = makeMessage("d", MsgText, false, kStart + 6 * kMinute + 10000, "d");
    burn.callback = 1;
    show.createItem(burn, true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a", "CSessionTextItem:b", "time", "CSessionTextItem:c",
                                   "time", "CSessionTextItem:d"}));
}

TEST_F(ShowMessageTest, HistoryPagesGetTimeRowsAboveEachGroup)
{
    // Newest first, ten minutes apart, then the window's forced heading.
    for (int i = 0; i < 3; ++i)
        show.createItem(makeMessage(QStringLiteral("h%1").arg(i), MsgText, true, kStart - i * 10 * kMinute, "x"),
                        false);
    show.addTimeItem(makeMessage("h2", MsgText, true, kStart - 20 * kMinute), false, true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:h2", "time", "CSessionTextItem:h1", "time",
                                   "CSessionTextItem:h0"}));

    CSessionView other;
    CShowMessage close(&control);
    close.init(&other, CSession());
    for (int i = 0; i < 3; ++i)
        close.createItem(makeMessage(QStringLiteral("k%1").arg(i), MsgText, true, kStart - i * 10000, "x"), false);
    close.addTimeItem(makeMessage("k2", MsgText, true, kStart - 20000), false, true);
    int times = 0;
    for (int i = 1; i < other.count(); ++i)
        times += other.itemAtRow(i)->type() == ItemTime ? 1 : 0;
    EXPECT_EQ(times, 1);
    EXPECT_EQ(other.itemAtRow(1)->type(), ItemTime) << "a single heading at the top";
}

TEST_F(ShowMessageTest, MessagesAfterAHistoryPageJoinItsNewestGroup)
{
    // A page of two groups ten minutes apart, newest first, and its heading.
    show.createItem(makeMessage("h0", MsgText, true, kStart, "x"), false);
    show.createItem(makeMessage("h1", MsgText, true, kStart - 10 * kMinute, "x"), false);
    show.addTimeItem(makeMessage("h1", MsgText, true, kStart - 10 * kMinute), false, true);
    // Within five minutes of the newest group's heading: no second heading
    // showing the same time; six minutes after it: a new one.
    show.createItem(makeMessage("n0", MsgText, false, kStart + 2 * kMinute, "x"), true);
    show.createItem(makeMessage("n1", MsgText, false, kStart + 6 * kMinute, "x"), true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:h1", "time", "CSessionTextItem:h0",
                                   "CSessionTextItem:n0", "time", "CSessionTextItem:n1"}));
    EXPECT_EQ(show.bottomTime(), kStart + 6 * kMinute);
}

TEST_F(ShowMessageTest, ReceivedMessagesScrollOnlyWhenAtTheBottom)
{
    for (int i = 0; i < 20; ++i)
        show.createItem(makeMessage(QStringLiteral("f%1").arg(i), MsgText, true, kStart + i * kMinute, "fill"), true);
    QApplication::processEvents();
    ASSERT_GT(view.verticalScrollBar()->maximum(), 0);
    view.verticalScrollBar()->setValue(0);
    show.createItem(makeMessage("new", MsgText, true, kStart + 30 * kMinute, "new"), true);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    ASSERT_NE(view.newMsgTip(), nullptr);
    EXPECT_EQ(view.newMsgTip()->count(), 1);
    show.createItem(makeMessage("prompt", MsgPrompt, true, kStart + 31 * kMinute, "p"), true);
    QApplication::processEvents();
    EXPECT_TRUE(view.isAtBottom()) << "a prompt always scrolls to the end";
}

// A burst into a fresh view comes a tick of the bus at a time: its rows are
// placed once the view is at its end, so rows that scroll away in the same
// turn never make their parts (avatar, bubble, text view); the rows in view
// do, and show.
TEST_F(ShowMessageTest, ARunOfReceivedTextsMakesPartsOnlyForTheRowsInView)
{
    const int run = 30;
    for (int i = 0; i < run; ++i)
        show.appendScrollingSoon(makeMessage(QStringLiteral("b%1").arg(i), MsgText, true, kStart + i * 1000, "burst"));
    QApplication::processEvents();
    ASSERT_TRUE(view.isAtBottom());
    auto* last = qobject_cast<CSessionRichItem*>(view.itemById(QStringLiteral("b%1").arg(run - 1)));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->partsMade());
    EXPECT_TRUE(last->isVisible());
    QStringList madeAway;
    for (int i = 0; i < run; ++i) {
        auto* row = qobject_cast<CSessionRichItem*>(view.itemById(QStringLiteral("b%1").arg(i)));
        ASSERT_NE(row, nullptr);
        const QRect place = view.visualItemRect(view.listItemOf(row));
        if (row->partsMade() && !place.intersects(view.viewport()->rect()))
            madeAway << row->id();
    }
    EXPECT_TRUE(madeAway.isEmpty()) << madeAway.join(QLatin1Char(' ')).toStdString();
    // The rows in view draw their texts: no text view is made for a row
    // nobody pointed at.
    EXPECT_TRUE(view.viewport()->findChildren<QTextBrowser*>().isEmpty());
}

// The rows of a burst that went by unseen have no widget and were never laid
// out; the reader scrolls to them and each shows whole, in order, as high as
// its text, while what the reader was looking at stays where it was as the
// rows coming in at the top take their sizes. Texts that come meanwhile
// count in the tip and move nothing.
TEST_F(ShowMessageTest, ABurstReadLaterShowsEveryRowInPlace)
{
    const QStringList texts = {
        QStringLiteral("短"),
        QStringLiteral("a text long enough to wrap across several lines of the bubble ").repeated(4),
        QStringLiteral("早[微笑]安 <b>"),
        QStringLiteral("一二三四五六七八九十").repeated(12),
    };
    const int run = 80;
    for (int i = 0; i < run; ++i)
        show.appendScrollingSoon(makeMessage(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')), MsgText, true,
                                             kStart + i * 1000, texts[i % texts.size()]));
    QApplication::processEvents();
    ASSERT_TRUE(view.isAtBottom());
    QScrollBar* bar = view.verticalScrollBar();
    const QRect area = view.viewport()->rect();
    // Read by row: asking for a row's widget makes it.
    const auto inView = [&](int r) { return view.visualItemRect(view.item(r)).intersects(area); };
    int unseenMade = 0;
    for (int r = 1; r < view.count(); ++r)
        unseenMade += !inView(r) && view.isRowMade(r) && view.rowType(r) != ItemTime;
    EXPECT_EQ(unseenMade, 0) << "rows that never came into view made their widgets";
    QSet<QString> seen;
    // The rows in view, top to bottom: each shown where its list row is,
    // as high as its content, right under the one before.
    const auto checkInView = [&](const char* when) {
        QStringList wrong;
        int lastBottom = INT_MIN;
        int lastNumber = -1;
        for (int r = 1; r < view.count(); ++r) {
            if (!inView(r))
                continue;
            CSessionItem* row = view.itemAtRow(r);
            const QRect place = view.visualItemRect(view.listItemOf(row));
            seen.insert(row->id());
            const bool text = row->type() == ItemText;
            if (!row->isVisible() || row->geometry().top() != place.top()
                || (text && (row->height() != row->sizeHint().height() || place.height() != row->height())))
                wrong << QStringLiteral("%1 shown wrong: at %2, %3 high for %4, in a row at %5, %6 high")
                             .arg(row->id()).arg(row->geometry().top()).arg(row->height())
                             .arg(row->sizeHint().height()).arg(place.top()).arg(place.height());
            if (lastBottom != INT_MIN && place.top() != lastBottom + 1)
                wrong << row->id() + QStringLiteral(" not right under the row before");
            lastBottom = place.bottom();
            if (row->type() != ItemTime) {
                const int number = row->id().mid(1).toInt();
                if (number <= lastNumber)
                    wrong << row->id() + QStringLiteral(" out of order");
                lastNumber = number;
            }
        }
        EXPECT_TRUE(wrong.isEmpty()) << when << ": " << wrong.join(QStringLiteral(", ")).toStdString();
    };
    checkInView("at the end");
    // Up a wheel step at a time: the lowest row in view before a step is
    // the step lower after it (its place in the viewport, not the list's).
    for (int guard = 0; bar->value() > 0 && guard < 1000; ++guard) {
        CSessionItem* watched = nullptr;
        for (int r = view.count() - 1; r > 0 && !watched; --r) {
            CSessionItem* row = inView(r) ? view.itemAtRow(r) : nullptr;
            if (row && row->isVisible() && row->geometry().bottom() <= area.bottom() - 60)
                watched = row;
        }
        ASSERT_NE(watched, nullptr);
        const int before = watched->geometry().top();
        const int step = qMin(60, bar->value());
        bar->setValue(bar->value() - step);
        QApplication::processEvents();
        ASSERT_TRUE(watched->isVisible()) << watched->id().toStdString();
        ASSERT_EQ(watched->geometry().top(), before + step) << watched->id().toStdString() << " moved";
        checkInView("scrolling up");
    }
    ASSERT_EQ(bar->value(), 0);
    for (int i = 0; i < run; ++i)
        EXPECT_TRUE(seen.contains(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')))) << i << " never shown";

    // Half way down, texts come: nothing moves, the tip counts them.
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    const int value = bar->value();
    CSessionItem* top = view.itemAtRow(view.indexAt(QPoint(10, 10)).row());
    ASSERT_NE(top, nullptr);
    const int topAt = top->geometry().top();
    for (int i = run; i < run + 3; ++i)
        show.appendScrollingSoon(makeMessage(QStringLiteral("b%1").arg(i), MsgText, true, kStart + i * 1000,
                                             texts[1]));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), value);
    EXPECT_EQ(top->geometry().top(), topAt);
    ASSERT_NE(view.newMsgTip(), nullptr);
    EXPECT_EQ(view.newMsgTip()->text(), QStringLiteral("有3条新消息"));
    checkInView("half way down");

    // A row laid out late selects and copies as any.
    auto* text = qobject_cast<CSessionTextItem*>(view.itemById(QStringLiteral("b01")));
    ASSERT_NE(text, nullptr);
    view.scrollToItem(view.listItemOf(text));
    QApplication::processEvents();
    ASSERT_TRUE(text->isVisible());
    text->selectAllText();
    text->copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), texts[1]);

    // Far from the viewport again, the rows give their widgets back (a row
    // with a selection keeps its own); scrolled to, they show as before.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const auto rowOf = [&](const QString& id) {
        for (int r = 1; r < view.count(); ++r) {
            if (view.rowId(r) == id)
                return r;
        }
        return -1;
    };
    const QString readAs = view.itemAtRow(rowOf(QStringLiteral("b00")))->rowText();
    EXPECT_GT(view.releaseFarRows(), 0);
    EXPECT_FALSE(view.isRowMade(rowOf(QStringLiteral("b00"))));
    EXPECT_TRUE(view.isRowMade(rowOf(QStringLiteral("b01")))) << "the row with a selection was let go";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bar->setValue(0);
    QApplication::processEvents();
    checkInView("made again");
    auto* again = qobject_cast<CSessionTextItem*>(view.itemById(QStringLiteral("b00")));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->rowText(), readAs);
    EXPECT_EQ(again->shownDocument()->toPlainText(), texts[0]);
}

// Runs that follow one another within the view's interval go to the end
// together: the rows that would have passed through the viewport in between
// never make their parts.
TEST_F(ShowMessageTest, RunsWithinTheEndIntervalGoToTheEndOnce)
{
    show.appendScrollingSoon(makeMessage("first", MsgText, true, kStart, "first"));
    QApplication::processEvents();
    ASSERT_TRUE(view.itemById(QStringLiteral("first"))->isVisible());
    // Long enough that no run below reaches the end on its own.
    view.setEndInterval(600000);
    int n = 0;
    for (int run = 0; run < 10; ++run) {
        for (int i = 0; i < 3; ++i, ++n)
            show.appendScrollingSoon(makeMessage(QStringLiteral("r%1").arg(n), MsgText, true, kStart + n * 1000, "r"));
        QApplication::processEvents();
        EXPECT_TRUE(view.isAtBottom());
    }
    EXPECT_FALSE(qobject_cast<CSessionRichItem*>(view.itemById(QStringLiteral("r0")))->partsMade());
    view.forceToEnd();
    auto* last = qobject_cast<CSessionRichItem*>(view.itemById(QStringLiteral("r%1").arg(n - 1)));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    QStringList made;
    for (int i = 0; i < n; ++i) {
        auto* row = qobject_cast<CSessionRichItem*>(view.itemById(QStringLiteral("r%1").arg(i)));
        if (row->partsMade() && !view.visualItemRect(view.listItemOf(row)).intersects(view.viewport()->rect()))
            made << row->id();
    }
    EXPECT_TRUE(made.isEmpty()) << made.join(QLatin1Char(' ')).toStdString();
}

// Ticks of a burst while the view is due to go to its end put their rows in
// below what is shown: the list is neither laid out nor painted again for
// them, only once when it goes to the end, which shows every row in order.
TEST_F(ShowMessageTest, TicksWhileTheEndIsDueLayTheListOutOnceAtTheEnd)
{
    show.appendScrollingSoon(makeMessage("first", MsgText, true, kStart, "first"));
    QApplication::processEvents();
    ASSERT_TRUE(view.itemById(QStringLiteral("first"))->isVisible());
    view.setEndInterval(600000);
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // What the first row's end asked for is painted before the run.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    view.viewport()->installEventFilter(&counter);
    int n = 0;
    for (int tick = 0; tick < 10; ++tick) {
        for (int i = 0; i < 3; ++i, ++n)
            show.appendScrollingSoon(makeMessage(QStringLiteral("r%1").arg(n), MsgText, true, kStart + n * 1000, "r"));
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0) << "the list was painted again for rows below what is shown";
    view.forceToEnd();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    QStringList expected{QStringLiteral("CSessionTextItem:first")};
    for (int i = 0; i < n; ++i)
        expected << QStringLiteral("CSessionTextItem:r%1").arg(i);
    QStringList shown = rows();
    shown.removeAll(QStringLiteral("time"));
    EXPECT_EQ(shown, expected);
    CSessionItem* last = view.itemById(QStringLiteral("r%1").arg(n - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(view.visualItemRect(view.listItemOf(last)).intersects(view.viewport()->rect()));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

// Put in at the end in one go (a list pulled after login), messages get
// the rows, time rows and scrolling they get one by one; the view is
// scrolled once.
TEST_F(ShowMessageTest, MessagesAppendedInOneGoAsOneByOne)
{
    std::vector<CMessage> messages;
    for (int i = 0; i < 24; ++i) {
        // Ten minutes after the eighth (a new heading); an own message among them.
        const qint64 time = kStart + i * kMinute + (i >= 8 ? 10 * kMinute : 0);
        messages.push_back(makeMessage(QStringLiteral("m%1").arg(i), MsgText, i != 5, time, "x"));
    }
    std::vector<const CMessage*> all;
    for (const CMessage& message : messages)
        all.push_back(&message);
    CSessionView other;
    other.resize(600, 400);
    other.show();
    CShowMessage oneByOne(&control);
    oneByOne.init(&other, show.session());
    for (const CMessage& message : messages)
        oneByOne.createItem(message, true);

    EXPECT_EQ(show.appendItems(all), 24);
    EXPECT_EQ(rows(), rowsOf(other));
    EXPECT_EQ(show.bottomTime(), oneByOne.bottomTime());
    QApplication::processEvents();
    EXPECT_TRUE(view.isAtBottom());
    EXPECT_EQ(show.appendItems(all), 0) << "rows shown already are not made again";
    EXPECT_EQ(rows(), rowsOf(other));

    // Read further up: received messages only count in the tip, all of them
    // at once; an own message among them takes the view to the end.
    view.verticalScrollBar()->setValue(0);
    const CMessage a = makeMessage("a", MsgText, true, kStart + 60 * kMinute, "a");
    const CMessage b = makeMessage("b", MsgText, true, kStart + 61 * kMinute, "b");
    EXPECT_EQ(show.appendItems({&a, &b}), 2);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    ASSERT_NE(view.newMsgTip(), nullptr);
    EXPECT_EQ(view.newMsgTip()->count(), 2);
    const CMessage c = makeMessage("c", MsgText, true, kStart + 62 * kMinute, "c");
    const CMessage own = makeMessage("own", MsgText, false, kStart + 63 * kMinute, "own");
    EXPECT_EQ(show.appendItems({&c, &own}), 2);
    QApplication::processEvents();
    EXPECT_TRUE(view.isAtBottom());

    // Cleared, the view keeps its see-more row and heads the next row anew.
    show.clearRows();
    EXPECT_EQ(view.count(), 1);
    EXPECT_EQ(view.itemById("a"), nullptr);
    show.createItem(a, true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a"}));
}

TEST_F(ShowMessageTest, RecallReplacesTheRowInPlace)
{
    show.createItem(makeMessage("a", MsgText, true, kStart, "a"), true);
    show.createItem(makeMessage("b", MsgText, false, kStart + kMinute, "b"), true);
    show.createItem(makeMessage("c", MsgText, true, kStart + 2 * kMinute, "c"), true);
    CMessage recall = makeMessage("r", MsgRecall, false, kStart + 3 * kMinute);
    auto* turnback = static_cast<CMsgTurnback*>(recall.attachment);
    turnback->recallId = L"b";
    turnback->recallText = L"b";
    show.createItem(recall, true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a", "CSessionTipBoxItem:r", "CSessionTextItem:c"}));
    auto* tip = qobject_cast<CSessionTipBoxItem*>(view.itemById("r"));
    EXPECT_EQ(tip->text(), QStringLiteral("您已撤回一条消息"));
    EXPECT_TRUE(tip->isReeditVisible());

    CMessage theirs = makeMessage("r2", MsgRecall, true, kStart + 4 * kMinute);
    static_cast<CMsgTurnback*>(theirs.attachment)->recallId = L"not-shown";
    show.createItem(theirs, true);
    EXPECT_EQ(rows().last(), QStringLiteral("CSessionTipBoxItem:r2"));
    EXPECT_EQ(view.itemById("r2")->text(), QStringLiteral("\"张三\" 已撤回一条消息"));
}

TEST_F(ShowMessageTest, TimeRowsNeverStandAlone)
{
    show.createItem(makeMessage("a", MsgText, true, kStart, "a"), true);
    show.createItem(makeMessage("b", MsgText, false, kStart + kMinute, "b"), true);
    // A recall ten minutes later takes the recalled row's place: the time
    // row its notice would have had at the bottom is not left behind.
    CMessage recall = makeMessage("r", MsgRecall, false, kStart + 10 * kMinute);
    static_cast<CMsgTurnback*>(recall.attachment)->recallId = L"b";
    show.createItem(recall, true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a", "CSessionTipBoxItem:r"}));
    show.createItem(makeMessage("c", MsgText, true, kStart + 11 * kMinute, "c"), true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a", "CSessionTipBoxItem:r", "time", "CSessionTextItem:c"}));
    // Deleting the only message under a time row takes the time row too,
    // and the next message gets one heading, not a second one below it.
    control.messages.insert("c", CMessage());
    show.deleteItemById("c");
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a", "CSessionTipBoxItem:r"}));
    show.createItem(makeMessage("d", MsgText, true, kStart + 12 * kMinute, "d"), true);
    EXPECT_EQ(rows(), (QStringList{"time", "CSessionTextItem:a", "CSessionTipBoxItem:r", "time", "CSessionTextItem:d"}));
}

TEST_F(ShowMessageTest, RemoteControlTipsTable)
{
    const QStringList own = {"未知的远程控制请求", "您向对方发起远程控制请求", "您已接受对方的远程控制请求",
                             "您已拒绝对方的远程控制请求", "您断开了远程控制请求"};
    const QStringList received = {"未知的远程协助消息", "对方向您发起远程协助", "对方已接受您的远程协助",
                                  "对方已拒绝您的远程协助", "对方断开了远程协助"};
    for (int action = 0; action < 5; ++action) {
        EXPECT_EQ(CShowMessage::remoteControlText(action, true), own.at(action));
        EXPECT_EQ(CShowMessage::remoteControlText(action, false), received.at(action));
    }
    EXPECT_EQ(CShowMessage::remoteControlText(5, true), QString());
    CMessage message = makeMessage("rc", MsgRemoteControl, true, kStart);
    static_cast<CMsgRemoteControl*>(message.attachment)->action = 2;
    show.createItem(message, true);
    EXPECT_EQ(view.itemById("rc")->text(), QStringLiteral("对方已接受您的远程协助"));
}

TEST_F(ShowMessageTest, BurnMessagesShowAPlaceholderAndCountDownWhenConfirmed)
{
    CMessage received = makeMessage("burnt", MsgText, true, kStart, "secret");
    received.callback = 1;
    auto* placeholder = qobject_cast<CSessionImageItem*>(show.createItem(received, true));
    ASSERT_NE(placeholder, nullptr) << "a received burn text shows the placeholder picture";
    EXPECT_TRUE(placeholder->imagePath().endsWith(QStringLiteral("/SessionView/default_burn.png")));

    CMessage own = makeMessage("mine", MsgText, false, kStart + kMinute, "x");
    own.callback = 1;
    own.status = MessageSending;
    auto* row = qobject_cast<CSessionTextItem*>(show.createItem(own, true));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->sendState(), SendStateSending);
    own.status = MessageAcked;
    show.refreshItem(own);
    EXPECT_EQ(row->sendState(), SendStateNone);
    ASSERT_NE(row->countdown(), nullptr) << "the countdown starts when the server confirms";
    EXPECT_TRUE(row->countdown()->isVisibleTo(row));
    own.status = MessageFailed;
    show.refreshItem(own);
    EXPECT_EQ(row->sendState(), SendStateFailed);
}

TEST_F(ShowMessageTest, FileCardStatusTable)
{
    const QString present = dirs.path() + QStringLiteral("/have.txt");
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        bool received;
        int status;
        bool online;
        QString path;
        int transfer;
        QString statusText;
        int state;
    };
    const QString missing = dirs.path() + QStringLiteral("/missing.txt");
    const QList<Case> cases = {
        {true, MessageAcked, false, present, 3, "成功存至:" + present, FileAvailable},
        {true, MessageAcked, true, missing, 3, "无效的在线文件", FileAvailable},
        {true, MessageAcked, false, missing, 2, "下载中...", FileNotLocal},
        {true, MessageAcked, false, missing, 3, "未下载", FileNotLocal},
        {false, MessageSending, false, present, 2, "发送中...", FileTransferring},
        {false, MessageFailed, false, present, 3, "离线文件发送失败", FileFailed},
        {false, MessageFailed, true, present, 1, "在线文件发送失败", FileFailed},
        {false, MessageAcked, false, present, 0, "离线文件发送成功", FileAvailable},
        {false, MessageAcked, false, missing, 0, "离线文件发送成功", FileNotLocal},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("file%1").arg(n++);
        CMessage message = makeMessage(id, MsgFile, c.received, kStart + n * kMinute, "report.txt");
        message.status = c.status;
        message.attachment->length = 2048;
        message.attachment->attachPath = c.path.toStdWString();
        static_cast<CMsgFile*>(message.attachment)->isOnline = c.online;
        control.transfers.insert(id, c.transfer);
        auto* card = qobject_cast<CSessionOnlineFileItem*>(show.createItem(message, true));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->statusText(), c.statusText) << id.toStdString();
        EXPECT_EQ(card->fileState(), c.state) << id.toStdString();
        EXPECT_EQ(card->fileText(), "report.txt(" + readableFileSize(2048) + ")") << id.toStdString();
    }
}

// A file name may hold line breaks (a Linux name can): the card shows it and
// the status under it on one line each, a blank for each break, instead of
// a second name line drawn over the status.
TEST_F(ShowMessageTest, FileNameWithLineBreaksStaysOnOneLine)
{
    const QString name = QStringLiteral("two\nlines\r\u2028end.txt");
    const QString present = dirs.path() + QStringLiteral("/two\nlines.txt");
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct
    {
        bool received;
        QString path;
    } cases[] = {{true, present}, {false, present}, {true, QString()}};
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("nl%1").arg(n++);
        CMessage message = makeMessage(id, MsgFile, c.received, kStart + n * kMinute, name);
        message.status = MessageAcked;
        message.attachment->length = 3;
        message.attachment->attachPath = c.path.toStdWString();
        control.transfers.insert(id, 3);
        auto* card = qobject_cast<CSessionOnlineFileItem*>(show.createItem(message, true));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->fileText(), name + "(" + readableFileSize(3) + ")") << "the name itself is kept";
        EXPECT_TRUE(card->shownFileText().startsWith(QStringLiteral("two lines  end.txt")))
            << card->shownFileText().toStdString();
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            const QString shown = label->text();
            EXPECT_FALSE(shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r'))
                || shown.contains(QChar::LineSeparator))
                << id.toStdString() << ": " << shown.toStdString();
        }
    }
}

TEST_F(ShowMessageTest, TransferReportsRefreshTheirRows)
{
    CMessage upload = makeMessage("up", MsgFile, false, kStart, "big.zip");
    upload.status = MessageSending;
    control.transfers.insert("up", 2);
    show.createItem(upload, true);
    auto* card = qobject_cast<CSessionOnlineFileItem*>(view.itemById("up"));
    show.onProgress(L"up", 40);
    EXPECT_EQ(card->fileState(), FileTransferring);
    control.messages.insert("up", upload);
    control.transfers.insert("up", 1);
    show.onFinished(L"up", 500);
    EXPECT_EQ(card->fileState(), FileFailed);
    EXPECT_EQ(card->statusText(), QStringLiteral("发送失败"));

    // A thumbnail download refreshes the picture row of its message.
    CMessage picture = makeMessage("pic", MsgImage, true, kStart + kMinute);
    picture.attachment->attachId = L"pic1";
    picture.attachment->attachExt = L"png";
    show.createItem(picture, true);
    auto* image = qobject_cast<CSessionImageItem*>(view.itemById("pic"));
    EXPECT_TRUE(image->imagePath().endsWith(QStringLiteral("defualt_img.png")));
    const QString thumbnail = QString::fromStdWString(picture.attachLocalPath(true));
    QImage(40, 30, QImage::Format_RGB32).save(thumbnail);
    control.messages.insert("pic", picture);
    show.onFinished(L"thumbnail_pic", 200);
    EXPECT_EQ(image->imagePath(), thumbnail);

    // Another conversation's message changes nothing.
    CMessage foreign = makeMessage("foreign", MsgFile, true, kStart);
    foreign.sourceId = L"someone-else";
    control.messages.insert("foreign", foreign);
    show.onFinished(L"foreign", 500);
    EXPECT_EQ(view.itemById("foreign"), nullptr);
}

TEST_F(ShowMessageTest, AReceivedFileThatEndsHalfWaySaysWhyAndWhoseSideFailed)
{
    // The transfer's end status, the card's status text and state after it:
    // a cancel offers the file again; a full disk or a folder that cannot be
    // written is this computer's doing, not the file's nor the network's.
    struct Case {
        int status;
        QString statusText;
        int state;
    };
    const QList<Case> cases = {
        {101, "未下载", FileNotLocal},
        {500, "文件已失效或者网络错误", FileFailed},
        {kTransferDiskFull, "磁盘空间不足，文件未保存", FileFailed},
        {kTransferSaveFailed, "文件无法写入保存路径", FileFailed},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("down%1").arg(n++);
        CMessage download = makeMessage(id, MsgFile, true, kStart + n * kMinute, "big.bin");
        download.attachment->attachPath = (dirs.path() + QStringLiteral("/big.bin")).toStdWString();
        control.transfers.insert(id, 2);
        control.messages.insert(id, download);
        show.createItem(download, true);
        show.onProgress(id.toStdWString(), 40);
        control.transfers.insert(id, 1);
        show.onFinished(id.toStdWString(), c.status);
        auto* card = qobject_cast<CSessionOnlineFileItem*>(view.itemById(id));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->statusText(), c.statusText) << c.status;
        EXPECT_EQ(card->fileState(), c.state) << c.status;
    }
}

TEST_F(ShowMessageTest, DeleteAsksTheCoreAndRemovesTheRow)
{
    show.createItem(makeMessage("gone", MsgText, true, kStart, "x"), true);
    control.messages.insert("gone", CMessage());
    EXPECT_TRUE(show.deleteItemById("gone"));
    EXPECT_EQ(view.itemById("gone"), nullptr);
    EXPECT_EQ(control.calls.last(), QStringLiteral("deleteMessage peer gone"));
    EXPECT_FALSE(show.deleteItem(nullptr));
}

TEST_F(ShowMessageTest, GroupRowsNameTheSenderAndRichLinksShowTheirBadge)
{
    GroupConversation groupChat(&control);
    CShowMessage& groupShow = groupChat.show;
    auto* received = qobject_cast<CSessionRichItem*>(
        groupShow.createItem(makeMessage("g", MsgText, true, kStart, "hi"), true));
    EXPECT_EQ(received->text(), QStringLiteral("张三"));
    auto* own = qobject_cast<CSessionRichItem*>(groupShow.createItem(makeMessage("o", MsgText, false, kStart, "x"), true));
    EXPECT_EQ(own->text(), QString());

    CMessage link = makeMessage("link", MsgRichLink, true, kStart);
    auto* item = new RichLinkItem;
    item->title = L"标题";
    item->desc = L"说明";
    item->url = L"https://example.com/a";
    static_cast<CMsgRichTextLink*>(link.attachment)->items.push_back(item);
    link.status = MessageUnopened;
    auto* card = qobject_cast<CSessionRichLinkItem*>(show.createItem(link, true));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->url(), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(card->title(), QStringLiteral("标题"));
    EXPECT_TRUE(card->isNewBadgeVisible());
}

// Text, file and picture rows size themselves before they make their parts,
// which they do when they come into view. The parts must then take exactly
// that size, or the conversation jumps as the person scrolls: texts of every
// shape, file cards and pictures, both directions, with and without the
// sender's name. A picture row is as high as one made with its parts first.
TEST_F(ShowMessageTest, RowsKnowTheirSizeBeforeTheirPartsAreMade)
{
    GroupConversation groupChat(&control);
    CSessionView& groupView = groupChat.view;
    CShowMessage& groupShow = groupChat.show;
    groupView.resize(600, 400);
    groupView.show();
    const QStringList texts = {
        QStringLiteral("好"),
        QStringLiteral("hello"),
        QStringLiteral("[微笑]"),
        QStringLiteral("[微笑][强][OK]"),
        QStringLiteral("早[微笑]安，今天的会议改到下午三点，请大家准时参加，地点不变，带上上周的材料。谢谢[强]"),
        QString(120, QLatin1Char('w')),
        QStringLiteral("见 www.example.com/a/") + QString(70, QLatin1Char('p')) + QStringLiteral(" 和 https://example.org"),
        QStringLiteral("第一行\n第二行\n\n第四行"),
        QStringLiteral("多行[微笑]\n") + QString(40, QChar(0x4e2d)) + QStringLiteral("\nend [OK]"),
        QStringLiteral("a <b>b</b> &amp; c"),
    };
    struct Made {
        CSessionView* view;
        CSessionRichItem* row;
        QSize before;
        QString what;
        int twinHeight = -1;
    };
    // Pictures: large (shown fitted), small, none yet (the default picture),
    // and a position's map with its address.
    QImage(1000, 500, QImage::Format_RGB32).save(dirs.path() + QStringLiteral("/large.png"));
    QImage(90, 20, QImage::Format_RGB32).save(dirs.path() + QStringLiteral("/small.png"));
    struct Picture {
        int kind;
        const char* path;
        const char* address;
    };
    const QList<Picture> pictures = {
        {MsgImage, "large.png", ""},
        {MsgImage, "small.png", ""},
        {MsgImage, "missing.png", ""},
        {MsgPosition, "large.png", "北京市海淀区"},
    };
    QList<Made> made;
    int n = 0;
    for (CShowMessage* target : {&show, &groupShow}) {
        // In as an older page is: nothing is placed while the rows go in.
        target->setLoadState(ViewLoading);
        for (const QString& text : texts) {
            for (bool received : {true, false}) {
                const QString id = QStringLiteral("s%1").arg(n++);
                auto* row = qobject_cast<CSessionTextItem*>(
                    target->createItem(makeMessage(id, MsgText, received, kStart + n * 10 * kMinute, text), false));
                ASSERT_NE(row, nullptr) << id.toStdString();
                EXPECT_FALSE(row->partsMade()) << id.toStdString();
                made.push_back({target->view(), row, row->sizeHint(),
                                text + QLatin1String(received ? " <" : " >") +
                                    (target == &groupShow ? QStringLiteral(" group") : QString())});
            }
        }
        for (bool groupFile : {false, true}) {
            for (bool received : {true, false}) {
                const QString id = QStringLiteral("f%1").arg(n++);
                CMessage message = makeMessage(id, MsgFile, received, kStart + n * 10 * kMinute, "年度报告.pdf");
                static_cast<CMsgFile*>(message.attachment)->isGroupFile = groupFile;
                auto* row = qobject_cast<CSessionOnlineFileItem*>(target->createItem(message, false));
                ASSERT_NE(row, nullptr) << id.toStdString();
                EXPECT_FALSE(row->partsMade()) << id.toStdString();
                made.push_back({target->view(), row, row->sizeHint(),
                                QStringLiteral("file%1%2%3")
                                    .arg(groupFile ? " group file" : "", received ? " <" : " >",
                                         target == &groupShow ? " group" : "")});
            }
        }
        for (const Picture& p : pictures) {
            for (bool received : {true, false}) {
                const QString id = QStringLiteral("p%1").arg(n++);
                CMessage message = makeMessage(id, p.kind, received, kStart + n * 10 * kMinute, p.address);
                message.attachment->attachPath = (dirs.path() + QLatin1Char('/') + p.path).toStdWString();
                const QString shown = p.kind == MsgPosition
                    ? QString::fromStdWString(message.attachLocalPath(false))
                    : QString::fromStdWString(message.attachLocalPath(true));
                QFile::remove(shown);
                QFile::copy(dirs.path() + QLatin1Char('/') + p.path, shown);
                auto* row = qobject_cast<CSessionImageItem*>(target->createItem(message, false));
                ASSERT_NE(row, nullptr) << id.toStdString();
                EXPECT_FALSE(row->partsMade()) << id.toStdString();
                // The same picture in a row that made its parts first.
                auto* twin = new CSessionImageItem(row->direction(), target->view()->viewport());
                twin->setSenderName(row->CSessionRichItem::text());
                twin->makeParts();
                target->view()->addItemWidget(twin, false);
                twin->setImage(row->imagePath());
                made.push_back({target->view(), row,
                                target->view()->listItemOf(row)->sizeHint(),
                                QStringLiteral("picture %1%2%3")
                                    .arg(QLatin1String(p.path), received ? " <" : " >",
                                         target == &groupShow ? " group" : ""),
                                target->view()->listItemOf(twin)->sizeHint().height()});
                EXPECT_EQ(row->mapText(), QString::fromUtf8(p.address)) << id.toStdString();
                EXPECT_EQ(row->imagePath().contains(QLatin1String("defualt")), QLatin1String(p.path) == "missing.png")
                    << id.toStdString();
            }
        }
        target->setLoadState(ViewIdle);
    }
    for (const Made& m : made) {
        m.view->scrollToItem(m.view->listItemOf(m.row));
        QApplication::processEvents();
        ASSERT_TRUE(m.row->isVisible()) << m.what.toStdString();
        ASSERT_TRUE(m.row->partsMade()) << m.what.toStdString();
        if (m.twinHeight < 0)
            EXPECT_EQ(m.row->sizeHint(), m.before) << m.what.toStdString();
        else
            EXPECT_EQ(m.before.height(), m.twinHeight) << m.what.toStdString();
        EXPECT_EQ(m.row->height(), m.before.height()) << m.what.toStdString();
        EXPECT_EQ(m.view->listItemOf(m.row)->sizeHint().height(), m.before.height()) << m.what.toStdString();
    }
}

// The text sizes kept for rows are bounded by the characters they hold, not
// by their number: a conversation of long messages keeps about a megabyte,
// not every text it ever measured (150 texts of 20,000 characters are 6 MB).
TEST_F(ShowMessageTest, KeptTextSizesStayBoundedForLongMessages)
{
    CSessionTextItem::textSize(QStringLiteral("warm"));
    const long long before = static_cast<long long>(mallinfo2().uordblks);
    for (int i = 0; i < 150; ++i)
        CSessionTextItem::textSize(QString::number(i) + QStringLiteral(" word").repeated(4000));
    const long long held = static_cast<long long>(mallinfo2().uordblks) - before;
    EXPECT_LT(held, 3LL << 20) << "bytes held: " << held;
}

// Each bubble shows its sender's avatar through the avatar registry, and a
// picture downloaded later reaches every row of that sender, no other. Rows
// of one sender made one after the other (a burst) ask for it once; after a
// download the next row asks again.
TEST_F(ShowMessageTest, BubblesShowTheSendersAvatarAndItsLaterDownload)
{
    const auto solid = [](const QColor& colour) {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    const QHash<QString, QImage> stored{{QStringLiteral("peer"), solid(Qt::red)}, {QStringLiteral("me"), solid(Qt::blue)}};
    QStringList asked;
    CHeadWidgetManagerEx heads([&](const QString& id, int kind, CPhoto& out) {
        asked << QStringLiteral("%1/%2").arg(id).arg(kind);
        out.image = QVariant::fromValue(stored.value(id));
    });
    const auto centre = [](CSessionItem* row) {
        auto* rich = qobject_cast<CSessionRichItem*>(row);
        return rich ? rich->head()->icon().pixmap(30, 30).toImage().pixelColor(15, 15) : QColor();
    };
    CSessionItem* first = show.createItem(makeMessage("a", MsgText, true, kStart, "x"), true);
    CSessionItem* own = show.createItem(makeMessage("b", MsgText, false, kStart, "y"), true);
    CSessionItem* second = show.createItem(makeMessage("c", MsgText, true, kStart, "z"), true);
    CMessage stranger = makeMessage("d", MsgText, true, kStart, "w");
    stranger.sourceId = L"nobody";
    CSessionItem* unknown = show.createItem(stranger, true);
    EXPECT_EQ(asked, (QStringList{"peer/0", "me/0", "nobody/0"}));
    EXPECT_EQ(centre(first), QColor(Qt::red));
    EXPECT_EQ(centre(second), QColor(Qt::red));
    EXPECT_EQ(centre(own), QColor(Qt::blue));
    const QColor fallback = centre(unknown);
    EXPECT_TRUE(fallback.isValid() && fallback.alpha() > 0) << "a sender without a picture gets the default one";
    EXPECT_NE(fallback, QColor(Qt::red));

    CPhoto downloaded;
    downloaded.id = L"peer";
    downloaded.image = QVariant::fromValue(solid(Qt::green));
    view.deleteItemWidget(first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    heads.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"peer", L"", &downloaded);
    EXPECT_EQ(centre(second), QColor(Qt::green));
    EXPECT_EQ(centre(own), QColor(Qt::blue));
    EXPECT_EQ(centre(unknown), fallback);
    asked.clear();
    show.createItem(makeMessage("e", MsgText, true, kStart, "v"), true);
    show.createItem(makeMessage("f", MsgText, false, kStart, "u"), true);
    EXPECT_EQ(asked, (QStringList{"peer/0"})) << "the new picture is asked for; the own one is still known";
}

} // namespace

