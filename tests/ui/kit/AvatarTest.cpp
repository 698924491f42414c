// Avatar buttons and the registry: refresh by notification, grey copies,
// unregistering, and single versus double clicks.
#include "KitTestEnvironment.h"

#include "foundation/gui/MaskedImageCache.h"
#include "model/Photo.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

QImage solid(QColor colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QRgb centre(CHeadButton& button)
{
    return button.icon().pixmap(button.size()).toImage().pixel(button.width() / 2, button.height() / 2);
}

// A point inside the round picture, off the drawn figure of the stock heads.
QRgb upperMiddle(CHeadButton& button)
{
    return button.icon().pixmap(button.size()).toImage().pixel(button.width() / 2, 5);
}

struct Registry
{
    Registry()
        : bus(), registry([this](const QString& id, int kind, CPhoto& out) {
              asked << QString("%1/%2").arg(id).arg(kind);
              out.image = QVariant::fromValue(solid(Qt::blue));
              out.path = L"/tmp/" + id.toStdWString() + L".jpg";
          })
    {
    }
    CUIObserverManager bus;
    QStringList asked;
    CHeadWidgetManagerEx registry;
};

} // namespace

TEST(HeadWidgetManager, OneNotificationRefreshesEveryButtonOfTheId)
{
    Registry r;
    CHeadWidget first;
    CHeadWidget second;
    CHeadWidget other;
    for (CHeadWidget* b : {&first, &second, &other}) {
        b->setHeadSize(40, 40);
    }
    second.setGray(true);
    r.registry.setHead(&first, "u1", 0);
    r.registry.setHead(&second, "u1", 0);
    r.registry.setHead(&other, "u2", 0);
    EXPECT_EQ(r.asked, QStringList({"u1/0", "u1/0", "u2/0"}));
    EXPECT_EQ(first.imagePath(), "/tmp/u1.jpg");
    EXPECT_EQ(first.userId(), "u1");
    const QRgb otherBefore = centre(other);

    CPhoto photo;
    photo.image = QVariant::fromValue(solid(Qt::red));
    r.bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u1", L"", &photo);
    r.bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Failed, L"u2", L"", &photo);
    r.bus.deliver();
    EXPECT_EQ(qRed(centre(first)), 255);
    EXPECT_EQ(qBlue(centre(first)), 0);
    const QRgb grey = centre(second);
    EXPECT_EQ(qRed(grey), qGreen(grey)) << "the offline avatar gets the grey copy";
    EXPECT_EQ(centre(other), otherBefore) << "a failed download changes nothing";
    EXPECT_EQ(first.imagePath(), "/tmp/u1.jpg") << "the path stays";
}

// The masked-picture cache keeps what it is given for as long as it lives:
// a picture for buttons all in colour leaves no grey copy there, one for a
// grey button does, and a colour button going grey later still shows grey.
TEST(HeadWidgetManager, AGreyCopyIsMadeOnlyForAButtonShowingIt)
{
    Registry r;
    CHeadWidget colour;
    CHeadWidget offline;
    for (CHeadWidget* b : {&colour, &offline}) {
        b->setHeadSize(40, 40);
    }
    offline.setGray(true);
    r.registry.setHead(&colour, "u1", 0);
    r.registry.setHead(&offline, "u2", 0);
    CMaskedImageCache::clear();

    CPhoto photo;
    photo.image = QVariant::fromValue(solid(Qt::red));
    r.bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u1", L"", &photo);
    r.bus.deliver();
    EXPECT_EQ(CMaskedImageCache::count(), 1) << "the colour picture alone";
    photo.image = QVariant::fromValue(solid(Qt::green));
    r.bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u2", L"", &photo);
    r.bus.deliver();
    EXPECT_EQ(CMaskedImageCache::count(), 3) << "colour and grey for the grey button";
    const QRgb grey = centre(offline);
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));

    colour.setGray(true);
    const QRgb later = centre(colour);
    EXPECT_EQ(qAlpha(later), 255);
    EXPECT_TRUE(qRed(later) == qGreen(later) && qGreen(later) == qBlue(later)) << "grey when it goes grey";
    colour.setGray(false);
    EXPECT_EQ(centre(colour), qRgb(255, 0, 0));
}

