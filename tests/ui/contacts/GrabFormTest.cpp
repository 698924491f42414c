// The crop label and the screenshot form over a synthetic screen: drawing,
// moving and clearing the selection, the dimmed outside, square mode's
// circle, the tool bar's place, the drawing tools, text, finishing, saving
// and cancelling. The clipboard is never touched.

#include "PicturesTestSupport.h"

#include "tests/files/support/ScriptedDialogs.h"
#include "ui/contacts/pictures/GrabForm.h"
#include "ui/contacts/pictures/GrabGeometry.h"
#include "ui/contacts/pictures/GrabLabel.h"

#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegExp>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

int scale()
{
    return CGrabLabel::deviceScale();
}

// A screen of 640 x 480 points, white with a blue square at (300, 200).
QPixmap syntheticScreen()
{
    const int e = scale();
    QImage image(640 * e, 480 * e, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(300 * e, 200 * e, 40 * e, 40 * e), QColor(0, 0, 255));
    painter.end();
    return QPixmap::fromImage(image);
}

void drag(QWidget* widget, const QPoint& from, const QPoint& to, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, button);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, button);
    sendMouse(widget, QEvent::MouseMove, to, button);
    sendMouse(widget, QEvent::MouseButtonRelease, to, button);
}

TEST(GrabLabel, SelectionByMouse)
{
    CGrabLabel label;
    label.setMagnifier(true);
    label.setSizeTip(true);
    label.setImage(syntheticScreen(), 0, 0, QRect());
    label.setFixedSize(640, 480);
    EXPECT_EQ(label.dragState(), 0);

    // A bare click leaves no selection: the next drag anywhere makes one.
    sendMouse(&label, QEvent::MouseButtonPress, {50, 50});
    sendMouse(&label, QEvent::MouseButtonRelease, {50, 50});
    EXPECT_EQ(label.dragState(), 0);

    drag(&label, {300, 250}, {100, 100});
    EXPECT_EQ(label.selection(), QRect(100, 100, 200, 150));
    EXPECT_LT(label.dragState(), 0);

    // Presses far outside an existing selection do nothing and say nothing.
    QSignalSpy presses(&label, &CGrabLabel::grab_mousepress);
    sendMouse(&label, QEvent::MouseButtonPress, {500, 400});
    sendMouse(&label, QEvent::MouseButtonRelease, {500, 400});
    EXPECT_EQ(presses.count(), 0);
    EXPECT_EQ(label.selection(), QRect(100, 100, 200, 150));

    // Moving it against the border keeps its size.
    drag(&label, {200, 170}, {-400, 170});
    EXPECT_EQ(label.selection(), QRect(0, 100, 200, 150));
    // The bottom-right handle resizes it.
    drag(&label, {200, 250}, {250, 300});
    EXPECT_EQ(label.selection(), QRect(0, 100, 250, 200));
    // Not editable (a drawing tool chosen): presses inside do not move it,
    // presses on its handles do not resize it.
    label.setSelectionEditable(false);
    drag(&label, {100, 200}, {300, 200});
    EXPECT_EQ(label.selection(), QRect(0, 100, 250, 200));
    drag(&label, {250, 300}, {400, 400});
    drag(&label, {125, 100}, {125, 20});
    EXPECT_EQ(label.selection(), QRect(0, 100, 250, 200));

    // The shown picture: bright inside, dimmed outside.
    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    const int e = scale();
    EXPECT_EQ(qGray(shown.pixel(120 * e, 220 * e)), 255);
    EXPECT_LT(qGray(shown.pixel(400 * e, 50 * e)), 200);
}

TEST(GrabLabel, DrawingShowsOnlyInsideTheSelection)
{
    CGrabLabel label;
    const int e = scale();
    label.setImage(syntheticScreen(), 0, 0, QRect(100, 100, 100, 100));
    QPixmap drawn = label.picture();
    drawn.fill(Qt::green);
    label.setPicture(drawn);
    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.pixel(150 * e, 150 * e), qRgb(0, 255, 0));
    EXPECT_LT(qGray(shown.pixel(20 * e, 20 * e)), 200);
    EXPECT_NE(shown.pixel(20 * e, 20 * e), qRgb(0, 255, 0));
}

TEST(GrabLabel, SizeTipMovesDownNearTheTop)
{
    const int e = scale();
    QPixmap white(640 * e, 480 * e);
    white.fill(Qt::white);
    CGrabLabel label;
    label.setSizeTip(true);
    const QRgb tip = qRgb(0x80, 0x80, 0x80);
    // The tip sits 21 rows above the selection's top, or 25 rows lower
    // when that would leave the picture; on a denser screen in as many more
    // device rows, so it looks the same.
    struct Case
    {
        int top;
        int tipRow;
    };
    for (const Case& c : {Case{0, 4 * e + 1}, Case{150, 150 * e - 20}}) {
        label.setImage(white, 0, 0, QRect(100, c.top, 200, 200));
        const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(shown.pixel(100 * e + 3, c.tipRow), tip) << c.top;
    }
}

