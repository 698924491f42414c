// Badges, round progress, label button, progress bar, settings rows, file
// icons and the read-only text views.
#include "KitTestEnvironment.h"

#include "ui/kit/AutoSizeTextEdit.h"
#include "ui/kit/CatchScreenOption.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/GroupSetItem.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/RoundProgressBar.h"
#include "ui/kit/ShowTextEdit.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TableWidget.h"
#include "ui/kit/TextViewPictures.h"
#include "tests/support/RecordingDesktopShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Checks the three widths at their limits: 17 for one character, 22 from 10 on, 30 from 100 on,
// where the text stops growing at "99+". Zero hides the badge but still sets its text. A negative
// count is shown as it stands at the smallest width.
TEST(NewMsgTipBox, CountGivesWidthTextAndVisibility)
{
    struct Case
    {
        int count;
        bool visible;
        int width;
        const char* text;
    };
    const Case cases[] = {{0, false, 17, "0"}, {5, true, 17, "5"},     {9, true, 17, "9"},
                          {10, true, 22, "10"}, {42, true, 22, "42"},  {99, true, 22, "99"},
                          {100, true, 30, "99+"}, {120, true, 30, "99+"}, {-3, true, 17, "-3"}};
    QWidget top;
    // The parent owns the badge, and it has to be on screen for isVisible() to say anything about
    // the badge itself.
    auto* badge = new CNewMsgTipBox(&top);
    top.show();
    for (const Case& c : cases) {
        badge->setCount(c.count);
        EXPECT_EQ(badge->isVisible(), c.visible) << c.count;
        EXPECT_EQ(badge->width(), c.width) << c.count;
        EXPECT_EQ(badge->label()->text(), c.text) << c.count;
    }
}

namespace {

// Counts the events of one type a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes the event on, so watching a widget does not change how it behaves.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace

// A badge on a button bar inside a window's layouts, as the main window has
// them: the count it already shows changes nothing; another count of as many
// digits repaints the pill and lays out nothing, the pill included.
TEST(NewMsgTipBox, SameCountDoesNothingAndANewCountRelaysNothing)
{
    QWidget top;
    auto* column = new QVBoxLayout(&top);
    auto* bar = new QWidget;
    column->addWidget(bar);
    column->addWidget(new QLabel(QStringLiteral("pane")));
    auto* buttons = new QHBoxLayout(bar);
    buttons->addWidget(new QLabel(QStringLiteral("button")));
    auto* badge = new CNewMsgTipBox(bar);
    badge->move(20, 0);
    badge->setCount(3);
    top.show();
    // A window receives paint events only once it is exposed; before that a paint count of zero
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    // Uses up the layout and paint events left over from showing the window, so that the counters
    // set up below start from a quiet state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // A QObject can be neither copied nor moved, so the vector holds pointers to the counters.
    std::vector<std::unique_ptr<EventCounter>> layouts;
    // A layout request travels up from the widget that changed, so the badge, its bar and the
    // window are all watched. The cast gives the braced list one common element type.
    for (QWidget* widget : {&top, bar, static_cast<QWidget*>(badge)})
        layouts.push_back(std::make_unique<EventCounter>(widget, QEvent::LayoutRequest));
    // The number is drawn by the label, so that is where a repaint shows.
    EventCounter paints(badge->label(), QEvent::Paint);
    badge->setCount(3);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0);

    badge->setCount(4);
    EXPECT_EQ(badge->label()->text(), "4");
    // The repaint comes through the event loop at a time the window system decides, so this waits
    // for it instead of checking once.
    QTRY_VERIFY(paints.count > 0);
    QCoreApplication::sendPostedEvents();
    for (const auto& counter : layouts)
        EXPECT_EQ(counter->count, 0);

    // Hidden at 0 and shown again at 1, as before.
    badge->setCount(0);
    // Skipping a count that is already shown must not disturb visibility: a second 0 keeps the
    // badge hidden, and 1 brings it back.
    EXPECT_FALSE(badge->isVisible());
    badge->setCount(0);
    EXPECT_FALSE(badge->isVisible());
    badge->setCount(1);
    EXPECT_TRUE(badge->isVisible());
}

