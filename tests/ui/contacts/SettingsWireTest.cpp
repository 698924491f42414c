// The group settings dialog and the personal settings page on the real
// controller, logged in against the messaging peer: the envelopes their
// buttons put on the wire.

#include "tests/services/support/ServiceFixture.h"

#include "model/Group.h"
#include "model/GroupMember.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/GroupSettingsBox.h"
#include "ui/contacts/PersonalSettingsWin.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/LineEditEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QRadioButton>

namespace {

// Drives the two settings windows through their widgets and checks the JSON that reaches the
// messaging peer. Each test starts signed in, fills in the window and clicks its confirming
// button; waitSent then holds it until enough envelopes of that kind have arrived, and sent gives
// the data to compare. Envelopes add up during a test, so the waits take running totals, not
// counts per click.
class SettingsWireTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // The kit is set up only when no skin manager exists yet; otherwise skins stays null and
        // the existing one is used.
        if (!CSkinManager::instance()) {
            initUiKit();
            skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
        }
        setWindowControls(&sower);
        // A fatal failure here makes gtest skip the test body, so no test runs without a session;
        // TearDown still runs.
        ASSERT_TRUE(loginAndSettle());
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global pointer no longer leads to sower
        // from then on.
        setWindowControls(nullptr);
        ServiceFixture::TearDown();
    }

    // g1 with the signed-in user u1 in the given role.
    void storeGroup(int myRole, bool system)
    {
        CGroup group;
        group.id = L"g1";
        group.name = L"项目组";
        group.intro = L"周会";
        group.fixed = 1;
        group.disturb = 1;
        group.system = system ? 1 : 0;
        // The wide literals decay to pointers, which gives both tuples one type, as the braced
        // list needs. Bob always has role 1, so only myRole and system vary between cases.
        for (const auto& m : {std::make_tuple(L"u1", L"Alice", myRole), std::make_tuple(L"u2", L"Bob", 1)}) {
            auto* member = new CGroupMember;
            member->id = std::get<0>(m);
            member->name = std::get<1>(m);
            member->role = std::get<2>(m);
            group.members.push_back(member);
        }
        ASSERT_TRUE(data().saveGroup(group, 3));
    }

    // Declared before registry, so it is destroyed after it.
    std::unique_ptr<CSkinManager> skins;
    CHeadWidgetManagerEx registry{[](const QString&, int, CPhoto&) {}};
};

TEST_F(SettingsWireTest, GroupSettingsOkSendsDisturbInvertedAndTheNameOnlyForAnAdministrator)
{
    struct Case
    {
        const char* name;
        int myRole;
        bool system;
        bool quiet;
        // The whole data object expected: a missing or additional key fails too. A ticked
        // do-not-disturb box (quiet true) goes out as disturb 0, an unticked one as 1.
        QJsonObject setGroup;
        bool modGroup;
    };
    const std::vector<Case> cases = {
        {"administrator, do not disturb", 1, false, true,
            {{"groupId", "g1"}, {"fixed", true}, {"disturb", 0}, {"top", true}, {"showName", true}}, true},
        {"member, alerts on", 0, false, false,
            {{"groupId", "g1"}, {"fixed", true}, {"disturb", 1}, {"top", true}, {"showName", true}}, false},
        {"system group", 1, true, true,
            {{"groupId", "g1"}, {"fixed", true}, {"disturb", 0}, {"top", true}, {"showName", true}}, false},
    };
    int setCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeGroup(c.myRole, c.system);
        // Taken before the click, so the wait below can only be met by a new modGroup.
        const int modCount = sent("modGroup").size();
        CGroupSettingsBox box;
        box.setGroup(QStringLiteral("g1"));
        box.show();
        box.setTopChecked(true);
        box.setDisturbChecked(c.quiet);
        // The name is edited in every case, so a missing modGroup comes from the role or the
        // system flag, not from an unchanged name.
        box.nameEdit()->setText(QStringLiteral("新名字"));
        box.okButton()->click();
        ASSERT_TRUE(waitSent("setGroup", ++setCount));
        const QJsonObject set = sent("setGroup").back().value("data").toObject();
        EXPECT_EQ(set, c.setGroup);
        // The flag must be a JSON number, unlike fixed and top, which are booleans.
        EXPECT_TRUE(set.value("disturb").isDouble());
        if (c.modGroup) {
            ASSERT_TRUE(waitSent("modGroup", modCount + 1));
            EXPECT_EQ(sent("modGroup").back().value("data").toObject(),
                (QJsonObject{{"groupId", "g1"}, {"name", "新名字"}, {"intro", "周会"}}));
        }
    }
    // Requests leave through one queue in order: once this last modGroup
    // arrived, a modGroup of the member or system-group case would have too.
    storeGroup(1, false);
    CGroupSettingsBox box;
    box.setGroup(QStringLiteral("g1"));
    box.show();
    // The name is left untouched here: an administrator's OK sends modGroup even so.
    box.okButton()->click();
    ASSERT_TRUE(waitSent("modGroup", 2));
    // One from the administrator case and one from this last box.
    EXPECT_EQ(sent("modGroup").size(), 2);
}

TEST_F(SettingsWireTest, PersonalSettingsSaveSendsTheProfileFields)
{
    auto* page = new CPersonalSettingsWin;
    // Becomes null if the page is destroyed during the test, so the delete at the end cannot hit
    // it twice.
    QPointer<CPersonalSettingsWin> guard = page;
    page->show();
    page->head()->penButton()->click();
    ASSERT_TRUE(page->isEditing());
    page->row(QStringLiteral("Mobile"))->edit()->setText(QStringLiteral("13912345678"));
    page->row(QStringLiteral("Signature"))->edit()->setText(QStringLiteral("你好"));
    page->row(QStringLiteral("Email"))->edit()->setText(QStringLiteral("a@b.cn"));
    page->row(QStringLiteral("qq"))->edit()->setText(QStringLiteral("12345"));
    page->row(QStringLiteral("weiXin"))->edit()->setText(QStringLiteral("wx_1"));
    page->row(QStringLiteral("Telephone"))->edit()->setText(QStringLiteral("010-88886666"));
    page->femaleButton()->setChecked(true);
    page->saveButton()->click();
    ASSERT_TRUE(waitSent("modUser", 1));
    const QJsonObject mod = sent("modUser").back().value("data").toObject();
    // The name was not edited and still goes out with the changed fields; the female button gives
    // sex 2.
    EXPECT_EQ(mod, (QJsonObject{{"name", kUserName}, {"mobile", "13912345678"}, {"email", "a@b.cn"},
                       {"telephone", "010-88886666"}, {"signature", "你好"}, {"sex", 2}, {"qq", "12345"},
                       {"weiXin", "wx_1"}}));
    EXPECT_TRUE(mod.value("sex").isDouble());
    if (guard)
        delete guard.data();
}

} // namespace
