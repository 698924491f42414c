// The message view and its rows.

#include "ChatTestSupport.h"

#include "tests/foundation/FixedClock.h"
#include "tests/support/WaitLimit.h"

#include "ui/chat/Bubble.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/ShowTextEdit.h"
#include "ui/chat/CountdownWidget.h"
#include "ui/chat/SessionImageItem.h"
#include "ui/chat/SessionOnlineFileErr.h"
#include "ui/chat/SessionOnlineFileItem.h"
#include "ui/chat/SessionRichLinkItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/chat/SessionTipBoxItem.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/PushButton.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// Drives the message view and its row types in a shown 600 by 400 window. Tests add rows through
// the view, let events run so that the list lays them out, then act through the scroll bar,
// hand-made events or directly emitted signals. Row signals come out again as signals of the view,
// which spies count. Geometry is settled only after events have been processed, and the scroll
// position after a load only after a paint. The two day tests at the end build their own view
// under a fixed process clock, which must be in place before the view is made.
class SessionViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(600, 400);
        view.show();
    }
    // Makes a light row whose id and text are the same; it belongs to no view until the caller
    // adds it.
    CSessionTipBoxItem* tip(const QString& id)
    {
        auto* row = new CSessionTipBoxItem;
        row->setId(id);
        row->setText(id);
        return row;
    }
    // Adds m0 to m(rows - 1) at the end. The closing event run lets the list place the rows,
    // without which the scroll range would not yet cover them.
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            view.addItemWidget(tip(QStringLiteral("m%1").arg(i)), true);
        QApplication::processEvents();
    }
    // One notch away from the user: an angle delta of 120 and no pixel delta. It goes to the
    // viewport, where a scroll area gets its wheel events.
    void wheelUp()
    {
        QWheelEvent event(QPointF(10, 10), view.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    CSessionView view;
};

TEST_F(SessionViewTest, FreshViewHoldsOnlyTheHiddenSeeMoreRow)
{
    // The see-more row is row 0 from the start, so message rows count from 1 and an empty
    // conversation has a count of 1.
    EXPECT_EQ(view.count(), 1);
    EXPECT_EQ(view.itemAtRow(0), view.seeMoreItem());
    EXPECT_EQ(view.seeMoreState(), SeeMoreNothing);
    // Unknown ids, an empty id and a null row are allowed: deleting gives -1, looking up gives
    // null and renaming changes nothing.
    EXPECT_EQ(view.deleteItemById(QString()), -1);
    EXPECT_EQ(view.deleteItemWidget(nullptr), -1);
    EXPECT_EQ(view.itemById(QStringLiteral("x")), nullptr);
    view.renameItem(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(view.count(), 1);
}

TEST_F(SessionViewTest, RowsGoInAtTheTopBelowSeeMoreOrAtTheEnd)
{
    // With false a row goes in at row 1, right below see-more, so b pushes a down to row 2; with
    // true, c goes to the end.
    view.addItemWidget(tip(QStringLiteral("a")), false);
    view.addItemWidget(tip(QStringLiteral("b")), false);
    view.addItemWidget(tip(QStringLiteral("c")), true);
    EXPECT_EQ(view.itemAtRow(1)->id(), QStringLiteral("b"));
    EXPECT_EQ(view.itemAtRow(2)->id(), QStringLiteral("a"));
    EXPECT_EQ(view.itemAtRow(3)->id(), QStringLiteral("c"));
    EXPECT_EQ(view.rowOfItem(view.itemById(QStringLiteral("c"))), 3);

    view.renameItem(QStringLiteral("a"), QStringLiteral("server-a"));
    EXPECT_EQ(view.itemById(QStringLiteral("a")), nullptr);
    EXPECT_EQ(view.itemById(QStringLiteral("server-a"))->id(), QStringLiteral("server-a"));
    // A rename that stored the new id and then dropped the old one would lose the row when both
    // are the same.
    view.renameItem(QStringLiteral("server-a"), QStringLiteral("server-a"));
    ASSERT_NE(view.itemById(QStringLiteral("server-a")), nullptr) << "a rename to the same id keeps the row found";

    QPointer<CSessionItem> gone = view.itemById(QStringLiteral("b"));
    // The return value is the row number the item had: b stood at row 1.
    EXPECT_EQ(view.deleteItemById(QStringLiteral("b")), 1);
    EXPECT_EQ(view.count(), 3);
    EXPECT_EQ(view.itemById(QStringLiteral("b")), nullptr);
    ASSERT_FALSE(gone.isNull()) << "freed only once control is back in the event loop";
    // Deferred deletes are sent by hand here, because the test never returns to an event loop at
    // the level where they would run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// Rows are placed as they meet the viewport: scrolling and a row growing
// after it went in (a picture's row) show the rows that came into view.
TEST_F(SessionViewTest, RowsShowWhenTheyComeIntoView)
{
    fill(30);
    // Both conditions are needed: a row can have a geometry inside the viewport and still be
    // hidden, or be visible with a stale place outside it.
    auto shownInViewport = [this](const QString& id) {
        CSessionItem* row = view.itemById(id);
        return row && row->isVisible() && view.viewport()->rect().intersects(row->geometry());
    };
    view.forceToEnd();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownInViewport(QStringLiteral("m29")); }, 5000));
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownInViewport(QStringLiteral("m0")); }, 5000));
    EXPECT_FALSE(view.itemById(QStringLiteral("m29"))->isVisible());

    view.forceToEnd();
    QApplication::processEvents();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.jpg"));
    ASSERT_TRUE(QImage(240, 160, QImage::Format_RGB32).save(file));
    // The row goes in before it has a picture, so setImage has to grow a row that the list has
    // already placed.
    auto* picture = new CSessionImageItem(1);
    picture->setId(QStringLiteral("pic"));
    view.addItemWidget(picture, true);
    picture->setImage(file);
    view.forceToEnd();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownInViewport(QStringLiteral("pic")); }, 5000));
    const int height = picture->height();
    EXPECT_GE(height, 128);
    // Setting the same file twice must not add the growth twice.
    picture->setImage(file);
    EXPECT_EQ(picture->height(), height) << "the same picture again keeps the row's height";
}

