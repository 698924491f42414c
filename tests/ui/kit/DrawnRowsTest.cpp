// Conversation rows in view are drawn from the state their setters keep
// until they come alive (pointer, press, a caller building their widgets);
// a drawn row looks exactly as its built widgets would.
#include "KitTestEnvironment.h"

#include "model/Photo.h"
#include "network/UIObserverManager.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/SkinManager.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <gtest/gtest.h>

namespace {

// As the core answers: the skin's picture until a picture was delivered
// for the id, then that one.
struct DrawnRowsAvatars
{
    DrawnRowsAvatars()
        : registry([this](const QString& id, int kind, CPhoto& out) {
              CSkinManager* skins = CSkinManager::instance();
              const QString path = kind == 1 ? skins->groupHeadPath() : skins->userHeadPath();
              out.image = QVariant::fromValue(delivered.value(id, QImage(path)));
              out.path = path.toStdWString();
          })
    {
    }
    void deliver(const QString& id, const QImage& picture)
    {
        delivered.insert(id, picture);
        registry.setHeadImage(id, picture);
    }
    QHash<QString, QImage> delivered;
    CUIObserverManager bus;
    CHeadWidgetManagerEx registry;
};

struct ConversationState
{
    const char* id;
    QString name;
    QString last;
    QString time;
    int unread;
    bool muted;
    bool pinned;
    int kind;
    bool timeShown;
};

const ConversationState kStates[] = {
    {"g1", "产品研发部", "周会改到下午三点", "10:24", 2, false, false, 1, true},
    {"u1", "张三", "好的，收到", "09:58", 0, false, false, 0, true},
    {"g2", "全体员工通知群", "<b>[文件]</b> 年度报告-全体员工版-最终定稿-第二十三次修改.pdf", "昨天", 7, true, false, 1, true},
    {"u2", "李四", "明天见", "星期一", 120, false, false, 0, true},
    {"u3", "王五的名字特别特别长需要省略号来截断", "谢谢", "12/01", 0, false, true, 0, true},
    {"u4", "赵六", "", "", 1, false, true, 0, false},
    {"u5", "", "没有名字的会话", "10:30", 0, true, false, 0, true},
};

CComplexHeadItem* rowOf(const ConversationState& state)
{
    auto* row = new CComplexHeadItem;
    row->setId(state.id);
    row->setText(state.name);
    row->setSubText(state.last);
    row->setTimeText(state.time);
    row->setTimeVisible(state.timeShown);
    row->setNoDisturb(state.muted);
    row->setTopVisible(state.pinned);
    row->setUnreadCount(state.unread);
    row->setAvatar(state.id, state.kind);
    return row;
}

CCommonList* listOfStates(QWidget* parent, bool built)
{
    auto* list = new CCommonList(parent);
    list->resize(280, 480);
    CListWidget::setItemSelectBkColor(list, QColor("#ffe5e5e5"));
    CListWidget::setItemHotBkColor(list, QColor("#fff2f2f2"));
    for (const ConversationState& state : kStates) {
        CComplexHeadItem* row = rowOf(state);
        if (built) {
            row->ensureContent();
        }
        list->addItem(row);
    }
    list->setCurrentItem(list->itemById("u1"));
    return list;
}

// The list's part of a picture of the whole window: the rows are drawn
// where the viewport sits in it.
QImage shot(CCommonList* list)
{
    QApplication::processEvents();
    const QImage window = list->window()->grab().toImage();
    const qreal scale = window.devicePixelRatio();
    const QRect viewport(list->viewport()->mapTo(list->window(), QPoint(0, 0)) * scale,
                         list->viewport()->size() * scale);
    return window.copy(viewport);
}

// Differing pixels, with both pictures kept for a look when there are any.
int differences(const QImage& drawn, const QImage& built, const QString& name)
{
    if (drawn.size() != built.size()) {
        return -1;
    }
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            count += drawn.pixel(x, y) != built.pixel(x, y) ? 1 : 0;
        }
    }
    if (count > 0) {
        drawn.save(QDir::temp().filePath(name + "_drawn.png"));
        built.save(QDir::temp().filePath(name + "_built.png"));
    }
    return count;
}

