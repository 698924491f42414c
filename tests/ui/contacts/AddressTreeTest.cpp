// The organisation tree pane against the fake controls: lazy filling,
// department counts, presence on every row of a person, and the add-friend
// menu rules.

#include "ContactsTestSupport.h"

#include "network/UiNotify.h"
#include "tests/support/FakeMainWinControl.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/WaitLimit.h"
#include "ui/contacts/AddressTreeShowBox.h"
#include "ui/contacts/OrgPersonItem.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

using M = UiNotifyModule::Code;

// 研发部 (d1: 张三, 李四, 王五; child 前端组 d11 with 张三 again), 市场部
// (d2) and a virtual department v-oa9 that shows no online count.
struct OrgFixture : ::testing::Test
{
    OrgFixture()
    {
        CDepartment root;
        CDepartment* d1 = newDepartment(L"d1", L"研发部", L"", 12);
        addMember(*d1, L"u1", L"张三");
        addMember(*d1, L"u2", L"李四");
        addMember(*d1, L"u3", L"王五");
        d1->children.push_back(newDepartment(L"d11", L"前端组", L"d1", 4));
        root.children.push_back(d1);
        root.children.push_back(newDepartment(L"d2", L"市场部", L"", 7));
        root.children.push_back(newDepartment(L"v-oa9", L"外协", L"", 5));
        contacts().departments[L""] = root;
        contacts().departments[L"d1"] = *d1;
        CDepartment d11 = *newOwned(L"d11", L"前端组", L"d1", 4);
        addMember(d11, L"u1", L"张三");
        addMember(d11, L"u4", L"赵六");
        contacts().departments[L"d11"] = d11;
        contacts().answers["onlineCount"] = 3;
        contacts().users[L"u1"] = makeUser(L"u1", L"张三");
        controls.accountFake.currentUser = makeUser(L"me", L"我");
        pane.resize(600, 500);
        pane.show();
        QApplication::processEvents();
    }
    CDepartment* newOwned(const std::wstring& id, const std::wstring& name, const std::wstring& parent, int count)
    {
        owned.emplace_back(newDepartment(id, name, parent, count));
        return owned.back().get();
    }
    FakeContactsControl& contacts() { return controls.contactsFake; }
    CCommonTree* tree() { return pane.tree(); }
    int rowsOf(const QString& id) { return tree()->itemsById(id).size(); }
    void openDepartment(const QString& id)
    {
        CCommonListItem* row = tree()->itemById(id);
        ASSERT_NE(row, nullptr);
        tree()->setGroupOpen(row, true);
        pane.onItemClicked(row);
    }
    void rightClick(CCommonListItem* row)
    {
        tree()->scrollToItem(row->listItem());
        QApplication::processEvents();
        const QRect rect = tree()->visualItemRect(row->listItem());
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, rect.center(), tree()->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(tree()->viewport(), &event);
        QApplication::processEvents();
    }

    UiRig rig;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    std::vector<std::unique_ptr<CDepartment>> owned;
    CAddressTreeShowBox pane;
};

TEST_F(OrgFixture, FirstShowFillsRootsOpensTheFirstAndWritesCounts)
{
    ASSERT_NE(tree()->itemById("d1"), nullptr);
    EXPECT_EQ(tree()->itemById("d1")->text(), "研发部(3/12)");
    EXPECT_EQ(tree()->itemById("d2")->text(), "市场部(3/7)");
    EXPECT_EQ(tree()->itemById("v-oa9")->text(), "外协(5)");
    EXPECT_TRUE(tree()->isItemOpen(tree()->itemById("d1")));
    // People first, then the child department, which stays closed and empty.
    const QList<CCommonListItem*> children = tree()->childItems(tree()->itemById("d1"));
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children.at(0)->id(), "u1");
    EXPECT_EQ(children.at(2)->id(), "u3");
    EXPECT_EQ(children.at(3)->id(), "d11");
    EXPECT_TRUE(tree()->childItems(children.at(3)).isEmpty());
    EXPECT_EQ(contacts().count("subscribeState"), 1);
}

