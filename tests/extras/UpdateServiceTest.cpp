// The update service against the messaging peer and the HTTPS file peer:
// the "newest" request after login, the notes, the mirror download, the
// signer check and what the windows are told.
#include "extras/UpdateVersion.h"
#include "foundation/LocalEnvironment.h"
#include "model/store/DataCenter.h"
#include "tests/extras/support/SignedPackages.h"
#include "tests/services/support/ServiceFixture.h"

#include <QFileInfo>
#include "tests/support/WaitLimit.h"

using namespace signed_packages;

namespace {

// Follows an update from the server's "newest" message to what the user is told, with a messaging
// peer and a file peer standing in for the servers. The tests script the peers before logging in,
// because the login sends the request whose answer starts the work; later versions arrive as
// pushes. A version newer than the running one makes the service ask for its notes, fetch the
// package and check the signer. A good package raises an Update event, a bad download raises a
// Tip. The tests then read the state through the facade and count the requests that the file peer
// saw.
const char* const kNewVersion = "3.1.0.2";

class UpdateServiceTest : public ServiceFixture
{
protected:
    // The base SetUp runs first because service() goes through the fixture's facade. The
    // certificate comes before the settings, which take their serial, hash and CA file from it.
    void SetUp() override
    {
        ServiceFixture::SetUp();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(makeCert(work.path(), "signer", "5aaa11bb22cc33dd44ee55ff66778899", cert));
        ASSERT_TRUE(writeFile(work.filePath("plain.exe"), minimalPe()));
        ASSERT_TRUE(sign(cert, work.filePath("plain.exe"), work.filePath("good.exe")));
        // bad.exe is signed with the accepted certificate and altered only afterwards, so its
        // refusal comes from the changed content and not from a foreign signer.
        ASSERT_TRUE(sign(cert, work.filePath("plain.exe"), work.filePath("bad.exe")));
        ASSERT_TRUE(tamper(work.filePath("bad.exe")));

        CUpdateSettings settings;
        settings.deviceType = "pc-windows";
        settings.signerSerial = cert.serial;
        settings.signerSha256 = cert.sha256;
        // The signer's own certificate doubles as the CA file, so no separate authority has to be
        // made for the check.
        settings.caFile = cert.certPath;
        service().setSettings(settings);
        // Mirrors are drawn from the top of the range.
        service().setMirrorDraw([](qint64, qint64 hi) { return hi; });
        // Default notes for every test. Inside the raw string the \r\n stays a JSON escape; it
        // becomes a real line break only when the body is parsed, which is the text the tests
        // compare with.
        ASSERT_TRUE(setPages(QJsonObject{{"client/description.do",
            QJsonObject{{"body", R"({"description":"修复若干问题\r\n提升稳定性"})"}}}}));
    }

    CUpdateVersion& service() { return *sower.facade()->updateVersion; }

    bool setPages(const QJsonObject& pages) { return setAskReplies(QJsonObject(), QJsonObject{{"pages", pages}}); }

    // A file that cannot be opened reads as empty, so a missing installer shows up as a mismatch
    // with good.exe.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The newest answer naming the given version and address.
    bool answerNewest(const QString& version, const QString& url)
    {
        return msgPeer.reply("newest", ok(QJsonObject{{"newest", version}, {"url", url}}));
    }

    // The path is built from kNewVersion, so it fits only tests in which that version is fetched.
    // The folder and the name are joined as they stand, so updateDir has to end in a separator.
    QString installerPath() const
    {
        return QString::fromStdWString(dataCenter()->localEnvironment().paths().updateDir) + kNewVersion + ".exe";
    }

    // Counts by module whatever the result, so a count of zero rules out failure events as well as
    // successes.
    size_t count(int module) const
    {
        size_t n = 0;
        for (const UiEvent& e : ui->events)
            n += e.module == module ? 1 : 0;
        return n;
    }

    QTemporaryDir work;
    TestCert cert;
};

} // namespace

