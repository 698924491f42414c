// Avatars through the whole core: the download decisions of the worker
// against the HTTPS file peer (verification on), "modHead", application
// icons, and the composed group pictures checked by pixel probes. The
// composed pictures are also written as PNG files (group_heads/ in the
// test's working folder) to be looked at.

#include "tests/services/support/ServiceFixture.h"

#include "foundation/LocalEnvironment.h"
#include "model/App.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Photo.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/controller/BusLogin.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "network/controller/api/WindowTypes.h"
#include "services/BusGroup.h"
#include "services/BusPhoto.h"
#include "services/BusStructure.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <thread>

#include <stdio.h>
#include "tests/support/WaitLimit.h"

namespace {

const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 60);
const QColor kBlue(30, 60, 220);
const QColor kYellow(240, 220, 20);
const QColor kMagenta(200, 40, 200); // the default user picture
const QColor kGround(0xdc, 0xdf, 0xdd);

QImage solid(const QColor& color, int side = 40)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray jpeg(const QColor& color)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(color, 64).save(&buffer, "JPG", 95);
    return bytes;
}

// Colours within a tolerance (JPEG).
bool near(QRgb pixel, const QColor& want, int tolerance)
{
    return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance
        && std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

void keepForLooking(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral("group_heads"));
    image.scaled(image.width() * 3, image.height() * 3).save(QStringLiteral("group_heads/") + name + ".png");
}

struct Probe
{
    int x;
    int y;
    QColor color;
};

void expectProbes(const QImage& image, const std::vector<Probe>& probes, int tolerance, const char* what)
{
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(image.pixel(p.x, p.y), p.color, tolerance))
            << what << " at (" << p.x << "," << p.y << "): " << std::hex << image.pixel(p.x, p.y);
    }
}

class ComposeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::vector<std::pair<QString, QColor>> tiles = {
            {"red", kRed}, {"green", kGreen}, {"blue", kBlue}, {"yellow", kYellow}, {"magenta", kMagenta}};
        for (const auto& tile : tiles)
            ASSERT_TRUE(solid(tile.second).save(dir.filePath(tile.first + ".png")));
        ASSERT_TRUE(solid(QColor(10, 120, 120), 90).save(dir.filePath("group.png")));
    }
    QString path(const QString& name) const { return dir.filePath(name + ".png"); }
    QImage compose(const QStringList& names) const
    {
        QStringList paths;
        for (const QString& name : names)
            paths << path(name);
        return CBusPhoto::composeGroupImage(paths, 105, path("group"));
    }
    QTemporaryDir dir;
};