// A picture that finishes loading in the last row of a view read at its end
// grows the row, and the view follows to the row's new bottom edge.
TEST_F(SessionViewTest, PictureLoadedAtTheEndKeepsTheViewAtItsEnd)
{
    fill(30);
    auto* picture = new CSessionImageItem(BubbleLeft);
    picture->setId(QStringLiteral("pic"));
    view.addItemWidget(picture, true);
    view.forceToEnd();
    QApplication::processEvents();
    ASSERT_TRUE(view.isAtBottom());
    // The height without a picture; the check below that it grew makes sure that the view had
    // something to follow.
    const int before = picture->height();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(QImage(240, 160, QImage::Format_RGB32).save(file));
    picture->setImage(file);
    QApplication::processEvents();
    ASSERT_GT(picture->height(), before);
    EXPECT_TRUE(view.isAtBottom());
    EXPECT_TRUE(picture->isVisible());
    // Both bottoms are inclusive QRect edges in viewport coordinates, so equal values mean the row
    // ends exactly at the viewport's last line.
    EXPECT_LE(picture->geometry().bottom(), view.viewport()->rect().bottom()) << "the grown row is not cut off";
}

TEST_F(SessionViewTest, WheelAtTheTopAsksForMoreOnlyWhenNotLoading)
{
    fill(30);
    view.verticalScrollBar()->setValue(0);
    // The spy starts after the bar has been moved to the top, so it counts what the wheel caused
    // and nothing from the setup.
    QSignalSpy more(&view, &CSessionView::seeMore);
    wheelUp();
    EXPECT_EQ(more.size(), 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    // While a load is under way another notch must not ask again, or one page could be requested
    // several times.
    view.setLoadState(ViewLoading);
    wheelUp();
    EXPECT_EQ(more.size(), 1);
}

TEST_F(SessionViewTest, OlderRowsAtTheTopKeepTheReadPosition)
{
    fill(30);
    view.verticalScrollBar()->setValue(0);
    const int oldMaximum = view.verticalScrollBar()->maximum();
    // Going to loading saves the bar's maximum, so this must come before the rows go in; taken
    // later, the growth would come out as 0.
    view.setLoadState(ViewLoading);
    EXPECT_EQ(view.savedMaximum(), oldMaximum);
    for (int i = 0; i < 10; ++i)
        view.addItemWidget(tip(QStringLiteral("old%1").arg(i)), false);
    // The value is corrected during a paint that follows the loaded state. If the maximum went
    // from 500 to 750, the value would go from 0 to 250, and the row that was on top would stay on
    // top.
    view.setLoadState(ViewLoaded);
    view.repaint();
    QApplication::processEvents();
    view.repaint();
    const int growth = view.verticalScrollBar()->maximum() - oldMaximum;
    EXPECT_GT(growth, 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), growth);
    EXPECT_EQ(view.loadState(), ViewIdle);

    // A load that added nothing leaves the value alone.
    view.verticalScrollBar()->setValue(5);
    view.setLoadState(ViewLoading);
    view.setLoadState(ViewLoaded);
    view.repaint();
    EXPECT_EQ(view.verticalScrollBar()->value(), 5);
    EXPECT_EQ(view.loadState(), ViewIdle);
}

TEST_F(SessionViewTest, NewMessageTipCountsAndClosesAtTheBottom)
{
    fill(30);
    view.verticalScrollBar()->setValue(0);
    // The counts add up while the tip is open: two calls with 1 read as two new messages.
    view.showNewMsgTip(1);
    view.showNewMsgTip(1);
    ASSERT_NE(view.newMsgTip(), nullptr);
    EXPECT_EQ(view.newMsgTip()->text(), QStringLiteral("有2条新消息"));
    // With the view at 600 by 400 this is (465, 345): 125 by 35 for the tip, plus gaps of 10 at
    // the right and 20 at the bottom.
    EXPECT_EQ(view.newMsgTip()->pos(), QPoint(600 - 125 - 10, 400 - 35 - 20));
    // Reaching the end closes the tip and also starts its count anew, which is why the next call
    // reads one message and not three.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_FALSE(view.newMsgTip()->isVisible());
    view.verticalScrollBar()->setValue(0);
    view.showNewMsgTip(1);
    EXPECT_EQ(view.newMsgTip()->text(), QStringLiteral("有1条新消息"));
    view.newMsgTip()->onClicked();
    EXPECT_TRUE(view.isAtBottom());

    // The view grows until all of it is in view: the end is reached without
    // a scroll, and the tip goes with it.
    view.verticalScrollBar()->setValue(0);
    view.showNewMsgTip(1);
    ASSERT_FALSE(view.isAtBottom());
    // The bar already stands at 0 and stays there, so its value never changes; the tip has to
    // close because the range shrank to nothing.
    view.resize(600, 4000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->maximum() == 0; }, 10000));
    QApplication::processEvents();
    EXPECT_TRUE(view.isAtBottom());
    EXPECT_FALSE(view.newMsgTip()->isVisible()) << "no tip left with everything in view";
}