// The own avatar starts on the stock head, gets the person's picture later
// and goes grey while offline: back online it shows the person again, not
// the stock head it was first given.
TEST(HeadWidgetManager, GreyAndBackKeepsThePictureThatArrivedLast)
{
    CUIObserverManager bus;
    const QString stock = CSkinManager::instance()->userHeadPath();
    CHeadWidgetManagerEx registry([&stock](const QString&, int, CPhoto& out) {
        out.image = QVariant::fromValue(QImage(stock));
        out.path = stock.toStdWString();
    });
    CHeadWidget own;
    own.setHeadSize(40, 40);
    registry.setHead(&own, "u1", 0);
    CPhoto photo;
    photo.image = QVariant::fromValue(solid(Qt::red));
    bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u1", L"", &photo);
    bus.deliver();
    ASSERT_EQ(centre(own), qRgb(255, 0, 0));

    own.setGray(true);
    const QRgb offline = centre(own);
    EXPECT_EQ(qAlpha(offline), 255);
    EXPECT_TRUE(qRed(offline) == qGreen(offline) && qGreen(offline) == qBlue(offline)) << "offline: grey";
    EXPECT_LT(qRed(offline), 128) << "the red picture in grey, not the light stock head";
    own.setGray(false);
    EXPECT_EQ(centre(own), qRgb(255, 0, 0)) << "online again: the person's picture";
    EXPECT_EQ(own.imagePath(), stock) << "the path stays";
}

// A person offline when their row is made, who comes online later.
TEST(HeadWidgetManager, AButtonGreyWhenGivenItsPictureShowsItInColourLater)
{
    Registry r;
    CHeadWidget head;
    head.setHeadSize(40, 40);
    head.setGray(true);
    r.registry.setHead(&head, "u1", 0);
    const QRgb offline = centre(head);
    EXPECT_EQ(qRed(offline), qBlue(offline));
    head.setGray(false);
    EXPECT_EQ(centre(head), qRgb(0, 0, 255));
}

TEST(HeadWidgetManager, ButtonsAreListedOnceAndLeaveWhenDeleted)
{
    Registry r;
    auto* widget = new CHeadWidget;
    auto* plain = new CHeadButton;
    r.registry.addWidget(widget, "u1", "u1");
    r.registry.addWidget(widget, "u1", "u1");
    r.registry.addWidget(plain, "u1", "u1");
    r.registry.addWidget(plain, "u1", "g1");
    EXPECT_EQ(r.registry.count("u1"), 2);
    delete widget;
    delete plain;
    EXPECT_EQ(r.registry.count("u1"), 0);
    EXPECT_EQ(r.registry.count("g1"), 0) << "a button under two keys leaves both";
    CPhoto photo;
    photo.image = QVariant::fromValue(solid(Qt::red));
    r.registry.setHeadImage("u1", solid(Qt::red)); // no button left to touch
    r.bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u1", L"", &photo);
    r.bus.deliver();
}

TEST(HeadButton, GreyLookFollowsTheShownPicture)
{
    CHeadButton button;
    button.setHeadSize(40, 40);
    button.setGray(true);
    EXPECT_TRUE(button.isGray());
    EXPECT_TRUE(button.imagePath().isEmpty()) << "no picture: only the flag";
    button.setGray(false);
    button.setHead(CSkinManager::instance()->userHeadPath(), CHeadWidgetManager::kMaskPath, QSize(40, 40));
    const QRgb colour = upperMiddle(button);
    EXPECT_NE(qRed(colour), qBlue(colour));
    button.setGray(true);
    const QRgb grey = upperMiddle(button);
    EXPECT_EQ(qRed(grey), qBlue(grey));
}

// The avatar shows its picture alone on the ground behind it, as a button
// styled "border-style:none" does: no frame or shift while pressed, the
// disabled picture when disabled.
TEST(HeadButton, LooksLikeABorderlessButtonInEveryState)
{
    QWidget ground;
    ground.setFixedSize(100, 50);
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, QColor(40, 160, 90));
    ground.setPalette(palette);
    auto* head = new CHeadButton(&ground);
    head->setHeadSize(40, 40);
    head->setHead(CSkinManager::instance()->userHeadPath(), CHeadWidgetManager::kMaskPath, QSize(40, 40));
    head->move(5, 5);
    auto* reference = new QPushButton(&ground);
    reference->setStyleSheet(QStringLiteral("border-style:none"));
    reference->setFixedSize(40, 40);
    reference->setIconSize(QSize(40, 40));
    reference->setIcon(head->icon());
    reference->move(55, 5);
    ground.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ground));

    const auto look = [&](QWidget* w) { return ground.grab(w->geometry()).toImage(); };
    const QImage normal = look(head);
    EXPECT_EQ(normal.pixel(1, 1), QColor(40, 160, 90).rgb()) << "the corner outside the circle shows the ground";
    const struct
    {
        const char* name;
        std::function<void(QPushButton*)> apply;
    } states[] = {
        {"normal", [](QPushButton*) {}},
        {"pressed", [](QPushButton* b) { b->setDown(true); }},
        {"disabled", [](QPushButton* b) { b->setDown(false); b->setEnabled(false); }},
    };
    for (const auto& state : states) {
        state.apply(head->button());
        state.apply(reference);
        EXPECT_EQ(look(head), look(reference)) << state.name;
    }
    EXPECT_NE(look(head), normal) << "the disabled picture differs";
    head->button()->setEnabled(true);
    head->button()->setDown(true);
    EXPECT_EQ(look(head), normal) << "pressed looks as released";
}

