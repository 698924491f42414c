// Network locations of the desktop in a temporary home: the private folder
// with its link, the GTK bookmark line, exact removal and opening.
#include "platform/XdgNetworkLocation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>
#include <utility>
#include <vector>

namespace {

const QString kTarget = QStringLiteral("smb://10.1.2.3/$TOKEN0a1bff");
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QFileDevice::Permissions ownerAndOthers(const QString& path)
{
    return QFileInfo(path).permissions()
           & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
              | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
              | QFileDevice::ExeOther);
}

// HOME points at a fresh folder for each test; the XDG variables are unset so
// the default places follow it.
class NetworkLocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void TearDown() override
    {
        for (const auto& saved : m_saved) {
            if (saved.second.isNull())
                qunsetenv(saved.first);
            else
                qputenv(saved.first, saved.second);
        }
    }

    QString bookmarks() const { return m_home.filePath(QStringLiteral(".config/gtk-3.0/bookmarks")); }

    QTemporaryDir m_home;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

} // namespace

TEST_F(NetworkLocationTest, CreatesOnlyWhatIsSafeAndSaysSo)
{
    struct Case
    {
        QString name;
        QString target;
        bool created;
    };
    const Case cases[] = {
        {QStringLiteral("张三的微盘"), kTarget, true},
        {QStringLiteral("欧阳.的微盘"), kTarget, true},
        {QStringLiteral("with blank"), QStringLiteral("smb://server.example/$TOKEN00"), true},
        {QStringLiteral("../escape"), kTarget, false},
        {QStringLiteral(".."), kTarget, false},
        {QStringLiteral("."), kTarget, false},
        {QStringLiteral("J..的微盘"), kTarget, true},
        {QStringLiteral("a/b"), kTarget, false},
        {QStringLiteral("a\\b"), kTarget, false},
        {QStringLiteral("line\nbreak"), kTarget, false},
        {QStringLiteral("tab\tin"), kTarget, false},
        {QString(), kTarget, false},
        {QStringLiteral("   "), kTarget, false},
        {QString(201, QLatin1Char('x')), kTarget, false},
        {QStringLiteral("web"), QStringLiteral("http://10.1.2.3/$TOKEN00"), false},
        {QStringLiteral("nohost"), QStringLiteral("smb:///$TOKEN00"), false},
        {QStringLiteral("password"), QStringLiteral("smb://u:secret@10.1.2.3/s"), false},
        {QStringLiteral("garbage"), QStringLiteral("smb://[::1/x"), false},
    };
    CXdgNetworkLocation location;
    const QString base = location.baseDir();
    ASSERT_TRUE(base.startsWith(m_home.path())) << base.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " -> " + c.target.toStdString());
        EXPECT_EQ(location.create(c.name, c.target, QString()), c.created);
        const QString folder = location.shortcutPath(c.name);
        if (!c.created) {
            EXPECT_TRUE(folder.isEmpty() || !QFileInfo::exists(folder));
            EXPECT_FALSE(readAll(bookmarks()).contains(' ' + c.name.toUtf8() + '\n'));
            continue;
        }
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(base).absolutePath());
        EXPECT_EQ(ownerAndOthers(folder), kOwnerOnlyFolder);
        const QString link = folder + QStringLiteral("/target.desktop");
        EXPECT_EQ(ownerAndOthers(link), kOwnerOnlyFile);
        EXPECT_TRUE(readAll(link).contains("\nURL=" + c.target.toUtf8() + "\n"));
        EXPECT_EQ(location.targetOf(c.name), c.target);
        EXPECT_TRUE(readAll(bookmarks()).contains(c.target.toUtf8() + ' ' + c.name.toUtf8() + '\n'));
    }
    EXPECT_EQ(ownerAndOthers(base), kOwnerOnlyFolder);
    EXPECT_EQ(ownerAndOthers(bookmarks()), kOwnerOnlyFile) << "the addresses name the user's shares";
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath(QStringLiteral("escape"))));
}

TEST_F(NetworkLocationTest, RemovesExactlyTheNamedLocation)
{
    // The user's own bookmarks, one of them a share whose label merely holds
    // the location's name.
    const QByteArray own = "file:///home/me/Docs Docs\n"
                           "smb://nas/music 张三的微盘 old\n"
                           "sftp://host/x 张三的微盘\n";
    writeAll(bookmarks(), own);
    CXdgNetworkLocation location;
    ASSERT_TRUE(location.create(QStringLiteral("张三的微盘"), kTarget, QString()));
    ASSERT_TRUE(location.create(QStringLiteral("张三的微盘"), QStringLiteral("smb://10.1.2.3/$TOKEN77"), QString()))
        << "created again: replaced";
    ASSERT_TRUE(location.create(QStringLiteral("李四的微盘"), kTarget, QString()));
    EXPECT_EQ(readAll(bookmarks()),
              own + "smb://10.1.2.3/$TOKEN77 张三的微盘\n" + kTarget.toUtf8() + " 李四的微盘\n");

    struct Step
    {
        QString name;
        bool zhangLeft;
        bool liLeft;
    };
    const Step steps[] = {
        {QStringLiteral("的微盘"), true, true},
        {QStringLiteral("张三"), true, true},
        {QStringLiteral("张三的微盘 "), true, true},
        {QStringLiteral("张三的微盘"), false, true},
        {QStringLiteral("张三的微盘"), false, true},
        {QStringLiteral("李四的微盘"), false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name.toStdString());
        EXPECT_TRUE(location.remove(step.name)) << "gone, or never there";
        EXPECT_EQ(QFileInfo::exists(location.shortcutPath(QStringLiteral("张三的微盘"))), step.zhangLeft);
        EXPECT_EQ(QFileInfo::exists(location.shortcutPath(QStringLiteral("李四的微盘"))), step.liLeft);
        EXPECT_EQ(readAll(bookmarks()).contains(" 张三的微盘\n") && readAll(bookmarks()).contains("TOKEN77"),
                  step.zhangLeft);
    }
    EXPECT_EQ(readAll(bookmarks()), own) << "the user's own lines stay, in their order";
    EXPECT_FALSE(location.remove(QStringLiteral("../x")));
}

