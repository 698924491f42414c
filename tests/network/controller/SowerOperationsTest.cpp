// The controller's own rules: start-up once, the refresh rules of the look-ups,
// single sign-on, read marks, file checks, uploads, attachment paths, the
// history worker and quick replies.

#include "network/controller/Sower.h"

#include "extras/UpdateVersion.h"
#include "model/App.h"
#include "model/CircleMessage.h"
#include "model/DataList.h"
#include "model/Department.h"
#include "model/Group.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "model/User.h"
#include "network/BusinessObserverManager.h"
#include "network/UiNotify.h"
#include "network/controller/AttachmentTransfers.h"
#include "network/controller/BusFacade.h"
#include "tests/network/controller/support/ControllerFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include "tests/support/WaitLimit.h"

namespace {

// Base of all cases here. writeConfigIni() and writeDeployment() must run before init, because the
// controller takes its settings from the options and files at that point. openAccount() and
// storeMessage() work on the data centre and are called once the core is up.
class SowerTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
    }

    // An account with its database, as a login leaves it.
    void openAccount(const std::wstring& userId = L"me")
    {
        // The environment opens the account first, because the database path in the next step is
        // read from its paths. An ASSERT in a void helper leaves only the helper, so the calling
        // case would go on after a failure here.
        CLocalEnvironment& environment = data().localEnvironment();
        ASSERT_TRUE(environment.openAccount(userId));
        data().openAccountDatabase(environment.paths().accountDbPath, L"", L"3.0.7.1");
        CUser me;
        me.id = userId;
        me.name = L"Me";
        data().setCurrentUser(me);
    }

    void writeConfigIni(const QString& project)
    {
        // WriteOnly truncates the file, so a case that calls this in a loop replaces the former
        // project instead of adding a second one.
        const QString path = root.filePath("config.ini");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[setting]\nhost=127.0.0.1\nport=1\nproject=" + project.toUtf8() + "\n");
        file.close();
        // The path only takes effect through the next init(options); a controller that is already
        // running does not see it.
        options.environment.configIniPath = path;
    }

    // deployment.ini in the data root, private to its owner; its path.
    QString writeDeployment(const QByteArray& text)
    {
        const QString path = root.filePath("deployment.ini");
        QFile file(path);
        // EXPECT instead of ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // The loader refuses a file that others can read, so the permissions are narrowed whatever
        // the umask of the test process gave it.
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        return path;
    }

    // Puts an acknowledged text message straight into the open account's database, with no server
    // involved. The text is built from the id, so "p1" is stored as "text p1", which the search
    // case relies on.
    void storeMessage(const std::wstring& conv, const std::wstring& id, qint64 time, int kind = SessionUser)
    {
        CMessage message;
        message.id = id;
        message.targetId = conv;
        message.sourceId = L"me";
        message.time = time;
        message.status = MessageAcked;
        message.belong = kind;
        message.isContinuity = 1;
        // Handed to the message as a raw pointer just below; the helper does not delete it.
        auto* text = new CMsgText;
        text->text = L"text " + id;
        message.setAttachment(text);
        ASSERT_TRUE(data().saveMessage(message));
    }

    // Ids of a list payload in list order. A null payload and one of another type also give an
    // empty vector, because the cast then yields null; an empty result alone does not tell these
    // apart from an empty list.
    static std::vector<std::wstring> idsOf(const CDataBase* payload)
    {
        std::vector<std::wstring> ids;
        const auto* list = dynamic_cast<const CDataList*>(payload);
        if (!list)
            return ids;
        // The list brings its own mutex; it is held for the whole walk so that the items cannot
        // change under the loop for anyone who respects it.
        std::lock_guard<std::mutex> lock(list->mutex);
        for (const CDataBase* item : list->items)
            ids.push_back(item->id);
        return ids;
    }
};

