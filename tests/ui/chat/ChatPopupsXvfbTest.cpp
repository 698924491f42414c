// The chat's pop-ups on a real X server without a compositor, as the screen
// shows them: what lies beneath shows through where they are transparent.

#include "ChatTestSupport.h"

#include "platform/DesktopSession.h"
#include "ui/chat/FaceWin.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

TEST(ChatPopupsOnX, TheFacePickersRoundCornersShowWhatLiesBeneath)
{
    if (isCompositorRunning())
        GTEST_SKIP() << "a compositor blends the transparent corners itself";
    const QColor beneath(0xff, 0x00, 0xff);
    QWidget under;
    QPalette palette = under.palette();
    palette.setColor(QPalette::Window, beneath);
    under.setPalette(palette);
    under.setAutoFillBackground(true);
    under.setGeometry(0, 0, 700, 500);
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));

    CFaceWin picker;
    picker.move(60, 60);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const QRect area(picker.mapToGlobal(QPoint(0, 0)), picker.size());
    QImage shot;
    // Once the picker is on the screen its middle is its own white.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage();
            return shot.pixelColor(area.width() / 2, area.height() - 60) != beneath
                && shot.pixelColor(area.width() / 2, area.height() - 60) != QColor(Qt::black);
        },
        10000));
    QDir dir(QStringLiteral(VELTA_BINARY_DIR));
    dir.mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("gallery/chat_face_picker_on_x.png"))));
    for (const QPoint corner : {QPoint(0, 0), QPoint(area.width() - 1, 0), QPoint(0, area.height() - 1),
                                QPoint(area.width() - 1, area.height() - 1)}) {
        SCOPED_TRACE(corner.x());
        SCOPED_TRACE(corner.y());
        EXPECT_EQ(shot.pixelColor(corner), beneath);
    }
    picker.close();
}

} // namespace