TEST_F(SessionViewTest, OperationTipsAtTheEdges)
{
    // An empty text makes no tip at all, so the pointer stays null instead of leading to an empty
    // strip.
    view.showBottomTip(QString(), 1500);
    EXPECT_EQ(view.bottomTip(), nullptr);
    view.showBottomTip(QStringLiteral("发送失败"), 1500);
    ASSERT_NE(view.bottomTip(), nullptr);
    EXPECT_TRUE(view.bottomTip()->isVisible());
    // The strip spans the view's 600 and sits on its lower edge: 400 less its height of 20 gives y
    // 380.
    EXPECT_EQ(view.bottomTip()->geometry(), QRect(0, 380, 600, 20));
    view.showTopTip(QStringLiteral("x"), 50);
    ASSERT_NE(view.topTip(), nullptr);
    EXPECT_EQ(view.topTip()->pos(), QPoint(0, 0));
    // Nothing hides this tip but its own short time; the long limit is there for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.topTip()->isVisible(); }, 10000));
}

// A text row scrolled out of sight before it was ever shown has no text
// view yet: whoever reads the conversation's texts (the test driver) reads
// the document it shows, which is the text view's once it is made.
TEST_F(SessionViewTest, TextOfARowNeverShownIsReadable)
{
    auto* row = new CSessionTextItem(BubbleLeft);
    QString html = QStringLiteral("早[微笑]安 <b>");
    // Replaces the face code with an image and rewrites the string in place. The literal <b> is
    // escaped on the way, as the plain text further down still shows it.
    CFaceManager::instance()->faceTextToHtml(html, 24, 24, true);
    row->setMessageHtml(html);
    // The view is filled and scrolled to its end first, so that a row inserted at row 1 is out of
    // sight from the moment it goes in.
    fill(40);
    view.forceToEnd();
    QApplication::processEvents();
    view.insertItemWidget(1, row);
    QApplication::processEvents();
    ASSERT_FALSE(row->isVisible());
    EXPECT_TRUE(row->findChildren<QTextBrowser*>().isEmpty()) << "no text view for a row never shown";
    ASSERT_NE(row->shownDocument(), nullptr);
    const QString sketched = row->shownDocument()->toPlainText();
    // A picture in a text document reads as U+FFFC in plain text, so the face counts as one
    // character.
    EXPECT_EQ(sketched, QStringLiteral("早\uFFFC安 <b>"));

    view.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_TRUE(row->isVisible());
    EXPECT_TRUE(row->findChildren<QTextBrowser*>().isEmpty()) << "a shown row draws its text";
    EXPECT_EQ(row->shownDocument()->toPlainText(), sketched);
    // The view is made first: the two sides of a comparison are read in
    // no set order, and making the view hands it the document.
    const QTextDocument* viewed = row->textView()->document();
    EXPECT_EQ(row->shownDocument(), viewed);
    EXPECT_EQ(row->shownDocument()->toPlainText(), sketched);
    row->selectAllText();
    EXPECT_TRUE(row->selectedText().endsWith(QStringLiteral("<b>"))) << "selection works on the made view";
}

// Rows of a burst that go by without showing (the view goes to its end past
// them) let the documents they were measured with go; scrolled to later, a
// row draws its text laid out as when it was measured: a long text wrapped
// at the bubble's width, as high as its row was made.
TEST_F(SessionViewTest, ARowShownLongAfterItWasMeasuredDrawsItsTextWrapped)
{
    // With an interval of 0 the pending move to the end runs in the next event run, after the
    // whole burst has been added.
    view.setEndInterval(0);
    view.forceToEndSoon();
    auto* first = new CSessionTextItem(BubbleLeft);
    // Thirty times 21 characters and 8 more make 638, far too long for one line in a view 600
    // wide.
    first->setMessageHtml(QStringLiteral("measured long before ").repeated(30) + QStringLiteral("it shows"));
    view.addItemWidget(first, true);
    // Kept from the first measuring; the row must have this height again when it is drawn much
    // later from a document laid out anew.
    const QSize measured = first->sizeHint();
    for (int i = 0; i < 120; ++i) {
        auto* row = new CSessionTextItem(BubbleLeft);
        row->setMessageHtml(QStringLiteral("a later row, number %1").arg(i));
        view.addItemWidget(row, true);
    }
    QApplication::processEvents();
    ASSERT_FALSE(first->isVisible());
    view.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_TRUE(first->isVisible());
    QWidget* drawn = first->drawnText();
    ASSERT_NE(drawn, nullptr);
    const QTextDocument* document = first->shownDocument();
    ASSERT_NE(document, nullptr);
    // A QTextDocument that was never given a width reports -1, so a value above 0 proves that a
    // wrap width was set.
    EXPECT_GT(document->textWidth(), 0) << "laid out at the bubble's width";
    // The document's height is a fraction, rounded up so that the last line is not clipped.
    EXPECT_EQ(drawn->height(), static_cast<int>(std::ceil(document->size().height())));
    EXPECT_EQ(first->height(), measured.height());
}

