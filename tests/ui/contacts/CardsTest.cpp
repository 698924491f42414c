// The user and group cards, and the friend letter sections.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/FriendLetters.h"
#include "ui/contacts/GroupPreViewWinEx.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/TabWidget.h"

#include <QLayout>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

using M = UiNotifyModule::Code;

// 李雷 in two units: in unit 1 two posts (d1/p1 with a path, d2/p2 without).
CUser twoUnitUser()
{
    CUser user = makeUser(L"u1", L"李雷");
    user.mobile = L"13800000000";
    user.telephone = L"010-1234";
    // The entrance's id takes the corp, the same value a position carries as corpId. That match
    // decides which tab shows a post, so both lambdas must be given the same string for one unit.
    const auto unit = [&user](const std::wstring& corp, const std::wstring& subId, const std::wstring& subName) {
        auto* entrance = new CEntrance;
        entrance->id = corp;
        entrance->subUnitId = subId;
        entrance->subUnitName = subName;
        user.entrances.push_back(entrance);
    };
    const auto post = [&user](const std::wstring& corp, const std::wstring& department, const std::wstring& title,
                              const std::wstring& path) {
        auto* position = new CPosition;
        position->corpId = corp;
        position->departmentName = department;
        position->name = title;
        position->pathName = path;
        user.positions.push_back(position);
    };
    unit(L"c1", L"s1", L"总部");
    unit(L"c2", L"s2", L"分公司");
    post(L"c1", L"d1", L"p1", L"path1");
    // The empty path matters: d2 still appears in the department text "d1,d2" but adds nothing to
    // the tooltip, which is expected to hold only d1's path.
    post(L"c1", L"d2", L"p2", L"");
    post(L"c2", L"d3", L"p3", L"path3");
    return user;
}

// Shares two users and a field configuration among the card tests. The members are declared in
// dependency order: the account fake in controls keeps a pointer to environment, so environment is
// built before controls and destroyed after it.
struct CardFixture : ::testing::Test
{
    CardFixture()
    {
        // Has to be in place before a test builds its card, since a card already reports hidden
        // fields and captions before setUser is called.
        environment.moduleConfig().set(config());
        controls.accountFake.environment = &environment;
        controls.contactsFake.users[L"u1"] = twoUnitUser();
        controls.contactsFake.users[L"u2"] = makeUser(L"u2", L"韩梅梅");
    }
    // The field names differ in case from those the tests ask for ("mobile" against "Mobile"), to
    // prove the lookup ignores case. The first flag is whether the field shows, and an empty title
    // keeps the card's built-in caption.
    static ModuleConfigInfo config()
    {
        ModuleConfigInfo info;
        info.personalCard.append({L"mobile", L"", false, false});
        info.personalCard.append({L"TelePhone", L"座机", true, false});
        info.personalCard.append({L"Sex", L"性别", true, false});
        info.personalCard.append({L"Email", L"", true, false});
        return info;
    }
    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
};

TEST_F(CardFixture, UnitsBecomeTabsAndTheFirstShowsItsDepartmentsAndPositions)
{
    CUserPreViewWinEx card;
    card.setUser(QStringLiteral("u1"), nullptr);
    ASSERT_EQ(card.tabWidget()->items().size(), 2);
    EXPECT_EQ(card.fieldText("DepartmentName"), "d1,d2");
    // The C++ escape stands for one backslash, so the tooltip reads path1\d1: the path, then the
    // department name.
    EXPECT_EQ(card.fieldToolTip("DepartmentName"), "path1\\d1");
    EXPECT_EQ(card.fieldText("Position"), "p1,p2");
    // Changing the tab alone must refill the unit fields, without another setUser. The name
    // belongs to the person, not the unit, and so stays.
    card.tabWidget()->setCurrentItem(card.tabWidget()->items().at(1));
    EXPECT_EQ(card.fieldText("DepartmentName"), "d3");
    EXPECT_EQ(card.fieldText("Position"), "p3");
    EXPECT_EQ(card.fieldText("Name"), "李雷");
}

TEST_F(CardFixture, TheNameCaptionsAndValuesDrawInTheirOwnSizesWeightsAndColours)
{
    CUserPreViewWinEx card;
    card.setUser(QStringLiteral("u1"), nullptr);
    card.show();
    // Fonts and colours are read only after the card has been shown and its pending events have
    // run, because Qt polishes a widget with its style when it is first shown.
    QApplication::processEvents();
    // Searches by the full text, since the drawn text may be elided. Gives the first match, or
    // null, which the caller asserts on before using it.
    const auto label = [&card](const QString& text) -> CLabelEx* {
        for (CLabelEx* candidate : card.findChildren<CLabelEx*>()) {
            if (candidate->fullText() == text)
                return candidate;
        }
        return nullptr;
    };
    const struct
    {
        QString text;
        int pixels;
        bool bold;
        bool grey;
    } cases[] = {{"李雷", 20, false, false}, {"职位", 12, true, false}, {"p1,p2", 12, false, true}};
    for (const auto& c : cases) {
        CLabelEx* shown = label(c.text);
        ASSERT_NE(shown, nullptr) << c.text.toStdString();
        EXPECT_EQ(shown->font().pixelSize(), c.pixels) << c.text.toStdString();
        EXPECT_EQ(shown->font().bold(), c.bold) << c.text.toStdString();
        // Compares two booleans, so a case with grey false also fails if the label turns grey. The
        // exact colour of such labels is left open.
        EXPECT_EQ(shown->palette().color(QPalette::WindowText) == QColor(Qt::gray), c.grey) << c.text.toStdString();
    }
}