TEST(CatchScreenOption, ToggleReportsStateAndFocusLossDeletesIt)
{
    // The option has no parent and removes itself, so it is held by a QPointer, which turns null
    // when the object is destroyed.
    QPointer<CCatchScreenOption> option = new CCatchScreenOption(nullptr, true);
    QSignalSpy states(option.data(), &CCatchScreenOption::stateChanged);
    EXPECT_EQ(option->checkBox()->text(), "截图时隐藏会话窗口");
    option->checkBox()->setChecked(false);
    option->checkBox()->setChecked(true);
    ASSERT_EQ(states.count(), 2);
    // The signal carries Qt's check states as numbers: 0 is unchecked and 2 is checked. Two
    // reports for two calls also show that the box started checked, since setting an unchanged
    // state reports nothing.
    EXPECT_EQ(states.at(0).at(0).toInt(), 0);
    EXPECT_EQ(states.at(1).at(0).toInt(), 2);
    QFocusEvent out(QEvent::FocusOut);
    // The focus event goes to the check box, which is the part that holds the focus, and the
    // option has to notice it from there.
    QApplication::sendEvent(option->checkBox(), &out);
    // An object must not be destroyed inside its own event handling, so the deletion is deferred;
    // this carries it out without running an event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(option.isNull());
}

// The setters repair their input instead of refusing it. A reversed range of 100 to 0 becomes 0 to
// 100, and a value of 150 is cut to 100, a full turn of 360 degrees.
TEST(RoundProgressBar, RangeAndValueAreClampedAndSwapped)
{
    CRoundProgressBar bar;
    bar.setRange(100, 0);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    bar.setValue(150);
    EXPECT_EQ(bar.value(), 100);
    EXPECT_DOUBLE_EQ(bar.sweepDegrees(), 360);
    // The new minimum lies above the maximum of 100, so the two change places and the range
    // becomes 100 to 200. The value of 100 is still inside it and stays.
    bar.setMinimum(200);
    EXPECT_EQ(bar.minimum(), 100);
    EXPECT_EQ(bar.maximum(), 200);
    EXPECT_EQ(bar.value(), 100);
}

TEST(RoundProgressBar, LabelTextAndFontFactor)
{
    CRoundProgressBar bar;
    EXPECT_EQ(bar.labelText(bar.value()), "25.0%");
    // A negative number of decimals is ignored, which leaves the one decimal that "25.0%" already
    // showed.
    bar.setDecimals(-1);
    EXPECT_EQ(bar.decimals(), 1);
    bar.setFormat("%v of %m");
    bar.setDecimals(0);
    bar.setRange(0, 9);
    bar.setValue(5);
    // %m stands for the number of steps, with both ends counted: 0 to 9 gives 9 - 0 + 1 = 10.
    EXPECT_EQ(bar.labelText(5), "5 of 10");
    bar.setDecimals(3);
    // More decimals make a longer label, so the font takes a smaller share of the bar: 0.11 with
    // three decimals, 0.05 with five. The tolerance allows for floating-point rounding.
    EXPECT_NEAR(bar.labelFontFactor(), 0.11, 1e-9);
    bar.setDecimals(5);
    EXPECT_NEAR(bar.labelFontFactor(), 0.05, 1e-9);
}

// With both ends at 5 the share of the range would be a division by zero, so the angle and the
// percentage have to be settled as zero beforehand. Painting is tried as well, because it uses the
// same figures.
TEST(RoundProgressBar, ZeroWidthRangeShowsZeroAndPaints)
{
    CRoundProgressBar bar;
    bar.setRange(5, 5);
    EXPECT_EQ(bar.sweepDegrees(), 0);
    EXPECT_EQ(bar.labelText(5), "0.0%");
    bar.resize(30, 30);
    // grab() runs the paint code into a picture without the widget being on screen.
    const QImage picture = bar.grab().toImage();
    EXPECT_FALSE(picture.isNull());
}

// For a 30 pixel pie the inner circle is three quarters of the outer size, 30 * 0.75 = 22.5, and
// it is centred by an offset of (30 - 22.5) / 2 = 3.75 on both axes.
TEST(RoundProgressBar, InnerCircleOfAThirtyPixelPie)
{
    CRoundProgressBar bar;
    bar.setBarStyle(CRoundProgressBar::StylePie);
    QRectF inner;
    double diameter = 0;
    bar.innerCircle(QRectF(1, 1, 28, 28), 30, inner, diameter);
    EXPECT_DOUBLE_EQ(diameter, 22.5);
    EXPECT_DOUBLE_EQ(inner.x(), 3.75);
    EXPECT_DOUBLE_EQ(inner.y(), 3.75);
}

