/*
 * Pins the exact style sheet text that CStyleManager puts on a widget, and the state that outlives
 * a manager. The usual path is to name a widget, wrap it in a manager, call setters and compare
 * the whole styleSheet() with a literal, so block order and repeated declarations count. The
 * object name goes into the selector, which is why most tests set it first.
 */
#include "KitTestEnvironment.h"

#include "ui/kit/StyleManager.h"
#include "ui/kit/StyledFontMetrics.h"
#include "ui/kit/Widget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Counts the sheets a style manager hands to a kit widget.
class CCountingWidget : public CWidget
{
    Q_OBJECT

public:
    using CWidget::CWidget;
    // Overriding works because CWidget makes this function virtual; QWidget's own is not, so a
    // sheet set through a plain QWidget pointer would go uncounted.
    void setStyleSheet(const QString& sheet) override
    {
        ++applied;
        CWidget::setStyleSheet(sheet);
    }
    int applied = 0;
};

// A radius of 3 comes out as four corner declarations, not one border-radius, and
// border-style:solid is written both before and after them.
TEST(StyleManager, SearchBarSheetMatchesExactly)
{
    QLineEdit bar;
    bar.setObjectName("searchBar");
    CStyleManager style(&bar);
    style.setBackgroundColor(QColor("#fff5f5f5"));
    style.setRadius(3);
    style.setHoverBackgroundColor(QColor("#ffe8e8e8"));
    // The selector is the real class name: a plain line edit stands in for
    // the search bar here.
    EXPECT_EQ(bar.styleSheet(),
              "QLineEdit#searchBar {background-color:#fff5f5f5;border-style:solid;border-top-left-radius:3px;"
              "border-top-right-radius:3px;border-bottom-left-radius:3px;border-bottom-right-radius:3px;"
              "border-style:solid;}QLineEdit#searchBar:hover {background-color:#ffe8e8e8;}");
}

// The indicator writes the token replacestr in its text, and the manager puts QCheckBox#box in its
// place.
TEST(StyleManager, IndicatorBlockTakesTheSelector)
{
    QCheckBox box;
    box.setObjectName("box");
    CStyleManager style(&box);
    CCheckStyle normal(0);
    normal.setImage(":/a.png");
    CIndicator checked;
    checked.setNormal(normal);
    style.setCheckedIndicator(checked);
    EXPECT_EQ(box.styleSheet(), " QCheckBox#box::indicator:enabled:checked{image: url(:/a.png);}");
}

TEST(StyleManager, StateAccumulatesAcrossManagers)
{
    QPushButton button;
    button.setObjectName("b");
    {
        // The scope ends this manager before the second is built, so the colour can reach the
        // second only by way of the button.
        CStyleManager first(&button);
        first.setBackgroundColor(QColor("#ff112233"));
    }
    CStyleManager second(&button);
    second.setFontSize(14);
    EXPECT_EQ(button.styleSheet(), "QPushButton#b {background-color:#ff112233;font-size:14px;font-weight:normal;}");
    EXPECT_EQ(CStyleManager(&button).fontSize(), 14);
    EXPECT_EQ(CStyleManager(&button).backgroundColor(), QColor("#ff112233"));
}

// An invalid colour, -1 and an empty path match the unset state, so the first three setters leave
// the sheet alone.
TEST(StyleManager, FreshManagerAppliesNothingUntilSomethingChanges)
{
    CCountingWidget widget;
    widget.setObjectName("w");
    CStyleManager style(&widget);
    style.setBackgroundColor(QColor());
    style.setFontSize(-1);
    style.setBackgroundImage(QString());
    EXPECT_EQ(widget.applied, 0);
    EXPECT_TRUE(widget.styleSheet().isEmpty());

    style.setFontSize(12);
    EXPECT_EQ(widget.applied, 1);
    style.setFontSize(12);
    EXPECT_EQ(widget.applied, 2) << "once changed, every setter re-applies";
}

TEST(StyleManager, UnnamedWidgetGetsUuidAndItsSheetIsRewritten)
{
    QPushButton button;
    // Set before the manager exists, since building the manager rewrites it. The second rule shows
    // that the class name is replaced as bare text: in QPushButtonEx the object name lands before
    // the Ex.
    button.setStyleSheet("QPushButton{color:red;} QPushButtonEx{}");
    CStyleManager style(&button);
    const QString name = button.objectName();
    EXPECT_EQ(name.size(), 36);
    EXPECT_FALSE(QUuid(name).isNull());
    EXPECT_EQ(button.styleSheet(), "QPushButton#" + name + "{color:red;} QPushButton#" + name + "Ex{}");
}

