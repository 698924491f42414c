// The row classes: kinds, once-only set-up, check-box plumbing, badges,
// copies and the shared-file states.
#include "KitTestEnvironment.h"

#include "ui/kit/ComboBoxItem.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/FileShareItemEx.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/MsgPreViewItem.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Kind and height are read from rows that were never shown or put in a list, so both must be
// settled by the constructors alone. The kinds run from 0 to 8 and no row class here answers 4.
TEST(Rows, EachClassHasItsKind)
{
    CCommonListItem plain;
    CListHeadItem head;
    CSimpleHeadItem simple;
    CComplexHeadItem complex;
    CMsgPreViewItem preview;
    CLabelItem label;
    CFileShareItemEx share;
    CComboBoxItem combo;
    // The rows are held as base pointers, so itemType() is asked through CCommonListItem, as code
    // handling mixed rows would ask it. The class name in the failure message tells which entry of
    // the table broke.
    const std::pair<CCommonListItem*, int> cases[] = {{&plain, 0},   {&label, 1},   {&head, 2},
                                                      {&simple, 3},  {&share, 5},   {&complex, 6},
                                                      {&preview, 7}, {&combo, 8}};
    for (const auto& [row, kind] : cases) {
        EXPECT_EQ(row->itemType(), kind) << row->metaObject()->className();
    }
    EXPECT_EQ(simple.itemHeight(), 50);
    EXPECT_EQ(complex.itemHeight(), 60);
    EXPECT_EQ(preview.itemHeight(), 60);
    EXPECT_EQ(label.itemHeight(), 23);
    EXPECT_EQ(share.itemHeight(), 55);
    EXPECT_EQ(combo.itemHeight(), 30);
}

namespace {

// Counts how often the base class calls the virtual set-up hook. The override does not call the
// base version, so counting is its whole effect.
class CCountingRow : public CCommonListItem
{
public:
    void initItem() override { ++inits; }
    int inits = 0;
};

} // namespace

// The base row calls initItem() when it is shown and remembers that in the dynamic property
// "hasInitItem". Without that mark the second show() would bring the count to 2 and a row's set-up
// would be repeated.
TEST(Rows, InitItemRunsOnceAcrossShows)
{
    CCountingRow row;
    row.show();
    row.hide();
    row.show();
    EXPECT_EQ(row.inits, 1);
    EXPECT_TRUE(row.property("hasInitItem").toBool());
}

// A plain row has no tree icon, so setOpenChilds() leaves it untouched even after ensureContent()
// has built its widgets. A CLabelItem has the icon: there the call stores the state and swaps the
// picture named in the button's style sheet.
TEST(Rows, OpenStateNeedsATreeIcon)
{
    CCommonListItem plain;
    plain.ensureContent();
    plain.setOpenChilds(true);
    // isValid() is stricter than reading the value as a bool: it fails even if the property had
    // been written as false, so this proves that the call stored nothing at all.
    EXPECT_FALSE(plain.property("isOpenChilds").isValid());
    CLabelItem group;
    group.setOpenChilds(true);
    EXPECT_TRUE(group.isOpenChilds());
    EXPECT_TRUE(group.treeButton()->styleSheet().contains("treeOpen_n.png"));
    group.setOpenChilds(false);
    EXPECT_TRUE(group.treeButton()->styleSheet().contains("treeClose_n.png"));
}

