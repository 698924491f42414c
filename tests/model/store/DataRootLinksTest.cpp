// Links planted inside the data root, one at a time, each met by the real
// writer of that place: the logs, the UI log, the account folders and their
// database, the avatars and both settings files. Nothing is written (or
// made, or set to another mode) outside the root, and the write fails with
// an error that names the link.
#include "StoreTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/SafePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

unsigned linkModeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

QStringList entriesBelow(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

struct Writers {
    QString root;
    CLocalEnvironment& environment;
};

struct PlantedLink {
    const char* name;
    const char* link;    // below the root
    bool toFile;         // the link points at a file outside, else a folder
    // The real writer of that place; what it gave.
    std::function<bool(Writers&)> write;
    // The path whose write the error is asked for.
    const char* written;
};

bool logOnce(const QString& dir)
{
    CLevelLog log;
    log.setLogDir(dir.toStdWString());
    log.error(L"planted link test");
    flushLogs();
    // Whether the entry reached a file below the folder (through the link).
    for (const QString& entry : entriesBelow(dir)) {
        if (entry.endsWith(QStringLiteral("/error.log")))
            return true;
    }
    return false;
}

// The login's steps for the account: its folders and settings, its database.
bool openAccountAndDatabase(Writers& w)
{
    CLocalDatabase db;
    const bool opened = db.open(w.root + "/Users/u1/db/ZU.db");
    return w.environment.openAccount(L"u1") || opened;
}

const std::vector<PlantedLink>& plantedLinks()
{
    static const std::vector<PlantedLink> links = {
        {"the log folder", "log", false, [](Writers& w) { return logOnce(w.root + "/log/"); },
            "log/2024-01-01/error.log"},
        {"the UI log folder", "log/UI", false, [](Writers& w) { return logOnce(w.root + "/log/UI/"); },
            "log/UI/2024-01-01/error.log"},
        {"Users", "Users", false,
            openAccountAndDatabase,
            "Users/u1/config.txt"},
        {"the account folder", "Users/u1", false,
            openAccountAndDatabase,
            "Users/u1/config.txt"},
        {"the photo folder", "Users/u1/photo", false,
            [](Writers& w) {
                const QString fetched = w.root + "/temp/fetched.jpg";
                QFile file(fetched);
                file.open(QIODevice::WriteOnly);
                file.write("jpeg");
                file.close();
                return SafePath::moveInto(fetched, w.root + "/Users/u1/photo/u1.jpg");
            },
            "Users/u1/photo/u1.jpg"},
        {"an avatar", "Users/u1/photo/u2.jpg", true,
            [](Writers& w) { return SafePath::replaceFile(w.root + "/Users/u1/photo/u2.jpg", "jpeg"); },
            "Users/u1/photo/u2.jpg"},
        {"the root settings", "config.txt", true, [](Writers& w) { return w.environment.globalConfig().save(); },
            "config.txt"},
        {"the account settings", "Users/u1/config.txt", true,
            [](Writers& w) {
                w.environment.openAccount(L"u1");
                return w.environment.userConfig().save();
            },
            "Users/u1/config.txt"},
    };
    return links;
}

TEST(DataRootLinksTest, NoPlantedLinkLeadsAWriteOutOfTheRoot)
{
    for (const PlantedLink& planted : plantedLinks()) {
        SCOPED_TRACE(planted.name);
        QTemporaryDir dir;
        const QString root = dir.filePath("data");
        const QString outside = dir.filePath("outside");
        const QString victim = outside + "/victim";
        ASSERT_TRUE(QDir().mkpath(outside));
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the victim's own bytes");
        }
        ASSERT_TRUE(QFile::setPermissions(victim, QFileDevice::Permissions(0x6644)));
        const unsigned victimMode = linkModeOf(victim);

        auto environment = makeTestEnvironment(root);
        // The account folder is there before the link is planted below it.
        if (QString(planted.link).startsWith("Users/u1/")) {
            ASSERT_TRUE(environment->openAccount(L"u1"));
        }
        const QString link = root + "/" + planted.link;
        QDir().mkpath(QFileInfo(link).absolutePath());
        QFile::remove(link);
        QDir(link).removeRecursively();
        ASSERT_TRUE(QFile::link(planted.toFile ? victim : outside, link));

        Writers writers{root, *environment};
        EXPECT_FALSE(planted.write(writers)) << "the write reports its failure";

        EXPECT_EQ(entriesBelow(outside), QStringList{victim}) << "nothing made outside";
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the victim's own bytes"));
        EXPECT_EQ(linkModeOf(victim), victimMode);
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link is left as it was";

        // The error names the link.
        QString error;
        const QString written = root + "/" + planted.written;
        EXPECT_FALSE(SafePath::replaceFile(written, "x", &error));
        EXPECT_TRUE(error.contains(QStringLiteral(" is a symbolic link"))) << error.toStdString();
        EXPECT_TRUE(error.startsWith(link)) << error.toStdString();
    }
}

TEST(DataRootLinksTest, EveryFolderTheWritersMakeIsPrivate)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("data");
    const mode_t old = ::umask(022);
    auto environment = makeTestEnvironment(root);
    ASSERT_TRUE(environment->openAccount(L"u1"));
    ASSERT_TRUE(logOnce(root + "/log/UI/"));
    ASSERT_TRUE(environment->userConfig().save());
    ::umask(old);
    for (const QString& entry : entriesBelow(root)) {
        const unsigned expected = QFileInfo(entry).isDir() ? 0700u : 0600u;
        EXPECT_EQ(linkModeOf(entry), expected) << entry.toStdString();
    }
}

} // namespace
