// The password login window against the recording fake controller: the
// validation and the logging-in look, keys, the notify table, start
// parameters, the server face and its port rule, the first-show automatic
// login, the identity picker, the accounts drop-down and the token login.
#include "ShellTestEnvironment.h"

#include "foundation/DesktopShell.h"
#include "model/Photo.h"
#include "network/UiNotify.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/shell/LoginEditBox.h"
#include "ui/shell/LoginRules.h"
#include "ui/shell/LoginWin.h"
#include "ui/shell/ShellStartup.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/shell/UserNameSelWin.h"
#include "network/UIObserverManager.h"
#include "tests/support/FirstPaintWatch.h"
#include "tests/support/HeldBoxBreaker.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QFontDatabase>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QToolButton>

#include <functional>

namespace {

// Fixture of the tests below. What they check comes mostly from the inherited members: accountFake
// records the calls the window makes, shownMessages() the texts it would show in a box, and
// secrets decides whether passwords can be stored.
class LoginWinTest : public ShellWindowTest
{
protected:
    // The environment has to be there before the window is built. A test that needs a certain
    // project calls environment() with it first and relies on the plain call here leaving it in
    // place, as the identity picker tests do.
    std::unique_ptr<CLoginWin> makeWindow(bool logoutMode = false, const QString& startText = QString())
    {
        environment();
        auto window = std::make_unique<CLoginWin>(logoutMode, startText);
        return window;
    }

    // Goes through the window's setters and sends no key events, so the result does not depend on
    // which box has the keyboard.
    static void fill(CLoginWin& window, const QString& user, const QString& password)
    {
        window.setUserName(user);
        window.setPassword(password);
    }

    // Runs action when a picker window shows up (it runs modally).
    static void whenPickerOpens(const std::function<void(CUserNameSelWin*)>& action)
    {
        // The call that opens the picker does not return until the picker is closed, so the answer
        // has to come from a timer that fires inside the picker's own loop. Call this before the
        // step that opens the picker, and keep whatever the action captures by reference alive
        // until then.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
            for (QWidget* widget : QApplication::allWidgets()) {
                auto* picker = qobject_cast<CUserNameSelWin*>(widget);
                if (picker && picker->isVisible()) {
                    // The timer is stopped before the action runs, so a picker that needs several
                    // turns to close is not answered twice. Its deletion is deferred because its
                    // own slot is still running.
                    poll->stop();
                    poll->deleteLater();
                    action(picker);
                    return;
                }
            }
        });
        poll->start(20);
    }

    // Row ids are the row numbers as decimal text, so index 0 looks up "0". The result is null
    // when the item found is not a CSimpleHeadItem, which is why callers assert on it before use.
    static CSimpleHeadItem* rowOf(CUserNameSelWin* picker, int index)
    {
        return qobject_cast<CSimpleHeadItem*>(picker->list()->itemById(QString::number(index)));
    }
};

} // namespace

TEST_F(LoginWinTest, LoginButtonValidatesThenLogsInAndCancels)
{
    auto window = makeWindow();
    window->show();
    fill(*window, "", "pw");
    window->clickLogin();
    // The fixture collects messages instead of showing boxes, so the click returns at once and the
    // list can be read straight after it. The list grows through the test: later checks count from
    // this first entry.
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].title, "登录失败");
    EXPECT_EQ(shownMessages()[0].text, "用户名、密码不能为空......");
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("login"), 0);
    EXPECT_EQ(window->userName(), "");
    EXPECT_EQ(window->password(), "pw") << "texts are kept";

    fill(*window, "alice", "pw");
    window->setAutoLogin(true);
    window->clickLogin();
    EXPECT_TRUE(window->isLoggingIn());
    // The recorded arguments start with the user name and leave the password out. The last one is
    // "true" here, with the automatic login box checked, and "false" for the login of a singleAuth
    // start further down.
    EXPECT_EQ(controls.accountFake.lastArgs("login"), QStringList({"alice", "true", "true"}));
    EXPECT_EQ(window->loginButton()->text(), "取消");

    // Pressed while logging in: no validation, back to idle, the login is abandoned.
    window->setPassword(QString());
    // The password was just emptied, so a click that validated first would add a second message.
    // The message count staying at one shows that cancelling skips the validation.
    window->clickLogin();
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("logout"), 1);
    EXPECT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(window->loginButton()->text(), "登录");
}

// The request leaves before the window takes its new face (the loading
// picture started, the boxes hidden): that work is not on the road to the
// server, and the answer comes in a later turn all the same.
TEST_F(LoginWinTest, TheRequestLeavesBeforeTheWindowChangesItsFace)
{
    auto window = makeWindow();
    window->show();
    fill(*window, "alice", "pw");
    // What the window looks like at one moment. It is copied out of the widgets, because they have
    // changed again by the time the checks run.
    struct Face
    {
        QString button;
        bool loggingIn = false;
        bool boxesShown = false;
    };
    std::vector<std::pair<std::string, Face>> asked;
    // The hook runs inside the fake's call, while the window is still in its click handler. It
    // therefore sees the face the window has at the moment of the request, which could not be read
    // after clickLogin() returns.
    controls.accountFake.whenAsked = [&] {
        asked.push_back({controls.accountFake.calls.back().name,
            {window->loginButton()->text(), window->isLoggingIn(), window->passwordBox()->isVisible()}});
    };
    window->clickLogin(); // logs in
    window->clickLogin(); // cancels
    // The hook holds references to locals of this test, so it is taken out before they go.
    controls.accountFake.whenAsked = nullptr;
    ASSERT_EQ(asked.size(), 2u);
    // Both rows expect the face from before the click: the login is asked with the idle face, the
    // logout with the logging-in face. A window that changed its look first would give the two
    // rows swapped values.
    const struct
    {
        const char* call;
        const char* buttonAsked; // the face the window still had when asked
        bool loggingInAsked;
        bool boxesShownAsked;
    } table[] = {{"login", "登录", false, true}, {"logout", "取消", true, false}};
    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(table[i].call);
        EXPECT_EQ(asked[i].first, table[i].call);
        EXPECT_EQ(asked[i].second.button, table[i].buttonAsked);
        EXPECT_EQ(asked[i].second.loggingIn, table[i].loggingInAsked);
        EXPECT_EQ(asked[i].second.boxesShown, table[i].boxesShownAsked);
    }
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_EQ(window->loginButton()->text(), "登录");
}

TEST_F(LoginWinTest, PortMustBeANumberFrom1To65535)
{
    auto window = makeWindow();
    fill(*window, "alice", "pw");
    window->setPort("80a");
    // The window is never shown in this test, and the validation of the port does not need it to
    // be.
    window->clickLogin();
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, QString::fromUtf8(kBadPortText));
    EXPECT_EQ(controls.accountFake.count("login"), 0);

    // Going back from the server face stores only a valid port.
    window->onConfigBtnClicked();
    // Going back does something only after a slide, so the settings button is pressed first. With
    // "80a" still in the box the return adds a second message and stores nothing.
    window->onReturnLogin();
    EXPECT_EQ(controls.accountFake.count("setServer"), 0);
    EXPECT_EQ(shownMessages().size(), 2u);
    window->setAddress("chat.example");
    window->setPort("8081");
    window->onConfigBtnClicked();
    window->onReturnLogin();
    // The port reaches the controller as text again, and the valid pair is stored by going back
    // alone, with no login.
    EXPECT_EQ(controls.accountFake.lastArgs("setServer"), QStringList({"chat.example", "8081"}));
}

