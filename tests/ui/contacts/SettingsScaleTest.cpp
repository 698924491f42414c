// The settings windows at twice the scale on a screen 1000 pixels high (a
// laptop at 200 %): each opens within the screen's work area, and the parts
// at its bottom (the version and its update button, the save button) can be
// scrolled to and pressed.

#include "ContactsTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/contacts/PersonalSettingsWin.h"
#include "ui/contacts/SystemSettingsWin.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/PushButton.h"

#include <QDir>
#include <QScreen>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

struct ScaledSettings : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        environment.userConfig().load(home.filePath("config.txt").toStdWString(),
                                      home.filePath("files").toStdWString());
        controls.accountFake.environment = &environment;
        controls.accountFake.currentUser = makeUser(L"me", L"张三");
    }

    // The window lies within the work area, and `bottom` can be brought into
    // view and clicked.
    void expectFitsAndReaches(CFrame* window, QAbstractButton* bottom, const QString& picture)
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QRect area = window->screen()->availableGeometry();
        EXPECT_LE(window->width(), area.width());
        EXPECT_LE(window->height(), area.height());
        EXPECT_TRUE(area.contains(window->frameGeometry())) << "opens on the screen";
        ASSERT_TRUE(bottom->isVisible());
        auto* bar = qobject_cast<CCustomTitleBar*>(window->titleBar());
        ASSERT_TRUE(bar && bar->closeBtn());
        const QRect closeAtTop(bar->closeBtn()->mapTo(window, QPoint(0, 0)), bar->closeBtn()->size());
        if (auto* scroller = window->findChild<QScrollArea*>()) {
            scroller->ensureWidgetVisible(bottom, 0, 0);
        }
        QApplication::processEvents();
        const QRect shown(bottom->mapTo(window, QPoint(0, 0)), bottom->size());
        EXPECT_TRUE(window->rect().contains(shown)) << "reachable at the bottom";
        const QWidget* under = window->childAt(shown.center());
        EXPECT_TRUE(under == bottom || bottom->isAncestorOf(under)) << "nothing covers it";
        // The close button did not scroll away with the content.
        EXPECT_EQ(QRect(bar->closeBtn()->mapTo(window, QPoint(0, 0)), bar->closeBtn()->size()), closeAtTop);
        EXPECT_TRUE(window->rect().contains(closeAtTop));
        EXPECT_EQ(window->childAt(closeAtTop.center()), bar->closeBtn()) << "the close button is uncovered";
        // For people to look at: the window scrolled to its bottom.
        QDir gallery(QStringLiteral(VELTA_BINARY_DIR));
        gallery.mkpath(QStringLiteral("gallery"));
        window->grab().save(gallery.filePath(QStringLiteral("gallery/") + picture));
    }

    QTemporaryDir home;
    UiRig rig;
    CLocalEnvironment environment;
    FakeWindowControls controls;
};

} // namespace

TEST_F(ScaledSettings, TheScreenIsAThousandPixelsHighAtTwiceTheScale)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    ASSERT_EQ(screen->geometry().height() * 2, 1000);
}