TEST_F(ComposeTest, TilesSitWhereTheirCountPutsThem)
{
    const QImage two = compose({"red", "green"});
    keepForLooking(two, "two");
    ASSERT_EQ(two.size(), QSize(105, 105));
    expectProbes(two,
        {{0, 26, kRed}, {51, 77, kRed}, {53, 26, kGreen}, {104, 77, kGreen}, {52, 50, kGround}, {50, 25, kGround},
            {50, 78, kGround}, {10, 10, kGround}},
        0, "two");

    const QImage three = compose({"red", "green", "blue"});
    keepForLooking(three, "three");
    expectProbes(three,
        {{26, 0, kRed}, {77, 51, kRed}, {25, 10, kGround}, {78, 10, kGround}, {0, 53, kGreen}, {51, 104, kGreen},
            {53, 53, kBlue}, {104, 104, kBlue}, {52, 80, kGround}, {30, 52, kGround}},
        0, "three");

    const QImage four = compose({"red", "green", "blue", "yellow"});
    keepForLooking(four, "four");
    expectProbes(four,
        {{0, 0, kRed}, {51, 51, kRed}, {53, 0, kGreen}, {104, 51, kGreen}, {0, 53, kBlue}, {51, 104, kBlue},
            {53, 53, kYellow}, {104, 104, kYellow}, {52, 20, kGround}, {20, 52, kGround}, {52, 52, kGround},
            {52, 104, kGround}, {104, 52, kGround}},
        0, "four");

    // Nine members: the first four, in order.
    const QImage nine = compose({"red", "green", "blue", "yellow", "magenta", "magenta", "red", "red", "red"});
    keepForLooking(nine, "nine");
    EXPECT_EQ(nine, four);

    // A picture that does not decode leaves its tile as ground.
    const QImage broken = CBusPhoto::composeGroupImage(
        {path("red"), dir.filePath("missing.png"), path("blue")}, 105, path("group"));
    expectProbes(broken, {{20, 80, kGround}, {52, 20, kRed}, {80, 80, kBlue}}, 0, "broken");

    // Fewer than two: the default group picture itself.
    QImage fallback;
    ASSERT_TRUE(fallback.load(path("group")));
    EXPECT_EQ(compose({"red"}).convertToFormat(QImage::Format_RGB32), fallback.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(compose({}).size(), QSize(90, 90));
}

class PhotoTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        ASSERT_TRUE(solid(kMagenta).save(root.filePath("user_blue.png")));
        ASSERT_TRUE(solid(QColor(10, 120, 120), 90).save(root.filePath("group_blue.png")));
        ASSERT_TRUE(solid(QColor(90, 90, 90), 90).save(root.filePath("group_system.png")));
        ASSERT_TRUE(solid(QColor(250, 140, 0)).save(root.filePath("app.png")));
        sower.setPhotoSettings(defaultPath("user_blue"), defaultPath("group_blue"), defaultPath("group_system"),
            defaultPath("app"));
    }
    std::wstring defaultPath(const QString& name) { return root.filePath(name + ".png").toStdWString(); }
    std::wstring photoDir() { return CBusPhoto::accountPhotoDir(); }
    QString photoFile(const QString& name) { return QString::fromStdWString(photoDir()) + name; }

    void storeUser(const std::wstring& id, const std::wstring& headImg, const std::wstring& headImg2)
    {
        CUser user;
        user.id = id;
        user.name = L"User " + id;
        user.headImg = headImg;
        ASSERT_TRUE(data().saveUser(user));
        ASSERT_TRUE(data().updateUserHeadImg2(id, headImg2));
    }
    void putLocal(const QString& id, const QColor& color)
    {
        ASSERT_TRUE(solid(color).save(photoFile(id + ".jpg"), "JPG"));
    }
    void storeGroup(const std::wstring& id, const std::vector<std::wstring>& heads, bool system = false)
    {
        CGroup group;
        group.id = id;
        group.name = L"Group " + id;
        group.system = system ? 1 : 0;
        for (const std::wstring& head : heads) {
            auto* member = new CGroupMember();
            member->id = head;
            group.heads.push_back(member);
        }
        ASSERT_TRUE(data().saveGroup(group, 0));
    }
    CPhoto request(const std::wstring& id, AvatarKind kind)
    {
        CPhoto photo;
        sower.requestPhoto(id, kind, photo);
        return photo;
    }
    std::vector<UiEvent> headImages(const std::wstring& id)
    {
        std::vector<UiEvent> found;
        for (const UiEvent& e : ui->of(UiNotifyModule::HeadImage)) {
            if (e.text == id)
                found.push_back(e);
        }
        return found;
    }
    // Every task queued so far has run once the worker composed a picture
    // for this marker group (tasks run in order).
    void drainWorker()
    {
        static int n = 0;
        const std::wstring marker = L"gmark" + std::to_wstring(++n);
        storeGroup(marker, {L"nobody1", L"nobody2"});
        request(marker, AvatarKind::Group);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(marker).empty(); }, velta_test::waitLimitMs(20000)));
    }
    QStringList headRequests()
    {
        QStringList ids;
        for (const QJsonObject& r : filePeer.requestsTo("base/head.do"))
            ids << r.value("query").toObject().value("userId").toString();
        return ids;
    }
    std::wstring headImg2(const std::wstring& id)
    {
        CUser user;
        data().getUser(id, user);
        return user.headImg2;
    }
};