TEST_F(LoginWinTest, ServerBoxesComeFromTheGlobalSettings)
{
    // The server is written to the settings before the window exists, because the boxes take it
    // over when the window is made.
    environment().globalConfig().setServer(L"im.example", 6001);
    auto window = makeWindow();
    EXPECT_EQ(window->address(), "im.example");
    EXPECT_EQ(window->port(), "6001");
    // The window is never shown, so isVisible() would be false for each child whatever its state.
    // isHidden() tells whether the link itself was hidden.
    EXPECT_FALSE(window->forgetButton()->isHidden());
}

TEST_F(LoginWinTest, LinksHideWithoutAddressesAndTheSeparatorFollows)
{
    // The second argument leaves the environment without link addresses. It has to be given before
    // the window is built, as the constructor already decides which links hide.
    environment(QString(), false);
    CLoginWin window(false, QString());
    EXPECT_TRUE(window.forgetButton()->isHidden());
    EXPECT_TRUE(window.registerButton()->isHidden());
    EXPECT_TRUE(window.separatorLabel()->isHidden());

    CBaseLoginWnd& base = window;
    // Walks the separator through its rule: both links shown brings it out, and hiding one of the
    // two takes it away again although the other link stays.
    base.setRegisterHidden(false);
    base.setForgetHidden(false);
    EXPECT_FALSE(window.separatorLabel()->isHidden());
    base.setForgetHidden(true);
    EXPECT_TRUE(window.separatorLabel()->isHidden()) << "one link alone has no separator";
}

// 忘记密码 and 注册 open in the browser. Before there is a main window, the
// login window says when nothing could open the page, at once or when the
// browser gave up after it was started.
TEST_F(LoginWinTest, ALinkPageThatCannotOpenIsToldInTheLoginWindow)
{
    // A desktop shell with two ways to fail: refusing the address at once, by returning false, or
    // taking it and reporting the failure through tellDesktopFailure(). It keeps each address it
    // was given, so a click that asks twice or not at all is seen.
    struct WebShell final : public IDesktopShell
    {
        bool openLocalPath(const QString&) override { return false; }
        bool showInFileManager(const QString&) override { return false; }
        bool openWebAddress(const QUrl& url) override
        {
            opened << url.toString();
            if (failsLater)
                tellDesktopFailure(QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序"));
            return takes;
        }
        QStringList opened;
        bool takes = false;
        bool failsLater = false;
    } shell;
    struct Case
    {
        const char* name;
        bool forget; // else 注册
        bool takes;
        bool failsLater;
        bool told;
    };
    // The three rows are a refusal at once, a page taken and then given up, and a page that opens.
    // The first two must end in the same text in a box, the last in no box.
    const Case cases[] = {{"nothing takes 忘记密码", true, false, false, true},
        {"the browser gives up on 注册", false, true, true, true}, {"忘记密码 opens", true, true, false, false}};
    setDesktopShell(&shell);
    auto window = makeWindow();
    window->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.takes = c.takes;
        shell.failsLater = c.failsLater;
        const int before = shell.opened.size();
        (c.forget ? window->forgetButton() : window->registerButton())->click();
        EXPECT_EQ(shell.opened.size(), before + 1);
        // The box need not be up when the click returns, so the pending events are run before
        // looking for it.
        QApplication::processEvents();
        QString told;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBox*>(widget);
            if (box && box->isVisible()) {
                told = box->textLabel()->fullText();
                // The box belongs to the login window, not to the desktop as a window without a
                // parent. It is closed right away, so that the next case cannot find this one's
                // text.
                EXPECT_EQ(box->parentWidget(), window.get());
                box->onOkClick();
            }
        }
        EXPECT_EQ(told, c.told ? QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序") : QString());
    }
    // The shell is a local object while the pointer to it is global, so the pointer is cleared
    // before the object goes.
    setDesktopShell(nullptr);
}

TEST_F(LoginWinTest, LoggingInLookTable)
{
    auto window = makeWindow();
    window->show();
    // The look is switched on, off and on again, so that something the first change leaves behind,
    // such as a label that stays hidden, shows in a later round.
    for (bool on : {true, false, true}) {
        window->setLoginState(on);
        SCOPED_TRACE(on);
        EXPECT_EQ(window->loggingLabel()->isVisible(), on);
        EXPECT_EQ(window->loadingGif()->isVisible(), on);
        // The settings button is disabled rather than hidden while logging in, so it is the one
        // control here asked for isEnabled(). The head picture and the login button stay visible
        // in both states, as the button is also the way to cancel.
        EXPECT_EQ(window->configButton()->isEnabled(), !on);
        EXPECT_EQ(window->userNameBox()->isVisible(), !on);
        EXPECT_EQ(window->passwordBox()->isVisible(), !on);
        EXPECT_EQ(window->autoLoginBox()->isVisible(), !on);
        EXPECT_EQ(window->forgetButton()->isVisible(), !on);
        EXPECT_EQ(window->registerButton()->isVisible(), !on);
        EXPECT_EQ(window->separatorLabel()->isVisible(), !on);
        EXPECT_TRUE(window->getHeadButton()->isVisible());
        EXPECT_TRUE(window->loginButton()->isVisible());
        EXPECT_EQ(window->loginButton()->text(), on ? "取消" : "登录");
    }
}

// Each text of the window names an installed family: a family that is not
// installed is looked up again, and its fallbacks sorted, for every font
// that names it, before the first frame.
TEST_F(LoginWinTest, ItsTextsNameAnInstalledFamily)
{
    auto window = makeWindow();
    window->show();
    // Going through the logging-in look and back gives texts that are set only with that look
    // their fonts before the widgets are searched.
    window->setLoginState(true);
    window->setLoginState(false);
    const QFontDatabase fonts;
    if (!fonts.hasFamily(kitShownFontFamily()))
        GTEST_SKIP() << "no installed family writes Chinese here";
    int named = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Fonts that carry no family of their own are passed over; the rule is about the families
        // the window names. The count of named ones is checked at the end, since a loop that found
        // none would otherwise pass without testing anything.
        if (!(widget->font().resolve() & QFont::FamilyResolved))
            continue;
        ++named;
        EXPECT_TRUE(fonts.hasFamily(widget->font().family()))
            << widget->objectName().toStdString() << " (" << widget->metaObject()->className() << ") names "
            << widget->font().family().toStdString();
    }
    EXPECT_GE(named, 8) << "the window's texts name no family";
}

