/*
 * Fixes the edge cases of the text helpers: reading and writing JSON objects, hex,
 * percent-encoding, numbers, case and UTF-8. Most checks are pure input and output pairs with no
 * shared state. The JSON readers come in wide, UTF-8 and QString forms that must agree, and they
 * answer an unusable text with an empty object. The conversions between wide text and UTF-8 are
 * checked against each other as well as against fixed bytes.
 */
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <QJsonArray>

TEST(ParseJsonObject, CutsAfterTheLastClosingBrace)
{
    const QJsonObject obj = parseJsonObject(L"{\"a\":1}\r\n\x01garbage");
    EXPECT_EQ(obj.value("a").toInt(), 1);
    EXPECT_EQ(obj.size(), 1);
    // Leading white space is allowed, as are trailing fill bytes after "}".
    static const char padded[] = " \n{\"k\":\"中\"}\0\0\0";
    // The size is given because the text holds three null bytes of its own; building the string
    // from the pointer alone would stop at the first. The "- 1" drops just the terminator the
    // compiler adds.
    EXPECT_EQ(parseJsonObjectUtf8(std::string(padded, sizeof(padded) - 1)).value("k").toString(),
              QStringLiteral("中"));
}

TEST(ParseJsonObject, AnythingButOneObjectGivesEmpty)
{
    // Cutting after the last "}" does not rescue these: two objects in a row stay two, and the
    // array loses its "]".
    const std::wstring cases[] = {
        L"[1,2,{\"a\":1}]", L"\"text\"", L"", L"}", L"{\"a\":1}{\"b\":2}", L"x{\"a\":1}", L"{\"a\":}", L"no brace",
    };
    for (const std::wstring& text : cases)
        EXPECT_TRUE(parseJsonObject(text).isEmpty()) << QString::fromStdWString(text).toStdString();
}

TEST(ParseJsonObject, ATextNamingAMemberTwiceIsRefusedInEveryForm)
{
    // Qt's parser would leak the replaced array or object; no reader may see
    // such a text, whichever of the three forms it comes in.
    const std::string duplicates[] = {
        R"({"a":[1],"a":2})",
        R"({"data":{"k":"x"},"id":"q","data":{"k":"y"}})",
        R"({"x":{"m":{},"m":1}})",
        R"({"a":1,"\u0061":2})",
    };
    for (const std::string& text : duplicates) {
        EXPECT_TRUE(hasDuplicateJsonKeys(text)) << text;
        EXPECT_TRUE(parseJsonObjectUtf8(text).isEmpty()) << text;
        EXPECT_TRUE(parseJsonObject(utf8ToWString(text)).isEmpty()) << text;
        EXPECT_TRUE(parseJsonObjectQ(QString::fromStdString(text)).isEmpty()) << text;
    }
    // The same name in different objects is no duplicate.
    EXPECT_EQ(parseJsonObjectUtf8(R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})").size(), 2);
}

