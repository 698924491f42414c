/*
 * Exercises the local environment against real folders and files: the data tree, the switch
 * between accounts, file modes, planted links, and the settings read at construction. A test
 * builds CLocalEnvironmentOptions from the fixture, may first write config files or plant folders,
 * and then constructs the environment, which reads them at that moment. Opening an account fills
 * the account paths and brings in that account's settings. Expectations look at the returned paths
 * and settings as well as at the disk, so a right-looking path with a missing or too open folder
 * still fails.
 */
#include "foundation/LocalEnvironment.h"

#include "tests/support/InMemorySecretStore.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Cleaning the path drops a trailing slash, with which lstat would follow a link instead of
// describing it. A path that cannot be read gives 0, so a missing file fails a comparison with
// 0700 or 0600.
unsigned modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}


// Sets the umask for the scope of a test.
class ScopedUmask
{
public:
    // umask() returns the mask it replaces, which the destructor puts back. The mask belongs to
    // the whole process, so it must not outlive the test.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// Creates missing parent folders and replaces old content. The file is closed on return, so an
// environment built next reads all of it. A failed ASSERT leaves only this helper; the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Each test gets its own fixture and thus a fresh temporary folder, removed at the end. The data
// folder inside it does not exist until a test or an environment makes it. Environments built one
// after another in a test share the same root and secret store, as restarts of one installation
// would.
class LocalEnvironmentTest : public ::testing::Test
{
protected:
    CLocalEnvironmentOptions options() const
    {
        CLocalEnvironmentOptions o;
        o.rootDir = root();
        o.secretStore = m_secrets;
        o.autoStartDir = m_dir.filePath(QStringLiteral("autostart"));
        return o;
    }

    QString root() const { return m_dir.filePath(QStringLiteral("data")); }

    QTemporaryDir m_dir;
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>();
};

} // namespace

TEST_F(LocalEnvironmentTest, MachineWideTreeUnderTheApplicationDataFolder)
{
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("xdg")).toUtf8());
    CLocalEnvironmentOptions o = options();
    // With no root given, the environment has to derive one from the data folder that
    // XDG_DATA_HOME names. The variable is put back before the paths are read: the root is settled
    // during construction.
    o.rootDir.clear();
    const CLocalEnvironment environment(o);
    qputenv("XDG_DATA_HOME", savedXdg);

    const CLocalPaths paths = environment.paths();
    const QString rootDir = qs(paths.rootDir);
    EXPECT_TRUE(rootDir.startsWith(m_dir.filePath(QStringLiteral("xdg/")))) << qPrintable(rootDir);
    EXPECT_TRUE(rootDir.endsWith('/'));
    EXPECT_EQ(qs(paths.usersDir), rootDir + "Users/");
    EXPECT_EQ(qs(paths.logDir), rootDir + "log/");
    EXPECT_EQ(qs(paths.tempDir), rootDir + "temp/");
    EXPECT_EQ(qs(paths.serverConfigCachePath), rootDir + "sc.db");
    for (const std::wstring& dir : {paths.rootDir, paths.usersDir, paths.logDir, paths.tempDir})
        EXPECT_TRUE(QFileInfo(qs(dir)).isDir()) << qPrintable(qs(dir));
    EXPECT_EQ(QFileInfo(rootDir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0)
        << "the data root is private";

    for (const std::wstring* accountPath : {&paths.accountDir, &paths.audioDir, &paths.videoDir, &paths.imageDir,
                                            &paths.thumbnailDir, &paths.filesDir, &paths.photoDir, &paths.dbDir,
                                            &paths.updateDir, &paths.accountDbPath})
        EXPECT_TRUE(accountPath->empty()) << "no account before the first login";
}