TEST_F(UpdateServiceTest, NewerVersionIsFetchedFromAMirrorCheckedAndAnnouncedOnce)
{
    // The name follows from the draw: pkg[1-2] with the top of the range gives 2, written as 02,
    // so the file has to be stored as pkg02.
    ASSERT_TRUE(filePeer.putFile("pkg02", read(work.filePath("good.exe"))));
    ASSERT_TRUE(answerNewest(kNewVersion, filePeer.url("base/download.do?id=pkg[1-2]")));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000));

    const QList<QJsonObject> asked = sent("newest");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().value("data").toObject(), QJsonObject({{"deviceType", "pc-windows"}}));

    const QList<QJsonObject> notes = filePeer.requestsTo("client/description.do");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().value("query").toObject(), QJsonObject({{"type", "pc-windows"}, {"version", kNewVersion}}));
    // The range stands for one pick, not for a list to work through: a single request reaches the
    // peer.
    EXPECT_EQ(filePeer.requestsTo("base/download.do").size(), 1);

    std::wstring version, text, path;
    EXPECT_TRUE(sower.newestVersion(version, text, path));
    EXPECT_EQ(version, L"3.1.0.2");
    EXPECT_EQ(text, L"修复若干问题\r\n提升稳定性");
    EXPECT_EQ(QString::fromStdWString(path), installerPath());
    EXPECT_EQ(read(installerPath()), read(work.filePath("good.exe")));
    // An empty text means that the package passed; otherwise the text is the reason for the
    // refusal.
    EXPECT_EQ(sower.verifyUpdatePackage(installerPath()), QString());
    std::wstring refusal;
    EXPECT_EQ(sower.updatePackage(refusal), UpdatePackage::Ready);
    EXPECT_EQ(count(UiNotifyModule::Update), 1u);
    EXPECT_EQ(count(UiNotifyModule::Tip), 0u);

    // The same version pushed again: the notes are asked again, the checked
    // package at hand is announced without a second download.
    const size_t before = ui->events.size();
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "newest"}, {"action", "request"}, {"id", "pagain"},
        {"data", QJsonObject{{"newest", kNewVersion}, {"url", filePeer.url("base/download.do?id=pkg[1-2]")}}}}));
    // The search starts at the event count taken before the push. Without it the first
    // announcement would satisfy the wait at once.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000, before));
    EXPECT_EQ(filePeer.requestsTo("client/description.do").size(), 2);
    // Still one download after two announcements, while the notes were asked for twice.
    EXPECT_EQ(filePeer.requestsTo("base/download.do").size(), 1);
}

TEST_F(UpdateServiceTest, NotesOfAnEarlierVersionAreNotShownWithANewerOne)
{
    ASSERT_TRUE(filePeer.putFile("pkg", read(work.filePath("good.exe"))));
    ASSERT_TRUE(answerNewest(kNewVersion, filePeer.url("base/download.do?id=pkg")));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000));
    std::wstring version, notes, path;
    sower.newestVersion(version, notes, path);
    // The first notes have to be in place, or the empty text checked at the end would prove
    // nothing.
    ASSERT_EQ(notes, L"修复若干问题\r\n提升稳定性");

    // The notes of the next version cannot be had.
    ASSERT_TRUE(setPages(QJsonObject{{"client/description.do", QJsonObject{{"status", 500}, {"body", "{}"}}}}));
    const size_t before = ui->events.size();
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "newest"}, {"action", "request"}, {"id", "pnext"},
        {"data", QJsonObject{{"newest", "3.1.0.3"}, {"url", filePeer.url("base/download.do?id=pkg")}}}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000, before));
    // Failed notes do not hold back the offer: the new version is announced, with empty notes in
    // place of the earlier ones.
    EXPECT_TRUE(sower.newestVersion(version, notes, path));
    EXPECT_EQ(version, L"3.1.0.3");
    EXPECT_EQ(notes, L"");
}

TEST_F(UpdateServiceTest, TamperedDownloadIsReportedAndDeleted)
{
    ASSERT_TRUE(filePeer.putFile("pkg", read(work.filePath("bad.exe"))));
    ASSERT_TRUE(answerNewest(kNewVersion, filePeer.url("base/download.do?id=pkg")));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Tip, UiNotifyResult::Succeeded, 20000));

    // The wait above has already seen a Tip, so find_if cannot return end() here and the
    // dereference holds.
    const UiEvent tip = *std::find_if(ui->events.begin(), ui->events.end(),
        [](const UiEvent& e) { return e.module == UiNotifyModule::Tip; });
    EXPECT_EQ(tip.text, L"更新错误");
    EXPECT_EQ(tip.text2, L"文件缺失或被篡改");
    EXPECT_FALSE(QFileInfo::exists(installerPath()));
    EXPECT_EQ(count(UiNotifyModule::Update), 0u);
    // The file is gone by now, and an absent file gives the same text as an altered one.
    EXPECT_EQ(sower.verifyUpdatePackage(installerPath()), "文件缺失或被篡改");
    // Never offered: neither the delayed offer nor the settings page's check
    // sees a version to install, and the check can say why.
    std::wstring version, notes, path, why;
    EXPECT_FALSE(sower.newestVersion(version, notes, path));
    EXPECT_EQ(sower.updatePackage(why), UpdatePackage::Refused);
    EXPECT_EQ(why, L"文件缺失或被篡改");
}

