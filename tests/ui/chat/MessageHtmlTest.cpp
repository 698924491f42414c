// The emoticon table and the conversions between message text and HTML.

#include "tests/foundation/QtPrinters.h"
#include "ui/chat/FaceManager.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The real table in the source tree is read, so a face added, moved or removed there also changes
// the counts and positions expected below. VELTA_SOURCE_DIR has to be a string literal, because it
// is joined to the path at compile time.
const QString kTable = QStringLiteral(VELTA_SOURCE_DIR "/resources/face/default/faces.xml");

// GoogleTest builds a new fixture for each test, so every test starts with a manager that has not
// looked anything up yet.
class MessageHtmlTest : public ::testing::Test
{
protected:
    CFaceManager faces{kTable};
    // The folder of kTable: the manager puts it before the file names in the table, so expected
    // picture paths start with it.
    const QString dir = QStringLiteral(VELTA_SOURCE_DIR "/resources/face/default");

    // faceTextToHtml rewrites its argument in place, so it works on a copy and the caller's text
    // stays usable in the comparison.
    QString toHtml(const QString& text, bool escape, int w = 24, int h = 24)
    {
        QString out = text;
        faces.faceTextToHtml(out, w, h, escape);
        return out;
    }
    // Comparisons are exact, so attribute order and the missing blank before the closing slash
    // matter. It holds only for faces whose picture is named after their id, as 14 is with 14.png.
    QString img(int id, int w = 24, int h = 24)
    {
        return QStringLiteral("<img src=\"%1/%2.png\" width=\"%3\" height=\"%4\"/>").arg(dir).arg(id).arg(w).arg(h);
    }
    // kind:text pairs of a content list, for compact expectations.
    QStringList content(const QString& html)
    {
        MsgContentList list;
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void;
        // after a failure the items are still listed and freed.
        EXPECT_TRUE(faces.messageHtmlToContent(html, list));
        QStringList out;
        for (const MsgContentItem* item : list) {
            switch (item->kind) {
            case ContentFace:
                out << QStringLiteral("face:%1").arg(item->faceId);
                break;
            case ContentImage:
                out << QStringLiteral("image:") + item->path;
                break;
            case ContentText:
                out << QStringLiteral("text:") + item->text;
                break;
            case ContentNewline:
                out << QStringLiteral("br");
                break;
            case ContentSpace:
                out << QStringLiteral("space");
                break;
            }
        }
        // The list holds pointers the caller must release; by now their texts and paths have been
        // copied into the result.
        freeContentList(list);
        return out;
    }
};

TEST_F(MessageHtmlTest, TableHoldsOurFacesInOrderWithTheirPictures)
{
    const QList<CFace*>* list = faces.faceList(0);
    ASSERT_NE(list, nullptr);
    // Fatal on purpose: the fixed positions read next would be out of range in a shorter list.
    ASSERT_EQ(list->size(), 140);
    EXPECT_EQ(list->at(0)->id, 14);
    EXPECT_EQ(list->at(0)->key, QStringLiteral("[微笑]"));
    // Positions 89 and 90 are the two sides of the border: the last face offered for choice and
    // the first one flagged noChoice.
    EXPECT_EQ(list->at(89)->key, QStringLiteral("[OK]"));
    EXPECT_EQ(list->at(90)->key, QStringLiteral("[爱情]"));
    int pickable = 0;
    for (int i = 0; i < list->size(); ++i) {
        const CFace* face = list->at(i);
        pickable += face->noChoice ? 0 : 1;
        EXPECT_EQ(face->noChoice, i >= 90) << i;
        // size() gives an invalid size when the picture is missing or unreadable, so this check
        // also proves that each file exists.
        const QSize size = QImageReader(face->file).size();
        EXPECT_TRUE(size == QSize(24, 24) || size == QSize(22, 22)) << face->file.toStdString();
    }
    EXPECT_EQ(pickable, 90);
    // A set that does not exist gives null, unlike a table that could not be read, which gives an
    // empty list for set 0.
    EXPECT_EQ(faces.faceList(1), nullptr);

    CFace face;
    EXPECT_TRUE(faces.findFaceByKey(QStringLiteral("[微笑]"), face));
    EXPECT_EQ(face.id, 14);
    EXPECT_FALSE(faces.findFaceByKey(QStringLiteral("[ok]"), face)) << "keys are case-sensitive";
    // The whole path is put in upper case, folder included, so the match cannot depend on the file
    // system's own treatment of case.
    EXPECT_TRUE(faces.findFaceByFile(dir.toUpper() + QStringLiteral("/14.PNG"), face)) << "files ignore case";
    EXPECT_TRUE(faces.findFaceById(146, face, 0));
    EXPECT_FALSE(faces.findFaceById(146, face, 1)) << "set 1 does not exist";
}

