// The cloud disk service on the whole core against the cloud REST peer:
// sign-in and the network location, the addresses it asks, the replies it
// reads, and what it refuses to send.
#include "tests/network/controller/support/ControllerFixture.h"

#include "files/BusCloudDisk.h"
#include "foundation/GlobalConfig.h"
#include "foundation/LocalEnvironment.h"
#include "model/CloudData.h"
#include "model/CloudShareRole.h"
#include "model/DataList.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/controller/BusFacade.h"
#include "network/http/HttpSettings.h"
#include "platform/NetworkLocation.h"
#include "tests/files/support/CloudPeer.h"

#include <QJsonArray>

#include <mutex>
#include "tests/support/WaitLimit.h"

namespace {

// What the tests expect the service to hold after a successful sign-in; HttpsIsVerified sets it by
// hand instead of signing in.
const QString kToken = QStringLiteral("tok-A1");
// The bytes of kToken as two lowercase hex digits each: t is 74, o is 6f, k is 6b. Written out
// rather than computed with tokenDigits(), so that a change there shows up here.
const QString kTokenDigits = QStringLiteral("746f6b2d4131");

// Records what the service asks of the desktop.
class RecordingLocation : public INetworkLocation
{
public:
    // Notes the call before answering, so an attempt that is made to fail is recorded too. The
    // third argument is left out of the record.
    bool create(const QString& name, const QString& target, const QString&) override
    {
        // The service may call from a thread other than the one on which the test reads the list
        // through taken().
        std::lock_guard<std::mutex> lock(m_mutex);
        calls << QStringLiteral("create %1 %2").arg(name, target);
        return succeed;
    }
    bool remove(const QString& name) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls << QStringLiteral("remove ") + name;
        return true;
    }
    QString shortcutPath(const QString& name) const override { return QStringLiteral("/nowhere/") + name; }
    bool open(const QString&) override { return false; }

    // Hands over the calls recorded so far and leaves the list empty, so each check sees only what
    // happened since the previous taken().
    QStringList taken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(calls, QStringList());
    }

    // What create() answers. Set it before the sign-in that should see it; remove() succeeds
    // whatever it says.
    bool succeed = true;

private:
    std::mutex m_mutex;
    QStringList calls;
};

// Runs the service inside the core against one CloudPeer. Calls answer later through UiEvents
// collected in ui->events, so a test notes the size of that list before a call and looks for the
// answer from there on.
class CloudDiskServiceTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // The peer has to be running before its base URL and port go into the settings below. A
        // failure here also keeps the test body from running.
        ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
        CHttpSettings::reset();
        initCore(false);
        // This value comes back as the ticket parameter of the sign-in request; a peer configured
        // to expect another one refuses it.
        data().setTicket(L"T-77");
        setUserName(L"张三");
        // Works on a copy of the current settings and stores it back, so the fields not named here
        // keep their values.
        CLoginSettings settings = data().loginSettings();
        settings.appUrl = peer.baseUrl().toStdWString();
        settings.cifsServer.ip = L"127.0.0.1";
        // The port the REST requests go to. HttpsIsVerified changes this field alone to move the
        // service over to its second peer.
        settings.cifsServer.httpPort = peer.port();
        data().setLoginSettings(settings);
        // Takes the place of the desktop for the service. The fixture still owns the object, which
        // as a member lives until after TearDown().
        disk().setNetworkLocation(&location);
    }
    void TearDown() override
    {
        ControllerFixture::TearDown();
        // The HTTP settings are static and outlive the fixture. Without this, the CA file set by
        // one test would still apply to the next one in the same process.
        CHttpSettings::reset();
    }

    CBusCloudDisk& disk() { return *sower.facade()->cloudDisk; }

    // The location is named after this user: 张三 gives 张三的微盘. The id stays u1 whatever the name, so
    // a switch of user in these tests is a switch of name only.
    void setUserName(const std::wstring& name)
    {
        CUser user;
        user.id = L"u1";
        user.name = name;
        data().setCurrentUser(user); // no account database here: only the one in memory
    }

    // The path the service should give after signing in with kToken. It ends in a backslash, so
    // tests append a folder name directly: root() + L"locked" is the folder the peer knows as
    // /locked.
    std::wstring root() const { return L"\\\\127.0.0.1\\$TOKEN" + kTokenDigits.toStdWString() + L"\\"; }

    // Signs in and waits for the location's notification.
    bool signIn()
    {
        // Taken before the call, so that a second sign-in in the same test is not satisfied by the
        // first one's notification.
        const size_t from = ui->events.size();
        // With true the call starts a sign-in whose result arrives later; with false it only
        // returns the current root path. A true result from signIn() means that the news arrived,
        // not that the location was made, so callers check the event's result themselves.
        disk().accessToken(true);
        return ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::CloudDiskMounted; }, 30000,
            from);
    }

    // Waits for the next notification of module posted after from.
    UiEvent next(int module, size_t from)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a timeout the test goes on with the empty event returned at the
        // end.
        EXPECT_TRUE(ui->waitFor([module](const UiEvent& e) { return e.module == module; }, 30000, from))
            << "module " << module;
        // waitFor() only tells whether a match came, so the list is searched again from the same
        // position. The first match wins if there are several.
        for (size_t i = from; i < ui->events.size(); ++i) {
            if (ui->events[i].module == module)
                return ui->events[i];
        }
        return UiEvent();
    }

    CloudPeer peer;
    RecordingLocation location;
};

} // namespace