// The pictures of the window's first frame keep their rows unfiltered (see
// tools/art/artlib.py): the same pixels, decoded in about half the time.
TEST_F(LoginWinTest, FirstFramePicturesAreStoredUnfiltered)
{
    for (const char* name : {"loginWnd/login.png", "loginWnd/login_top_logo.png", "loginWnd/headMask.png",
             "loginWnd/set_n.png", "loginWnd/closeNorbtn.png", "loginWnd/personimage_n.png",
             "loginWnd/password_n.png", "loginWnd/remember_pswd_n.png", "heads/user_gray.png",
             "heads/140mask.png"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral("://Image/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // Reads four bytes as a big-endian number, the byte order of PNG. Each byte goes through
        // uchar first, since a plain char above 127 would be sign-extended and spoil the higher
        // bits. The caller must make sure that four bytes are there.
        auto number = [&data](int at) {
            return static_cast<quint32>(static_cast<uchar>(data[at])) << 24
                | static_cast<quint32>(static_cast<uchar>(data[at + 1])) << 16
                | static_cast<quint32>(static_cast<uchar>(data[at + 2])) << 8 | static_cast<uchar>(data[at + 3]);
        };
        // The first 33 bytes are the 8-byte signature and the whole header chunk: 4 bytes of
        // length, 4 of type, 13 of data and 4 of checksum. With more than that present, the fixed
        // offsets read below are in range.
        ASSERT_GT(data.size(), 33);
        ASSERT_EQ(data.mid(12, 4), QByteArray("IHDR"));
        const quint32 width = number(16);
        const quint32 height = number(20);
        const int depth = static_cast<uchar>(data[24]);
        // Maps the colour type to the channels of a pixel, which at depth 8 is also its bytes. A
        // palette picture is not in the map, gives 0 and is refused two lines on, so the row
        // length below holds for the types listed.
        const int bytesPerPixel = QMap<int, int>{{0, 1}, {2, 3}, {4, 2}, {6, 4}}.value(data[25], 0);
        ASSERT_EQ(depth, 8);
        ASSERT_NE(bytesPerPixel, 0);
        QByteArray compressed;
        // Steps from chunk to chunk: each takes 12 bytes besides its data, for length, type and
        // checksum. The picture data may be split over several IDAT chunks that form one
        // compressed stream, so the parts are joined before unpacking.
        for (int at = 8; at + 12 <= data.size();) {
            const int length = static_cast<int>(number(at));
            if (data.mid(at + 4, 4) == "IDAT")
                compressed += data.mid(at + 8, length);
            at += 12 + length;
        }
        // A stored row has one byte more than its pixels, the filter type in front. For a picture
        // 140 pixels square with four channels the stride is 561 and the total 78540 bytes.
        const quint32 stride = width * bytesPerPixel + 1;
        // qUncompress wants the size first, big-endian.
        const quint32 total = stride * height;
        const char size[4] = {char(total >> 24), char(total >> 16), char(total >> 8), char(total)};
        const QByteArray rows = qUncompress(QByteArray(size, 4) + compressed);
        // qUncompress gives an empty array for data it cannot unpack, so this check also keeps the
        // loop below from reading outside the rows.
        ASSERT_EQ(static_cast<quint32>(rows.size()), total);
        int filtered = 0;
        // The first byte of each row names its filter, and 0 stands for none. The loop counts the
        // rows with another value, so a failure says how many of them were filtered.
        for (quint32 row = 0; row < height; ++row)
            filtered += rows[static_cast<int>(row * stride)] != 0;
        EXPECT_EQ(filtered, 0) << "of " << height << " rows";
    }
}

// The server face is made when the settings button first slides it in, not
// for the window's first frame; the server the window was told before is in
// its boxes, and the face, made while the window is on the screen, shows.
TEST_F(LoginWinTest, ServerFaceIsMadeWhenFirstSlidIn)
{
    auto window = makeWindow();
    // The boxes do not exist yet, so the window has to keep these two values itself and hand them
    // over when the face is made.
    window->setAddress(QStringLiteral("10.0.0.9"));
    window->setPort(QStringLiteral("9443"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The face is looked up by its object name, which finds it only if it has been made; address()
    // and port() must answer all the same.
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("configFace")), nullptr) << "made for the first frame";
    EXPECT_EQ(window->address(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(window->port(), QStringLiteral("9443"));

    window->configButton()->click();
    auto* face = window->findChild<QWidget*>(QStringLiteral("configFace"));
    ASSERT_NE(face, nullptr);
    // The position is final only when the slide has ended. The pointer is tested first because the
    // window has no animation before its first slide.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->slideAnimation() && window->slideAnimation()->state() == QAbstractAnimation::Stopped; },
        velta_test::waitLimitMs(10000)));
    EXPECT_TRUE(face->isVisible());
    EXPECT_EQ(face->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(window->addressBox()->text(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(window->portBox()->text(), QStringLiteral("9443"));
    // The text is put into the box itself, past setPort(). A port() that still answered from the
    // value kept before the face was made would return 9443 here.
    window->portBox()->setText(QStringLiteral("443"));
    EXPECT_EQ(window->port(), QStringLiteral("443")) << "the box answers once it is made";
}

TEST_F(LoginWinTest, KeysByFaceAndFocus)
{
    auto window = makeWindow();
    window->show();
    // Keyboard focus counts only in an active window, so the test waits for the activation before
    // it sends keys that depend on the focused box.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Going back before any slide does nothing.
    window->onReturnLogin();
    EXPECT_FALSE(window->isConfigState());
    EXPECT_EQ(window->slideAnimation(), nullptr);

    window->onConfigBtnClicked();
    EXPECT_TRUE(window->isConfigState());
    window->portBox()->lineEdit()->setFocus();
    QTest::keyClick(window->portBox()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(window->isConfigState()) << "Return in the port box slides back";
    EXPECT_EQ(controls.accountFake.count("login"), 0) << "and does not log in";
    // Waits for the slide back to end, since the face reaches its resting place, two window widths
    // to the right, only then. A missing animation counts as finished.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !window->slideAnimation() || window->slideAnimation()->state() == QAbstractAnimation::Stopped;
    }, 10000));
    EXPECT_EQ(window->configFace()->geometry().x(), 2 * CBaseLoginWnd::kWidth);

    fill(*window, "alice", "pw");
    window->passwordBox()->lineEdit()->setFocus();
    QTest::keyClick(window->passwordBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(controls.accountFake.count("login"), 1) << "Return in the password box logs in";

    // Escape on the server face goes back; on the login face it closes.
    window->onConfigBtnClicked();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isConfigState());
    EXPECT_FALSE(window->isClosed());
    // The same key twice gives two results: the first Escape left the server face and kept the
    // window open, the second finds the login face and closes it. Closing this way must not count
    // as a successful login.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isSucceeded());
}

// Back on the login face, what is typed goes to its boxes: the server box
// the keyboard was in slid out of sight, and a password typed into it would
// change the server's address unseen (and Return there would only slide back
// again, never log in). Every way back: the back button, Return, Escape.
TEST_F(LoginWinTest, GoingBackFromTheServerFaceTakesTheKeyboardAlong)
{
    enum Way { BackButton, ReturnKey, EscapeKey };
    // Each way back gets a window of its own, and the recorded calls are cleared at the end of the
    // round, so the single login expected is that of the round.
    for (Way way : {BackButton, ReturnKey, EscapeKey}) {
        SCOPED_TRACE(way);
        auto window = makeWindow();
        window->setAddress(QStringLiteral("10.0.0.9"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        fill(*window, "alice", "");
        window->onConfigBtnClicked();
        window->addressBox()->lineEdit()->setFocus();
        // The two key ways send their key to the focused widget, so this must be the address box
        // for them to test leaving it.
        ASSERT_EQ(QApplication::focusWidget(), window->addressBox()->lineEdit());
        if (way == BackButton)
            window->findChild<QPushButton*>(QStringLiteral("backTextButton"))->click();
        else
            QTest::keyClick(QApplication::focusWidget(), way == ReturnKey ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_FALSE(window->isConfigState());
        EXPECT_EQ(QApplication::focusWidget(), window->passwordBox()->lineEdit());
        QTest::keyClicks(QApplication::focusWidget(), "pw");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(window->address(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(window->password(), QStringLiteral("pw"));
        EXPECT_EQ(controls.accountFake.count("login"), 1);
        controls.accountFake.clear();
    }
}

// Pressing the settings button twice makes two animations. Going back must reverse the later one,
// as the window's current animation; the first is compared by address only and never used.
TEST_F(LoginWinTest, SecondSlideAnimationIsTheOneUsedToGoBack)
{
    auto window = makeWindow();
    window->onConfigBtnClicked();
    QPropertyAnimation* first = window->slideAnimation();
    window->onConfigBtnClicked();
    QPropertyAnimation* second = window->slideAnimation();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    window->onReturnLogin();
    EXPECT_EQ(window->slideAnimation(), second);
    // The target is set as soon as going back is asked for, so it can be read without waiting for
    // the slide to run.
    EXPECT_EQ(second->endValue().toRect(), QRect(2 * CBaseLoginWnd::kWidth, 0, 290, 420));
}

TEST_F(LoginWinTest, NotifyTable)
{
    auto window = makeWindow();
    window->show();
    fill(*window, "alice", "pw");
    window->clickLogin();
    ASSERT_TRUE(window->isLoggingIn());

    // Other modules and "started" change nothing.
    window->notify(UiNotifyModule::UserChanged, UiNotifyResult::Failed, L"x", L"y", nullptr);
    window->notify(UiNotifyModule::Login, UiNotifyResult::Started, L"", L"", nullptr);
    EXPECT_TRUE(window->isLoggingIn());
    EXPECT_TRUE(shownMessages().empty());

    // Failure while logging in: idle, the login abandoned, the server's text shown.
    window->notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"登录失败", L"密码错误", nullptr);
    // The checks follow the call directly: with notify() called on the window itself, the state,
    // the logout and the message are all there when it returns.
    EXPECT_FALSE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("logout"), 1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].title, "登录失败");
    EXPECT_EQ(shownMessages()[0].text, "密码错误");

    // Failure while idle: the box only.
    window->notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"提示", L"被踢下线", nullptr);
    // The logout count stays at one, because there is no running login to abandon when the failure
    // reaches an idle window. Only the message is added.
    EXPECT_EQ(controls.accountFake.count("logout"), 1);
    EXPECT_EQ(shownMessages().size(), 2u);

    // The account's database was set aside while logging in: told here,
    // and the login goes on.
    window->clickLogin();
    ASSERT_TRUE(window->isLoggingIn());
    // The result code is again Failed, yet the login must go on: for the store's module the
    // failure is only a text to show and does not touch the login state.
    window->notify(UiNotifyModule::StoreNotice, UiNotifyResult::Failed, L"本地聊天记录", L"数据库已损坏", nullptr);
    ASSERT_EQ(shownMessages().size(), 3u);
    EXPECT_EQ(shownMessages()[2].title, "本地聊天记录");
    EXPECT_EQ(shownMessages()[2].text, "数据库已损坏");
    EXPECT_TRUE(window->isLoggingIn());

    window->notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"", L"", nullptr);
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(window->isSucceeded());
}

// The login window tells without a modal loop: a box it shows from its
// notification handler holds no later notification back (the login that
// succeeds, a later failure); the store's notice stays after the window has
// gone with the login.
TEST_F(LoginWinTest, ItsBoxesHoldNoLaterNotificationBack)
{
    CBaseLoginWnd::setMessagePresenter(nullptr); // the box the program shows
    // The notifications go through a real bus here, instead of straight into the window as in the
    // table above, because the test is about a later one still arriving. The bus is made before
    // the windows that listen to it.
    CUIObserverManager bus;
    struct Note
    {
        int module;
        int subCode;
        std::wstring title;
        std::wstring text;
    };
    // One case sends two notifications. The box of the first must still stand when the second has
    // been handled; an empty handled text means that the second is seen by the login having
    // succeeded, not by a box.
    struct Case
    {
        const char* name;
        Note first;
        Note second;
        QString told;    // the text of the first one's box
        QString handled; // the second's box, or empty: the login is done
    };
    const std::vector<Case> cases = {
        {"a notice of the store, then the login that succeeds",
            {UiNotifyModule::StoreNotice, UiNotifyResult::Failed, L"本地聊天记录", L"数据库已损坏"},
            {UiNotifyModule::Login, UiNotifyResult::Succeeded, L"", L""}, "数据库已损坏", ""},
        {"a failed login, then another",
            {UiNotifyModule::Login, UiNotifyResult::Failed, L"登录失败", L"密码错误"},
            {UiNotifyModule::Login, UiNotifyResult::Failed, L"提示", L"被踢下线"}, "密码错误", "被踢下线"},
    };
    const auto shownBox = [](const QString& text) {
        return visibleTopLevel<CMessageBox>([&](CMessageBox* box) { return box->textLabel()->fullText() == text; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        window->show();
        fill(*window, "alice", "pw");
        window->clickLogin();
        ASSERT_TRUE(window->isLoggingIn());
        // Counts the boxes that ran a modal loop. A box of that kind would keep the second
        // notification waiting until someone closed it.
        HeldBoxBreaker breaker;
        bus.notify(c.first.module, c.first.subCode, c.first.title, c.first.text, nullptr);
        // Both are sent before the event loop turns again, so the second is already waiting when
        // the first one's box comes up.
        bus.notify(c.second.module, c.second.subCode, c.second.title, c.second.text, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return c.handled.isEmpty() ? window->isSucceeded() : shownBox(c.handled) != nullptr; },
            velta_test::waitLimitMs(60000)));
        // The window goes before the first box is looked for. A notice that was a child of the
        // window would be deleted with it, and the check below would fail.
        if (c.handled.isEmpty())
            window.reset(); // gone with the login
        EXPECT_NE(shownBox(c.told), nullptr) << "the box was closed before the later notification came";
        EXPECT_EQ(breaker.broken(), 0) << "the box ran a modal loop";
        for (const QString& text : {c.told, c.handled}) {
            if (CMessageBox* box = shownBox(text))
                box->onOkClick();
        }
        window.reset();
        // Closed boxes may be waiting for a deferred deletion, which processEvents() does not
        // carry out when called outside an event loop. Sending these events here keeps a box of
        // this case out of the next one's search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LoginWinTest, WhatFollowsTheLoginWaitsForTheMainWindowToListen)
{
    // The update check may end while the login window is closing: its
    // refusal is for the main window, built only after this one has gone.
    CUIObserverManager bus;
    // Takes the place of the main window as a listener and keeps the texts of the tips it is told.
    // Nothing in the test hands it to the bus, so building it is what makes it listen; it must not
    // be built before the login window has gone.
    struct MainStandIn : CUIObservable
    {
        std::vector<std::wstring> told;
        void notify(int module, int, const std::wstring&, const std::wstring& text2, CDataBase*) override
        {
            if (module == UiNotifyModule::Tip)
                told.push_back(text2);
        }
    };
    auto window = makeWindow();
    window->show();
    fill(*window, "alice", "pw");
    window->clickLogin();
    ASSERT_TRUE(window->isLoggingIn());
    // Set up before the success is sent. From that success on the bus holds what follows, so the
    // tip sent directly after it stays in the queue instead of going to the window that is
    // closing.
    holdNotificationsOnceLoggedIn(window.get());
    bus.notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"", L"", nullptr);
    bus.notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"更新错误", L"文件缺失或被篡改", nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isSucceeded() && window->isClosed(); },
        velta_test::waitLimitMs(60000)));
    EXPECT_TRUE(bus.isHeld());
    EXPECT_EQ(bus.pendingCount(), 1) << "the tip went to the closing login window";
    window.reset();
    MainStandIn main;
    // Delivery is taken up again only once the new listener exists. Resumed earlier, the tip would
    // have gone out with nobody there to keep it.
    bus.resumeDelivery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.told.empty(); }, velta_test::waitLimitMs(60000)));
    EXPECT_EQ(main.told, std::vector<std::wstring>{L"文件缺失或被篡改"});
    EXPECT_FALSE(bus.deliveryDue()) << "nothing left waiting";
}