TEST_F(NetworkLocationTest, RemovingTheLastLocationLeavesNoEmptyFile)
{
    const QString gtkFolder = QFileInfo(bookmarks()).absolutePath();
    CXdgNetworkLocation location;
    ASSERT_TRUE(location.create(QStringLiteral("张三的微盘"), kTarget, QString()));
    ASSERT_TRUE(QFileInfo::exists(bookmarks()));
    EXPECT_TRUE(location.remove(QStringLiteral("张三的微盘")));
    EXPECT_FALSE(QFileInfo::exists(bookmarks())) << "the file was made for the location alone";
    EXPECT_FALSE(QFileInfo::exists(gtkFolder)) << "and so was its folder";

    // The folder holds the user's other settings: it stays.
    writeAll(gtkFolder + QStringLiteral("/settings.ini"), "[Settings]\n");
    ASSERT_TRUE(location.create(QStringLiteral("张三的微盘"), kTarget, QString()));
    EXPECT_TRUE(location.remove(QStringLiteral("张三的微盘")));
    EXPECT_FALSE(QFileInfo::exists(bookmarks()));
    EXPECT_EQ(readAll(gtkFolder + QStringLiteral("/settings.ini")), "[Settings]\n");

    // An empty file of the user's is left as it is when nothing was removed.
    writeAll(bookmarks(), "");
    EXPECT_TRUE(location.remove(QStringLiteral("张三的微盘")));
    EXPECT_TRUE(QFileInfo::exists(bookmarks()));
}

TEST_F(NetworkLocationTest, FailureLeavesNothingBehind)
{
    CXdgNetworkLocation location;
    // The bookmarks cannot be written: a file stands where their folder goes.
    writeAll(m_home.filePath(QStringLiteral(".config/gtk-3.0")), "not a folder");
    EXPECT_FALSE(location.create(QStringLiteral("张三的微盘"), kTarget, QString()));
    EXPECT_FALSE(QFileInfo::exists(location.shortcutPath(QStringLiteral("张三的微盘"))));
    EXPECT_FALSE(location.open(QStringLiteral("张三的微盘")));
    QFile::remove(m_home.filePath(QStringLiteral(".config/gtk-3.0")));

    // A link in place of the private folder is not followed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(location.baseDir()).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), location.baseDir()));
    EXPECT_FALSE(location.create(QStringLiteral("张三的微盘"), kTarget, QString()));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    ASSERT_TRUE(QFile::remove(location.baseDir()));

    // A link planted under the location's name is replaced, and removal
    // deletes the link, not what it points at.
    QDir().mkpath(location.baseDir());
    writeAll(elsewhere.filePath(QStringLiteral("keep.txt")), "mine");
    ASSERT_TRUE(QFile::link(elsewhere.path(), location.shortcutPath(QStringLiteral("planted"))));
    EXPECT_TRUE(location.remove(QStringLiteral("planted")));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("keep.txt"))));
    ASSERT_TRUE(QFile::link(elsewhere.path(), location.shortcutPath(QStringLiteral("planted"))));
    EXPECT_TRUE(location.create(QStringLiteral("planted"), kTarget, QString()));
    EXPECT_FALSE(QFileInfo(location.shortcutPath(QStringLiteral("planted"))).isSymLink());
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("target.desktop"))));
}

