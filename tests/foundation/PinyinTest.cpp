/*
 * Checks the conversion of Chinese text to pinyin, the generated tables behind it and the name
 * search that uses both. Two routes are told apart throughout: toPinyin goes from GBK bytes to a
 * GB2312 row/cell code and its syllable, while pinyinOfChar and pinyinInitials find the character
 * in PinyinTable, so one character may give different results. Codes are written as decimal row *
 * 100 + cell, 1601 being row 16, cell 1. The PinyinData tests walk the tables as a whole, and the
 * last test puts the same names through both ways of matching a search key.
 */
#include "foundation/Pinyin.h"
#include "foundation/PinyinData.h"
#include "foundation/PinyinMatch.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTextCodec>

using namespace pinyin_data;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// 16-bit GBK value of a level-1 or level-2 row/cell code.
quint16 gbkValue(int code)
{
    // Each half is moved up by 160 (0xA0) to become one GBK byte: 1601 gives (16 + 160) * 256 + 1
    // + 160 = 0xB0A1, and 5589 gives 0xD7F9.
    return static_cast<quint16>((code / 100 + 160) * 256 + code % 100 + 160);
}

// The character at a GB2312 row/cell code, through the GBK codec.
QString charOfCode(int code)
{
    QByteArray bytes;
    // The row byte goes first. Both bytes are above 0x7F, so the codec reads them as one two-byte
    // character and not as two ASCII ones.
    bytes.append(static_cast<char>(code / 100 + 160));
    bytes.append(static_cast<char>(code % 100 + 160));
    return QTextCodec::codecForName("GBK")->toUnicode(bytes);
}

// Row order of the reading table; search results depend on it.
const char* const kRowOrder =
    "a ai an ang ao ba bai ban bang bao bei bi bian biao bie bin bing bo bu ca cai can cang cao ce "
    "cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang chui "
    "chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de dei dem den deng di dia dian "
    "diao die ding diu dong dou du duan dui dun duo e en eng eos er fa fan fang fei fen feng fo fou "
    "fu ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo ha hai han "
    "hang hao he hei hen heng ho hol hong hou hu hua huai huan huang hui hun huo i ji jia jian "
    "jiang jiao jie jin jing jiong jiu jou ju juan jue jun ka kai ka kan kang kao ke kei ken keng "
    "ki kong kou ku kua kuai kuan kuang kui kun kuo kweok kwi la lai lan lang lao le lei li lia "
    "lian liang liao lie lin ling liu lo long lou lu luan lue lun luo lv m ma mai man mang mao me "
    "mei men meng meo mi mian miao mie min ming miu mo mou mu myeo myeon myeong n na nai nan nang "
    "nao ne nei nem nen neng neus ng ngag ngai ngam ni nian niao nie nin ning niu nong nou nu nuan "
    "nue nun nung nuo nv nve o oes o on ou pa pai pak pan pang pao pei pen peng peo phas phdeng "
    "phoi phos pi pian piao pie pin ping po pou ppun pu q qi qia qian qiang qiao qie qin qing qiong "
    "qiu qu quan que qun ra ram ran rang rao re ren ri rong rou ru rua ruan rui run ruo sa saeng "
    "sai sa san sang sao se sed sei sen seng seo seon sha shai shan shang shao she shen sheng shi "
    "shou shu shua shuai shuan shuang shui shun shuo shw si so so song sou su suan sui sun suo ta "
    "tae tai tan tang tao teng ti tian tiao tie ting to ton tong tou tu tuan tui tun tuo uu wa wai "
    "wan wang wei wen weng wie wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun "
    "ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun za zad zai zan zang zao ze zei zen "
    "zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui "
    "zhun zhuo zi zo zong zou zu zuan zui zun zuo reng fen dou xi niang leng te qian mao li ke leng "
    "niang ji run";

} // namespace

