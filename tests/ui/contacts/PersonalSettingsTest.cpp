// The personal settings page: each field's input rule, the profile sent by
// "保存" (only complete values), the server's field table, and user-details
// notifications while the page is open.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/PersonalSettingsWin.h"
#include "ui/contacts/pictures/SetAvatar.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/LineEditEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"

#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QValidator>

#include <functional>
#include <utility>
#include <vector>

namespace {

using M = UiNotifyModule::Code;

// Unit c1 gets two posts and c2 one, so c1's department line is a joined list and c2's a single
// name. Each call builds a fresh user with its own entrances and positions, so a test can change
// its copy without touching the signed-in one.
CUser signedIn()
{
    CUser user = makeUser(L"me", L"张三");
    user.mobile = L"13800138000";
    user.qq = L"12345";
    user.sex = 1;
    for (const auto& unit : {std::make_pair(L"c1", L"总部"), std::make_pair(L"c2", L"分公司")}) {
        auto* entrance = new CEntrance;
        entrance->id = unit.first;
        entrance->subUnitName = unit.second;
        user.entrances.push_back(entrance);
    }
    // The first value must match an entrance id above; it is what ties a post to its unit's tab.
    for (const auto& post : {std::make_tuple(L"c1", L"研发部", L"工程师"), std::make_tuple(L"c1", L"测试部", L"组长"),
                             std::make_tuple(L"c2", L"市场部", L"顾问")}) {
        auto* position = new CPosition;
        position->corpId = std::get<0>(post);
        position->departmentName = std::get<1>(post);
        position->name = std::get<2>(post);
        user.positions.push_back(position);
    }
    return user;
}

// Holds the page twice: page for calls, guard to learn whether it still exists. Each test calls
// open() itself, so it can change the environment first, and may delete or close the page and open
// another.
struct PersonalFixture : ::testing::Test
{
    void SetUp() override
    {
        controls.accountFake.currentUser = signedIn();
        controls.accountFake.environment = &environment;
    }
    // An earlier page must be gone before this is called again, because TearDown knows only the
    // latest one. Pending events are run so that showing and layout are done before a test reads
    // sizes or focus.
    void open()
    {
        page = new CPersonalSettingsWin;
        guard = page;
        page->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The guard turns null when a test has already deleted the page or it deleted itself on
        // close; deleting through page would then free it twice.
        if (guard)
            delete guard.data();
    }
    // The key must name an existing row, as the result is used unchecked.
    QLineEdit* edit(const char* key) { return page->row(QString::fromLatin1(key))->edit(); }