TEST_F(OrgFixture, OpeningTwiceAndServerRefillsNeverDuplicate)
{
    openDepartment("d11");
    openDepartment("d11");
    EXPECT_EQ(tree()->childItems(tree()->itemById("d11")).size(), 2);
    // The server's answer for d1 rebuilds its children in place.
    pane.notify(M::StructureLoaded, kOk, L"d1", L"", &contacts().departments[L"d1"]);
    EXPECT_EQ(rowsOf("u2"), 1);
    EXPECT_EQ(rowsOf("d11"), 1);
    EXPECT_EQ(tree()->childItems(tree()->itemById("d1")).size(), 4);
    // A department whose parent has no row is left out.
    CDepartment* stray = newOwned(L"x9", L"无主", L"nowhere", 1);
    pane.notify(M::StructureLoaded, kOk, L"x9", L"", stray);
    EXPECT_EQ(tree()->itemById("x9"), nullptr);
    // A failed answer changes nothing.
    pane.notify(M::StructureLoaded, UiNotifyResult::Failed, L"d1", L"", nullptr);
    EXPECT_EQ(tree()->childItems(tree()->itemById("d1")).size(), 4);
}

TEST_F(OrgFixture, PresenceGreysEveryRowOfThePersonAndRecountsTheirDepartments)
{
    openDepartment("d11");
    ASSERT_EQ(rowsOf("u1"), 2);
    for (CCommonListItem* row : tree()->itemsById("u1")) {
        EXPECT_EQ(row->subText(), "离线");
        EXPECT_TRUE(qobject_cast<COrgPersonItem*>(row)->isHeadGray());
    }
    contacts().states[L"u1"] = PresenceOnline;
    contacts().answers["onlineCount"] = 4;
    CState state;
    state.id = L"u1";
    state.status = PresenceOnline;
    state.paths = {L"d1,d11"};
    contacts().clear();
    pane.notify(M::PresenceChanged, kOk, L"u1", L"", &state);
    for (CCommonListItem* row : tree()->itemsById("u1")) {
        EXPECT_EQ(row->subText(), "在线");
        EXPECT_FALSE(qobject_cast<COrgPersonItem*>(row)->isHeadGray());
    }
    EXPECT_EQ(tree()->itemById("d1")->text(), "研发部(4/12)");
    EXPECT_EQ(tree()->itemById("d11")->text(), "前端组(4/4)");
    // Path parts are matched whole: only d1 and d11 were recounted.
    EXPECT_EQ(contacts().count("onlineCount"), 2);

    // A push for someone not shown changes no row.
    contacts().clear();
    CState other;
    other.id = L"u99";
    other.status = PresenceOnline;
    pane.notify(M::PresenceChanged, kOk, L"u99", L"", &other);
    EXPECT_EQ(contacts().count("onlineCount"), 0);
    EXPECT_EQ(tree()->itemById("u2")->subText(), "离线");
}

TEST_F(OrgFixture, APersonOpensTheCardOnClickAndTheChatOnDoubleClick)
{
    CCommonListItem* row = tree()->itemById("u1");
    pane.onItemClicked(row);
    EXPECT_EQ(pane.userCard()->userId(), "u1");
    EXPECT_TRUE(pane.userCard()->isVisible());
    pane.onItemDoubleClicked(row);
    pane.onItemDoubleClicked(tree()->itemById("d1"));
    EXPECT_EQ(mainWin.names(), std::vector<std::string>{"openSession"});
    EXPECT_EQ(mainWin.lastArgs("openSession"), (QStringList{"u1", "0", "false"}));
}

// The organisation changes under the card: someone taken out of every
// department shown leaves the card column empty (the logo, as with nobody
// chosen); someone still standing in another department shown keeps it.
TEST_F(OrgFixture, TheCardOfSomeoneNoLongerInTheTreeGoes)
{
    openDepartment("d11");
    ASSERT_EQ(rowsOf("u1"), 2);
    contacts().users[L"u2"] = makeUser(L"u2", L"李四");
    contacts().users[L"u3"] = makeUser(L"u3", L"王五");
    CDepartment d1 = contacts().departments[L"d1"];
    const auto refill = [&](std::vector<std::wstring> keep) {
        CDepartment changed = d1;
        for (CUser* user : changed.users)
            delete user;
        changed.users.clear();
        for (const std::wstring& id : keep)
            addMember(changed, id, id == L"u1" ? L"张三" : id == L"u2" ? L"李四" : L"王五");
        pane.notify(M::StructureLoaded, kOk, L"d1", L"", &changed);
        QApplication::processEvents();
    };

    pane.onItemClicked(tree()->itemById("u1"));
    ASSERT_TRUE(pane.userCard()->isVisible());
    refill({L"u2", L"u3"}); // 张三 leaves 研发部 but stays in 前端组
    EXPECT_EQ(rowsOf("u1"), 1);
    EXPECT_TRUE(pane.userCard()->isVisible());
    EXPECT_EQ(pane.userCard()->userId(), "u1");

    pane.onItemClicked(tree()->itemById("u2"));
    ASSERT_EQ(pane.userCard()->userId(), "u2");
    refill({L"u3"}); // 李四 leaves the organisation
    EXPECT_EQ(tree()->itemById("u2"), nullptr);
    EXPECT_FALSE(pane.userCard()->isVisible());
    EXPECT_TRUE(pane.logoPlaceholder()->isVisible());

    // Choosing someone again brings the card back.
    pane.onItemClicked(tree()->itemById("u3"));
    EXPECT_TRUE(pane.userCard()->isVisible());
    EXPECT_FALSE(pane.logoPlaceholder()->isVisible());
}