// A shown text row draws its text; pointing at it, pressing a button on it
// or opening its menu makes the text view in its place and gives it what
// came, so the view's selection, links and the row's menu work from the
// first press.
TEST_F(SessionViewTest, DrawnTextRowsHandTheirEventsToTheTextView)
{
    enum Act { Hover, ClickLink, DragSelect, Menu, Click };
    struct Case {
        const char* name;
        Act act;
    };
    const Case cases[] = {
        {"pointer comes over the text", Hover},
        {"a link pressed and released", ClickLink},
        {"a drag across the text", DragSelect},
        {"the context menu", Menu},
        {"a click beside the link", Click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing between cases lets the id t1 be used again and makes the new row the one in
        // sight.
        view.clear();
        auto* row = new CSessionTextItem(BubbleLeft);
        row->setId(QStringLiteral("t1"));
        // A cut text: its second line is the link to the whole text.
        row->setMessageHtml(QStringLiteral("hello there"), true);
        view.addItemWidget(row, true);
        QApplication::processEvents();
        ASSERT_TRUE(row->isVisible());
        QWidget* drawn = row->drawnText();
        ASSERT_NE(drawn, nullptr);
        ASSERT_TRUE(row->findChildren<QTextBrowser*>().isEmpty());
        // Size and points are taken now, since the first event may put the text view in the
        // drawing's place.
        const QSize drawnSize = drawn->size();
        ASSERT_GT(drawnSize.height(), 10);
        QSignalSpy clicked(&view, &CSessionView::itemClicked);
        QSignalSpy menu(&view, &CSessionView::itemContextMenu);
        QSignalSpy whole(&view, &CSessionView::fullTextAsked);
        // The text has two lines, so a quarter of the height lands on the first and three quarters
        // on the link: at a height of 40 that is y 10 and y 30.
        const QPoint onText(3, drawnSize.height() / 4);
        const QPoint onLink(5, drawnSize.height() * 3 / 4);
        // Events keep going to the drawing even after a press has brought in the text view, as Qt
        // sends moves and the release to the widget that was pressed. The drawing therefore has to
        // outlive the gesture and pass them on.
        auto mouse = [drawn](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, drawn->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(drawn, &event);
        };
        switch (c.act) {
        case Hover: {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(drawn, &enter);
            break;
        }
        case ClickLink:
            mouse(QEvent::MouseButtonPress, onLink, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, onLink, Qt::LeftButton, Qt::NoButton);
            break;
        case DragSelect:
            mouse(QEvent::MouseButtonPress, onText, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseMove, QPoint(drawnSize.width() - 1, onText.y()), Qt::NoButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, QPoint(drawnSize.width() - 1, onText.y()), Qt::LeftButton,
                  Qt::NoButton);
            break;
        case Menu: {
            QContextMenuEvent event(QContextMenuEvent::Mouse, onText, drawn->mapToGlobal(onText));
            QApplication::sendEvent(drawn, &event);
            break;
        }
        case Click:
            mouse(QEvent::MouseButtonPress, onText, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, onText, Qt::LeftButton, Qt::NoButton);
            break;
        }
        // textView() would make the view by itself and prove nothing, so the test asks for the one
        // the event made, which may be null.
        CShowTextEdit* text = row->madeTextView();
        ASSERT_NE(text, nullptr) << "the text view took the drawing's place";
        EXPECT_EQ(row->drawnText(), nullptr);
        EXPECT_EQ(row->bubble()->contentWidget(), text);
        EXPECT_EQ(text->size(), drawnSize) << "the view is the drawing's size";
        EXPECT_EQ(whole.size(), c.act == ClickLink ? 1 : 0);
        // A left press and release count as a row click wherever they end, on the link or after a
        // drag too; hovering and the menu do not.
        EXPECT_EQ(clicked.size(), c.act == ClickLink || c.act == Click || c.act == DragSelect ? 1 : 0);
        EXPECT_EQ(menu.size(), c.act == Menu ? 1 : 0);
        if (c.act == Menu) {
            EXPECT_EQ(view.contextItem(), row);
        }
        // The selection takes in the ellipsis that marks the cut, but not the link on the second
        // line.
        EXPECT_EQ(row->selectedText(), c.act == DragSelect ? QStringLiteral("hello there\u2026") : QString());
    }
}

// The drawn text looks as the text view shows it: faces, links in the
// bubble's link colour, wrapped lines.
TEST_F(SessionViewTest, DrawnTextLooksAsTheTextView)
{
    // The face code and the link are in one text, so image placement and link colour are compared
    // together.
    QString face = QStringLiteral("早[微笑]安 see <a href=\"http://example.org\">example.org</a> ");
    CFaceManager::instance()->faceTextToHtml(face, 24, 24, true);
    const QString texts[] = {
        QStringLiteral("好的"),
        face,
        QStringLiteral("a longer text that wraps inside the bubble at its width, word after word after word, "
                       "and goes on to a third line in a narrow bubble"),
    };
    for (int direction : {BubbleLeft, BubbleRight}) {
        for (const QString& html : texts) {
            SCOPED_TRACE(html.toStdString());
            view.clear();
            auto* row = new CSessionTextItem(direction);
            row->setMessageHtml(html);
            view.addItemWidget(row, true);
            QApplication::processEvents();
            ASSERT_NE(row->drawnText(), nullptr);
            // The bubble is grabbed twice, first with the drawing in it and then with the text
            // view, and the images must match pixel for pixel in both directions.
            const QImage drawn = row->bubble()->grab().toImage();
            // Called for its effect alone: asking for the text view makes it and removes the
            // drawing.
            row->textView();
            QApplication::processEvents();
            ASSERT_EQ(row->drawnText(), nullptr);
            const QImage shown = row->bubble()->grab().toImage();
            EXPECT_EQ(drawn.size(), shown.size());
            EXPECT_TRUE(drawn == shown) << "the drawing differs from the text view";
        }
    }
}

TEST_F(SessionViewTest, RichRowReportsClicksMenusAndSendAgain)
{
    auto* row = new CSessionTextItem(BubbleLeft);
    row->setId(QStringLiteral("t1"));
    row->setMessageHtml(QStringLiteral("hello"));
    view.addItemWidget(row, true);
    QSignalSpy clicked(&view, &CSessionView::itemClicked);
    QSignalSpy menu(&view, &CSessionView::itemContextMenu);
    QSignalSpy reset(&view, &CSessionView::itemReset);
    // A text browser is a scroll area, so mouse and menu events must go to its viewport to reach
    // the text.
    QWidget* text = row->textView()->viewport();
    QTest::mousePress(text, Qt::RightButton);
    QTest::mouseRelease(text, Qt::RightButton);
    // The right button must not count as a click, or opening the menu would also act on the
    // message.
    EXPECT_EQ(clicked.size(), 0);
    QTest::mouseClick(text, Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("t1"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2));
    QApplication::sendEvent(text, &event);
    EXPECT_EQ(menu.size(), 1);
    EXPECT_EQ(view.contextItem(), row);

    row->setSendState(SendStateFailed);
    // The button exists once sending has failed, and clicking it reports the row's id so that the
    // message can be sent again.
    ASSERT_NE(row->errorButton(), nullptr);
    row->errorButton()->click();
    ASSERT_EQ(reset.size(), 1);
    EXPECT_EQ(reset.at(0).at(0).toString(), QStringLiteral("t1"));
}

TEST_F(SessionViewTest, SendStateAndNameRowsByDirection)
{
    for (int direction : {BubbleLeft, BubbleRight}) {
        auto* row = new CSessionTextItem(direction);
        row->setMessageHtml(QStringLiteral("x"));
        view.addItemWidget(row, true);
        row->setSendState(SendStateSending);
        QApplication::processEvents();
        ASSERT_NE(row->loadingControl(), nullptr);
        EXPECT_TRUE(row->loadingControl()->isVisible());
        // Both positions are mapped to the row, since the spinner and the bubble may have
        // different parents and their own x values could not be compared.
        const int spinner = row->loadingControl()->mapTo(row, QPoint()).x();
        const int bubble = row->bubble()->mapTo(row, QPoint()).x();
        if (direction == BubbleLeft)
            EXPECT_GT(spinner, bubble) << "right of a received bubble";
        else
            EXPECT_LT(spinner, bubble) << "left of an own bubble";
        row->setSendState(SendStateNone);
        // The spinner is hidden and kept, so the pointer stays good after the state is reset.
        EXPECT_FALSE(row->loadingControl()->isVisible());

        row->setSenderName(QStringLiteral("张三"));
        EXPECT_EQ(row->text(), QStringLiteral("张三"));
        // isHidden() reads the widget's own flag and does not depend on whether the row has been
        // shown yet.
        EXPECT_FALSE(row->nameRow()->isHidden());
        row->setSenderName(QString());
        EXPECT_EQ(row->text(), QString());
        EXPECT_TRUE(row->nameRow()->isHidden());
    }
}

TEST_F(SessionViewTest, BurnCountdownRemovesTheRowAndItsOwnTimeRow)
{
    // The rows end up as see-more, time, other, time, burn. Burning takes the last two, so five
    // become three, and the first time row stays with its message.
    auto* otherTime = new CSessionTimeItem;
    view.addItemWidget(otherTime, true);
    auto* other = new CSessionTextItem(BubbleLeft);
    other->setId(QStringLiteral("other"));
    view.addItemWidget(other, true);
    auto* time = new CSessionTimeItem;
    view.addItemWidget(time, true);
    auto* burn = new CSessionTextItem(BubbleRight);
    burn->setId(QStringLiteral("burn"));
    view.addItemWidget(burn, true);
    QSignalSpy burnt(&view, &CSessionView::burnTimeOut);
    burn->startBurnCountdown();
    ASSERT_NE(burn->countdown(), nullptr);
    EXPECT_EQ(burn->countdown()->seconds(), 9);
    // Emitting the signal stands for the nine seconds running out, without the wait.
    emit burn->countdown()->timeOut();
    EXPECT_EQ(burnt.size(), 1);
    EXPECT_EQ(view.count(), 3) << "see-more, the other message's time row and the other message stay";
    EXPECT_EQ(view.itemById(QStringLiteral("other")), other);

    // A burn row right under another message takes only itself.
    auto* second = new CSessionTextItem(BubbleRight);
    second->setId(QStringLiteral("burn2"));
    view.addItemWidget(second, true);
    second->startBurnCountdown();
    emit second->countdown()->timeOut();
    EXPECT_EQ(view.count(), 3);
    // Rows taken out may still wait for their deferred delete; sending it here frees them while
    // the view is alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SessionViewTest, SeeMoreRowStates)
{
    CSessionSeeMoreItem* more = view.seeMoreItem();
    view.setSeeMoreState(SeeMoreLink);
    EXPECT_FALSE(more->link()->isHidden());
    QSignalSpy asked(&view, &CSessionView::seeMore);
    // The link's own click is passed on as the view's request for older messages.
    emit more->link()->clicked(1);
    EXPECT_EQ(asked.size(), 1);
    view.setSeeMoreState(SeeMoreLoading);
    EXPECT_TRUE(more->link()->isHidden());
    EXPECT_FALSE(more->spinner()->isHidden());
    // This state hides both parts, whereas the other two show the link or the spinner and hide the
    // link while loading.
    view.setSeeMoreState(SeeMoreNothing);
    EXPECT_TRUE(more->link()->isHidden());
    EXPECT_TRUE(more->spinner()->isHidden());
}

// The see-more link stands in a row of its own above the first row (a day
// line at the top of a history page), in every state: the row is as high as
// the see-more widget and the link never reaches into the day line below.
TEST_F(SessionViewTest, SeeMoreRowNeverReachesIntoTheRowBelow)
{
    auto* day = new CSessionTimeItem;
    day->setTime(QDateTime(QDate(2025, 12, 14), QTime(9, 30)).toMSecsSinceEpoch());
    view.addItemWidget(day, false);
    fill(3);
    CSessionSeeMoreItem* more = view.seeMoreItem();
    // The link state comes up three times, at first, after loading and after nothing, so a height
    // left over from the state before would show.
    for (int state : {SeeMoreLink, SeeMoreLoading, SeeMoreLink, SeeMoreNothing, SeeMoreLink}) {
        view.setSeeMoreState(state);
        view.forceToTop();
        QApplication::processEvents();
        const QRect moreRow = view.visualItemRect(view.item(0));
        const QRect dayRow = view.visualItemRect(view.item(1));
        // A QRect's bottom is its last line, not the one after: a row at 0 with height 30 ends at
        // 29, and the next may start at 30.
        EXPECT_LE(moreRow.bottom(), dayRow.top() - 1) << state;
        EXPECT_EQ(moreRow.height(), more->height()) << state;
        if (!more->link()->isHidden()) {
            // The link and the day text sit in different rows, so both are mapped to the viewport
            // before they are compared.
            const QRect link(more->link()->mapTo(view.viewport(), QPoint(0, 0)), more->link()->size());
            const QRect dayText(day->findChild<QLabel*>()->mapTo(view.viewport(), QPoint(0, 0)),
                day->findChild<QLabel*>()->size());
            EXPECT_FALSE(link.intersects(dayText)) << state;
        }
    }
}

TEST_F(SessionViewTest, FileCardButtonsByStateTable)
{
    TempAccountDirs dirs;
    // This file really exists, as the buttons depend on the disk as well as on the state: an own
    // failed file offers opening and sending again while it is there, but just the download once
    // it is gone.
    const QString present = dirs.path() + QStringLiteral("/a.txt");
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        bool receive;
        int state;
        QString path;
        QStringList buttons;
    };
    // A received file that failed offers receiving again even though the path exists, unlike an
    // own one. A running transfer can be cancelled and nothing else, in both directions.
    const QList<Case> cases = {
        {true, FileAvailable, present, {"打开", "打开文件夹"}},
        {true, FileNotLocal, present, {"接收", "另存为"}},
        {true, FileFailed, present, {"接收", "另存为"}},
        {true, FileTransferring, present, {"取消"}},
        {false, FileAvailable, present, {"打开", "打开文件夹"}},
        {false, FileNotLocal, present, {"下载"}},
        {false, FileFailed, present, {"打开", "打开文件夹", "重发"}},
        {false, FileFailed, dirs.path() + QStringLiteral("/gone.txt"), {"下载"}},
        {false, FileTransferring, present, {"取消"}},
    };
    for (const Case& c : cases) {
        CSessionOnlineFileItem row(c.receive ? BubbleLeft : BubbleRight);
        row.setFilePath(c.path);
        row.setReceive(c.receive);
        row.setFileState(c.state);
        EXPECT_EQ(row.visibleButtons(), c.buttons) << c.receive << " state " << c.state;
    }

    CSessionOnlineFileItem row(BubbleLeft);
    row.setId(QStringLiteral("f1"));
    // The row lives on the stack, so it has to be taken out of the view again before this scope
    // ends.
    view.addItemWidget(&row, true);
    row.setProgress(100);
    EXPECT_TRUE(row.progressBar()->isHidden()) << "100 while hidden does nothing";
    // A value below 100 brings the bar up, and 100 puts it away again.
    row.setProgress(50);
    EXPECT_FALSE(row.progressBar()->isHidden());
    EXPECT_EQ(row.progressBar()->label()->text(), QStringLiteral("50%"));
    // The percentage reads in the size of the status text, whole in its bar.
    row.setStatusText(QStringLiteral("下载中..."));
    QLabel* status = nullptr;
    // The status label is found by its text, which is why a text that no other label carries is
    // set first.
    for (QLabel* label : row.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("下载中..."))
            status = label;
    }
    ASSERT_NE(status, nullptr);
    QLabel* percent = row.progressBar()->label();
    // Style sheet fonts take effect when a widget is polished, so both labels are polished before
    // their fonts are measured.
    percent->ensurePolished();
    status->ensurePolished();
    // QFontInfo gives the pixel size really used, also where a font was set in points.
    EXPECT_EQ(QFontInfo(percent->font()).pixelSize(), QFontInfo(status->font()).pixelSize());
    EXPECT_GE(row.progressBar()->height(), percent->sizeHint().height());
    row.setProgress(100);
    EXPECT_TRUE(row.progressBar()->isHidden());

    const QString longName = QString(60, QLatin1Char('n')) + QStringLiteral(".docx");
    row.setFileText(longName);
    // The cut is for display alone: the suffix stays readable and fileText() still gives the full
    // name.
    EXPECT_TRUE(row.shownFileText().contains(QChar(0x2026))) << "elided in the middle";
    EXPECT_TRUE(row.shownFileText().endsWith(QStringLiteral(".docx")));
    EXPECT_EQ(row.fileText(), longName);
    // With its size behind it, only the name is cut: the size stays whole.
    row.setFileText(QStringLiteral("测试文档-季度汇总报告-第三季度-财务部门最终版本.docx(95.76K)"));
    EXPECT_TRUE(row.shownFileText().contains(QChar(0x2026)));
    EXPECT_TRUE(row.shownFileText().endsWith(QStringLiteral(".docx(95.76K)"))) << row.shownFileText().toStdString();
    EXPECT_TRUE(row.shownFileText().startsWith(QStringLiteral("测试")));
    QSignalSpy receive(&view, &CSessionView::receiveFile);
    row.onReceiveBtnClicked();
    EXPECT_EQ(receive.size(), 1);
    view.deleteItemWidget(&row);
}