TEST(GrabLabel, SquareModeCutsACircle)
{
    QPixmap picture(300, 300);
    picture.fill(Qt::blue);
    CGrabLabel label;
    label.setImage(picture, 1, 1, QRect(0, 0, 200, 200));
    const QImage circle = label.grabSelection().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(circle.size(), QSize(200, 200));
    EXPECT_EQ(qAlpha(circle.pixel(1, 1)), 0);
    EXPECT_EQ(circle.pixel(100, 100), qRgb(0, 0, 255));
    EXPECT_EQ(label.selectedPixmap().size(), QSize(200, 200));
    EXPECT_TRUE(CGrabLabel::roundPixmap(QPixmap(), 10).isNull());
}

struct GrabFormFixture : ::testing::Test
{
    void SetUp() override
    {
        CGrabForm::setScreenSource(syntheticScreen);
        QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
        form = std::make_unique<CGrabForm>();
        form->setDialogs(&dialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
    }
    void TearDown() override
    {
        form.reset();
        CGrabForm::setScreenSource(nullptr);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    }
    CGrabLabel* canvas() const { return form->canvas(); }
    QImage canvasPicture() const { return canvas()->picture().toImage(); }

    ScriptedDialogs dialogs;
    std::unique_ptr<CGrabForm> form;
};

TEST_F(GrabFormFixture, SelectingPlacesTheToolBar)
{
    EXPECT_EQ(form->screenPicture().size(), QSize(640, 480) * scale());
    EXPECT_TRUE(form->toolBar()->isHidden());
    sendMouse(canvas(), QEvent::MouseButtonPress, {100, 100});
    sendMouse(canvas(), QEvent::MouseMove, {400, 300});
    EXPECT_TRUE(form->toolBar()->isHidden());
    sendMouse(canvas(), QEvent::MouseButtonRelease, {400, 300});
    ASSERT_FALSE(form->toolBar()->isHidden());
    EXPECT_EQ(form->toolBar()->pos() - canvas()->pos(), QPoint(140, 300));

    // No room under the selection: the bar goes above it.
    drag(canvas(), {400, 300}, {450, 470});
    EXPECT_EQ(form->toolBar()->pos() - canvas()->pos(), QPoint(190, 100 - 30));

    // Escape does nothing.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &escape);
    EXPECT_TRUE(form->isVisible());

    // A right press drops the selection; a second one closes the form.
    sendMouse(canvas(), QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
    EXPECT_TRUE(canvas()->selection().isEmpty());
    EXPECT_TRUE(form->toolBar()->isHidden());
    EXPECT_TRUE(form->isVisible());
    sendMouse(canvas(), QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->grabbedPixmap(), nullptr);
}

TEST_F(GrabFormFixture, DoubleClickWithoutSelectionTakesTheWholeScreen)
{
    QSignalSpy done(form.get(), &CGrabForm::GetGrabPixmap);
    sendMouse(canvas(), QEvent::MouseButtonDblClick, {10, 10});
    ASSERT_NE(form->grabbedPixmap(), nullptr);
    EXPECT_EQ(form->grabbedPixmap()->size(), QSize(640, 480) * scale());
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GrabFormFixture, ShapesFollowThePointerAndStayInside)
{
    drag(canvas(), {100, 100}, {400, 300});
    const QImage before = canvasPicture();
    const QRgb red = qRgb(255, 0, 0);

    form->RectangleDraw_btn();
    EXPECT_FALSE(canvas()->isSelectionEditable());
    // Closer than 5 px to the edge: nothing is drawn.
    drag(canvas(), {103, 150}, {200, 200});
    EXPECT_EQ(canvasPicture(), before);

    drag(canvas(), {300, 250}, {150, 150});
    const QImage backwards = canvasPicture();
    canvas()->setPicture(QPixmap::fromImage(before));
    drag(canvas(), {150, 150}, {300, 250});
    EXPECT_EQ(canvasPicture(), backwards);
    // Only the final rectangle is there: no trace of the half-way one.
    const int e = scale();
    EXPECT_EQ(canvasPicture().pixel(225 * e, 150 * e), red);
    EXPECT_NE(canvasPicture().pixel(225 * e, 200 * e), red);

    // A brush stroke dragged out of the selection stays on its border and
    // builds up across moves.
    canvas()->setPicture(QPixmap::fromImage(before));
    form->BrushDraw_btn();
    sendMouse(canvas(), QEvent::MouseButtonPress, {200, 200});
    sendMouse(canvas(), QEvent::MouseMove, {250, 200});
    sendMouse(canvas(), QEvent::MouseMove, {250, 1000});
    sendMouse(canvas(), QEvent::MouseButtonRelease, {250, 1000});
    const QImage stroke = canvasPicture();
    EXPECT_EQ(stroke.pixel(225 * e, 200 * e), red);
    EXPECT_EQ(stroke.pixel(250 * e, 250 * e), red);
    for (int x = 0; x < stroke.width(); x += 7) {
        EXPECT_NE(stroke.pixel(x, 302 * e), red);
    }

    // The arrow ends at the pointer and is filled.
    canvas()->setPicture(QPixmap::fromImage(before));
    form->ArrowsDraw_btn();
    drag(canvas(), {120, 200}, {380, 200});
    EXPECT_EQ(canvasPicture().pixel(370 * e, 200 * e), red);
    EXPECT_EQ(canvasPicture().pixel(360 * e, 200 * e + 3), red);

    form->OverDraw_btn();
    ASSERT_NE(form->grabbedPixmap(), nullptr);
    EXPECT_EQ(form->grabbedPixmap()->size(), QSize(300, 200) * e);
    EXPECT_EQ(form->grabbedPixmap()->toImage().pixel(270 * e, 100 * e), red);
}

TEST_F(GrabFormFixture, TextIsBurnedIn)
{
    drag(canvas(), {100, 100}, {400, 300});
    form->TextDraw_btn();
    sendMouse(canvas(), QEvent::MouseButtonPress, {150, 150});
    sendMouse(canvas(), QEvent::MouseButtonRelease, {150, 150});
    ASSERT_FALSE(form->textBox()->isHidden());
    form->textEdit()->insertPlainText(QStringLiteral("截图 HELLO"));
    const QImage before = canvasPicture();
    // Finishing keeps the text the user sees.
    form->OverDraw_btn();
    ASSERT_NE(form->grabbedPixmap(), nullptr);
    const QImage result = form->grabbedPixmap()->toImage();
    int reddish = 0;
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            const QColor c = result.pixelColor(x, y);
            reddish += (c.red() > 200 && c.green() < 120 && c.blue() < 120) ? 1 : 0;
        }
    }
    EXPECT_GT(reddish, 20);
    EXPECT_NE(canvasPicture(), before);
}

