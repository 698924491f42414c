// The real program under Xvfb against the messaging and HTTPS test peers: a
// "singleAuth" start fills the login window and logs in, the peer records
// the login and the main stage appears; a wrong password shows the server's
// text in the skinned message box. Screenshots of both go to gallery/.
#include "tests/e2e/DesktopUser.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/support/MessagingPeer.h"
#include "tests/support/ProcessScan.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

namespace {

class VeltaLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(desk.ok()) << "no X display";
        ASSERT_TRUE(filePeer.start()) << filePeer.errorText().toStdString();
        ASSERT_TRUE(msgPeer.start()) << msgPeer.errorText().toStdString();
        const QJsonObject server{{"serverId", "s1"}, {"ip", "127.0.0.1"}, {"socketPort", msgPeer.port()},
            {"httpsPort", filePeer.port()}, {"count", 0}};
        const QJsonObject list{{"code", "0000"}, {"msg", ""},
            {"data", QJsonObject{{"message", QJsonArray{server}}, {"resource", QJsonArray{server}}}}};
        ASSERT_TRUE(filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200},
            {"body", QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}}}}));
        ASSERT_TRUE(msgPeer.reply("clientConfig", QJsonObject{{"code", "0000"}, {"msg", ""}, {"data", QJsonObject()}}));

        // The data root as the program finds it, pointed at the peers.
        dataRoot = home.filePath("data/velta");
        ASSERT_TRUE(QDir().mkpath(dataRoot));
        ASSERT_TRUE(QDir().mkpath(home.filePath("run")));
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(dataRoot + "/config.txt",
            QJsonDocument(QJsonObject{{"host", "127.0.0.1"}, {"port", filePeer.port()}, {"backVersion", VELTA_VERSION},
                              {"caFile", filePeer.caFile()}})
                .toJson());
    }

    void TearDown() override
    {
        if (velta.state() != QProcess::NotRunning) {
            velta.terminate();
            if (!velta.waitForFinished(5000)) {
                velta.kill();
                velta.waitForFinished(5000);
            }
        }
    }

    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    void startVelta(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        // No session bus, hence no Secret Service: the client remembers the
        // name only, and must not launch a bus of its own.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("VELTA_TEST_MARKER", marker);
        env.remove("QT_QPA_PLATFORM");
        velta.setProcessEnvironment(env);
        velta.setProcessChannelMode(QProcess::MergedChannels);
        velta.start(QStringLiteral(VELTA_EXECUTABLE), args);
        ASSERT_TRUE(velta.waitForStarted(10000));
    }

    // The client's windows that are on the screen.
    std::vector<ShownWindow> shownWindows() const
    {
        return desk.shownWindows(static_cast<pid_t>(velta.processId()));
    }

    // Their titles, quoted, for the message of a failure.
    QString windowNames() const
    {
        QStringList names;
        for (const ShownWindow& window : shownWindows())
            names << "\"" + QString::fromStdString(window.title) + "\"";
        return names.join(' ');
    }

    // Where the client's shown window of that title lies on the screen;
    // empty when none is shown.
    QRect windowArea(const QString& title) const
    {
        for (const ShownWindow& window : shownWindows()) {
            if (QString::fromStdString(window.title) == title)
                return QRect(window.x, window.y, window.width, window.height);
        }
        return QRect();
    }

    // The client's shown window of that title; 0 when none is shown.
    unsigned long windowId(const QString& title) const
    {
        for (const ShownWindow& window : shownWindows()) {
            if (QString::fromStdString(window.title) == title)
                return window.id;
        }
        return 0;
    }

    // The login refused with the server's text, its box closed by the user:
    // the login window waits for the next try.
    void failFirstLogin()
    {
        ASSERT_TRUE(msgPeer.reply("login", QJsonObject{{"code", "0001"}, {"msg", "用户名或密码错误"}}));
        startVelta({"singleAuth", "alice", "wrong-pw"});
        ASSERT_TRUE(waitForWindow("登录失败")) << windowNames().toStdString();
        ASSERT_TRUE(desk.press(windowId("登录失败"), "Return"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowId("登录失败") == 0; }, velta_test::waitLimitMs(10000)));
        ASSERT_NE(windowId("Velta-登录"), 0ul) << windowNames().toStdString();
    }

    bool waitForWindow(const QString& title, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return !windowArea(title).isEmpty(); }, velta_test::waitLimitMs(timeoutMs));
    }

    // Saves the screen once the display shows the named window drawn (more
    // than a few colours where it lies) and, with shows given, showing what
    // it accepts. Gives the window's picture.
    QImage screenshot(const QString& name, const QString& window,
                      const std::function<bool(const QImage&)>& shows = nullptr)
    {
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QRect area = windowArea(window);
            shown = area.isEmpty() ? QImage() : screenPixels(area);
            return !shown.isNull() && colourCount(shown) > 8 && (!shows || shows(shown));
        }, velta_test::waitLimitMs(30000))) << name.toStdString();
        QDir dir(QStringLiteral(VELTA_BINARY_DIR));
        dir.mkpath("gallery");
        EXPECT_TRUE(screenPixels().save(dir.filePath("gallery/" + name)));
        return shown;
    }

    QString logText() const
    {
        QString text;
        QDirIterator it(dataRoot + "/log", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // The processes other than the client that carry its environment: the
    // helpers it started.
    QStringList helpersOfTheClient() const
    {
        return processesCarrying("VELTA_TEST_MARKER=" + marker.toUtf8(), velta.processId());
    }

    QList<QJsonObject> loginLines()
    {
        QList<QJsonObject> found;
        for (const QJsonObject& record : msgPeer.records()) {
            const QJsonObject json = record.value("json").toObject();
            if (json.value("type").toString() == "login")
                found.append(json);
        }
        return found;
    }

    QTemporaryDir home;
    DesktopUser desk;
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString dataRoot;
    FilePeer filePeer;
    MessagingPeer msgPeer;
    QProcess velta;
};

// Whether the main window's conversation list (its left third), as the
// picture before shows it, has gained a row in now: an unread badge (red)
// and the row's name (dark letters) drawn where they were not. The program
// holds no test driver and this test gives it no session bus (so no
// accessibility tree): what it shows is read from the screen.
bool listGainedARow(const QImage& before, const QImage& now)
{
    if (before.size() != now.size())
        return false;
    int badge = 0;
    int letters = 0;
    for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width() / 3; ++x) {
            const QRgb pixel = now.pixel(x, y);
            if (pixel == before.pixel(x, y))
                continue;
            badge += qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
            letters += qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 200;
        }
    }
    return badge >= 20 && letters >= 20;
}

} // namespace