TEST_F(MessageHtmlTest, BrokenOrMissingTablesGiveAnEmptySet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Faces first, then the file breaks: none of its faces is taken.
    const QString cutShort = folder.filePath(QStringLiteral("cut.xml"));
    QFile cut(cutShort);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("<plist><faces><face id=\"14\" key=\"[\xE5\xBE\xAE\xE7\xAC\x91]\" file=\"14.png\"/><face id=");
    // Closing flushes the buffered bytes, so the managers below find the text on disk.
    cut.close();
    // Three ways to fail: no file at all, a file that is not XML (this source), and XML that ends
    // inside a tag after one complete face.
    for (const QString& path : {QStringLiteral("/nonexistent/faces.xml"),
             QStringLiteral(VELTA_SOURCE_DIR "/tests/ui/chat/MessageHtmlTest.cpp"), cutShort}) {
        CFaceManager other(path);
        ASSERT_NE(other.faceList(0), nullptr);
        EXPECT_TRUE(other.faceList(0)->isEmpty());
        // With no faces loaded the key is ordinary bracketed text, and with escaping off it comes
        // back unchanged.
        QString text = QStringLiteral("[微笑]");
        other.faceTextToHtml(text, 24, 24, false);
        EXPECT_EQ(text, QStringLiteral("[微笑]"));
    }
}

// The table is read at the first look-up, not when the manager is made
// (that is before the login window, which shows no emoticon).
TEST_F(MessageHtmlTest, TableIsReadAtTheFirstLookUp)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("faces.xml"));
    // Made while the file does not exist yet: had the constructor read the table, the look-up
    // below would find nothing.
    CFaceManager later(path);
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("<plist><faces><face id=\"8\" key=\"[\xE7\x9D\xA1]\" file=\"8.png\"/></faces>"
                "<faces><face id=\"9\" key=\"[x]\" file=\"9.png\"/></faces></plist>");
    table.close();
    CFace face;
    ASSERT_TRUE(later.findFaceByKey(QStringLiteral("[睡]"), face)) << "a table in place before the first look-up";
    EXPECT_EQ(face.id, 8);
    EXPECT_EQ(face.file, folder.path() + QStringLiteral("/8.png"));
    EXPECT_FALSE(later.findFaceByKey(QStringLiteral("[x]"), face)) << "only the first faces element counts";
    ASSERT_NE(later.faceList(0), nullptr);
    EXPECT_EQ(later.faceList(0)->size(), 1);
}