TEST(Pinyin, GbkCodecIsAvailable)
{
    // codecForName returns null for a codec Qt does not have; the test stops here, since the
    // conversions below need it.
    ASSERT_NE(QTextCodec::codecForName("GBK"), nullptr);
    EXPECT_EQ(toGbk(u("啊")), QByteArray("\xB0\xA1"));
    // The emoji takes two UTF-16 units in the QString, yet it must come out as a single '?' and
    // not one for each unit.
    EXPECT_EQ(toGbk(u("a😀")), QByteArray("a?")) << "a character GBK lacks is one '?'";
}

TEST(Pinyin, FullPinyinAndInitialsOfAName)
{
    EXPECT_EQ(toPinyin(u("张三")), "ZHANGSAN");
    EXPECT_EQ(pinyinInitials(u("张三")), "ZS");
    EXPECT_EQ(firstPinyinLetter(u("张三")), "Z");
    EXPECT_EQ(firstPinyinLetter(QString()), "");
    EXPECT_EQ(groupMemberPinyin(u("张三")), "ZHANGSAN");
}

TEST(Pinyin, TheTwoInitialFamiliesTreatLatinTextApart)
{
    EXPECT_EQ(pinyinInitials(u("张三abc 1")), "ZS");
    // Latin letters, digits and the blank pass through unchanged here, whereas pinyinInitials
    // drops them from the same text.
    EXPECT_EQ(groupMemberInitials(u("张三abc 1")), "ZSabc 1");
}

TEST(Pinyin, TableCoversCharactersOutsideGb2312)
{
    // The code route has nothing to offer for this character, so the result is empty; the table
    // route in the next lines still finds it in row a.
    EXPECT_EQ(toPinyin(u("錒")), "") << "錒 has no GB2312 code";
    EXPECT_EQ(pinyinInitials(u("錒")), "A");
    EXPECT_EQ(pinyinOfChar(u("錒")), "A");
    EXPECT_EQ(pinyinInitials(u("張三")), "ZS");
    EXPECT_EQ(groupMemberInitials(u("錒")), "") << "level-2 and GBK-only characters give no letter";
}

TEST(Pinyin, TableLookupTakesTheFirstRow)
{
    // The character stands in both rows, so the answer depends on the order of the rows: moving ng
    // ahead of n would change it to NG.
    EXPECT_EQ(pinyinOfChar(u("嗯")), "N") << "row n comes before row ng";
    EXPECT_EQ(pinyinOfChar(u("阿")), "A");
    EXPECT_EQ(pinyinOfChar(u("张三")), "ZHANGSAN");
    EXPECT_EQ(pinyinOfChar(u("仍")), "RENG") << "reng exists only among the appended rows";
    EXPECT_EQ(pinyinOfChar(u("ab1")), "");
}

TEST(Pinyin, UmlautSyllablesAreWrittenWithU)
{
    EXPECT_EQ(toPinyin(u("绿")), "LU");
    EXPECT_EQ(toPinyin(u("女")), "NU");
    EXPECT_EQ(toPinyin(u("略")), "LUE");
}

TEST(Pinyin, CodesOutsideTheTwoLevelsHaveNoSyllable)
{
    // Codes just outside the valid ones: 1600 is cell 0 of the first row, 5590 follows the last
    // level-1 code 5589, and 8795 would be cell 95 of a row that ends at 94.
    EXPECT_EQ(pinyinOfGbkCode(1600), "");
    EXPECT_EQ(pinyinOfGbkCode(5590), "");
    EXPECT_EQ(pinyinOfGbkCode(8795), "");
    EXPECT_EQ(pinyinOfGbkCode(1700), "") << "cell 0 does not exist";
    EXPECT_EQ(pinyinOfGbkCode(0), "");
    EXPECT_EQ(pinyinOfGbkCode(-1601), "");
    EXPECT_EQ(pinyinOfGbkCode(1601), "A");
    EXPECT_EQ(pinyinOfGbkCode(5589), "ZUO");
    // Level 2 starts again at row 56, so the codes 5590 to 5600 lie between the levels. Its
    // readings do not follow the alphabet, which is why neighbouring codes give unrelated
    // syllables.
    EXPECT_EQ(pinyinOfGbkCode(5601), "CHU");
    EXPECT_EQ(pinyinOfGbkCode(5603), "WU");
    EXPECT_EQ(pinyinOfGbkCode(5604), "GAI");
    EXPECT_EQ(pinyinOfGbkCode(5605), "NIAN");
    EXPECT_EQ(pinyinOfGbkCode(8793), "HAN");
    EXPECT_EQ(pinyinOfGbkCode(8794), "ZHA");
}