TEST_F(PhotoTest, TheWorkerDownloadsOnlyWhatIsMissingOrOutdated)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_FALSE(photoDir().empty());
    // Served pictures: green for every user the server knows.
    for (const char* id : {"ua", "ub", "uc", "ud", "uf"})
        ASSERT_TRUE(filePeer.putFile(id, jpeg(kGreen)));

    struct Case
    {
        std::wstring id;
        bool stored;
        bool filePresent;
        std::wstring headImg;
        std::wstring headImg2;
        bool download;
    };
    const std::vector<Case> cases = {
        {L"ua", true, false, L"", L"", true},     // missing file
        {L"ub", true, true, L"v1", L"v1", false}, // up to date
        {L"uc", true, true, L"", L"", false},     // no version known, file present
        {L"ud", true, true, L"v2", L"v1", true},  // newer version announced
        {L"uf", true, false, L"v3", L"v3", true}, // file lost
        {L"ug", false, false, L"", L"", false},   // unknown user: asked for
        {L"uh", true, false, L"v1", L"", true},   // the server has none: 404
    };
    for (const Case& c : cases) {
        if (c.stored)
            storeUser(c.id, c.headImg, c.headImg2);
        if (c.filePresent)
            putLocal(QString::fromStdWString(c.id), kRed);
    }
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "getUser"}, {"reply", QJsonValue()}}));
    for (const Case& c : cases) {
        const CPhoto now = request(c.id, AvatarKind::User);
        // The answer is at once: the file at hand, or the default picture.
        EXPECT_EQ(now.path, c.filePresent ? photoFile(QString::fromStdWString(c.id) + ".jpg").toStdWString()
                                          : defaultPath("user_blue"));
        EXPECT_FALSE(qvariant_cast<QImage>(now.image).isNull());
    }
    drainWorker();

    QStringList wanted;
    for (const Case& c : cases) {
        if (c.download)
            wanted << QString::fromStdWString(c.id);
    }
    EXPECT_EQ(headRequests(), wanted);
    ASSERT_TRUE(waitSent("getUser", 1));
    EXPECT_EQ(sent("getUser")[0].value("data").toObject(), (QJsonObject{{"userId", "ug"}, {"md5", ""}}));

    for (const std::wstring id : {L"ua", L"ud", L"uf"}) {
        ASSERT_EQ(headImages(id).size(), 1u) << QString::fromStdWString(id).toStdString();
        const auto photo = std::dynamic_pointer_cast<CPhoto>(headImages(id).back().payload);
        EXPECT_EQ(photo->path, photoFile(QString::fromStdWString(id) + ".jpg").toStdWString());
        EXPECT_TRUE(near(qvariant_cast<QImage>(photo->image).pixel(5, 5), kGreen, 24));
    }
    EXPECT_EQ(headImg2(L"ud"), L"v2");
    EXPECT_EQ(headImg2(L"uf"), L"v3");
    // Not found: nothing posted, the version stays, the default is shown.
    EXPECT_TRUE(headImages(L"uh").empty());
    EXPECT_EQ(headImg2(L"uh"), L"");
    EXPECT_FALSE(QFile::exists(photoFile("uh.jpg")));

    // The request carries the ticket and device, the id and s=0; the log
    // names the address with those values blanked.
    const QJsonObject query = filePeer.requestsTo("base/head.do")[0].value("query").toObject();
    EXPECT_EQ(query.value("ticket").toString(), kTicket);
    EXPECT_EQ(query.value("s").toString(), "0");
    EXPECT_FALSE(query.value("mac").toString().isEmpty());
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("下载个人头像"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("头像地址")));
    EXPECT_TRUE(log.contains(QStringLiteral("mac=&userId=ua&s=0")));
    EXPECT_FALSE(log.contains(kTicket));
    for (const QString& line : log.split('\n')) {
        if (!line.contains(QStringLiteral("head.do")))
            continue;
        EXPECT_FALSE(line.contains(query.value("mac").toString())) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(QUrl::toPercentEncoding(query.value("mac").toString()))));
    }
}