TEST_F(MessageHtmlTest, FaceTextToHtmlTable)
{
    struct Case {
        const char* name;
        QString text;
        bool escape;
        QString expected;
    };
    // A group runs from the first opening bracket to the next closing one, so "[a[微笑]" is looked
    // up whole and is no key. An unclosed bracket turns face replacement off for the whole text
    // and escapes it even with escaping off. Blanks become &nbsp; only in some texts: "a b" keeps
    // its blank, "[a b]" with escaping on does not.
    const QList<Case> cases = {
        {"face key", QStringLiteral("[微笑]"), false, img(14)},
        {"face between words", QStringLiteral("a[微笑]b"), true, QStringLiteral("a") + img(14) + QStringLiteral("b")},
        {"unknown key escaped with escape on", QStringLiteral("[a b]"), true, QStringLiteral("[a&nbsp;b]")},
        {"unknown key kept with escape off", QStringLiteral("[a b]"), false, QStringLiteral("[a b]")},
        {"open bracket then key is one group", QStringLiteral("[a[微笑]"), false, QStringLiteral("[a[微笑]")},
        {"unclosed bracket escapes all, escape off", QStringLiteral("[微笑] [x"), false,
         QStringLiteral("[微笑]&nbsp;[x")},
        {"peer markup escaped before faces", QStringLiteral("<b>hi</b> [微笑]"), true,
         QStringLiteral("&lt;b&gt;hi&lt;/b&gt;&nbsp;") + img(14)},
        {"blanks kept without special characters", QStringLiteral("a b"), true, QStringLiteral("a b")},
        {"closing bracket alone is text", QStringLiteral("a]b"), true, QStringLiteral("a]b")},
        {"quotes and newlines", QStringLiteral("\"x'\ny"), true, QStringLiteral("&quot;x&#39;<br>y")},
        {"emoji survive", QStringLiteral("ok 😀[微笑]"), true, QStringLiteral("ok 😀") + img(14)},
        {"empty", QString(), true, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toHtml(c.text, c.escape), c.expected) << c.name;
    // A height of 0 leaves the attribute out and puts a blank before the closing slash, a form
    // img() cannot build.
    EXPECT_EQ(toHtml(QStringLiteral("[微笑]"), false, 16, 0),
              QStringLiteral("<img src=\"%1/14.png\" width=\"16\" />").arg(dir));
}

TEST_F(MessageHtmlTest, EscapeAndUnescapeRoundTrip)
{
    QString text = QStringLiteral("a & b < c > \"d\" 'e'");
    QString escaped = text;
    CFaceManager::escapeHtml(escaped);
    EXPECT_EQ(escaped, QStringLiteral("a&nbsp;&amp;&nbsp;b&nbsp;&lt;&nbsp;c&nbsp;&gt;&nbsp;&quot;d&quot;&nbsp;&#39;e&#39;"));
    unescapeHtml(escaped);
    // Equality also shows that &nbsp; comes back as a plain blank, not as the no-break space
    // character.
    EXPECT_EQ(escaped, text);

    // Only one level is undone: &amp; becomes &, and the resulting "&lt;" is not read again, or it
    // would end as "<".
    QString typed = QStringLiteral("&amp;lt;");
    unescapeHtml(typed);
    EXPECT_EQ(typed, QStringLiteral("&lt;")) << "a typed \"&lt;\" survives";
}

TEST_F(MessageHtmlTest, SysFaceIdAndImgSrcPath)
{
    EXPECT_EQ(CFaceManager::sysFaceId(QStringLiteral("<img SYSFACE=14 src=\"x\">")), 14);
    EXPECT_EQ(CFaceManager::sysFaceId(QStringLiteral("<img sysface=7>")), 7);
    // Only bare digits after the equals sign count; a quoted number, an empty value or a missing
    // attribute gives -1.
    EXPECT_EQ(CFaceManager::sysFaceId(QStringLiteral("<img sysface=\"7\">")), -1);
    EXPECT_EQ(CFaceManager::sysFaceId(QStringLiteral("<img sysface= src=\"x\">")), -1);
    EXPECT_EQ(CFaceManager::sysFaceId(QStringLiteral("<img src=\"x\">")), -1);

    // A drive path loses all three slashes of the file prefix and gets forward slashes, while a
    // Unix path below keeps its leading one. Percent codes and entities are decoded too.
    EXPECT_EQ(imgSrcPath(QStringLiteral("<img src=\"file:///C:\\pics\\a.png\">")), QStringLiteral("C:/pics/a.png"));
    EXPECT_EQ(imgSrcPath(QStringLiteral("<img SRC=\"file:///home/u/a%20b.png\" />")),
              QStringLiteral("/home/u/a b.png"));
    EXPECT_EQ(imgSrcPath(QStringLiteral("<img src=\"/tmp/x&amp;y.png\">")), QStringLiteral("/tmp/x&y.png"));
    EXPECT_EQ(imgSrcPath(QStringLiteral("<img alt=\"x\">")), QString());
}

TEST_F(MessageHtmlTest, MessageHtmlToContentTable)
{
    // No sysface here, so the face can be recognised only by its src path.
    const QString face = QStringLiteral("<img src=\"%1/14.png\" width=\"24\" height=\"24\" />").arg(dir);
    EXPECT_EQ(content(QStringLiteral("<html><head><style>p{}</style></head><body>") + face +
                      QStringLiteral("hello<br />world</body></html>")),
              (QStringList{"face:14", "text:hello", "br", "text:world"}));
    // Only what lies between the fragment markers is taken, and sysface decides the face although
    // x.png is not in the table.
    EXPECT_EQ(content(QStringLiteral("<html><body>before<!--StartFragment-->in<img sysface=5 src=\"x.png\">"
                                     "<!--EndFragment-->after</body></html>")),
              (QStringList{"text:in", "face:5"}));
    EXPECT_EQ(content(QStringLiteral("<body><img src=\"file:///C:\\a\\b.png\"></body>")),
              (QStringList{"image:C:/a/b.png"}));
    EXPECT_EQ(content(QStringLiteral("<body><img src=\"file:///home/u/shot.png\"></body>")),
              (QStringList{"image:/home/u/shot.png"}));
    // Three blank-only spans, one of them a carriage return, collapse into a single space item.
    EXPECT_EQ(content(QStringLiteral("<body><span>   </span><span>\r</span><span> </span></body>")),
              (QStringList{"space"}));
    EXPECT_EQ(content(QStringLiteral("<body><p>x &amp;lt; &lt;b&gt; 😀 é</p></body>")),
              (QStringList{"text:x &lt; <b> 😀 é"}))
        << "text is unescaped once, and every character survives";
    EXPECT_EQ(content(QStringLiteral("<body>\n<p>a</p></body>")), (QStringList{"br", "text:a"}));

    MsgContentList list;
    faces.messageHtmlToContent(QStringLiteral("<body><br><br>a</body>"), list);
    trimLeadingNewlines(list);
    // Both breaks must be gone and the text kept; the fatal check guards first() against an empty
    // list.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first()->text, QStringLiteral("a"));
    freeContentList(list);
}

// Headings, paragraphs, list entries and table cells of pasted HTML keep
// their lines; inline markup, and blanks between blocks, add none; the
// editor's own HTML (blocks parted by line feeds) gives what it gave.
TEST_F(MessageHtmlTest, BlocksAndCellsKeepTheirLines)
{
    // Each HTML text sits in a list of one so that both halves of a row share a type. In the first
    // row the blank between two cells adds nothing, while bold text becomes an item of its own
    // without a break. In the last, the three breaks between a and b are the two line feeds and
    // the <br />.
    const QStringList cases[][2] = {
        {{QStringLiteral("<body><!--StartFragment--><h1>周报标题</h1><p>这是<b>粗体</b>文字</p>"
                         "<table><tr><td>单元格A</td> <td>单元格B</td></tr><tr><td>C</td></tr></table>"
                         "<img src=\"/p.png\">尾<!--EndFragment--></body>")},
         {"text:周报标题", "br", "text:这是", "text:粗体", "text:文字", "br", "text:单元格A", "br", "text:单元格B",
          "br", "text:C", "br", "image:/p.png", "text:尾"}},
        {{QStringLiteral("<body><ul><li>一</li><li>二 <i>斜</i></li></ul><div>三</div></body>")},
         {"text:一", "br", "text:二 ", "text:斜", "br", "text:三"}},
        {{QStringLiteral("<body>\n<p>a</p>\n<p><br /></p>\n<p>b</p></body>")},
         {"br", "text:a", "br", "br", "br", "text:b"}},
    };
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(content(html.first()), expected) << html.first().toStdString();
}

} // namespace