// Records what the controller asks of the attachment transfers.
class RecordingTransfers : public IAttachmentTransfers
{
public:
    // The second string is not recorded, and the rest is stored as id, path, type, target, which
    // is not the parameter order. Expected vectors must follow the stored order.
    void upload(const std::wstring& id, const std::wstring&, const std::wstring& target, int type,
        const std::wstring& path) override
    {
        uploads.push_back({id, path, std::to_wstring(type), target});
    }
    void downloadAttachment(const CMessage& message, const std::wstring& target, int mode) override
    {
        downloads.push_back({message.id, target, std::to_wstring(mode)});
    }
    void downloadCloudFile(const CCloudFile&) override {}
    int transferState(const std::wstring&) override { return 3; }
    void cancelTransfer(const std::wstring&) override {}
    void shutdown() override {}

    // One inner vector for each call, with numbers turned into text, so a case can compare a whole
    // call with a single expected vector.
    std::vector<std::vector<std::wstring>> uploads;
    std::vector<std::vector<std::wstring>> downloads;
};

// Checks that the static current() accessors return this controller's own buses and data centre,
// and that a second init() is refused without replacing anything.
TEST_F(SowerTest, InitBuildsTheCoreOnceAndEveryBusExistsBeforeTheServices)
{
    initCore();
    CBusinessObserverManager* bus = sower.businessBus();
    CBusFacade* facade = sower.facade();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(CBusinessObserverManager::current(), bus);
    EXPECT_EQ(CUIObserverManager::current(), sower.uiBus());
    EXPECT_EQ(dataCenter(), sower.dataCenter());
    // The pointers taken before this call are compared again afterwards: a refused init must leave
    // the facade and the bus in place, since others may already hold them.
    EXPECT_FALSE(sower.init(options));
    EXPECT_EQ(sower.facade(), facade);
    EXPECT_EQ(sower.businessBus(), bus);
    // An exact count, so adding or removing a business observer means changing this number too.
    EXPECT_EQ(bus->observerCount(), 20);
    EXPECT_NE(sower.localEnvironment(), nullptr);
}

// Look-ups answer at once from what is stored; the return value says whether something was found,
// not whether a request was sent. The lines written to the sender show the second part.
TEST_F(SowerTest, LookupsAskTheServerOnlyByTheRefreshRule)
{
    initCore();
    openAccount();
    CUser known;
    known.id = L"u-known";
    known.md5 = L"m-known";
    known.talk1 = 0;
    ASSERT_TRUE(data().saveUser(known));

    CUser out;
    // Nothing stored means false and a request even with refresh off. The digest goes out empty
    // because there is no stored copy to compare with.
    EXPECT_FALSE(sower.getUser(out, L"u-unknown", false));
    ASSERT_TRUE(sender.waitForLines(1));
    EXPECT_EQ(sender.lines().front().value("data").toObject(),
        (QJsonObject{{"userId", "u-unknown"}, {"md5", ""}}));

    // Clearing makes front() and waitForLines(1) refer to the calls that follow, not to the
    // request for the unknown user.
    sender.clear();
    EXPECT_TRUE(sower.getUser(out, L"u-known", false));
    EXPECT_EQ(out.md5, L"m-known");
    // With refresh on, the stored user is still returned at once, and the request carries the
    // stored digest "m-known".
    EXPECT_TRUE(sower.getUser(out, L"u-known", true));
    ASSERT_TRUE(sender.waitForLines(1));
    EXPECT_EQ(sender.lines().front().value("data").toObject(),
        (QJsonObject{{"userId", "u-known"}, {"md5", "m-known"}}));

    // Talk permission: the stored flag; an unknown user counts as allowed
    // and is asked for.
    sender.clear();
    // False comes from talk1 = 0 in the stored record; this call sends no request, so the single
    // getUser counted below belongs to "u-new".
    EXPECT_FALSE(sower.canTalkTo(L"u-known"));
    EXPECT_TRUE(sower.canTalkTo(L"u-new"));
    // An exact count needs everything sent so far to be written first. Waiting for one line would
    // already succeed while an unwanted second one was still on its way.
    ASSERT_TRUE(writtenSoFar());
    EXPECT_EQ(sender.ofType("getUser").size(), 1u);
    // A null user or group counts as allowed, like an unknown one; only a record at hand can say
    // no.
    EXPECT_TRUE(sower.userTalkFlag(nullptr));
    EXPECT_TRUE(sower.groupFlag(nullptr));
    EXPECT_FALSE(sower.userTalkFlag(&known));

    // A department with an empty id never asks, whatever refresh says.
    sender.clear();
    CDepartment department;
    // Its silence is proved further down: the sender must hold exactly one line, and that line is
    // the group list's.
    sower.getDepartment(department, L"", true);
    // Nothing stored: the group list is asked for with the stored digest.
    data().localEnvironment().userConfig().update([](CUserSettings& s) { s.groupsMd5 = L"g-md5"; });
    EntityList<CGroup> groups;
    // False and an empty list, since no groups are stored, yet the request is sent with refresh
    // off. Its digest comes from the user settings, not from a group record.
    EXPECT_FALSE(sower.getGroups(groups, false));
    EXPECT_TRUE(groups.empty());
    ASSERT_TRUE(writtenSoFar());
    ASSERT_EQ(sender.lines().size(), 1u);
    EXPECT_EQ(sender.lines().front().value("type").toString(), "listGroup");
    EXPECT_EQ(sender.lines().front().value("data").toObject(), (QJsonObject{{"md5", "g-md5"}}));

    // Presence without a record is offline.
    EXPECT_EQ(sower.getState(L"nobody"), PresenceOffline);
}