TEST_F(OrgFixture, HidingCancelsThePresenceSubscription)
{
    pane.hide();
    EXPECT_EQ(contacts().count("cancelSubscribe"), 1);
    pane.show();
    EXPECT_EQ(contacts().count("subscribeState"), 2);
}

TEST_F(OrgFixture, AddFriendIsOfferedOnlyForPeopleWhoAreNoFriendNotSelfAndReachable)
{
    MenuRecorder menus;
    contacts().friends.push_back(makeUser(L"u2", L"李四"));
    contacts().departments[L"d1"].users.push_back(new CUser(makeUser(L"me", L"我")));
    pane.notify(M::StructureLoaded, kOk, L"d1", L"", &contacts().departments[L"d1"]);

    menus.pick = "添加好友";
    rightClick(tree()->itemById("u1"));
    ASSERT_EQ(menus.shown.size(), 1);
    EXPECT_EQ(menus.shown.at(0), QStringList{"添加好友"});
    EXPECT_EQ(mainWin.lastArgs("showAddFriendWin"), QStringList{"u1"});
    rightClick(tree()->itemById("u2")); // a friend
    rightClick(tree()->itemById("me")); // the signed-in user
    rightClick(tree()->itemById("d1")); // a department
    contacts().answers["canTalkTo"] = false;
    rightClick(tree()->itemById("u3"));
    EXPECT_EQ(menus.shown.size(), 1);
}

// The program's skin, made before the pane so the pane styles its rows
// with it as the program does; the same fixture otherwise.
struct ProgramSkin
{
    ProgramSkin()
    {
        if (!CSkinManager::instance()) {
            initUiKit();
            skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
        }
    }
    std::unique_ptr<CSkinManager> skins;
};

struct SkinnedOrgFixture : ProgramSkin, OrgFixture
{
    // The row put on the list and its label polished, as on the screen.
    CLabelEx* shownLabelOf(const QString& id)
    {
        auto* row = qobject_cast<CLabelItem*>(tree()->itemById(id));
        if (!row)
            return nullptr;
        tree()->scrollToItem(row->listItem());
        tree()->placeRowNow(row->listItem());
        QApplication::processEvents();
        CLabelEx* label = row->label();
        label->ensurePolished();
        return label;
    }
    // The darkest grey level the label's text is drawn with.
    static int darkestInk(QWidget* label)
    {
        const QImage picture = label->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                darkest = qMin(darkest, qGray(picture.pixel(x, y)));
        }
        return darkest;
    }
};

// A department row looks the same at every depth: the departments under an
// opened one are made while it is filled and styled before their widgets
// exist, and still wear the skin's department colour and size, not the
// row's grey default.
TEST_F(SkinnedOrgFixture, ADepartmentRowLooksTheSameAtEveryDepth)
{
    CDepartment& d11 = contacts().departments[L"d11"];
    d11.children.push_back(newDepartment(L"d111", L"组件组", L"d11", 2));
    contacts().departments[L"d111"] = *newOwned(L"d111", L"组件组", L"d11", 2);
    openDepartment("d11");
    QApplication::processEvents();

    CSkinManager::instance()->setGroup(QStringLiteral("CBaseAddressTreeShowBox"));
    const QColor skinColour(CSkinManager::instance()->value(QStringLiteral("AddressTreeGroupFontColor")));
    ASSERT_TRUE(skinColour.isValid());
    CLabelEx* top = shownLabelOf("d1");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->palette().color(top->foregroundRole()).rgb(), skinColour.rgb());
    const int topInk = darkestInk(top);
    for (const char* id : {"d2", "d11", "d111"}) {
        SCOPED_TRACE(id);
        CLabelEx* label = shownLabelOf(QString::fromLatin1(id));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(label->foregroundRole()).rgb(), skinColour.rgb());
        EXPECT_EQ(label->font().pixelSize(), top->font().pixelSize());
        EXPECT_NEAR(darkestInk(label), topInk, 16);
    }
}

