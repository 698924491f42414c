/*
 * Checks how skin files become values, picture paths and bubble pieces, and how a saved window
 * size survives odd key spelling. A reader picks a section with setGroup() and then asks for keys
 * in it, so each group of value checks depends on the setGroup() before it. Most tests use a
 * CSkinManager of their own on a file in a temporary folder or on the built-in skin. The loader
 * test works on the shared instance instead, and has to open the built-in skin again before it
 * ends. The settings test at the end writes, rereads and overwrites one file through several
 * CUserUIConfig objects.
 */
#include "KitTestEnvironment.h"

#include "ui/kit/BubbleImages.h"
#include "ui/kit/Skin.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UserUIConfig.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A skin written the way the shipped one is: BOM, Chinese comments, values
// ended by ";", a quoted value, a line without ";", a list, a repeated
// section and keys whose case differs from what the readers ask for.
const char kFixture[] = "\xEF\xBB\xBF// 测试皮肤\r\n"
                        "[public]\r\n"
                        "// 共用\r\n"
                        "MainWindowBorderColor=#ffbcbcbc;    // 主窗口外边框\r\n"
                        "WinBorderRound = 5;\r\n"
                        "NOSEMICOLON=#ff112233    // 没有分号\r\n"
                        "listvalue=#ff000000,#ffffffff;\r\n"
                        "[CBaseComboBox]\r\n"
                        "NorBkcolor=#ffffffff;\r\n"
                        "[CBaseGroupSettingsBox]\r\n"
                        "DelBtnNorBkColor=\"#ff858585\";\r\n"
                        "TextCount=abc;\r\n"
                        "[@PersonWnd]\r\n"
                        "ListItemHotBkColor=#ff337fd1;\r\n"
                        "[CBaseComboBox]\r\n"
                        "ListFontColor=#ff000000;\r\n";

// Gives each test its own folder with the skin text in it. GoogleTest makes a new fixture object
// per test, and QTemporaryDir removes the folder with it, so pictures written by one test are not
// seen by another.
class SkinFixture : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, so no test goes on with a
    // half-made folder. The file closes when it leaves scope, which puts the text on disk before a
    // manager reads it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("skin.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kFixture);
    }

    QTemporaryDir dir;
};

TEST_F(SkinFixture, ReadingRulesAndOddCaseKeys)
{
    CSkinManager skins(dir.filePath("skin.ini"));
    // Section and key names are matched without regard to case: "PUBLIC" finds [public] here, and
    // the lower-case key below finds the mixed-case one.
    skins.setGroup("PUBLIC");
    EXPECT_EQ(skins.value("mainwindowbordercolor"), "#ffbcbcbc");
    EXPECT_EQ(skins.intValue("winborderround", 0), 5);
    // A line without ";" keeps its comment: no valid colour.
    EXPECT_FALSE(QColor(skins.value("NoSemicolon")).isValid());
    // A list reads as nothing.
    EXPECT_EQ(skins.value("ListValue", "dflt"), "");

    skins.setGroup("cbasegroupsettingsbox");
    // Both the closing ";" and the quotes around the value are gone by the time it is returned.
    EXPECT_EQ(skins.value("DelBtnNorBkColor"), "#ff858585");
    EXPECT_EQ(skins.intValue("TextCount", 7), 0) << "a present non-number reads 0";
    EXPECT_EQ(skins.intValue("Absent", 7), 7);
    // The default passes through the same trimming as a value from the file, so its outer spaces
    // are lost.
    EXPECT_EQ(skins.value("Absent", " fallback "), "fallback");

    skins.setGroup("@personwnd");
    EXPECT_EQ(skins.value("listitemhotbkcolor"), "#ff337fd1");

    // The section occurs twice in the file, with NorBkcolor in the first part and ListFontColor in
    // the second. Both must be found, so the later part adds to the earlier one instead of
    // replacing it.
    skins.setGroup("CBaseComboBox");
    EXPECT_EQ(skins.value("NorBkColor"), "#ffffffff");
    EXPECT_EQ(skins.value("LISTFONTCOLOR"), "#ff000000") << "both parts of a repeated section";

    EXPECT_EQ(skins.imageDir(), dir.path());
}