// copyFrom() works in two steps. The base fields (id, flags, reserve) are taken from whatever row
// is given, and the text and avatar only when the source is of a class that has them to give. A
// maintainer adding a field must decide which step it belongs to.
TEST(Rows, CopyLeavesTheTextAndTakesBaseFields)
{
    CCommonListItem source;
    source.setId("s");
    source.setItemFlags(0);
    source.setReserve(true);
    CSimpleHeadItem target;
    target.setText("mine");
    target.copyFrom(&source);
    EXPECT_EQ(target.id(), "s");
    EXPECT_EQ(target.itemFlags(), 0);
    EXPECT_TRUE(target.isReserve());
    EXPECT_EQ(target.text(), "mine") << "a row of another class gives only the base fields";

    CSimpleHeadItem other;
    other.setText("theirs");
    // The source is given its picture with false as second argument, yet the target ends up with
    // kMaskPath, so the copy does not follow the source's own mask setting.
    other.setHeadImage(CSkinManager::instance()->userHeadPath(), false);
    target.copyFrom(&other);
    EXPECT_EQ(target.text(), "theirs");
    // headWidget() hands out a more general pointer and the cast is unchecked, so this relies on
    // the row having made a CHeadWidget.
    auto* head = static_cast<CHeadWidget*>(target.headWidget());
    EXPECT_EQ(head->imagePath(), CSkinManager::instance()->userHeadPath());
    EXPECT_EQ(head->maskPath(), CListHeadItem::kMaskPath) << "the copy's avatar is always masked";
}

// A bare CListHeadItem creates neither a name label nor an avatar, so each setter called here has
// to cope with a null widget. Text given at this stage is dropped rather than kept, unlike in
// CSimpleHeadItem, which stores it until its content is built.
TEST(Rows, SettersBeforeTheWidgetsExistAreSafe)
{
    CListHeadItem bare;
    bare.setText("x");
    bare.setTextColor(Qt::red);
    bare.setTextFontSize(14);
    bare.setHeadSize(10, 10);
    bare.setHeadImage("nothing.png", true);
    bare.setSpaceWidth(3);
    EXPECT_EQ(bare.text(), QString()) << "no name label, no text";
    EXPECT_EQ(bare.headWidget(), nullptr);
}

namespace {

// Writes down which overload of selCboxChanged fired and in what order. The lambdas hold this and
// are connected without a context object, so the connections last as long as the row: the recorder
// must stay at its address, and the box must not change once the recorder is gone.
struct CheckRecorder
{
    explicit CheckRecorder(CSimpleHeadItem* row)
    {
        // The signal has three overloads, so qOverload has to pick one by its parameter types; a
        // plain member pointer would be ambiguous.
        QObject::connect(row, qOverload<int>(&CSimpleHeadItem::selCboxChanged), [this](int) { log << "state"; });
        QObject::connect(row, qOverload<CCommonListItem*>(&CSimpleHeadItem::selCboxChanged),
                         [this](CCommonListItem*) { log << "row"; });
        QObject::connect(row, qOverload<const QString&, bool>(&CSimpleHeadItem::selCboxChanged),
                         [this](const QString&, bool checked) { log << (checked ? "on" : "off"); });
    }
    QStringList log;
};

} // namespace

// A click on the check box toggles the box and also has to count as a click on the row, while a
// click on the row toggles the box as well. Unless the two paths know of each other the box would
// be toggled twice and end unchecked. The same is checked for both containers, which report row
// clicks separately.
TEST(SimpleHeadItem, CheckBoxClickCountsAsOneRowClickInListAndTree)
{
    // Pass 0 puts the row into the list, pass 1 into the tree. Both containers exist in both
    // passes and feed one counter, so a stray report from the other container would show up too.
    for (int kind : {0, 1}) {
        QWidget top;
        CCommonList list(&top);
        CCommonTree tree(&top);
        auto* row = new CSimpleHeadItem;
        row->setId("u1");
        if (kind == 0) {
            list.addItem(row);
        } else {
            tree.addItem(row);
        }
        row->setCheckBoxVisible(true);
        top.show();
        // Lets the layouts run so that the row and its box have their real geometry; mouseClick()
        // aims at the centre of the widget.
        QApplication::processEvents();
        int listClicks = 0;
        QObject::connect(&list, qOverload<const QString&>(&CCommonList::itemClicked), [&](const QString&) { ++listClicks; });
        QObject::connect(&tree, qOverload<const QString&>(&CCommonTree::itemClicked), [&](const QString&) { ++listClicks; });
        CheckRecorder rec(row);
        auto* box = static_cast<QCheckBox*>(row->checkBox());
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked()) << "the row click does not toggle it back";
        // The order is part of the contract: first the bare state, then the row, then the id with
        // the new checked value.
        EXPECT_EQ(rec.log, QStringList({"state", "row", "on"})) << kind;
        EXPECT_EQ(listClicks, 1) << kind;
    }
}