TEST_F(GrabFormFixture, SavingAndCancelling)
{
    QTemporaryDir dir;
    drag(canvas(), {100, 100}, {200, 150});
    QStringList proposals;
    QString answer;
    form->setSaveAsker([&](QWidget*, const QString& title, const QString& name, const QString& filter) {
        proposals << title + QLatin1Char('|') + name + QLatin1Char('|') + filter;
        return answer;
    });

    // Cancelled dialog: stays open.
    form->SaveDraw_btn();
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_TRUE(proposals[0].startsWith(QStringLiteral("保存图像|")));
    EXPECT_TRUE(QRegExp(QStringLiteral("保存图像\\|\\d{14}\\.bmp\\|Images .*")).exactMatch(proposals[0]));
    EXPECT_TRUE(form->isVisible());

    // A path that cannot be written: told, and still open.
    answer = dir.filePath(QStringLiteral("missing/folder/shot.png"));
    form->SaveDraw_btn();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("提示|图片保存失败")});
    EXPECT_TRUE(form->isVisible());

    answer = dir.filePath(QStringLiteral("shot.png"));
    form->SaveDraw_btn();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QImage(answer).size(), QSize(100, 50) * scale());
    EXPECT_EQ(form->grabbedPixmap(), nullptr);

    // Every kind of file the dialog offers can really be written.
    QRegExp suffixes(QStringLiteral("\\*\\.(\\w+)"));
    QStringList offered;
    for (int at = 0; (at = suffixes.indexIn(proposals[0], at)) >= 0; at += suffixes.matchedLength()) {
        offered << suffixes.cap(1);
    }
    EXPECT_TRUE(offered.contains(QStringLiteral("png")));
    for (const QString& suffix : offered) {
        answer = dir.filePath(QStringLiteral("each.") + suffix);
        form->SaveDraw_btn();
        EXPECT_TRUE(QFileInfo::exists(answer)) << suffix.toStdString();
    }
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(GrabFormFixture, CancelLeavesNoResult)
{
    drag(canvas(), {100, 100}, {200, 150});
    form->CancelDraw_btn();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->grabbedPixmap(), nullptr);
}

TEST(GrabFormScreens, CapturesEveryScreenAtDevicePixels)
{
    const QPixmap screens = CGrabForm::captureScreens();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(screens.size(), desktop.size() * scale());
}

} // namespace