TEST_F(SessionViewTest, PictureSizesAndGifs)
{
    TempAccountDirs dirs;
    // Writes a plain picture of the given size, in the format its suffix names, and returns the
    // path.
    auto picture = [&](const QString& name, QSize size) {
        const QString path = dirs.path() + QLatin1Char('/') + name;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::green);
        image.save(path);
        return path;
    };
    // The longer side is brought to 256 with the shape kept: 1000 by 500 scales by 0.256 to 256 by
    // 128. A smaller picture is not enlarged.
    EXPECT_EQ(CSessionImageItem::shownSize(QSize(1000, 500)), QSize(256, 128));
    EXPECT_EQ(CSessionImageItem::shownSize(QSize(100, 50)), QSize(100, 50));
    // Taking 20 from a row of 30 would leave 10, yet 40 comes back, so a shrinking row does not
    // collapse.
    EXPECT_EQ(grownRowHeight(30, -20), 40);

    auto* still = new CSessionImageItem(BubbleLeft);
    view.addItemWidget(still, true);
    still->setImage(picture(QStringLiteral("big.png"), QSize(1000, 500)));
    EXPECT_EQ(still->bubble()->size(), QSize(256, 128));
    // The list reserves space by the list item's size hint, so it has to grow with the row or the
    // next row would overlap the picture.
    EXPECT_GE(view.listItemOf(still)->sizeHint().height(), 128);

    auto* gif = new CSessionImageItem(BubbleRight);
    view.addItemWidget(gif, true);
    // Qt writes no GIF: the view's own spinner (16 x 16) stands in, with an
    // upper-case suffix.
    const QString gifPath = dirs.path() + QStringLiteral("/anim.GIF");
    ASSERT_TRUE(QFile::copy(QStringLiteral("://Image/SessionView/loading.gif"), gifPath));
    gif->setImage(gifPath);
    // A GIF is played by a control of its own, so the bubble that holds a still picture is hidden
    // and the control takes the file's size.
    EXPECT_TRUE(gif->bubble()->isHidden());
    EXPECT_FALSE(gif->pictureControl()->isHidden());
    EXPECT_EQ(gif->pictureControl()->size(), QSize(16, 16));
}