// Attaching drops the background recorded without a widget but keeps the item style, so the colour
// turns invalid while the item height stays 30.
TEST(StyleManager, DetachedManagerRecordsButAttachResetsStates)
{
    CStyleManager style(nullptr);
    style.setBackgroundColor(QColor("#ff000001"));
    CItemStyle items;
    items.setHeight(30);
    style.setItemStyle(items);
    EXPECT_TRUE(style.styleSheet().isEmpty());

    QWidget widget;
    widget.setObjectName("late");
    style.attach(&widget);
    EXPECT_FALSE(style.backgroundColor().isValid());
    EXPECT_EQ(style.itemStyle().height(), 30);
    style.setFontSize(9);
    EXPECT_EQ(widget.styleSheet(), "QWidget#late {font-size:9px;font-weight:normal;} QWidget#late::item{height:30px;}");
}

// Background colours keep their alpha, so full transparency gives #00000000, while border colours
// lose it and give #000000. A border size of 0 is written for the whole border and for each side;
// a radius of 0 is not written.
TEST(StyleManager, ColoursAndLengthsFollowTheWritingRules)
{
    QWidget widget;
    widget.setObjectName("w");
    CStyleManager style(&widget);
    style.setBorderColor(QColor(0, 0, 0, 0));
    style.setBorderSize(0);
    style.setRadius(0);
    style.setBackgroundColor(QColor(0, 0, 0, 0));
    EXPECT_EQ(widget.styleSheet(),
              "QWidget#w {background-color:#00000000;border-width:0px;border-left-width:0px;border-top-width:0px;"
              "border-right-width:0px;border-bottom-width:0px;border-style:solid;border-color:#000000;"
              "border-style:solid;}");
}

TEST(StyleManager, HoverImageFallsBackToNormalImage)
{
    QWidget widget;
    widget.setObjectName("w");
    CStyleManager style(&widget);
    style.setBackgroundImage(":/n.png");
    // An empty hover image still opens a hover block, filled with the normal image.
    style.setHoverBackgroundImage(QString());
    EXPECT_EQ(widget.styleSheet(),
              "QWidget#w {border-image:url(:/n.png);}QWidget#w:hover {border-image:url(:/n.png);}");
}

TEST(StyleManager, BackgroundImageCanFixTheWidgetToItsSize)
{
    QWidget widget;
    CStyleManager style(&widget);
    style.setBackgroundImage("://Image/public/btn_top_right_colse.png", true, true, QSize());
    EXPECT_EQ(widget.minimumSize(), QSize(30, 30));
    EXPECT_EQ(widget.maximumSize(), QSize(30, 30));
    // The width can fall to 10 only if this call also lifts the minimum of 30 left by the previous
    // one.
    style.setBackgroundImage("://Image/public/btn_top_right_colse.png", true, false, QSize(10, 12));
    EXPECT_EQ(widget.width(), 10);
    // One real side is enough: a fixed width of 12 does not become the image's 30.
    style.setBackgroundImage("://Image/public/btn_top_right_colse.png", true, false, QSize(12, 0));
    EXPECT_EQ(widget.width(), 12);
}

TEST(StyleManager, VariantRoundTripAndCopies)
{
    QWidget widget;
    widget.setObjectName("v");
    CStyleManager style(&widget);
    style.setClassName("CBaseComboBox");
    style.setFontFamily("Microsoft YaHei");
    const QVariant stored = widget.property("StyleManager");
    ASSERT_TRUE(stored.isValid());
    // The property holds a manager by value; a pointer would give a type name ending in an
    // asterisk.
    EXPECT_EQ(QString(stored.typeName()), "CStyleManager");
    const CStyleManager copy = CStyleManager::fromVariant(stored);
    EXPECT_EQ(copy.fontFamily(), "Microsoft YaHei");
    EXPECT_EQ(copy.className(), "CBaseComboBox");
    EXPECT_EQ(copy.attachedWidget(), &widget);
    EXPECT_EQ(CStyleManager::fromVariant(QVariant(5)).attachedWidget(), nullptr);
    // The class name set above does not reach the selector of a new manager on the same widget.
    EXPECT_EQ(CStyleManager(&widget).selector(), "QWidget#v");
}

TEST(StyleManager, StyledFontMetricsFollowTheStyleFont)
{
    QWidget widget;
    CStyleManager style(&widget);
    style.setFontFamily("Microsoft YaHei");
    style.setFontSize(20);
    QFont expected("Microsoft YaHei");
    expected.setPixelSize(20);
    EXPECT_EQ(styledFontMetrics(&widget).horizontalAdvance("消息abc"),
              QFontMetrics(expected).horizontalAdvance("消息abc"));
    // Equal widths alone would not tell which face was measured, so the substitute for Microsoft
    // YaHei is pinned as well.
    EXPECT_EQ(QFontInfo(expected).family(), "Noto Sans CJK SC");
}

} // namespace

#include "StyleManagerTest.moc"