// The button remembers a left press and gives clicked on a release while that press is remembered,
// wherever the release happens. Only the left release or the pointer leaving ends it, so the
// sequences below build on each other's counts.
TEST(LabelButton, MouseSequencesGiveTheirSignals)
{
    CLabelButton button;
    button.resize(80, 30);
    QSignalSpy clicks(&button, &CLabelButton::clicked);
    QSignalSpy doubles(&button, &CLabelButton::doubleClicked);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(clicks.count(), 1) << "a release outside still clicks";

    QTest::mousePress(&button, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1) << "right button alone";

    // One left press leads to two clicks here: the right release fires but keeps the press, and
    // the left release then fires again and ends it.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(button.isPressed()) << "a right release keeps the left press";
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 3);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QEvent leave(QEvent::Leave);
    // A leave event sent directly stands for the pointer moving off, which the simulated mouse
    // calls would not reliably produce.
    QApplication::sendEvent(&button, &leave);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 3) << "leaving clears the press";

    QTest::mouseDClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubles.count(), 1);
}

// The underline is put on the inner label's font on entering and taken off on leaving. The second
// half checks that nothing is left behind in either setting.
TEST(LabelButton, HoverUnderlinesOnlyWhenAsked)
{
    for (bool asked : {false, true}) {
        CLabelButton button;
        button.setText("link");
        button.setHoverUnderline(asked);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.label()->font().underline(), asked);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        EXPECT_FALSE(button.label()->font().underline());
    }
}

TEST(LabelButton, StyleManagerColourReachesTheLabel)
{
    CLabelButton button;
    // The style manager is a temporary that is gone after this statement, so the colour has to be
    // stored in the widgets and not in the manager.
    CStyleManager(&button).setTextColor(QColor("#ff0000"));
    EXPECT_TRUE(button.label()->styleSheet().contains("#ff0000")) << button.label()->styleSheet().toStdString();
    CLabelButton direct;
    // The qualified call uses QWidget's own setStyleSheet(), so the sheet stays on the button and
    // the label's own sheet remains as it was.
    direct.QWidget::setStyleSheet("QWidget{color:#00ff00;}");
    EXPECT_FALSE(direct.label()->styleSheet().contains("#00ff00"));
}

// Values from 1 up are taken, with the label stopping at "100%". Zero and negative values are
// ignored and leave the previous value showing, so setValue() cannot take a started bar back to
// nothing.
TEST(ProgressBar, ValueTable)
{
    CProgressBar bar;
    bar.resize(200, 8);
    bar.setValue(40);
    EXPECT_EQ(bar.label()->text(), "40%");
    for (int ignored : {0, -5}) {
        bar.setValue(ignored);
        EXPECT_EQ(bar.value(), 40);
        EXPECT_EQ(bar.label()->text(), "40%");
    }
    bar.setValue(150);
    EXPECT_EQ(bar.label()->text(), "100%");
    // Blue part, percentage and grey rest share the width: at 100% nothing
    // runs past the bar's end, at 50% the blue part takes half the room.
    bar.show();
    // The label sits in a column of its own between the blue part and the grey rest, so positions
    // along the bar are those of this parent.
    QWidget* column = bar.label()->parentWidget();
    bar.setValue(100);
    QApplication::processEvents();
    EXPECT_LE(bar.minimumSizeHint().width(), 200);
    // In a 200 pixel wide bar the last pixel has the index 199.
    EXPECT_LE(column->geometry().right(), 199);
    EXPECT_LE(bar.bar()->geometry().right(), column->geometry().left());
    bar.setValue(50);
    QApplication::processEvents();
    // The percentage column keeps its width, so half means half of what is left beside it. The
    // tolerance covers spacing and rounding.
    EXPECT_NEAR(bar.bar()->width(), (200 - column->width()) / 2, 4);
    bar.setBarHeight(4);
    EXPECT_EQ(bar.height(), 16);
    EXPECT_EQ(bar.track()->height(), 4);
    // A height of zero is ignored, so the widget keeps the 16 pixels it got with the 4 pixel
    // track.
    bar.setBarHeight(0);
    EXPECT_EQ(bar.height(), 16);
}

