#include "foundation/JsonScan.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <string>
#include <vector>

namespace {

bool qtReadsObject(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<int>(text.size())), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

std::string nested(int depth)
{
    return "{\"a\":" + std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']')
        + "}";
}

} // namespace

TEST(JsonScan, PassesWellFormedObjectsOnly)
{
    struct Case
    {
        std::string text;
        bool object;
    };
    const std::vector<Case> cases = {
        {"{}", true},
        {" {\"a\" : [1, -0.5e+3, true, false, null, \"x\\u00e9\\n\\\"\"], \"b\":{}}\r\n", true},
        {"{\"名\":\"中文\"}", true},
        {"{\"a\":[{},[],[{}]]}", true},
        {"", false},
        {"[]", false},
        {"\"text\"", false},
        {"{\"a\":1}x", false},
        {"{\"a\":1}{}", false},
        {"{\"a\":1,}", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"a\":[1,]}", false},
        {"{\"a\":[1 2]}", false},
        {"{\"a\":01}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":-}", false},
        {"{\"a\":1e}", false},
        {"{\"a\":tru}", false},
        {"{\"a\":nul}", false},
        {"{\"a\":\"\\x\"}", false},
        {"{\"a\":\"\\u12g4\"}", false},
        {"{\"a\":\"tab\there\"}", false},
        {"{\"a\":\"open}", false},
        {"{\"a\":[}", false},
        {"{\"a\":{]}", false},
        {"{\"a\":[1]]}", false},
        {std::string("{\"a\":\"\0\"}", 9), false},
        // Ill-formed UTF-8, which the parser refuses too: a stray
        // continuation byte (in a name and in a value), a cut sequence, an
        // overlong form, a surrogate, beyond U+10FFFF.
        {"{\"childre\x92\":[]}", false},
        {"{\"a\":\"\x80\"}", false},
        {"{\"a\":\"\xe4\xb8\"}", false},
        {"{\"a\":\"\xc0\xaf\"}", false},
        {"{\"a\":\"\xed\xa0\x80\"}", false},
        {"{\"a\":\"\xf4\x90\x80\x80\"}", false},
        {"{\"a\":\"\xf0\x9f\x98\x80 \xc3\xa9\"}", true},
        // Numbers beyond a double's range, which the parser refuses.
        {"{\"a\":2E222222}", false},
        {"{\"a\":-1e309}", false},
        {"{\"a\":1e308}", true},
        {nested(998), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonScan::isObjectText(c.text), c.object) << c.text;
        // What the scan passes, the parser reads (it is laxer about some
        // texts the scan refuses: a bare control byte, "1.", "\x").
        if (c.object) {
            EXPECT_TRUE(qtReadsObject(c.text)) << c.text;
        }
    }
    // Deeper than the limit is refused, even where the parser would still go.
    EXPECT_FALSE(JsonScan::isObjectText(nested(static_cast<int>(JsonScan::kMaxDepth))));
}

TEST(JsonScan, WalksMembersAndElementsAndReadsAnObjectWithoutItsBigPart)
{
    const std::string text =
        R"({"type":"listUser", "d\u0061ta" : {"children":[{"userId":"u1"}, 7, {"children":[1,2]}] ,"md5":"m"}})";
    const JsonScan::Span top = JsonScan::valueAt(text, 0);
    ASSERT_EQ(top.end, text.size());

    std::vector<std::string> names;
    EXPECT_TRUE(JsonScan::forEachMember(text, top, [&](const std::string& name, JsonScan::Span) {
        names.push_back(name);
        return true;
    }));
    EXPECT_EQ(names, (std::vector<std::string>{"type", "data"})) << "a name is read with its escapes";

    const JsonScan::Span data = JsonScan::memberOf(text, top, "data");
    const JsonScan::Span children = JsonScan::memberOf(text, data, "children");
    ASSERT_FALSE(children.empty());
    std::vector<std::string> elements;
    EXPECT_TRUE(JsonScan::forEachElement(text, children, [&](JsonScan::Span element) {
        elements.push_back(text.substr(element.begin, element.size()));
        return true;
    }));
    EXPECT_EQ(elements, (std::vector<std::string>{R"({"userId":"u1"})", "7", R"({"children":[1,2]})"}));
    EXPECT_TRUE(JsonScan::memberOf(text, data, "none").empty());

    // A walk stopped by its caller says so.
    int seen = 0;
    EXPECT_FALSE(JsonScan::forEachElement(text, children, [&](JsonScan::Span) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);

    const QJsonObject without = JsonScan::readObjectWithout(text, top, children);
    EXPECT_EQ(without.value("data").toObject(), (QJsonObject{{"children", QJsonArray()}, {"md5", "m"}}));
    EXPECT_EQ(without.value("type").toString(), "listUser");
    EXPECT_EQ(JsonScan::readObject(text, data).value("children").toArray().size(), 3);
    // Not an object: nothing to read, nothing to walk.
    EXPECT_TRUE(JsonScan::readObject(text, children).isEmpty());
    EXPECT_FALSE(JsonScan::forEachMember(text, children, [](const std::string&, JsonScan::Span) { return true; }));
    EXPECT_FALSE(JsonScan::forEachElement(text, data, [](JsonScan::Span) { return true; }));
}