// The login readies its first steps (a library loaded on a worker) while
// the user types: asked after the window's first frame, never on the frame's
// road, and once however often the window paints.
TEST_F(LoginWinTest, TheLoginIsReadiedOnceAfterTheFirstFrame)
{
    auto window = makeWindow();
    // The watch notes what its function returns at the first paint, here the number of prepare
    // calls. That number is checked later, since by the time the test sees the call the first
    // frame has long been drawn.
    const FirstPaintWatch seen(window.get(), [this] { return controls.accountFake.count("prepareLogin"); });
    prepareLoginOnceDrawn(window.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(controls.accountFake.count("prepareLogin"), 0) << "asked before the window was shown";
    window->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controls.accountFake.count("prepareLogin") == 1; }, velta_test::waitLimitMs(60000)));
    EXPECT_EQ(seen.atFirstPaint(), 0) << "asked before the first frame was drawn";
    // A direct repaint and a second show are both chances to ask again. The paint count checked
    // below shows that the window really was drawn more than once, so the single call is not due
    // to a lack of paints.
    window->repaint();
    window->hide();
    window->show();
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_GE(seen.paints(), 2);
    EXPECT_EQ(controls.accountFake.count("prepareLogin"), 1);
}

// The window's icon (every size of the program's icon file) is read in the
// turn after the window's first frame, not on that frame's road.
TEST_F(LoginWinTest, TheIconComesAfterTheFirstFrameWithEverySize)
{
    auto window = makeWindow();
    QWidget* shown = window.get();
    // Notes 1 if the icon was already there at the first paint and 0 if not. Waiting for the icon
    // alone could not tell whether it came before or after that frame.
    const FirstPaintWatch seen(shown, [shown] { return shown->windowIcon().isNull() ? 0 : 1; });
    EXPECT_TRUE(window->windowIcon().isNull()) << "the icon was read with the window";
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->windowIcon().isNull(); }, velta_test::waitLimitMs(60000)));
    EXPECT_EQ(seen.atFirstPaint(), 0) << "the first frame waited for the icon";
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    // Checks that these four sizes are offered by the icon itself. A single picture scaled on
    // demand would list only its own size.
    for (const int side : {16, 32, 48, 128})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // Painted again, the window keeps the one icon it has.
    const qint64 icon = window->windowIcon().cacheKey();
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowIcon().cacheKey(), icon);
}