TEST_F(VeltaLoginTest, SingleAuthStartLogsInThroughTheLoginWindow)
{
    ASSERT_TRUE(msgPeer.reply("login",
        QJsonObject{{"code", "0000"}, {"msg", ""},
            {"data", QJsonObject{{"ticket", "T-1"}, {"userId", "u1"}, {"name", "Alice"}, {"friendMode", "1"},
                         {"groupMode", "2"}, {"maxLength", 1048576}, {"appUrl", "127.0.0.1:8080/app"},
                         {"entrance", QJsonArray{QJsonObject{{"corpId", "c1"}, {"name", "Brelix"}}}}}}}));
    startVelta({"singleAuth", "alice", "pw-Secret-77"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loginLines().isEmpty(); }, velta_test::waitLimitMs(30000)))
        << velta.readAll().toStdString();
    const QJsonObject data = loginLines().front().value("data").toObject();
    EXPECT_EQ(data.value("loginId").toString(), "alice");
    EXPECT_EQ(data.value("password").toString(), "pw-Secret-77");
    // The password is no longer in the arguments other processes can read.
    const QByteArray arguments = processCommandLine(velta.processId());
    EXPECT_TRUE(arguments.contains(QByteArray("singleAuth\0alice\0", 17))) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains("pw-Secret-77"));

    // The main window follows.
    ASSERT_TRUE(waitForWindow("Velta")) << windowNames().toStdString() << velta.readAll().toStdString();
    const QImage loggedIn = screenshot("shell_velta_logged_in.png", "Velta");
    EXPECT_TRUE(windowArea("Velta-登录").isEmpty()) << windowNames().toStdString();
    EXPECT_FALSE(logText().contains("pw-Secret-77"));

    // A text pushed by the server puts its conversation into the list, with
    // a badge (looked at in the screenshot).
    const QJsonObject text{{"id", "M-1"}, {"time", 1765700000000.0}, {"sourceId", "u7"}, {"sourceName", "Bob"},
        {"type", "user"}, {"targetId", "u1"}, {"targetName", "Alice"}, {"callback", "0"}, {"read", false},
        {"msgType", 2}, {"message", QJsonObject{{"txt", "hello <b>Alice</b>"}}}};
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "p1"}, {"data", text}}));
    screenshot("shell_velta_pushed_text.png", "Velta",
               [&](const QImage& now) { return listGainedARow(loggedIn, now); });

    // Without a session bus nothing was launched beside the client, and
    // nothing stays once it is gone.
    EXPECT_EQ(helpersOfTheClient(), QStringList());
    velta.terminate();
    ASSERT_TRUE(velta.waitForFinished(10000));
    EXPECT_EQ(helpersOfTheClient(), QStringList());
}