// Every message row asks for its sender's avatar: asks for an id already
// queued or under way are merged, and a user's details are not asked for
// again while a "getUser" for them is unanswered.
TEST_F(PhotoTest, RepeatedRequestsAreMergedWhileQueuedUnderWayOrAskedFor)
{
    ASSERT_TRUE(loginAndSettle());
    // The server has no picture for ub and uc (404), so every look at them
    // downloads; ub's download is held until the test lets it go.
    storeUser(L"ub", L"v1", L"");
    storeUser(L"uc", L"v1", L"");
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"downloads", QJsonObject{{"ub", QJsonObject{{"gate", "ub"}}}}}}));
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "getUser"}, {"reply", QJsonValue()}}));

    request(L"ub", AvatarKind::User);
    ASSERT_TRUE(QTest::qWaitFor([&] { return headRequests().size() == 1; }, velta_test::waitLimitMs(20000)));
    for (int i = 0; i < 10; ++i) {
        request(L"ub", AvatarKind::User); // under way
        request(L"uc", AvatarKind::User); // queued
        request(L"ux", AvatarKind::User); // not stored: its details are asked for
    }
    // New details while ub is under way: that look read the old ones and
    // runs once more.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "modHead"}, {"action", "request"}, {"id", "mh3"},
        {"data", QJsonObject{{"userId", "ub"}, {"headImg", "v2"}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        CUser user;
        return data().getUser(L"ub", user) && user.headImg == L"v2";
    }, velta_test::waitLimitMs(20000)));
    ASSERT_TRUE(filePeer.openGate("ub"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return headRequests().count("ub") == 2; }, velta_test::waitLimitMs(20000)));
    drainWorker();
    QStringList heads = headRequests();
    heads.sort();
    EXPECT_EQ(heads, (QStringList{"ub", "ub", "uc"}));
    ASSERT_TRUE(waitSent("getUser", 1));

    // Asked for again while the details are unanswered: no second "getUser".
    for (int i = 0; i < 5; ++i) {
        request(L"ux", AvatarKind::User);
        drainWorker();
    }
    ASSERT_EQ(sent("getUser").size(), 1);
    const QJsonObject asked = sent("getUser")[0];
    EXPECT_EQ(asked.value("data").toObject().value("userId").toString(), "ux");

    // The answer stores the user and brings the avatar, once.
    ASSERT_TRUE(filePeer.putFile("ux", jpeg(kGreen)));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "getUser"}, {"action", "response"}, {"id", asked.value("id")},
        {"code", "0000"}, {"msg", ""}, {"data", QJsonObject{{"userId", "ux"}, {"name", "X"}, {"headImg", "v1"}, {"md5", "m-ux"}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(L"ux").empty(); }, velta_test::waitLimitMs(20000)));
    request(L"ux", AvatarKind::User);
    drainWorker();
    EXPECT_EQ(headRequests().count("ux"), 1);
    // Answered: the next ask goes out.
    CUser out;
    sower.getUser(out, L"ux", true);
    EXPECT_TRUE(waitSent("getUser", 2));
}

// The avatars of a list's rows: fetched one after another over one kept
// connection, and a picture file at hand is decoded by the worker, never by
// the thread that asks, which shows the default picture until the decoded
// one is reported; asked again, the decoded picture is given at once.
TEST_F(PhotoTest, RowAvatarsShareAConnectionAndAreDecodedByTheWorker)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"keepAlive", true}}));
    const std::vector<std::wstring> fetched = {L"ra", L"rb", L"rc", L"rd"};
    for (const std::wstring& id : fetched) {
        storeUser(id, L"v1", L"");
        ASSERT_TRUE(filePeer.putFile(QString::fromStdWString(id), jpeg(kGreen)));
    }
    storeUser(L"rk", L"v1", L"v1"); // up to date: nothing to fetch
    putLocal("rk", kRed);

    CPhoto now;
    sower.requestShownPhoto(L"rk", AvatarKind::User, now);
    EXPECT_EQ(now.path, defaultPath("user_blue"));
    EXPECT_TRUE(near(qvariant_cast<QImage>(now.image).pixel(5, 5), kMagenta, 24));
    for (const std::wstring& id : fetched) {
        CPhoto shown;
        sower.requestShownPhoto(id, AvatarKind::User, shown);
    }
    drainWorker();

    ASSERT_EQ(headImages(L"rk").size(), 1u);
    const auto decoded = std::dynamic_pointer_cast<CPhoto>(headImages(L"rk").back().payload);
    EXPECT_EQ(decoded->path, photoFile("rk.jpg").toStdWString());
    EXPECT_TRUE(near(qvariant_cast<QImage>(decoded->image).pixel(5, 5), kRed, 24));
    CPhoto again;
    sower.requestShownPhoto(L"rk", AvatarKind::User, again);
    EXPECT_EQ(again.path, photoFile("rk.jpg").toStdWString());
    EXPECT_TRUE(near(qvariant_cast<QImage>(again.image).pixel(5, 5), kRed, 24));

    const QList<QJsonObject> requests = filePeer.requestsTo("base/head.do");
    ASSERT_EQ(requests.size(), static_cast<int>(fetched.size()));
    QSet<int> ports;
    for (const QJsonObject& request : requests)
        ports.insert(request.value("clientPort").toInt());
    EXPECT_EQ(ports.size(), 1) << "the avatars came over " << ports.size() << " connections";
    for (const std::wstring& id : fetched) {
        ASSERT_EQ(headImages(id).size(), 1u);
        const auto photo = std::dynamic_pointer_cast<CPhoto>(headImages(id).back().payload);
        EXPECT_TRUE(near(qvariant_cast<QImage>(photo->image).pixel(5, 5), kGreen, 24));
    }
}