TEST_F(SessionViewTest, RichLinkCardEscapesAndCutsItsDescription)
{
    // The cut starts at 200 characters: 199 pass unchanged, while 200 become the first 199 and
    // three dots.
    EXPECT_EQ(richLinkDescription(QString(199, QLatin1Char('x'))), QString(199, QLatin1Char('x')));
    EXPECT_EQ(richLinkDescription(QString(200, QLatin1Char('x'))), QString(199, QLatin1Char('x')) + "...");
    auto* card = new CSessionRichLinkItem;
    card->setId(QStringLiteral("r1"));
    card->setDescription(QStringLiteral("<img src=x>"));
    // The description is shown as rich text, so markup in it must come out as characters and must
    // not load a picture.
    EXPECT_TRUE(card->description().contains(QStringLiteral("&lt;img src=x&gt;")));
    view.addItemWidget(card, true);
    QSignalSpy clicked(&view, &CSessionView::itemClicked);
    // A link click with 2 is ignored; with 1 it counts as a click on the row.
    card->onLinkClick(2);
    EXPECT_EQ(clicked.size(), 0);
    card->onLinkClick(1);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(SessionViewTest, LongPromptWrapsAndTheRowGrows)
{
    auto* prompt = new CSessionOnlineFileErr;
    view.addItemWidget(prompt, true);
    prompt->setText(QStringLiteral("short"));
    const int shortHeight = view.listItemOf(prompt)->sizeHint().height();
    // Forty wide characters do not fit the label's limit of 313, so the text wraps and the list
    // item has to get higher.
    prompt->setText(QString(40, QStringLiteral("很长的提示").at(0)));
    EXPECT_LE(prompt->label()->width(), 313);
    EXPECT_GT(view.listItemOf(prompt)->sizeHint().height(), shortHeight);
}

} // namespace