TEST(HeadButton, DoubleClickGivesOnlyTheDoubleClickSignal)
{
    CHeadButton button;
    button.setHeadSize(40, 40);
    button.setUserId("u1");
    QSignalSpy singles(&button, qOverload<const QString&>(&CHeadButton::headClicked));
    QSignalSpy doubles(&button, qOverload<const QString&>(&CHeadButton::headDbClicked));
    QSignalSpy doubleObjects(&button, qOverload<QObject*>(&CHeadButton::headDbClicked));
    emit button.button()->clicked();
    emit button.button()->doubleClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button.isClickPending(); }, 10000));
    EXPECT_EQ(singles.count(), 0);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubleObjects.count(), 0) << "with an id only the id form";

    emit button.button()->clicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button.isClickPending(); }, 10000));
    emit button.button()->doubleClicked();
    EXPECT_EQ(singles.count(), 1) << "a slow double click reports the single click first";
    EXPECT_EQ(doubles.count(), 2);
}

TEST(HeadWidgetManager, WithoutAHookTheWindowControlsAreAsked)
{
    FakeWindowControls controls;
    CPhoto photo;
    photo.image = QVariant::fromValue(solid(Qt::green));
    photo.path = L"/tmp/u7.jpg";
    controls.contactsFake.photos[L"u7"] = photo;
    CUIObserverManager bus;
    CHeadWidgetManagerEx registry;
    CHeadWidget button;
    button.setHeadSize(40, 40);
    registry.setHead(&button, "u7", 1);
    // Asked as a button's picture: one that a later notification reaches.
    EXPECT_EQ(controls.contactsFake.count("requestShownPhoto"), 1);
    EXPECT_EQ(controls.contactsFake.count("requestPhoto"), 0);
    EXPECT_EQ(button.imagePath(), "/tmp/u7.jpg");
    EXPECT_EQ(qGreen(centre(button)), 255);
}

// A core without a picture yet (nothing stored, nothing downloaded) leaves the
// kind's default picture, never an empty space.
TEST(HeadWidgetManager, WithoutAPictureTheKindsDefaultShows)
{
    CUIObserverManager bus;
    CHeadWidgetManagerEx registry([](const QString&, int, CPhoto&) {});
    for (const auto& [kind, file] : {std::pair<int, QString>{0, "user_blue.png"}, {1, "group_blue.png"},
             {3, "app.png"}}) {
        CHeadWidget button;
        button.setHeadSize(40, 40);
        registry.setHead(&button, "x1", kind);
        EXPECT_TRUE(button.imagePath().endsWith("/heads/" + file)) << kind << " " << button.imagePath().toStdString();
        EXPECT_NE(qAlpha(upperMiddle(button)), 0) << kind;
    }
}

// A button given another id no longer takes the first id's pictures.
TEST(HeadWidgetManager, AButtonGivenAnotherIdLeavesTheOldOne)
{
    Registry r;
    CHeadWidget button;
    button.setHeadSize(40, 40);
    r.registry.setHead(&button, "u1", 0);
    r.registry.setHead(&button, "u2", 0);
    EXPECT_EQ(r.registry.count("u1"), 0);
    EXPECT_EQ(r.registry.count("u2"), 1);

    CPhoto photo;
    photo.image = QVariant::fromValue(solid(Qt::red));
    r.bus.notify(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, L"u1", L"", &photo);
    r.bus.deliver();
    EXPECT_EQ(qBlue(centre(button)), 255) << "still u2's picture";
    EXPECT_EQ(qRed(centre(button)), 0);
}

// The registry gives a picture it gave a moment ago without asking again
// (a burst of one sender's messages), but holds only a bounded number of
// them: a department of thousands scrolled through gives a new id to every
// row, and each kept entry is a whole decoded picture.
TEST(HeadWidgetManager, RecentPicturesAreReusedButBounded)
{
    Registry r;
    CHeadWidget button;
    button.setHeadSize(30, 30);
    for (int i = 0; i < 1000; ++i)
        r.registry.setHead(&button, QString("m%1").arg(i), 0);
    ASSERT_EQ(r.asked.size(), 1000);

    r.registry.setHead(&button, "m999", 0);
    EXPECT_EQ(r.asked.size(), 1000) << "the last id given is given again without asking";
    r.registry.setHead(&button, "m0", 0);
    EXPECT_EQ(r.asked.size(), 1001) << "the first of a thousand is no longer held";
    EXPECT_EQ(r.asked.last(), "m0/0");
}