TEST_F(SowerTest, SingleSignOnFollowsTheProject)
{
    // One row for each refusal: the project and token given, whether a login starts, and the
    // reason expected in the event's second text.
    struct Case
    {
        QString project;
        QString token;
        bool started;
        std::wstring failure;
    };
    // Each row stops at a different check. Solvane fails on the empty token, Other has a token but
    // an unsupported project, and Tervan gets past both and fails because this case writes no
    // deployment file with a password.
    const Case cases[] = {
        {"Solvane", "", false, L"登录ID为空"},
        {"Other", "tok", false, L"当前项目不支持单点登录"},
        {"Tervan", "tok", false, L"未配置单点登录密码，请联系管理员"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project.toStdString());
        writeConfigIni(c.project);
        // A fresh controller for each row, because init() works once per controller and the
        // project is read from the file just rewritten.
        CSower controller;
        ASSERT_TRUE(controller.init(options));
        UiRecorder recorder;
        EXPECT_EQ(controller.ssoLogin("bob", c.token), c.started);
        // A refusal is reported twice: by the return value and by a Login event, with the general
        // title in text and the precise reason in text2.
        ASSERT_TRUE(recorder.waitFor(UiNotifyModule::Login, UiNotifyResult::Failed));
        EXPECT_EQ(recorder.events.front().text, L"登录失败");
        EXPECT_EQ(recorder.events.front().text2, c.failure);
        // No login was started: no name was remembered.
        EXPECT_TRUE(controller.localEnvironment()->globalConfig().users().empty());
        controller.shutdown();
    }
}

// Follows the sign-on password from the file to the settings, then starts a login with it and
// checks that it does not end up in the log.
TEST_F(SowerTest, TervanSignOnTakesItsPasswordFromThePrivateDeploymentFile)
{
    writeConfigIni("Tervan");
    const QString deployment = writeDeployment("[sso]\npassword=c2TnbnR8CERfok8tPEUnq85yAB9kZHMrITC7Mwb9\n"
                                               "[oidc]\nproviderHost=idp.example.cn:8443\nredirectHost=sso.example.cn\n"
                                               "cllfqnVdtgds=Y7nMvDy0lKdR3mOwNcR7kIrI4hAbExJ7mMoWgB8h\n");
    QFile file(deployment);

    // Readable by others: refused.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    {
        // Loaded directly, without a controller, to show that refusal leaves the settings empty
        // and not half filled.
        CDeploymentSettings settings;
        EXPECT_FALSE(settings.load(deployment));
        EXPECT_TRUE(settings.ssoPassword().isEmpty());
    }
    // Must come before initCore(), which reads the same file and would otherwise find no password.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    initCore();
    EXPECT_EQ(sower.deploymentSettings().ssoPassword(), "c2TnbnR8CERfok8tPEUnq85yAB9kZHMrITC7Mwb9");
    const CDeploymentOpenId openId = sower.deploymentSettings().openId();
    EXPECT_EQ(openId.providerHost, "idp.example.cn:8443");
    EXPECT_EQ(openId.redirectHost, "sso.example.cn");
    EXPECT_EQ(openId.clientSecret, "Q7gUjIc1nHwT5cLxCoW1kTyT9oLgApD4hFeNlU8g");
    // Neither this key nor the next one is in the file; a missing key gives 0 and false.
    EXPECT_EQ(openId.remoteDebugPort, 0);
    EXPECT_FALSE(openId.tokenInQuery);
    sower.setServer(L"127.0.0.1", 1);
    // True only means that the login was started. Identity and login name are already set when the
    // call returns, while the outcome arrives later as an event.
    EXPECT_TRUE(sower.ssoLogin("bob", "oa-identity"));
    EXPECT_EQ(data().ssoIdentity(), "oa-identity");
    EXPECT_EQ(data().loginName(), L"bob");
    // The login is expected to fail at the loopback address set above. Waiting for that also
    // ensures the attempt is over before the log is searched, so lines written on the way are
    // included.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Failed, 30000));
    EXPECT_FALSE(logText().contains("c2TnbnR8CERfok8tPEUnq85yAB9kZHMrITC7Mwb9"));
}

