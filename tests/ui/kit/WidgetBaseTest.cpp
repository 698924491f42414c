/*
 * Checks the kit's widget base, its free helpers and its box layout wrappers, from hot key texts
 * and rounded masks to pages shown by id. The layout cases share a fixture with one column, whose
 * buttons carry an id property that the lookups and show calls match on. Where an effect needs a
 * paint, a timer or an active window, the test brings it about with grab(), a bounded wait or
 * setActiveWindow() before it checks. Deletion is watched through QPointer, which turns null with
 * its object.
 */
#include "KitTestEnvironment.h"

#include "ui/kit/BoxLayout.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/Widget.h"
#include "ui/kit/WidgetHelpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(WidgetHelpers, HotKeyText)
{
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    EXPECT_EQ(hotKeyText('A', 0), "");
    EXPECT_EQ(hotKeyText('A', ctrl), "Ctrl + A");
    EXPECT_EQ(hotKeyText('A', ctrl | shift), "Ctrl + Shift + A");
    EXPECT_EQ(hotKeyText('Z', ctrl | alt), "Ctrl + Alt + Z");
    EXPECT_EQ(hotKeyText('Q', ctrl | shift | alt), "Ctrl + Shift + Alt + Q");
    // Without Ctrl the other modifiers are left out of the text, but the key still shows. Only a
    // modifier value of 0 gives an empty text, so Alt + A reads "A" while a bare A reads "".
    EXPECT_EQ(hotKeyText('A', alt), "A");
    EXPECT_EQ(hotKeyText('A', shift | alt), "A");
}

TEST(WidgetBase, TopWindowIsTheOutermostAncestor)
{
    CWidget alone;
    // A widget without a parent is its own top window, so the result is not null here.
    EXPECT_EQ(alone.topWindow(), &alone);
    QWidget window;
    QWidget middle(&window);
    CWidget inner(&middle);
    EXPECT_EQ(inner.topWindow(), &window);

    QPushButton sample;
    // The argument supplies the class and inner is the object tested: a CWidget is a QWidget but
    // not a QPushButton. A null argument answers false.
    EXPECT_TRUE(inner.inheritsClassOf(&window));
    EXPECT_FALSE(inner.inheritsClassOf(&sample));
    EXPECT_FALSE(inner.inheritsClassOf(nullptr));
}

TEST(WidgetBase, RoundMaskFollowsTheStyleRadius)
{
    CWidget widget;
    widget.resize(40, 30);
    CStyleManager(&widget).setRadius(6);
    widget.setRoundMask(true);
    EXPECT_TRUE(widget.mask().isEmpty()) << "built at the next paint";
    // grab() renders the widget without showing it, which is enough to run the paint that builds
    // the mask.
    widget.grab(); // paints once
    const QRegion mask = widget.mask();
    EXPECT_FALSE(mask.isEmpty());
    // With radius 6 the corner arc is centred near (6, 6). The point (0, 0) is about 8.5 away and
    // cut off, while (3, 3) is about 4.2 away and kept.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(20, 15)));
    EXPECT_TRUE(mask.contains(QPoint(3, 3)));
    // Kept over later paints; a new size or a new radius builds it anew.
    widget.grab();
    EXPECT_EQ(widget.mask(), mask);
    widget.resize(80, 60);
    widget.grab();
    // (70, 50) lies outside the old 40 x 30 area, so finding it in the mask proves a rebuild. (79,
    // 59) is the new cut corner.
    EXPECT_TRUE(widget.mask().contains(QPoint(70, 50)));
    EXPECT_FALSE(widget.mask().contains(QPoint(79, 59)));
    CStyleManager(&widget).setRadius(20);
    widget.grab();
    // The same point that radius 6 kept is now about 24 from the arc centre near (20, 20), beyond
    // the radius of 20.
    EXPECT_FALSE(widget.mask().contains(QPoint(3, 3)));
    EXPECT_TRUE(widget.mask().contains(QPoint(40, 30)));
    widget.setRoundMask(false);
    EXPECT_TRUE(widget.mask().isEmpty());

    // No radius at all: radius 0 is written and the full rectangle kept.
    CWidget plain;
    plain.resize(10, 10);
    // Called directly, so the mask can be read without a paint in between.
    plain.updateRoundMask(&plain);
    EXPECT_EQ(CStyleManager(&plain).maxRadius(), 0);
    EXPECT_TRUE(plain.mask().contains(QPoint(0, 0)));
}

TEST(WidgetHelpers, StyleSheetFileAndIdProperty)
{
    QWidget widget;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The non-ASCII character in the CSS comment shows that the file is decoded as UTF-8.
    file.write(QString("QWidget{color:#ff0000;} /* 红 */").toUtf8());
    // The file stays open here, so the buffered bytes must reach the disk before the helper reads
    // it by name.
    file.flush();
    loadStyleSheetFile(&widget, file.fileName());
    EXPECT_EQ(widget.styleSheet(), "QWidget{color:#ff0000;} /* 红 */");
    // A file that cannot be read leaves the earlier style sheet in place instead of clearing it.
    loadStyleSheetFile(&widget, "/no/such/file.css");
    EXPECT_EQ(widget.styleSheet(), "QWidget{color:#ff0000;} /* 红 */");
    loadStyleSheetFile(nullptr, file.fileName());

    setIdProperty(&widget, "row-7");
    EXPECT_EQ(widget.property("id").toString(), "row-7");
}

