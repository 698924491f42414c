// Bubbles, the countdown badge, the window shake and the emoticon picker.

#include "ChatTestSupport.h"

#include "ui/chat/Bubble.h"
#include "ui/chat/CountdownWidget.h"
#include "ui/chat/FaceGrid.h"
#include "ui/chat/FaceWin.h"
#include "ui/chat/ShakeAnimation.h"

#include <QFile>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exercises the small chat widgets one at a time, with no chat window around them. Expected
// pictures, colours, sizes and texts are compared with what the widgets report through their
// accessors. Where behaviour depends on a signal or a timer tick, the test usually calls the slot
// or emits the signal itself, so the result is there on the next line. Two checks do wait for real
// time under QSignalSpy::wait: the one-second countdown and the full run of the shake. Geometry is
// read after the widget has been shown, because positions inside a layout are not settled before
// that.
TEST(BubbleTest, DirectionChoosesPicturesAndColour)
{
    struct Case {
        int direction;
        QString dir;
        QColor color;
    };
    for (const Case& c : {Case{BubbleLeft, "left", QColor(0xe0, 0xe0, 0xe0)},
                          Case{BubbleRight, "right", QColor(0x00, 0xb8, 0xb9)}}) {
        CBubble bubble(c.direction);
        EXPECT_EQ(bubble.objectName(), QStringLiteral("bubble"));
        EXPECT_EQ(bubble.color(), c.color) << c.dir.toStdString();
        EXPECT_EQ(CBubble::pieceDir(c.direction), QStringLiteral("://Image/SessionView/bubble/") + c.dir + "/");
        const CBubbleImages::Piece all[] = {CBubbleImages::LeftTop,      CBubbleImages::LeftCenter,
                                            CBubbleImages::LeftBottom,   CBubbleImages::CenterTop,
                                            CBubbleImages::CenterBottom, CBubbleImages::RightTop,
                                            CBubbleImages::RightCenter,  CBubbleImages::RightBottom};
        for (CBubbleImages::Piece piece : all) {
            const QString name = CBubbleImages::fileName(piece);
            const QImage expected(CBubble::pieceDir(c.direction) + name);
            // A path that does not load gives a null image, and two null images compare equal.
            // Without this stop, a missing resource would let the comparison below pass.
            ASSERT_FALSE(expected.isNull()) << name.toStdString();
            EXPECT_EQ(bubble.piecePicture(piece), expected) << name.toStdString();
        }
        // Corners keep their size; sides stretch one way; the content cell
        // lies inside the border, and the bubble's fill shows there.
        bubble.resize(120, 60);
        bubble.show();
        // Delivers the pending layout requests now, so the piece and cell rectangles read below
        // are final without running an event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage corner = bubble.piecePicture(CBubbleImages::LeftTop);
        EXPECT_EQ(bubble.pieceRect(CBubbleImages::LeftTop), QRect(QPoint(0, 0), corner.size()));
        // QRect's bottom right is the last pixel inside: a 120 x 60 bubble that starts at (0, 0)
        // ends at (119, 59).
        EXPECT_EQ(bubble.pieceRect(CBubbleImages::RightBottom).bottomRight(), QPoint(119, 59));
        const QRect side = bubble.pieceRect(CBubbleImages::LeftCenter);
        EXPECT_EQ(side.width(), bubble.piecePicture(CBubbleImages::LeftCenter).width());
        EXPECT_EQ(side.height(), 60 - corner.height() - bubble.piecePicture(CBubbleImages::LeftBottom).height());
        const QRect top = bubble.pieceRect(CBubbleImages::CenterTop);
        EXPECT_EQ(top.width(), 120 - corner.width() - bubble.piecePicture(CBubbleImages::RightTop).width());
        const QRect cell = bubble.contentLayout()->geometry();
        // bottom() is the last row of the top piece, so the content cell starts one row further
        // down. It is as wide as the top piece and as high as what the top and bottom pieces leave
        // of the 60 pixels.
        EXPECT_EQ(cell, QRect(top.left(), top.bottom() + 1, top.width(),
                              60 - top.height() - bubble.pieceRect(CBubbleImages::CenterBottom).height()));
        EXPECT_EQ(bubble.grab().toImage().pixelColor(cell.center()), c.color) << c.dir.toStdString();
    }
    // In a row, a bubble is never squeezed below its content and border.
    QWidget row;
    auto* rowLayout = new QVBoxLayout(&row);
    // With the row's own margins gone, its minimum height comes from the bubble alone: 60 for the
    // content plus the top and bottom border.
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* framed = new CBubble(BubbleLeft);
    auto* content = new QWidget;
    content->setFixedSize(100, 60);
    framed->setContentWidget(content);
    rowLayout->addWidget(framed);
    const QMargins border = framed->layout()->contentsMargins();
    EXPECT_EQ(row.minimumSizeHint().height(), 60 + border.top() + border.bottom());
    CBubble none(BubbleNone);
    EXPECT_FALSE(none.color().isValid());
    EXPECT_TRUE(none.piecePicture(CBubbleImages::LeftTop).isNull());
    // A number that is no known direction gives an empty name.
    EXPECT_EQ(bubbleDirectionName(7), QString());
}