// A new picture is renamed into place (the worker's download) while a window
// reads the old one: the old one is not kept as the new file's, so the next
// request shows what the file holds. Each round races the rename against the
// read; on the fault a few hundred rounds caught it every time.
TEST_F(PhotoTest, APictureReplacedWhileItIsReadIsNotKeptAsTheNewOne)
{
    ASSERT_TRUE(loginAndSettle());
    storeUser(L"ur", L"v1", L"v1"); // up to date: the worker downloads nothing
    const QString file = photoFile("ur.jpg");
    const QString aside = photoFile("ur.aside");
    const QByteArray red = jpeg(kRed);
    const QByteArray green = jpeg(kGreen);
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    int stale = 0;
    for (int round = 0; round < 400; ++round) {
        ASSERT_TRUE(writeFile(aside, red));
        ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData()), 0);
        ASSERT_TRUE(writeFile(aside, green));
        std::atomic<bool> go{false};
        std::thread swap([&] {
            while (!go.load()) {
            }
            for (int spin = 0; spin < (round % 40) * 50; ++spin)
                std::atomic_signal_fence(std::memory_order_seq_cst);
            ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData());
        });
        go = true;
        request(L"ur", AvatarKind::User);
        swap.join();
        const CPhoto after = request(L"ur", AvatarKind::User);
        if (!near(qvariant_cast<QImage>(after.image).pixel(5, 5), kGreen, 24))
            ++stale;
    }
    EXPECT_EQ(stale, 0) << "rounds that showed the replaced picture";
    drainWorker();
}

TEST_F(PhotoTest, AnIdThatIsNoPlainIdIsEncodedInTheAddressAndNeverAFileName)
{
    ASSERT_TRUE(loginAndSettle());
    const std::wstring id = L"o/../x y&s=1";
    ASSERT_TRUE(filePeer.putFile("o..xys1", jpeg(kBlue))); // the peer's own name for it
    storeUser(id, L"", L"");
    request(id, AvatarKind::User);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(id).empty(); }, velta_test::waitLimitMs(20000)));
    const QJsonObject asked = filePeer.requestsTo("base/head.do").back();
    EXPECT_EQ(asked.value("query").toObject().value("userId").toString(), QString::fromStdWString(id));
    EXPECT_EQ(asked.value("query").toObject().value("s").toString(), "0");
    const auto photo = std::dynamic_pointer_cast<CPhoto>(headImages(id).back().payload);
    const QFileInfo file(QString::fromStdWString(photo->path));
    EXPECT_EQ(file.absolutePath(), QDir(QString::fromStdWString(photoDir())).absolutePath());
    EXPECT_FALSE(file.fileName().contains('/'));
    EXPECT_FALSE(file.fileName().contains(' '));
    EXPECT_TRUE(file.exists());
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(photoDir()) + "o"));
}