namespace {

QAbstractButton* buttonNamed(const QWidget& window, const QString& text)
{
    for (auto* button : window.findChildren<QAbstractButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

TEST_F(ScaledSettings, SystemSettingsFitTheScreenAndTheUpdateButtonIsReachable)
{
    CSystemSettingsWin page;
    QAbstractButton* update = buttonNamed(page, QStringLiteral("升级最新版"));
    ASSERT_NE(update, nullptr);
    expectFitsAndReaches(&page, update, QStringLiteral("contacts_systemsettings_scaled.png"));
}

// Scrolled so that 退出登录 lies where the title band is: the band keeps the
// window's top in place, so the button is not drawn under the close button,
// where a click would not reach it; it scrolls away below the band.
TEST_F(ScaledSettings, SystemSettingsDrawNoControlInTheTitleBand)
{
    CSystemSettingsWin page;
    QAbstractButton* quit = buttonNamed(page, QStringLiteral("退出登录"));
    ASSERT_NE(quit, nullptr);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* scroller = page.findChild<QScrollArea*>();
    const QWidget* band = page.findChild<QWidget*>(QStringLiteral("FrameTitleBand"));
    ASSERT_TRUE(scroller && band);
    const QImage atTop = page.grab().toImage();

    // The button's middle brought to the middle of the band's rows.
    const int under = quit->mapTo(scroller->widget(), quit->rect().center()).y() + band->height() / 2;
    ASSERT_GT(under, 0);
    ASSERT_LE(under, scroller->verticalScrollBar()->maximum()) << "the page scrolls far enough";
    scroller->verticalScrollBar()->setValue(under);
    QApplication::processEvents();
    const QImage scrolled = page.grab().toImage();
    const qreal ratio = atTop.devicePixelRatio();
    const QRect bandPixels(QPointF(band->mapTo(&page, QPoint(0, 0)) * ratio).toPoint(), band->size() * ratio);
    EXPECT_TRUE(scrolled.copy(bandPixels) == atTop.copy(bandPixels)) << "the band shows the same top as before";

    QDir gallery(QStringLiteral(VELTA_BINARY_DIR));
    gallery.mkpath(QStringLiteral("gallery"));
    scrolled.save(gallery.filePath(QStringLiteral("gallery/contacts_systemsettings_scaled_under_band.png")));
}

TEST_F(ScaledSettings, PersonalSettingsFitTheScreenAndSaveIsReachableWhileEditing)
{
    CPersonalSettingsWin page;
    page.show();
    page.head()->penButton()->click();
    expectFitsAndReaches(&page, page.saveButton(), QStringLiteral("contacts_personalsettings_scaled.png"));
}

TEST_F(ScaledSettings, PersonalSettingsHeadScrollsUnderTheTitleBarInOnePiece)
{
    // A round avatar whose colour changes from row to row: every row of the
    // head is told apart, and its corners are see-through.
    QImage round(140, 140, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    {
        QPainter painter(&round);
        QLinearGradient shade(0, 0, 0, 140);
        shade.setColorAt(0, QColor(0x10, 0xb9, 0x81));
        shade.setColorAt(1, QColor(0x08, 0x40, 0x90));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(round.rect());
    }
    CPersonalSettingsWin page;
    page.head()->setPicture(round);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* scroller = page.findChild<QScrollArea*>();
    const QWidget* band = page.findChild<QWidget*>(QStringLiteral("FrameTitleBand"));
    ASSERT_TRUE(scroller && band);
    const QImage atTop = page.grab().toImage();
    const qreal ratio = atTop.devicePixelRatio();
    const QPoint corner = page.head()->mapTo(&page, QPoint(3, band->height() + 3));
    EXPECT_LT(qGray(atTop.pixel(corner * ratio)), 200) << "the corner beside the round picture is not the page's white";

    const int by = 40;
    scroller->verticalScrollBar()->setValue(by);
    QApplication::processEvents();
    const QImage scrolled = page.grab().toImage();
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
               std::abs(qBlue(a) - qBlue(b)) <= 2;
    };
    // Rows in the band and below it show the head moved up by the scroll,
    // the head's top included: nothing cut or repeated at the band's edge.
    const int x = page.head()->mapTo(&page, QPoint(page.head()->width() / 3, 0)).x();
    for (int y : {2, band->height() - 1, band->height(), band->height() + 20}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(near(scrolled.pixel(QPoint(x, y) * ratio), atTop.pixel(QPoint(x, y + by) * ratio)));
    }
    QDir gallery(QStringLiteral(VELTA_BINARY_DIR));
    gallery.mkpath(QStringLiteral("gallery"));
    atTop.save(gallery.filePath(QStringLiteral("gallery/contacts_personalsettings_scaled_avatar.png")));
    scrolled.save(gallery.filePath(QStringLiteral("gallery/contacts_personalsettings_scaled_avatar_scrolled.png")));
}