// Drives row clicks through emitSingleClicked(), without mouse events, so only the route from list
// to row is involved here and not the check box's own click handling.
TEST(SimpleHeadItem, RowBodyClickTogglesAShownBoxOnce)
{
    CCommonList list;
    auto* row = new CSimpleHeadItem;
    row->setId("u1");
    list.addItem(row);
    list.emitSingleClicked(row);
    EXPECT_FALSE(row->isChecked()) << "a hidden box stays";
    row->setCheckBoxVisible(true);
    list.emitSingleClicked(row);
    EXPECT_TRUE(row->isChecked());

    // Inserted again (a second setList on the same owner): still one toggle.
    list.removeItem(row);
    auto* again = new CSimpleHeadItem;
    again->setId("u2");
    again->setCheckBoxVisible(true);
    list.addItem(again);
    // addItem() has already tied the row to this list, and this ties it a second time. If each
    // call added a connection, one click would toggle the box on and off again and the check below
    // would find it unchecked.
    again->setList(&list);
    list.emitSingleClicked(again);
    EXPECT_TRUE(again->isChecked());
}

// A plain CListWidget is accepted as owner but has no row click to answer with, so the box's own
// click must still work: it ends checked and the recorder gets its three entries, one per
// overload.
TEST(SimpleHeadItem, OtherListsDoNotReactAndSetCheckedRules)
{
    CListWidget plain;
    CSimpleHeadItem row;
    row.setList(&plain);
    row.setCheckBoxVisible(true);
    CheckRecorder rec(&row);
    static_cast<QCheckBox*>(row.checkBox())->click();
    EXPECT_TRUE(row.isChecked());
    EXPECT_EQ(rec.log.size(), 3);

    // The second argument overrides the need for a shown box. With false a hidden box keeps its
    // state, with true it is set. The result is true in both cases, so a caller cannot tell from
    // it whether anything changed; CLabelItem answers false when it refuses.
    CSimpleHeadItem hidden;
    EXPECT_TRUE(hidden.setChecked(true, false)) << "true even when nothing changes";
    EXPECT_FALSE(hidden.isChecked());
    EXPECT_TRUE(hidden.setChecked(true, true));
    EXPECT_TRUE(hidden.isChecked());
}

// The badge follows the count (120 reads "99+", -1 hides it), and setAccepted() changes only the
// accept button's text and enabled state. It does not show the button: the row is on screen here
// and the button stays hidden until someone shows it.
TEST(SimpleHeadItem, BadgeDeleteAndAccept)
{
    CSimpleHeadItem row;
    row.show();
    row.setUnreadCount(120);
    EXPECT_TRUE(row.badge()->isVisible());
    EXPECT_EQ(row.badge()->label()->text(), "99+");
    row.setUnreadCount(-1);
    EXPECT_FALSE(row.badge()->isVisible());
    row.setAccepted(true);
    EXPECT_EQ(row.acceptButton()->text(), "已验证");
    EXPECT_FALSE(row.acceptButton()->isEnabled());
    EXPECT_FALSE(row.acceptButton()->isVisible());
    row.setAccepted(false);
    EXPECT_EQ(row.acceptButton()->text(), "接受");

    CCommonList list;
    auto* inList = new CSimpleHeadItem;
    inList->setId("u9");
    list.addItem(inList);
    // The spy sits on the list, not on the row, so the click has to travel from the button through
    // the row to the list and arrive there with the row's id.
    QSignalSpy deletes(&list, &CCommonList::itemDelBtnClicked);
    inList->showDelBtn(true, false);
    EXPECT_FALSE(inList->delButton()->isKeepClicks());
    inList->delButton()->click();
    // A fatal check, because the next line reads the first recorded signal and would be out of
    // range without one.
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes.at(0).at(0).toString(), "u9");
}

