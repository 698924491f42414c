// The drop-down of the kit's combo box on a real X server with two screens
// of different scale (one at 1, one at 2): wherever its window is, the list
// opens right under the box, as the display places it in its own pixels.
// Before, a list left on the first screen opened hundreds of pixels away
// from a box on the screen at scale 2.

#include "KitTestEnvironment.h"
#include "tests/support/WaitLimit.h"

#include "ui/kit/BaseComboBox.h"
#include "ui/kit/Widget.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

namespace {

// Set before the application is made (the test's main makes it).
const bool kScreenScales = qputenv("QT_SCREEN_SCALE_FACTORS", "1;2");

// Where the display shows a window's top-left corner, in its own pixels.
QPoint displayOrigin(Display* display, QWidget* window)
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XSync(display, False);
    XTranslateCoordinates(display, static_cast<Window>(window->winId()), DefaultRootWindow(display), 0, 0, &x, &y,
        &child);
    return QPoint(x, y);
}

TEST(ComboPopupScreens, TheListOpensUnderItsBoxOnEveryScreen)
{
    ASSERT_TRUE(kScreenScales);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2) << "the display has two screens (the test's X server arguments)";
    const std::unique_ptr<Display, int (*)(Display*)> opened(XOpenDisplay(nullptr), XCloseDisplay);
    Display* display = opened.get();
    ASSERT_NE(display, nullptr);
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString() + " at scale " + std::to_string(screen->devicePixelRatio()));
        QWidget top;
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.resize(500, 300);
        auto* box = new CBaseComboBox(&top);
        box->setGeometry(200, 100, 255, 30);
        box->addItem(QStringLiteral("Enter"));
        box->addItem(QStringLiteral("Ctrl + Enter"));
        // Put on that screen as a window manager puts a window the user drags there.
        top.winId(); // its native window, to give a screen
        top.windowHandle()->setScreen(screen);
        top.move(screen->availableGeometry().topLeft() + QPoint(300, 150));
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top, velta_test::waitLimitMs(10000)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return top.screen() == screen; }, velta_test::waitLimitMs(10000)))
            << "the window is on " << top.screen()->name().toStdString();
        QTest::mouseClick(box, Qt::LeftButton);
        QWidget* popup = box->popup();
        ASSERT_TRUE(popup->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, velta_test::waitLimitMs(10000)));
        const qreal scale = screen->devicePixelRatio();
        const QPoint under = displayOrigin(display, &top) + QPoint(200, 130) * scale;
        const QPoint at = displayOrigin(display, popup);
        EXPECT_LE((at - under).manhattanLength(), 2)
            << "at " << at.x() << "," << at.y() << ", its box's corner at " << under.x() << "," << under.y()
            << " (scale " << scale << "), on " << popup->windowHandle()->screen()->name().toStdString();
        EXPECT_EQ(popup->geometry().topLeft(), box->mapToGlobal(QPoint(0, box->height())));
        // What the display shows around the box, for a person to look at.
        const QPoint corner = top.geometry().topLeft();
        const QImage shown = screen->grabWindow(0, corner.x(), corner.y(), top.width(), top.height()).toImage();
        QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath(QStringLiteral("gallery"));
        EXPECT_TRUE(shown.save(QStringLiteral(VELTA_BINARY_DIR "/gallery/kit_combo_popup_scale%1.png").arg(scale)));
        popup->hide();
    }
}

} // namespace