TEST_F(PhotoTest, ModHeadMakesTheNextTaskFetchAndOverwriteThePicture)
{
    ASSERT_TRUE(loginAndSettle());
    storeUser(L"u5", L"v1", L"v1");
    putLocal("u5", kRed);
    ASSERT_TRUE(filePeer.putFile("u5", jpeg(kBlue)));
    request(L"u5", AvatarKind::User);
    drainWorker();
    EXPECT_TRUE(headRequests().isEmpty());

    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "modHead"}, {"action", "request"}, {"id", "mh1"},
        {"data", QJsonObject{{"userId", "u5"}, {"headImg", "v2"}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(L"u5").empty(); }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(headRequests(), QStringList{"u5"});
    EXPECT_EQ(headImg2(L"u5"), L"v2");
    QImage now;
    ASSERT_TRUE(now.load(photoFile("u5.jpg")));
    EXPECT_TRUE(near(now.pixel(5, 5), kBlue, 24));
    // Without data: ignored.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "modHead"}, {"action", "request"}, {"id", "mh2"}}));
    drainWorker();
    EXPECT_EQ(headRequests().size(), 1);
}

// A department of the organisation tree that names a newer avatar for a
// member has it fetched. A picture the server cannot give is asked for
// again when its department comes again, not with every other department
// that arrives meanwhile.
TEST_F(PhotoTest, ANewerAvatarIsAskedForWithTheDepartmentThatNamesIt)
{
    ASSERT_TRUE(loginAndSettle());
    storeUser(L"ux", L"v1", L"v1"); // no picture of ux on the server
    const auto member = [](const QString& id, const QString& head) {
        return QJsonObject{{"userId", id}, {"name", "User " + id}, {"headImg", head}};
    };
    const auto arrive = [&](const QString& id, const QJsonObject& person) {
        ASSERT_TRUE(msgPeer.reply("listUser",
            ok(QJsonObject{{"department", true}, {"departmentId", id}, {"name", "D-" + id}, {"parentId", "c1"},
                {"md5", "m-" + id}, {"corpId", "c1"}, {"userCount", 1}, {"sn", "1"},
                {"children", QJsonArray{person}}}),
            1));
        const size_t from = ui->events.size();
        sower.facade()->structure->listUser(L"c1", id.toStdWString(), 1, L"old");
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::StructureLoaded, UiNotifyResult::Succeeded, 20000, from));
        drainWorker();
    };
    arrive("d1", member("ux", "v2"));
    EXPECT_EQ(headRequests().count("ux"), 1);
    EXPECT_EQ(headImg2(L"ux"), L"v1");
    arrive("d2", member("uy", ""));
    arrive("d3", member("uz", ""));
    EXPECT_EQ(headRequests().count("ux"), 1);
    arrive("d1", member("ux", "v2"));
    EXPECT_EQ(headRequests().count("ux"), 2);
}

