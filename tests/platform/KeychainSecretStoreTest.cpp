// Stores and reads a secret for real, through QtKeychain and gnome-keyring on
// a private D-Bus session. The test re-runs itself inside
// `dbus-run-session`, after unlocking a fresh login keyring in a temporary
// home; the real user's keyring is never touched.

#include "foundation/GlobalConfig.h"
#include "platform/KeychainSecretStore.h"

#include "tests/foundation/QtPrinters.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include "tests/support/WaitLimit.h"

namespace {

const char* const kChildFlag = "VELTA_KEYCHAIN_SESSION";
constexpr int kDaemonDidNotStart = 77;

// The part that runs inside the private session.
void runInsidePrivateSession()
{
    auto store = std::make_shared<CKeychainSecretStore>(QStringLiteral("velta-test"), 20000);
    const QString secret = QStringLiteral("pässwört with spaces 1");
    const ISecretStore::Result first = store->writeSecret(QStringLiteral("alice"), secret);
    if (first == ISecretStore::Result::Unavailable)
        VELTA_SKIP_OR_FAIL_IN_CI("gnome-keyring started, but the Secret Service did not answer on the private bus");
    ASSERT_EQ(first, ISecretStore::Result::Ok);

    QString read;
    ASSERT_EQ(store->readSecret(QStringLiteral("alice"), read), ISecretStore::Result::Ok);
    EXPECT_EQ(read, secret);

    // The secret really sits in the Secret Service, not in some fallback.
    if (!QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                     QStringLiteral("velta-test"), QStringLiteral("user"),
                                                     QStringLiteral("alice")});
        ASSERT_TRUE(lookup.waitForFinished(velta_test::waitLimitMs(20000)));
        EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(), secret);
    }

    // From a worker thread the job runs on the main thread, which must be
    // running its event loop meanwhile.
    std::atomic<bool> done{false};
    ISecretStore::Result fromWorker = ISecretStore::Result::Failed;
    QString readByWorker;
    std::thread worker([&] {
        fromWorker = store->readSecret(QStringLiteral("alice"), readByWorker);
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    worker.join();
    EXPECT_EQ(fromWorker, ISecretStore::Result::Ok);
    EXPECT_EQ(readByWorker, secret);

    ASSERT_EQ(store->deleteSecret(QStringLiteral("alice")), ISecretStore::Result::Ok);
    EXPECT_EQ(store->readSecret(QStringLiteral("alice"), read), ISecretStore::Result::NotFound);
    EXPECT_EQ(store->deleteSecret(QStringLiteral("alice")), ISecretStore::Result::Ok) << "nothing left to delete";

    // The remembered account end to end: the password comes back from the
    // keyring in a new process state, and the settings file never holds it.
    QTemporaryDir dir;
    const std::wstring path = dir.filePath(QStringLiteral("config.txt")).toStdWString();
    {
        CGlobalConfig config;
        config.setSecretStore(store);
        config.load(path);
        ASSERT_TRUE(config.addUser(L"bob", L"bob-secret-123", true));
    }
    CGlobalConfig again;
    again.setSecretStore(store);
    again.load(path);
    ASSERT_EQ(again.users().size(), 1u);
    EXPECT_EQ(qs(again.users().front().p), "bob-secret-123");
    QFile file(qs(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("bob-secret-123"));
    EXPECT_TRUE(again.setUserPassword(L"bob", L""));
    EXPECT_EQ(store->readSecret(QStringLiteral("bob"), read), ISecretStore::Result::NotFound);
}

} // namespace

TEST(KeychainSecretStore, StoresAndReadsThroughGnomeKeyring)
{
    if (qEnvironmentVariableIsSet(kChildFlag)) {
        runInsidePrivateSession();
        return;
    }
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            VELTA_SKIP_OR_FAIL_IN_CI(tool << " is not installed");
    }

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("DISPLAY")); // no prompt window; the keyring is unlocked from stdin
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    // An empty line on stdin unlocks (creating it) the login keyring.
    const QString script = QStringLiteral(
        "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit %1; "
        "exec \"$0\" --gtest_filter=KeychainSecretStore.StoresAndReadsThroughGnomeKeyring")
                               .arg(kDaemonDidNotStart);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                 QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForStarted(velta_test::waitLimitMs(10000))) << "dbus-run-session did not start";
    if (!child.waitForFinished(velta_test::waitLimitMs(90000))) {
        child.kill();
        child.waitForFinished(velta_test::waitLimitMs(5000));
        FAIL() << "the keyring session did not finish:\n" << child.readAll().constData();
    }
    const QByteArray output = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == kDaemonDidNotStart)
        VELTA_SKIP_OR_FAIL_IN_CI("gnome-keyring-daemon could not start on a private D-Bus session");
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    ASSERT_EQ(child.exitCode(), 0) << output.constData();
    if (output.contains("[  SKIPPED ]"))
        VELTA_SKIP_OR_FAIL_IN_CI("skipped inside the keyring session:\n" << output.constData());
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