// Calls only static functions of the service, so it needs neither the fixture nor a peer.
TEST(CloudDiskPaths, SharePathsRoleKeysAndTokenDigits)
{
    const std::wstring root = L"\\\\S\\$TOKEN6162\\";
    // A path inside the disk loses its server and token parts and gets forward slashes: the root
    // plus 共享\部门 becomes /共享/部门. The token prefix matches in either case, both kinds of slash are
    // taken, and a trailing one is kept. An empty result means refused: no separator after the
    // token, another share, a local path, or dots that climb out.
    const struct {
        std::wstring unc;
        std::wstring shared;
    } paths[] = {
        {root, L"/"},
        {root + L"共享\\部门", L"/共享/部门"},
        {L"\\\\S\\$token6162\\共享", L"/共享"},
        {L"//S/$TOKEN6162/共享\\部门/", L"/共享/部门/"},
        {L"\\\\S\\$TOKEN6162", L""},
        {L"\\\\S\\share\\共享", L""},
        {L"/home/me/共享", L""},
        {root + L"共享\\..\\..\\etc", L""},
        {L"", L""},
    };
    for (const auto& c : paths)
        EXPECT_EQ(CBusCloudDisk::toSharePath(c.unc), c.shared) << QString::fromStdWString(c.unc).toStdString();

    // Only 0, 1 and 2 have a key. Any other number tried here gives an empty string, which
    // listAuthorization() still sends.
    EXPECT_EQ(CBusCloudDisk::shareRoleKey(0), L"pan_category_manager");
    EXPECT_EQ(CBusCloudDisk::shareRoleKey(1), L"pan_category_member");
    EXPECT_EQ(CBusCloudDisk::shareRoleKey(2), L"pan_category_observer");
    EXPECT_EQ(CBusCloudDisk::shareRoleKey(5), L"");
    EXPECT_EQ(CBusCloudDisk::shareRoleKey(-1), L"");

    // Two digits for every byte, also below 0x10, so the digits read back one way.
    const struct {
        std::wstring token;
        std::wstring digits;
    } tokens[] = {{L"ab", L"6162"}, {std::wstring(L"\x01Z\x0f", 3), L"015a0f"}, {L"", L""}};
    // The middle token holds the bytes 01, 5a and 0f and must give 015a0f. Without the leading
    // zeros it would be 15af, which reads back as two different bytes. In its literal, Z also ends
    // the first escape, as it is no hex digit.
    for (const auto& c : tokens)
        EXPECT_EQ(CBusCloudDisk::tokenDigits(c.token), c.digits);
    EXPECT_EQ(CBusCloudDisk::rootPathFor(L"S", L"ab"), root);

    // The server name goes into a URL, so an IPv6 address gets square brackets to keep its colons
    // apart from a port. A name with a slash, a space or a quote, or an empty one, yields no
    // address at all.
    const struct {
        std::wstring server;
        std::wstring address;
    } servers[] = {
        {L"10.0.0.5", L"smb://10.0.0.5/$TOKEN6162"},
        {L"nas.example.org", L"smb://nas.example.org/$TOKEN6162"},
        {L"fe80::1", L"smb://[fe80::1]/$TOKEN6162"},
        {L"evil/../x", L""},
        {L"a b", L""},
        {L"h\"x", L""},
        {L"", L""},
    };
    for (const auto& c : servers)
        EXPECT_EQ(CBusCloudDisk::shareAddressFor(c.server, L"ab"), c.address)
            << QString::fromStdWString(c.server).toStdString();
}

