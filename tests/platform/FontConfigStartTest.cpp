// The font configuration loaded at the start (FontConfigStart.h): the same
// fonts and the same choices as fontconfig's own start, without the
// descriptions of the files that are only available; a configuration
// fontconfig's own start would have to complete is left to it.
#include "platform/FontConfigStart.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The file and face fontconfig picks for a request, under a configuration.
std::string chosenFace(FcConfig* config, const char* request)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return "no match";
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcBool hinting = FcFalse;
    FcPatternGetBool(match, FC_HINTING, 0, &hinting);
    int hintStyle = -1;
    FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
    FcBool antialias = FcFalse;
    FcPatternGetBool(match, FC_ANTIALIAS, 0, &antialias);
    const std::string chosen = std::string(file ? reinterpret_cast<const char*>(file) : "?") + " #"
        + std::to_string(index) + " hint " + std::to_string(hinting) + "/" + std::to_string(hintStyle) + " aa "
        + std::to_string(antialias);
    FcPatternDestroy(match);
    return chosen;
}

// Counts the configuration files a configuration holds descriptions of.
void countFiles(FcConfig* config, int& enabled, int& disabled)
{
    enabled = disabled = 0;
    FcConfigFileInfoIter files;
    FcConfigFileInfoIterInit(config, &files);
    do {
        FcChar8* name = nullptr;
        FcChar8* description = nullptr;
        FcBool on = FcFalse;
        if (!FcConfigFileInfoIterGet(config, &files, &name, &description, &on))
            break;
        (on ? enabled : disabled)++;
        FcStrFree(name);
        FcStrFree(description);
    } while (FcConfigFileInfoIterNext(config, &files));
}

class FontConfigStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // fontconfig's user files and cache come from the home.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "FONTCONFIG_FILE", "FC_DEBUG"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        const QByteArray home = m_home.path().toLocal8Bit();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        unsetenv("FONTCONFIG_FILE");
        unsetenv("FC_DEBUG");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    QTemporaryDir m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(FontConfigStartTest, ChoosesAsFontconfigsOwnStartWithoutTheAvailableFiles)
{
    ASSERT_TRUE(loadFontConfiguration());
    FcConfig* loaded = FcConfigGetCurrent();
    FcConfig* own = FcInitLoadConfigAndFonts();
    ASSERT_NE(own, nullptr);

    const FcFontSet* loadedFonts = FcConfigGetFonts(loaded, FcSetSystem);
    const FcFontSet* ownFonts = FcConfigGetFonts(own, FcSetSystem);
    ASSERT_NE(loadedFonts, nullptr);
    ASSERT_NE(ownFonts, nullptr);
    EXPECT_EQ(loadedFonts->nfont, ownFonts->nfont);
    if (ownFonts->nfont == 0)
        GTEST_SKIP() << "no fonts installed to choose among";

    // What the windows ask for: the Chinese family and its stand-in, the
    // toolkit's default, a family that is not installed, bold and sizes.
    for (const char* request : {"Noto Sans CJK SC:pixelsize=12", "Noto Sans CJK SC:pixelsize=18:weight=200",
             "Microsoft YaHei:pixelsize=14", "Sans Serif:pointsize=9", "sans-serif:lang=zh-cn", "monospace",
             "serif:italic", "No Such Family:pixelsize=13", "DejaVu Sans:pixelsize=10"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(chosenFace(loaded, request), chosenFace(own, request));
    }

    int loadedEnabled = 0;
    int loadedDisabled = 0;
    countFiles(loaded, loadedEnabled, loadedDisabled);
    int ownEnabled = 0;
    int ownDisabled = 0;
    countFiles(own, ownEnabled, ownDisabled);
    EXPECT_EQ(loadedEnabled, ownEnabled);
    EXPECT_EQ(loadedDisabled, 0);
    FcConfigDestroy(own);
}

TEST_F(FontConfigStartTest, LeavesItsStartToFontconfigWhenItWouldDoMore)
{
    // Asked to tell what it loads, fontconfig's own start does.
    setenv("FC_DEBUG", "1024", 1);
    EXPECT_FALSE(loadFontConfiguration());
    unsetenv("FC_DEBUG");
    // Fontconfig's own start warns about a file without a cache folder and
    // adds its defaults; a file it cannot read at all gets its fallback.
    const QString noCache = m_home.filePath(QStringLiteral("no-cache.conf"));
    QFile file(noCache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig><dir>/usr/share/fonts</dir></fontconfig>\n");
    file.close();
    const QString broken = m_home.filePath(QStringLiteral("broken.conf"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("<fontconfig><dir>");
    brokenFile.close();
    for (const QString& path : {noCache, broken}) {
        SCOPED_TRACE(path.toStdString());
        setenv("FONTCONFIG_FILE", path.toLocal8Bit().constData(), 1);
        EXPECT_FALSE(loadFontConfiguration());
    }
}

} // namespace
