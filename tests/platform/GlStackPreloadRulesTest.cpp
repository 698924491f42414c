// The rules the GL stack is loaded ahead by (GlStackPreload.h), as the GL
// library finds its libraries: the vendor names the X server gives, kept
// only when they cannot change a library's path, and Mesa's driver file.
#include "platform/GlStackPreload.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(GlStackPreloadRulesTest, VendorNamesAreTheServersPlainNamesOnly)
{
    using gl_stack_preload::vendorNames;
    const struct
    {
        std::string answer;
        std::vector<std::string> names;
    } cases[] = {
        {"mesa", {"mesa"}},
        {"nvidia mesa", {"nvidia", "mesa"}},
        {"", {}},
        {"  mesa  ", {"mesa"}},
        // Nothing that would change the library's path or name.
        {"../../tmp/evil mesa", {"mesa"}},
        {"a/b x.y mesa-1 Mesa_2", {"Mesa_2"}},
        {std::string(65, 'a') + " mesa", {"mesa"}},
        {"a b c d e f g h i j", {"a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    for (const auto& one : cases)
        EXPECT_EQ(vendorNames(one.answer), one.names) << one.answer;
    EXPECT_EQ(gl_stack_preload::vendorLibrary("mesa"), "libGLX_mesa.so.0");
}

TEST(GlStackPreloadRulesTest, TheDriverIsTheFileTheFoldersDriversShare)
{
    using gl_stack_preload::sharedDriverFile;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); };
    const auto write = [](const std::string& file) {
        QFile out(QString::fromStdString(file));
        return out.open(QIODevice::WriteOnly) && out.write("ELF") == 3;
    };
    EXPECT_EQ(sharedDriverFile(path("missing")), "");
    EXPECT_EQ(sharedDriverFile(dir.path().toStdString()), "");

    // One driver alone is the one Mesa can load.
    ASSERT_TRUE(write(path("swrast_dri.so")));
    EXPECT_EQ(sharedDriverFile(dir.path().toStdString()), path("swrast_dri.so"));

    // Two separate drivers: none is common to whatever Mesa picks.
    ASSERT_TRUE(write(path("i965_dri.so")));
    EXPECT_EQ(sharedDriverFile(dir.path().toStdString()), "");

    // Names of one file (hard and symbolic links) win over a separate one;
    // other files of the folder do not count.
    ASSERT_EQ(::link(path("swrast_dri.so").c_str(), path("iris_dri.so").c_str()), 0);
    ASSERT_EQ(::symlink(path("swrast_dri.so").c_str(), path("radeonsi_dri.so").c_str()), 0);
    ASSERT_TRUE(write(path("libgallium.so")));
    ASSERT_TRUE(write(path("notes_dri.txt")));
    const std::string shared = sharedDriverFile(dir.path().toStdString());
    EXPECT_TRUE(shared == path("iris_dri.so") || shared == path("radeonsi_dri.so") || shared == path("swrast_dri.so"))
        << shared;
}

} // namespace
