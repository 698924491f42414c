// Renders the login window's faces offscreen into PNG files under the build
// folder (gallery/), so a person can look at them: idle, logging in, the
// server configuration, and the placeholder of the main stage.
#include "ShellTestEnvironment.h"

#include "ui/shell/LoginWin.h"

#include "tests/ui/kit/GallerySnapshot.h"

#include <QTest>

namespace {

class ShellGalleryTest : public ShellWindowTest
{
};

} // namespace

TEST_F(ShellGalleryTest, LoginFaces)
{
    environment().globalConfig().setServer(L"im.brelix.example", 8443);
    CLoginWin window(true, QString());
    window.show();
    window.setUserName(QStringLiteral("alice"));
    window.setPassword(QStringLiteral("secret"));
    window.setAutoLogin(true);
    snapshot(&window, "shell_login_idle.png");

    window.setLoginState(true);
    QTest::qWait(200);
    snapshot(&window, "shell_login_logging_in.png");
    window.setLoginState(false);

    window.onConfigBtnClicked();
    QTest::qWait(CBaseLoginWnd::kSlideMs + 150);
    snapshot(&window, "shell_login_server.png");
    EXPECT_EQ(window.configFace()->geometry().topLeft(), QPoint(0, 0));
}