// A password filled in at once logs in before the icon's time: the icon
// waits while the login runs (it would be on the main window's road), is
// read when the login fails, and never after a success. A window shown
// later, idle, tells when the icon's time has come: its time comes after.
TEST_F(LoginWinTest, TheIconWaitsForARunningLoginAndIsNeverReadAfterASuccess)
{
    CBaseLoginWnd::setMessagePresenter(nullptr);
    for (const bool succeeds : {false, true}) {
        SCOPED_TRACE(succeeds ? "the login succeeds" : "the login fails");
        auto window = makeWindow();
        QWidget* shown = window.get();
        // Only the number of paints matters here, so the watched value is a constant.
        const FirstPaintWatch seen(shown, [] { return 0; });
        fill(*window, "alice", "pw");
        window->show();
        // The click follows the show with no turn of the event loop between, so the login is
        // already running when the time for the icon comes.
        window->clickLogin();
        ASSERT_TRUE(window->isLoggingIn());
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.paints() > 0; }, velta_test::waitLimitMs(60000)));
        // The second window serves as a clock. It is idle and shown later, so once it has its
        // icon, the time for the first window's icon has passed as well, and an icon still missing
        // there was held back by the login.
        auto later = makeWindow();
        later->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !later->windowIcon().isNull(); }, velta_test::waitLimitMs(60000)));
        EXPECT_TRUE(window->windowIcon().isNull()) << "read while the login ran";
        if (succeeds) {
            window->notify(UiNotifyModule::Login, UiNotifyResult::Succeeded, L"", L"", nullptr);
            ASSERT_TRUE(window->isSucceeded());
            // Gives a read that was merely put off to a later turn the chance to happen before the
            // icon is checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->windowIcon().isNull()) << "read after the success";
        } else {
            window->notify(UiNotifyModule::Login, UiNotifyResult::Failed, L"登录失败", L"密码错误", nullptr);
            EXPECT_FALSE(window->isLoggingIn());
            // No event is processed between the failure and this check: the icon that was held
            // back is read while the failure is handled.
            EXPECT_FALSE(window->windowIcon().isNull()) << "not read once the login failed";
        }
    }
}