TEST_F(PhotoTest, GroupPicturesAreComposedFromTheFirstFourHeads)
{
    ASSERT_TRUE(loginAndSettle());
    putLocal("h1", kRed);
    putLocal("h2", kGreen);
    putLocal("h3", kBlue);
    putLocal("h5", kYellow);
    // Nine heads; h4 has no picture yet and shows the default user picture.
    storeGroup(L"g9", {L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"h7", L"h8", L"h9"});
    const CPhoto first = request(L"g9", AvatarKind::Group);
    EXPECT_EQ(first.path, defaultPath("group_blue"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(L"g9").empty(); }, velta_test::waitLimitMs(20000)));
    const auto photo = std::dynamic_pointer_cast<CPhoto>(headImages(L"g9").back().payload);
    EXPECT_EQ(photo->path, photoFile("g9.jpg").toStdWString());
    QImage saved;
    ASSERT_TRUE(saved.load(photoFile("g9.jpg")));
    keepForLooking(saved, "service_nine");
    ASSERT_EQ(saved.size(), QSize(105, 105));
    expectProbes(saved, {{20, 20, kRed}, {80, 20, kGreen}, {20, 80, kBlue}, {80, 80, kMagenta}}, 30, "g9");
    // A later request answers with the composed file.
    EXPECT_EQ(request(L"g9", AvatarKind::Group).path, photoFile("g9.jpg").toStdWString());

    // One head: the default group picture saved as the group's file.
    storeGroup(L"g1", {L"h1"});
    request(L"g1", AvatarKind::Group);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(L"g1").empty(); }, velta_test::waitLimitMs(20000)));
    QImage single;
    ASSERT_TRUE(single.load(photoFile("g1.jpg")));
    EXPECT_EQ(single.size(), QSize(90, 90));

    // A system group: the fixed picture, nothing composed (not even when a
    // member shown in it gets a new avatar, below).
    storeGroup(L"gs", {L"h4", L"h2"}, true);
    EXPECT_EQ(request(L"gs", AvatarKind::Group).path, defaultPath("group_system"));
    // A kind that does not exist leaves the record alone.
    CPhoto untouched;
    untouched.path = L"keep";
    sower.requestPhoto(L"h1", static_cast<AvatarKind>(2), untouched);
    EXPECT_EQ(untouched.path, L"keep");
    EXPECT_TRUE(untouched.id.empty());
    drainWorker();
    EXPECT_TRUE(headImages(L"gs").empty());
    EXPECT_FALSE(QFile::exists(photoFile("gs.jpg")));

    // A member's new avatar recomposes the groups that show it.
    storeUser(L"h4", L"", L"");
    ASSERT_TRUE(filePeer.putFile("h4", jpeg(kYellow)));
    const size_t before = headImages(L"g9").size();
    request(L"h4", AvatarKind::User);
    ASSERT_TRUE(QTest::qWaitFor([&] { return headImages(L"g9").size() > before; }, velta_test::waitLimitMs(20000)));
    ASSERT_TRUE(saved.load(photoFile("g9.jpg")));
    keepForLooking(saved, "service_nine_after");
    expectProbes(saved, {{80, 80, kYellow}}, 30, "g9 after");
    drainWorker();
    EXPECT_TRUE(headImages(L"gs").empty());
    EXPECT_FALSE(QFile::exists(photoFile("gs.jpg")));

    // h1 taken out of the group: the server's answer to the query that
    // follows lists other heads, and the picture is composed again without
    // h1, though no window asks for it again.
    QJsonArray heads;
    for (const char* id : {"h2", "h3", "h4", "h5"})
        heads.append(QJsonObject{{"userId", id}, {"name", id}});
    const QJsonObject group{{"groupId", "g9"}, {"name", "Group g9"}, {"md5", "d1"}, {"headMd5", "after-h1"},
        {"memberMd5", "m1"}, {"count", 4}, {"members", heads}, {"heads", heads}};
    ASSERT_TRUE(msgPeer.reply("queryGroup", ok(group), 1));
    const size_t composed = headImages(L"g9").size();
    sower.facade()->group->refreshGroup(L"g9");
    ASSERT_TRUE(QTest::qWaitFor([&] { return headImages(L"g9").size() > composed; }, velta_test::waitLimitMs(20000)));
    ASSERT_TRUE(saved.load(photoFile("g9.jpg")));
    keepForLooking(saved, "service_nine_without_h1");
    expectProbes(saved, {{20, 20, kGreen}, {80, 20, kBlue}, {20, 80, kYellow}, {80, 80, kYellow}}, 30, "g9 without h1");
}