    // Members are destroyed in reverse order after TearDown, so controls goes before environment,
    // whose address it was given, and rig goes last.
    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
    CPersonalSettingsWin* page = nullptr;
    QPointer<CPersonalSettingsWin> guard;
};

// Asks the validators directly, so it works although the page is not in edit mode. Invalid text
// can't be typed at all, while Intermediate text may stay in the field but is not yet complete.
TEST_F(PersonalFixture, EachFieldTakesOnlyWhatItsRuleAllows)
{
    open();
    struct Case
    {
        const char* key;
        QString text;
        QValidator::State state;
    };
    // Limits are tried on both sides, such as 10 and 11 digits for qq. For Mobile, "138" is a
    // correct start lacking digits, hence Intermediate, while "12" can never become valid because
    // 2 is not allowed second. The signature limit counts characters, not bytes: 140 Chinese
    // characters pass.
    const std::vector<Case> cases = {
        {"qq", "1234567890", QValidator::Acceptable},
        {"qq", "12345678901", QValidator::Invalid},
        {"qq", "12a", QValidator::Invalid},
        {"Mobile", "13800138000", QValidator::Acceptable},
        {"Mobile", "138", QValidator::Intermediate},
        {"Mobile", "12", QValidator::Invalid},
        {"Mobile", "1a", QValidator::Invalid},
        {"Mobile", "13|", QValidator::Invalid},
        {"Mobile", "138001380001", QValidator::Invalid},
        {"weiXin", "a_b-9", QValidator::Acceptable},
        {"weiXin", "9abc", QValidator::Invalid},
        {"weiXin", QString(21, 'a'), QValidator::Invalid},
        {"Signature", QString(140, QChar(0x5b57)), QValidator::Acceptable},
        {"Signature", QString(141, QChar(0x5b57)), QValidator::Invalid},
        {"Telephone", "010-88886666", QValidator::Acceptable},
        {"Telephone", "010 8888", QValidator::Invalid},
        {"Email", QString(40, 'e'), QValidator::Acceptable},
        {"Email", QString(41, 'e'), QValidator::Invalid},
        {"idNumber", "11010519491231002X", QValidator::Acceptable},
        {"idNumber", "11010519491231002X1", QValidator::Invalid},
    };
    for (const Case& c : cases) {
        // validate() takes both arguments by non-const reference and may change them, so it gets
        // copies.
        QString text = c.text;
        int position = 0;
        EXPECT_EQ(edit(c.key)->validator()->validate(text, position), c.state) << c.key << " " << c.text.toStdString();
    }
    EXPECT_EQ(edit("qq")->toolTip(), "只能输入数字，字数不超过10");
}

TEST_F(PersonalFixture, SaveSendsTheProfileAndAHalfTypedValueKeepsThePageOpen)
{
    open();
    // Fields start read-only and the pen button unlocks them, except idNumber, which stays locked
    // in edit mode too.
    EXPECT_TRUE(edit("Mobile")->isReadOnly());
    page->head()->penButton()->click();
    ASSERT_TRUE(page->isEditing());
    EXPECT_FALSE(edit("Mobile")->isReadOnly());
    EXPECT_TRUE(edit("idNumber")->isReadOnly());

    edit("Mobile")->setText("138");
    {
        // Must exist before the click, since the message appears while click() is still running.
        MessageBoxAnswer rule(true);
        page->saveButton()->click();
        EXPECT_EQ(rule.text, "只能输入数字，并且以1开头，第二位数为3|5|6|7|8|9，字数不超过11");
    }
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(controls.accountFake.count("modifyUser"), 0);

    edit("Mobile")->setText("13912345678");
    edit("Signature")->setText("你好");
    // An emptied field is no obstacle to saving; it is sent as an empty string.
    edit("qq")->clear();
    // The signed-in user has sex 1, so the "2" sent below can only come from this button.
    page->femaleButton()->setChecked(true);
    page->saveButton()->click();
    EXPECT_EQ(controls.accountFake.count("modifyUser"), 1);
    // id, then name, mobile, email, telephone, signature, sex, qq, weiXin.
    EXPECT_EQ(controls.accountFake.lastArgs("modifyUser"),
              (QStringList{"me", "张三", "13912345678", "", "", "你好", "2", "", ""}));
}

TEST_F(PersonalFixture, TabInTheEditorStopsOnlyAtFieldsThatCanBeChanged)
{
    open();
    // Without an active window focusWidget() is null and the key presses have no target.
    QApplication::setActiveWindow(page);
    page->head()->penButton()->click();
    QSet<QLineEdit*> stops;
    // Six editable fields are expected, which leaves ten presses for buttons and other stops.
    // Focus is read anew each time because the last Tab moved it.
    for (int press = 0; press < 16; ++press) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Tab);
        if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            stops.insert(field);
    }
    for (const char* fixed : {"Id", "DepartmentName", "Position", "idNumber", "room"})
        EXPECT_FALSE(stops.contains(edit(fixed))) << fixed << " is read-only";
    for (const char* open : {"Signature", "Telephone", "Mobile", "Email", "qq", "weiXin"})
        EXPECT_TRUE(stops.contains(edit(open))) << open;
}

TEST_F(PersonalFixture, EachUnderlineStartsWhereTheTextAboveItStarts)
{
    open();
    page->head()->penButton()->click();
    QApplication::processEvents();
    // A text each field's rule takes.
    const std::pair<const char*, const char*> fields[] = {
        {"Signature", "H"}, {"Telephone", "1"}, {"Mobile", "1"}, {"Email", "H"}, {"qq", "1"}, {"weiXin", "H"}};
    for (const auto& [key, text] : fields) {
        SCOPED_TRACE(key);
        QLineEdit* field = edit(key);
        field->setText(QString::fromLatin1(text));
        field->setCursorPosition(0);
        // The first column holding ink of the text, as drawn.
        const QImage drawn = field->grab().toImage();
        int ink = -1;
        // Scans column by column from the left and stops at the first dark pixel, so ink is the
        // text's left edge within the field. The two rows at top and bottom are skipped, as a
        // border there would count as text.
        for (int x = 0; x < drawn.width() && ink < 0; ++x)
            for (int y = 2; y < drawn.height() - 2 && ink < 0; ++y)
                if (qGray(drawn.pixel(x, y)) < 128)
                    ink = x;
        // Still -1 means nothing dark was drawn, and the comparison below would be meaningless.
        ASSERT_GE(ink, 0);
        QWidget* line = page->separator(QString::fromLatin1(key))->line();
        ASSERT_TRUE(line->isVisible());
        // Within a glyph's side bearing.
        EXPECT_NEAR(line->mapTo(page, QPoint(0, 0)).x(), field->mapTo(page, QPoint(ink, 0)).x(), 3);
    }
}

