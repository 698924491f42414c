/*
 * Checks the style value objects on their own, without a widget: the exact text toStyleSheet()
 * gives, and what the setters report and keep. The text cases are rows of one table, each with a
 * function that builds an object and returns its text. Untouched objects write nothing, and -1
 * stands for an unset length. Check, indicator and item styles write the token replacestr where a
 * selector belongs, to be filled in by their user.
 */
#include "ui/kit/Background.h"
#include "ui/kit/Border.h"
#include "ui/kit/CheckStyle.h"
#include "ui/kit/Font.h"
#include "ui/kit/Indicator.h"
#include "ui/kit/ItemStyle.h"
#include "ui/kit/Margin.h"
#include "ui/kit/Padding.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct TextCase
{
    // Printed when a row fails, because the generated test names carry only the row's index.
    const char* name;
    std::function<QString()> build;
    const char* expected;
};

class StyleText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(StyleText, WritesExactDeclarations)
{
    EXPECT_EQ(GetParam().build(), QString::fromUtf8(GetParam().expected)) << GetParam().name;
}

// Radii are given as top-left, top-right, bottom-right, bottom-left but written with bottom-left
// before bottom-right, so CRadius(1, 2, 3, 4) ends in 4px, then 3px. A radius of 0 is left out,
// while a border width of 0 is written. A border width of -2 is skipped, but a padding of -2 is
// written.
const TextCase kTextCases[] = {
    {"default background", [] { return CBackground().toStyleSheet(); }, ""},
    {"default font", [] { return CFont().toStyleSheet(); }, ""},
    {"default radius", [] { return CRadius().toStyleSheet(); }, ""},
    {"default border size", [] { return CBorderSize().toStyleSheet(); }, ""},
    {"default border colour", [] { return CBorderColor().toStyleSheet(); }, ""},
    {"default border", [] { return CBorder().toStyleSheet(); }, ""},
    {"default padding", [] { return CPadding().toStyleSheet(); }, ""},
    {"default margin", [] { return CMargin().toStyleSheet(); }, ""},
    {"default check style", [] { return CCheckStyle().toStyleSheet(); }, ""},
    {"default indicator", [] { return CIndicator().toStyleSheet(); }, ""},
    {"default item style", [] { return CItemStyle().toStyleSheet(); }, ""},
    {"zero radius", [] { return CRadius(0, 0, 0, 0).toStyleSheet(); }, ""},
    {"corner wins over all",
     [] {
         // One set corner silences the value for all: only the 4px is written, and the 8 gives no
         // text for the other three corners.
         CRadius r(4, -1, -1, -1);
         r.setAll(8);
         return r.toStyleSheet();
     },
     "border-top-left-radius:4px;"},
    {"all radius alone",
     [] {
         CRadius r;
         r.setAll(8);
         return r.toStyleSheet();
     },
     "border-radius:8px;"},
    {"corners in write order", [] { return CRadius(1, 2, 3, 4).toStyleSheet(); },
     "border-top-left-radius:1px;border-top-right-radius:2px;border-bottom-left-radius:4px;"
     "border-bottom-right-radius:3px;"},
    {"border width zero",
     [] {
         CBorderSize s;
         s.setAll(0);
         return s.toStyleSheet();
     },
     "border-width:0px;"},
    {"negative side unwritten", [] { return CBorderSize(-2, 1, -1, -1).toStyleSheet(); }, "border-top-width:1px;"},
    {"padding -2 is a value", [] { return CPadding(-2, -1, -1, -1).toStyleSheet(); }, "padding-left:-2px;"},
    {"padding all never written",
     [] {
         // The value for all sides is stored but has no text of its own; the sheet gets single
         // sides.
         CPadding p;
         p.setAll(5);
         return p.toStyleSheet();
     },
     ""},
    {"margin order", [] { return CMargin(1, 2, 3, 4).toStyleSheet(); },
     "margin-left:1px;margin-right:3px;margin-top:2px;margin-bottom:4px;"},
    {"font colour only",
     [] {
         CFont f;
         f.setColor(QColor("#abcdef"));
         return f.toStyleSheet();
     },
     "color:#abcdef;font-weight:normal;"},
    {"font full",
     [] {
         CFont f;
         f.setSize(14);
         f.setFamily("Microsoft YaHei");
         f.setWeight(75);
         return f.toStyleSheet();
     },
     "font-size:14px;font-family:Microsoft YaHei;font-weight:bold;"},
    {"unknown weight",
     [] {
         // 51 has no matching word, yet the declaration is still written, with an empty value.
         CFont f;
         f.setWeight(51);
         return f.toStyleSheet();
     },
     "font-weight:;"},
    {"bare changed border",
     [] {
         // The flag alone is enough for text: the default style is solid, and it is written twice.
         CBorder b;
         b.setChanged(true);
         return b.toStyleSheet();
     },
     "border-style:solid;border-style:solid;"},
    {"double border", [] {
         CBorder b;
         b.setStyle(5);
         return b.toStyleSheet();
     },
     "border-style:double;border-style:double;"},
    {"border style outside table",
     [] {
         // A style number without a word leaves the whole border text empty, unlike the font
         // weight above.
         CBorder b;
         b.setStyle(42);
         return b.toStyleSheet();
     },
     ""},
    {"border parts in order",
     [] {
         // The Ref calls hand out the border's own parts, so changes to them appear in its text.
         // The two border-style entries now stand apart, one behind the width and one behind the
         // image.
         CBorder b;
         b.sizeRef().setAll(1);
         b.radiusRef().setAll(3);
         b.colorRef().setColor(QColor("#102030"));
         b.setImage(":/b.png");
         return b.toStyleSheet();
     },
     "border-width:1px;border-style:solid;border-radius:3px;border-color:#102030;border-image:url(:/b.png);"
     "border-style:solid;"},
    {"background image and colour",
     [] {
         CBackground b;
         b.setImage(":/bg.png");
         b.setColor(QColor(255, 0, 0, 128));
         return b.toStyleSheet();
     },
     "border-image:url(:/bg.png);background-color:#80ff0000;"},
    {"normal check style",
     [] {
         CCheckStyle c(0);
         c.setWidth(16);
         c.setHeight(16);
         c.setImage(":/a.png");
         return c.toStyleSheet();
     },
     "replacestr{width:16px;height:16px;image: url(:/a.png);}"},
    {"hover check style",
     [] {
         CCheckStyle c(1);
         c.setImage(":/a.png");
         return c.toStyleSheet();
     },
     "replacestr:hover {image: url(:/a.png);}"},
    {"empty but changed check style",
     [] {
         // Unlike a border, a check style writes no block on the strength of the flag alone.
         CCheckStyle c(0);
         c.setChanged(true);
         return c.toStyleSheet();
     },
     ""},
    {"check style outside table",
     [] {
         CCheckStyle c(9);
         c.setImage(":/a.png");
         return c.toStyleSheet();
     },
     "replacestr: {image: url(:/a.png);}"},
    {"indicator two states",
     [] {
         // The indicator puts its own state into the text of each look: replacestr becomes
         // replacestr::indicator:enabled:checked, and the hover suffix stays behind it.
         CCheckStyle normal(0);
         normal.setWidth(16);
         normal.setHeight(16);
         normal.setImage(":/a.png");
         CCheckStyle hover(1);
         hover.setImage(":/b.png");
         CIndicator i(0);
         i.setNormal(normal);
         i.setHover(hover);
         return i.toStyleSheet();
     },
     " replacestr::indicator:enabled:checked{width:16px;height:16px;image: url(:/a.png);}"
     " replacestr::indicator:enabled:checked:hover {image: url(:/b.png);}"},
    {"indicator disabled checked",
     [] {
         CCheckStyle normal(0);
         normal.setImage(":/c.png");
         CIndicator i(3);
         i.setNormal(normal);
         return i.toStyleSheet();
     },
     " replacestr::indicator:disabled:checked{image: url(:/c.png);}"},
    {"indicator state outside table",
     [] {
         CCheckStyle normal(0);
         normal.setImage(":/c.png");
         CIndicator i(12);
         i.setNormal(normal);
         return i.toStyleSheet();
     },
     " replacestr::indicator:{image: url(:/c.png);}"},
    {"item height only",
     [] {
         CItemStyle s;
         s.setHeight(30);
         return s.toStyleSheet();
     },
     " replacestr::item{height:30px;}"},
    {"item margin only",
     [] {
         // A margin by itself yields no item block, though the margin object can write text on its
         // own.
         CItemStyle s;
         s.margin() = CMargin(8, 0, 8, 0);
         return s.toStyleSheet();
     },
     ""},
    {"item three blocks",
     [] {
         // Blocks come out as normal, hover, selected, and padding stands ahead of the background
         // although it is set later. setColorText takes a word such as transparent as it stands.
         CItemStyle s;
         s.background().setColorText("transparent");
         s.padding().assign(CPadding(32, 8, 32, 8));
         s.hoverBackground().setColor(QColor("#ffe0e4e9"));
         s.selectedBackground().setColor(QColor("#fff2f2f2"));
         return s.toStyleSheet();
     },
     " replacestr::item{padding-left:32px;padding-top:8px;padding-right:32px;padding-bottom:8px;"
     "background-color:transparent;} replacestr::item:hover{background-color:#ffe0e4e9;}"
     " replacestr::item:selected{background-color:#fff2f2f2;}"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, StyleText, ::testing::ValuesIn(kTextCases));

TEST(StyleSetters, ReportChangesAndKeepTheirColourForms)
{
    // Setters return whether the value changed. A background ignores an invalid colour and keeps
    // the old one, so both later calls give false.
    CBackground background;
    EXPECT_TRUE(background.setColor(QColor(255, 0, 0, 128)));
    EXPECT_EQ(background.color(), "#80ff0000");
    EXPECT_FALSE(background.setColor(QColor(255, 0, 0, 128)));
    EXPECT_FALSE(background.setColor(QColor()));
    EXPECT_EQ(background.color(), "#80ff0000");

    CFont font;
    EXPECT_FALSE(font.isChanged());
    // A font takes even an invalid colour, whose name Qt gives as #000000, and so counts as
    // changed.
    EXPECT_TRUE(font.setColor(QColor()));
    EXPECT_EQ(font.color(), "#000000");
    EXPECT_TRUE(font.isChanged());

    CBorderColor colors;
    EXPECT_TRUE(colors.setColor(QColor(0, 0, 0, 0)));
    EXPECT_EQ(colors.all(), "#000000");
    EXPECT_FALSE(colors.setTop(QColor()));
    EXPECT_TRUE(colors.setTop(QColor("#123456")));
    // The top has its own colour; the bottom has none and falls back to the one for all sides.
    EXPECT_EQ(colors.effectiveTop(), "#123456");
    EXPECT_EQ(colors.effectiveBottom(), "#000000");
    EXPECT_TRUE(colors.hasColor());
    EXPECT_FALSE(CBorderColor().hasColor());

    CBorderSize size(-1, -1, -1, -1);
    EXPECT_FALSE(size.isChanged());
    size.setAll(2);
    // The right side falls back to the value for all sides until it has its own: 2 first, then 4.
    EXPECT_EQ(size.right(), 2);
    size.setRight(4);
    EXPECT_EQ(size.right(), 4);

    CRadius radius(2, 9, 3, 1);
    EXPECT_EQ(radius.maxRadius(), 9);
    CRadius onlyAll;
    onlyAll.setAll(6);
    EXPECT_EQ(onlyAll.maxRadius(), 6);
}

TEST(StyleSetters, BorderTakesDifferingColoursOnly)
{
    CBorder border;
    CBorderColor given;
    given.setColor(QColor("#aabbcc"));
    EXPECT_TRUE(border.setColors(given));
    EXPECT_TRUE(border.isChanged());
    // Empty given sides stand for the given all-sides colour, so colours
    // taken with empty sides still differ from the same object.
    EXPECT_TRUE(border.setColors(given));
    for (auto set : {&CBorderColor::setLeft, &CBorderColor::setRight, &CBorderColor::setTop,
                     &CBorderColor::setBottom}) {
        (given.*set)(QColor("#aabbcc"));
    }
    // The first call with every side filled still reports a change; its repeat finds the border
    // equal.
    EXPECT_TRUE(border.setColors(given));
    EXPECT_FALSE(border.setColors(given));
    given.setLeft(QColor("#010203"));
    EXPECT_TRUE(border.setColors(given));
    EXPECT_EQ(border.color().left(), "#010203");
}

TEST(StyleSetters, PaddingAssignEndsEqual)
{
    CPadding padding(1, 2, 3, 4);
    CPadding given;
    given.setAll(7);
    // Assigning copies unset sides too, so left goes from 1 to -1, and reading it does not fall
    // back to 7 as a border size would.
    EXPECT_TRUE(padding.assign(given));
    EXPECT_EQ(padding.left(), -1);
    EXPECT_EQ(padding.all(), 7);
    EXPECT_FALSE(padding.assign(given));
    EXPECT_TRUE(padding.assign(CPadding(5, -1, -1, -1)));
    EXPECT_EQ(padding.left(), 5);
    EXPECT_EQ(padding.all(), -1);
}

TEST(StyleSetters, IndicatorForcesStatesAndResetKeepsItsOwn)
{
    CIndicator indicator(3);
    CCheckStyle pressedLook(2);
    // The hover slot overrides the given state 2 with its own 1 and is marked changed. A look that
    // already has the state of its slot, as with normal below, stays unmarked.
    EXPECT_TRUE(indicator.setHover(pressedLook));
    EXPECT_EQ(indicator.hover().state(), 1);
    EXPECT_TRUE(indicator.hover().changedFlag());
    CCheckStyle normalLook(0);
    indicator.setNormal(normalLook);
    EXPECT_FALSE(indicator.normal().changedFlag());

    // Reset clears the hover look's flag but keeps the indicator's state 3 and its own changed
    // flag; the pressed look still has state 2.
    indicator.reset();
    EXPECT_EQ(indicator.state(), 3);
    EXPECT_TRUE(indicator.changedFlag());
    EXPECT_EQ(indicator.pressed().state(), 2);
    EXPECT_FALSE(indicator.hover().changedFlag());
}

TEST(StyleSetters, ItemStyleResetKeepsFlagAndMargin)
{
    CItemStyle style;
    style.setHeight(20);
    style.margin() = CMargin(1, 2, 3, 4);
    style.font().setSize(12);
    // Height and font size go back to -1, but the margin and the changed flag survive, and a copy
    // carries both along.
    style.reset();
    EXPECT_EQ(style.height(), -1);
    EXPECT_EQ(style.font().size(), -1);
    EXPECT_EQ(style.margin().left(), 1);
    EXPECT_TRUE(style.changedFlag());

    CItemStyle copy = style;
    EXPECT_EQ(copy.margin().bottom(), 4);
    EXPECT_TRUE(copy.changedFlag());
}

} // namespace