// Equal minimum and maximum heights stop a layout from stretching a row. A kind outside 1 to 5
// gets no limit, only Qt's default maximum, and no separator line.
TEST(GroupSetItem, KindsGiveFixedHeights)
{
    const std::pair<int, int> cases[] = {{1, 41}, {2, 20}, {3, 1}, {4, 41}, {5, 25}};
    for (const auto& [kind, height] : cases) {
        CGroupSetItem item(kind);
        EXPECT_EQ(item.minimumHeight(), height) << kind;
        EXPECT_EQ(item.maximumHeight(), height) << kind;
    }
    CGroupSetItem other(6);
    EXPECT_EQ(other.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(other.line(), nullptr);
    CGroupSetItem titled(5);
    titled.setText("通用");
    EXPECT_EQ(titled.titleLabel()->text(), "通用");
}

// The icon is chosen by what follows the last dot, ignoring case. "archive.tar.gz" is therefore
// judged by "gz" alone, a name without a dot such as "pdf" is itself taken as the suffix, and
// "noext." has an empty one and gets the icon for unknown types.
TEST(FileIcons, NameTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Report.DOCX", "doc.png"}, {"archive.tar.gz", "unknow.png"}, {"pdf", "pdf.png"},
        {"PDF", "pdf.png"},        {"noext.", "unknow.png"},          {"a.xlsx", "xls.png"},
        {"photo.JPEG", "img.png"}, {"page.htm", "htm.png"},           {"setup.ini", "txt.png"},
        {"", "unknow.png"}};
    for (const auto& [name, icon] : cases) {
        EXPECT_EQ(fileIconName(name), icon) << name;
    }
    EXPECT_TRUE(fileIconPath("Report.DOCX").endsWith("/public/fileext/doc.png"));
    QImage image;
    loadFileIcon("x.zip", &image);
    EXPECT_FALSE(image.isNull());
}