// A shown list of the conversation states, every row drawn.
struct DrawnList
{
    DrawnList() : list(listOfStates(&top, false))
    {
        top.resize(280, 480);
        top.show();
        QApplication::processEvents();
    }
    DrawnRowsAvatars avatars;
    QWidget top;
    CCommonList* list;
};

} // namespace

TEST(DrawnRows, DrawnRowsLookExactlyAsBuiltRowsAndFollowTheirState)
{
    DrawnRowsAvatars avatars;
    QWidget top;
    top.resize(600, 520);
    CCommonList* drawn = listOfStates(&top, false);
    drawn->move(7, 23);
    CCommonList* built = listOfStates(&top, true);
    // A multiple of 4 pixels from the drawn list: at 125 % and 150 % as at
    // 100 % and 200 % both lists start at the same fraction of a device
    // pixel, so the same row must give the same pixels.
    built->move(303, 11);
    top.show();
    QApplication::processEvents();
    for (CCommonListItem* row : drawn->items()) {
        EXPECT_TRUE(drawn->isRowDrawn(row->listItem())) << row->id().toStdString();
        EXPECT_FALSE(row->isContentBuilt()) << row->id().toStdString();
    }
    for (CCommonListItem* row : built->items()) {
        EXPECT_TRUE(built->isRowPlaced(row->listItem())) << row->id().toStdString();
    }
    EXPECT_EQ(differences(shot(drawn), shot(built), "drawn_rows_states"), 0);

    // Later changes: state set on the rows, a finished avatar, another current row.
    for (CCommonList* list : {drawn, built}) {
        auto* first = qobject_cast<CComplexHeadItem*>(list->itemById("g1"));
        first->setUnreadCount(0);
        first->setSubText("新的消息");
        first->setTopVisible(true);
        auto* second = qobject_cast<CComplexHeadItem*>(list->itemById("u2"));
        // As the pane sets them: the mute, then the count it applies to.
        second->setNoDisturb(true);
        second->setUnreadCount(120);
        // A longer name is not cut to the old one's width.
        second->setText("李四四");
        second->setTimeText("08:00");
        list->setCurrentItem(list->itemById("u3"));
    }
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor("#3377cc"));
    avatars.deliver("u1", picture);
    EXPECT_EQ(differences(shot(drawn), shot(built), "drawn_rows_changed"), 0);
    // The row shows another id's avatar: its own picture goes with the old id.
    for (CCommonList* list : {drawn, built}) {
        qobject_cast<CListHeadItem*>(list->itemById("u1"))->setAvatar("u9", 0);
    }
    EXPECT_EQ(differences(shot(drawn), shot(built), "drawn_rows_other_avatar"), 0);
    for (CCommonListItem* row : drawn->items()) {
        EXPECT_FALSE(row->isContentBuilt()) << "still drawn: " << row->id().toStdString();
    }
}

TEST(DrawnRows, ARowComingAliveDoesNotMoveByAPixel)
{
    // In its place in a list that starts at a fraction of a device pixel
    // (at 125 % or 150 %), a drawn row looks exactly as its widgets do once
    // it comes alive.
    DrawnRowsAvatars avatars;
    QWidget top;
    top.resize(300, 520);
    CCommonList* list = listOfStates(&top, false);
    list->move(7, 23);
    top.show();
    QApplication::processEvents();
    const QImage drawn = shot(list);
    for (CCommonListItem* row : list->items()) {
        ASSERT_TRUE(list->isRowDrawn(row->listItem())) << row->id().toStdString();
        row->ensureContent();
    }
    QApplication::processEvents();
    for (CCommonListItem* row : list->items()) {
        ASSERT_TRUE(list->isRowPlaced(row->listItem())) << row->id().toStdString();
    }
    EXPECT_EQ(differences(drawn, shot(list), "drawn_rows_come_alive"), 0);
}