TEST_F(CardFixture, ConfigurationHidesAndRetitlesFieldsWithoutRegardToCase)
{
    CUserPreViewWinEx card;
    EXPECT_TRUE(card.isFieldHidden("Mobile"));
    EXPECT_EQ(card.fieldCaption("Telephone"), "座机");
    EXPECT_EQ(card.fieldCaption("Email"), "电子邮件");
    // The configuration has no entry for this field, and an unlisted field stays visible.
    EXPECT_FALSE(card.isFieldHidden("qq"));
}

TEST_F(CardFixture, NoUnitsHidesTheUnitRowsAndOnlyTheShownUsersChangeRefills)
{
    CUserPreViewWinEx card;
    card.setUser(QStringLiteral("u2"), nullptr);
    EXPECT_TRUE(card.isFieldHidden("Entrances"));
    EXPECT_TRUE(card.isFieldHidden("DepartmentName"));
    EXPECT_TRUE(card.isFieldHidden("Position"));
    EXPECT_FALSE(card.isFieldHidden("room"));

    // Same id as a known user but not the one on the card, which shows u2. The notification must
    // therefore be ignored, even though it carries a complete user record.
    CUser other = makeUser(L"u1", L"别人");
    card.notify(M::UserChanged, kOk, L"u1", L"", &other);
    EXPECT_EQ(card.fieldText("Name"), "韩梅梅");
    CUser renamed = makeUser(L"u2", L"韩梅梅二");
    card.notify(M::UserChanged, kOk, L"u2", L"", &renamed);
    EXPECT_EQ(card.fieldText("Name"), "韩梅梅二");
    // An unknown id keeps the card as it was.
    card.setUser(QStringLiteral("nobody"), nullptr);
    EXPECT_EQ(card.fieldText("Name"), "韩梅梅二");
}

TEST(GroupCard, RolesSplitAdministratorsFromMembers)
{
    UiRig rig;
    FakeWindowControls controls;
    struct Case
    {
        std::vector<int> roles;
        QString admins;
        QString members;
    };
    // Members are named a, b, c by position, so roles 1, 0, 2, 0 make a and c administrators and b
    // and d members. Roles 1 and 2 count as administrators, 0 and 3 as members; both lists keep
    // the group's order.
    const std::vector<Case> cases = {
        {{1, 0, 2, 0}, "a,c", "b,d"},
        {{0, 0}, "", "a,b"},
        // As the server sends them: 1 the owner, 2 an administrator, 3 a member.
        {{1, 3, 2, 3, 3}, "a,c", "b,d,e"},
        {{3, 3}, "", "a,b"},
    };
    for (const Case& c : cases) {
        // Declared before the card in each pass, so the group outlives the card that is given its
        // address.
        CGroup group;
        group.id = L"g1";
        group.name = L"群";
        for (std::size_t i = 0; i < c.roles.size(); ++i) {
            auto* member = new CGroupMember;
            member->name = std::wstring(1, static_cast<wchar_t>(L'a' + i));
            member->role = c.roles[i];
            group.members.push_back(member);
        }
        CGroupPreViewWinEx card;
        card.setGroup(QStringLiteral("g1"), &group);
        EXPECT_EQ(card.adminsText(), c.admins);
        EXPECT_EQ(card.membersText(), c.members);
    }
}

TEST(FriendLetters, SectionsRunAToZWithOthersLastAndNamesInCodeUnitOrder)
{
    const std::vector<CUser> users = {
        makeUser(L"1", L"张三"), makeUser(L"2", L"Zoe"),  makeUser(L"3", L"张三丰"), makeUser(L"4", L"阿明"),
        makeUser(L"5", L"007"),  makeUser(L"6", L""),     makeUser(L"7", L"anna"),   makeUser(L"8", L"张"),
        makeUser(L"9", L"赵四"),
    };
    QList<const CUser*> input;
    // The list holds addresses of the vector's elements. They stay valid because the vector is
    // const and never grows.
    for (const CUser& user : users)
        input << &user;
    // Must be dropped by the grouping: if it were kept, 张三 would appear twice in the Z section
    // below.
    input << &users[0]; // the same record twice
    const QList<FriendLetterSection> sections = groupFriendsByLetter(input);
    QStringList letters;
    for (const FriendLetterSection& section : sections)
        letters << section.letter;
    // Letters without friends get no section. A Chinese name is filed under its pinyin initial, 阿明
    // under A and 张 under Z, and Latin names ignore case, so "anna" joins A.
    EXPECT_EQ(letters, (QStringList{"A", "Z", "#"}));
    QStringList z;
    for (const CUser* user : sections.at(1).friends)
        z << QString::fromStdWString(user->name);
    // 张 is a prefix of 张三 and 张三丰; 赵 (U+8D75) sorts after 张 (U+5F20)
    // by code unit; "Zoe" is ASCII and comes first.
    EXPECT_EQ(z, (QStringList{"Zoe", "张", "张三", "张三丰", "赵四"}));
    EXPECT_EQ(sections.at(0).friends.size(), 2);
    EXPECT_EQ(sections.at(2).friends.size(), 2); // "007" and the empty name
}

} // namespace