// Settings from deployment.ini must reach both the support switches and the update service, while
// values it does not name keep coming from config.ini.
TEST_F(SowerTest, DeploymentFileSwitchesTheCloudDiskLocationAndPinsTheUpdateSigner)
{
    writeConfigIni("Solvane");
    // The files are UTF-8: a path with spaces and Chinese (a home folder
    // named so) arrives whole.
    writeDeployment("[support]\nwindowsShare=1\n[update]\nsignerSerial=7D:03:DE\n"
                    "signerSha256=ab12cd\ncaFile=/srv/签名 证书/signer.pem\n");
    initCore();
    EXPECT_TRUE(sower.localEnvironment()->supportConfig().windowsShare);
    const CUpdateSettings update = sower.facade()->updateVersion->settings();
    // Normalising drops the colons and lowers the case, so "7D:03:DE" and "7d03de" count as the
    // same serial.
    EXPECT_EQ(update.normalisedSerial(), "7d03de");
    EXPECT_EQ(update.normalisedSha256(), "ab12cd");
    EXPECT_EQ(update.caFile, QStringLiteral("/srv/签名 证书/signer.pem"));
    // The device type the check asks for stays the built-in one.
    EXPECT_EQ(update.deviceType, CUpdateSettings::load(options.environment.configIniPath).deviceType);

    // Appended, so the [setting] section stays. The path check is repeated for config.ini, because
    // load() reads that file by itself, without the deployment file.
    QFile builtIn(options.environment.configIniPath);
    ASSERT_TRUE(builtIn.open(QIODevice::Append));
    builtIn.write("[update]\ncaFile=/etc/签名 证书/ca.pem\n");
    builtIn.close();
    EXPECT_EQ(CUpdateSettings::load(options.environment.configIniPath).caFile, QStringLiteral("/etc/签名 证书/ca.pem"));
}

// Counterpart of the case above with the same project: the share switch stays off and both signer
// values stay empty, so no pin appears unless a file sets one.
TEST_F(SowerTest, WithoutADeploymentFileTheBuiltInSwitchesAndPinsHold)
{
    writeConfigIni("Solvane");
    initCore();
    EXPECT_FALSE(sower.localEnvironment()->supportConfig().windowsShare);
    const CUpdateSettings update = sower.facade()->updateVersion->settings();
    EXPECT_TRUE(update.signerSerial.isEmpty());
    EXPECT_TRUE(update.signerSha256.isEmpty());
}