// Departments 14 levels deep under 市场部, each opened in turn, in a pane of
// the address book's width: the deepest still shows its whole name and
// count beside its arrow, its person shows a name too, and the tooltip of
// a deep department says the way down to it.
TEST_F(OrgFixture, ADepartmentFourteenLevelsDownShowsItsWholeName)
{
    constexpr int kLevels = 14;
    std::wstring parent = L"d2";
    for (int level = 1; level <= kLevels; ++level) {
        const std::wstring id = L"deep" + std::to_wstring(level);
        CDepartment* above =
            newOwned(parent, level == 1 ? L"市场部" : L"第" + std::to_wstring(level - 1) + L"级", L"", 1);
        above->children.push_back(
            newDepartment(id, level == kLevels ? L"质量保障组" : L"第" + std::to_wstring(level) + L"级", parent, 1));
        if (level == kLevels) {
            CDepartment last = *newOwned(id, L"质量保障组", parent, 1);
            addMember(last, L"u9", L"欧阳晓明");
            contacts().departments[id] = last;
        }
        contacts().departments[parent] = *above;
        parent = id;
    }
    for (int level = 0; level < kLevels; ++level)
        openDepartment(level == 0 ? QStringLiteral("d2") : QStringLiteral("deep%1").arg(level));
    openDepartment(QStringLiteral("deep%1").arg(kLevels));
    QApplication::processEvents();

    auto* deepest = qobject_cast<CLabelItem*>(tree()->itemById(QStringLiteral("deep%1").arg(kLevels)));
    ASSERT_NE(deepest, nullptr);
    CCommonListItem* person = tree()->itemById(QStringLiteral("u9"));
    ASSERT_NE(person, nullptr);
    tree()->scrollToItem(person->listItem());
    QApplication::processEvents();
    ASSERT_TRUE(tree()->isRowPlaced(deepest->listItem()));
    QWidget* label = deepest->label();
    ASSERT_TRUE(label->isVisible());
    const int needed = label->fontMetrics().horizontalAdvance(deepest->text());
    EXPECT_TRUE(deepest->text().startsWith(QStringLiteral("质量保障组(")));
    EXPECT_GE(label->width(), needed) << deepest->text().toStdString();
    EXPECT_LE(label->mapTo(tree()->viewport(), QPoint(needed, 0)).x(), tree()->viewport()->width());
    // Each level is still set off from the one above it.
    CCommonListItem* above = tree()->parentItem(deepest);
    ASSERT_NE(above, nullptr);
    EXPECT_GT(deepest->spaceBoxWidth(), above->spaceBoxWidth());
    EXPECT_GT(person->spaceBoxWidth(), deepest->spaceBoxWidth());
    // The tooltip names the way down, level by level, wrapped between levels.
    QTextDocument tip;
    tip.setHtml(deepest->toolTip());
    QString way = QStringLiteral("市场部");
    for (int level = 1; level < kLevels; ++level)
        way += QStringLiteral("\\第%1级").arg(level);
    EXPECT_EQ(tip.toPlainText().remove(QChar(0x200B)), way + QLatin1Char('\\') + deepest->text());

    tree()->placeRowNow(person->listItem());
    QApplication::processEvents();
    auto* name = qobject_cast<CLabel*>(qobject_cast<CListHeadItem*>(person)->nameLabel());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("欧阳晓明"));
}

// A department of 900 people opened in a pane a dozen rows high: every
// member gets a row, but only the rows in view ask the core for their
// avatar, and the rows scrolled to ask when they come into view.
struct BigDepartmentFixture : ::testing::Test
{
    static constexpr int kMembers = 900;