TEST_F(NetworkLocationTest, OpensThroughTheFileManagerAndNeverPutsTheAddressInArguments)
{
    // The address holds the access token: it goes to the file manager over
    // the session bus, and without one only the private folder is opened.
    QStringList started;
    QStringList shown;
    bool fileManager = true;
    CXdgNetworkLocation::Options options;
    options.launch = [&started](const QString& program, const QStringList& arguments) {
        started.append(program + QLatin1Char('|') + arguments.join(QLatin1Char('|')));
        return true;
    };
    options.fileManager = [&](const QString& method, const QStringList& addresses) {
        if (fileManager)
            shown.append(method + QLatin1Char('|') + addresses.join(QLatin1Char('|')));
        return fileManager;
    };
    CXdgNetworkLocation location(options);
    EXPECT_FALSE(location.open(QStringLiteral("张三的微盘"))) << "not created yet";
    ASSERT_TRUE(location.create(QStringLiteral("张三的微盘"), kTarget, QString()));
    EXPECT_TRUE(location.open(QStringLiteral("张三的微盘")));
    fileManager = false;
    EXPECT_TRUE(location.open(QStringLiteral("张三的微盘")));
    EXPECT_EQ(shown, QStringList({QStringLiteral("ShowFolders|") + kTarget}));
    EXPECT_EQ(started, QStringList({QStringLiteral("xdg-open|") + location.shortcutPath(QStringLiteral("张三的微盘"))}));
    for (const QString& one : qAsConst(started))
        EXPECT_FALSE(one.contains(QStringLiteral("0a1bff"))) << one.toStdString();

    // The shared accessor hands out what a test installs.
    setNetworkLocation(&location);
    EXPECT_EQ(&networkLocation(), &location);
    setNetworkLocation(nullptr);
    EXPECT_NE(&networkLocation(), &location);
}

TEST_F(NetworkLocationTest, OpensOnlyInsideTheShare)
{
    const struct {
        QString path;
        QString inside; // "<null>" when refused
    } paths[] = {
        {"/共享/a.docx", "共享/a.docx"},
        {"共享\\部门\\b.txt", "共享/部门/b.txt"},
        {"//a/./b//", "a/b"},
        {"/", ""},
        {"", ""},
        {"/a/../../etc/passwd", "<null>"},
        {"..", "<null>"},
        {"a/\n/b", "<null>"},
    };
    for (const auto& c : paths) {
        const QString inside = pathInsideShare(c.path);
        EXPECT_EQ(inside.isNull() ? QStringLiteral("<null>") : inside, c.inside) << c.path.toStdString();
    }

    QStringList started;
    QStringList shown;
    bool fileManager = true;
    CXdgNetworkLocation::Options options;
    options.launch = [&started](const QString& program, const QStringList& arguments) {
        started.append(program + QLatin1Char('|') + arguments.join(QLatin1Char('|')));
        return true;
    };
    options.fileManager = [&](const QString& method, const QStringList& addresses) {
        if (fileManager)
            shown.append(method + QLatin1Char('|') + addresses.join(QLatin1Char('|')));
        return fileManager;
    };
    CXdgNetworkLocation location(options);
    const QString name = QStringLiteral("张三的微盘");
    EXPECT_FALSE(location.openInside(name, QStringLiteral("/a.txt"), false)) << "no location yet";
    ASSERT_TRUE(location.create(name, kTarget, QString()));
    EXPECT_TRUE(location.openInside(name, QStringLiteral("/共享/a b.docx"), false));
    EXPECT_TRUE(location.openInside(name, QStringLiteral("/共享/a b.docx"), true));
    EXPECT_TRUE(location.openInside(name, QStringLiteral("/"), true));
    EXPECT_FALSE(location.openInside(name, QStringLiteral("/共享/../../x"), false));
    // Programs and launchers of others are shown in their folder, not picked out.
    for (const char* program : {"/共享/setup.exe", "/共享/run.sh", "/共享/app.desktop", "/共享/tool.JAR"})
        EXPECT_TRUE(location.openInside(name, QString::fromUtf8(program), false));
    const QString shared = kTarget + "/%E5%85%B1%E4%BA%AB";
    EXPECT_EQ(shown, QStringList({"ShowItems|" + shared + "/a%20b.docx", "ShowFolders|" + shared,
                         "ShowFolders|" + kTarget, "ShowFolders|" + shared, "ShowFolders|" + shared,
                         "ShowFolders|" + shared, "ShowFolders|" + shared}));
    // Without a file manager nothing reaches inside, and no program is
    // handed the address.
    fileManager = false;
    EXPECT_FALSE(location.openInside(name, QStringLiteral("/共享/a b.docx"), false));
    EXPECT_TRUE(started.isEmpty()) << started.join(' ').toStdString();
}

// The cloud disk makes its location on a worker thread while the main window
// may already open it: a location whose folder is seen has its link too (the
// folder is made before the link inside it), so opening it never fails
// half-way through its making.
TEST_F(NetworkLocationTest, ALocationSeenWhileMadeIsOpenedWhole)
{
    CXdgNetworkLocation::Options options;
    options.launch = [](const QString&, const QStringList&) { return true; };
    options.fileManager = [](const QString&, const QStringList&) { return true; };
    CXdgNetworkLocation location(options);
    constexpr int kLocations = 200;
    const auto nameOf = [](int i) { return QStringLiteral("微盘%1").arg(i); };
    std::thread maker([&] {
        for (int i = 0; i < kLocations; ++i)
            location.create(nameOf(i), kTarget, QString());
    });
    int halfMade = 0;
    for (int i = 0; i < kLocations; ++i) {
        const QString folder = location.shortcutPath(nameOf(i));
        while (!QFileInfo(folder).isDir())
            std::this_thread::yield();
        if (!location.open(nameOf(i)))
            ++halfMade;
    }
    maker.join();
    EXPECT_EQ(halfMade, 0) << "locations opened between their folder and their link";
}