// Rows span the viewport whatever width the view had before: an own bubble
// ends at the right edge after the window is widened and narrowed again.
TEST_F(SessionViewTest, RowsFollowTheViewWidth)
{
    fill(3);
    auto* row = new CSessionTextItem(BubbleRight);
    row->setMessageHtml(QStringLiteral("hello"));
    view.addItemWidget(row, true);
    // Widening comes before narrowing, so a row that kept the 900 would stick out of the view at
    // 400.
    for (int width : {600, 900, 400}) {
        view.resize(width, 300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->isVisible() && row->width() == view.viewport()->width(); }, 10000))
            << "width " << width << ": row " << row->width();
        // The bubble's right edge in viewport coordinates. It may lie up to 80 short of the
        // border, which leaves room for what stands beside an own bubble: at a viewport of 400 it
        // must be above 320.
        const int bubbleRight = row->bubble()->mapTo(view.viewport(), QPoint(row->bubble()->width(), 0)).x();
        EXPECT_LE(bubbleRight, view.viewport()->width()) << "width " << width;
        EXPECT_GT(bubbleRight, view.viewport()->width() - 80) << "width " << width;
    }
}

// A view left open across midnight: its time rows read as of the new day,
// from one timer set to midnight by the process clock (no polling). A row
// of today turns into yesterday's, yesterday's into its weekday, and a
// timer that ends before the clock says midnight only waits again.
TEST(SessionViewDayTest, TimeRowsFollowTheDateChange)
{
    FixedClock clock(localAt(2026, 3, 11, 23, 59, 59, 950)); // a Wednesday
    ScopedProcessClock scoped(clock);
    CSessionView view;
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(view.dayTimer()->isActive());
    EXPECT_TRUE(view.dayTimer()->isSingleShot());
    // The wait is the time left to midnight, 50 ms from 23:59:59.950, since that is shorter than
    // the usual step.
    EXPECT_EQ(view.dayTimer()->interval(), 50) << "due at midnight";

    struct Row
    {
        QDateTime at;
        const char* before;
        const char* after;
    };
    // Today's rows show the time alone, yesterday's add the word for yesterday, and those of the
    // day before read as a weekday once the date has moved on.
    const Row rows[] = {
        {localAt(2026, 3, 11, 23, 58, 0), "23:58", "昨天 23:58"},
        {localAt(2026, 3, 11, 8, 5, 0), "08:05", "昨天 08:05"},
        {localAt(2026, 3, 10, 9, 30, 0), "昨天 09:30", "星期二 09:30"},
    };
    std::vector<QPointer<CSessionTimeItem>> made;
    for (const Row& row : rows) {
        auto* heading = new CSessionTimeItem;
        heading->setTime(row.at.toMSecsSinceEpoch());
        view.addItemWidget(heading, true);
        made.emplace_back(heading);
        EXPECT_EQ(heading->text(), QString::fromUtf8(row.before));
    }

    // Still before midnight when the timer ends: nothing changes, the timer
    // waits for the rest.
    view.refreshTimeRows();
    // QTimer's timeout is a private signal that other code cannot emit, so it is invoked by name;
    // the cast is needed because the view hands out a const timer.
    QMetaObject::invokeMethod(const_cast<QTimer*>(view.dayTimer()), "timeout");
    EXPECT_EQ(made.front()->text(), QStringLiteral("23:58"));
    EXPECT_TRUE(view.dayTimer()->isActive());

    // The clock moves to 5 ms past midnight and the view's own timer does the rest; nothing here
    // calls for a refresh.
    clock.set(localAt(2026, 3, 12, 0, 0, 0, 5));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return made.front()->text() == QString::fromUtf8(rows[0].after); }, velta_test::waitLimitMs(10000)));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->text(), QString::fromUtf8(rows[i].after)) << i;
    EXPECT_TRUE(view.dayTimer()->isActive()) << "set for the next midnight, a step at a time";
    // Almost a whole day remains, so the wait is cut to one step instead of running to the next
    // midnight.
    EXPECT_EQ(view.dayTimer()->interval(), CSessionView::DayCheckStepMs);
}

