#include "KitTestEnvironment.h"
#include "SpinnerGif.h"

#include "ui/kit/GifControl.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/LinkOpener.h"
#include "ui/kit/Menu.h"
#include "ui/kit/StyleManager.h"
#include "tests/support/RecordingDesktopShell.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QStringList>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

namespace {

// A label styled as the kit styles its labels, and the width the text takes.
class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CStyleManager look(&label);
        look.setFontFamily("Microsoft YaHei");
        look.setFontSize(14);
    }

    int textWidth(const QString& text) const
    {
        QFont font("Microsoft YaHei");
        font.setPixelSize(14);
        const QMargins m = label.contentsMargins();
        return QFontMetrics(font).horizontalAdvance(text) + m.left() + m.right();
    }

    // A text whose width lies between `low` and `high` pixels.
    QString textOfWidth(int low, int high) const
    {
        QString text;
        while (textWidth(text) < low) {
            text += QStringLiteral("字");
        }
        EXPECT_LE(textWidth(text), high);
        return text;
    }

    CLabel label;
};

TEST_F(LabelTest, FitsItsWidthUpToTheMaximumAndKeepsIt)
{
    label.setMaximumWidth(100);
    const QString shortText = textOfWidth(50, 70);
    label.setText(shortText);
    EXPECT_EQ(label.minimumWidth(), textWidth(shortText));
    EXPECT_EQ(label.maximumWidth(), textWidth(shortText));

    // The fitted width has become the maximum: a longer text keeps it.
    const int fitted = label.maximumWidth();
    label.setText(textOfWidth(fitted + 5, fitted + 30));
    EXPECT_EQ(label.maximumWidth(), fitted);
    EXPECT_EQ(label.minimumWidth(), fitted);
}

TEST_F(LabelTest, ElidesLongTextAndKeepsTheFullText)
{
    label.setMaximumWidth(100);
    label.setElideMode(Qt::ElideRight);
    const QString longText = textOfWidth(150, 200);
    label.setText(longText);
    EXPECT_EQ(label.minimumWidth(), 100);
    EXPECT_EQ(label.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(label.fullText(), longText);
    EXPECT_NE(label.text(), longText);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
    QFont font("Microsoft YaHei");
    font.setPixelSize(14);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(label.text()), 100);

    label.setElideMode(Qt::ElideNone);
    EXPECT_EQ(label.text(), longText);
}