TEST(DrawnRows, ADrawnRowComesAliveWhenPointedAtPressedOrAskedForAPart)
{
    DrawnList shown;
    CCommonList* list = shown.list;
    auto rectOf = [list](const char* id) { return list->visualItemRect(list->itemById(id)->listItem()); };

    // The pointer over a row builds and places it, on its row.
    CCommonListItem* pointed = list->itemById("u2");
    QTest::mouseMove(list->viewport(), rectOf("u2").center());
    QApplication::processEvents();
    EXPECT_TRUE(list->isRowPlaced(pointed->listItem()));
    EXPECT_TRUE(pointed->isVisible());
    EXPECT_EQ(pointed->geometry(), rectOf("u2"));

    // A press on a drawn row selects it and reports the click.
    CCommonListItem* clicked = list->itemById("g2");
    QSignalSpy clicks(list, qOverload<const QString&>(&CCommonList::itemClicked));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rectOf("g2").center());
    EXPECT_EQ(list->currentItem(), clicked);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), "g2");
    EXPECT_TRUE(list->isRowPlaced(clicked->listItem()));

    // A caller asking for a part gets the part, shown on its row.
    auto* asked = qobject_cast<CComplexHeadItem*>(list->itemById("u4"));
    ASSERT_TRUE(list->isRowDrawn(asked->listItem()));
    CLabelEx* last = asked->subLabel();
    QApplication::processEvents();
    EXPECT_TRUE(list->isRowPlaced(asked->listItem()));
    EXPECT_TRUE(last->isVisibleTo(asked));
    EXPECT_TRUE(asked->isVisible());

    // A row with a look of its own is built, not drawn.
    auto* styled = rowOf({"s1", "样式", "自有样式", "10:00", 0, false, false, 0, true});
    styled->setBottomLine(true);
    list->insertItem(0, styled);
    QApplication::processEvents();
    EXPECT_TRUE(list->isRowPlaced(styled->listItem()));

    // So is a drawn row that takes a look of its own later: it shows its
    // widgets at once, not an empty place until the list scrolls.
    CCommonListItem* later = list->itemById("u3");
    ASSERT_TRUE(list->isRowDrawn(later->listItem()));
    later->setBottomLine(true);
    list->viewport()->update();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(list->isRowPlaced(later->listItem()));
    EXPECT_TRUE(later->isVisible());
    EXPECT_EQ(later->geometry(), rectOf("u3"));
}