TEST(WidgetHelpers, ShowWidgetForClosesLaterAndLeavesDeletedWidgetsAlone)
{
    QWidget lasting;
    // A duration of 0 sets no closing time: this widget must still be visible at the end, after
    // the timed ones have gone.
    showWidgetFor(&lasting, 0, QPoint());
    EXPECT_TRUE(lasting.isVisible());

    QWidget timed;
    showWidgetFor(&timed, 20, QPoint(30, 40));
    EXPECT_EQ(timed.pos(), QPoint(30, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timed.isVisible(); }, 2000));

    // The timer fires on a deleted widget and must not touch it: a timer of
    // the same length started after it fires after it.
    auto* doomed = new QWidget;
    showWidgetFor(doomed, 10);
    delete doomed;
    QWidget later;
    showWidgetFor(&later, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !later.isVisible(); }, 10000));
    EXPECT_TRUE(lasting.isVisible());
}

class BoxLayoutTest : public ::testing::Test
{
protected:
    // The id serves as label and as id property. Ids may repeat, which ShowById relies on.
    QPushButton* add(const QString& id)
    {
        auto* button = new QPushButton(id);
        setIdProperty(button, id);
        column.addWidget(button);
        return button;
    }

    CVBoxLayout column;
};

TEST_F(BoxLayoutTest, NamesMarginsAndLookups)
{
    EXPECT_EQ(column.boxLayout()->objectName(), "VBoxLayout");
    EXPECT_EQ(CHBoxLayout().boxLayout()->objectName(), "HBoxLayout");
    EXPECT_EQ(column.boxLayout()->spacing(), 0);
    EXPECT_EQ(column.boxLayout()->contentsMargins(), QMargins());
    // The name goes to the inner Qt layout; the wrapper itself stays unnamed.
    EXPECT_TRUE(column.objectName().isEmpty());

    QPushButton* a = add("a");
    add("b");
    EXPECT_EQ(column.widgetById("a"), a);
    EXPECT_EQ(column.widgetById("zz"), nullptr);
}

TEST_F(BoxLayoutTest, ShowById)
{
    QPushButton* a1 = add("a");
    QPushButton* b = add("b");
    QPushButton* a2 = add("a");
    // A child counts as visible only once its window is shown, so the column is shown before any
    // isVisible() check.
    column.show();
    b->hide();
    // An unknown id returns null and changes nothing: a1 stays visible and b stays hidden.
    EXPECT_EQ(column.showWidgetById("missing"), nullptr);
    EXPECT_TRUE(a1->isVisible());
    EXPECT_FALSE(b->isVisible());

    // With a repeated id the first widget added is returned, but both that carry the id are shown
    // and the rest hidden.
    EXPECT_EQ(column.showWidgetById("a"), a1);
    EXPECT_TRUE(a1->isVisible());
    EXPECT_TRUE(a2->isVisible());
    EXPECT_FALSE(b->isVisible());

    QPushButton foreign;
    // A widget that is not in the column is refused before anything is hidden, and null is refused
    // too.
    EXPECT_FALSE(column.showWidget(&foreign));
    EXPECT_TRUE(a1->isVisible());
    EXPECT_FALSE(column.showWidget(nullptr));
    EXPECT_TRUE(column.showWidget(b));
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a1->isVisible());
}

// The main window's pages: a chat page whose editor has the focus, and a
// page with nothing that takes the focus (the address book's tree area).
// Keys typed on the page shown must not reach the hidden editor, where a
// Return would send them to the conversation left behind.
TEST(BoxLayoutFocus, APageHiddenTakesTheKeyboardFocusWithIt)
{
    QWidget top;
    auto* pages = new CVBoxLayout(&top);
    auto* chat = new QWidget;
    setIdProperty(chat, "chat");
    auto* editor = new QTextEdit(chat);
    pages->addWidget(chat);
    auto* book = new QWidget;
    setIdProperty(book, "book");
    pages->addWidget(book);
    pages->showWidgetById("chat");
    top.show();
    // Focus takes effect only in an active window, so without this and the event run the
    // setFocus() below would not hold.
    QApplication::setActiveWindow(&top);
    QApplication::processEvents();
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());

    pages->showWidgetById("book");
    // keyClicks() delivers straight to the widget it is given, so the target is looked up as real
    // typing would find it: the focus widget, or the window if there is none.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &top, "ghost");
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_FALSE(editor->hasFocus());

    // The same through showWidget, and a focus in the page shown stays.
    pages->showWidget(chat);
    editor->setFocus();
    pages->showWidget(book);
    EXPECT_FALSE(editor->hasFocus());
    pages->showWidget(chat);
    editor->setFocus();
    // Showing the page that is already shown must not drop the focus inside it.
    pages->showWidgetById("chat");
    EXPECT_TRUE(editor->hasFocus());
}

// The column holds a row widget, a plain nested layout and spacing, so clear() has to go down
// through each kind of item. No event loop runs before the checks, so deletion put off with
// deleteLater() would fail them.
TEST_F(BoxLayoutTest, ClearDeletesNestedRowsAtOnce)
{
    auto* row = new CHBoxLayout;
    QPointer<QPushButton> one = new QPushButton("1");
    QPointer<QPushButton> two = new QPushButton("2");
    row->addWidget(one);
    row->addWidget(two);
    row->addStretch();
    QPointer<CHBoxLayout> rowGuard = row;
    column.addWidget(row);
    auto* nested = new QHBoxLayout;
    QPointer<QPushButton> three = new QPushButton("3");
    nested->addWidget(three);
    column.addLayout(nested);
    column.addSpacing(4);

    column.clear();
    EXPECT_EQ(column.boxLayout()->count(), 0);
    EXPECT_TRUE(rowGuard.isNull());
    EXPECT_TRUE(one.isNull());
    EXPECT_TRUE(two.isNull());
    EXPECT_TRUE(three.isNull());
}

} // namespace
