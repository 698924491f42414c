// The family the windows ask for directly: chosen from what writes
// Simplified Chinese, and drawing exactly what the style sheets' family
// draws through its substitution.
#include "KitTestEnvironment.h"

#include "ui/kit/KitFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

TEST(KitFontsTest, ShownFamilyChoiceTable)
{
    struct Case
    {
        const char* what;
        QStringList installed;
        QString chosen;
    };
    const QList<Case> cases{
        {"the stand-in among others", {"AR PL UMing CN", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}, kitFontSubstitute()},
        {"the stand-in in another case", {"noto sans cjk sc"}, kitFontSubstitute()},
        {"the named family itself", {"Droid Sans Fallback", "Microsoft YaHei"}, kitFontFamily()},
        {"any other that writes Chinese", {"WenQuanYi Zen Hei", "AR PL UMing CN"}, "WenQuanYi Zen Hei"},
        {"none: the named family, through its substitution", {}, kitFontFamily()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseShownFontFamily(c.installed), c.chosen) << c.what;
}

// Asking for the shown family directly must not change a single text: the
// same face, style and widths as the family the style sheets named before,
// at every size and weight the windows use.
TEST(KitFontsTest, ShownFamilyDrawsWhatTheNamedFamilyDraws)
{
    if (!QFontDatabase().hasFamily(kitFontSubstitute()))
        GTEST_SKIP() << kitFontSubstitute().toStdString() << " is not installed here";
    EXPECT_EQ(kitShownFontFamily(), kitFontSubstitute());
    const QString sample = QStringLiteral("登录 帐户 密码 忘记密码? Velta 0123 Wg");
    for (const int px : {12, 13, 14, 18}) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
            SCOPED_TRACE(::testing::Message() << px << " px, weight " << weight);
            QFont named(kitFontFamily());
            QFont shown(kitShownFontFamily());
            for (QFont* font : {&named, &shown}) {
                font->setPixelSize(px);
                font->setWeight(weight);
            }
            const QFontInfo namedInfo(named);
            const QFontInfo shownInfo(shown);
            EXPECT_EQ(shownInfo.family(), namedInfo.family());
            EXPECT_EQ(shownInfo.styleName(), namedInfo.styleName());
            EXPECT_EQ(shownInfo.pixelSize(), namedInfo.pixelSize());
            EXPECT_EQ(QFontMetrics(shown).horizontalAdvance(sample), QFontMetrics(named).horizontalAdvance(sample));
            EXPECT_EQ(QFontMetrics(shown).height(), QFontMetrics(named).height());
        }
    }
    EXPECT_EQ(kitFontFamilyDeclaration(), QStringLiteral("font-family:\"%1\";").arg(kitShownFontFamily()));
}