// Two null answers for .txt mean two questions to the source, so a type that had no icon at first
// is asked about again. After the first real icon, at the third question, another .txt name is
// served from the cache and the count stays at 3.
TEST(FileIcons, TypeIconIsCachedPerSuffixAndNullIsNot)
{
    int asked = 0;
    bool giveNull = true;
    setFileTypeIconSource([&](const QString&) {
        ++asked;
        if (giveNull) {
            return QIcon();
        }
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    EXPECT_TRUE(fileTypeIcon("a.txt").isNull());
    EXPECT_TRUE(fileTypeIcon("b.txt").isNull());
    EXPECT_EQ(asked, 2) << "a null icon is not cached";
    giveNull = false;
    EXPECT_FALSE(fileTypeIcon("a.txt").isNull());
    EXPECT_FALSE(fileTypeIcon("c.txt").isNull());
    EXPECT_EQ(asked, 3);
    // The source holds references to the local variables of this test, so it has to be taken out
    // before they go.
    setFileTypeIconSource({});
}

TEST(FileIcons, ThemeGivesAnIconForKnownTypes)
{
    EXPECT_FALSE(fileTypeIcon("document.pdf").isNull());
    EXPECT_FALSE(fileTypeIcon("notes.txt").isNull());
}

TEST(TextViews, OnlyWebLinksOpenAndPeerTextIsPlain)
{
    // Records the addresses that would otherwise open in the desktop's browser.
    CRecordingDesktopShell opened;
    CShowTextEdit view;
    CAutoSizeTextEdit history;
    for (QTextBrowser* browser : {static_cast<QTextBrowser*>(&view), static_cast<QTextBrowser*>(&history)}) {
        for (const char* link : {"http://a.example/", "https://b.example/", "ftp://c.example/", "file:///etc/passwd",
                                 "javascript:alert(1)", "smb://host/share", "velta://x"}) {
            // Emitting the signal directly takes the place of a click on a link. The http, https
            // and ftp addresses are passed on and the other schemes are dropped; with two views
            // each accepted address arrives twice.
            emit browser->anchorClicked(QUrl(link));
        }
    }
    EXPECT_EQ(opened.webAddresses, QStringList({"http://a.example/", "https://b.example/", "ftp://c.example/",
                                                "http://a.example/", "https://b.example/", "ftp://c.example/"}));

    // Text from the other side of a conversation is inserted as characters, so tags stay readable
    // and are not carried out.
    view.setPeerText("<b>bold</b>");
    EXPECT_EQ(view.toPlainText(), "<b>bold</b>");
    history.setPeerText("<img src=x>");
    EXPECT_EQ(history.toPlainText(), "<img src=x>");
}

// Built-in pictures are decoded once for every view (the address reaches a
// view with its first folder as a lower-case host); a picture file on disk
// is read by each view, so a changed file shows its new content.
TEST(TextViews, BuiltInPicturesAreSharedFilesAreNot)
{
    const QImage a = builtInTextPicture(QUrl("qrc://image/SessionView/bubble/left/center_top.png")).value<QImage>();
    const QImage b = builtInTextPicture(QUrl("qrc://Image/SessionView/bubble/left/center_top.png")).value<QImage>();
    ASSERT_FALSE(a.isNull());
    // Copies of a QImage share one cache key, while decoding the same file twice gives two, so
    // equal keys prove that a single picture is shared.
    EXPECT_EQ(a.cacheKey(), b.cacheKey()) << "one decoded picture";
    EXPECT_FALSE(builtInTextPicture(QUrl("qrc://image/no/such.png")).isValid());

    QTemporaryDir dir;
    const QString file = dir.filePath("pic.png");
    const QUrl local = QUrl::fromLocalFile(file);
    // A file path is not a built-in picture and gets an invalid answer, which leaves reading it to
    // the view.
    EXPECT_FALSE(builtInTextPicture(local).isValid());
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    const QString html = QString("<img src=\"%1\"/>").arg(local.toString());
    CShowTextEdit first;
    first.setHtml(html);
    // The file changes after the first view was given its text. If pictures from disk were shared
    // between views, the second one could still get the red version.
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(file));
    CShowTextEdit second;
    second.setHtml(html);
    const QVariant shown = second.document()->resource(QTextDocument::ImageResource, local);
    EXPECT_EQ(shown.value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(TextViews, ShowTextEditFitsOnceToItsText)
{
    CShowTextEdit shortText;
    // The maximum width set beforehand is the limit within which the text may wrap;
    // fitToDocument() then lowers the maximum size to what the text needs.
    shortText.setMaximumWidth(355);
    shortText.setPlainText("hi");
    QSignalSpy resized(&shortText, &CShowTextEdit::sigResize);
    shortText.fitToDocument();
    EXPECT_EQ(resized.count(), 1);
    // The document's size has fractions. Rounding down could make the view slightly too narrow and
    // wrap a word that fits.
    EXPECT_EQ(shortText.maximumWidth(), static_cast<int>(std::ceil(shortText.document()->size().width())));
    EXPECT_EQ(shortText.maximumHeight(), static_cast<int>(std::ceil(shortText.document()->size().height())));
    EXPECT_EQ(shortText.document()->lineCount(), 1) << "the word is not wrapped";
    EXPECT_LT(shortText.maximumWidth(), 355);

    CShowTextEdit longText;
    longText.setMaximumWidth(355);
    longText.setPlainText(QString("word ").repeated(200));
    longText.fitToDocument();
    EXPECT_EQ(longText.maximumWidth(), 355);
    const int height = longText.maximumHeight();
    EXPECT_GT(height, 40);
    longText.setPlainText("x");
    longText.fitToDocument();
    // The first fit is final: later calls change nothing, so a view given new text keeps its old
    // height.
    EXPECT_EQ(longText.maximumHeight(), height) << "a second text does not refit";

    // Without a maximum width there is nothing to fit to. The view reports its resizing but is not
    // marked as adjusted. How many resize events arrive can vary, so only a lower limit is
    // checked.
    CShowTextEdit unlimited;
    QSignalSpy always(&unlimited, &CShowTextEdit::sigResize);
    unlimited.resize(100, 50);
    unlimited.show();
    unlimited.resize(120, 50);
    QApplication::processEvents();
    EXPECT_GE(always.count(), 1);
    EXPECT_FALSE(unlimited.property("HasAdjustSize").toBool());
}

// Entering a cell colours its whole row and turns the row left behind white again, while the
// current row keeps its own background. The slot is called directly, so no mouse tracking is
// involved.
TEST(TableWidget, HoverPaintsTheRowAndKeepsTheCurrentOne)
{
    CTableWidget table;
    table.setRowCount(3);
    table.setColumnCount(2);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
            // A cell that was never given an item has a null one, so each cell gets its own; the
            // table owns them.
            table.setItem(r, c, new QTableWidgetItem);
        }
    }
    table.setCurrentCell(2, 0);
    table.item(2, 0)->setBackground(QColor("#123456"));
    table.setHoverColor("#ffeeeeee");
    table.onCellEntered(0, 0);
    table.onCellEntered(1, 1);
    // The cell entered was in column 1, so reading column 0 shows that the whole row was painted.
    // Row 0 is likewise checked in the column the pointer was not in.
    EXPECT_EQ(table.item(1, 0)->background().color(), QColor("#ffeeeeee"));
    EXPECT_EQ(table.item(0, 1)->background().color(), QColor("#ffffffff"));
    EXPECT_EQ(table.item(2, 0)->background().color(), QColor("#123456"));
}

