// The private runtime folder: the session's when it is private to the user,
// else a folder of the data root; never a link, a file or another user's
// folder, whoever made it first.
#include "foundation/PrivateRuntime.h"

#include "tests/support/LocalUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a fresh folder and puts XDG_RUNTIME_DIR back afterwards, because the variable
// belongs to the whole process and the tests change it freely.
class PrivateRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
        // is needed to restore the right one.
        hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    QString path(const char* name) const { return home.filePath(QString::fromLatin1(name)); }
    // Uses lstat, so a link reports its own mode and not that of its target. The mask keeps the
    // sticky bit as well (01777), and 0 means the path could not be read.
    static unsigned modeOf(const QString& folder)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 ? (info.st_mode & 07777) : 0u;
    }

    QTemporaryDir home;
    QByteArray saved;
    bool hadRuntime = false;
};

} // namespace

TEST_F(PrivateRuntimeTest, TheSessionFolderOnlyWhenItIsPrivate)
{
    const QString session = path("session");
    const QString dataRoot = path("data/velta");
    // Only the session folder is made here. The data root is left for privateRuntimeDir to create,
    // so the mode checks below cover folders it made itself.
    ASSERT_TRUE(QDir().mkpath(session));
    const struct {
        const char* what;
        // An empty value stands for the variable being unset.
        QByteArray runtime;
        unsigned mode;
        bool session; // else the data root's folder
    } cases[] = {
        {"private session folder", session.toLocal8Bit(), 0700, true},
        {"unset", QByteArray(), 0700, false},
        {"open to others", session.toLocal8Bit(), 0755, false},
        {"open to everybody", session.toLocal8Bit(), 01777, false},
        {"relative name", "session", 0700, false},
        {"missing folder", path("none").toLocal8Bit(), 0700, false},
    };
    for (const auto& c : cases) {
        // The folder is shared by the cases, so its mode is set anew for each one.
        ASSERT_EQ(::chmod(QFile::encodeName(session).constData(), c.mode), 0);
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime);
        const QString found = privateRuntimeDir(dataRoot);
        EXPECT_EQ(found, c.session ? session : dataRoot + QStringLiteral("/run")) << c.what;
        if (!c.session) {
            EXPECT_EQ(modeOf(dataRoot + QStringLiteral("/run")), 0700u) << c.what;
            EXPECT_EQ(modeOf(dataRoot), 0700u) << c.what;
        }
    }
}

TEST_F(PrivateRuntimeTest, TheToolkitIsGivenThePrivateFolderWhenTheSessionHasNone)
{
    const QString session = path("session");
    const QString dataRoot = path("data/velta");
    ASSERT_TRUE(QDir().mkpath(session));
    ASSERT_EQ(::chmod(QFile::encodeName(session).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", session.toLocal8Bit());
    usePrivateRuntimeDir(dataRoot);
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), session.toLocal8Bit());
    // Has to come before the loop below, which makes the data root's folder.
    EXPECT_FALSE(QFileInfo::exists(dataRoot)) << "nothing made while the session's folder serves";

    for (const bool unset : {true, false}) {
        if (unset) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(session).constData(), 0777), 0);
            // The round before left the variable pointing at the data root's folder, so it must be
            // turned back to the session, now open to everybody, for this round to test anything.
            qputenv("XDG_RUNTIME_DIR", session.toLocal8Bit());
        }
        usePrivateRuntimeDir(dataRoot);
        EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(dataRoot + QStringLiteral("/run"))) << unset;
    }
}