// A box that answers the user's own key or click is modal to the login
// window: pressed again while the box is up, the key or click reaches
// nothing behind it, so one box stands, parented to the window.
TEST_F(LoginWinTest, PressingAgainOnABadFieldLeavesOneBoxOnTheWindow)
{
    CBaseLoginWnd::setMessagePresenter(nullptr); // the box the program shows
    secrets->available = false;
    // Sends the key to the native window, not to a widget. On that road the toolkit applies
    // modality, so a key pressed behind a modal box is dropped; an event sent straight to a widget
    // would get past the box.
    const auto key = [](Qt::Key pressed) {
        return [pressed](CLoginWin& window) { QTest::keyClick(window.windowHandle(), pressed); };
    };
    struct Case
    {
        const char* name;
        std::function<void(CLoginWin&)> prepare;
        std::function<void(CLoginWin&)> press;
        // Compared with both the text and the title of a box, because the last case knows its box
        // by the title.
        QString told;
    };
    const std::vector<Case> cases = {
        {"Enter on the login face without a user name",
            [](CLoginWin& window) {
                fill(window, "", "pw");
                window.passwordBox()->lineEdit()->setFocus();
            },
            key(Qt::Key_Return), QStringLiteral("用户名、密码不能为空......")},
        {"Enter in the server face's port box",
            [](CLoginWin& window) {
                window.setPort("80a");
                window.onConfigBtnClicked();
                window.portBox()->lineEdit()->setFocus();
            },
            key(Qt::Key_Return), QString::fromUtf8(kBadPortText)},
        {"a click on automatic login without a secret store", [](CLoginWin&) {},
            [](CLoginWin& window) {
                QWidget* box = window.autoLoginBox();
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                    box->mapTo(&window, box->rect().center()));
            },
            QStringLiteral("自动登录")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        c.prepare(*window);
        const auto shown = [&] {
            std::vector<CMessageBox*> boxes;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMessageBox*>(widget);
                if (box && box->isVisible()
                    && (box->textLabel()->fullText() == c.told || box->titleLabel()->fullText() == c.told))
                    boxes.push_back(box);
            }
            return boxes;
        };
        // Once the first box is up: press twice more, then take what stands.
        int againLeft = 2;
        std::vector<QWidget*> parents;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const std::vector<CMessageBox*> boxes = shown();
            if (boxes.empty())
                return;
            if (againLeft-- > 0) {
                c.press(*window);
                return;
            }
            // The timer is stopped first, as closing a box may run further events. The parents are
            // read before any box is closed, since a box must not be asked after it may have gone.
            watch.stop();
            for (CMessageBox* box : boxes)
                parents.push_back(box->parentWidget());
            for (CMessageBox* box : boxes)
                box->onOkClick();
        });
        watch.start(10);
        c.press(*window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.isActive(); }, velta_test::waitLimitMs(60000)));
        // One comparison covers both rules: a second box would make the list longer, and a box
        // without the window as its parent would change the entry.
        EXPECT_EQ(parents, std::vector<QWidget*>{window.get()});
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LoginWinTest, SingleAuthStartFillsAndLogsIn)
{
    auto window = makeWindow();
    // The fields after the command are the user name and the password. With the password empty the
    // boxes are filled but no login starts, so bob is only named.
    const StartParam empty(QStringLiteral("singleAuth$#$bob$#$"));
    window->setStartParam(&empty);
    EXPECT_EQ(window->userName(), "bob");
    EXPECT_EQ(window->password(), "");
    EXPECT_EQ(controls.accountFake.count("login"), 0);

    // A field too many does no harm: the login uses the first two, and the whole text, the extra
    // field included, is what takeStartParam() hands on.
    const StartParam full(QStringLiteral("singleAuth$#$carol$#$pw$#$extra"));
    window->setStartParam(&full);
    EXPECT_EQ(controls.accountFake.lastArgs("login"), QStringList({"carol", "true", "false"}));
    EXPECT_EQ(window->takeStartParam().text(), full.text());

    // Other commands are only kept; null empties.
    const StartParam search(QStringLiteral("CloudDiskSearch$#$/d"));
    window->setStartParam(&search);
    EXPECT_EQ(window->takeStartParam().command(), StartCloudDiskSearch);
    // Null is a valid argument and drops the parameter kept before, so a later take finds no
    // command.
    window->setStartParam(nullptr);
    EXPECT_FALSE(window->takeStartParam().hasCommand());
}

TEST_F(LoginWinTest, SingleAuthHandedOverWhileLoggingInLeavesThatLoginAlone)
{
    // A later start's "singleAuth" reaches the window while alice logs in:
    // pressing the button would cancel her login instead of starting one.
    auto window = makeWindow();
    window->show();
    fill(*window, "alice", "pw");
    window->clickLogin();
    ASSERT_TRUE(window->isLoggingIn());
    const StartParam single(QStringLiteral("singleAuth$#$carol$#$pw2"));
    window->setStartParam(&single);
    EXPECT_TRUE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("logout"), 0);
    EXPECT_EQ(controls.accountFake.count("login"), 1);
    // The running login also keeps its name: carol is not written over alice in the box.
    EXPECT_EQ(window->userName(), "alice");
}

TEST_F(LoginWinTest, FirstShowLogsInTheNewestAutomaticAccountFromTheSecretStore)
{
    CLocalEnvironment& env = environment();
    // The account added last counts as the newest, so alice is chosen over old. Her password goes
    // to the secret store, and the file is read back below to show that it holds none of it.
    env.globalConfig().addUser(L"old", L"", false);
    env.globalConfig().addUser(L"alice", L"remembered-pw", true);
    // The file never holds the password.
    QFile file(QString::fromStdWString(env.globalConfig().path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("remembered-pw"));

    auto window = makeWindow();
    window->show();
    // These checks follow show() without a turn of the event loop, so the account is chosen and
    // the login started while the window is being shown.
    EXPECT_EQ(window->userName(), "alice");
    EXPECT_TRUE(window->isAutoLogin());
    EXPECT_EQ(controls.accountFake.lastArgs("login"), QStringList({"alice", "true", "true"}));
    EXPECT_TRUE(window->isLoggingIn());
    // Once only.
    window->hide();
    window->show();
    EXPECT_EQ(controls.accountFake.count("login"), 1);
}

TEST_F(LoginWinTest, AutomaticLoginWithoutASecretStoreSaysItCannotRememberThePassword)
{
    secrets->available = false;
    auto window = makeWindow();
    window->show();
    // Set by the program (a remembered account): no message.
    window->setAutoLogin(true);
    window->setAutoLogin(false);
    EXPECT_TRUE(shownMessages().empty());

    QTest::mouseClick(window->autoLoginBox(), Qt::LeftButton);
    EXPECT_FALSE(window->isAutoLogin());
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].title, "自动登录");
    EXPECT_TRUE(shownMessages()[0].text.contains("无法记住密码")) << shownMessages()[0].text.toStdString();

    // With a store the box simply checks.
    secrets->available = true;
    QTest::mouseClick(window->autoLoginBox(), Qt::LeftButton);
    EXPECT_TRUE(window->isAutoLogin());
    EXPECT_EQ(shownMessages().size(), 1u);
}

TEST_F(LoginWinTest, ALoginStartedByTheStartParameterIsNotCancelledByTheFirstShow)
{
    environment().globalConfig().addUser(L"alice", L"remembered-pw", true);
    auto window = makeWindow();
    const StartParam single(QStringLiteral("singleAuth$#$carol$#$pw"));
    // The order matters: carol's login is running before the first show, which would otherwise
    // pick alice, automatic and with a password, and press the button. In this state that press
    // means cancel, so the logout count must stay at zero.
    window->setStartParam(&single);
    window->show();
    EXPECT_TRUE(window->isLoggingIn());
    EXPECT_EQ(controls.accountFake.count("login"), 1);
    EXPECT_EQ(controls.accountFake.count("logout"), 0);
    EXPECT_EQ(controls.accountFake.lastArgs("login").value(0), "carol");
}

TEST_F(LoginWinTest, AfterALogoutTheAccountOnlyFillsTheBoxes)
{
    environment().globalConfig().addUser(L"alice", L"remembered-pw", true);
    // The account is automatic and has its password, so a plain start would log in. The logout
    // mode given here is the only difference, and it leaves both boxes filled.
    auto window = makeWindow(true);
    window->show();
    EXPECT_EQ(window->userName(), "alice");
    EXPECT_EQ(window->password(), "remembered-pw");
    EXPECT_EQ(controls.accountFake.count("login"), 0);
    EXPECT_FALSE(window->isLoggingIn());
}

