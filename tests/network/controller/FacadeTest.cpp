// The facade's command table and interpreter, its services and the account
// the "login" command remembers.

#include "network/controller/BusFacade.h"

#include "extras/BusRemoteControl.h"
#include "extras/UpdateVersion.h"
#include "files/BusCloudFile.h"
#include "files/BusFile.h"
#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "network/MessageTimeOut.h"
#include "network/controller/BusLogin.h"
#include "services/BusBlend.h"
#include "services/BusCircle.h"
#include "services/BusFriend.h"
#include "services/BusGroup.h"
#include "services/BusMessage.h"
#include "services/BusPartner.h"
#include "services/BusPhoto.h"
#include "services/BusSearchGroupMember.h"
#include "services/BusServerConfig.h"
#include "services/BusState.h"
#include "services/BusStructure.h"
#include "services/BusUser.h"
#include "tests/network/controller/support/ControllerFixture.h"

#include <QJsonArray>

namespace {

TEST(FacadeCommands, NamesRoundTripAndAnyLetterCaseSelects)
{
    for (int i = 0; i < 24; ++i) {
        const auto command = static_cast<FacadeCommand>(i);
        const std::wstring name = facadeCommandName(command);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(facadeCommandFromName(name), command);
    }
    EXPECT_EQ(facadeCommandName(FacadeCommand::setGroup), L"setGroup");
    EXPECT_EQ(facadeCommandName(FacadeCommand::delFile), L"delFile");
    EXPECT_EQ(facadeCommandName(FacadeCommand::none), L"");
    EXPECT_EQ(facadeCommandName(static_cast<FacadeCommand>(30)), L"");

    struct Case
    {
        const wchar_t* name;
        FacadeCommand expected;
    };
    const Case cases[] = {
        {L"SETGROUP", FacadeCommand::setGroup},
        {L"delgroupadmin", FacadeCommand::delGroupAdmin},
        {L"Login", FacadeCommand::login},
        {L"", FacadeCommand::none},
        {L"setGroups", FacadeCommand::none},
        {L"modGroup", FacadeCommand::none}, // the wire name, not the command's
    };
    for (const Case& c : cases)
        EXPECT_EQ(facadeCommandFromName(c.name), c.expected) << QString::fromWCharArray(c.name).toStdString();

    EXPECT_EQ(CBusFacade::makeCommand(FacadeCommand::getGroupFiles), (QJsonObject{{"type", "getGroupFiles"}}));
}

TEST(FacadeCommands, JsonArraysAndLists)
{
    EXPECT_EQ(jsonArrayToList(QJsonArray{"a", 1, "b", QJsonValue()}), (std::list<std::wstring>{L"a", L"", L"b", L""}));
    EXPECT_TRUE(jsonArrayToList(QJsonArray()).empty());
    EXPECT_EQ(listToJsonArray({L"u1", L"", L"用户"}), (QJsonArray{"u1", "", "用户"}));
}

class FacadeTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        initCore();
    }

    // Runs the command and answers the line the send queue wrote for it.
    QJsonObject sent(const QJsonObject& command)
    {
        sender.clear();
        EXPECT_TRUE(sower.facade()->execute(command));
        if (!sender.waitForLines(1))
            return {};
        return sender.lines().front();
    }
};

TEST_F(FacadeTest, EveryBusinessServiceRegistersWithTheBusInItsOrder)
{
    // The watch, the login service, the sixteen business services and the
    // file service's offline and online parts; the schema upgrader, the
    // attachment transfers, the application and the cloud-disk services see
    // no received object.
    EXPECT_EQ(sower.businessBus()->observerCount(), 20);

    // The watch ends a reply's timing first; the login service applies the
    // login reply (account database, current user, recent list) before the
    // message service, built fifth, reads the recent list.
    const CBusFacade& f = *sower.facade();
    const std::vector<CBusinessBase*> expected = {f.timeOut, f.login, f.serverConfig, f.message, f.structure, f.user,
        f.friends, f.group, f.state, f.partner, f.photo, f.searchGroupMember, f.updateVersion, f.cloudFile, f.blend,
        f.file, f.remoteControl, f.circle};
    EXPECT_EQ(f.businessServices(), expected);
    for (const CBusinessBase* service : f.businessServices())
        EXPECT_EQ(service->bus(), sower.businessBus());
}

TEST_F(FacadeTest, ALoginReplyTheLoginServiceRefusedStartsNoSynchronisation)
{
    // No login is under way (a late reply, or one after a logout): the recent
    // list and the settings in memory may still be the last account's, so
    // neither the last contacts nor the quick replies are asked for.
    sower.businessBus()->post(QJsonObject{{"action", "response"}, {"type", "login"}, {"id", "q1"}, {"code", "0000"},
                                  {"msg", ""}, {"data", QJsonObject{{"ticket", "T-1"}, {"userId", "u1"}}}},
        BusinessNotifyKind::Received);
    ASSERT_TRUE(busHandledSoFar());
    ASSERT_TRUE(writtenSoFar());
    EXPECT_TRUE(data().ticket().empty());
    EXPECT_TRUE(sender.lines().empty());
}