TEST_F(SkinFixture, ShippedSkinReadsItsSharedValues)
{
    CSkinManager skins("://Image/skin.ini");
    EXPECT_EQ(skins.imageDir(), "://Image");
    EXPECT_EQ(skins.winBorderRound(), 5);
    skins.setGroup("public");
    // Compared as colours and not as strings, so the spelling of the hex digits in the skin does
    // not matter.
    EXPECT_EQ(QColor(skins.value("SubWindowBorderColor")), QColor("#ffc0c1c2"));
    skins.setGroup("ButtonCommonAttribute");
    EXPECT_EQ(skins.value("NorBkcolor_Confirm"), "#ff2ba9f7");
    EXPECT_EQ(skins.intValue("BorderSize_Cancel"), 1);
    skins.setGroup("CBaseGroupSettingsBox");
    EXPECT_EQ(skins.value("delbtnnorbkcolor"), "#ff858585");
    skins.setGroup("CBaseComboBox");
    EXPECT_EQ(skins.value("ListFontColor"), "#ff000000");
    EXPECT_EQ(skins.value("BorderHoverColor"), "#ff2ba9f7");
    ASSERT_NE(skins.leftBubble(), nullptr);
    EXPECT_FALSE(skins.leftBubble()->piece(CBubbleImages::LeftTop).isNull());
    EXPECT_FALSE(skins.rightBubble()->piece(CBubbleImages::RightBottom).isNull());
    // These getters return paths, and a path can be well formed and still lead nowhere; loading
    // each picture shows that it exists and can be decoded.
    for (const QString& path : {skins.userHeadPath(), skins.groupHeadPath(), skins.appHeadPath(),
                                skins.systemGroupHeadPath(), skins.logoIconPath()}) {
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
}

// The bubble pieces are read when a chat window first asks for them, not
// when the skin opens (the login window shows before any chat window): a
// piece put in place after the skin opened is seen, and a skin opened later
// gives its own pieces, not those read from the first.
TEST_F(SkinFixture, BubblePiecesAreReadWhenFirstAskedFromTheOpenSkin)
{
    // Writes a single-coloured top-left piece into a skin folder. The folders have to be made
    // first, as saving an image does not create them. A fatal check inside the lambda leaves only
    // the lambda, not the test.
    const auto writePiece = [](const QString& skinDir, const char* side, const QColor& colour) {
        const QString folder = skinDir + QStringLiteral("/SessionView/bubble/") + QLatin1String(side);
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage piece(3, 3, QImage::Format_ARGB32);
        piece.fill(colour);
        ASSERT_TRUE(piece.save(folder + QLatin1Char('/') + CBubbleImages::fileName(CBubbleImages::LeftTop), "PNG"));
    };
    // The manager has to be opened before any piece is written. If it read the pieces on opening
    // it would find none, and the red pixel below would be missing.
    CSkinManager skins(dir.filePath("skin.ini"));
    writePiece(dir.path(), "left", Qt::red);
    writePiece(dir.path(), "right", Qt::red);
    ASSERT_NE(skins.leftBubble(), nullptr);
    EXPECT_EQ(skins.leftBubble()->piece(CBubbleImages::LeftTop).pixelColor(1, 1), QColor(Qt::red))
        << "a piece in place once the skin is open is read when first asked for";

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(QFile::copy(dir.filePath("skin.ini"), other.filePath("skin.ini")));
    writePiece(other.path(), "left", Qt::blue);
    writePiece(other.path(), "right", Qt::blue);
    // The left pieces of the first skin have been read by now, so opening another skin must drop
    // them. Otherwise the left side would still be red while the right side, not asked for until
    // now, came out blue.
    ASSERT_TRUE(skins.openSkinFile(other.filePath("skin.ini")));
    for (const CBubbleImages* side : {skins.leftBubble(), skins.rightBubble()}) {
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->piece(CBubbleImages::LeftTop).pixelColor(1, 1), QColor(Qt::blue))
            << "the skin opened later gives its own pieces";
    }

    CSkinManager none;
    EXPECT_EQ(none.leftBubble(), nullptr) << "no skin file, no pieces";
}

// The address book's panes are white, their department and company
// headings black, as the panes' built-in look has them.
TEST_F(SkinFixture, ShippedSkinGivesTheAddressBookPanesTheirLook)
{
    CSkinManager skins("://Image/skin.ini");
    // Colours are compared as exact strings here, so a value written in another form, such as
    // without the alpha digits, counts as a change.
    const struct
    {
        const char* section;
        const char* key;
        const char* colour;
    } cases[] = {
        {"CBaseAddressTreeShowBox", "AddressTreeBkColor", "#ffffffff"},
        {"CBaseAddressTreeShowBox", "AddressTreeGroupFontColor", "#ff000000"},
        {"CBaseFriendCorpShowBox", "PartnerTreeBkColor", "#ffffffff"},
        {"CBaseFriendCorpShowBox", "PartnerTreeGroupFontColor", "#ff000000"},
        {"CBaseGroupShowBox", "GroupListBkColor", "#ffffffff"},
        {"CBaseGroupShowBox", "GroupListItemNorBkColor", "#ffffffff"},
        {"CBaseNewFriendShowBox", "NewFriendListBkColor", "#ffffffff"},
        {"CBaseNewFriendShowBox", "NewFriendListItemNorBkColor", "#ffffffff"},
    };
    for (const auto& c : cases) {
        skins.setGroup(c.section);
        EXPECT_EQ(skins.value(c.key), c.colour) << c.section << "/" << c.key;
    }
}

