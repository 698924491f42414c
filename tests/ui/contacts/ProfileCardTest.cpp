// The profile card: which actions show for whom, the server's field table,
// pinning only an existing conversation, a card that fills itself from the
// user-details reply, one card per user, and closing once the cursor leaves.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/StringUtil.h"
#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/PersonalDataWin.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TabWidget.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimerEvent>

namespace {

// Counts the ticks of one timer of an object.
class TimerTicks : public QObject
{
public:
    TimerTicks(QObject* target, int timerId) : m_id(timerId) { target->installEventFilter(this); }
    int count = 0;

protected:
    // The filter sees a tick before the target handles it, so a count of 1 does not yet mean that
    // the first tick's work is done; a count of 2 does. Answering false lets the event go on to
    // the target, whose timer works as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == m_id)
            ++count;
        return false;
    }

private:
    int m_id;
};

using M = UiNotifyModule::Code;

// Seeds the fakes with the current user "me" and a colleague "u1" who belongs to two units, and
// holds the card under test. The card may delete itself when it closes, so it is watched through a
// QPointer, which turns null by itself; a plain pointer would dangle.
struct ProfileCardFixture : ::testing::Test
{
    void SetUp() override
    {
        controls.accountFake.currentUser = makeUser(L"me", L"我");
        controls.accountFake.environment = &environment;
        CUser peer = makeUser(L"u1", L"张三");
        peer.mobile = L"13800138000";
        for (const auto& unit : {std::make_pair(L"c1", L"s1"), std::make_pair(L"c2", L"s2")}) {
            auto* entrance = new CEntrance;
            entrance->id = unit.first;
            entrance->subUnitId = unit.second;
            entrance->subUnitName = unit.second;
            peer.entrances.push_back(entrance);
        }
        // A post is tied to its unit by the corporation id: c2 links the unit s2 to the second
        // post, which is what the tab test relies on.
        for (const auto& post : {std::make_tuple(L"c1", L"研发部", L"工程师"), std::make_tuple(L"c2", L"市场部", L"顾问")}) {
            auto* position = new CPosition;
            position->corpId = std::get<0>(post);
            position->departmentName = std::get<1>(post);
            position->name = std::get<2>(post);
            peer.positions.push_back(position);
        }
        controls.contactsFake.users[L"u1"] = peer;
        controls.contactsFake.users[L"me"] = makeUser(L"me", L"我");
    }
    // The guard follows the card opened last. A test that opens several deletes the earlier one
    // first, as TearDown frees just the one the guard still points to.
    CPersonalDataWinEx* open(const QString& id)
    {
        auto* card = new CPersonalDataWinEx;
        guard = card;
        card->setUser(id, nullptr);
        card->show();
        return card;
    }
    // Runs before the fixture's members are destroyed, so a card left open goes while the fake
    // controls it uses still exist.
    void TearDown() override
    {
        if (guard)
            delete guard.data();
    }

    // Members are built in this order and destroyed in reverse, so the rig is there before the
    // fakes and outlasts them.
    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    QPointer<CPersonalDataWinEx> guard;
};