TEST_F(PersonalFixture, CloseInEditModeSendsNothing)
{
    // The close button, and Escape pressed in a field being edited.
    const std::vector<std::pair<const char*, std::function<void(CPersonalSettingsWin*, QLineEdit*)>>> ways = {
        {"close button", [](CPersonalSettingsWin* window, QLineEdit*) { window->closeButton()->click(); }},
        {"escape", [](CPersonalSettingsWin*, QLineEdit* field) { QTest::keyClick(field, Qt::Key_Escape); }},
    };
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        open();
        // Makes closing delete the page, so the guard can prove that it closed.
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->head()->penButton()->click();
        edit("Signature")->setText("改了");
        closeIt(page, edit("Signature"));
        // Deletion on close is only posted, and processEvents() would not reliably carry it out,
        // so it is delivered here.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "closed";
        // The fake is shared by both rounds, so zero after the second covers both.
        EXPECT_EQ(controls.accountFake.count("modifyUser"), 0);
    }
}

TEST_F(PersonalFixture, TheServersFieldTableHidesRetitlesAndRemovesTheEditButtons)
{
    open();
    // Measured with the default field table, as the reference for the page opened under the new
    // one.
    const int fullHeight = page->height();
    delete guard.data();
    ModuleConfigInfo info;
    // The table spells its names differently from the page's row keys: Room and TelePhone here,
    // room and Telephone in the checks.
    info.personalCard.append({L"Room", L"", false, false});
    info.personalCard.append({L"TelePhone", L"座机", true, false});
    info.allowEditData = false;
    // Set before the second open(), so the new page is built with this table.
    environment.moduleConfig().set(info);
    open();
    // One hidden row takes 26 off the height; the retitled row takes nothing.
    EXPECT_EQ(page->height(), fullHeight - 26);
    EXPECT_TRUE(page->row("room")->isHidden());
    EXPECT_TRUE(page->separator("room")->isHidden());
    EXPECT_EQ(page->row("Telephone")->caption()->text(), "座机");
    EXPECT_TRUE(page->head()->penButton()->isHidden());
    EXPECT_TRUE(page->head()->avatarButton()->isHidden());
}

TEST_F(PersonalFixture, UnitTabsShowTheirPostsAndANotificationKeepsTypedTextWhileEditing)
{
    open();
    ASSERT_EQ(page->unitTabs()->items().size(), 2);
    // The first unit is shown on opening, its posts joined by commas in the order they were added.
    EXPECT_EQ(edit("DepartmentName")->text(), "研发部,测试部");
    EXPECT_EQ(edit("Position")->text(), "工程师,组长");
    page->onCorpTabClicked("c2");
    EXPECT_EQ(edit("DepartmentName")->text(), "市场部");

    CUser changed = signedIn();
    changed.signature = L"新签名";
    page->notify(M::UserChanged, kOk, L"me", L"", &changed);
    EXPECT_EQ(edit("Signature")->text(), "新签名");
    // The notified user carries the same two units, so the tabs must not be added a second time.
    EXPECT_EQ(page->unitTabs()->items().size(), 2);
    page->notify(M::UserChanged, kOk, L"someone", L"", &changed);

    page->head()->penButton()->click();
    edit("Signature")->setText("正在输入");
    // Differs from both the typed text and the earlier signature, so the check shows which one
    // won: outside edit mode a notification refills the field, in edit mode the typed text stays.
    changed.signature = L"服务器的";
    page->notify(M::UserChanged, kOk, L"me", L"", &changed);
    EXPECT_EQ(edit("Signature")->text(), "正在输入");
}

} // namespace

namespace {

TEST_F(PersonalFixture, EditAvatarOpensOneEditorWithTheCurrentAvatar)
{
    open();
    page->head()->avatarButton()->click();
    // Held by a guarded pointer, because the end of the test waits for the editor to delete
    // itself.
    QPointer<QWidget> editor = findChildWindow(QStringLiteral("CSetAvatarEx"));
    ASSERT_NE(editor, nullptr);
    auto* avatar = qobject_cast<CSetAvatarEx*>(editor.data());
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(avatar->isVisible());
    EXPECT_FALSE(avatar->workingPicture().isNull());
    EXPECT_EQ(avatar->windowTitle(), QStringLiteral("头像设置"));

    // A second click brings the same editor up.
    page->head()->avatarButton()->click();
    // Counts across all top-level windows, so an extra editor would be found even if hidden.
    int editors = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        editors += qobject_cast<CSetAvatarEx*>(window) ? 1 : 0;
    EXPECT_EQ(editors, 1);

    // Closing deletes it.
    avatar->close();
    // The deletion may need further turns of the event loop, so events are run until the pointer
    // is null, for ten seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 10000));
}

} // namespace
