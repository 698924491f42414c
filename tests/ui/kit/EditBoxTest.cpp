// Edit box and search bar: focus colours, the clear button and where the
// focus goes after clearing.
#include "KitTestEnvironment.h"

#include "ui/kit/EditBox.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/StyleManager.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A parentless widget with a plain line edit at its foot, which gives the focus somewhere else to
// go. A box made with `top` as its parent before show() becomes visible along with it, and `top`
// deletes its children, so the tests never delete them.
struct Window
{
    Window()
    {
        top.resize(300, 100);
        other = new QLineEdit(&top);
        other->move(0, 60);
    }
    // Qt gives keyboard focus only inside the active window, so the window is activated, and the
    // pending events run, before a test moves the focus.
    void show()
    {
        top.show();
        QApplication::setActiveWindow(&top);
        QApplication::processEvents();
    }
    QWidget top;
    QLineEdit* other = nullptr;
};

// Reads through a new manager on each call, so the colour has to be found from the widget alone.
QColor background(QWidget* w)
{
    return CStyleManager(w).backgroundColor();
}

} // namespace

TEST(EditBox, FocusFallsBackToTheBaseColourAndLightsTheUnderline)
{
    Window window;
    auto* box = new CEditBox(&window.top);
    window.show();
    box->lineEdit()->setFocus();
    QApplication::processEvents();
    // HexArgb puts alpha first: with no focus colour set, the box is opaque white.
    EXPECT_EQ(background(box).name(QColor::HexArgb), "#ffffffff");
    EXPECT_EQ(background(box->underline()).name(QColor::HexArgb), "#ff1eb1e9");

    // The edit already has the focus here, so the test leaves and re-enters it before reading the
    // new colour.
    box->setFocusBackgroundColor(QColor("#ff102030"));
    window.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(background(box->underline()).name(QColor::HexArgb), "#ffffffff");
    box->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(background(box).name(QColor::HexArgb), "#ff102030");
}

TEST(EditBox, InvalidBackgroundIsIgnored)
{
    CEditBox box;
    box.setBackgroundColor(QColor("#ff334455"));
    box.setBackgroundColor(QColor());
    EXPECT_EQ(background(&box).name(QColor::HexArgb), "#ff334455");
}

TEST(EditBox, ClearButtonFollowsTypingOnlyInTheFocusedField)
{
    Window window;
    auto* box = new CEditBox(&window.top);
    window.show();
    // No edit has been given the focus yet, so text set from code must leave the button hidden.
    box->setText("from code");
    EXPECT_FALSE(box->clearButton()->isVisible());
    // Emptied before typing, so that "ab" is the whole text and two backspaces bring it back to
    // empty.
    box->setText(QString());
    box->lineEdit()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(box->lineEdit(), "ab");
    EXPECT_TRUE(box->clearButton()->isVisible());
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(box->clearButton()->isVisible());
}

TEST(EditBox, ClearKeepsFocusInTheBoxButNotInTheSearchBar)
{
    Window window;
    auto* box = new CEditBox(&window.top);
    auto* search = new CSearchBar(&window.top);
    search->move(0, 30);
    window.show();

    // Both halves type one letter and click the clear button; they differ only in where the focus
    // must end up.
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), "x");
    QTest::mouseClick(box->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->lineEdit()->hasFocus());

    search->lineEdit()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(search->lineEdit(), "y");
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(search->lineEdit()->hasFocus());
    EXPECT_TRUE(search->hasFocus()) << "the search bar itself holds the focus after its edit lost it";
    EXPECT_EQ(search->lineEdit()->placeholderText(), "搜索");
}

// The search bar takes back the keys its edit gave up only when no other
// widget is taking them.
TEST(EditBox, AWidgetGivenTheFocusKeepsItFromTheSearchBar)
{
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "clicked" : "from code");
        Window window;
        auto* search = new CSearchBar(&window.top);
        window.show();
        // The search edit must hold the focus first, or there would be nothing for the bar to take
        // back.
        QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(search->lineEdit()->hasFocus());
        if (click)
            QTest::mouseClick(window.other, Qt::LeftButton);
        else
            window.other->setFocus();
        EXPECT_TRUE(window.other->hasFocus());
        EXPECT_FALSE(search->hasFocus());
    }
}

TEST(EditBox, FocusIconHideHidesTheIconWhileFocused)
{
    Window window;
    auto* box = new CEditBox(&window.top);
    // Set before the first show; the icon must go on focus and come back when the other field
    // takes it.
    box->setFocusIconHide(true);
    window.show();
    box->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(box->iconButton()->isVisible());
    window.other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(box->iconButton()->isVisible());
}
