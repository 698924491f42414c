// The chat input: mentions, the length limit, pictures and pasted content.

#include "ChatTestSupport.h"

#include "foundation/FileUtil.h"
#include "ui/chat/MsgTextEdit.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace {

// Feeds CMsgTextEdit with key events, inserted text and MIME data, as typing and pasting would,
// then reads back what it holds. Pictures live in the document as image fragments, each shown in
// the plain text as one object replacement character, so the tests count them and also allow for
// them in lengths. The fixture logs the mention signals in order of arrival and keeps a temporary
// folder for files to paste. Further tests check the signals for files and for pictures left out,
// and the context menu.
class MsgTextEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.resize(400, 300);
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        connect();
    }
    // Both signals go into one list, so the tests can check their order against each other.
    void connect()
    {
        QObject::connect(&edit, &CMsgTextEdit::atKeyStatusChanged, [this](bool on) {
            log << QStringLiteral("status:%1").arg(on ? "on" : "off");
        });
        QObject::connect(&edit, &CMsgTextEdit::atKeyChanged, [this](const QString& key) { log << "key:" + key; });
    }
    int imageCount()
    {
        int n = 0;
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                n += it.fragment().charFormat().isImageFormat() ? 1 : 0;
        return n;
    }
    QString writePicture(const QString& name, const QSize& size)
    {
        const QString path = dirs.path() + QLatin1Char('/') + name;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path);
        return path;
    }

    TempAccountDirs dirs;
    CMsgTextEdit edit;
    QStringList log;
};

TEST_F(MsgTextEditTest, MentionIsTrackedWhileTypingAndEndsOnBackspace)
{
    QTest::keyClicks(&edit, QStringLiteral("@ab"));
    EXPECT_TRUE(edit.isAtActive());
    EXPECT_EQ(edit.atKeyPos(), 1);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // The first two backspaces shorten the key from ab to a and then to nothing, which still
    // counts as a mention; this one removes the @ and ends it.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_FALSE(edit.isAtActive());
    EXPECT_EQ(log, (QStringList{"status:on", "key:a", "key:ab", "key:a", "key:", "status:off"}));
}

TEST_F(MsgTextEditTest, MentionWorksOnLaterLinesAndInsertsTheName)
{
    QTest::keyClicks(&edit, QStringLiteral("first line"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("hi @zh"));
    ASSERT_TRUE(edit.isAtActive());
    EXPECT_EQ(edit.atKey(), QStringLiteral("zh"));
    EXPECT_EQ(log, (QStringList{"status:on", "key:z", "key:zh"}));
    edit.insertAtName(QStringLiteral("张三"));
    EXPECT_FALSE(edit.isAtActive());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("first line\nhi @张三 "));
}

TEST_F(MsgTextEditTest, LengthLimitKeepsPicturesAndCutsBeforeTheCursor)
{
    edit.insertImage(writePicture(QStringLiteral("p.png"), QSize(20, 20)));
    ASSERT_EQ(imageCount(), 1);
    // The picture takes two units, its replacement character and a trailing blank, so start is 2
    // and 1997 letters bring the text to 1999.
    const int start = edit.toPlainText().size();
    edit.insertPlainText(QString(1999 - start, QLatin1Char('a')));
    ASSERT_EQ(edit.toPlainText().size(), 1999);
    // Ten more units would make 2009. The nine just before the cursor go, so of the digits only
    // the 0 stays and the text ends in a0.
    edit.insertPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(edit.toPlainText().size(), 2000);
    EXPECT_EQ(imageCount(), 1) << "an inline picture before the cursor survives";
    EXPECT_TRUE(edit.toPlainText().endsWith(QStringLiteral("a0")));
    EXPECT_EQ(edit.textCursor().position(), 2000);

    // Already full: a paste only trims, nothing is inserted.
    QMimeData text;
    text.setText(QStringLiteral("xyz"));
    edit.insertFromMimeData(&text);
    EXPECT_EQ(edit.toPlainText().size(), 2000);
    EXPECT_FALSE(edit.toPlainText().contains(QLatin1String("xyz")));
}

// The limit cuts whole characters: an emoji is two UTF-16 units, and a cut
// between them left half of it, which went out as "\uFFFD" (a 1999-letter
// paste with an emoji at the end arrived ending in "�").
TEST_F(MsgTextEditTest, LengthLimitNeverSplitsACharacter)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // 😀, a surrogate pair
    // In each case the 2000th unit is the first half of an emoji, so a plain cut at the limit
    // would split it. In the third, 1998 letters and the x fill 1999 units and the first emoji
    // would take units 2000 and 2001.
    const struct
    {
        const char* name;
        QString before; // in the editor first
        QString added;  // then inserted at the cursor
    } cases[] = {
        {"paste ending in an emoji", QString(), QString(1999, QLatin1Char('a')) + emoji + QLatin1Char('b')},
        {"emoji typed at the limit", QString(1999, QLatin1Char('a')), emoji},
        {"emoji pasted over the limit", QString(1998, QLatin1Char('a')), QLatin1Char('x') + emoji + emoji},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit.clear();
        edit.insertPlainText(c.before);
        edit.insertPlainText(c.added);
        const QString text = edit.toPlainText();
        EXPECT_LE(text.size(), CMsgTextEdit::MaxLength);
        int half = -1;
        for (int i = 0; i < text.size() && half < 0; ++i) {
            // A high surrogate needs a low one right after it, and a low one needs a high one
            // right before it; other units stand alone. half keeps the index of the first unit
            // that breaks this, or -1.
            const bool paired = text.at(i).isHighSurrogate()
                ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                : !text.at(i).isLowSurrogate() || (i > 0 && text.at(i - 1).isHighSurrogate());
            if (!paired)
                half = i;
        }
        EXPECT_EQ(half, -1) << "half a character in " << text.size();
        EXPECT_EQ(text.toUtf8().count("\xEF\xBF\xBD"), 0);
        EXPECT_LE(edit.textCursor().position(), text.size());
    }
}