TEST_F(PhotoTest, ApplicationIconsAreFetchedOnceOverHttpsOnly)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(filePeer.putFile("icon1", jpeg(kGreen)));
    CApp app;
    app.id = L"app1";
    app.name = L"Mail";
    app.iconMd5 = L"abc123";
    app.iconUrl = filePeer.url("base/download.do?id=icon1&t=${ticket}").toStdWString();
    ASSERT_TRUE(data().saveApp(app));
    CApp local = app;
    local.id = L"app2";
    local.iconMd5 = L"def456";
    local.iconUrl = L"file:///etc/hostname";
    ASSERT_TRUE(data().saveApp(local));
    CApp blank = app;
    blank.id = L"app3";
    blank.iconMd5 = L"";
    ASSERT_TRUE(data().saveApp(blank));

    EXPECT_EQ(request(L"app1", AvatarKind::App).path, defaultPath("app"));
    EXPECT_EQ(request(L"app2", AvatarKind::App).path, defaultPath("app"));
    EXPECT_EQ(request(L"app3", AvatarKind::App).path, defaultPath("app"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headImages(L"app1").empty(); }, velta_test::waitLimitMs(20000)));
    drainWorker();
    EXPECT_EQ(std::dynamic_pointer_cast<CPhoto>(headImages(L"app1").back().payload)->path,
        photoFile("abc123.jpg").toStdWString());
    EXPECT_TRUE(headImages(L"app2").empty());
    EXPECT_FALSE(QFile::exists(photoFile("def456.jpg")));
    EXPECT_TRUE(headImages(L"app3").empty());
    EXPECT_EQ(filePeer.requestsTo("base/download.do").size(), 1);
    EXPECT_FALSE(logText().contains(kTicket));

    // Present now: answered from disk, never fetched again.
    EXPECT_EQ(request(L"app1", AvatarKind::App).path, photoFile("abc123.jpg").toStdWString());
    drainWorker();
    EXPECT_EQ(filePeer.requestsTo("base/download.do").size(), 1);
}

TEST_F(PhotoTest, BeforeLoginAnAvatarIsReadFromTheIdsOwnAccountFolder)
{
    EXPECT_TRUE(CBusPhoto::accountPhotoDir().empty());
    const std::wstring path = CBusPhoto::photoPath(L"u9");
    EXPECT_EQ(path, data().localEnvironment().paths().usersDir + L"u9/photo/u9.jpg");
    QDir().mkpath(QFileInfo(QString::fromStdWString(path)).absolutePath());
    ASSERT_TRUE(solid(kBlue).save(QString::fromStdWString(path), "JPG"));
    const CPhoto photo = request(L"u9", AvatarKind::User);
    EXPECT_EQ(photo.path, path);
    EXPECT_FALSE(qvariant_cast<QImage>(photo.image).isNull());
    // A path-like id stays inside the users folder.
    const QString odd = QString::fromStdWString(CBusPhoto::photoPath(L"../../etc/x"));
    EXPECT_TRUE(QFileInfo(odd).absoluteFilePath().startsWith(
        QString::fromStdWString(data().localEnvironment().paths().usersDir)));
    EXPECT_FALSE(odd.contains(".."));
}

// As a login is applied, the pictures of the conversations the main window
// shows first (pinned ones, then the most recent) are decoded off the
// window's thread: its rows then get them at once, the others later.
TEST_F(PhotoTest, ALoginDecodesThePicturesOfTheFirstRowsAhead)
{
    ASSERT_TRUE(loginAndSettle());
    const auto idOf = [](int i) { return QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')).toStdWString(); };
    const int count = CBusLogin::kAvatarsWarmed + 2;
    for (int i = 1; i <= count; ++i) {
        putLocal(QString::fromStdWString(idOf(i)), kRed);
        CSession session;
        session.id = idOf(i);
        session.name = L"Conversation " + idOf(i);
        session.belong = SessionUser;
        session.time = i;
        session.top = i == 1 ? 1 : 0; // the oldest, pinned
        data().recentSessions().addSession(session);
    }
    ASSERT_TRUE(logoutAndLoginAgain());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sower.facade()->photo->isWarming(); },
        velta_test::waitLimitMs(20000)));

    // The pinned one and the most recent: decoded; the two oldest of the
    // others: the default picture until the worker has decoded them.
    std::vector<std::wstring> warmed{idOf(1)};
    for (int i = count; i > 3; --i)
        warmed.push_back(idOf(i));
    for (const std::wstring& id : warmed) {
        CPhoto shown;
        sower.requestShownPhoto(id, AvatarKind::User, shown);
        EXPECT_EQ(shown.path, photoFile(QString::fromStdWString(id) + ".jpg").toStdWString())
            << "not decoded ahead: " << QString::fromStdWString(id).toStdString();
    }
    for (const std::wstring& id : {idOf(2), idOf(3)}) {
        CPhoto shown;
        sower.requestShownPhoto(id, AvatarKind::User, shown);
        EXPECT_EQ(shown.path, defaultPath("user_blue")) << QString::fromStdWString(id).toStdString();
    }
}

} // namespace