TEST_F(SowerTest, SetUnreadMarksOnlyListedConversations)
{
    initCore();
    openAccount();
    CSession user;
    user.id = L"peer";
    user.belong = SessionUser;
    user.unread = 5;
    // Put into the list directly, so no request or event from opening a conversation mixes with
    // those of setUnread().
    data().recentSessions().addSession(user);
    CSession reminder;
    reminder.id = L"app-1";
    reminder.belong = SessionAppRemind;
    reminder.unread = 2;
    data().recentSessions().addSession(reminder);

    // An unlisted id gives false and sends nothing. The empty sender is only meaningful after
    // writtenSoFar(), as a line might otherwise still be under way.
    EXPECT_FALSE(sower.setUnread(L"absent", 0));
    ASSERT_TRUE(writtenSoFar());
    EXPECT_TRUE(sender.lines().empty());

    EXPECT_TRUE(sower.setUnread(L"peer", 0));
    ASSERT_TRUE(sender.waitForLines(1));
    EXPECT_EQ(sender.lines().front().value("type").toString(), "read");
    // The type text is derived from the conversation's kind: SessionUser gives "user" here, and
    // SessionAppRemind gives "appremind" below.
    EXPECT_EQ(sender.lines().front().value("data").toObject(), (QJsonObject{{"id", "peer"}, {"type", "user"}}));
    // The event carries the changed row. The predicate tests the module before the static_cast,
    // which relies on a SessionsChanged payload being a CSession.
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) {
        return e.module == UiNotifyModule::SessionsChanged && e.text == L"peer" && e.payload
            && static_cast<const CSession*>(e.payload.get())->unread == 0;
    }));

    // An application reminder also resets the application's count.
    CApp app;
    app.id = L"app-1";
    app.unreadCount = 7;
    data().appCache().add(&app);
    EXPECT_TRUE(sower.setUnread(L"app-1", 0));
    // The sender was not cleared, so the earlier "read" for "peer" is line one and this one is
    // line two, hence back().
    ASSERT_TRUE(sender.waitForLines(2));
    EXPECT_EQ(sender.lines().back().value("data").toObject(), (QJsonObject{{"id", "app-1"}, {"type", "appremind"}}));
    CApp cached;
    // Looks the application up in the cache again, so the check is on the cached count and not on
    // the local object, which was set to 7.
    ASSERT_TRUE(data().appCache().getData(L"app-1", &cached));
    EXPECT_EQ(cached.unreadCount, 0);
    EXPECT_TRUE(ui->waitFor(UiNotifyModule::AppChanged, UiNotifyResult::Succeeded));
    // The list started with 5 and 2 unread; both were set to 0, so nothing is left in the total.
    EXPECT_EQ(sower.unreadTotal(), 0);
}

// A conversation deleted with unread messages takes them along, the
// windows that show the count are told, and the server is told it was read
// (as opening it tells it), so that neither the next login nor another
// device brings the count back. One with nothing unread tells the server
// nothing.
TEST_F(SowerTest, RemovingAConversationTellsTheWindowsItsUnreadAreGone)
{
    initCore();
    openAccount();
    CSession user;
    user.id = L"peer";
    user.belong = SessionUser;
    user.unread = 2;
    data().recentSessions().addSession(user);
    ASSERT_EQ(sower.unreadTotal(), 2);

    // Marks where the events of this case start; the waits below search from here on.
    const size_t from = ui->events.size();
    sower.removeSession(L"peer");
    EXPECT_EQ(sower.unreadTotal(), 0);
    // A SessionsChanged without a payload means the row is gone; with a payload it would be a
    // changed row to show.
    EXPECT_TRUE(ui->waitFor(
        [](const UiEvent& e) { return e.module == UiNotifyModule::SessionsChanged && e.text == L"peer" && !e.payload; },
        10000, from));
    // Nothing to remove: nothing to tell (told in order: once the next
    // removal is told, nothing came of these).
    sower.removeSession(L"peer");
    sower.removeSession(L"absent");
    CSession other;
    other.id = L"other";
    other.belong = SessionUser;
    data().recentSessions().addSession(other);
    sower.removeSession(L"other");
    // "other" had nothing unread, but the windows are still told that it went. Only the message to
    // the server depends on the unread count.
    ASSERT_TRUE(
        ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::SessionsChanged && e.text == L"other"; },
            10000, from));
    // One event for "peer" and one for "other". A third would mean that the repeated or the absent
    // removal had been announced.
    EXPECT_EQ(ui->of(UiNotifyModule::SessionsChanged).size(), 2u);

    // One "read" went out, for the conversation that had unread messages;
    // the group's goes with its kind.
    CSession group;
    group.id = L"g1";
    group.belong = SessionGroup;
    group.unread = 1;
    data().recentSessions().addSession(group);
    sower.removeSession(L"g1");
    ASSERT_TRUE(writtenSoFar());
    std::vector<QJsonObject> marks;
    // Only "read" lines are collected, so other requests cannot disturb the comparison. Their
    // order must match the order of removal, and "other" must not appear.
    for (const QJsonObject& line : sender.lines()) {
        if (line.value("type").toString() == "read")
            marks.push_back(line.value("data").toObject());
    }
    EXPECT_EQ(marks,
        (std::vector<QJsonObject>{
            QJsonObject{{"id", "peer"}, {"type", "user"}}, QJsonObject{{"id", "g1"}, {"type", "group"}}}));
    // Marked read on the server only: no row comes back to the windows.
    ASSERT_TRUE(ui->waitFor(
        [](const UiEvent& e) { return e.module == UiNotifyModule::SessionsChanged && e.text == L"g1"; }, 10000, from));
    EXPECT_EQ(ui->of(UiNotifyModule::SessionsChanged).size(), 3u);
    // Sending the read mark must not go through a path that posts the row again, since a window
    // would then show the removed conversation once more.
    for (const UiEvent& event : ui->of(UiNotifyModule::SessionsChanged))
        EXPECT_FALSE(event.payload) << QString::fromStdWString(event.text).toStdString();
}