TEST_F(MsgTextEditTest, FitImageTable)
{
    struct Case {
        QSize picture;
        QSize viewport;
        QSize expected;
    };
    // 2000 x 1000 is scaled to the full width of 400, which makes it 200 high. 1200 x 1000 would
    // be 333 high at that width, more than 300, and comes out at 328 x 273, smaller than the 360 x
    // 300 of an exact fit by height. 300 x 200 already fits and keeps its size, and 100 x 900 is
    // bound by its height: 33 x 300.
    for (const Case& c : {Case{{2000, 1000}, {400, 300}, {400, 200}}, Case{{1200, 1000}, {400, 300}, {328, 273}},
                          Case{{300, 200}, {400, 300}, {300, 200}}, Case{{100, 900}, {400, 300}, {33, 300}}}) {
        EXPECT_EQ(fitImageSize(c.picture.width(), c.picture.height(), c.viewport.width(), c.viewport.height()),
                  c.expected)
            << c.picture.width() << "x" << c.picture.height();
    }
    QImage null;
    EXPECT_FALSE(edit.fitImage(null));
}

TEST_F(MsgTextEditTest, PictureGetsALeadingBlankOnlyAfterText)
{
    const QString path = writePicture(QStringLiteral("x.png"), QSize(10, 10));
    edit.insertImage(path);
    EXPECT_EQ(edit.toPlainText(), QString(QChar(QChar::ObjectReplacementCharacter)) + QLatin1Char(' '));
    edit.clear();
    edit.insertPlainText(QStringLiteral("ab"));
    edit.insertImage(path);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("ab ") + QChar(QChar::ObjectReplacementCharacter) + QLatin1Char(' '));
    edit.insertImage(dirs.path() + QStringLiteral("/missing.png"));
    EXPECT_EQ(imageCount(), 1);
}

TEST_F(MsgTextEditTest, PastedImageGoesToThePrivateTemporaryFolder)
{
    setTempDirPath(dirs.path().toStdWString() + L"/");
    QMimeData data;
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    data.setImageData(image);
    edit.insertFromMimeData(&data);
    // The folder setting is global, so it is reset before the first ASSERT, which on failure would
    // leave the test at once and carry the folder over into later tests.
    setTempDirPath(std::wstring());
    ASSERT_EQ(imageCount(), 1);
    const QStringList files = QDir(dirs.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QFileInfo info(dirs.path() + QLatin1Char('/') + files.first());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(MsgTextEditTest, PastedUrlsTable)
{
    const QString file = dirs.path() + QStringLiteral("/doc.bin");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("data");
    out.close();
    QSignalSpy files(&edit, &CMsgTextEdit::insertFile);
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(file)});
    edit.insertFromMimeData(&local);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), file);
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("http://a/b"))});
    edit.insertFromMimeData(&web);
    EXPECT_TRUE(edit.toPlainText().isEmpty()) << "a link without an encoded line break inserts nothing";

    QMimeData broken;
    // fromEncoded keeps %0A as an encoded line break. Only the part before it is inserted, and the
    // slash in front of it goes too.
    broken.setUrls({QUrl::fromEncoded("http://a/%0Ab")});
    edit.insertFromMimeData(&broken);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("http://a"));
}

