/*
 * Covers building server addresses and turning plain text into the HTML shown for links, coloured
 * spans and images. Link detection reports addresses by their position in the text, and linkifying
 * has to put anchors at those positions while the text grows. The remaining checks concern text
 * that must not break out of the markup around it.
 */
#include "foundation/HtmlUtil.h"
#include "foundation/UrlUtil.h"

#include <gtest/gtest.h>

TEST(Urls, BaseAndJoin)
{
    EXPECT_EQ(toBaseUrl(L"im.example.cn:8080"), L"http://im.example.cn:8080/");
    EXPECT_EQ(toBaseUrl(L"https://im.example.cn"), L"https://im.example.cn/");
    EXPECT_EQ(toBaseUrl(L"http://h/"), L"http://h/");
    EXPECT_EQ(joinUrl(L"/base/head.do", L"h:81"), L"http://h:81/base/head.do");
    EXPECT_EQ(joinUrl(L"base/head.do", L"https://h"), L"https://h/base/head.do");
    // A path that is a full address wins, and the base is ignored.
    EXPECT_EQ(joinUrl(L"https://other/x", L"h"), L"https://other/x");
}

TEST(Html, FindsAddressesByPosition)
{
    QMap<int, QString> urls;
    const QString text = QStringLiteral("see www.example.com/a?b=1 now and ftp://files.x/y;z end");
    ASSERT_TRUE(urlRegExp(text, urls));
    ASSERT_EQ(urls.size(), 2);
    // The key is the offset in the text: "see " takes up 0 to 3.
    EXPECT_EQ(urls.value(4), QStringLiteral("www.example.com/a?b=1"));
    EXPECT_EQ(urls.value(text.indexOf("ftp")), QStringLiteral("ftp://files.x/y;z"));
    QMap<int, QString> none;
    EXPECT_FALSE(urlRegExp(QStringLiteral("no links here"), none));
}

TEST(Html, LinkifyPutsAnchorsAtShiftedPositions)
{
    QString out;
    // Each "&nbsp;" first shrinks to one space, five characters less, and the first anchor then
    // pushes the second address to the right.
    ASSERT_TRUE(linkifyText(QStringLiteral("a&nbsp;http://x.cn/p b www.y.com c"), out));
    EXPECT_EQ(out, QStringLiteral("a <a href=\"http://x.cn/p\">http://x.cn/p</a> b "
                                  "<a href=\"http://www.y.com\">www.y.com</a> c"));

    // False means no address was found, yet the output still receives the text with its spaces
    // restored.
    EXPECT_FALSE(linkifyText(QStringLiteral("x&nbsp;&nbsp;y"), out));
    EXPECT_EQ(out, QStringLiteral("x  y"));
}

TEST(Html, AnchorAddsHttpOnlyWithoutAScheme)
{
    EXPECT_EQ(makeAnchor(QStringLiteral("ftp://h/f")), QStringLiteral("<a href=\"ftp://h/f\">ftp://h/f</a>"));
    // Only a scheme at the front counts, not "http" in the query. The prefix goes into the link
    // target, and the visible text stays as written.
    EXPECT_EQ(makeAnchor(QStringLiteral("www.x.com/?q=http")),
              QStringLiteral("<a href=\"http://www.x.com/?q=http\">www.x.com/?q=http</a>"));
    EXPECT_EQ(makeAnchor(QStringLiteral("HTTPS://h")), QStringLiteral("<a href=\"HTTPS://h\">HTTPS://h</a>"));
    // A script or local-file address never becomes a live link of its own.
    EXPECT_EQ(makeAnchor(QStringLiteral("javascript://%0aalert(1)")),
              QStringLiteral("<a href=\"http://javascript://%0aalert(1)\">javascript://%0aalert(1)</a>"));
    EXPECT_EQ(makeAnchor(QStringLiteral("file:///etc/passwd")),
              QStringLiteral("<a href=\"http://file:///etc/passwd\">file:///etc/passwd</a>"));
    // A quote cannot end the attribute.
    EXPECT_EQ(makeAnchor(QStringLiteral("x\"onmouseover=\"y")),
              QStringLiteral("<a href=\"http://x%22onmouseover=%22y\">x&quot;onmouseover=&quot;y</a>"));
}

TEST(Html, SpanAndImageTemplates)
{
    // "%2" looks like a QString::arg() placeholder and has to come through untouched.
    QString text = QStringLiteral("%2 hi");
    // The top byte, ff, is left out of the colour, and leading zeros are kept.
    colorSpanHtml(text, 0xff0a0b0c);
    EXPECT_EQ(text, QStringLiteral("<span  style=\" background:#0a0b0c;\">%2 hi</span>"));

    QString src = QStringLiteral("/p/a.png");
    // A width and height of 0 leave the size attributes out.
    makeImgTag(src, 0, 0);
    EXPECT_EQ(src, QStringLiteral("<img src=\"/p/a.png\"  />"));
    src = QStringLiteral("/p/a\"b&.png");
    makeImgTag(src, 20, 10);
    EXPECT_EQ(src, QStringLiteral("<img src=\"/p/a&quot;b&amp;.png\" width=\"20\" height=\"10\"/>"));
}