TEST(Pinyin, InitialRangesAtTheirEdges)
{
    EXPECT_EQ(groupMemberInitials(u("所")), "S") << "0xCBF9, the last S";
    EXPECT_EQ(groupMemberInitials(u("迅")), "X") << "0xD1B8, the last X";
    // One past the last S: 0xCBF9 is code 4389 and 0xCBFA is 4390, where T begins.
    EXPECT_EQ(pinyinInitialOfCode(0xCBFA), QChar('T'));
    // One below 0xB0A1, the value of code 1601. The null QChar stands for no letter, here as well
    // as one past 0xD7F9.
    EXPECT_EQ(pinyinInitialOfCode(0xB0A0), QChar());
    EXPECT_EQ(pinyinInitialOfCode(0xD7F9), QChar('Z'));
    EXPECT_EQ(pinyinInitialOfCode(0xD7FA), QChar());
    // An ASCII value is returned as it is, lower case included; 0x80, the first value beyond
    // ASCII, has no letter.
    EXPECT_EQ(pinyinInitialOfCode('q'), QChar('q'));
    EXPECT_EQ(pinyinInitialOfCode(0x80), QChar());
}

TEST(Pinyin, RangeArguments)
{
    const QString name = u("张三");
    EXPECT_EQ(toPinyin(name, 1, 1), "SAN");
    EXPECT_EQ(toPinyin(name, 5, 1), "");
    // The start is raised to 0 before the count is applied. Counting one character from -3 would
    // end before the text and give nothing.
    EXPECT_EQ(toPinyin(name, -3, 1), "ZHANG") << "a negative start counts as 0";
    EXPECT_EQ(toPinyin(name, 0, 9), "ZHANGSAN") << "an end beyond the text is the end";
    EXPECT_EQ(toPinyin(name, 1, -1), "SAN") << "a negative count runs to the end";
    EXPECT_EQ(pinyinOfChar(name, 1, 1), "SAN");
    EXPECT_EQ(pinyinInitials(name, 1, 5), "S");
    EXPECT_EQ(pinyinInitials(name, 0, 0), "");
}

TEST(Pinyin, SurrogatesAndNonGbkCharactersAddNothing)
{
    EXPECT_EQ(toPinyin(u("😀张")), "ZHANG");
    EXPECT_EQ(pinyinInitials(u("😀张")), "Z");
    EXPECT_EQ(groupMemberInitials(u("😀张")), "Z") << "no '?' for a character GBK lacks";
    // Halves of a pair on their own, in either order, leave nothing behind
    // for the characters after them (the converter is kept per thread).
    const QString loneHigh = QString(QChar(0xD83D)) + u("张三");
    const QString loneLow = QString(QChar(0xDE00)) + u("张三");
    // Several rounds on one thread let state left in the converter by one call show up in a later
    // one.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(toPinyin(loneHigh), "ZHANGSAN") << round;
        EXPECT_EQ(groupMemberInitials(loneHigh), "ZS") << round;
        EXPECT_EQ(groupMemberInitials(loneLow), "ZS") << round;
    }
}