TEST_F(SowerTest, FileChecksUploadIdsAndAttachmentPaths)
{
    initCore();
    openAccount();
    QFile empty(root.filePath("empty.txt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile good(root.filePath("report.pdf"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("pdf");
    good.close();
    // A bare name without a directory gets the "name is empty" text, although a file of that name
    // exists in the test root. An empty result, as in the last check, means the file may be sent.
    EXPECT_EQ(sower.checkSendFile(L"report.pdf"), L"文件发送失败，获取文件名称为空！");
    EXPECT_EQ(sower.checkSendFile(root.filePath("empty.txt").toStdWString()), L"发送文件失败，不能为空文件！");
    // A missing file gets the same text as an empty one.
    EXPECT_EQ(sower.checkSendFile(root.filePath("missing.txt").toStdWString()), L"发送文件失败，不能为空文件！");
    EXPECT_EQ(sower.checkSendFile(root.filePath("report.pdf").toStdWString()), L"");

    auto transfers = std::make_unique<RecordingTransfers>();
    // Kept because the facade takes over ownership in the next step; the pointer is valid only
    // while the facade holds these transfers.
    RecordingTransfers* recorded = transfers.get();
    sower.facade()->setAttachmentTransfers(std::move(transfers));

    // With an empty id the controller makes one, lower-case hex in the 8-4-4-4-12 form without
    // braces, and returns it so the caller can follow the upload. An id passed in is kept, as
    // "t-1" shows.
    const std::wstring id = sower.uploadFile(L"", L"/tmp/a.png", UploadKind::GroupShare, L"g1");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(QString::fromStdWString(id))
                    .hasMatch());
    EXPECT_EQ(sower.uploadFile(L"t-1", L"/tmp/b.png", UploadKind::Offline, L"u1"), L"t-1");
    ASSERT_EQ(recorded->uploads.size(), 2u);
    // The generated id must be the one passed to the transfers, or the caller would be following
    // another upload. GroupShare arrives as the number 1.
    EXPECT_EQ(recorded->uploads[0], (std::vector<std::wstring>{id, L"/tmp/a.png", L"1", L"g1"}));

    // A stored image whose file is gone: no path, and exactly one download.
    CMessage image;
    image.id = L"m-img";
    image.targetId = L"peer";
    image.sourceId = L"me";
    image.time = 1000;
    image.belong = SessionUser;
    auto* picture = new CMsgImg;
    picture->attachId = L"file-1";
    picture->attachExt = L"png";
    image.setAttachment(picture);
    ASSERT_TRUE(data().saveMessage(image));
    // The empty path tells the caller that there is nothing to show yet; the same call has already
    // asked for the download, with an empty target and mode 0.
    EXPECT_EQ(sower.attachmentPath(L"peer", L"m-img", SessionUser), L"");
    ASSERT_EQ(recorded->downloads.size(), 1u);
    EXPECT_EQ(recorded->downloads[0], (std::vector<std::wstring>{L"m-img", L"", L"0"}));
    // Without a stored message there is nothing to download, so the count below stays at 1.
    EXPECT_EQ(sower.attachmentPath(L"peer", L"absent", SessionUser), L"");
    EXPECT_EQ(recorded->downloads.size(), 1u);
}

TEST_F(SowerTest, LocationPageEncodesEveryValue)
{
    initCore();
    CServerInfo server;
    server.ip = L"10.1.2.3";
    server.httpsPort = 8443;
    // The same server is given for both arguments, so the result does not depend on which of the
    // two the address is built from.
    data().setServers(server, server);
    CMessage message;
    message.id = L"m1";
    message.sourceId = L"me";
    message.targetId = L"peer";
    // Chosen for characters with a meaning in a URL: a plain & would start a new parameter and a
    // plain # would cut off the rest as a fragment. They become %26 and %23, and the space becomes
    // %20.
    message.targetName = L"A&B #1";
    message.time = 1704135845000; // 2024-01-02 03:04:05 in Shanghai
    auto* position = new CMsgPosition;
    position->lo = L"116.3";
    position->la = L"39.9";
    message.setAttachment(position);
    EXPECT_EQ(sower.locationUrl(message), L"https://10.1.2.3:8443/client/location.html?name=A%26B%20%231"
                                          L"&time=2024-01-02%2003%3A04%3A05&lo=116.3&la=39.9");
}

TEST_F(SowerTest, OpenSessionOfASystemConversationKeepsOnlyIdAndKind)
{
    initCore();
    openAccount();
    CSession out;
    // Nothing is stored under this id, so the entry is built from the arguments alone and the name
    // stays empty. It is then added to the list, where getSession() finds it.
    sower.openSession(L"sys-1", SessionSystem, &out);
    EXPECT_EQ(out.id, L"sys-1");
    EXPECT_EQ(out.belong, SessionSystem);
    EXPECT_TRUE(out.name.empty());
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::SessionAdded).front().text, L"sys-1");
    EXPECT_EQ(ui->of(UiNotifyModule::SessionAdded).front().text2, L"open");
    CSession listed;
    EXPECT_TRUE(sower.getSession(L"sys-1", listed));
    ASSERT_TRUE(writtenSoFar());
    EXPECT_TRUE(sender.lines().empty()); // nothing to read for a system conversation
}