// Names come from the server: a tooltip shows them as written, markup and all.
TEST_F(CardFixture, TooltipsShowNamesAsWritten)
{
    // Mimics how Qt displays a tooltip: text that looks like rich text is rendered, the rest is
    // taken literally. An unescaped <b>李</b>雷 would come back as 李雷 and fail the comparison, while
    // an escaped one comes back with its tags.
    const auto shown = [](const QString& tip) {
        return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
    };
    controls.contactsFake.users[L"u3"] = makeUser(L"u3", L"<b>李</b>雷");
    CUserPreViewWinEx card;
    card.setUser(QStringLiteral("u3"), nullptr);
    EXPECT_EQ(shown(card.fieldToolTip("Name")), "<b>李</b>雷");

    CGroup group;
    group.id = L"g1";
    group.name = L"<i>群</i>";
    auto* member = new CGroupMember;
    member->name = L"<u>a</u>";
    group.members.push_back(member);
    CGroupPreViewWinEx groupCard;
    groupCard.setGroup(QStringLiteral("g1"), &group);
    QStringList tips;
    for (CLabel* label : groupCard.findChildren<CLabel*>()) {
        if (label->fullText() == "<i>群</i>" || label->fullText() == "<u>a</u>")
            tips << shown(label->toolTip());
    }
    // Sorting makes the comparison independent of the order in which findChildren returns the
    // labels.
    tips.sort();
    EXPECT_EQ(tips, QStringList({"<i>群</i>", "<u>a</u>"}));
}

// The card is filled again for each person it shows. A department that fits
// in the field's 150 px shows whole, whatever the previous person's took;
// a longer one is cut at 150 px, not at the width left from before.
TEST_F(CardFixture, EachPersonsDepartmentIsElidedAtTheFieldsWidth)
{
    const auto oneUnit = [](const std::wstring& id, const std::wstring& department) {
        CUser user = makeUser(id, L"王伟");
        auto* entrance = new CEntrance;
        entrance->id = L"c1";
        entrance->subUnitId = L"s1";
        entrance->subUnitName = L"总部";
        user.entrances.push_back(entrance);
        auto* position = new CPosition;
        position->corpId = L"c1";
        position->departmentName = department;
        position->name = L"经理";
        user.positions.push_back(position);
        return user;
    };
    controls.contactsFake.users[L"u3"] = oneUnit(L"u3", L"总经理办公室");
    // Forty characters cannot fit: even at 4 px each they would need 160 px, more than the field's
    // 150.
    controls.contactsFake.users[L"u4"] = oneUnit(L"u4", QString(40, QChar(0x90E8)).toStdWString());
    CUserPreViewWinEx card;
    card.resize(680, 520);
    CLabel* department = nullptr;
    for (CLabel* label : card.findChildren<CLabel*>()) {
        // The department label is recognised by its dynamic property. On labels without it,
        // property() gives an invalid QVariant, which converts to false.
        if (label->property("isdpt").toBool())
            department = label;
    }
    ASSERT_NE(department, nullptr);
    // Activating the layout after the events have run applies any geometry still pending, so the
    // text read afterwards is elided for the final width and not for an intermediate one.
    const auto showUser = [&](const char* id) {
        card.setUser(QString::fromLatin1(id), nullptr);
        card.show();
        QApplication::processEvents();
        if (card.layout())
            card.layout()->activate();
    };

    // The order of the four calls is the test: narrow to fitting, fitting to too long, then back
    // to fitting. Each step would reveal a width carried over from the person before.
    showUser("u1"); // "d1,d2": a narrow field
    showUser("u3");
    EXPECT_EQ(department->text(), "总经理办公室");
    showUser("u4");
    // text() is what is drawn and fullText() the whole name; they differ only when the label has
    // cut it. The cut is at the end, marked by the ellipsis U+2026.
    EXPECT_NE(department->text(), department->fullText());
    EXPECT_TRUE(department->text().endsWith(QChar(0x2026)));
    const int shownWidth = QFontMetrics(department->font()).horizontalAdvance(department->text());
    // The lower bound catches a cut made at a narrower leftover width, the upper one a text that
    // overruns the field.
    EXPECT_GT(shownWidth, 100);
    EXPECT_LE(shownWidth, 150);
    showUser("u3");
    EXPECT_EQ(department->text(), "总经理办公室");
}