TEST_F(CloudDiskServiceTest, SignInKeepsTheTokenAndMakesTheLocation)
{
    ASSERT_TRUE(signIn());
    EXPECT_EQ(ui->of(UiNotifyModule::CloudDiskMounted).back().result, UiNotifyResult::Succeeded);
    EXPECT_EQ(data().cloudDiskToken(), kToken.toStdWString());
    // Answered from the token already held: the single sign_in request counted below shows that
    // this call sends none.
    EXPECT_EQ(disk().accessToken(false), root());
    EXPECT_EQ(location.taken(), QStringList({QStringLiteral("create 张三的微盘 smb://127.0.0.1/$TOKEN") + kTokenDigits}));
    const QList<QJsonObject> signIns = peer.requests(QStringLiteral("sign_in"));
    ASSERT_EQ(signIns.size(), 1);
    // Compared as raw text, which fixes the order of the parameters and the presence of refDeptId
    // although it is empty.
    EXPECT_EQ(signIns[0].value("rawQuery").toString(), QStringLiteral("ticket=T-77&mac=")
            + QString::fromStdWString(data().localEnvironment().deviceInfo().deviceId) + "&from=pc&refDeptId=");

    // A later sign-in of another user replaces this process's location, by
    // its exact name; a layer that fails is reported as a failure.
    setUserName(L"欧阳明月");
    location.succeed = false;
    // Still true although create() fails, because signIn() waits for the notification whatever its
    // result.
    ASSERT_TRUE(signIn());
    EXPECT_EQ(ui->of(UiNotifyModule::CloudDiskMounted).back().result, UiNotifyResult::Failed);
    // The old location is removed before the new one is tried, so it is gone even when create()
    // then fails. The four characters of 欧阳明月 are cut to two and a dot, while 张三 was used whole.
    EXPECT_EQ(location.taken(), QStringList({QStringLiteral("remove 张三的微盘"),
                                    QStringLiteral("create 欧阳.的微盘 smb://127.0.0.1/$TOKEN") + kTokenDigits}));

    // The token and its digits reach no log.
    const QString log = logText();
    // Shows that the log did receive the line about the disk's path; otherwise the two checks
    // below would also pass on an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("企业微盘路径")));
    EXPECT_FALSE(log.contains(kToken));
    EXPECT_FALSE(log.contains(kTokenDigits));
}