TEST_F(ProfileCardFixture, TheActionsFollowWhoseCardItIs)
{
    struct Case
    {
        const char* name;
        const wchar_t* id;
        bool friendOf, talk, pinned;
        bool add, top, send;
        QString topText;
    };
    // Adding needs a person who is neither a friend nor oneself and with whom talking is allowed;
    // pinning and sending are refused on one's own card alone. The pin text follows the stored
    // conversation: top = 1 turns it into the offer to unpin, and with no conversation it stays
    // the offer to pin.
    const std::vector<Case> cases = {
        {"stranger", L"u1", false, true, false, true, true, true, "聊天置顶"},
        {"friend, pinned", L"u1", true, true, true, false, true, true, "取消置顶"},
        {"no talking", L"u1", false, false, false, false, true, true, "聊天置顶"},
        {"own card", L"me", false, true, false, false, false, false, "聊天置顶"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes outlive the round, so friends, talk flag and conversations are set afresh
        // before the card opens; a friend left from the second row would spoil the third.
        controls.contactsFake.friends.clear();
        if (c.friendOf)
            controls.contactsFake.friends = {makeUser(c.id, L"x")};
        controls.contactsFake.answers["userTalkFlag"] = c.talk;
        controls.chatFake.sessions.clear();
        if (c.pinned) {
            CSession session;
            session.id = c.id;
            session.top = 1;
            controls.chatFake.sessions = {session};
        }
        // isHidden() reads the button's own flag, so the answer does not hang on whether the
        // window is already on screen.
        CPersonalDataWinEx* card = open(QString::fromWCharArray(c.id));
        EXPECT_EQ(!card->addButton()->isHidden(), c.add);
        EXPECT_EQ(!card->topButton()->isHidden(), c.top);
        EXPECT_EQ(!card->sendButton()->isHidden(), c.send);
        EXPECT_EQ(card->topButton()->text(), c.topText);
        delete card;
    }
}

TEST_F(ProfileCardFixture, ARoundAvatarLeavesNoWhiteCornersAtTheTopOfTheCard)
{
    // The using-declaration makes the base class's method callable from the test, which can then
    // hand in a picture directly.
    struct CardProbe : CPersonalDataWinEx
    {
        using CPersonalDataWin::setTopPicture;
    };
    auto* card = new CardProbe;
    guard = card;
    card->setUser(QStringLiteral("u1"), nullptr);
    card->show();
    QApplication::processEvents();
    // A red disc on a see-through square, as a drawn avatar is.
    QImage disc(120, 120, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill the corners around the disc would be
    // random instead of see-through.
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(disc.rect());
    painter.end();
    card->setTopPicture(disc);
    // The top picture's label; its corners as the card draws them.
    QLabel* top = nullptr;
    // The label has no name to look up, so it is picked by what sets it apart: it carries a pixmap
    // and is wider than 200 pixels.
    for (QLabel* label : card->findChildren<QLabel*>())
        if (!label->pixmap(Qt::ReturnByValue).isNull() && label->width() > 200)
            top = label;
    ASSERT_NE(top, nullptr);
    const QImage shot = card->grab().toImage();
    // Points 6 pixels in from the top corners, where a disc does not reach: in the 120-pixel
    // source, 6, 6 lies about 76 from the centre against a radius of 60. White showing there would
    // have green and blue at 255 and fail the limits of 100.
    for (const QPoint inside : {QPoint(6, 6), QPoint(top->width() - 7, 6)}) {
        SCOPED_TRACE(inside.x());
        const QColor colour = shot.pixelColor(top->mapTo(card, inside));
        EXPECT_GT(colour.red(), 180);
        EXPECT_LT(colour.green(), 100);
        EXPECT_LT(colour.blue(), 100);
    }
}

TEST_F(ProfileCardFixture, TheServersFieldTableHidesRowsAndShortensTheCard)
{
    // The height before the table is set is the measure for the shortened card. That card is
    // deleted before the next is opened.
    const int full = open("u1")->maximumHeight();
    delete guard.data();
    ModuleConfigInfo info;
    info.personalCard.append({L"Mobile", L"", false, false});
    info.personalCard.append({L"Room", L"", false, false});
    info.personalCard.append({L"TelePhone", L"", false, false});
    info.personalCard.append({L"qq", L"扣扣", true, false});
    info.personalCard.append({L"Sex", L"", false, false});
    environment.moduleConfig().set(info);
    CPersonalDataWinEx* card = open("u1");
    EXPECT_EQ(card->maximumHeight(), full - 45);
    EXPECT_TRUE(card->fieldRow("Mobile")->isHidden());
    // The table says "Room" and the lookup "room", so this also checks that the case of a key does
    // not matter.
    EXPECT_TRUE(card->fieldRow("room")->isHidden());
    EXPECT_FALSE(card->value("Telephone")->isHidden());
    EXPECT_EQ(card->caption("qq")->text(), "扣扣");
}

TEST_F(ProfileCardFixture, AFriendListArrivingLaterTakesAddAsFriendAway)
{
    // A fresh account: no friend list stored yet. The card asks for it
    // (without forcing a refresh) and follows the list when it arrives.
    controls.contactsFake.answers["userTalkFlag"] = true;
    CPersonalDataWinEx* card = open("u1");
    EXPECT_EQ(controls.contactsFake.lastArgs("getFriends"), QStringList{"false"});
    EXPECT_FALSE(card->addButton()->isHidden());
    // The notice carries no data, so the card has to read the list again from the control; the
    // fake's list must therefore change before notify() is called.
    controls.contactsFake.friends = {makeUser(L"u1", L"张三")};
    card->notify(M::FriendsLoaded, kOk, L"", L"", nullptr);
    EXPECT_TRUE(card->addButton()->isHidden());
    // Removed again: offered again.
    controls.contactsFake.friends.clear();
    card->notify(M::FriendRemoved, kOk, L"u1", L"", nullptr);
    EXPECT_FALSE(card->addButton()->isHidden());
}

TEST_F(ProfileCardFixture, TabsShowEachUnitsPostsAndPinningNeedsAConversation)
{
    CPersonalDataWinEx* card = open("u1");
    ASSERT_EQ(card->unitTabs()->items().size(), 2);
    EXPECT_EQ(card->value("DepartmentName")->text(), "研发部");
    // Tabs go by the sub-unit id: s2 belongs to c2, whose post is the second one seeded.
    card->onCorpTabClicked("s2");
    EXPECT_EQ(card->value("Position")->text(), "顾问");

    card->topButton()->click();
    // Deferred deletes are not carried out by themselves here, as no event loop runs between these
    // lines. Sending them by hand lets the guard show that the click closed the card, though with
    // no conversation nothing was sent to the control.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(controls.contactsFake.count("setUser"), 0);

    CSession session;
    session.id = L"u1";
    controls.chatFake.sessions = {session};
    card = open("u1");
    card->topButton()->click();
    EXPECT_EQ(controls.contactsFake.lastArgs("setUser"), (QStringList{"u1", "true"}));
}

TEST_F(ProfileCardFixture, LongTextsEndInAnEllipsisInsideTheCardAndBesideTheButtons)
{
    CUser user = makeUser(L"u5", L"欧阳司马长孙慕容上官诸葛令狐");
    user.signature = L"专注前端与交互设计，也写一点后端和运维脚本，欢迎交流";
    user.email = L"ouyang.simazhangsun.murong@engineering.example.com";
    controls.contactsFake.users[L"u5"] = user;
    CPersonalDataWinEx* card = open("u5");
    // Lets pending layout work finish, since the positions and widths below are read from the
    // widgets.
    QApplication::processEvents();
    const QRect inside = card->rect();
    // The area around both buttons in the card's coordinates, the gap between them included.
    const QRect buttons = QRect(card->addButton()->mapTo(card, QPoint(0, 0)), card->addButton()->size())
                              .united(QRect(card->topButton()->mapTo(card, QPoint(0, 0)), card->topButton()->size()));
    const struct
    {
        const char* what;
        CLabelEx* label;
        QString full;
    } cases[] = {
        {"name", card->nameLabel(), q(user.name)},
        {"signature", card->signatureLabel(), q(user.signature)},
        {"e-mail", card->value("Email"), q(user.email)},
    };
    for (const auto& c : cases) {
        const QString shown = c.label->text();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.what << ": " << shown.toStdString();
        EXPECT_EQ(c.label->toolTip(), c.full) << c.what;
        const QRect box(c.label->mapTo(card, QPoint(0, 0)), c.label->size());
        // Measures the drawn text instead of the label's box, which may be wider than its text and
        // reach places where nothing is drawn.
        const int drawn = c.label->fontMetrics().horizontalAdvance(shown);
        const QRect text(box.left() + c.label->contentsMargins().left(), box.top(), drawn, box.height());
        EXPECT_TRUE(inside.contains(text)) << c.what;
        EXPECT_FALSE(text.intersects(buttons)) << c.what;
    }
}

TEST_F(ProfileCardFixture, CaptionsAndValuesShareOneSize)
{
    CPersonalDataWinEx* card = open("u1");
    QApplication::processEvents();
    for (const char* key : {"Mobile", "DepartmentName", "Position"}) {
        EXPECT_EQ(card->caption(key)->font().pixelSize(), 13) << key;
        EXPECT_EQ(card->value(key)->font().pixelSize(), 13) << key;
    }
}

TEST_F(ProfileCardFixture, AnUnknownUserFillsFromTheReplyAndOneCardPerUser)
{
    // The fake has no user u9, so the card opens with an empty name and is filled by the notice
    // that bears its id.
    CPersonalDataWinEx* card = open("u9");
    EXPECT_TRUE(card->nameLabel()->text().isEmpty());
    CUser late = makeUser(L"u9", L"新同事");
    card->notify(M::UserChanged, kOk, L"u9", L"", &late);
    EXPECT_EQ(card->nameLabel()->text(), "新同事");
    delete card;

    CPersonalDataWinEx* first = CPersonalDataWinEx::showFor("u1", nullptr);
    guard = first;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CPersonalDataWinEx::showFor("u1", nullptr), nullptr);
    // Once closed, the person's card opens again.
    first->close();
    // The card is deleted some time after close(), so the test waits for the guard to turn null;
    // until then the person may still count as having a card open.
    EXPECT_TRUE(QTest::qWaitFor([this] { return guard.isNull(); }, 5000));
    CPersonalDataWinEx* again = CPersonalDataWinEx::showFor("u1", nullptr);
    guard = again;
    EXPECT_NE(again, nullptr);
}

TEST_F(ProfileCardFixture, TheCardClosesOnceTheCursorHasLeftIt)
{
    CPersonalDataWinEx* card = open("u1");
    card->move(100, 100);
    QCursor::setPos(card->geometry().center());
    // The timer has to be started before its id is read for the counter below. The cursor is
    // already at the card's centre, so the first check finds it inside.
    card->startHideTimer(20);
    // The check has looked at the cursor (and let the card be) once the
    // second tick comes.
    TimerTicks ticks(card, card->hideTimerId());
    // Also stops waiting if the card is gone, so a card that closes too early fails at once in the
    // next line and not after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 2 || guard.isNull(); }, 10000));
    ASSERT_FALSE(guard.isNull());
    QCursor::setPos(card->geometry().bottomRight() + QPoint(200, 200));
    EXPECT_TRUE(QTest::qWaitFor([this] { return guard.isNull(); }, 10000));
}

} // namespace