    BigDepartmentFixture()
    {
        CDepartment root;
        CDepartment* d1 = newDepartment(L"d1", L"研发部", L"", 1);
        addMember(*d1, L"u1", L"张三");
        root.children.push_back(d1);
        root.children.push_back(newDepartment(L"d2", L"制造部", L"", kMembers));
        contacts().departments[L""] = root;
        CDepartment* d2 = newDepartment(L"d2", L"制造部", L"", kMembers);
        for (int i = 0; i < kMembers; ++i)
            addMember(*d2, memberId(i).toStdWString(), L"员工" + std::to_wstring(i));
        contacts().departments[L"d2"] = *d2;
        delete d2;
        contacts().states[memberId(0).toStdWString()] = PresenceOnline;
        // Avatars are asked for through the window controls, as in the program.
        rig.registry.setPhotoRequest(HeadPhotoRequest());
        pane.resize(600, 600);
        pane.show();
        QApplication::processEvents();
    }
    static QString memberId(int i) { return QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')); }
    FakeContactsControl& contacts() { return controls.contactsFake; }
    CCommonTree* tree() { return pane.tree(); }
    QSet<QString> askedAvatars() const
    {
        QSet<QString> ids;
        for (const RecordedCall& call : controls.contactsFake.calls) {
            if (call.name == "requestPhoto" || call.name == "requestShownPhoto")
                ids.insert(call.args.value(0));
        }
        return ids;
    }
    bool asked(int member) const { return askedAvatars().contains(memberId(member)); }
    // Member rows whose widgets (labels, avatar button) exist.
    int builtMembers(const QList<CCommonListItem*>& rows) const
    {
        int built = 0;
        for (CCommonListItem* row : rows)
            built += row->isContentBuilt() ? 1 : 0;
        return built;
    }

    UiRig rig;
    FakeWindowControls controls;
    FakeMainWinControl mainWin;
    CAddressTreeShowBox pane;
};

TEST_F(BigDepartmentFixture, OnlyRowsInViewAskForTheirAvatar)
{
    CCommonListItem* department = tree()->itemById("d2");
    ASSERT_NE(department, nullptr);
    contacts().clear();
    tree()->setGroupOpen(department, true);
    pane.onItemClicked(department);

    const QList<CCommonListItem*> rows = tree()->childItems(department);
    ASSERT_EQ(rows.size(), kMembers);
    for (int i = 0; i < kMembers; ++i) {
        ASSERT_EQ(rows.at(i)->id(), memberId(i));
        ASSERT_NE(qobject_cast<COrgPersonItem*>(rows.at(i)), nullptr);
    }
    EXPECT_EQ(tree()->itemsById(memberId(450)).size(), 1);

    // The rows in view (about a dozen, below the two departments) and a row
    // or two around them; none far below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked(0); }, velta_test::waitLimitMs(10000)));
    const int firstScreen = askedAvatars().size();
    EXPECT_LE(firstScreen, 20);
    EXPECT_FALSE(asked(100));
    EXPECT_FALSE(asked(kMembers - 1));
    // Only the rows in view have widgets; the others are kept as state.
    EXPECT_LE(builtMembers(rows), 20);
    // Every avatar is asked for as a row's picture, which the core decodes
    // off the GUI thread and delivers later: none is decoded as it is asked.
    EXPECT_EQ(contacts().count("requestPhoto"), 0);

    // An avatar that arrives later reaches its row.
    auto* head = qobject_cast<CHeadWidget*>(rows.at(0)->headWidget());
    ASSERT_NE(head, nullptr);
    CPhoto photo;
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    photo.image = QVariant::fromValue(red);
    rig.bus.notify(UiNotifyModule::HeadImage, kOk, memberId(0).toStdWString(), L"", &photo);
    rig.bus.deliver();
    const QImage shown = head->icon().pixmap(head->size()).toImage();
    EXPECT_EQ(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 255);

    // Scrolled to the end: the last rows ask, the middle ones still do not.
    tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked(kMembers - 1); }, velta_test::waitLimitMs(10000)));
    EXPECT_LE(askedAvatars().size(), firstScreen + 20);
    EXPECT_FALSE(asked(kMembers / 2));
    EXPECT_LE(builtMembers(rows), 40);
    EXPECT_EQ(contacts().count("requestPhoto"), 0);
}