TEST(LabelElideToWidth, FollowsTheWidthTheLayoutGivesWithAnEllipsis)
{
    // A row as the lists build them: the label, a stretch, a 20 px icon.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new CLabel;
    label->setFixedHeight(17);
    label->setElideMode(Qt::ElideRight);
    label->setElideToWidth(true);
    layout->addWidget(label, 1);
    layout->addStretch();
    auto* icon = new QWidget;
    icon->setFixedSize(20, 17);
    layout->addWidget(icon);
    const QString text = QStringLiteral("一条很长的最后消息，").repeated(6);
    label->setText(text);
    const auto shows = [&](int width) {
        row.resize(width, 17);
        row.show();
        QApplication::processEvents();
        return label->text();
    };
    const QString narrow = shows(200);
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    EXPECT_LE(label->geometry().right(), icon->geometry().left()) << "never under the icon";
    EXPECT_LE(label->fontMetrics().horizontalAdvance(narrow), label->width());
    EXPECT_EQ(label->height(), 17);
    EXPECT_EQ(label->fullText(), text);
    const QString wide = shows(1200);
    EXPECT_EQ(wide, text) << "room enough: the whole text";
    EXPECT_EQ(shows(200), narrow) << "narrowing again elides to the same text";

    // Rich text keeps its markup and pictures and is cut with an ellipsis.
    const QString picture = QStringLiteral("<img src=\"x.png\" width=\"16\" height=\"16\">");
    label->setRichText(picture + QStringLiteral("你好").repeated(40));
    shows(200);
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    QTextDocument shown;
    shown.setHtml(label->text());
    EXPECT_TRUE(shown.toPlainText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(label->text().contains(QStringLiteral("x.png")));
    EXPECT_LT(shown.toPlainText().size(), 81);

    // Each width and each font gets its own cut, the same one each time.
    const QString cut = label->text();
    shows(2000);
    shown.setHtml(label->text());
    EXPECT_FALSE(shown.toPlainText().endsWith(QChar(0x2026))) << "room enough: the whole text";
    EXPECT_EQ(shows(200), cut);
    const int narrowWidth = label->sizeHint().width();
    CStyleManager(label).setFontSize(24);
    shown.setHtml(shows(200));
    EXPECT_GT(label->sizeHint().width(), narrowWidth) << "the whole text is wider in the larger font";
    QTextDocument before;
    before.setHtml(cut);
    EXPECT_LT(shown.toPlainText().size(), before.toPlainText().size()) << "fewer characters fit";
}

TEST(LabelElideToWidth, RichTextThatFitsIsLeftAlone)
{
    QFont font;
    font.setPixelSize(12);
    const QString html = QStringLiteral("<b>短</b>");
    EXPECT_EQ(elideRichText(html, font, 200), html);
    QTextDocument cut;
    cut.setHtml(elideRichText(QStringLiteral("<b>%1</b>").arg(QString(100, QLatin1Char('x'))), font, 60));
    EXPECT_TRUE(cut.toPlainText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(cut.toHtml().contains(QStringLiteral("font-weight:"))) << "the bold markup is kept";

    // A font that differs only in its spacing gets its own cut.
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    const QString xs = QStringLiteral("<b>%1</b>").arg(QString(100, QLatin1Char('x')));
    QTextDocument spacedCut;
    spacedCut.setHtml(elideRichText(xs, spaced, 60));
    EXPECT_LT(spacedCut.toPlainText().size(), cut.toPlainText().size());
}

TEST_F(LabelTest, PeerTextIsPlainAndOnlyAddressesBecomeLinks)
{
    label.setText("<b>x</b><img src=file:///etc/passwd>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "<b>x</b><img src=file:///etc/passwd>");

    label.setText("见 www.example.com/a?b=1&c=2 <i>");
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    EXPECT_TRUE(label.text().contains("<a href=")) << label.text().toStdString();
    EXPECT_TRUE(label.text().contains("&lt;i&gt;"));

    label.setOpenExternalLinks(false);
    label.setText("见 www.example.com");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "见 www.example.com");

    label.setRichText("<b>自己写的</b>");
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    EXPECT_EQ(label.text(), "<b>自己写的</b>");
}

TEST_F(LabelTest, OnlyWebLinksOpen)
{
    CRecordingDesktopShell recorder;
    for (const char* link : {"http://a.example/x", "https://b.example", "ftp://c.example/f", "file:///etc/passwd",
                             "javascript:alert(1)", "smb://host/share", "http:relative"}) {
        emit label.linkActivated(QString::fromLatin1(link));
    }
    EXPECT_EQ(recorder.webAddresses, QStringList({"http://a.example/x", "https://b.example", "ftp://c.example/f"}));
    label.setOpenExternalLinks(false);
    emit label.linkActivated("http://a.example/x");
    EXPECT_EQ(recorder.webAddresses.size(), 3);
    EXPECT_FALSE(openSafeLink("file:///etc/passwd"));
}

TEST_F(LabelTest, ReleaseReportsClickedThenButton)
{
    QStringList order;
    QObject::connect(&label, QOverload<bool>::of(&CLabel::clicked), [&](bool checked) { order << QString("bool %1").arg(checked); });
    QObject::connect(&label, QOverload<int>::of(&CLabel::clicked), [&](int button) { order << QString("int %1").arg(button); });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &release);
    EXPECT_EQ(order, QStringList({"bool 0", "int 1"}));
}

TEST_F(LabelTest, AutoWrapAtTheMaximumWidth)
{
    label.setAutoWrap(true);
    label.setMaximumWidth(200);
    label.show();
    QSignalSpy resized(&label, &CLabel::sigResize);
    label.resize(150, 20);
    EXPECT_EQ(resized.count(), 0);
    label.resize(200, 20);
    EXPECT_EQ(resized.count(), 1);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.minimumWidth(), 200);
}

TEST_F(LabelTest, CopyNeedsASelectionAndTheMenuSelectsAll)
{
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label.setText("复制这段文字");
    QApplication::clipboard()->setText("before");
    label.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    CMenu* menu = label.createContextMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "复制");
    EXPECT_EQ(label.selectedText(), "复制这段文字");
    menu->actions().first()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "复制这段文字");
    delete menu;
}

TEST(LabelEx, SelectionModesAndSkin)
{
    CLabelEx none(0);
    EXPECT_EQ(none.contextMenuPolicy(), Qt::NoContextMenu);
    CLabelEx keyboard(1);
    EXPECT_EQ(int(keyboard.textInteractionFlags()), 3);
    CLabelEx links(2);
    EXPECT_EQ(int(links.textInteractionFlags()), 13);
    EXPECT_EQ(int(links.alignment()), 129);
    const CStyleManager look(&links);
    EXPECT_EQ(look.fontSize(), 12);
    EXPECT_EQ(look.font().color(), "#333333");
}

TEST(GifControl, StopKeepsOrHidesTheControl)
{
    QWidget holder;
    CGifControl gif(&holder);
    ASSERT_NE(gif.movie(), nullptr);
    EXPECT_EQ(gif.movie()->parent(), &holder);
    gif.start();
    gif.stop(false);
    EXPECT_FALSE(gif.isHidden());
    gif.stop(true);
    EXPECT_TRUE(gif.isHidden());

    // A movie without an owner belongs to the control rather than leaking.
    CGifControl owned(QStringLiteral(":/none.gif"), QByteArray("gif"), nullptr);
    EXPECT_EQ(owned.movie()->parent(), &owned);
}