TEST(SimpleHeadItem, PartsAskedForOnAShownRowTakeTheirPlaces)
{
    // Made in neither their order nor its reverse (delete button, accept
    // button, check box); then the second line under the name.
    CSimpleHeadItem row;
    // A fixed size well above what the parts need, so that the comparisons below depend on the
    // order of the parts and not on a lack of room.
    row.resize(300, 50);
    row.show();
    row.setText("张三");
    row.showDelBtn(true, true);
    row.acceptButton()->show();
    row.setCheckBoxVisible(true);
    row.setSubText("研发部");
    row.setSubTextVisible(true);
    // Parts added to a row already on screen only post layout requests. Delivering these by hand
    // applies the new positions before the geometry is read; otherwise stale rectangles would be
    // compared.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* box = row.checkBox();
    ASSERT_TRUE(box->isVisible());
    ASSERT_TRUE(row.delButton()->isVisible());
    ASSERT_TRUE(row.subLabel()->isVisible());
    EXPECT_LT(box->geometry().right(), row.delButton()->geometry().left());
    // The buttons may have different parents, so both are mapped into the row. The mapped end is
    // one past the last pixel, and the + 1 lets the two touch: an end of 260 and a start of 260
    // pass, as 260 < 261.
    EXPECT_LT(row.delButton()->mapTo(&row, QPoint(row.delButton()->width(), 0)).x(),
              row.acceptButton()->mapTo(&row, QPoint(0, 0)).x() + 1);
    EXPECT_GT(row.subLabel()->mapTo(&row, QPoint(0, 0)).y(), row.nameLabel()->mapTo(&row, QPoint(0, 0)).y());
    EXPECT_EQ(row.subLabel()->text(), "研发部");
}