// Just a press is sent, with no release, so clicked has to come from the press itself. Collecting
// the buttons in a list also catches a second emission.
TEST(BubbleTest, ReportsPressedButton)
{
    CBubble bubble(BubbleLeft);
    bubble.resize(100, 40);
    QList<Qt::MouseButton> clicks;
    QObject::connect(&bubble, &CBubble::clicked, [&clicks](Qt::MouseButton b) { clicks << b; });
    QTest::mousePress(&bubble, Qt::RightButton);
    EXPECT_EQ(clicks, (QList<Qt::MouseButton>{Qt::RightButton}));
}

// A picture message's bubble shows the received file; one that says it is
// 9000 x 8000 pixels in a few bytes (a drawing named as a photo) is not
// decoded, and the bubble stays coloured.
TEST(BubbleTest, PictureFillsTheBubbleUnlessItSaysItIsHuge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    // 300 x 150 has the same 2:1 shape as the 256 x 128 box used below, so fitting the picture to
    // the box leaves no gap on either side.
    QImage small(300, 150, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    ASSERT_TRUE(small.save(photo, "png"));
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='9000' height='8000'/>");
    file.close();
    for (const auto& c : {std::make_pair(photo, true), std::make_pair(huge, false)}) {
        SCOPED_TRACE(c.first.toStdString());
        CBubble bubble(BubbleLeft);
        bubble.setPicture(c.first, QSize(256, 128));
        EXPECT_EQ(bubble.picture().isNull(), !c.second);
        // The box keeps the requested size in both cases, even when no picture was accepted.
        EXPECT_EQ(bubble.size(), QSize(256, 128));
    }
}

// Covers the three ways through start: zero hides the badge at once and reports nothing, nine is
// stepped down by hand, and one runs on the real timer.
TEST(CountdownTest, TicksDownAndTimesOut)
{
    CCountdownWidget badge;
    QSignalSpy timeOut(&badge, &CCountdownWidget::timeOut);
    badge.show();
    badge.start(0);
    EXPECT_TRUE(badge.isHidden());
    EXPECT_EQ(timeOut.size(), 0);

    badge.show();
    badge.start(9);
    EXPECT_EQ(badge.timer()->interval(), 1000);
    QList<int> shown;
    // Calls the timer's slot directly instead of waiting nine seconds. Eight ticks lead from 9 to
    // 1 without a timeOut; the ninth, after the loop, emits it, hides the badge and stops the
    // timer.
    for (int i = 0; i < 8; ++i) {
        shown << badge.seconds();
        badge.onTimeOut();
    }
    shown << badge.seconds();
    EXPECT_EQ(shown, (QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(timeOut.size(), 0);
    badge.onTimeOut();
    EXPECT_EQ(timeOut.size(), 1);
    EXPECT_TRUE(badge.isHidden());
    EXPECT_FALSE(badge.timer()->isActive());

    badge.start(1);
    EXPECT_TRUE(timeOut.wait(2000)) << "start(1) times out after one second";
}

// The offsets repeat every four steps, so step 40 equals step 4. The last key frame is still the
// starting point and not that offset, which brings the window back exactly.
TEST(ShakeTest, KeyValuesCircleAndEndWhereItStarted)
{
    EXPECT_EQ(shakeOffset(1), QPoint(-5, 0));
    EXPECT_EQ(shakeOffset(2), QPoint(0, -5));
    EXPECT_EQ(shakeOffset(3), QPoint(5, 0));
    EXPECT_EQ(shakeOffset(4), QPoint(0, 5));
    EXPECT_EQ(shakeOffset(40), QPoint(0, 5));

    // Without a target there is nothing to move, and start leaves the state at 0.
    CShakeAnimation none;
    none.start();
    EXPECT_EQ(none.state(), 0);

    QWidget target;
    target.move(100, 50);
    CShakeAnimation shake(&target);
    EXPECT_EQ(target.property("ShakeAnimationStae").toInt(), 0);
    QSignalSpy finished(&shake, &CShakeAnimation::finished);
    shake.start();
    EXPECT_EQ(shake.state(), 2);
    const QPropertyAnimation* animation = shake.animation();
    EXPECT_EQ(animation->duration(), 1200);
    EXPECT_EQ(animation->keyValueAt(0.0).toPoint(), QPoint(100, 50));
    // keyValueAt gives an invalid value for a step that has no key frame, so these lines also
    // prove that the keys sit at multiples of 1/40. Step 1 is 100 - 5 = 95.
    EXPECT_EQ(animation->keyValueAt(1.0 / 40).toPoint(), QPoint(95, 50));
    EXPECT_EQ(animation->keyValueAt(2.0 / 40).toPoint(), QPoint(100, 45));
    EXPECT_EQ(animation->keyValueAt(1.0).toPoint(), QPoint(100, 50));
    shake.start();  // running: nothing restarts
    EXPECT_EQ(shake.state(), 2);
    // Moving the target while the shake runs does not shift its path: it still ends at the
    // position held when start was called.
    target.move(300, 300);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(target.pos(), QPoint(100, 50));
    EXPECT_EQ(shake.state(), 0);
}

TEST(FacePickerTest, GridOffersPickableFacesFifteenARow)
{
    CFaceWin picker;
    EXPECT_EQ(picker.size(), QSize(516, 327)) << "the background picture fixes the size";
    const QList<CFaceGrid*> cells = picker.cells();
    ASSERT_EQ(cells.size(), 90);
    QSet<int> rows;
    picker.show();
    for (CFaceGrid* cell : cells) {
        EXPECT_FALSE(cell->face()->noChoice);
        EXPECT_EQ(cell->size(), QSize(30, 30));
        // Collects the distinct heights of the cells inside the picker. Ninety cells on six
        // heights make fifteen a row.
        rows.insert(cell->mapTo(&picker, QPoint()).y());
    }
    EXPECT_EQ(rows.size(), 6);
    EXPECT_EQ(cells.first()->toolTip(), QStringLiteral("[微笑]"));

    QSignalSpy selected(&picker, &CFaceWin::selectFace);
    // Stands in for a click on the fourth cell. The picker must pass the choice on once, remember
    // it and hide itself.
    emit cells.at(3)->selFace(cells.at(3)->face());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(picker.selectedFace().key, QStringLiteral("[发呆]"));
    EXPECT_FALSE(picker.isVisible());
}

TEST(FacePickerTest, ManagerKeepsOnePickerAndItsLastOwner)
{
    CFaceManager* faces = CFaceManager::instance();
    ASSERT_NE(faces, nullptr);
    // Two calls must return the same pointer, so a second picker is not created.
    EXPECT_EQ(faces->faceWin(), faces->faceWin());
    QObject first;
    QObject second;
    EXPECT_FALSE(faces->isPickerOwner(&first));
    faces->setPickerOwner(&first);
    faces->setPickerOwner(&second);
    EXPECT_FALSE(faces->isPickerOwner(&first));
    EXPECT_TRUE(faces->isPickerOwner(&second));
}

// The frame's size must not depend on how many faces there are.
TEST(FacePickerTest, EmptyTableStillShowsTheFrame)
{
    CFaceWin picker(QString(), nullptr);
    QList<CFace*> empty;
    QWidget* grid = picker.buildFaceGrid(&picker, &empty);
    EXPECT_TRUE(grid->findChildren<CFaceGrid*>().isEmpty());
    EXPECT_EQ(picker.size(), QSize(516, 327));
}

} // namespace