// Covers the queue, the paging and the search together. Requests are queued without waiting in
// between, so the order of the pages shows the order in which they were served.
TEST_F(SowerTest, HistoryRequestsAreServedInOrderAndHonourTheirAnchor)
{
    initCore();
    openAccount();
    // Ids and times rise together, from a1 at 1001 to a60 at 1060, so the expected ids can be
    // worked out from the page size.
    for (int i = 1; i <= 60; ++i)
        storeMessage(L"app-1", L"a" + std::to_wstring(i), 1000 + i, SessionAppRemind);
    for (int i = 1; i <= 12; ++i)
        storeMessage(L"peer", L"p" + std::to_wstring(i), 5000 + i);

    // Kind 3: the 50 newest, then the ones older than the anchor; each page
    // stands in ascending time order.
    ASSERT_TRUE(sower.queueHistoryRequest(L"app-1", L"", SessionAppRemind));
    ASSERT_TRUE(sower.queueHistoryRequest(L"app-1", L"a11", SessionAppRemind));
    // Kind 0 goes to the message service with the anchor.
    ASSERT_TRUE(sower.queueHistoryRequest(L"peer", L"p12", SessionUser));
    // The wait ends at three pages or at the time limit; the exact count is checked afterwards on
    // a copy of the events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::HistoryPage).size() >= 3; }, velta_test::waitLimitMs(10000)));

    const std::vector<UiEvent> pages = ui->of(UiNotifyModule::HistoryPage);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].text, L"app-1");
    const std::vector<std::wstring> newest = idsOf(pages[0].payload.get());
    // Of 60 messages the newest 50 are a11 to a60. With a11 as the anchor of the second request,
    // the 10 older ones remain, a1 to a10.
    ASSERT_EQ(newest.size(), 50u);
    EXPECT_EQ(newest.front(), L"a11");
    EXPECT_EQ(newest.back(), L"a60");
    const std::vector<std::wstring> older = idsOf(pages[1].payload.get());
    ASSERT_EQ(older.size(), 10u);
    EXPECT_EQ(older.front(), L"a1");
    EXPECT_EQ(older.back(), L"a10");
    EXPECT_EQ(pages[2].text, L"peer");
    EXPECT_EQ(pages[2].result, UiNotifyResult::Succeeded);
    const std::vector<std::wstring> peerPage = idsOf(pages[2].payload.get());
    ASSERT_FALSE(peerPage.empty());
    // The anchor is the message the window already has, so it must not come back in the page.
    for (const std::wstring& id : peerPage)
        EXPECT_NE(id, L"p12");
    // One worker served them all and ended with the queue.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sower.runningCount() == 0; }, velta_test::waitLimitMs(5000)));

    // A conversation without stored messages of kind 3 gets an empty page.
    ASSERT_TRUE(sower.queueHistoryRequest(L"app-empty", L"", SessionAppRemind));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::HistoryPage).size() >= 4; }, velta_test::waitLimitMs(10000)));
    EXPECT_TRUE(idsOf(ui->of(UiNotifyModule::HistoryPage)[3].payload.get()).empty());

    // Searches run on the same worker and answer on the UI bus with the
    // keyword as second text; no hit is an empty success.
    ASSERT_TRUE(sower.searchMessages(L"peer", SessionUser, L"text p1", 20));
    ASSERT_TRUE(sower.searchMessages(L"peer", SessionUser, L"absent", 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::MessageSearch).size() >= 2; }, velta_test::waitLimitMs(10000)));
    const std::vector<UiEvent> searches = ui->of(UiNotifyModule::MessageSearch);
    EXPECT_EQ(searches[0].text, L"peer");
    EXPECT_EQ(searches[0].text2, L"text p1");
    EXPECT_EQ(searches[0].result, UiNotifyResult::Succeeded);
    std::vector<std::wstring> hits = idsOf(searches[0].payload.get());
    // Sorted as text before comparing, so the case does not depend on the order in which hits are
    // returned.
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::wstring>{L"p1", L"p10", L"p11", L"p12"}));
    EXPECT_EQ(searches[1].result, UiNotifyResult::Succeeded);
    EXPECT_TRUE(idsOf(searches[1].payload.get()).empty());
}