// The machine slept across midnight: the timer counts only time awake, so
// the one set to midnight would end a day late. The rows read as of the
// new day once the next step ends (a few minutes at most), or at once when
// the view's window is shown or activated.
TEST(SessionViewDayTest, TimeRowsFollowTheDateAfterASuspend)
{
    FixedClock clock(localAt(2026, 3, 11, 21, 0, 0)); // three hours to midnight
    ScopedProcessClock scoped(clock);
    enum class Back
    {
        StepEnds,
        Shown,
        Activated
    };
    for (Back back : {Back::StepEnds, Back::Shown, Back::Activated}) {
        SCOPED_TRACE(static_cast<int>(back));
        // The pass before left the clock on the next morning, so it goes back to the evening
        // before a new view is made.
        clock.set(localAt(2026, 3, 11, 21, 0, 0));
        CSessionView view;
        view.resize(600, 400);
        view.show();
        ASSERT_TRUE(view.dayTimer()->isActive());
        // Three hours are left, yet the wait is capped at one step, which bounds how long the rows
        // can stay out of date after waking.
        EXPECT_LE(view.dayTimer()->interval(), CSessionView::DayCheckStepMs) << "never a wait of hours";
        QPointer<CSessionTimeItem> heading = new CSessionTimeItem;
        heading->setTime(localAt(2026, 3, 11, 20, 30, 0).toMSecsSinceEpoch());
        view.addItemWidget(heading, true);
        ASSERT_EQ(heading->text(), QStringLiteral("20:30"));

        // Asleep from 21:00 to 08:00; no timer ended meanwhile.
        clock.set(localAt(2026, 3, 12, 8, 0, 0));
        switch (back) {
        case Back::StepEnds:
            QMetaObject::invokeMethod(const_cast<QTimer*>(view.dayTimer()), "timeout");
            break;
        case Back::Shown:
            // Hiding first matters: show() on a view that is already visible would send no show
            // event.
            view.hide();
            view.show();
            break;
        case Back::Activated: {
            QEvent change(QEvent::ActivationChange);
            view.activateWindow();
            // The event is sent once the window is known to be active, because ActivationChange is
            // also sent on losing activation and does not say which it was.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.isActiveWindow(); }, velta_test::waitLimitMs(10000)));
            QApplication::sendEvent(&view, &change);
            break;
        }
        }
        // Checked right after the trigger with no further wait, so the rows must have been
        // refreshed by then.
        EXPECT_EQ(heading->text(), QStringLiteral("昨天 20:30"));
        EXPECT_TRUE(view.dayTimer()->isActive());
        EXPECT_LE(view.dayTimer()->interval(), CSessionView::DayCheckStepMs);
    }
}