TEST_F(UpdateServiceTest, AFailingPackageLeftFromBeforeIsFetchedAgain)
{
    ASSERT_TRUE(filePeer.putFile("pkg", read(work.filePath("good.exe"))));
    // The login's answer names the running version: nothing to fetch.
    ASSERT_TRUE(answerNewest("3.0.7.1", filePeer.url("base/download.do?id=pkg")));
    ASSERT_TRUE(loginAndSettle());
    // Polls the version that is filled in, not the return value: for the running version the call
    // returns false but still names it, which shows that the login's answer was handled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::wstring v, n, p;
            sower.newestVersion(v, n, p);
            return v == L"3.0.7.1";
        },
        velta_test::waitLimitMs(10000)));
    std::wstring v, n, p;
    EXPECT_FALSE(sower.newestVersion(v, n, p));
    EXPECT_TRUE(filePeer.requestsTo("client/description.do").isEmpty());
    // With nothing running, the bad file written next cannot collide with a download still in
    // progress.
    EXPECT_EQ(service().runningCount(), 0);

    // A bad file sits where the installer goes; the server then pushes a
    // newer version.
    ASSERT_TRUE(writeFile(installerPath(), read(work.filePath("bad.exe"))));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "newest"}, {"action", "request"}, {"id", "pnew"},
        {"data", QJsonObject{{"newest", kNewVersion}, {"url", filePeer.url("base/download.do?id=pkg")}}}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000));
    EXPECT_EQ(read(installerPath()), read(work.filePath("good.exe")));
    // A single download: the file already at the installer's path did not count as the package,
    // and the fetched one took its place.
    EXPECT_EQ(filePeer.requestsTo("base/download.do").size(), 1);
}

// A package offered once and altered on disk since: when the version is
// named again the check fails, and while it is fetched anew nothing offers it.
TEST_F(UpdateServiceTest, ACheckedPackageAlteredSinceIsNotOfferedWhileFetchedAgain)
{
    ASSERT_TRUE(filePeer.putFile("pkg", read(work.filePath("good.exe"))));
    ASSERT_TRUE(answerNewest(kNewVersion, filePeer.url("base/download.do?id=pkg")));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000));
    std::wstring version, notes, path, why;
    ASSERT_TRUE(sower.newestVersion(version, notes, path));

    ASSERT_TRUE(writeFile(installerPath(), read(work.filePath("bad.exe"))));
    // The gate holds back the package's next download, which gives a steady moment to look at the
    // state in mid-fetch. Without it the transfer could end before the checks below run.
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"downloads", QJsonObject{{"pkg", QJsonObject{{"gate", "pkg"}}}}}}));
    const size_t before = ui->events.size();
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "newest"}, {"action", "request"}, {"id", "pagain"},
        {"data", QJsonObject{{"newest", kNewVersion}, {"url", filePeer.url("base/download.do?id=pkg")}}}}));
    // The new download is under way (held by the peer).
    ASSERT_TRUE(QTest::qWaitFor([&] { return filePeer.requestsTo("base/download.do").size() == 2; }, velta_test::waitLimitMs(20000)));
    EXPECT_FALSE(sower.newestVersion(version, notes, path));
    // The state is Fetching and not Refused, although the package on disk has just failed its
    // check.
    EXPECT_EQ(sower.updatePackage(why), UpdatePackage::Fetching);

    ASSERT_TRUE(filePeer.openGate("pkg"));
    // Waits only for events after the push, since the first offer already left a matching Update
    // event in the list.
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Update, UiNotifyResult::Succeeded, 20000, before));
    EXPECT_TRUE(sower.newestVersion(version, notes, path));
    EXPECT_EQ(read(installerPath()), read(work.filePath("good.exe")));
}

TEST_F(UpdateServiceTest, AVersionThatIsNoVersionTextIsIgnored)
{
    // The text starts like a newer version and then climbs out of the folder. Versions become part
    // of the installer's file name, so this one must be dropped as a whole.
    ASSERT_TRUE(answerNewest("9.9/../../../evil", filePeer.url("base/download.do?id=pkg")));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(waitSent("newest", 1));
    // A later well-formed answer shows the first was read and dropped.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "newest"}, {"action", "request"}, {"id", "p2"},
        {"data", QJsonObject{{"newest", "3.0.1"}, {"url", ""}}}}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::wstring v, n, p;
            sower.newestVersion(v, n, p);
            return v == L"3.0.1";
        },
        velta_test::waitLimitMs(10000)));
    EXPECT_TRUE(filePeer.requestsTo("client/description.do").isEmpty());
    EXPECT_EQ(count(UiNotifyModule::Update), 0u);
}