// A place given on the command line (Qt's -qwindowgeometry, which places the
// first window: the login window) is where the main window opens too, so a
// second client can be started beside the first.
TEST_F(VeltaLoginTest, TheMainWindowOpensWhereTheLoginWindowWasPlaced)
{
    ASSERT_TRUE(msgPeer.reply("login",
        QJsonObject{{"code", "0000"}, {"msg", ""},
            {"data",
                QJsonObject{{"ticket", "T-1"}, {"userId", "u1"}, {"name", "Alice"}, {"friendMode", "1"},
                    {"groupMode", "2"}, {"maxLength", 1048576}}}}));
    startVelta({"-qwindowgeometry", "-0+0", "singleAuth", "alice", "pw-Secret-77"});
    ASSERT_TRUE(waitForWindow("Velta")) << windowNames().toStdString() << velta.readAll().toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect main = windowArea("Velta");
    ASSERT_LT(main.width(), screen.width());
    // At the screen's top right, as the login window was.
    EXPECT_EQ(main.topRight(), screen.topRight()) << "main window at " << main.x() << "," << main.y();
}

TEST_F(VeltaLoginTest, WrongPasswordShowsTheServersTextInTheMessageBox)
{
    ASSERT_TRUE(msgPeer.reply("login", QJsonObject{{"code", "0001"}, {"msg", "用户名或密码错误"}}));
    startVelta({"singleAuth", "alice", "wrong-pw"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loginLines().isEmpty(); }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(waitForWindow("登录失败")) << windowNames().toStdString();
    EXPECT_FALSE(windowArea("Velta-登录").isEmpty()) << "the login window stays; shown: " << windowNames().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return logText().contains("用户名或密码错误"); }, velta_test::waitLimitMs(5000)));
    screenshot("shell_velta_wrong_password.png", "登录失败");
}

// After a refused login the next try logs in: the main window made while
// the login window waited shows, and the login window is gone.
TEST_F(VeltaLoginTest, AWrongPasswordThenTheRightOneLogsIn)
{
    failFirstLogin();
    ASSERT_TRUE(msgPeer.reply("login",
        QJsonObject{{"code", "0000"}, {"msg", ""},
            {"data", QJsonObject{{"ticket", "T-2"}, {"userId", "u1"}, {"name", "Alice"}, {"friendMode", "1"},
                         {"groupMode", "2"}, {"maxLength", 1048576}}}}));
    ASSERT_TRUE(desk.type(windowId("Velta-登录"), "", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginLines().size() == 2; }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(waitForWindow("Velta")) << windowNames().toStdString();
    screenshot("shell_velta_second_try.png", "Velta");
    EXPECT_EQ(windowId("Velta-登录"), 0ul) << windowNames().toStdString();
}

// Closed at the login window (Escape) after a refused login, the program
// ends at once and well, with nothing of it left behind.
TEST_F(VeltaLoginTest, ClosingTheLoginWindowEndsTheProgram)
{
    failFirstLogin();
    ASSERT_TRUE(desk.press(windowId("Velta-登录"), "Escape"));
    ASSERT_TRUE(velta.waitForFinished(velta_test::waitLimitMs(20000))) << windowNames().toStdString();
    EXPECT_EQ(velta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velta.exitCode(), 0) << velta.readAll().toStdString();
    EXPECT_TRUE(logText().contains("login stage ended: closed without a login"));
    EXPECT_EQ(helpersOfTheClient(), QStringList());
}

TEST(VeltaDisplayTest, WithoutADisplayTheProgramSaysSoAndExits)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Unset, and set to a display nobody serves.
    for (const char* display : {"", ":4093"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        if (*display == '\0')
            env.remove("DISPLAY");
        else
            env.insert("DISPLAY", display);
        QProcess velta;
        velta.setProcessEnvironment(env);
        velta.start(QStringLiteral(VELTA_EXECUTABLE), {"singleAuth", "alice", "pw"});
        ASSERT_TRUE(velta.waitForFinished(20000));
        SCOPED_TRACE(display);
        EXPECT_EQ(velta.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(velta.exitCode(), 1);
        const QString errors = QString::fromUtf8(velta.readAllStandardError());
        EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
        EXPECT_TRUE(errors.startsWith("velta: no display")) << errors.toStdString();
        EXPECT_TRUE(errors.contains("xvfb-run -a")) << errors.toStdString();
        EXPECT_FALSE(QDir(home.filePath("data")).exists()) << "nothing was made";
    }
}