// A manager whose file does not exist still has to serve the whole program: reads give the
// caller's default, and picture paths point into the built-in resources, so the callers need no
// check of their own.
TEST(SkinManager, WithoutFileEveryReadAnswersItsDefault)
{
    CSkinManager skins(QStringLiteral("/nonexistent/skin.ini"));
    // An empty path is refused with false, and the answers below stay at their defaults after it.
    EXPECT_FALSE(skins.openSkinFile(QString()));
    skins.setGroup("public");
    EXPECT_EQ(skins.value("MainWindowBorderColor", "x"), "x");
    EXPECT_EQ(skins.intValue("WinBorderRound", 3), 3);
    EXPECT_EQ(skins.imageDir(), "://Image");
    EXPECT_EQ(skins.userHeadPath(), "://Image/heads/user_blue.png");
    EXPECT_EQ(skins.projectName(), "Velta");
    EXPECT_EQ(skins.companyName(), "");
    EXPECT_FALSE(skins.copyRight().isEmpty());
    skins.setProjectName("项目");
    EXPECT_EQ(skins.projectName(), "项目");
}

TEST(SkinManager, ScrollBarSheetsAreVerbatim)
{
    EXPECT_TRUE(CSkinManager::verticalScrollBarStyle().startsWith(
        "QScrollBar:vertical{width:7px;background:QColor(234,237,241,0);margin:0px,0px,0px,0px;}"));
    EXPECT_TRUE(CSkinManager::horizontalScrollBarStyle().endsWith(
        "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:rgba(0,0,0,0%);"
        "border-radius:4px;}"));
}

// Does nothing but count its loads. It has no registration code, so the CSkin base must enter it
// with the shared manager on construction and take it out on destruction.
class CCountingSkin : public CSkin
{
public:
    void loadSkin() override { ++loads; }
    int loads = 0;
};

TEST_F(SkinFixture, OpeningASkinRunsEveryRegisteredLoader)
{
    CSkinManager* manager = CSkinManager::instance();
    ASSERT_NE(manager, nullptr);
    // Other objects may already be registered with the shared manager, so the checks are relative
    // to this number.
    const int before = manager->registeredSkinCount();
    {
        CCountingSkin a;
        CCountingSkin b;
        EXPECT_EQ(manager->registeredSkinCount(), before + 2);
        EXPECT_TRUE(manager->openSkinFile(dir.filePath("skin.ini")));
        // Exactly 1 also shows that construction by itself did not call loadSkin().
        EXPECT_EQ(a.loads, 1);
        EXPECT_EQ(b.loads, 1);
    }
    // Both objects are gone. Had one stayed registered, the next skin opened would call into a
    // destroyed object.
    EXPECT_EQ(manager->registeredSkinCount(), before);
    // The shared manager still points into this test's folder, which is about to be removed, so
    // the built-in skin is put back for whatever runs next.
    EXPECT_TRUE(manager->openSkinFile("://Image/skin.ini"));
}

TEST(UserUIConfig, DefaultsSaveAndReloadWithOddCase)
{
    QTemporaryDir dir;
    CUserUIConfig config;
    // Without a folder there is nowhere to read or write, and both calls report that instead of
    // failing silently. The default size of 930 by 600 holds until a file or a setter changes it.
    EXPECT_FALSE(config.load());
    EXPECT_FALSE(config.save());
    config.setDir(dir.path());
    EXPECT_EQ(config.width(), 930);
    EXPECT_EQ(config.height(), 600);
    config.setWidth(1000);
    config.setHeight(700);
    EXPECT_TRUE(config.save());

    CUserUIConfig again;
    // No load() follows, so setDir() itself has to read the saved file.
    again.setDir(dir.path());
    EXPECT_EQ(again.width(), 1000);
    EXPECT_EQ(again.height(), 700);

    QFile file(dir.filePath("UserUIConfig.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A size unlike the saved file's: QSettings reuses its parse of a file
    // whose size and time have not changed, and both writes share a millisecond.
    file.write("[winsize]\r\nWIDTH=1200\r\nHeight=800\r\n");
    // Closing puts the new text on disk before it is loaded again.
    file.close();
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.width(), 1200);
    EXPECT_EQ(again.height(), 800);

    // Saving over odd-case keys replaces them rather than writing beside them.
    again.setWidth(1024);
    again.setHeight(768);
    ASSERT_TRUE(again.save());
    // A fresh object has nothing but the file to go by. If the save had left WIDTH=1200 beside a
    // new key, this one could read 1200 instead of 1024.
    CUserUIConfig third;
    third.setDir(dir.path());
    EXPECT_EQ(third.width(), 1024);
    EXPECT_EQ(third.height(), 768);
}

} // namespace