// The most one colour channel of one pixel differs between two pictures of a
// size; 255 for pictures of different sizes.
int largestDifference(const QImage& one, const QImage& other)
{
    if (one.size() != other.size())
        return 255;
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

// Paging through the department builds no person row: the rows in view are
// drawn from their state, each as its built row looks (online in colour,
// offline grey); the row under the pointer gets its widgets.
TEST_F(BigDepartmentFixture, PagingThroughBuildsNoRowAndADrawnRowLooksAsBuilt)
{
    CCommonListItem* department = tree()->itemById("d2");
    ASSERT_NE(department, nullptr);
    tree()->setGroupOpen(department, true);
    pane.onItemClicked(department);
    const QList<CCommonListItem*> rows = tree()->childItems(department);
    ASSERT_EQ(rows.size(), kMembers);
    QScrollBar* bar = tree()->verticalScrollBar();
    for (int at = 0; at <= bar->maximum(); at += bar->pageStep()) {
        bar->setValue(at);
        tree()->viewport()->repaint();
    }
    bar->setValue(0);
    tree()->viewport()->repaint();
    EXPECT_EQ(builtMembers(rows), 0);

    // m0002 comes online while drawn.
    contacts().states[memberId(2).toStdWString()] = PresenceOnline;
    CState state;
    state.id = memberId(2).toStdWString();
    state.status = PresenceOnline;
    pane.updatePresence(&state);
    tree()->viewport()->repaint();

    // m0000 and m0002 are online, m0001 offline: each drawn, then built in
    // place under the pointer and pictured there; the hover colour is the
    // background's, so only the row's own look counts.
    CListWidget::setItemHotBkColor(tree(), QColor(QStringLiteral("#ffffffff")));
    tree()->viewport()->repaint();
    for (int member : {0, 1, 2}) {
        SCOPED_TRACE(member);
        QListWidgetItem* row = rows.at(member)->listItem();
        ASSERT_TRUE(tree()->isRowDrawn(row));
        const QRect place = tree()->visualItemRect(row);
        const QImage drawn = tree()->viewport()->grab(place).toImage();
        QMouseEvent move(QEvent::MouseMove, place.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &move);
        QApplication::processEvents();
        CCommonListItem* alive = tree()->rowWidget(row);
        ASSERT_TRUE(alive->isContentBuilt());
        ASSERT_TRUE(tree()->isRowPlaced(row));
        QApplication::processEvents();
        const QImage built = tree()->viewport()->grab(place).toImage();
        // The same picture, but for the smoothing of the avatar's round edge.
        EXPECT_LE(largestDifference(drawn, built), 32);
        auto* head = qobject_cast<CHeadWidget*>(alive->headWidget());
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->isGray(), member == 1);
    }
    EXPECT_LE(builtMembers(tree()->childItems(department)), 1) << "only the row under the pointer";
}