// A row keeps what it is told as plain values and builds its widgets only when shown, applying the
// stored values then. That keeps long lists cheap, but it means each setter needs both ways: store
// before the build, apply after it.
TEST(SimpleHeadItem, StateSetBeforeTheContentIsShownOnceBuilt)
{
    CSimpleHeadItem row;
    row.setText("张三");
    row.setSubText("研发部");
    row.setSubTextVisible(true);
    row.setCheckBoxVisible(true);
    // Accepted without forcing, because the row already counts its box as shown although no box
    // widget exists yet.
    row.setChecked(true, false);
    row.setUnreadCount(3);
    // The look a list gives each row (the member column, the pickers)
    // waits for the content too: dressing a row must not build it.
    row.setHeadSize(13, 14);
    row.setTextFontSize(17);
    row.setTextColor(QColor(0x12, 0x34, 0x56));
    // The central check: if any setter above created widgets, a list that dresses its rows would
    // build all of them at once. For the same reason text() has to answer from the stored value.
    EXPECT_FALSE(row.isContentBuilt());
    EXPECT_EQ(row.text(), "张三");
    row.show();
    EXPECT_TRUE(row.isContentBuilt());
    // From here on most checks read the widgets themselves, since the row's own getters could
    // answer correctly even if the stored values never reached the screen.
    EXPECT_EQ(row.nameLabel()->text(), "张三");
    EXPECT_EQ(row.headWidget()->size(), QSize(13, 14));
    EXPECT_EQ(row.nameLabel()->font().pixelSize(), 17);
    EXPECT_EQ(row.nameLabel()->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(row.subText(), "研发部");
    EXPECT_TRUE(static_cast<QCheckBox*>(row.checkBox())->isChecked());
    EXPECT_TRUE(row.badge()->isVisible());
}

// A name longer than the row (a group with a long name among the search
// results or in the address book) ends in an ellipsis inside the row
// rather than being cut off at its edge.
TEST(SimpleHeadItem, ALongNameEndsInAnEllipsisInsideTheRow)
{
    // whole tells whether the label is expected to show the name uncut. The short name guards
    // against an ellipsis being added where there is room.
    struct Case
    {
        QString name;
        bool whole;
    };
    const Case cases[] = {{QStringLiteral("Release Team With A Very Long Name For Testing Lists 超长群组名称"), false},
                          {QStringLiteral("高超"), true}};
    for (const Case& c : cases) {
        CSimpleHeadItem row;
        row.setFixedWidth(240);
        row.setText(c.name);
        row.show();
        QApplication::processEvents();
        QLabel* name = row.nameLabel();
        ASSERT_NE(name, nullptr);
        // Two separate limits: the label must end inside the row, and the text must fit inside the
        // label. Either one alone would still pass with a name that is visibly cut off.
        EXPECT_LE(name->mapTo(&row, QPoint(name->width(), 0)).x(), row.width()) << c.name.toStdString();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << name->text().toStdString();
        EXPECT_EQ(name->text() == c.name, c.whole) << "shows " << name->text().toStdString();
        if (!c.whole) {
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
        }
        // Only the label holds the shortened text. Code that searches or copies rows by name goes
        // through text() and must get the full one.
        EXPECT_EQ(row.text(), c.name) << "the row keeps the whole name";
    }
}

// One unread count is shown in one of two ways: as a number in the badge, or as a plain dot when
// the row is muted. Zero shows neither, while the mute icon follows the mute setting alone.
TEST(ComplexHeadItem, UnreadCountAndMuteTable)
{
    struct Case
    {
        bool muted;
        int count;
        bool badge;
        bool dot;
    };
    const Case cases[] = {{false, 3, true, false}, {true, 3, false, true}, {false, 0, false, false},
                          {true, 0, false, false}, {false, 150, true, false}};
    for (const Case& c : cases) {
        CComplexHeadItem row;
        row.show();
        // Mute comes first on purpose. The choice between badge and dot is made when a count is
        // set, so the other order leaves the old display in place.
        row.setNoDisturb(c.muted);
        row.setUnreadCount(c.count);
        EXPECT_EQ(row.badge()->isVisible(), c.badge) << c.muted << c.count;
        EXPECT_EQ(row.redDot()->isVisible(), c.dot) << c.muted << c.count;
        EXPECT_EQ(row.noDisturbIcon()->isVisible(), c.muted);
    }
    // The reverse order: muting a row that already shows 3 changes nothing about the badge, and
    // setting the same 3 again moves the display over. A count setter that skipped equal values
    // would break this.
    CComplexHeadItem row;
    row.show();
    row.setUnreadCount(3);
    row.setNoDisturb(true);
    EXPECT_TRUE(row.badge()->isVisible()) << "the badge stays until the next count";
    row.setUnreadCount(3);
    EXPECT_FALSE(row.badge()->isVisible());
}

// A conversation row in a column narrower than the main list's (the message
// manager's): a long name is cut with an ellipsis before the time, never
// drawn under it; a short name and a wide row show the name whole.
TEST(ComplexHeadItem, TheNameEndsBeforeTheTimeInANarrowRow)
{
    struct Case
    {
        int width;
        QString name;
        bool whole;
    };
    // The two rows of 175 pixels show that the cut depends on the name and not on the width alone;
    // the one of 212 shows that a mid-length name is left whole once there is room for it.
    const Case cases[] = {{175, QStringLiteral("Release v9 planning team"), false},
                          {175, QStringLiteral("高超"), true},
                          {212, QStringLiteral("Release v9 team"), true}};
    for (const Case& c : cases) {
        CComplexHeadItem row;
        row.setFixedWidth(c.width);
        row.setText(c.name);
        row.setSubText(QStringLiteral("收到！"));
        row.setTimeText(QStringLiteral("昨天"));
        row.show();
        QApplication::processEvents();
        QLabel* name = row.nameLabel();
        QLabel* time = row.timeLabel();
        // The end is one past the label's last pixel, so being equal to the start of the time
        // means touching without overlap.
        const int nameEnd = name->mapTo(&row, QPoint(name->width(), 0)).x();
        const int timeStart = time->mapTo(&row, QPoint(0, 0)).x();
        EXPECT_LE(nameEnd, timeStart) << c.width << " " << c.name.toStdString();
        EXPECT_EQ(name->text() == c.name, c.whole) << c.width << " shows " << name->text().toStdString();
        if (!c.whole) {
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
        }
    }
}

// The copying constructor takes the three texts, but reads the pin from whether the source's icon
// is visible at that moment, not from the stored setting. The unread count of 5 is left behind, so
// the copy starts without a badge.
TEST(ComplexHeadItem, CopyShowsThePinOfAVisibleRowAndNeverABadge)
{
    CComplexHeadItem shown;
    shown.setText("项目组");
    shown.setSubText("hello");
    shown.setTimeText("10:24");
    shown.setTopVisible(true);
    shown.setUnreadCount(5);
    // Needed before the copy is made: the icon of a row that is not on screen does not count as
    // visible.
    shown.show();
    CComplexHeadItem copy(&shown);
    copy.show();
    EXPECT_EQ(copy.text(), "项目组");
    EXPECT_EQ(copy.subText(), "hello");
    EXPECT_EQ(copy.timeText(), "10:24");
    EXPECT_TRUE(copy.topIcon()->isVisible());
    EXPECT_FALSE(copy.badge()->isVisible());

    CComplexHeadItem offScreen;
    offScreen.setTopVisible(true);
    // Builds the pin icon without showing the row, so that this case is about the icon's
    // visibility and not about a missing widget.
    offScreen.ensureContent();
    CComplexHeadItem copy2(&offScreen);
    copy2.show();
    EXPECT_FALSE(copy2.topIcon()->isVisible()) << "the pin of a row not on screen is not visible";
}

TEST(ComplexHeadItem, LongNamesAreElidedWithin115Pixels)
{
    CComplexHeadItem row;
    // Seven characters six times over give 42, which cannot fit into 115 pixels at a readable
    // size.
    row.setText(QString("很长的会话名称").repeated(6));
    row.show();
    QApplication::processEvents();
    EXPECT_LE(row.nameLabel()->width(), 115);
    EXPECT_NE(row.nameLabel()->text(), row.text().isEmpty() ? QString("x") : QString("很长的会话名称").repeated(6));
    EXPECT_TRUE(row.nameLabel()->text().endsWith(QChar(0x2026)));
}

TEST(MsgPreViewItem, BadgeShowsOnlyWithUnread)
{
    CMsgPreViewItem row;
    row.show();
    row.setUnreadCount(0);
    EXPECT_FALSE(row.badge()->isVisible());
    row.setUnreadCount(150);
    EXPECT_TRUE(row.badge()->isVisible());
    EXPECT_EQ(row.badge()->label()->text(), "99+");
}

namespace {

// Records the group row's three signals and the tree's two in one log, so their order relative to
// each other can be checked. As with the recorder for simple rows, the lambdas hold this and the
// object must outlive any change of the box.
struct LabelRecorder
{
    LabelRecorder(CLabelItem* row, CCommonTree* tree)
    {
        QObject::connect(row, qOverload<int>(&CLabelItem::selCboxChanged), [this](int) { log << "state"; });
        QObject::connect(row, qOverload<CCommonListItem*>(&CLabelItem::selCboxChanged),
                         [this](CCommonListItem*) { log << "row"; });
        QObject::connect(row, qOverload<const QString&, bool>(&CLabelItem::selCboxChanged),
                         [this](const QString&, bool) { log << "id"; });
        QObject::connect(tree, qOverload<const QString&, bool>(&CCommonTree::itemCheckedChanged),
                         [this](const QString&, bool) { log << "tree-id"; });
        QObject::connect(tree, qOverload<CCommonListItem*>(&CCommonTree::itemCheckedChanged),
                         [this](CCommonListItem*) { log << "tree-row"; });
    }
    QStringList log;
};

} // namespace

// The box's mouse release sets a flag, and the next state change is reported only if that flag is
// set, using it up. This separates a user's click from setChecked(), which has no release before
// it.
TEST(LabelItem, OnlyUserChangesAreReported)
{
    CCommonTree tree;
    auto* group = new CLabelItem;
    group->setId("dept");
    tree.addGroupItem(group);
    group->setCheckBoxVisible(true);
    tree.show();
    QApplication::processEvents();
    LabelRecorder rec(group, &tree);
    group->setChecked(true, true);
    EXPECT_TRUE(rec.log.isEmpty()) << "a change made by code is silent";
    auto* box = static_cast<QCheckBox*>(group->checkBox());
    // The box was checked by code above, so this click unchecks it; the report does not depend on
    // the direction.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(rec.log, QStringList({"state", "row", "id", "tree-id", "tree-row"}));

    // A release that toggled nothing leaves the flag set: the next change,
    // even by code, is reported as the user's.
    rec.log.clear();
    // A release outside the box and without a press toggles nothing, so no state change comes to
    // use up the flag.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-5, -5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &release);
    EXPECT_TRUE(group->userRelease());
    // The click above left the box unchecked, so this is a real change. With the flag still set it
    // produces all five reports.
    group->setChecked(true, true);
    EXPECT_EQ(rec.log.size(), 5);
}

// A hidden or disabled box refuses an unforced change and says so with false. Forcing passes both
// conditions: at the end the box is still disabled and yet gets checked.
TEST(LabelItem, SetCheckedNeedsAUsableBox)
{
    CLabelItem row;
    EXPECT_FALSE(row.setChecked(true, false)) << "hidden";
    EXPECT_FALSE(row.isChecked());
    row.setCheckBoxVisible(true);
    row.setCheckBoxEnabled(false);
    EXPECT_FALSE(row.setChecked(true, false)) << "disabled";
    EXPECT_FALSE(row.isCheckBoxEnabled());
    EXPECT_TRUE(row.setChecked(true, true));
    EXPECT_TRUE(row.isChecked());
    EXPECT_TRUE(row.label()->styleSheet().contains("#6a7079")) << row.label()->styleSheet().toStdString();
}

TEST(FileShareItemEx, WorkStateTable)
{
    struct Case
    {
        int state;
        const char* button;
        bool bar;
    };
    // States 1 to 4 each pick one button, and 3 and 4 also show the progress bar. The values on
    // either side, 0 and 5, show no button, and visibleButton() then answers null.
    const Case cases[] = {{1, "下载", false}, {2, "查看文件", false}, {3, "暂停", true},
                          {4, "上传", true},  {0, nullptr, false},     {5, nullptr, false}};
    for (const Case& c : cases) {
        CFileShareItemEx row;
        row.setWorkState(c.state);
        CPushButton* shown = row.visibleButton();
        if (c.button) {
            ASSERT_NE(shown, nullptr) << c.state;
            EXPECT_EQ(shown->text(), c.button);
        } else {
            EXPECT_EQ(shown, nullptr) << c.state;
        }
        // The row is never shown, so isVisible() would be false for everything in it.
        // isVisibleTo() asks whether the part would appear if the row did.
        EXPECT_EQ(row.progressBar()->isVisibleTo(&row), c.bar) << c.state;
    }
    CFileShareItemEx fresh;
    EXPECT_EQ(fresh.workState(), 1);
    EXPECT_EQ(fresh.visibleButton()->text(), "下载");
    EXPECT_FALSE(fresh.progressBar()->isVisibleTo(&fresh));

    CFileShareItemEx pausing;
    pausing.setWorkState(3);
    // Stopping the work hides the bar but leaves the state, and with it the pause button, as it
    // was.
    pausing.setWorking(false);
    EXPECT_EQ(pausing.visibleButton(), pausing.pauseButton());
    EXPECT_FALSE(pausing.progressBar()->isVisibleTo(&pausing));
    EXPECT_FALSE(pausing.isWorking());
    pausing.setFileName("a very long report name.docx");
    EXPECT_EQ(pausing.toolTip(), "a very long report name.docx");
    // A name another member chose is shown as it stands, never as markup.
    pausing.setFileName("<img src=\"/etc/x.png\">report.txt");
    pausing.setOwnerName("<b>bob</b>");
    EXPECT_EQ(pausing.fileNameLabel()->textFormat(), Qt::PlainText);
    // A tool tip has no text format setting and turns to rich text when its text looks like
    // markup, so the name is escaped there, while the label can simply be set to plain text.
    EXPECT_TRUE(pausing.toolTip().contains("&lt;img")) << pausing.toolTip().toStdString();

    pausing.setId("f1");
    QSignalSpy looks(&pausing, &CFileShareItemEx::sigBtnFileLook);
    // In state 3 this button is hidden, but click() only needs an enabled button, so the signal
    // and the id it carries can be tested without changing state.
    pausing.lookButton()->click();
    ASSERT_EQ(looks.count(), 1);
    EXPECT_EQ(looks.at(0).at(0).toString(), "f1");
}

// Rows below the fold have no widgets yet; they still report their check box
// as a placed row would, so "every shown box" loops of pickers reach them.
TEST(SimpleHeadItem, ARowOutOfViewReportsItsBoxAsAPlacedRowWould)
{
    // A row is 50 pixels high, so only the first few of 40 fit into 120 pixels and the last ones
    // stay without a place. Row 38 is the one whose box is switched off.
    QWidget top;
    top.resize(300, 120);
    auto* list = new CCommonList(&top);
    list->resize(300, 120);
    QList<CSimpleHeadItem*> rows;
    for (int i = 0; i < 40; ++i) {
        auto* row = new CSimpleHeadItem;
        row->setId(QString::number(i));
        row->setCheckBoxVisible(i != 38);
        rows << row;
        list->addItem(row);
    }
    auto* tree = new CCommonTree(&top);
    auto* group = new CLabelItem;
    tree->addGroupItem(group);
    group->setCheckBoxVisible(true);
    top.show();
    QApplication::processEvents();
    // The rest of the test means nothing unless one row is placed and another is not, so both
    // conditions are required first.
    ASSERT_TRUE(list->isRowPlaced(rows.first()->listItem()));
    ASSERT_FALSE(list->isRowPlaced(rows.last()->listItem()));

    EXPECT_TRUE(rows.first()->isCheckBoxVisible());
    EXPECT_TRUE(rows.last()->isCheckBoxVisible()) << "shown box, row not placed yet";
    EXPECT_FALSE(rows.at(38)->isCheckBoxVisible()) << "box never shown";
    // Hiding a row must change the answer even though the row has no widgets that could report
    // being hidden; the row has to take its list entry into account.
    list->setItemHidden(rows.last(), true);
    EXPECT_FALSE(rows.last()->isCheckBoxVisible()) << "hidden row";
    rows.at(30)->checkBox(); // built, still not placed
    EXPECT_TRUE(rows.at(30)->isCheckBoxVisible());
    EXPECT_TRUE(group->isCheckBoxVisible());
    // Hiding the window is checked for a row that was placed and for one that was not. The first
    // gets its answer from real widgets, the second has to work it out, and both must agree.
    top.hide();
    EXPECT_FALSE(rows.at(30)->isCheckBoxVisible()) << "nothing is visible in a hidden window";
    EXPECT_FALSE(rows.first()->isCheckBoxVisible());
}