TEST_F(SowerTest, QuickRepliesTravelJoinedAndAPhraseWithTheSeparatorIsRefused)
{
    initCore();
    // An empty list is still sent, as an empty string, so the request goes out even when no phrase
    // is left.
    sower.setQuickReply(QStringList());
    ASSERT_TRUE(sender.waitForLines(1));
    EXPECT_EQ(sender.lines().front().value("data").toObject(), (QJsonObject{{"values", ""}}));

    sender.clear();
    sower.setQuickReply({"好的", "稍等"});
    ASSERT_TRUE(sender.waitForLines(1));
    EXPECT_EQ(sender.lines().front().value("data").toObject(), (QJsonObject{{"values", "好的|稍等"}}));

    sender.clear();
    // Joined with the separator, this one phrase would look the same as the two phrases "a" and
    // "b". It is refused before sending: a Failed event and no line.
    sower.setQuickReply({"a|b"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::QuickReplies, UiNotifyResult::Failed));
    EXPECT_TRUE(sender.lines().empty());
}

TEST_F(SowerTest, CircleCountersAreClearedAndPosted)
{
    initCore();
    CCircleMessage counters;
    // Three different non-zero values, so a counter that is missed in the clearing leaves a sum
    // other than 0 below.
    counters.update = 1;
    counters.news = 3;
    counters.message = 4;
    data().setCircleMessage(counters);
    sower.clearCircleUnread();
    const CCircleMessage cleared = data().circleMessage();
    EXPECT_EQ(cleared.update + cleared.news + cleared.message, 0);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::CircleCounters, UiNotifyResult::Succeeded));
    // The cast gives null for a missing payload as well as for another type, so the assertion must
    // come before the counter is read.
    const auto* posted = dynamic_cast<const CCircleMessage*>(ui->of(UiNotifyModule::CircleCounters).front().payload.get());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->news, 0);
}

} // namespace