// The row under the pointer gets its widgets; once the pointer left it, it
// is drawn again, so the pointer passing over rows (or resting on the list
// while it scrolls) leaves no row built. The selected row and the row of the
// context menu keep theirs.
TEST_F(BigDepartmentFixture, ARowThePointerLeftIsDrawnAgain)
{
    CCommonListItem* department = tree()->itemById("d2");
    ASSERT_NE(department, nullptr);
    tree()->setGroupOpen(department, true);
    pane.onItemClicked(department);
    tree()->viewport()->repaint();
    const auto widgetOf = [this](QListWidgetItem* row) { return tree()->rowWidget(row); };
    const auto builtNow = [&] {
        int built = 0;
        for (int i = 0; i < tree()->count(); ++i) {
            CCommonListItem* widget = widgetOf(tree()->item(i));
            built += widget && widget->isContentBuilt() && qobject_cast<COrgPersonItem*>(widget) ? 1 : 0;
        }
        return built;
    };
    const auto moveTo = [this](const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &move);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QList<QListWidgetItem*> rows;
    for (CCommonListItem* row : tree()->childItems(department))
        rows << row->listItem();
    ASSERT_EQ(rows.size(), kMembers);

    // The pointer rests on the list while it is scrolled through.
    QScrollBar* bar = tree()->verticalScrollBar();
    const QPoint middle = tree()->viewport()->rect().center();
    int pages = 0;
    for (int at = 0; at <= bar->maximum(); at += bar->pageStep(), ++pages) {
        bar->setValue(at);
        tree()->viewport()->repaint();
        moveTo(middle);
        ASSERT_LE(builtNow(), 1) << "page " << pages;
    }
    ASSERT_GT(pages, 20);
    QListWidgetItem* under = tree()->itemAt(middle);
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(tree()->isRowPlaced(under)) << "the row under the pointer has its widgets";
    const QString underId = widgetOf(under)->id();
    const QString underText = widgetOf(under)->text();
    const QString underState = widgetOf(under)->subText();

    // The row let go looks as before and is found by its id.
    const QRect place = tree()->visualItemRect(under);
    const QImage alive = tree()->viewport()->grab(place).toImage();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tree()->viewport(), &leave);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tree()->viewport()->repaint();
    EXPECT_EQ(builtNow(), 0);
    EXPECT_FALSE(tree()->isRowPlaced(under));
    EXPECT_TRUE(tree()->isRowDrawn(under));
    ASSERT_NE(tree()->itemById(underId), nullptr);
    EXPECT_EQ(tree()->itemById(underId)->listItem(), under);
    EXPECT_EQ(tree()->itemById(underId)->text(), underText);
    EXPECT_EQ(tree()->itemById(underId)->subText(), underState);
    // Drawn again without the pointer's hover colour, so only about the same.
    EXPECT_EQ(tree()->viewport()->grab(place).toImage().size(), alive.size());

    // Clicked (selected): it keeps its widgets when the pointer leaves.
    QMouseEvent press(QEvent::MouseButtonPress, place.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, place.center(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &release);
    QApplication::processEvents();
    ASSERT_TRUE(tree()->isRowPlaced(under));
    ASSERT_EQ(tree()->currentItem(), widgetOf(under));
    moveTo(QPoint(place.center().x(), place.bottom() + 10));
    EXPECT_TRUE(tree()->isRowPlaced(under));
    EXPECT_EQ(builtNow(), 2) << "the selected row and the one under the pointer now";

    // The row of the context menu keeps its widgets while the pane reads it.
    MenuRecorder menus;
    QListWidgetItem* menuRow = tree()->itemAt(QPoint(place.center().x(), place.bottom() + 10));
    ASSERT_NE(menuRow, nullptr);
    const QRect menuPlace = tree()->visualItemRect(menuRow);
    QContextMenuEvent menu(
        QContextMenuEvent::Mouse, menuPlace.center(), tree()->viewport()->mapToGlobal(menuPlace.center()));
    QApplication::sendEvent(tree()->viewport(), &menu);
    ASSERT_EQ(tree()->contextMenuItem(), widgetOf(menuRow));
    moveTo(QPoint(1, 1));
    EXPECT_EQ(menus.shown.size(), 1);
    EXPECT_TRUE(tree()->isRowPlaced(menuRow));
    EXPECT_EQ(tree()->contextMenuItem(), widgetOf(menuRow));
}

// A department opened again, or refilled by the server's answer, keeps the
// rows of the people it still has: the user stays where they were in a
// department of hundreds, with the person they picked; only someone who
// left loses their row.
TEST_F(BigDepartmentFixture, OpeningAgainOrARefillKeepsThePlaceAndThePickedPerson)
{
    CCommonListItem* department = tree()->itemById("d2");
    ASSERT_NE(department, nullptr);
    tree()->setGroupOpen(department, true);
    pane.onItemClicked(department);
    QApplication::processEvents();
    QScrollBar* bar = tree()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    CCommonListItem* picked = tree()->itemById(memberId(450));
    ASSERT_NE(picked, nullptr);
    tree()->setCurrentItem(picked);

    // m0899 leaves the department; then the user closes and opens it again.
    CDepartment& d2 = contacts().departments[L"d2"];
    delete d2.users.back();
    d2.users.pop_back();
    pane.notify(M::StructureLoaded, kOk, L"d2", L"", &d2);
    tree()->setGroupOpen(department, false);
    tree()->setGroupOpen(department, true);
    pane.onItemClicked(department);
    QApplication::processEvents();

    EXPECT_EQ(tree()->childItems(department).size(), kMembers - 1);
    EXPECT_EQ(tree()->itemById(memberId(kMembers - 1)), nullptr);
    EXPECT_EQ(tree()->itemsById(memberId(450)), QList<CCommonListItem*>{picked});
    ASSERT_NE(tree()->currentItem(), nullptr);
    EXPECT_EQ(tree()->currentItem()->id().toStdString(), memberId(450).toStdString());
    EXPECT_EQ(bar->value(), scrolled);
}

} // namespace