TEST_F(FacadeTest, CommandsReachTheirServicesWithTheirFields)
{
    struct Case
    {
        const char* label;
        QJsonObject command;
        QString type;
        QJsonObject data;
    };
    const std::vector<Case> cases = {
        {"setGroup in capitals", {{"type", "SETGROUP"}, {"id", "g1"}, {"fixed", true}, {"disturb", true}, {"top", false}},
            "setGroup", {{"groupId", "g1"}, {"fixed", true}, {"disturb", 1}, {"top", false}, {"showName", false}}},
        {"createGroup without users", {{"type", "createGroup"}, {"name", "组"}}, "createGroup",
            {{"name", "组"}, {"fixed", false}, {"userIds", ""}}},
        {"createGroup skips empty ids", {{"type", "createGroup"}, {"name", "n"}, {"users", QJsonArray{"a", "", "b"}}},
            "createGroup", {{"name", "n"}, {"fixed", false}, {"userIds", "a,b"}}},
        {"modifyGroup", {{"type", "modifyGroup"}, {"id", "g"}, {"name", "n"}, {"intro", "i"}}, "modGroup",
            {{"groupId", "g"}, {"name", "n"}, {"intro", "i"}}},
        {"delGroupAdmin", {{"type", "delGroupAdmin"}, {"id", "g"}, {"users", QJsonArray{"u1", "u2"}}},
            "removeGroupAdmin", {{"groupId", "g"}, {"userIds", "u1,u2"}}},
        {"delGroup", {{"type", "delGroup"}, {"id", "g"}}, "removeGroup", {{"groupId", "g"}}},
        {"quitGroup", {{"type", "quitGroup"}, {"id", "g"}}, "quitGroup", {{"groupId", "g"}}},
        {"addFriend", {{"type", "addFriend"}, {"userId", "u"}, {"userName", "n"}, {"msg", "hi"}}, "addFriend",
            {{"userId", "u"}, {"message", "hi"}}},
        {"acceptFriend", {{"type", "acceptFriend"}, {"msgId", "m1"}}, "acceptFriend", {{"id", "m1"}}},
        {"delFriend", {{"type", "delFriend"}, {"userId", "u"}}, "removeFriend", {{"userId", "u"}}},
        {"setUser", {{"type", "setUser"}, {"id", "u"}, {"top", true}}, "setUser", {{"userId", "u"}, {"top", true}}},
        {"getGroupFiles", {{"type", "getGroupFiles"}, {"id", "g"}}, "listGroupFile",
            {{"groupId", "g"}, {"start", 0}, {"limit", 1000}}},
        {"cancelSubscribe", {{"type", "cancelSubscribe"}}, "unsubscribe", QJsonObject()},
        {"setQuickReply keeps empty pieces", {{"type", "setQuickReply"}, {"values", "a|b||c"}}, "setQuickReply",
            {{"values", "a|b||c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QJsonObject line = sent(c.command);
        EXPECT_EQ(line.value("type").toString(), c.type);
        EXPECT_EQ(line.value("action").toString(), "request");
        EXPECT_EQ(line.value("data").toObject(), c.data);
    }
}

TEST_F(FacadeTest, UnknownOrMissingTypeDoesNothing)
{
    EXPECT_TRUE(sower.facade()->execute(QJsonObject{{"type", "noSuchCommand"}, {"id", "g"}}));
    EXPECT_TRUE(sower.facade()->execute(QJsonObject{{"id", "g"}}));
    EXPECT_TRUE(sower.facade()->execute(QJsonObject{{"type", 6}}));
    ASSERT_TRUE(writtenSoFar());
    EXPECT_TRUE(sender.lines().empty());
}

TEST_F(FacadeTest, LoginRemembersTheNameButNeverAnUnconfirmedPassword)
{
    // Nothing answers at 127.0.0.1:1, so the attempt fails; the name is
    // listed all the same, its password and automatic login are not.
    sower.setServer(L"127.0.0.1", 1);
    sower.facade()->execute(QJsonObject{{"type", "login"}, {"name", "alice"}, {"password", "pw-1"}, {"auto", true}});
    EXPECT_EQ(data().loginName(), L"alice");
    const std::list<CRememberedUser> users = data().localEnvironment().globalConfig().users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users.front().n, L"alice");
    EXPECT_TRUE(users.front().p.empty());
    EXPECT_FALSE(users.front().autoLogin);
    EXPECT_FALSE(secrets->contains("alice"));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Failed, 30000));
    EXPECT_EQ(ui->of(UiNotifyModule::Login).back().text2, L"登录失败，无法请求服务器列表！");
    EXPECT_FALSE(secrets->contains("alice"));
}

} // namespace