// A row taken out of its list lives until its deferred delete; what is set
// on it meanwhile (a late update for the conversation) does not reach the
// deleted list row.
// A conversation's row given its whole state at once (as each new message
// gives it) changes its look once, and given what it already shows, not at
// all: each change draws the row again from its state.
TEST(DrawnRows, ARowGivenItsStateInOneGoChangesItsLookOnce)
{
    DrawnList shown;
    auto* row = qobject_cast<CComplexHeadItem*>(shown.list->itemById("u2"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(shown.list->isRowDrawn(row->listItem()));
    auto give = [row](const QString& last, const QString& time, int unread) {
        row->setText("李四");
        row->setSubText(last);
        row->setNoDisturb(false);
        row->setUnreadCount(unread);
        row->setTopVisible(false);
        row->setTimeVisible(true);
        row->setTimeText(time);
    };
    // The row's own count of changes to its look (without its avatar's).
    auto changes = [row] { return row->CCommonListItem::lookNumber(); };
    const quint64 before = changes();
    {
        CComplexHeadItem::Changes held(row);
        give("又一条", "10:31", 121);
        EXPECT_EQ(changes(), before) << "told only once the changes are done";
    }
    EXPECT_EQ(changes(), before + 1);
    give("又一条", "10:31", 121);
    EXPECT_EQ(changes(), before + 1) << "the same state again changes nothing";
    EXPECT_EQ(row->subText(), QStringLiteral("又一条"));
    EXPECT_EQ(row->timeText(), QStringLiteral("10:31"));
    EXPECT_EQ(row->unreadCount(), 121);
}

TEST(DrawnRows, ARowTakenOutForgetsItsListRow)
{
    DrawnList shown;
    CCommonList* list = shown.list;
    QPointer<CCommonListItem> placed = list->itemById("u1");
    QTest::mouseMove(list->viewport(), list->visualItemRect(placed->listItem()).center());
    ASSERT_TRUE(list->isRowPlaced(placed->listItem()));
    QPointer<CCommonListItem> drawn = list->itemById("u2");
    ASSERT_TRUE(list->isRowDrawn(drawn->listItem()));
    for (CCommonListItem* row : {placed.data(), drawn.data()}) {
        list->removeItem(row);
        EXPECT_EQ(row->listItem(), nullptr) << row->id().toStdString();
        auto* conversation = qobject_cast<CComplexHeadItem*>(row);
        conversation->setText("改名");
        conversation->setUnreadCount(5);
        EXPECT_EQ(list->removeItem(row), -1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(placed.isNull());
    EXPECT_TRUE(drawn.isNull());
    EXPECT_EQ(list->count(), int(std::size(kStates)) - 2);
}

// The core answers each request for a group's picture by composing it again
// and delivering it, as a download would be: a drawn row takes the delivered
// picture as its buttons would, and asking again for each delivery would
// keep the core composing and the list drawing for ever.
TEST(DrawnRows, ADrawnRowTakesADeliveredPictureWithoutAskingAgain)
{
    CUIObserverManager bus;
    int asked = 0;
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor("#33aa55"));
    std::unique_ptr<CHeadWidgetManagerEx> registry;
    QWidget top;
    registry = std::make_unique<CHeadWidgetManagerEx>([&](const QString& id, int, CPhoto& out) {
        ++asked;
        out.image = QVariant::fromValue(picture);
        QTimer::singleShot(0, &top, [&registry, id, &picture] { registry->setHeadImage(id, picture); });
    });
    top.resize(280, 480);
    auto* list = new CCommonList(&top);
    list->resize(280, 480);
    list->addItem(rowOf(kStates[0]));
    top.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0 && list->isRowDrawn(list->itemById("g1")->listItem()); }, 10000));
    // Turns of the event loop, not time: a delivery that asked again would go
    // round (delivery, drawing, asking) every turn or two.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_LE(asked, 2);
}

// A stamp made ahead of the rows (as the main window's conversation pane
// makes one before the login) is the one the first paint takes, and keeps
// nothing of its sample: the rows look as rows built as widgets.
TEST(DrawnRows, AStampMadeAheadIsTakenAndKeepsNothingOfItsSample)
{
    DrawnRowsAvatars avatars;
    QWidget top;
    top.resize(600, 520);
    auto* drawn = new CCommonList(&top);
    drawn->resize(280, 480);
    CListWidget::setItemSelectBkColor(drawn, QColor("#ffe5e5e5"));
    CListWidget::setItemHotBkColor(drawn, QColor("#fff2f2f2"));
    drawn->move(7, 23);
    {
        // Every part of another look: a pinned, muted row with a count,
        // another name, message, time and avatar.
        CComplexHeadItem sample;
        sample.setText("样本 Sample");
        sample.setSubText("<b>样本</b> 消息 123");
        sample.setTimeText("23:59");
        sample.setUnreadCount(99);
        sample.setNoDisturb(true);
        sample.setTopVisible(true);
        sample.setAvatar("sample", 1);
        drawn->prepareStamp(sample, QSize(280, sample.itemHeight()));
    }
    const auto stamps = [drawn] {
        int count = 0;
        for (QObject* child : drawn->viewport()->children()) {
            auto* widget = qobject_cast<CComplexHeadItem*>(child);
            count += widget && widget->testAttribute(Qt::WA_TransparentForMouseEvents) ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(stamps(), 1);
    for (const ConversationState& state : kStates)
        drawn->addItem(rowOf(state));
    drawn->setCurrentItem(drawn->itemById("u1"));
    CCommonList* built = listOfStates(&top, true);
    built->move(303, 11);
    top.show();
    QApplication::processEvents();
    for (CCommonListItem* row : drawn->items())
        EXPECT_TRUE(drawn->isRowDrawn(row->listItem())) << row->id().toStdString();
    EXPECT_EQ(stamps(), 1) << "the first paint made a stamp of its own";
    EXPECT_EQ(differences(shot(drawn), shot(built), "drawn_rows_stamp_ahead"), 0);
}