// Typed at once, the password lands in its own box, never in the account
// box in clear: after a logout, and at a start that only names the account.
TEST_F(LoginWinTest, ARememberedAccountLeavesTheKeyboardInThePasswordBox)
{
    struct Case
    {
        const char* what;
        bool logoutMode;
        bool rememberPassword;
    };
    for (const Case& c : {Case{"after a logout", true, true}, Case{"a start naming the account", false, false}}) {
        SCOPED_TRACE(c.what);
        environment().globalConfig().clearUsers();
        // The flag stands for two things at once: the password is kept and the account is
        // automatic. The users are cleared first, because the settings last through both rounds
        // and would still hold the account of the first.
        environment().globalConfig().addUser(L"alice", c.rememberPassword ? L"pw" : L"", c.rememberPassword);
        auto window = makeWindow(c.logoutMode);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(window->userName(), "alice");
        ASSERT_FALSE(window->isLoggingIn());
        EXPECT_EQ(QApplication::focusWidget(), window->passwordBox()->lineEdit());
        // The first case has filled in "pw", and typing would add to it, so the box is emptied for
        // both cases. The keys then go to whatever has the focus, and the unchanged user name
        // shows that none landed there.
        window->setPassword(QString());
        QTest::keyClicks(QApplication::focusWidget(), "secret");
        EXPECT_EQ(window->userName(), "alice");
        EXPECT_EQ(window->password(), "secret");
    }
}

TEST_F(LoginWinTest, TypingANameTakesItsRememberedPassword)
{
    environment().globalConfig().addUser(L"alice", L"pw-a", true);
    auto window = makeWindow(true);
    // A password already typed does not survive a change of name: an unknown name empties the box,
    // so one account's password is never left standing beside another name.
    window->setPassword("typed");
    window->onUserNamEdited("nobody");
    EXPECT_EQ(window->password(), "");
    window->onUserNamEdited("alice");
    EXPECT_EQ(window->password(), "pw-a");
    window->onUserNamEdited("Alice");
    EXPECT_EQ(window->password(), "") << "names compare case-sensitively";
}

TEST_F(LoginWinTest, OneKeyIdentityLogsInAtOnce)
{
    environment("Solvane");
    // The key is made to answer with exactly one identity. No picker is needed then, and the login
    // is asked for during show() itself, with the name as its first argument.
    controls.accountFake.answers["readKeyCertificates"] = true;
    controls.accountFake.identities = {{{"name", "张三"}, {"id", "zs#$01"}, {"number", "0a "}}};
    auto window = makeWindow();
    window->show();
    EXPECT_EQ(controls.accountFake.lastArgs("ssoLogin"), QStringList({"张三", "true"}));
    EXPECT_TRUE(window->isLoggingIn());
}

TEST_F(LoginWinTest, IdentityPickerChoosesByRowNotBySplittingNames)
{
    environment("Solvane");
    controls.accountFake.answers["readKeyCertificates"] = true;
    // The first name contains a sequence that looks like a separator. If the chosen row were
    // carried as joined text and split again, only part of the name would reach the login; the row
    // number avoids that.
    controls.accountFake.identities = {{{"name", "甲#$乙"}, {"id", "a"}}, {{"name", "丙"}, {"id", "b"}},
        {{"name", "丁"}, {"id", "c"}}};
    auto window = makeWindow();
    int rows = 0;
    // Set up before the window is shown, because the picker is opened by the event loop
    // afterwards. The number of rows is taken while the picker is alive and compared once it has
    // gone.
    whenPickerOpens([&](CUserNameSelWin* picker) {
        rows = picker->itemCount();
        EXPECT_TRUE(picker->cancelButton()->isVisible());
        CSimpleHeadItem* row = rowOf(picker, 0);
        ASSERT_NE(row, nullptr);
        emit picker->list()->itemClicked(row->id());
    });
    window->show();
    // The picker is not open yet at this point: show() only hides the buttons, and the picker
    // comes in a later turn, during the wait below.
    EXPECT_TRUE(window->loginButton()->isHidden()) << "hidden until the picker is answered";
    EXPECT_TRUE(window->autoLoginBox()->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls.accountFake.count("ssoLogin") == 1; }, 3000));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(controls.accountFake.lastArgs("ssoLogin"), QStringList({"甲#$乙", "true"}));
    EXPECT_TRUE(window->isLoggingIn());
    EXPECT_FALSE(window->loginButton()->isHidden());
}

TEST_F(LoginWinTest, CancelledPickerBringsTheButtonsBack)
{
    environment("Solvane");
    controls.accountFake.answers["readKeyCertificates"] = true;
    controls.accountFake.identities = {{{"name", "丙"}, {"id", "b"}}, {{"name", "丁"}, {"id", "c"}}};
    auto window = makeWindow();
    bool opened = false;
    whenPickerOpens([&](CUserNameSelWin* picker) {
        opened = true;
        picker->cancelButton()->click();
    });
    window->show();
    EXPECT_TRUE(window->isPickerPending());
    // Both conditions are needed: the buttons could be visible for another reason, and a picker
    // that has opened has not yet given them back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened && !window->loginButton()->isHidden(); }, 10000));
    EXPECT_EQ(controls.accountFake.count("ssoLogin"), 0);
    EXPECT_FALSE(window->isLoggingIn());
    // A later show does not open it again.
    window->hide();
    window->show();
    EXPECT_FALSE(window->isPickerPending());
    EXPECT_FALSE(window->loginButton()->isHidden());
}

TEST_F(LoginWinTest, DeletingTheShownAccountRefillsFromTheNewestRemaining)
{
    CLocalEnvironment& env = environment();
    env.globalConfig().addUser(L"bob", L"pw-b", true);
    // Added after bob, alice is the newest. She is filled in first and also stands in row 0 of the
    // drop-down, while bob is the account that is left to fall back on.
    env.globalConfig().addUser(L"alice", L"pw-a", true);
    auto window = makeWindow(true);
    window->show();
    ASSERT_EQ(window->userName(), "alice");

    whenPickerOpens([&](CUserNameSelWin* dropDown) {
        CSimpleHeadItem* row = rowOf(dropDown, 0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(), "alice");
        emit row->delBtnClicked(row->id());
    });
    // The drop-down runs modally inside this call, so the row has been deleted and the boxes
    // filled again when it returns, and the checks need no wait.
    window->onUserNameIconClicked();
    EXPECT_EQ(window->userName(), "bob");
    EXPECT_EQ(window->password(), "pw-b");
    ASSERT_EQ(env.globalConfig().users().size(), 1u);

    // Choosing a row fills the boxes from it.
    window->setUserName("x");
    whenPickerOpens([&](CUserNameSelWin* dropDown) { emit dropDown->list()->itemClicked(QStringLiteral("0")); });
    window->onUserNameIconClicked();
    EXPECT_EQ(window->userName(), "bob");
}

