/*
 * Drives the basic controls with simulated clicks and direct calls, and checks what reaches their
 * parent, which signals they send and how they are styled. Buttons are placed on a row that counts
 * the mouse events passed up to it; labels, button groups and menus are read back through their
 * style sheets, signal spies and look-ups. The edit fields are tested through the context menu
 * they build, which the caller must delete, and through the application's clipboard. That
 * clipboard is shared by the tests, so a test that relies on its content sets it first.
 */
#include "KitTestEnvironment.h"

#include "ui/kit/ButtonGroup.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/HRadioGroupBar.h"
#include "ui/kit/Label.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/LineEditEx.h"
#include "ui/kit/Menu.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioButton.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TextEdit.h"
#include "ui/kit/Widget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A list row that counts the presses and releases that reach it.
class CRow : public QWidget
{
public:
    int presses = 0;
    int releases = 0;

protected:
    // Does not call the base handler, which would ignore the event and let it travel on to a
    // further parent.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST(Buttons, ClicksReachTheRowUnlessTheButtonKeepsThem)
{
    CRow row;
    row.resize(200, 50);
    auto* push = new CPushButton(&row);
    push->setGeometry(0, 0, 60, 30);
    auto* radio = new CRadioButton(&row);
    radio->setGeometry(100, 0, 60, 30);
    row.show();

    QSignalSpy pushed(push, &QPushButton::clicked);
    // The event is sent to the button itself, with the point in the button's own coordinates. The
    // row counts it only because the button passes it up, and the button still reports its click.
    QTest::mouseClick(push, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(pushed.count(), 1);
    EXPECT_EQ(row.presses, 1);
    EXPECT_EQ(row.releases, 1);

    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(radio->isChecked());
    // The count stays at the 1 from the push button: a radio button keeps its press without being
    // told to.
    EXPECT_EQ(row.presses, 1);

    push->setKeepClicks(true);
    QTest::mouseClick(push, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(pushed.count(), 2);
    EXPECT_EQ(row.presses, 1);

    // A button made without text takes no focus, while the one below, made with text, does.
    EXPECT_EQ(push->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(push->cursor().shape(), Qt::PointingHandCursor);
    CPushButton texted("确定");
    EXPECT_NE(texted.focusPolicy(), Qt::NoFocus);

    QSignalSpy doubled(push, &CPushButton::doubleClicked);
    QTest::mouseDClick(push, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(doubled.count(), 1);
}

TEST(Buttons, CheckBoxPassesClicksOn)
{
    CRow row;
    row.resize(100, 40);
    auto* box = new CCheckBox(&row);
    box->setGeometry(0, 0, 80, 30);
    row.show();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 15));
    EXPECT_TRUE(box->isChecked());
    // The box toggles and still lets the release through, so a row that acts on the release sees
    // the click too.
    EXPECT_EQ(row.releases, 1);
}

TEST(Buttons, RedDotIsMadeOnceWhereItBelongs)
{
    CRadioButton radio;
    EXPECT_EQ(radio.redDot(), nullptr);
    // The dot does not exist until its visibility is first set, and even setting it to false
    // creates it, hidden. Later calls must reuse that widget, which the pointer comparison below
    // checks.
    radio.setRedDotVisible(false);
    ASSERT_NE(radio.redDot(), nullptr);
    EXPECT_TRUE(radio.redDot()->isHidden());
    EXPECT_EQ(radio.redDot()->geometry(), QRect(22, 0, 6, 6));
    EXPECT_EQ(CStyleManager(radio.redDot()).backgroundColor(), QColor("#fff43e3e"));
    CWidget* dot = radio.redDot();
    radio.setRedDotVisible(true);
    EXPECT_EQ(radio.redDot(), dot);
    EXPECT_FALSE(dot->isHidden());
}

TEST(RadioLabel, TextClicksCheckAndRecolourBothLabels)
{
    QWidget holder;
    QButtonGroup group;
    auto* first = new CRadioLabel(&holder);
    auto* second = new CRadioLabel(&holder);
    EXPECT_EQ(first->buttonId(), CRadioLabel::kNoGroup);
    first->setText("消息");
    second->setText("通讯录");
    first->setButtonGroup(&group, 1);
    second->setButtonGroup(&group, 2);
    EXPECT_EQ(second->buttonId(), 2);
    // Needed for the isVisible check further down: under a hidden parent every child reports
    // false, and the check would prove nothing.
    holder.show();
    const auto colourOf = [](CRadioLabel* l) { return CStyleManager(l->textLabel()).font().color(); };
    EXPECT_EQ(colourOf(first), "#676767");

    first->click();
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(colourOf(first), "#2dc1fd");

    // A press on the text is enough, with no release. The group then unchecks the first label,
    // which must go back to grey although nobody touched it.
    QTest::mousePress(second->textLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(colourOf(first), "#676767");
    EXPECT_EQ(colourOf(second), "#2dc1fd");
    EXPECT_FALSE(second->radioButton()->isVisible());

    second->setCheckHoverEnabled(true);
    // The property is looked up by this exact spelling; under any other name the value would be
    // invalid and read as false.
    EXPECT_TRUE(second->property("CheckHoverEabled").toBool());
    EXPECT_EQ(second->checkedColor(), QColor("#ff2dc1fd"));
}

TEST(RadioLabel, SameColourDoesNotRestyle)
{
    CRadioLabel label;
    const QString sheet = label.textLabel()->styleSheet();
    // The marker stands in for the label's own style sheet, so any restyling shows as its loss.
    // The first colour equals the default grey #676767 with full alpha and must leave the marker;
    // black must replace it.
    label.textLabel()->setStyleSheet("marker");
    label.setUncheckedColor(QColor("#ff676767"));
    EXPECT_EQ(label.textLabel()->styleSheet(), "marker");
    label.setUncheckedColor(QColor("#ff000000"));
    EXPECT_NE(label.textLabel()->styleSheet(), "marker");
    EXPECT_FALSE(sheet.isEmpty());
}

TEST(RadioGroupBar, CheckedIdAndExclusivity)
{
    CHRadioGroupBar bar;
    QSignalSpy ints(&bar, QOverload<int>::of(&CRadioGroupBar::buttonClicked));
    QSignalSpy buttons(&bar, QOverload<QAbstractButton*>::of(&CRadioGroupBar::buttonClicked));
    QAbstractButton* one = bar.addButton(1);
    QAbstractButton* two = bar.addButton(2);
    EXPECT_TRUE(qobject_cast<CRadioButton*>(one));
    EXPECT_EQ(bar.button(2), two);
    EXPECT_EQ(bar.checkedId(), -1);

    // No button has the id 7, so nothing is checked and nothing is reported.
    bar.setCheckedId(7);
    EXPECT_EQ(ints.count(), 0);
    bar.setCheckedId(1);
    EXPECT_EQ(ints.count(), 1);
    // takeFirst also empties the spy, so the count of 1 after the click below belongs to that
    // click alone. Checking by id reports only the int signal; a real click reports both.
    EXPECT_EQ(ints.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(buttons.count(), 0);
    EXPECT_TRUE(one->isChecked());

    two->click();
    EXPECT_FALSE(one->isChecked());
    EXPECT_EQ(bar.checkedId(), 2);
    EXPECT_EQ(ints.count(), 1);
    EXPECT_EQ(buttons.count(), 1);
    EXPECT_EQ(bar.buttons().size(), 2);
}

TEST(ButtonGroup, ReportsMovesBetweenIdsOnly)
{
    CButtonGroup group;
    QSignalSpy changes(&group, &CButtonGroup::selectChanged);
    EXPECT_EQ(group.property("selId").toInt(), -9999);
    // The first call moves from the start value -9999 to 2 and is not reported, the second changes
    // nothing, and the third reports the move from 2 to 5.
    group.onButtonClicked(2);
    group.onButtonClicked(2);
    group.onButtonClicked(5);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().at(0).toInt(), 2);
    EXPECT_EQ(changes.first().at(1).toInt(), 5);
    EXPECT_EQ(group.selectedId(), 5);
}

TEST(Menu, LooksAndActionLookups)
{
    CMenu menu;
    EXPECT_EQ(menu.objectName(), "CMenu");
    // Compared as one text, so the order of the entries and the repeated border-style are part of
    // what is checked.
    EXPECT_EQ(menu.styleSheet(),
              "CMenu#CMenu {background-color:#ffffffff;border-width:1px;border-left-width:1px;border-top-width:1px;"
              "border-right-width:1px;border-bottom-width:1px;border-style:solid;border-top-left-radius:3px;"
              "border-top-right-radius:3px;border-bottom-left-radius:3px;border-bottom-right-radius:3px;"
              "border-color:#d9d9d9;border-style:solid;font-size:14px;font-family:Microsoft YaHei;"
              "font-weight:normal;} CMenu#CMenu::item{padding-left:32px;padding-top:8px;padding-right:32px;"
              "padding-bottom:8px;background-color:transparent;} CMenu#CMenu::item:selected{"
              "background-color:#fff2f2f2;}");

    QAction* lone = new QAction("lone", &menu);
    // The index must be that of an action already in the menu: 0 is refused while the menu is
    // empty, and so is 2 later, when there are two actions. Only then does 0 put the action in
    // front.
    menu.insertActionAt(0, lone);
    EXPECT_TRUE(menu.actions().isEmpty());

    QAction* a = menu.addAction("同名");
    QAction* b = menu.addAction("同名");
    menu.insertActionAt(2, lone);
    EXPECT_EQ(menu.actions().size(), 2);
    menu.insertActionAt(0, lone);
    EXPECT_EQ(menu.actions().first(), lone);
    EXPECT_EQ(menu.actionByText("同名"), a);
    EXPECT_NE(menu.actionByText("同名"), b);
    EXPECT_EQ(menu.actionByText("none"), nullptr);
    // With two entries of the same text, look-up and hiding both apply to the first one only. An
    // unknown text, as below, does nothing.
    menu.setActionVisible("同名", false);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    menu.setActionVisible("none", false);
}

TEST(Menu, RoundedMaskOnlyWithARadius)
{
    CMenu menu;
    menu.addAction("一");
    menu.adjustSize();
    // Rendering the menu once brings its mask up to date without showing it. An empty region means
    // no mask is set, as for the square menu.
    menu.grab();
    EXPECT_FALSE(menu.mask().isEmpty());
    EXPECT_FALSE(menu.mask().contains(QPoint(0, 0)));

    CMenu square;
    CStyleManager(&square).setRadius(0);
    square.addAction("一");
    square.adjustSize();
    square.grab();
    EXPECT_TRUE(square.mask().isEmpty());
}

TEST(Edits, ContextMenuEntriesFollowReadOnly)
{
    CLineEdit edit;
    edit.setText("可编辑");
    CMenu* menu = edit.createContextMenu();
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (a->isVisible()) {
            texts << a->text();
        }
    }
    EXPECT_EQ(texts, QStringList({"复制", "粘贴", "剪切"}));
    EXPECT_EQ(edit.selectedText(), "可编辑") << "the menu selects everything first";
    delete menu;

    edit.setReadOnly(true);
    // Clears the selection left by the first menu, so the second is built from an unselected
    // field.
    edit.deselect();
    menu = edit.createContextMenu();
    texts.clear();
    for (QAction* a : menu->actions()) {
        if (a->isVisible()) {
            texts << a->text();
        }
    }
    EXPECT_EQ(texts, QStringList({"复制"}));
    // Read-only hides paste and cut instead of leaving them out, so entries have to be filtered by
    // visibility, as above.
    EXPECT_EQ(menu->actions().size(), 3) << "hidden entries are still built";
    delete menu;

    CTextEdit text;
    text.setPlainText("多行\n文字");
    menu = text.createContextMenu();
    EXPECT_EQ(menu->actions().size(), 1);
    EXPECT_TRUE(text.textCursor().hasSelection());
    menu->actions().first()->trigger();
    // Qt's text cursor gives a selection with U+2029 between paragraphs. The copy must turn it
    // into a newline, so the expected text is the two lines joined by '\n'.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("多行\u2029文字").replace(QChar(0x2029), '\n'));
    delete menu;
}

TEST(Edits, PasswordNeverReachesTheClipboard)
{
    CLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText("s3cret");
    // A known text to begin with, so that either action writing to the clipboard, even an empty
    // string, would show.
    QApplication::clipboard()->setText("before");
    CMenu* menu = password.createContextMenu();
    menu->actionByText("复制")->trigger();
    menu->actionByText("剪切")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    delete menu;
}

TEST(Edits, TitleFieldShowsItsStart)
{
    CLineEditEx title;
    title.resize(60, 24);
    title.setText(QString("很长很长的标题").repeated(10));
    // Puts the cursor behind the last of 70 characters, far more than fit in 60 pixels, so the
    // field is scrolled to its end. Position 0 afterwards brings the start back into view.
    title.setCursorPosition(title.text().size());
    title.onEditTitle();
    EXPECT_EQ(title.cursorPosition(), 0);
}

} // namespace
