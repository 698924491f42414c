// The version and mirror rules of the update check.
#include "extras/UpdateRules.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

// Checks the update check's free functions against tables of input and expected answer: which of
// two versions is newer, which texts count as versions, and which address a mirror pattern turns
// into. The address function takes an optional draw. One test passes fixed draws to get exact
// results, and the last leaves the draw out to exercise the random default.
TEST(UpdateRules, VersionComparison)
{
    struct Case
    {
        const char* newest;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        {"3.0.10", "3.0.9", true},      // parts compare as numbers
        {"3.1", "3.0.9.9", true},       // the shorter is padded with zeros
        {"3.0.7.1", "3.0.7.1", false},  // equal
        {"3.0.7", "3.0.7.0", false},    // equal after padding
        {"3.0.6.9", "3.0.7.1", false},  // older
        {"10.0", "9.99.99", true},
        {"", "3.0.7.1", false},
        {"3.1.x", "3.0", false},        // no version text
        {"../../x", "3.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.newest, c.running), c.newer) << c.newest << " vs " << c.running;
}

TEST(UpdateRules, OnlyPlainVersionsBecomeFileNames)
{
    // One to six groups of digits pass. Below, a seventh group fails, and so does a single group
    // of ten digits.
    for (const char* good : {"3", "3.1.0.2", "1.2.3.4.5.6"})
        EXPECT_TRUE(isVersionText(good)) << good;
    for (const char* bad : {"", "3.", ".3", "3..1", "1.2.3.4.5.6.7", "3.1/../../x", "3.1 ", "-1", "3.1\n",
             "1234567890", "3.1.exe"})
        EXPECT_FALSE(isVersionText(bad)) << bad;
}

TEST(UpdateRules, MirrorAddresses)
{
    const QString fallback = "https://r:1/client/download.do?ticket=T&mac=M&type=pc-windows&version=3.1";
    // Fixed draws replace chance. For [8-12], low gives 8 and high gives 12, so both bounds can be
    // picked; 8 is written as 08.
    const auto low = [](qint64 lo, qint64) { return lo; };
    const auto high = [](qint64, qint64 hi) { return hi; };
    struct Case
    {
        const char* address;
        MirrorDraw draw;
        QString expected;
    };
    // A bracket pair without a usable range gives the whole fallback address, while a text without
    // a proper pair comes back unchanged.
    const Case cases[] = {
        {"https://m[1-3].example/p.exe", low, "https://m01.example/p.exe"},
        {"https://m[1-3].example/p.exe", high, "https://m03.example/p.exe"},
        {"https://m[8-12].example/p.exe", low, "https://m08.example/p.exe"},
        {"https://m[8-12].example/p.exe", high, "https://m12.example/p.exe"},
        {"https://m[5-5].example/p.exe", low, fallback},  // empty range
        {"https://m[7-2].example/p.exe", low, fallback},  // reversed range
        {"https://m[a-3].example/p.exe", low, fallback},  // no numbers
        {"https://m.example/p.exe", low, "https://m.example/p.exe"},
        {"https://m]x[.example/p.exe", low, "https://m]x[.example/p.exe"},
        {"", low, fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packageAddress(c.address, fallback, c.draw), c.expected) << c.address;
}

TEST(UpdateRules, RandomMirrorStaysInRange)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(packageAddress("https://m[8-12]/p", "F"));
    for (const QString& address : seen)
        EXPECT_TRUE(QStringList({"https://m08/p", "https://m09/p", "https://m10/p", "https://m11/p", "https://m12/p"})
                        .contains(address))
            << address.toStdString();
    // Three of the five addresses are enough to show that the default draw varies; asking for all
    // five would leave more to chance.
    EXPECT_GE(seen.size(), 3);
}
