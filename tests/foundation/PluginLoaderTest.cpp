/*
 * Checks where plug-ins are looked for and which of them are accepted. Files are named without a
 * folder, so loadPlugin has to find them through its own search. The environment variable read by
 * initRuns carries the count of init runs from a plug-in to the test, and each test that loads
 * plug-ins sets it to 0 first.
 */
#include "foundation/PluginLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

int initRuns()
{
    return qEnvironmentVariableIntValue("VELTA_TEST_PLUGIN_RUNS");
}

} // namespace

// The stand-in plug-ins are built beside this test program, its own folder.
TEST(PluginLoaderTest, LooksOnlyBesideTheProgramAndInItsLibFolder)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Started from elsewhere: the working folder plays no part.
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
    const QStringList folders = pluginFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], programFolder);
    // The path is compared in its cleaned form: a program in /opt/x/bin gives /opt/x/lib/velta.
    EXPECT_EQ(folders[1], QDir::cleanPath(programFolder + QStringLiteral("/../lib/velta")));
    EXPECT_FALSE(folders.contains(QDir::currentPath()));
    QDir::setCurrent(started);
}

TEST(PluginLoaderTest, BrokenPluginsAreRefusedWithoutRunningThem)
{
    const QString garbage = QCoreApplication::applicationDirPath() + QStringLiteral("/libvelta_test_garbage.so");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared library\n");
    file.close();

    qputenv("VELTA_TEST_PLUGIN_RUNS", "0");
    const struct {
        const char* file;
        const char* what;
    } cases[] = {
        {"libvelta_test_absent.so", "missing"},
        {"libvelta_test_garbage.so", "not a library"},
        {"libvelta_test_nosymbol.so", "needs a symbol nothing provides"},
        {"libvelta_test_noversion.so", "says no version"},
        {"libvelta_test_otherversion.so", "built for another version"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(loadPlugin(QString::fromLatin1(c.file))) << c.what;
        // Asked again, it is refused again (not remembered as loaded).
        EXPECT_FALSE(loadPlugin(QString::fromLatin1(c.file))) << c.what;
    }
    // Checked after all the refusals: a plug-in that is turned down must not have had its init
    // run.
    EXPECT_EQ(initRuns(), 0);
    QFile::remove(garbage);
}

TEST(PluginLoaderTest, MatchingPluginRunsItsInitOnce)
{
    qputenv("VELTA_TEST_PLUGIN_RUNS", "0");
    EXPECT_TRUE(loadPlugin(QStringLiteral("libvelta_test_good.so")));
    // A repeated load still reports success, but the count below must stay at 1.
    EXPECT_TRUE(loadPlugin(QStringLiteral("libvelta_test_good.so")));
    EXPECT_EQ(initRuns(), 1);
}