TEST_F(PrivateRuntimeTest, NothingPlantedInTheDataRootIsTaken)
{
    // With no session folder to choose, each call below has to decide on the data root alone.
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());

    // A link where the folder belongs: refused, and what it points at untouched.
    const QString linked = path("linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked + QStringLiteral("/run")));
    // A mode other than 0700 makes a change through the link visible: the target must still be
    // 0755 after the call.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    EXPECT_EQ(privateRuntimeDir(linked), QString());
    EXPECT_EQ(modeOf(elsewhere.path()), 0755u);

    // A file in its place.
    const QString filed = path("filed");
    ASSERT_TRUE(QDir().mkpath(filed));
    QFile file(filed + QStringLiteral("/run"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty string is the refusal; there is no further folder to fall back on.
    EXPECT_EQ(privateRuntimeDir(filed), QString());

    // A data root that is itself a link.
    const QString rootLink = path("rootlink");
    ASSERT_TRUE(QFile::link(elsewhere.path(), rootLink));
    EXPECT_EQ(privateRuntimeDir(rootLink), QString());
    // The refusal must come before anything is created, or a run folder would appear in the link's
    // target.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("run"))));

    // A folder left open to others is made private again.
    const QString opened = path("opened");
    ASSERT_TRUE(QDir().mkpath(opened + QStringLiteral("/run")));
    ASSERT_EQ(::chmod(QFile::encodeName(opened + QStringLiteral("/run")).constData(), 0777), 0);
    // Unlike the cases above, this is a real folder of this user, so it is kept and its mode
    // corrected from 0777 to 0700.
    EXPECT_EQ(privateRuntimeDir(opened), opened + QStringLiteral("/run"));
    EXPECT_EQ(modeOf(opened + QStringLiteral("/run")), 0700u);

    // A data root has to be an absolute path; an empty or relative one gives no folder.
    EXPECT_EQ(privateRuntimeDir(QString()), QString());
    EXPECT_EQ(privateRuntimeDir(QStringLiteral("relative/velta")), QString());
}

TEST_F(PrivateRuntimeTest, AnotherUsersFoldersAreNeverTaken)
{
    const ScopedLocalUser other;
    if (!other.valid())
        GTEST_SKIP() << other.reason().toStdString();
    // The session folder and the data root's folder were both made by the
    // other user first, private to them.
    const QString session = path("session");
    const QString dataRoot = path("data/velta");
    for (const QString& folder : {session, dataRoot + QStringLiteral("/run")}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // Giving a folder to another user takes privileges an ordinary process lacks. Only the run
        // folder changes hands, the data root above it stays with this user.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), other.uid(), other.gid()), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
    qputenv("XDG_RUNTIME_DIR", session.toLocal8Bit());
    // Both folders have the right mode, 0700, so the owner alone is the reason to refuse them.
    EXPECT_EQ(privateRuntimeDir(dataRoot), QString());
    // Removing a folder depends on rights in its parent, which is still this user's. With the name
    // free again, the next call can make a run folder of its own, while the session folder is
    // still refused.
    ASSERT_EQ(::rmdir(QFile::encodeName(dataRoot + QStringLiteral("/run")).constData()), 0);
    EXPECT_EQ(privateRuntimeDir(dataRoot), dataRoot + QStringLiteral("/run"));
    ASSERT_EQ(::rmdir(QFile::encodeName(session).constData()), 0);
}

TEST_F(PrivateRuntimeTest, PeersOfThisUserAndOfAnother)
{
    int pair[2];
    // Both ends are made by this process, so the peer seen from either one is this user.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(localPeerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // An invalid descriptor has no peer to ask about and counts as not this user.
    EXPECT_FALSE(localPeerIsThisUser(-1));

    const ScopedLocalUser other;
    if (!other.valid())
        GTEST_SKIP() << other.reason().toStdString();
    // A socket the other user may reach (the test's own folders are closed
    // to others); the kernel notes who connected.
    QTemporaryDir shared(QStringLiteral("/tmp/vt-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QByteArray name = QFile::encodeName(shared.filePath(QStringLiteral("peer.sock")));
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing zero byte, which is already there because the
    // structure was zeroed and memcpy copies the name alone.
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    // QTemporaryDir makes its folder with mode 0700. The other user needs search permission on the
    // folder to reach the socket and write permission on the socket to connect.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(name.constData(), 0777), 0);
    // The connection can complete before accept is called, since the listening socket queues it.
    // The result tells a failed socket or connect (2) from success (0).
    const int connected = other.run([&address] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? 0 : 2;
    });
    // Must hold before accept, which would otherwise wait for a connection that never came.
    ASSERT_EQ(connected, 0);
    const int accepted = ::accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(localPeerIsThisUser(accepted));
    ::close(accepted);
    ::close(server);
}
