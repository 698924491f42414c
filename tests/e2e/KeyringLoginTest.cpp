// The first login with automatic login on a desktop whose keyring asks for
// its own password before it stores anything: the real client on its own
// session bus, with a stand-in Secret Service (secretservice.py) that keeps
// its prompt open until the test answers it, as a person who takes their
// time would.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");

// The stand-in keyring process and what it said so far.
class StandInKeyring
{
public:
    ~StandInKeyring()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // it ends with its input
        if (!m_process.waitForFinished(velta_test::waitLimitMs(10000))) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool start(const QByteArray& busAddress)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(busAddress));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELTA_SOURCE_DIR "/tests/e2e/secretservice.py")});
        return m_process.waitForStarted(velta_test::waitLimitMs(10000)) && waitFor(QStringLiteral("ready"), 30000);
    }

    // Waits until one of its lines is the text.
    bool waitFor(const QString& line, int limitMs = 90000)
    {
        return QTest::qWaitFor([&] { return said().contains(line); }, velta_test::waitLimitMs(limitMs));
    }

    void tell(const QByteArray& line) { m_process.write(line + '\n'); }

    // Its items as "item <attributes> <secret>" lines; "no answer" when it
    // did not list them.
    QStringList items()
    {
        const int before = said().size();
        tell("dump");
        QStringList lines;
        if (!QTest::qWaitFor(
                [&] {
                    lines = said().mid(before);
                    return lines.contains(QStringLiteral("end"));
                },
                velta_test::waitLimitMs(20000)))
            return {QStringLiteral("no answer")};
        return lines.filter(QRegularExpression(QStringLiteral("^item ")));
    }

    QStringList said()
    {
        m_said += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QString m_said;
};

// The remembered accounts' entries in the client's config.txt.
QJsonArray rememberedUsers(const E2eClient& client)
{
    QFile file(client.dataRoot() + QStringLiteral("/config.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("users")).toArray();
}

bool remembersAutomaticLogin(const E2eClient& client, const QString& name)
{
    for (const QJsonValue& user : rememberedUsers(client)) {
        if (user.toObject().value(QStringLiteral("n")).toString() == name)
            return user.toObject().value(QStringLiteral("auto")).toBool();
    }
    return false;
}

// The local server, a session bus of the test's own and the stand-in keyring
// on it.
class KeyringLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--control-stdin")})) << "the local server did not start";
        address = bus.start();
        if (address.isEmpty())
            VELTA_SKIP_OR_FAIL_IN_CI("no session bus daemon could be started");
        if (!keyring.start(address))
            VELTA_SKIP_OR_FAIL_IN_CI("the stand-in Secret Service (python3-dbus) did not start");
    }

    // Starts demo1's client on that bus; the person types the account and
    // the password and ticks automatic login.
    void fillLoginWindow(E2eClient& demo1)
    {
        demo1.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        ASSERT_TRUE(demo1.startWith({}));
        ASSERT_EQ(demo1.run(QStringLiteral("settext CLoginWin 帐户 demo1")), QString());
        ASSERT_EQ(demo1.run(QStringLiteral("settext CLoginWin 密码 demo1pass")), QString());
        ASSERT_EQ(demo1.run(QStringLiteral("click CLoginWin autoLoginBox")), QString());
    }

    E2eServer server;
    PrivateSessionBus bus;
    QByteArray address;
    StandInKeyring keyring;
};