TEST(ParseJsonObject, ALargeObjectIsCheckedForDuplicatesWholly)
{
    std::string text = "{";
    for (int i = 0; i < 20000; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // 20000 numbered members and "end" make 20001.
    EXPECT_EQ(parseJsonObjectUtf8(text + "\"end\":0}").size(), 20001);
    // One repeat follows directly on its first use, the other comes 20000 members later, so
    // neither a check of neighbours nor one that stops early would pass.
    EXPECT_TRUE(parseJsonObjectUtf8(text + "\"k19999\":[1]}").isEmpty());
    EXPECT_TRUE(parseJsonObjectUtf8(text + "\"k0\":{}}").isEmpty());
}

TEST(JsonToWString, CompactWithSortedKeys)
{
    QJsonObject obj;
    obj.insert("b", 1);
    obj.insert("a", "x");
    obj.insert("c", QJsonArray{1, "中"});
    // The keys went in as b, a, c; QJsonObject keeps them sorted, which makes the text the same
    // whatever the order of insertion.
    EXPECT_EQ(jsonToWString(obj), L"{\"a\":\"x\",\"b\":1,\"c\":[1,\"中\"]}");
    EXPECT_EQ(jsonToUtf8(obj), "{\"a\":\"x\",\"b\":1,\"c\":[1,\"\xE4\xB8\xAD\"]}");
    EXPECT_EQ(parseJsonObject(jsonToWString(obj)), obj);
}

TEST(Hex, NoLeadingZerosLowerCase)
{
    // 0x0A gives "a", not "0a", so the text cannot be turned back into bytes: 04 1A would give
    // "41a" as well.
    EXPECT_EQ(toHexUtf8(std::string("\x41\x0A", 2)), "41a");
    // The length is passed because the first byte is null.
    EXPECT_EQ(toHexUtf8(std::string("\x00\x7F\xE4\xFF", 4)), "07fe4ff");
    std::string out = "x";
    const unsigned char bytes[] = {0x0A, 0x0B};
    // The digits go behind what the string already holds.
    appendHex(bytes, bytes + 2, out);
    EXPECT_EQ(out, "xab");
    EXPECT_EQ(toHexUtf8(""), "");
}

TEST(PercentEncode, KeepsOnlyTheUnreservedSet)
{
    // A character outside ASCII is encoded byte by byte from its UTF-8 form, and a space becomes
    // %20, not "+".
    EXPECT_EQ(percentEncode(L"a b/中"), L"a%20b%2F%E4%B8%AD");
    EXPECT_EQ(percentEncode(L"AZaz09-._~"), L"AZaz09-._~");
    EXPECT_EQ(percentEncode(L"!*'();:@&=+$,?#[]%"), L"%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%3F%23%5B%5D%25");
}

TEST(Numbers, ParseAndPrint)
{
    // Trailing letters spoil the whole number; the leading 12 is not used. A result of 0 may
    // therefore mean either zero or unreadable text.
    EXPECT_EQ(wstringToInt(L"12a"), 0);
    EXPECT_EQ(wstringToInt(L"-7"), -7);
    EXPECT_EQ(wstringToInt(L""), 0);
    // Too large for a 32-bit int, which ends at 2147483647.
    EXPECT_EQ(wstringToInt(L"99999999999"), 0);
    EXPECT_EQ(intToUtf8(-42), "-42");
    EXPECT_EQ(intToWString(0), L"0");
    EXPECT_EQ(int64ToWString(1700000000123LL), L"1700000000123");
}

TEST(Text, CaseReplaceAndCleanUp)
{
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third stays.
    EXPECT_EQ(replaceAllW(L"aaa", L"aa", L"b"), L"ba");
    // The inserted text is not searched again, or "bb" would grow without end.
    EXPECT_EQ(replaceAllW(L"abcabc", L"b", L"bb"), L"abbcabbc");
    EXPECT_EQ(replaceAllW(L"abc", L"", L"x"), L"abc");
    // The result can be longer than the input, since "ß" becomes two letters.
    EXPECT_EQ(toUpperW(L"straße ä"), L"STRASSE Ä");
    EXPECT_EQ(toUpperUtf8("abc\xC3\xA4"), "ABC\xC3\x84");
    EXPECT_EQ(removeWhitespace(QStringLiteral(" a\tb\r\nc\u3000d\u00a0")), QStringLiteral("abcd"));
    EXPECT_TRUE(hasSpecialChars(QStringLiteral("it's")));
    EXPECT_TRUE(hasSpecialChars(QStringLiteral("a\rb")));
    EXPECT_FALSE(hasSpecialChars(QStringLiteral("plain letters")));
    EXPECT_FALSE(hasSpecialChars(QString()));
}

TEST(Conversions, RoundTripAndInvalidUtf8)
{
    const std::wstring wide = L"中文 ok 😀";
    EXPECT_EQ(utf8ToWString(wstringToUtf8(wide)), wide);
    EXPECT_EQ(toUtf8String(wide), wstringToUtf8(wide));
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(utf8ToWString("a\xFF" "b"), L"a\uFFFDb");
}

TEST(Conversions, WellFormedUtf8AndItsRepair)
{
    const struct {
        const char* bytes;
        bool valid;
        // Null where the number of replacement characters is left open; then the test asks only
        // that one appears.
        const char* repaired;
    } cases[] = {
        {"plain ascii", true, "plain ascii"},
        {"中文 😀", true, "中文 😀"},
        {"a\x80" "b", false, "a\xEF\xBF\xBD" "b"},         // stray continuation byte
        {"a\xE4\xB8", false, "a\xEF\xBF\xBD\xEF\xBF\xBD"}, // cut at the end: one per byte, as Qt does
        {"\xC0\xAF", false, nullptr},                      // overlong "/"
        {"\xED\xA0\x80", false, nullptr},                  // surrogate
        {"\xF4\x90\x80\x80", false, nullptr},              // past U+10FFFF
        {"\xFF\xFE", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
        const std::string repaired = toValidUtf8(c.bytes);
        EXPECT_TRUE(isValidUtf8(repaired)) << c.bytes;
        if (c.repaired)
            EXPECT_EQ(repaired, c.repaired);
        else
            EXPECT_NE(repaired.find("\xEF\xBF\xBD"), std::string::npos) << c.bytes;
    }
}