TEST_F(MsgTextEditTest, PastedHtmlTable)
{
    QMimeData plain;
    plain.setHtml(QStringLiteral("<html><body><b>bold</b> &lt;i&gt;</body></html>"));
    // Both forms of the data read the same, so the check holds whichever one the editor uses: no
    // bold tags, and the escaped i tag as literal text.
    plain.setText(QStringLiteral("bold <i>"));
    edit.insertFromMimeData(&plain);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("bold <i>"));
    EXPECT_EQ(imageCount(), 0);

    edit.clear();
    CFace face;
    ASSERT_TRUE(CFaceManager::instance()->findFaceByKey(QStringLiteral("[微笑]"), face));
    const QString picture = writePicture(QStringLiteral("shot.png"), QSize(40, 30));
    QMimeData rich;
    rich.setHtml(QStringLiteral("<html><body><!--StartFragment-->a &lt;b&gt;<img src=\"%1\"><br>"
                                "<img src=\"%2\"><!--EndFragment--></body></html>")
                     .arg(face.file, QUrl::fromLocalFile(picture).toString()));
    edit.insertFromMimeData(&rich);
    EXPECT_EQ(imageCount(), 2);
    EXPECT_TRUE(edit.toPlainText().startsWith(QStringLiteral("a <b>"))) << edit.toPlainText().toStdString();
    EXPECT_TRUE(edit.toHtml().contains(QStringLiteral("width=\"24\""))) << "the face comes in at 24 x 24";

    // The editor's own HTML turns back into the same content for sending.
    MsgContentList list;
    CFaceManager::instance()->messageHtmlToContent(edit.toHtml(), list);
    trimLeadingNewlines(list);
    // Each entry is the item's kind, a colon and its path or text. The expected order is text,
    // face, line break, leading blank, picture, trailing blank.
    QStringList kinds;
    for (const MsgContentItem* item : list)
        kinds << QString::number(item->kind) + QLatin1Char(':') + (item->isImage() ? item->path : item->text);
    freeContentList(list);
    // A <br> stays in its block, so the picture after it gets its leading blank.
    EXPECT_EQ(kinds, (QStringList{"2:a <b>", "0:", "3:\r", "4:", "1:" + picture, "4:"}));
}

// Rich text from a document or a page, with a picture: its heading,
// paragraphs and cells come in on lines of their own, the readable picture
// comes in, and one that cannot (on the web, not a picture) is told of once.
TEST_F(MsgTextEditTest, PastedRichTextKeepsItsLinesAndTellsOfAPictureLeftOut)
{
    QSignalSpy leftOut(&edit, &CMsgTextEdit::pastedPictureLeftOut);
    const QString picture = writePicture(QStringLiteral("chart.png"), QSize(40, 30));
    // Named .png but holding text, so it can be refused only by its contents, not by its suffix.
    const QString notPicture = dirs.path() + QStringLiteral("/notes.png");
    {
        QFile file(notPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const QString page = QStringLiteral("<html><body><!--StartFragment--><h1>周报标题</h1>"
                                        "<p>这是<b>粗体</b>文字</p><table><tr><td>单元格A</td><td>单元格B</td></tr>"
                                        "</table><img src=\"%1\"><p>图后</p>%2<!--EndFragment--></body></html>");
    struct Case {
        QString otherPicture;
        // Number of signals expected, not of bad pictures: the second case has the same bad
        // picture twice and is told of once.
        int toldOf;
    };
    const Case cases[] = {
        {QStringLiteral("<img src=\"https://img.example.com/a.png\">"), 1},
        {QStringLiteral("<img src=\"%1\"><img src=\"%1\">").arg(QUrl::fromLocalFile(notPicture).toString()), 1},
        {QString(), 0},
    };
    for (const Case& c : cases) {
        edit.clear();
        leftOut.clear();
        QMimeData rich;
        // The two-argument arg() fills both places in one pass, so a percent sign in the first URL
        // is not taken for a placeholder.
        rich.setHtml(page.arg(QUrl::fromLocalFile(picture).toString(), c.otherPicture));
        rich.setText(QStringLiteral("周报标题 这是粗体文字 单元格A 单元格B 图后"));
        edit.insertFromMimeData(&rich);
        // A visible # stands for each picture. The expected entry with blanks around the # shows
        // that the picture has a line of its own and keeps its leading and trailing blanks.
        const QString shown = edit.toPlainText().replace(QChar::ObjectReplacementCharacter, QLatin1Char('#'));
        EXPECT_EQ(shown.trimmed().split(QLatin1Char('\n')),
                  (QStringList{"周报标题", "这是粗体文字", "单元格A", "单元格B", " # ", "图后"}))
            << c.otherPicture.toStdString();
        EXPECT_EQ(imageCount(), 1);
        EXPECT_EQ(leftOut.count(), c.toldOf) << c.otherPicture.toStdString();
    }

    // A copied picture that cannot be kept is told of too.
    leftOut.clear();
    QMimeData url;
    url.setUrls({QUrl::fromLocalFile(notPicture)});
    // Both sources fail here, the file because it is not a picture and the image data because it
    // is null, yet one signal comes.
    url.setImageData(QImage());
    edit.insertFromMimeData(&url);
    EXPECT_EQ(leftOut.count(), 1);
}

TEST_F(MsgTextEditTest, ContextMenuFollowsSelectionAndFocus)
{
    EXPECT_EQ(edit.visibleMenuActions(), (QStringList{"粘贴"}));
    edit.setPlainText(QStringLiteral("abc"));
    edit.selectAll();
    EXPECT_EQ(edit.visibleMenuActions(), (QStringList{"复制", "剪切", "粘贴"}));
    // In the states tested, paste goes with the focus, copy with a selection, and cut needs both.
    // The selection survives the loss of focus, so copy is what remains.
    edit.clearFocus();
    QWidget other;
    other.show();
    other.setFocus();
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(edit.visibleMenuActions(), (QStringList{"复制"}));
}

} // namespace