TEST_F(LocalEnvironmentTest, AccountTreeAndSwitchingAccounts)
{
    // Received files go to the download folder of the user's home.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ScopedEnvironment homeEnv("HOME", QFile::encodeName(home.path()));
    // Keeps the real user's configuration from naming another download folder, so the expected one
    // is Downloads under the temporary home.
    const ScopedEnvironment configEnv("XDG_CONFIG_HOME", QByteArray());
    CLocalEnvironment environment(options());
    const QString rootDir = qs(environment.paths().rootDir);
    ASSERT_TRUE(environment.openAccount(L"u1"));
    // A copy taken while u1 is open, compared with u2's paths after the switch.
    CLocalPaths u1 = environment.paths();
    EXPECT_EQ(qs(u1.accountDbPath), rootDir + "Users/u1/db/ZU.db");
    EXPECT_EQ(qs(u1.thumbnailDir), rootDir + "Users/u1/img_thumbnail/");
    // The empty name checks the account folder itself.
    for (const char* sub : {"", "audio", "video", "img", "img_thumbnail", "files", "photo", "db", "update"})
        EXPECT_TRUE(QFileInfo(rootDir + "Users/u1/" + sub).isDir()) << sub;
    EXPECT_EQ(qs(environment.userConfig().path()), rootDir + "Users/u1/config.txt");
    EXPECT_EQ(qs(environment.userConfig().settings().fileSavePath), home.path() + "/Downloads/")
        << "not the account's private files folder";

    // Both values differ from the defaults (sound on, empty md5), so a setting carried over into
    // u2 would show, and so would one lost when u1 is opened again.
    ASSERT_TRUE(environment.userConfig().update([](CUserSettings& s) {
        s.soundReminder = false;
        s.groupsMd5 = L"g1";
    }));

    ASSERT_TRUE(environment.openAccount(L"u2"));
    const CLocalPaths u2 = environment.paths();
    EXPECT_EQ(qs(u2.accountDbPath), rootDir + "Users/u2/db/ZU.db");
    // The server configuration cache lies at the root and is shared by the accounts, unlike the
    // database.
    EXPECT_EQ(qs(u2.serverConfigCachePath), qs(u1.serverConfigCachePath));
    EXPECT_TRUE(QFileInfo(rootDir + "Users/u1/db").isDir()) << "the first account's folders stay";
    EXPECT_TRUE(environment.userConfig().settings().soundReminder) << "u2 starts from the defaults";
    EXPECT_EQ(qs(environment.userConfig().settings().groupsMd5), "");

    ASSERT_TRUE(environment.openAccount(L"u1"));
    EXPECT_FALSE(environment.userConfig().settings().soundReminder);
    EXPECT_EQ(qs(environment.userConfig().settings().groupsMd5), "g1");

    EXPECT_FALSE(environment.openAccount(L""));
    EXPECT_EQ(qs(environment.paths().accountDir), rootDir + "Users/u1/") << "an empty id changes nothing";
}

TEST_F(LocalEnvironmentTest, AccountIdsNeverLeaveTheUsersFolder)
{
    CLocalEnvironment environment(options());
    const QString users = QDir(qs(environment.paths().usersDir)).absolutePath();
    // Parent steps, separators of both kinds, an absolute path, a control character and non-ASCII
    // text. Such ids are not refused: each must open and end up as one folder directly under
    // Users.
    for (const wchar_t* id : {L"../evil", L"..", L".", L"a/b", L"/etc", L"x\\..\\y", L"u\n1", L"\u7528\u6237"}) {
        ASSERT_TRUE(environment.openAccount(id)) << qPrintable(QString::fromWCharArray(id));
        const QString accountDir = qs(environment.paths().accountDir);
        // Without cleanPath the trailing slash would make absolutePath() return the account folder
        // itself. An id ".." taken literally would clean to the data root, whose parent is not
        // Users.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(accountDir)).absolutePath(), users) << qPrintable(accountDir);
        EXPECT_TRUE(QFileInfo(accountDir + "db").isDir());
    }
    // From Users, "../evil" would land in the data root; the second check looks one level higher.
    EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath("evil")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("evil")));
}