// The tables are generated; these checks catch a broken regeneration.
TEST(PinyinData, TableRowsKeepTheirOrder)
{
    ASSERT_EQ(kPinyinRowCount, 469);
    EXPECT_STREQ(PinyinTable[0].syllable, "a");
    // The characters of a row are a zero-terminated UTF-16 string, so fromUtf16 can read it
    // without a length.
    EXPECT_EQ(QString::fromUtf16(PinyinTable[0].characters), u("啊阿呵吖嗄腌锕錒"));
    EXPECT_STREQ(PinyinTable[kPinyinRowCount - 1].syllable, "run");

    QSet<QString> seen;
    QStringList order;
    for (const PinyinRow& row : PinyinTable) {
        const QString syllable = QString::fromLatin1(row.syllable);
        order << syllable;
        for (QChar c : syllable)
            EXPECT_TRUE(c >= 'a' && c <= 'z') << row.syllable;
        // Both conditions are needed: isLetter alone would let Latin letters in, and the lower
        // bound alone would let in surrogate halves, which are not letters.
        for (const char16_t* c = row.characters; *c; ++c)
            EXPECT_TRUE(QChar(*c).isLetter() && *c >= 0x3400) << row.syllable << " holds a non-ideograph";
        seen.insert(syllable);
    }
    EXPECT_FALSE(seen.contains("ben"));
    EXPECT_FALSE(seen.contains("beng"));
    // Compares names, order and repeats in one go. Some syllables, such as ka and so, own two
    // rows, so the list must not be reduced to a set.
    EXPECT_EQ(order.join(' '), QString::fromLatin1(kRowOrder));
    // The last 15 of the 469 rows start at index 454. indexOf gives the first match, so this also
    // shows that no earlier row has the name.
    for (const char* only : {"te", "reng", "leng", "niang"})
        EXPECT_GE(order.indexOf(only), 454) << only << " is one of the rows appended after zuo";

    // Gives the first row of that name. The syllable must be in the table, because indexOf returns
    // -1 for an unknown one and the result is used as an index.
    const auto rowOf = [&](const char* syllable) {
        return QString::fromUtf16(PinyinTable[order.indexOf(syllable)].characters);
    };
    EXPECT_EQ(rowOf("gei"), u("给給"));
    EXPECT_EQ(rowOf("lia"), u("俩倆"));
    EXPECT_EQ(rowOf("m"), u("呒呣嘸"));
    EXPECT_EQ(rowOf("n"), u("嗯咹哏"));
    EXPECT_EQ(rowOf("ng"), u("嗯"));
    EXPECT_EQ(rowOf("reng"), u("仍扔芿礽辸陾"));
}

TEST(PinyinData, Level1RunsFollowGb2312Order)
{
    ASSERT_GT(kLevel1RunCount, 300);
    EXPECT_EQ(kLevel1Runs[0].firstCode, 1601);
    // A run holds an index into kSyllables and its first code; it ends where the next run begins.
    // The last one covers 5582 to 5589.
    EXPECT_STREQ(kSyllables[kLevel1Runs[kLevel1RunCount - 1].syllable], "ZUO");
    EXPECT_EQ(kLevel1Runs[kLevel1RunCount - 1].firstCode, 5582);
    for (int i = 1; i < kLevel1RunCount; ++i) {
        const QString previous = kSyllables[kLevel1Runs[i - 1].syllable];
        const QString current = kSyllables[kLevel1Runs[i].syllable];
        EXPECT_LT(kLevel1Runs[i - 1].firstCode, kLevel1Runs[i].firstCode);
        // Strictly less, not less or equal: that is what rules out a second run for the same
        // syllable.
        EXPECT_LT(previous, current) << "runs are sorted and each syllable has one run";
    }
    // Known run boundaries.
    const struct {
        // Mostly first and last codes of a run, to catch a boundary that is off by one: 1615 must
        // still be AI and 1616 already AN.
        int code;
        const char* syllable;
    } edges[] = {{1602, "A"}, {1603, "AI"}, {1615, "AI"}, {1616, "AN"}, {1624, "AN"},
                 {1625, "ANG"}, {1627, "ANG"}, {1628, "AO"}, {1636, "AO"}, {1637, "BA"},
                 {1654, "BA"}, {5580, "ZUN"}, {5581, "ZUN"}, {5582, "ZUO"}};
    for (const auto& e : edges)
        EXPECT_EQ(pinyinOfGbkCode(e.code), e.syllable) << e.code;

    // Every level-1 syllable agrees with the initial-letter ranges, and every
    // level-1 character's code route agrees with its own GBK bytes.
    for (int row = 16; row <= 55; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            const int code = row * 100 + cell;
            // Row 55 is not full, so the walk has to stop inside it; 5590 has no syllable and
            // would fail the check below.
            if (code > kLevel1Last)
                break;
            const QString syllable = pinyinOfGbkCode(code);
            // Must stop the test on an empty syllable, since at(0) below needs at least one
            // character.
            ASSERT_FALSE(syllable.isEmpty()) << code;
            EXPECT_EQ(syllable.at(0), pinyinInitialOfCode(gbkValue(code))) << code;
            // Goes the whole way round: code to bytes, bytes to character, character back to a
            // syllable through toPinyin.
            EXPECT_EQ(toPinyin(charOfCode(code)), syllable) << code;
        }
    }
}