TEST_F(LoginWinTest, TheAccountsOwnPictureShowsAndFollowsItsDownload)
{
    CHeadWidgetManagerEx heads;
    const auto solid = [](Qt::GlobalColor colour) {
        QImage image(140, 140, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    CPhoto stored;
    stored.image = QVariant::fromValue(solid(Qt::red));
    stored.path = L"/pictures/u-alice.png";
    // Pictures are kept under the user id, not the login name. The account's entry in the settings
    // links the two, so the window can show the picture before any login.
    controls.contactsFake.photos[L"u-alice"] = stored;
    CLocalEnvironment& env = environment();
    env.globalConfig().addUser(L"alice", L"pw-a", false);
    env.globalConfig().setUserId(L"alice", L"u-alice");
    auto window = makeWindow(true);
    window->show();
    CHeadWidget* head = window->getHeadButton();
    // Reads the colour in the middle of the picture as drawn. The sources are plain colours, so
    // one pixel tells which picture is shown, and the centre stays clear of the edge.
    const auto middle = [head] {
        return head->icon().pixmap(head->size()).toImage().pixelColor(head->width() / 2, head->height() / 2);
    };
    EXPECT_EQ(head->size(), QSize(105, 105));
    EXPECT_EQ(head->imagePath(), "/pictures/u-alice.png");
    EXPECT_EQ(middle(), QColor(Qt::red)) << "the picture on disk at once";
    heads.setHeadImage(QStringLiteral("u-alice"), solid(Qt::blue));
    EXPECT_EQ(middle(), QColor(Qt::blue)) << "the downloaded picture replaces it";

    // Another login id typed: not the last account's picture but the
    // default, which the account's later downloads leave alone; its own id
    // typed again brings its picture back.
    window->setUserName(QStringLiteral("alice2"));
    window->onUserNamEdited(QStringLiteral("alice2"));
    const QColor typed = middle();
    EXPECT_NE(typed, QColor(Qt::blue));
    EXPECT_NE(typed, QColor(Qt::red));
    // The download is for the account shown before. The typed name belongs to no account, so the
    // picture must no longer follow alice's id; yellow here would mean that the old link was kept.
    heads.setHeadImage(QStringLiteral("u-alice"), solid(Qt::yellow));
    EXPECT_EQ(middle(), typed);
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(window->grab().toImage().save(QStringLiteral(VELTA_BINARY_DIR "/gallery/shell_login_typed_id.png")));
    window->setUserName(QStringLiteral("alice"));
    window->onUserNamEdited(QStringLiteral("alice"));
    EXPECT_NE(middle(), typed);

    // The account removed: the window's default picture, which a later
    // download of the account's picture leaves alone.
    whenPickerOpens([](CUserNameSelWin* dropDown) {
        CSimpleHeadItem* row = rowOf(dropDown, 0);
        ASSERT_NE(row, nullptr);
        emit row->delBtnClicked(row->id());
    });
    window->onUserNameIconClicked();
    ASSERT_EQ(window->userName(), "");
    // The colour of the default picture is not fixed in the test. It is noted once, shown to
    // differ from the last downloaded one, and must then stay the same after another download.
    const QColor fallback = middle();
    EXPECT_NE(fallback, QColor(Qt::blue));
    heads.setHeadImage(QStringLiteral("u-alice"), solid(Qt::green));
    EXPECT_EQ(middle(), fallback);
}

TEST_F(LoginWinTest, TokenLoginOfTheTokenProject)
{
    environment("QV");
    {
        // The token comes with the start text between its markers, so none has to be fetched from
        // the desktop. The block ends this window before the second one is made.
        auto window = makeWindow(false, QStringLiteral("${tok-1}"));
        window->show();
        EXPECT_EQ(controls.accountFake.count("fetchDesktopToken"), 0);
        EXPECT_EQ(controls.accountFake.lastArgs("loginWithToken"), QStringList({"true"}));
        EXPECT_EQ(controls.accountFake.lastArgs("setServer"), QStringList({"10.1.1.1", "8443"}));
        EXPECT_TRUE(window->isLoggingIn());
    }
    // No token anywhere: said so, and idle.
    controls.accountFake.clear();
    auto window = makeWindow(false, QString());
    window->show();
    EXPECT_EQ(controls.accountFake.count("fetchDesktopToken"), 1);
    EXPECT_EQ(controls.accountFake.count("loginWithToken"), 0);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].title, "提示:");
    EXPECT_EQ(shownMessages()[0].text, "获取Token失败!");
    EXPECT_FALSE(window->isLoggingIn());
}

TEST(ShellTeardownTest, WorkersStopBeforeAnyWindowOrServiceGoes)
{
    std::vector<std::string> order;
    // The steps only write down their names, so the test covers the order in which runTeardown()
    // calls them and none of the work behind them. A step left out or run twice changes the list
    // as well.
    ShellTeardownSteps steps;
    steps.stopCore = [&] { order.push_back("stopCore"); };
    steps.deleteLastWindow = [&] { order.push_back("window"); };
    steps.clearLoginGuard = [&] { order.push_back("clearLoginGuard"); };
    steps.deleteSkinManager = [&] { order.push_back("skin"); };
    steps.closeStore = [&] { order.push_back("store"); };
    steps.deleteTranslator = [&] { order.push_back("translator"); };
    runTeardown(steps);
    // The database closes after every window and service that may still
    // write to it as it goes.
    EXPECT_EQ(order,
        (std::vector<std::string>{"stopCore", "window", "clearLoginGuard", "skin", "store", "translator"}));
}

TEST(ShellStartupTest, DownloadedPicturesAreStoredAgainAtQuality60)
{
    QTemporaryDir dir;
    // The picture is noise because a plain one packs to nearly the same size at each quality. The
    // pattern is computed, so it is the same in every run; pixel (1, 0), for example, is red 37,
    // green 0, blue 1.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
    // PNG data under a name ending in .bin: the format has to be found from the content, as the
    // name does not tell it.
    ASSERT_TRUE(noise.save(dir.filePath("in.bin"), "PNG"));
    ASSERT_TRUE(recodeDownloadedPicture(dir.filePath("in.bin"), dir.filePath("out.jpg")));
    ASSERT_TRUE(noise.save(dir.filePath("q100.jpg"), "JPG", 100));
    // The quality cannot be read back from the file, so its size is compared with the same picture
    // saved at 100. The pixel size must stay as it was.
    EXPECT_LT(QFileInfo(dir.filePath("out.jpg")).size(), QFileInfo(dir.filePath("q100.jpg")).size());
    EXPECT_EQ(QImage(dir.filePath("out.jpg")).size(), QSize(64, 64));
    QFile garbage(dir.filePath("bad.bin"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    // Content that is no picture is reported by the return value, which the caller has to look at.
    EXPECT_FALSE(recodeDownloadedPicture(dir.filePath("bad.bin"), dir.filePath("bad.jpg")));
}

TEST(ShellStartupTest, ToolkitTranslationIsBuiltIn)
{
    // The translation is loaded from the program's own resources, so these have to be registered
    // first. That it loads and is not empty is checked without any file of an installed toolkit.
    initShellResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromLatin1(kQtTranslationResource)));
    EXPECT_FALSE(translator.isEmpty());
}