TEST_F(LocalEnvironmentTest, EverythingUnderTheRootIsPrivateWhateverTheUmask)
{
    // With a umask of 0 no bits are masked off, so 0700 and 0600 can only come from modes the
    // environment sets itself.
    const ScopedUmask permissive(0);
    // A folder an older version left open to others.
    ASSERT_TRUE(QDir().mkpath(root() + "/Users/u1/img"));
    // Qt's flags use one hex digit each for owner, user, group and other, so 0x7755 is rwxr-xr-x.
    // The environment must narrow this existing folder, not just make new ones private.
    ASSERT_TRUE(QFile::setPermissions(root() + "/Users", QFileDevice::Permissions(0x7755)));
    CLocalEnvironment environment(options());
    ASSERT_TRUE(environment.openAccount(L"u1"));
    // This update and the save below write the two config files whose modes are checked at the
    // end.
    ASSERT_TRUE(environment.userConfig().update([](CUserSettings& s) { s.groupsMd5 = L"g"; }));
    ASSERT_TRUE(environment.globalConfig().save());

    const CLocalPaths paths = environment.paths();
    for (const std::wstring& dir : {paths.usersDir, paths.logDir, paths.tempDir, paths.accountDir, paths.audioDir,
                                    paths.videoDir, paths.imageDir, paths.thumbnailDir, paths.filesDir,
                                    paths.photoDir, paths.dbDir, paths.updateDir})
        EXPECT_EQ(modeOf(qs(dir)), 0700u) << qPrintable(qs(dir));
    EXPECT_EQ(modeOf(root() + "/config.txt"), 0600u);
    EXPECT_EQ(modeOf(qs(paths.accountDir) + "config.txt"), 0600u);
}

TEST_F(LocalEnvironmentTest, LinksPlantedInsideTheRootAreNotFollowed)
{
    CLocalEnvironment environment(options());
    const QString users = qs(environment.paths().usersDir);
    // The account folder and the db folder of another account as links to
    // folders outside, and a dangling one.
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, users + "u1"));
    EXPECT_FALSE(environment.openAccount(L"u1"));
    // Here the account folder is real and only its db subfolder is a link, so checking the account
    // folder alone would not be enough.
    ASSERT_TRUE(QDir().mkpath(users + "u2"));
    ASSERT_TRUE(QFile::link(outside, users + "u2/db"));
    EXPECT_FALSE(environment.openAccount(L"u2"));
    EXPECT_TRUE(QDir(outside).isEmpty()) << "nothing made through a link";
    const QString target = m_dir.filePath(QStringLiteral("made-by-link"));
    // A link can be made to a target that does not exist; creating a folder through it would bring
    // the target into being.
    ASSERT_TRUE(QFile::link(target, users + "u3"));
    EXPECT_FALSE(environment.openAccount(L"u3"));
    EXPECT_FALSE(QFileInfo::exists(target)) << "a dangling link must not create its target";
}

TEST_F(LocalEnvironmentTest, BuiltInServerIsTheDefaultOfTheGlobalSettings)
{
    {
        const CLocalEnvironment environment(options());
        EXPECT_EQ(qs(environment.globalConfig().host()), "127.0.0.1");
        EXPECT_EQ(environment.globalConfig().port(), 443);
        EXPECT_EQ(qs(environment.clientConfig().appName), "Velta");
    }
    // This backVersion is recent enough for port 8443 to be kept; the next test shows an older one
    // having its port replaced.
    writeFile(root() + "/config.txt", R"({"host":"im.example.org","port":8443,"backVersion":"3.0.7.1"})");
    const CLocalEnvironment environment(options());
    EXPECT_EQ(qs(environment.globalConfig().host()), "im.example.org");
    EXPECT_EQ(environment.globalConfig().port(), 8443);
}