TEST(PinyinData, Level2GivesEveryCharacterAReading)
{
    int withReading = 0;
    for (int i = 0; i < kLevel2Count; ++i) {
        // A negative entry means no reading; any other is an index into kSyllables and so must
        // stay below kSyllableCount.
        if (kLevel2Syllable[i] >= 0) {
            ASSERT_LT(kLevel2Syllable[i], kSyllableCount);
            ++withReading;
        }
    }
    // Rows 56 to 87 with 94 cells each make 32 * 94 = 3008 codes, so each of them is expected to
    // have a reading.
    EXPECT_EQ(withReading, 3008);
    EXPECT_EQ(toPinyin(u("亍兀丐廿鼾齄")), "CHUWUGAINIANHANZHA");
}

// A name is found by its characters, its full pinyin (with or without blanks,
// any case) and its initials; a traditional character through the table.
TEST(PinyinMatch, NamesAreFoundByCharactersPinyinAndInitials)
{
    struct Case {
        const char* name;
        const char* typed;
        bool found;
    };
    // A key may match in the middle of a name (wei, xiuying) but has to keep its order (cg does
    // not find gc). Latin text and digits count in the initials too, so zsabc and l4 match. A key
    // that is empty or only blanks finds the name.
    const Case cases[] = {
        {"王伟", "王", true},          {"王伟", "王伟", true},      {"王伟", "wangwei", true},
        {"王伟", "wang wei", true},    {"王伟", " WangWei ", true}, {"王伟", "ww", true},
        {"王伟", "wei", true},         {"王伟", "w w", true},       {"王伟", "wangwu", false},
        {"高超", "gc", true},          {"高超", "gaochao", true},   {"高超", "gao chao", true},
        {"高超", "cg", false},         {"刘敏", "liumin", true},    {"刘敏", "LM", true},
        {"林秀英", "lxy", true},       {"林秀英", "xiuying", true}, {"吕凯", "lukai", true},
        {"錒", "a", true},             {"Wang Wu", "wang wu", true}, {"Wang Wu", "wangwu", true},
        {"张三abc", "zhangsanabc", true}, {"张三abc", "zs", true},  {"张三abc", "zsabc", true},
        {"李4", "l4", true},           {"张三", "", true},
        {"张三", "  ", true},          {"张三", "li", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesSearchKey(u(c.name), u(c.typed)), c.found) << c.name << " / " << c.typed;
        // The same question asked with the keys of the name and the typed text prepared
        // beforehand; it must agree with matchesSearchKey in every case.
        EXPECT_EQ(matchesCompactKey(pinyinKeysOf(u(c.name)), compactSearchKey(u(c.typed))), c.found)
            << c.name << " / " << c.typed;
    }
    // The blank inside the name is dropped from all three keys, and the two Latin ones are in
    // lower case.
    const PinyinKeys keys = pinyinKeysOf(u("王 伟"));
    EXPECT_EQ(keys.name, u("王伟"));
    EXPECT_EQ(keys.pinyin, u("wangwei"));
    EXPECT_EQ(keys.initials, u("ww"));
}
