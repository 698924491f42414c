// The window-facing seam: the accessor, the controller behind it and the
// recording fakes that window tests put in its place.
#include "network/controller/Sower.h"
#include "network/controller/api/IWindowControls.h"
#include "tests/network/controller/support/ControllerFixture.h"
#include "tests/support/FakeWindowControls.h"

#include "model/Group.h"
#include "model/Hello.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "model/User.h"

TEST(WindowControlsAccessor, DefaultsToTheControllerAndAFakeTakesItsPlaceWhileItLives)
{
    // The test compares addresses, so it proves identity and not just equal behaviour. The casts
    // matter because a base subobject can have another address than the whole controller.
    EXPECT_EQ(&windowControls(), static_cast<IWindowControls*>(sower()));
    EXPECT_EQ(&windowControls().chat(), static_cast<IChatControl*>(sower()));
    {
        // Constructing the fake puts it behind windowControls() and destroying it brings the
        // controller back, so the inner block sets how long it is in place.
        FakeWindowControls fake;
        EXPECT_EQ(&windowControls(), &fake);
        EXPECT_EQ(&windowControls().files(), &fake.filesFake);
    }
    EXPECT_EQ(&windowControls(), static_cast<IWindowControls*>(sower()));
}

TEST(WindowControlsFake, RecordsCallsWithTheirArgumentsAndAnswersWhatIsScripted)
{
    FakeWindowControls fake;
    CUser user;
    user.id = L"u1";
    user.name = L"张三";
    fake.contactsFake.friends.push_back(user);
    // Scripted answers are keyed by method name. sendShake returns this text as its refusal, while
    // sendText has no entry and goes through.
    fake.chatFake.answers["sendShake"] = QStringLiteral("您发送的抖动暂被禁止，请不要频繁发送抖动！");

    IWindowControls& controls = windowControls();
    EntityList<CUser> friends;
    EXPECT_TRUE(controls.contacts().getFriends(friends, true));
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends.front()->name, L"张三");

    CMessage sent;
    controls.chat().sendText(L"g1", SessionGroup, L"hello", SendMode::BurnAfterReading, &sent);
    EXPECT_EQ(sent.id, fake.chatFake.nextMessageId);
    EXPECT_EQ(sent.belong, SessionGroup);
    CMessage nudge;
    EXPECT_FALSE(controls.chat().sendShake(L"u1", SessionUser, &nudge).empty());
    // A refused send must leave the caller's message untouched, so no id is filled in as it was
    // for sendText.
    EXPECT_TRUE(nudge.id.empty());

    controls.contacts().setGroup(L"g1", GroupSettings{false, true, true, false});
    controls.files().listCloudAuthorization(L"//disk/a", ShareRole::Read);
    controls.account().login(L"bob", L"secret", true);

    // Names come back in call order, and each part keeps its own record: the calls on contacts,
    // files and account do not show up here.
    EXPECT_EQ(fake.chatFake.names(), (std::vector<std::string>{"sendText", "sendShake"}));
    // Arguments are recorded as strings, with enum values as numbers: SessionGroup and
    // BurnAfterReading both read "1". The output pointer is left out.
    EXPECT_EQ(fake.chatFake.lastArgs("sendText"), (QStringList{"g1", "1", "hello", "1"}));
    // The settings struct is flattened into its four flags, in the order they were given.
    EXPECT_EQ(fake.contactsFake.lastArgs("setGroup"), (QStringList{"g1", "false", "true", "true", "false"}));
    EXPECT_EQ(fake.filesFake.lastArgs("listCloudAuthorization"), (QStringList{"//disk/a", "2"}));
    // A password never reaches the record, only whether one was given.
    EXPECT_EQ(fake.accountFake.lastArgs("login"), (QStringList{"bob", "true", "true"}));
    EXPECT_EQ(fake.extrasFake.count("requestAppList"), 0);
}

class WindowControlsCoreTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, since it fills the options that initCore() passes to the controller.
        ControllerFixture::SetUp();
        initCore();
        CLocalEnvironment& environment = data().localEnvironment();
        // The account is opened before its database path is read on the next line.
        ASSERT_TRUE(environment.openAccount(L"me"));
        data().openAccountDatabase(environment.paths().accountDbPath, L"", L"3.0.7.1");
        CUser me;
        me.id = L"me";
        data().setCurrentUser(me);
    }
};

// The controller answers every list with owning entries, in the store's order.
TEST_F(WindowControlsCoreTest, ListsCrossTheSeamAsOwningEntries)
{
    // Stores m1 to m5 with rising times 1001 to 1005, so the expected order of the pages below is
    // unambiguous.
    for (int i = 1; i <= 5; ++i) {
        CMessage message;
        message.id = L"m" + std::to_wstring(i);
        message.targetId = L"peer";
        message.sourceId = L"me";
        message.time = 1000 + i;
        message.status = MessageAcked;
        message.belong = SessionUser;
        message.isContinuity = 1;
        auto* text = new CMsgText;
        text->text = L"text";
        message.setAttachment(text);
        ASSERT_TRUE(data().saveMessage(message));
    }
    IChatControl& chat = sower.chat();
    EntityList<CMessage> page;
    // With an empty anchor id the page is taken from the newest end, yet listed oldest first: a
    // limit of 3 out of five gives m3, m4, m5.
    EXPECT_TRUE(chat.getMessagePage(page, L"peer", SessionUser, std::wstring(), PageDirection::Newer, 3, MsgNone));
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page.front()->id, L"m3");
    EXPECT_EQ(page.back()->id, L"m5");

    EntityList<CMessage> older;
    // The anchor itself is excluded, so going back from m3 finds only m1 and m2, although the
    // limit allows 10.
    EXPECT_TRUE(chat.getMessagePage(older, L"peer", SessionUser, L"m3", PageDirection::Older, 10, MsgNone));
    ASSERT_EQ(older.size(), 2u);
    EXPECT_EQ(older.front()->id, L"m1");

    EntityList<CMessage> none;
    // Only text messages were stored, so the image filter matches nothing; an empty page is
    // reported as false.
    EXPECT_FALSE(chat.getMessagePage(none, L"peer", SessionUser, std::wstring(), PageDirection::Newer, 3, MsgImage));
    EXPECT_TRUE(none.empty());

    CSession session;
    session.id = L"peer";
    session.belong = SessionUser;
    chat.addSession(session);
    EntityList<CSession> sessions;
    chat.getSessions(sessions);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions.front()->id, L"peer");
}