TEST_F(LocalEnvironmentTest, ConstructionAppliesTheCacheAndMigrates)
{
    writeFile(root() + "/config.txt", R"({"host":"h","port":8000,"backVersion":"3.0.1.0"})");
    // Cached settings are a list of typed key and value texts: "1" under banSendFile has to be
    // read as true.
    const QJsonObject cache{{"md5", "m1"},
                            {"list", QJsonArray{QJsonObject{{"type", "text"}, {"key", "banSendFile"}, {"value", "1"}}}}};
    writeFile(root() + "/sc.db", QJsonDocument(cache).toJson(QJsonDocument::Compact) + "\n");

    CLocalEnvironment environment(options());
    EXPECT_EQ(environment.globalConfig().port(), 443) << "a file from before 3.0.3.2 gets port 443";
    EXPECT_EQ(environment.globalConfig().backVersion(), environment.deviceInfo().version);
    EXPECT_EQ(qs(environment.moduleConfig().get().md5), "m1");
    EXPECT_TRUE(environment.moduleConfig().get().banSendFile);

    ModuleConfigInfo fromServer = environment.moduleConfig().get();
    fromServer.md5 = L"m2";
    fromServer.banSendFile = false;
    // The cache does not mention allowEditData, so its return to true after the reload shows that
    // reloading starts from the defaults rather than writing over the current values.
    fromServer.allowEditData = false;
    // Replaces the configuration in memory only: the reload below still finds m1 in the cache
    // file.
    environment.moduleConfig().set(fromServer);
    environment.reloadModuleConfig();
    EXPECT_EQ(qs(environment.moduleConfig().get().md5), "m1") << "logout returns to the cached configuration";
    EXPECT_TRUE(environment.moduleConfig().get().allowEditData);
}

TEST_F(LocalEnvironmentTest, LoginSetsTheRemoteControlFlagAndTheChangePasswordAddress)
{
    const QString ini = m_dir.filePath(QStringLiteral("config.ini"));
    writeFile(ini, "[setting]\nhost=im.test\nport=5222\n"
                   "editPasswordUrl=\"pw.html#/{loginId}/${ticket}\"\n[support]\np2p=1\nsingelExample=1\n");
    CLocalEnvironmentOptions o = options();
    o.configIniPath = ini;
    CLocalEnvironment environment(o);
    EXPECT_EQ(qs(environment.globalConfig().host()), "im.test");
    EXPECT_EQ(environment.globalConfig().port(), 5222);
    // p2p=1 in the ini does not switch p2p on, while singelExample=1 from the same section takes
    // effect.
    EXPECT_FALSE(environment.supportConfig().p2p);
    EXPECT_TRUE(environment.supportConfig().singelExample);

    EXPECT_FALSE(environment.supportConfig().remoteControl);
    environment.setRemoteControl(true);
    EXPECT_TRUE(environment.supportConfig().remoteControl);

    environment.setEditPasswordLoginId(L"alice");
    // Only {loginId} is filled in; ${ticket} stays in place.
    EXPECT_EQ(qs(environment.clientConfig().editPasswordUrl), "pw.html#/alice/${ticket}");
    // The space becomes %20 and the slash %2F; a bare slash would add a segment to the address.
    // Had the first login overwritten the template, no {loginId} would be left to replace and
    // alice would remain.
    environment.setEditPasswordLoginId(L"bob smith/1");
    EXPECT_EQ(qs(environment.clientConfig().editPasswordUrl), "pw.html#/bob%20smith%2F1/${ticket}")
        << "each login starts from the template, the id percent-encoded";
}

TEST(LocalEnvironment, IsSameWString)
{
    // The comparison is exact: case counts, and a blank is not the same as empty.
    EXPECT_TRUE(isSameWString(L"Solvane", L"Solvane"));
    EXPECT_FALSE(isSameWString(L"Solvane", L"solvane"));
    EXPECT_FALSE(isSameWString(L"", L" "));
}