TEST_F(CloudDiskServiceTest, FailedSignInKeepsWhatWasThere)
{
    ASSERT_TRUE(signIn());
    // Drops the create of the successful sign-in, so that the emptiness checked in the loop speaks
    // for the failed ones alone.
    location.taken();
    const struct {
        const char* name;
        // What the peer is told to do: expect a ticket other than the fixture's, answer with a
        // success code but without data or token, or drop the connection.
        QJsonObject config;
    } cases[] = {
        {"refused ticket", QJsonObject{{"ticket", "other"}}},
        {"no data", QJsonObject{{"replies", QJsonObject{{"sign_in", QJsonObject{{"body", R"({"code":"0000"})"}}}}}}},
        {"no token", QJsonObject{{"replies", QJsonObject{{"sign_in",
                                                 QJsonObject{{"body", R"({"code":"0000","data":{}})"}}}}}}},
        {"hung up", QJsonObject{{"replies", QJsonObject{{"sign_in", QJsonObject{{"drop", true}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.setConfig(c.config));
        disk().accessToken(true);
        // Lets the sign-in run to its end before the marker below is posted. The service takes new
        // calls afterwards.
        disk().stop();
        // A refused path answers at once; the sign-in's thread ended before.
        const size_t from = ui->events.size();
        // Serves as a marker in the event list: once its notification is there, a CloudDiskMounted
        // posted by the sign-in would be there too, and the count below is final.
        disk().search(L"/home", L"x", 0);
        next(UiNotifyModule::CloudSearch, from);
        // The one event is that of the successful sign-in at the start.
        EXPECT_EQ(ui->of(UiNotifyModule::CloudDiskMounted).size(), 1u) << "no location news";
        EXPECT_EQ(data().cloudDiskToken(), kToken.toStdWString());
        EXPECT_EQ(disk().accessToken(false), root());
        EXPECT_TRUE(location.taken().isEmpty());
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("获取TOKEN失败")));
}

TEST_F(CloudDiskServiceTest, SignInAnsweredAfterLogoutKeepsNothing)
{
    // The peer takes the request but holds its reply until openGate() is called with the same
    // name.
    ASSERT_TRUE(peer.setConfig(QJsonObject{{"replies", QJsonObject{{"sign_in", QJsonObject{{"gate", "answer"}}}}}}));
    disk().accessToken(true);
    // The request must have reached the peer before the reset, or the logout would not fall
    // between question and answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.requests(QStringLiteral("sign_in")).isEmpty(); }, velta_test::waitLimitMs(30000)));
    data().reset(); // what a logout does to the account's state
    // Opened before stop(), which waits for the sign-in to end and so needs the reply to come.
    ASSERT_TRUE(peer.openGate(QStringLiteral("answer")));
    disk().stop();
    // A refused path answers at once, after anything the sign-in posted.
    const size_t from = ui->events.size();
    disk().search(L"/home", L"x", 0);
    next(UiNotifyModule::CloudSearch, from);
    EXPECT_TRUE(ui->of(UiNotifyModule::CloudDiskMounted).empty());
    EXPECT_TRUE(location.taken().isEmpty());
    EXPECT_EQ(data().cloudDiskToken(), L"");
    // Without a token the path is empty, not a root with no digits in it.
    EXPECT_EQ(disk().accessToken(false), L"");
}

// Checks each address twice: the order of the keys as the peer parsed them, and the raw query with
// its escapes. On the rights routes action comes first and the rest follow alphabetically; a
// search has no action and is alphabetical throughout.
TEST_F(CloudDiskServiceTest, AddressesCarryTheirParametersInKeyOrder)
{
    ASSERT_TRUE(signIn());
    const std::wstring folder = root() + L"共享\\部门";
    const QString tokenParam = QStringLiteral("accessToken=") + kToken;
    // Text is escaped as UTF-8 bytes, a space as %20, and the & and = inside a search word as %26
    // and %3D, so they cannot split the query. The page number becomes an offset in steps of 20:
    // page 3 asks for start=60, page 0 for start=0.
    const struct {
        const char* route;
        std::function<void()> call;
        QStringList order;
        QString rawQuery;
    } cases[] = {
        {"list", [&] { disk().listAuthorization(folder, 1); }, {"action", "accessToken", "path", "roleId"},
            "action=list&" + tokenParam + "&path=%2F%E5%85%B1%E4%BA%AB%2F%E9%83%A8%E9%97%A8&roleId=pan_category_member"},
        {"add", [&] { disk().addAuthorization(root(), L"u2,u3", L"d1", 2); },
            {"action", "accessToken", "departmentIds", "path", "roleId", "userIds"},
            "action=add&" + tokenParam + "&departmentIds=d1&path=%2F&roleId=pan_category_observer&userIds=u2%2Cu3"},
        {"del", [&] { disk().deleteAuthorization(L"r1,r2"); }, {"action", "accessToken", "ids"},
            "action=del&" + tokenParam + "&ids=r1%2Cr2"},
        {"search", [&] { disk().search(folder, L"a&b=c 中", 3); },
            {"accessToken", "content", "path", "search", "start"},
            tokenParam + "&content=true&path=%2F%E5%85%B1%E4%BA%AB%2F%E9%83%A8%E9%97%A8&search=a%26b%3Dc%20%E4%B8%AD"
                         "&start=60"},
        {"search", [&] { disk().search(root(), L"x", 0); }, {"accessToken", "content", "path", "search", "start"},
            tokenParam + "&content=true&path=%2F&search=x&start=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rawQuery.toStdString());
        // Counted anew for each case, because search occurs twice in the table.
        const int before = peer.requests(c.route).size();
        c.call();
        // Once this returns the request has been made, so the peer's list can be read without
        // waiting for a notification.
        disk().stop();
        const QList<QJsonObject> seen = peer.requests(c.route);
        ASSERT_EQ(seen.size(), before + 1);
        QStringList order;
        for (const QJsonValue& key : seen.last().value("queryOrder").toArray())
            order << key.toString();
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(seen.last().value("rawQuery").toString(), c.rawQuery);
    }

    // A role number outside the three: an empty role key, sent and echoed.
    disk().listAuthorization(folder, 5);
    EXPECT_TRUE(ui->waitFor(
        [](const UiEvent& e) {
            // No start position is needed: the earlier list reply carries its own role key in
            // text, so only the answer for role 5 has an empty one.
            return e.module == UiNotifyModule::CloudRightsLoaded && e.result == UiNotifyResult::Succeeded
                && e.text.empty() && e.payload;
        },
        30000));
    EXPECT_EQ(peer.requests("list").last().value("query").toObject().value("roleId").toString(), "");
}

TEST_F(CloudDiskServiceTest, PathOutsideTheDiskSendsNothing)
{
    ASSERT_TRUE(signIn());
    // The right server, but a share that is not the token's.
    const std::wstring outside = L"\\\\127.0.0.1\\public\\x";
    // Begins with the valid root; the first pair of dots undoes a and the second leaves the disk,
    // so a check of the prefix alone would let it through.
    const std::wstring climbing = root() + L"a\\..\\..\\b";
    const struct {
        int module;
        std::function<void()> call;
        std::wstring text2;
    } cases[] = {
        {UiNotifyModule::CloudRightsLoaded, [&] { disk().listAuthorization(outside, 0); },
            L"获取共享用户列表失败，路径无效"},
        {UiNotifyModule::CloudRightsAdded, [&] { disk().addAuthorization(outside, L"u2", L"", 0); }, L"路径无效"},
        {UiNotifyModule::CloudRightsAdded, [&] { disk().addAuthorization(climbing, L"u2", L"", 0); }, L"路径无效"},
        {UiNotifyModule::CloudSearch, [&] { disk().search(L"", L"x", 0); }, L"路径无效"},
    };
    // Taken after the sign-in, whose own request is part of the count.
    const int sent = peer.requests().size();
    for (const auto& c : cases) {
        const size_t from = ui->events.size();
        c.call();
        const UiEvent e = next(c.module, from);
        EXPECT_EQ(e.result, UiNotifyResult::Failed);
        EXPECT_EQ(e.text2, c.text2);
    }
    // A request started by mistake would have reached the peer by now and would raise the count.
    disk().stop();
    EXPECT_EQ(peer.requests().size(), sent);
}

TEST_F(CloudDiskServiceTest, RepliesBecomeNotifications)
{
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(peer.setRights(QJsonObject{
        {"/locked", QJsonObject{{"right", false}, {"members", QJsonArray()}}},
        {"/team", QJsonObject{{"creator", "u1"},
                      {"members", QJsonArray{
                                      QJsonObject{{"id", "r1"}, {"roleId", "pan_category_manager"}, {"identityId", "u2"},
                                          {"identityName", "研发/平台/李四"}, {"identityType", "user"}},
                                      QJsonObject{{"id", "r2"}, {"roleId", "pan_category_manager"}, {"identityId", "u3"},
                                          {"identityName", "王五"}, {"identityType", "user"}},
                                      QJsonObject{{"id", "r3"}, {"roleId", "pan_category_manager"}, {"identityId", "d9"},
                                          {"identityName", "研发/平台"}, {"identityType", "department"}},
                                      QJsonObject{{"id", "r4"}, {"roleId", "pan_category_observer"},
                                          {"identityId", "u4"}, {"identityName", "赵六"}, {"identityType", "user"}},
                                  }}}},
    }));

    size_t from = ui->events.size();
    disk().listAuthorization(root() + L"locked", 0);
    UiEvent e = next(UiNotifyModule::CloudRightsLoaded, from);
    EXPECT_EQ(e.result, UiNotifyResult::Succeeded);
    // A folder the user may not manage is still a Succeeded event: text holds a code in place of
    // the role key, text2 the message, and there is no payload. A receiver has to check the
    // payload before using it.
    EXPECT_EQ(e.text, L"001");
    EXPECT_EQ(e.text2, L"很抱歉，您无管理权限!");
    EXPECT_FALSE(e.payload);

    from = ui->events.size();
    disk().listAuthorization(root() + L"team", 0);
    e = next(UiNotifyModule::CloudRightsLoaded, from);
    EXPECT_EQ(e.text, L"pan_category_manager");
    // The cast is unchecked; the module of the event is what tells which type the payload has.
    const auto* role = static_cast<const CCloudShareRole*>(e.payload.get());
    ASSERT_TRUE(role);
    EXPECT_EQ(role->creator, L"u1");
    // Counts every entry with the manager key, the department included. The observer is counted as
    // well, though the members listed below are only those of the role asked for.
    EXPECT_EQ(role->manager, 3);
    EXPECT_EQ(role->observer, 1);
    QStringList members;
    for (const CShareMember* m : role->members)
        members << QString::fromStdWString(m->name + L"|" + m->departmentPath + L"|" + m->id + L"|" + m->entryId + L"|"
                                           + std::to_wstring(m->identityType));
    // The name is split at its last slash: 研发/平台/李四 becomes 李四 with the department path 研发\平台. A
    // name without a slash fills both fields, as 王五 does. The id is the person's or department's,
    // the entry id is the right's, and the type is 1 for a user and 2 for a department.
    EXPECT_EQ(members, QStringList({"李四|研发\\平台|u2|r1|1", "王五|王五|u3|r2|1", "平台|研发|d9|r3|2"}));

    // Failures and odd replies, one route at a time.
    const struct {
        // A reply without data is a failure for a list but an empty result for a search. A refusal
        // passes on the server's msg, behind a prefix for the list, and falls back to a fixed text
        // when there is none. A dropped connection has its own text.
        const char* name;
        QJsonObject replies;
        int module;
        std::function<void()> call;
        int result;
        std::wstring text2;
    } cases[] = {
        {"list without data", QJsonObject{{"list", QJsonObject{{"body", R"({"code":"0000"})"}}}},
            UiNotifyModule::CloudRightsLoaded, [&] { disk().listAuthorization(root(), 0); }, UiNotifyResult::Failed,
            L"获取共享用户列表失败，服务器返回缺少DATA数据!"},
        {"list refused", QJsonObject{{"list", QJsonObject{{"body", R"({"code":"0007","msg":"无此目录"})"}}}},
            UiNotifyModule::CloudRightsLoaded, [&] { disk().listAuthorization(root(), 0); }, UiNotifyResult::Failed,
            L"获取共享用户列表失败，无此目录"},
        {"add without msg", QJsonObject{{"add", QJsonObject{{"body", R"({"code":"0009"})"}}}},
            UiNotifyModule::CloudRightsAdded, [&] { disk().addAuthorization(root(), L"u2", L"", 0); },
            UiNotifyResult::Failed, L"未知错误！"},
        {"delete of no right", QJsonObject(), UiNotifyModule::CloudRightsRemoved,
            [&] { disk().deleteAuthorization(L"r404"); }, UiNotifyResult::Failed, L"权限不存在"},
        {"search without data", QJsonObject{{"search", QJsonObject{{"body", R"({"code":"0000"})"}}}},
            UiNotifyModule::CloudSearch, [&] { disk().search(root(), L"x", 0); }, UiNotifyResult::Succeeded, L""},
        {"search hung up", QJsonObject{{"search", QJsonObject{{"drop", true}}}}, UiNotifyModule::CloudSearch,
            [&] { disk().search(root(), L"x", 0); }, UiNotifyResult::Failed, L"通讯错误!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.setConfig(QJsonObject{{"replies", c.replies}}));
        from = ui->events.size();
        c.call();
        e = next(c.module, from);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.text2, c.text2);
        if (c.module == UiNotifyModule::CloudSearch && c.result == UiNotifyResult::Succeeded) {
            // Even a search that found nothing delivers a list, so receivers of a successful
            // search get an empty one here rather than null.
            ASSERT_TRUE(e.payload);
            EXPECT_EQ(static_cast<const CDataList*>(e.payload.get())->size(), 0u);
        }
    }

    // A stale token is the server's to refuse.
    ASSERT_TRUE(peer.setConfig(QJsonObject{{"token", "another"}}));
    from = ui->events.size();
    // The right r1 exists at the peer, so the refusal can only be due to the token.
    disk().deleteAuthorization(L"r1");
    e = next(UiNotifyModule::CloudRightsRemoved, from);
    EXPECT_EQ(e.text2, L"令牌无效");
}

TEST_F(CloudDiskServiceTest, RightsAndSearchRoundTrip)
{
    ASSERT_TRUE(signIn());
    // An added right carries only the user's id, so the peer needs names to return 研发/李四 for u2.
    // The third file also contains the search word but lies outside the folder searched.
    ASSERT_TRUE(peer.setConfig(QJsonObject{
        {"names", QJsonObject{{"u2", "研发/李四"}}},
        {"files", QJsonArray{
                      QJsonObject{{"type", "01"}, {"path", "/共享/计划"}, {"creator", "张三"}, {"createTime", 1700000000000.0}},
                      QJsonObject{{"type", "02"}, {"path", "/共享/计划/a.docx"}, {"text", "季度计划草稿"},
                          {"creator", "李四"}, {"creatorId", "u2"}},
                      QJsonObject{{"type", "02"}, {"path", "/个人/b.txt"}, {"text", "计划外"}},
                  }},
    }));
    size_t from = ui->events.size();
    disk().addAuthorization(root() + L"共享", L"u2", L"", 1);
    EXPECT_EQ(next(UiNotifyModule::CloudRightsAdded, from).result, UiNotifyResult::Succeeded);
    from = ui->events.size();
    disk().listAuthorization(root() + L"共享", 1);
    UiEvent e = next(UiNotifyModule::CloudRightsLoaded, from);
    const auto* role = static_cast<const CCloudShareRole*>(e.payload.get());
    ASSERT_TRUE(role);
    ASSERT_EQ(role->members.size(), 1u);
    // The peer gives out this id when the right is added, so it has to be read from a list before
    // the right can be deleted; the user's id will not do.
    const std::wstring rightId = role->members.front()->entryId;
    EXPECT_EQ(role->members.front()->name, L"李四");
    from = ui->events.size();
    disk().deleteAuthorization(rightId);
    EXPECT_EQ(next(UiNotifyModule::CloudRightsRemoved, from).result, UiNotifyResult::Succeeded);
    // Looks at the peer's own state, not just at the success the service reported.
    EXPECT_TRUE(peer.rights().value("/共享").toObject().value("members").toArray().isEmpty());

    from = ui->events.size();
    disk().search(root() + L"共享", L"计划", 0);
    e = next(UiNotifyModule::CloudSearch, from);
    ASSERT_EQ(e.result, UiNotifyResult::Succeeded);
    const auto* hits = static_cast<const CDataList*>(e.payload.get());
    ASSERT_TRUE(hits);
    // Two of the three files: /个人/b.txt matches the word but is not under /共享.
    ASSERT_EQ(hits->size(), 2u);
    const auto* folder = static_cast<const CCloudData*>(hits->items.front());
    const auto* file = static_cast<const CCloudData*>(hits->items.back());
    // The type is translated: 01 from the peer, a folder, becomes 1, while 02, a file, becomes 0.
    EXPECT_EQ(folder->type, 1);
    EXPECT_EQ(folder->path, L"/共享/计划");
    // Sent as a JSON number in floating point; a value of this size must arrive without losing a
    // digit.
    EXPECT_EQ(folder->createTime, 1700000000000);
    EXPECT_EQ(file->type, 0);
    // The text with the matched word set in em tags, so whoever displays it has markup to deal
    // with.
    EXPECT_EQ(file->extra, L"季度<em>计划</em>草稿");
    EXPECT_EQ(file->creatorId, L"u2");
}

// The REST scheme from the settings: https is verified like any other.
TEST_F(CloudDiskServiceTest, HttpsIsVerified)
{
    CloudPeer tlsPeer(true);
    ASSERT_TRUE(tlsPeer.start()) << tlsPeer.errorText().toStdString();
    CGlobalConfig& config = data().localEnvironment().globalConfig();
    const QString configPath = QString::fromStdWString(config.path());
    {
        // The inner block closes the file, and so writes it out, before load() reads it.
        QFile file(configPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"cloudDiskScheme":"https"})");
    }
    config.load(configPath.toStdWString());
    CLoginSettings settings = data().loginSettings();
    settings.cifsServer.httpPort = tlsPeer.port();
    data().setLoginSettings(settings);
    // Put in directly because no sign-in takes place here; the search below only needs a token to
    // send.
    data().setCloudDiskToken(kToken.toStdWString());

    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "the system's CAs only");
        // Set before the search of each round, as the second round must find the peer's CA where
        // the first had none.
        CHttpSettings::setCaFile(trusted ? tlsPeer.caFile() : QString());
        const size_t from = ui->events.size();
        // The digits in the path are not those of kToken, yet the search goes through: they only
        // have to have the right form, and the token sent is the one held in data().
        disk().search(L"\\\\127.0.0.1\\$TOKEN00\\", L"x", 0);
        const UiEvent e = next(UiNotifyModule::CloudSearch, from);
        EXPECT_EQ(e.result, trusted ? UiNotifyResult::Succeeded : UiNotifyResult::Failed);
        EXPECT_EQ(e.text2, trusted ? L"" : L"通讯错误!");
    }
    EXPECT_EQ(tlsPeer.requests("search").size(), 1) << "nothing reached a peer whose certificate failed";
}