TEST_F(KeyringLogin, APromptingKeyringHoldsNeitherTheLoginNorTheConnection)
{
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    fillLoginWindow(demo1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(demo1.run(QStringLiteral("waitwin CLoginWin ")
                  + e2eOutputPath(QStringLiteral("keyring"), QStringLiteral("login.png"))),
        QString());
    ASSERT_EQ(demo1.run(QStringLiteral("click CLoginWin loginButton")), QString());

    // The keyring asks for its password, and the person takes their time:
    // meanwhile the login ends in the main window and the connection does
    // its work (a message pushed now is stored and acknowledged).
    ASSERT_TRUE(keyring.waitFor(QStringLiteral("prompt store")))
        << keyring.said().join('\n').toStdString() << demo1.output().toStdString();
    ASSERT_EQ(demo1.waitForMainWindow().toStdString(), "");
    const QString text = QStringLiteral("钥匙环还在问密码时到的消息");
    const QJsonObject sent = server.control({{"cmd", "send"}, {"user", kDemo1},
        {"parts", QJsonArray{QJsonObject{{"message", QJsonObject{{"from", kDemo2}, {"text", text}}}}}}});
    ASSERT_TRUE(sent.value("ok").toBool()) << sent.value("error").toString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return demo1.findRow(text); }, velta_test::waitLimitMs(60000)))
        << demo1.dumpRows().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return server.control({{"cmd", "unacked"}, {"user", kDemo1}}).value("unacked").toInt() == 0;
        },
        velta_test::waitLimitMs(30000)));
    EXPECT_FALSE(keyring.said().contains(QStringLiteral("completed store"))) << "the prompt was still open";

    // One login, one connection: nothing was dropped and logged in again.
    const QJsonObject logins = server.control({{"cmd", "logins"}, {"user", kDemo1}});
    EXPECT_EQ(logins.value("logins").toInt(), 1);
    EXPECT_EQ(server.control({{"cmd", "unacked"}, {"user", kDemo1}}).value("connections").toInt(), 1);

    // The person answers the keyring: the password is kept there (and only
    // there) and the account logs in by itself at the next start.
    keyring.tell("release");
    ASSERT_TRUE(keyring.waitFor(QStringLiteral("completed store")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return remembersAutomaticLogin(demo1, QStringLiteral("demo1")); }, velta_test::waitLimitMs(30000)))
        << QJsonDocument(rememberedUsers(demo1)).toJson().toStdString();
    const QStringList items = keyring.items();
    ASSERT_EQ(items.size(), 1) << items.join('\n').toStdString();
    EXPECT_TRUE(items.front().contains(QStringLiteral("\"user\": \"demo1\""))) << items.front().toStdString();
    EXPECT_TRUE(items.front().endsWith(QStringLiteral(" demo1pass"))) << items.front().toStdString();
    QFile config(demo1.dataRoot() + QStringLiteral("/config.txt"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_FALSE(config.readAll().contains("demo1pass"));
    config.close();
    ASSERT_TRUE(demo1.stop());

    ASSERT_TRUE(demo1.startWith({}));
    ASSERT_EQ(demo1.waitForMainWindow().toStdString(), "") << "the automatic login did not start";
    EXPECT_EQ(server.control({{"cmd", "logins"}, {"user", kDemo1}}).value("logins").toInt(), 2);
    EXPECT_TRUE(demo1.stop());
}

// The person quits while the keyring still asks for its password: the client
// ends at once, not after the keyring's own 30 s limit, and nothing of the
// password is left in the settings.
TEST_F(KeyringLogin, AQuitWhileTheKeyringPromptsEndsAtOnce)
{
    E2eClient demo1(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    fillLoginWindow(demo1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(demo1.run(QStringLiteral("click CLoginWin loginButton")), QString());
    ASSERT_TRUE(keyring.waitFor(QStringLiteral("prompt store")))
        << keyring.said().join('\n').toStdString() << demo1.output().toStdString();
    ASSERT_EQ(demo1.waitForMainWindow().toStdString(), "");

    ASSERT_EQ(demo1.run(QStringLiteral("quit"), 10000), QString());
    // Well under the keyring's limit (30 s), which a quit used to wait out.
    EXPECT_TRUE(demo1.waitForEnd(20000)) << "the client still ran 20 s after its quit";
    EXPECT_TRUE(demo1.stop());
    EXPECT_FALSE(keyring.said().contains(QStringLiteral("completed store")));
    QFile config(demo1.dataRoot() + QStringLiteral("/config.txt"));
    if (config.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(config.readAll().contains("demo1pass"));
    }
}

} // namespace
