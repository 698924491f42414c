// The new-version window on a real X display: what the window manager is
// told about it.
#include "extras/windows/NewVersionWin.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/ScreenPicture.h"
#include "ui/kit/Frame.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <QX11Info>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

// Opened by a window, the offer is marked on the display as that window's
// (WM_TRANSIENT_FOR), which a window manager keeps above it: the owner,
// clicked or raised, does not come over it.
TEST(NewVersionWinXvfb, AnOwnedOfferIsMarkedAsItsOwners)
{
    ASSERT_TRUE(QX11Info::isPlatformX11());
    FakeWindowControls controls;
    controls.extrasFake.hasNewVersion = true;
    controls.extrasFake.newVersion = L"3.1.0.2";
    CFrame owner;
    owner.resize(600, 500);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QPointer<CNewVersionWin> offer = new CNewVersionWin(&owner);
    offer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(offer.data()));
    Window marked = 0;
    XSync(QX11Info::display(), False);
    ASSERT_NE(XGetTransientForHint(QX11Info::display(), static_cast<Window>(offer->winId()), &marked), 0)
        << "the offer is marked as nobody's";
    EXPECT_EQ(marked, static_cast<Window>(owner.winId()));

    // As the display shows it over its owner, for a person to look at.
    const QRect area = owner.frameGeometry().united(offer->frameGeometry());
    QImage shown;
    EXPECT_TRUE(waitForScreen(
        area,
        [&](const QImage& picture) {
            const QPoint middle = offer->frameGeometry().center() - area.topLeft();
            return picture.pixelColor(middle) == QColor(Qt::white);
        },
        &shown));
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath(QStringLiteral("gallery"));
    shown.save(QStringLiteral(VELTA_BINARY_DIR "/gallery/extras_new_version_owned.png"));
    delete offer.data();
}
