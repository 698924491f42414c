/*
 * Checks how the client's settings and remembered accounts move between memory, the JSON file and
 * the secret store. A typical test writes a file, loads it through reload() and looks at the
 * values, or changes the record and then reads the file back to see what was saved. Passwords take
 * a separate path: they belong in the secret store and in memory, while the file keeps an empty
 * "p". The store and the defaults are set before load(), and a record needs a load() before it can
 * save, because that call tells it which file is its own.
 */
#include "foundation/GlobalConfig.h"

#include "foundation/DeviceIdentity.h"
#include "tests/support/InMemorySecretStore.h"
#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

// GoogleTest builds a new fixture for each test, so folder, secret store and record start fresh
// every time. m_config is not loaded here: a test calls load(path()) itself or works with the
// separate record from reload().
class GlobalConfigTest : public ::testing::Test
{
protected:
    GlobalConfigTest() { m_config.setSecretStore(m_secrets); }

    std::wstring path() const { return m_dir.filePath(QStringLiteral("config.txt")).toStdWString(); }

    // Replaces the whole content, so table cases that run one after another do not mix.
    void writeFile(const QByteArray& content)
    {
        QFile file(qs(path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray readFile() const
    {
        QFile file(qs(path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Missing or broken JSON gives an empty object, so lookups yield default values instead of
    // failing. A check for an empty or false value therefore does not prove that the key is there.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(readFile()).object(); }

    // Login names in list order.
    QStringList names() const
    {
        QStringList out;
        for (const CRememberedUser& user : m_config.users())
            out << qs(user.n);
        return out;
    }

    // The same list as names(), but taken from the file. Comparing the two shows whether a change
    // has been saved or is only in memory.
    QStringList fileNames() const
    {
        QStringList out;
        for (const QJsonValue& user : fileObject().value("users").toArray())
            out << user.toObject().value("n").toString();
        return out;
    }

    // Loads a fresh record from the file, with the same secret store.
    std::unique_ptr<CGlobalConfig> reload() const
    {
        auto config = std::make_unique<CGlobalConfig>();
        config->setSecretStore(m_secrets);
        // A host and port no real setting uses together, so a value that fell back to the defaults
        // can be recognized.
        config->setDefaults(L"built.in", 443);
        config->load(path());
        return config;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>();
    CGlobalConfig m_config;
};

} // namespace

TEST_F(GlobalConfigTest, LoadRules)
{
    // Host and port are judged separately, so one bad value does not discard the other. The text
    // "8443" is not converted to a number, and 70000 lies above the highest port, 65535; both fall
    // back to 443.
    const struct {
        const char* file;
        const char* host;
        int port;
        const char* backVersion;
    } cases[] = {
        {"", "built.in", 443, ""},
        {"not json", "built.in", 443, ""},
        {R"({"host":"","port":0})", "built.in", 443, ""},            // empty host and port 0 keep the built-in server
        {R"({"host":"im.example.org"})", "im.example.org", 443, ""}, // no port keeps the built-in port
        {R"({"port":"8443"})", "built.in", 443, ""},                 // a port that is no number
        {R"({"port":70000})", "built.in", 443, ""},                  // nor a port
        {R"({"host":"h","port":8443,"backVersion":"3.0.5.0"})", "h", 8443, "3.0.5.0"},
    };
    for (const auto& c : cases) {
        writeFile(c.file);
        const auto config = reload();
        EXPECT_EQ(qs(config->host()), c.host) << c.file;
        EXPECT_EQ(config->port(), c.port) << c.file;
        EXPECT_EQ(qs(config->backVersion()), c.backVersion) << c.file;
        EXPECT_TRUE(config->users().empty()) << c.file;
    }
}

TEST_F(GlobalConfigTest, TheCaFileSettingIsReadAndKeptBySaves)
{
    writeFile(R"({"host":"127.0.0.1","port":18443,"caFile":"/srv/ca.pem"})");
    auto config = reload();
    EXPECT_EQ(qs(config->caFile()), "/srv/ca.pem");
    // setServer saves on its own, so the file can be checked right away.
    ASSERT_TRUE(config->setServer(L"127.0.0.1", 18444));
    EXPECT_EQ(fileObject().value("caFile").toString(), "/srv/ca.pem") << "a save must not drop the user's setting";

    // A value of the wrong type counts as not set; it is not turned into the text "7".
    writeFile(R"({"caFile":7})");
    EXPECT_EQ(qs(reload()->caFile()), "") << "only a text names a file";
    writeFile(R"({"host":"h"})");
    config = reload();
    ASSERT_TRUE(config->setServer(L"h", 443));
    EXPECT_FALSE(fileObject().contains("caFile")) << "absent stays absent";
}

TEST_F(GlobalConfigTest, LogSettingsAreReadCheckedAndKeptBySaves)
{
    // 64 is the fallback for a missing, zero, negative, non-numeric or too large limit;
    // 99999999999 does not fit a 32-bit int. logVerbose accepts a JSON true and not a text such as
    // "yes".
    const struct {
        const char* file;
        int limitMiB;
        bool verbose;
    } cases[] = {
        {R"({"host":"h"})", 64, false},
        {R"({"logDayLimitMiB":8,"logVerbose":true})", 8, true},
        {R"({"logDayLimitMiB":0})", 64, false},
        {R"({"logDayLimitMiB":-5})", 64, false},
        {R"({"logDayLimitMiB":"big"})", 64, false},
        {R"({"logDayLimitMiB":99999999999})", 64, false},
        {R"({"logVerbose":"yes"})", 64, false},
    };
    for (const auto& c : cases) {
        writeFile(c.file);
        auto config = reload();
        EXPECT_EQ(config->values().logDayLimitMiB, c.limitMiB) << c.file;
        EXPECT_EQ(config->values().logVerbose, c.verbose) << c.file;
        // The server change only serves to trigger a save. The fresh reload then shows that the
        // setting survived being written out.
        ASSERT_TRUE(config->setServer(L"h", 443));
        EXPECT_EQ(reload()->values().logDayLimitMiB, c.limitMiB) << "kept by a save: " << c.file;
        EXPECT_EQ(reload()->values().logVerbose, c.verbose) << "kept by a save: " << c.file;
    }
}

TEST_F(GlobalConfigTest, CloudDiskSchemeIsHttpUnlessTheFileSaysHttps)
{
    // Case and surrounding spaces are ignored, so " HTTPS " counts as https. Anything else falls
    // back to http, including other real schemes and values that are not text.
    const struct {
        const char* file;
        const char* scheme;
    } cases[] = {
        {R"({"host":"h"})", "http"},
        {R"({"cloudDiskScheme":"https"})", "https"},
        {R"({"cloudDiskScheme":" HTTPS "})", "https"},
        {R"({"cloudDiskScheme":"ftp"})", "http"},
        {R"({"cloudDiskScheme":"file"})", "http"},
        {R"({"cloudDiskScheme":1})", "http"},
    };
    for (const auto& c : cases) {
        writeFile(c.file);
        auto config = reload();
        EXPECT_EQ(qs(config->cloudDiskScheme()), c.scheme) << c.file;
        ASSERT_TRUE(config->setServer(L"h", 443));
        EXPECT_EQ(qs(reload()->cloudDiskScheme()), c.scheme) << "kept by a save: " << c.file;
    }
}

TEST_F(GlobalConfigTest, RememberedAccountsFromTheFile)
{
    // Of the four entries two survive: the number 5 is no account and the last object has no name.
    // The "p" of the first must be ignored in favor of the store.
    writeFile(R"({"users":[{"n":"a","p":"Q2lwaGVy","auto":true,"uid":"u1"},{"n":"b"},5,{"p":""}]})");
    m_secrets->writeSecret("a", "secret-a");
    const auto config = reload();
    const std::list<CRememberedUser> users = config->users();
    ASSERT_EQ(users.size(), 2u) << "entries without a name are dropped";
    EXPECT_EQ(qs(users.front().n), "a");
    EXPECT_EQ(qs(users.front().p), "secret-a") << "from the secret store, never from the file";
    EXPECT_TRUE(users.front().autoLogin);
    EXPECT_EQ(qs(users.front().uid), "u1");
    EXPECT_EQ(qs(users.back().n), "b");
    EXPECT_FALSE(users.back().autoLogin) << "a missing auto reads as false";
    EXPECT_EQ(qs(users.back().uid), "");

    // A "users" value that is not an array means no accounts, not a failed load.
    writeFile(R"({"users":null})");
    EXPECT_TRUE(reload()->users().empty());
    writeFile(R"({"users":{"n":"a"}})");
    EXPECT_TRUE(reload()->users().empty());
}

// The file asks for automatic login, but the store holds nothing for "a". Loading has to clear the
// flag, since there is no password to log in with.
TEST_F(GlobalConfigTest, AutomaticLoginWithoutAStoredPasswordEnds)
{
    writeFile(R"({"users":[{"n":"a","p":"","auto":true,"uid":"u1"}]})");
    const auto config = reload();
    ASSERT_EQ(config->users().size(), 1u);
    EXPECT_FALSE(config->users().front().autoLogin);
    EXPECT_EQ(qs(config->users().front().p), "");
}

TEST_F(GlobalConfigTest, LastAddedAccountComesFirst)
{
    m_config.load(path());
    ASSERT_TRUE(m_config.addUser(L"a", L"pa", false));
    ASSERT_TRUE(m_config.setUserId(L"a", L"u-a"));
    ASSERT_TRUE(m_config.addUser(L"b", L"pb", false));
    // Adding a known name moves its entry to the front instead of making a second one. The entry
    // starts over, which is why the uid set above is gone.
    ASSERT_TRUE(m_config.addUser(L"a", L"pa", false));
    EXPECT_EQ(names(), QStringList({"a", "b"}));
    EXPECT_EQ(fileNames(), QStringList({"a", "b"}));
    EXPECT_EQ(qs(m_config.users().front().uid), "") << "the uid waits for the next successful login";
    EXPECT_TRUE(readFile().endsWith("}\n"));
    // One compact object, keys sorted, then a line end.
    EXPECT_EQ(readFile(), R"({"backVersion":"","host":"127.0.0.1","port":443,"users":[)"
                          R"({"auto":false,"n":"a","p":"","uid":""},{"auto":false,"n":"b","p":"","uid":""}]})"
                          "\n");
}

TEST_F(GlobalConfigTest, PasswordsNeverReachAFile)
{
    // The umlaut makes the UTF-8 form differ from other encodings, so the search below must look
    // for the bytes as they would be written.
    const QString password = QStringLiteral("S3cr3t-pässwort");
    m_config.load(path());
    ASSERT_TRUE(m_config.addUser(L"alice", password.toStdWString(), true));
    ASSERT_TRUE(m_config.addUser(L"bob", L"bob-password-xyz", false));
    ASSERT_TRUE(m_config.setUserId(L"alice", L"u1"));

    EXPECT_EQ(m_secrets->secret("alice"), password);
    EXPECT_FALSE(m_secrets->contains("bob")) << "without automatic login no password is kept";
    // bob was added last and stands in front, so alice is at the back here and at index 1 in the
    // file.
    EXPECT_EQ(qs(m_config.users().back().p), password) << "alice logs in automatically from memory";
    EXPECT_EQ(qs(m_config.users().front().p), "");

    const QJsonArray users = fileObject().value("users").toArray();
    ASSERT_EQ(users.size(), 2);
    for (const QJsonValue& user : users)
        EXPECT_EQ(user.toObject().value("p"), QJsonValue(QString())) << "\"p\" is kept, empty";
    EXPECT_TRUE(users.at(1).toObject().value("auto").toBool());

    // Searches the whole folder, hidden files included, so a leftover from saving would be caught
    // as well as config.txt. Each password is looked for both as plain text and in Base64.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QString& secret : {password, QStringLiteral("bob-password-xyz")}) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << qPrintable(file.fileName());
            EXPECT_FALSE(bytes.contains(secret.toUtf8().toBase64())) << qPrintable(file.fileName());
        }
    }

    // The file holds no password, so a fresh record can only have this one from the store.
    const auto again = reload();
    EXPECT_EQ(qs(again->users().back().p), password);
    EXPECT_TRUE(again->users().back().autoLogin);
}

TEST_F(GlobalConfigTest, WithoutASecretServiceTheNameIsRememberedAndThePasswordIsNot)
{
    // The store refuses to work, yet adding the account succeeds. Automatic login is switched off,
    // because the password could not be found again at the next start.
    m_secrets->available = false;
    m_config.load(path());
    ASSERT_TRUE(m_config.addUser(L"alice", L"pw", true));
    ASSERT_EQ(m_config.users().size(), 1u);
    EXPECT_EQ(qs(m_config.users().front().n), "alice");
    EXPECT_EQ(qs(m_config.users().front().p), "");
    EXPECT_FALSE(m_config.users().front().autoLogin);
    EXPECT_EQ(fileNames(), QStringList({"alice"}));
    EXPECT_FALSE(readFile().contains("pw\""));

    // A record that was never given a store behaves like one whose store is unavailable.
    CGlobalConfig noStore;
    noStore.load(path());
    ASSERT_TRUE(noStore.addUser(L"bob", L"pw", true));
    EXPECT_FALSE(noStore.users().front().autoLogin);
}

TEST_F(GlobalConfigTest, LogoutEndsAutomaticLogin)
{
    m_config.load(path());
    ASSERT_TRUE(m_config.addUser(L"alice", L"pw", true));
    ASSERT_TRUE(m_secrets->contains("alice"));
    // Clearing the password takes effect in three places: the flag and password in memory, the
    // entry in the store and the "auto" value in the file.
    ASSERT_TRUE(m_config.setUserPassword(L"alice", L""));
    EXPECT_FALSE(m_config.users().front().autoLogin);
    EXPECT_EQ(qs(m_config.users().front().p), "");
    EXPECT_FALSE(m_secrets->contains("alice"));
    EXPECT_FALSE(fileObject().value("users").toArray().at(0).toObject().value("auto").toBool());

    const QByteArray before = readFile();
    // With the file deleted, its return with the same bytes proves that the call wrote it and
    // changed no account.
    QFile::remove(qs(path()));
    ASSERT_TRUE(m_config.setUserPassword(L"nobody", L"")) << "an unknown name still rewrites the file";
    EXPECT_EQ(readFile(), before);
}

// What a login does before the server answered, and at a logout before the
// secret store is asked: the record and the file change at once, the secret
// store is left alone (its prompt may stay open for long).
TEST_F(GlobalConfigTest, ListingAndEndingAutomaticLoginLeaveTheSecretStoreAlone)
{
    m_config.load(path());
    ASSERT_TRUE(m_config.addUser(L"alice", L"pw", true));
    ASSERT_TRUE(m_config.listUser(L"bob"));
    ASSERT_TRUE(m_config.endAutoLogin(L"alice"));
    EXPECT_EQ(names(), QStringList({"bob", "alice"}));
    EXPECT_EQ(fileNames(), QStringList({"bob", "alice"}));
    EXPECT_FALSE(m_config.users().back().autoLogin);
    EXPECT_EQ(qs(m_config.users().back().p), "");
    EXPECT_FALSE(fileObject().value("users").toArray().at(1).toObject().value("auto").toBool());
    // The single write comes from addUser; listUser and endAutoLogin add no call of their own.
    EXPECT_EQ(m_secrets->calls, QStringList({"write:alice"}));
}

// An automatic login with the password read from the secret store at the
// start does not write it there again (a locked keyring would prompt at
// every start); another password does.
TEST_F(GlobalConfigTest, AnAutomaticLoginWithTheKeptPasswordLeavesTheSecretStoreAlone)
{
    writeFile(R"({"users":[{"n":"alice","auto":true},{"n":"bob"}]})");
    m_secrets->writeSecret("alice", "pw");
    // Drops the write made by the line above, so the log holds just what the record itself asks
    // for.
    m_secrets->calls.clear();
    const auto config = reload();
    ASSERT_TRUE(config->addUser(L"alice", L"pw", true));
    // One read for alice and none for bob, who has no automatic login. The login then compares
    // with the password in memory, so it needs neither a second read nor a write.
    EXPECT_EQ(m_secrets->calls, QStringList({"read:alice"}));
    EXPECT_TRUE(config->users().front().autoLogin);
    EXPECT_EQ(qs(config->users().front().p), "pw");

    ASSERT_TRUE(config->addUser(L"alice", L"new-pw", true));
    ASSERT_TRUE(config->addUser(L"bob", L"pw", true));
    // alice is written because her password changed, bob because he had no stored password until
    // now.
    EXPECT_EQ(m_secrets->calls, QStringList({"read:alice", "write:alice", "write:bob"}));
    EXPECT_EQ(m_secrets->secret("alice"), "new-pw");
}

TEST_F(GlobalConfigTest, RemovedAccountIsForgottenAndTheFileFollowsAtTheNextSave)
{
    m_config.load(path());
    ASSERT_TRUE(m_config.addUser(L"alice", L"pw", true));
    ASSERT_TRUE(m_config.addUser(L"bob", L"", false));
    // Memory and store change at once, the file only at the next save. If the program ended in
    // between, the next start would still list alice, without a password.
    m_config.removeUser(L"alice");
    EXPECT_EQ(names(), QStringList({"bob"}));
    EXPECT_FALSE(m_secrets->contains("alice"));
    EXPECT_EQ(fileNames(), QStringList({"bob", "alice"})) << "not saved yet";
    ASSERT_TRUE(m_config.save());
    EXPECT_EQ(fileNames(), QStringList({"bob"}));
    m_config.removeUser(L"nobody");
    EXPECT_EQ(names(), QStringList({"bob"}));
}

TEST_F(GlobalConfigTest, VersionMigration)
{
    const QString running = qs(clientVersion());
    const struct {
        const char* backVersion;
        int port;
        bool rewritten;
    } cases[] = {
        {"3.0.2.9", 443, true},  // older than 3.0.3.2: the port is reset
        {"2.9", 443, true},
        {"3.0.3.2", 8000, true}, // only the version is rewritten
        {"3.0.10.0", 8000, true},
        {nullptr, 8000, false},  // no version: the file is left alone
    };
    for (const auto& c : cases) {
        QJsonObject object{{"host", "h"}, {"port", 8000}, {"users", QJsonArray{}}};
        if (c.backVersion)
            object.insert("backVersion", c.backVersion);
        // toJson() indents by default, while a save writes the compact form. A rewrite would
        // therefore change the bytes even if all values stayed the same, which is what the
        // comparison with the original relies on.
        const QByteArray original = QJsonDocument(object).toJson();
        writeFile(original);
        const auto config = reload();
        // Leaving the file alone also counts as success.
        ASSERT_TRUE(config->migrate(config->backVersion()));
        EXPECT_EQ(config->port(), c.port) << (c.backVersion ? c.backVersion : "none");
        if (c.rewritten) {
            EXPECT_EQ(fileObject().value("port").toInt(), c.port);
            EXPECT_EQ(fileObject().value("backVersion").toString(), running);
            EXPECT_EQ(qs(config->backVersion()), running);
        } else {
            EXPECT_EQ(readFile(), original);
            EXPECT_EQ(qs(config->backVersion()), "");
        }
    }
}

TEST_F(GlobalConfigTest, AFailedWriteIsReported)
{
    // Without a load there is no path to write to.
    CGlobalConfig neverLoaded;
    EXPECT_FALSE(neverLoaded.save());

    // A folder with the file's name blocks the write, even for root, which plain permission bits
    // would not stop.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config.txt")));
    m_config.load(path());
    EXPECT_FALSE(m_config.setServer(L"h", 1234));
    EXPECT_EQ(m_config.port(), 1234) << "the value stays in memory";
    // addUser saves as well, so it passes the failed write on to its caller.
    EXPECT_FALSE(m_config.addUser(L"a", L"", false));
}

TEST_F(GlobalConfigTest, WithoutAnAutostartEntryStartingWithTheSessionIsRefused)
{
    m_config.load(path());
    EXPECT_FALSE(m_config.isAutoStart());
    // A refused request must leave the state as it was, so the answer is false before and after.
    EXPECT_FALSE(m_config.setAutoStart(true));
    EXPECT_FALSE(m_config.isAutoStart());
}