// A received "gif" can be any picture: one whose header says it is larger
// than the program reads anywhere is never handed to the movie, whatever its
// name says (a drawing of a few bytes declaring 12000 x 12000 took half a
// gigabyte to decode).
TEST(GifControl, APictureLargerThanTheProgramReadsIsNeverPlayed)
{
    const QByteArray huge("<svg xmlns='http://www.w3.org/2000/svg' width='12000' height='12000'/>");
    QTemporaryDir folder;
    for (const char* name : {"huge.gif", "huge.svg"}) {
        SCOPED_TRACE(name);
        const QString file = folder.filePath(QString::fromLatin1(name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(huge);
        out.close();
        CGifControl gif(static_cast<QWidget*>(nullptr));
        gif.setFileName(file);
        EXPECT_TRUE(gif.movie()->fileName().isEmpty());
        EXPECT_FALSE(gif.movie()->isValid());
        gif.start();
        EXPECT_TRUE(gif.movie()->currentImage().isNull());
    }
}

// A spinner that a window shows only later (the login window's, while it
// logs in) reads its picture when it first plays, not when it is set: the
// window's first frame reads no animation. The picture is put in place
// between the two here; read when set, it would have been missing.
TEST(GifControl, ThePictureIsReadWhenTheControlFirstPlaysIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    auto* gif = new CGifControl(&window);
    gif->setFileName(folder.filePath(QStringLiteral("spinner.gif")));
    gif->stop(true);
    window.show();
    ASSERT_EQ(writeSpinner(folder), folder.filePath(QStringLiteral("spinner.gif")));
    gif->start();
    EXPECT_TRUE(gif->movie()->isValid());
    EXPECT_EQ(gif->movie()->state(), QMovie::Running);

    // Asked for its movie first (to show a still frame), it reads it then.
    auto* still = new CGifControl(&window);
    still->setFileName(folder.filePath(QStringLiteral("spinner.gif")));
    still->stop(true);
    ASSERT_TRUE(still->movie()->jumpToNextFrame());
    EXPECT_FALSE(still->movie()->currentPixmap().isNull());
}

TEST(GifControl, AnimatesOnlyWhileOnScreen)
{
    const auto running = [](const CGifControl* gif) { return gif->movie()->state() == QMovie::Running; };
    QTemporaryDir folder;
    const QString file = writeSpinner(folder);
    ASSERT_FALSE(file.isEmpty());

    QWidget window;
    auto* gif = new CGifControl(&window);
    gif->setFileName(file);
    ASSERT_TRUE(gif->movie()->isValid());
    // Started in a window never shown: it waits, with no frame timer.
    EXPECT_TRUE(gif->isPlaying());
    EXPECT_FALSE(running(gif));
    window.show();
    EXPECT_TRUE(running(gif));
    // The window hidden, or the control itself: paused; shown again: on.
    window.hide();
    EXPECT_FALSE(running(gif));
    EXPECT_TRUE(gif->isPlaying());
    window.show();
    EXPECT_TRUE(running(gif));
    gif->hide();
    EXPECT_FALSE(running(gif));
    gif->start();
    EXPECT_TRUE(running(gif));
    // Stopped stays stopped, whatever is shown or hidden after.
    gif->stop(false);
    window.hide();
    window.show();
    EXPECT_FALSE(running(gif));
    EXPECT_FALSE(gif->isPlaying());
    // Its movie started directly while out of sight waits as well.
    window.hide();
    gif->movie()->start();
    EXPECT_FALSE(running(gif));
    window.show();
    EXPECT_TRUE(running(gif));

    // On a page that is not the current one it waits until its page shows.
    QStackedWidget pages;
    pages.addWidget(new QWidget);
    auto* page = new QWidget;
    auto* paged = new CGifControl(page);
    pages.addWidget(page);
    pages.show();
    paged->setFileName(file);
    EXPECT_FALSE(running(paged));
    pages.setCurrentIndex(1);
    EXPECT_TRUE(running(paged));
    pages.setCurrentIndex(0);
    EXPECT_FALSE(running(paged));
}

} // namespace


TEST(PlainToolTip, ShowsPeerTextAsWrittenAndLeavesPlainTextAlone)
{
    // What a tooltip shows: markup is taken whenever the text looks like it.
    const auto shown = [](const QString& tip) {
        return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
    };
    for (const QString& text : {QStringLiteral("<b>张三</b>"), QStringLiteral("<img src=\"x.png\">李四"),
                                QStringLiteral("a &amp; b <i>c</i>"), QStringLiteral("<p>一</p>\n<p>二</p>")}) {
        EXPECT_EQ(shown(plainToolTip(text)), text) << text.toStdString();
    }
    for (const QString& text : {QString(), QStringLiteral("王五"), QStringLiteral("路径\\部门\n第二行")}) {
        EXPECT_EQ(plainToolTip(text), text);
    }
}
