// The client's core logs in to the local server (tools/localserver) the way
// a user's client does: host, port and CA file come from the settings file.

#include "model/User.h"
#include "network/UiNotify.h"
#include "network/http/HttpSettings.h"
#include "tests/network/controller/support/ControllerFixture.h"
#include "tests/support/WaitLimit.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// Runs the Python server as a child process, points a fresh settings file at it, and drives real
// logins through the core, whose results come back as UI events. SetUp has a fixed order, since
// the port is known only once the server has printed its READY line, and the file has to be
// written before initCore. loginOutcome then turns the stream of events into one result for the
// test to check.
class LocalServerLoginTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(serverDir.isValid());
        server.setProgram(QStringLiteral("/usr/bin/python3"));
        // Port 0 leaves the choice of both ports to the server, so runs side by side do not
        // collide.
        server.setArguments({QStringLiteral(VELTA_SOURCE_DIR "/tools/localserver/localserver.py"),
            QStringLiteral("run"), QStringLiteral("--data"), serverDir.path(), QStringLiteral("--port"),
            QStringLiteral("0"), QStringLiteral("--socket-port"), QStringLiteral("0")});
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start();
        ASSERT_TRUE(server.waitForStarted(velta_test::waitLimitMs(10000)));
        const QRegularExpression ready(QStringLiteral("^READY https=(\\d+) socket=(\\d+)"));
        QString output;
        // Output may arrive in pieces, so it is gathered and searched again after each read. The
        // pattern needs the socket part too, so a read cut off at "READY https=84" does not pass
        // for port 84. The limit holds for each wait, not for the loop as a whole.
        while (httpsPort == 0 && server.waitForReadyRead(velta_test::waitLimitMs(60000))) {
            output += QString::fromUtf8(server.readAll());
            for (const QString& line : output.split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch match = ready.match(line);
                if (match.hasMatch())
                    httpsPort = match.captured(1).toInt();
            }
        }
        ASSERT_GT(httpsPort, 0) << output.toStdString();

        // The settings file a user would edit, before the core reads it.
        QFile settings(root.filePath(QStringLiteral("config.txt")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject{{"host", "127.0.0.1"}, {"port", httpsPort},
                                         {"caFile", serverDir.filePath(QStringLiteral("tls/ca.pem"))}})
                           .toJson());
        // Closing flushes the buffered JSON, so the core finds a complete file.
        settings.close();
        CHttpSettings::reset();
        initCore(false);
    }

    void TearDown() override
    {
        ControllerFixture::TearDown();
        CHttpSettings::reset();
        server.terminate();
        server.waitForFinished(velta_test::waitLimitMs(10000));
    }

    const UiEvent* loginOutcome(size_t from)
    {
        // The outcome of the wait is not looked at: after a timeout the search below finds nothing
        // and answers null.
        ui->waitFor([](const UiEvent& e) {
            return e.module == UiNotifyModule::Login && e.result != UiNotifyResult::Started;
        }, 30000, from);
        for (size_t i = from; i < ui->events.size(); ++i) {
            const UiEvent& e = ui->events[i];
            if (e.module == UiNotifyModule::Login && e.result != UiNotifyResult::Started)
                return &e;
        }
        return nullptr;
    }

    // Declared before server and so destroyed after it: the process has ended before its data
    // folder is removed.
    QTemporaryDir serverDir;
    QProcess server;
    int httpsPort = 0;
};

} // namespace

TEST_F(LocalServerLoginTest, ADemoAccountLogsInAndAWrongPasswordIsRefused)
{
    sower.login(L"demo1", L"wrong", false);
    const UiEvent* refused = loginOutcome(0);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->result, UiNotifyResult::Failed);
    EXPECT_NE(QString::fromStdWString(refused->text + refused->text2).indexOf(QStringLiteral("用户名或密码错误")), -1)
        << QString::fromStdWString(refused->text + L" / " + refused->text2).toStdString();

    // The refusal stays in the list, so the second search starts behind it.
    const size_t before = ui->events.size();
    sower.login(L"demo1", L"demo1pass", false);
    const UiEvent* accepted = loginOutcome(before);
    ASSERT_NE(accepted, nullptr);
    ASSERT_EQ(accepted->result, UiNotifyResult::Succeeded) << QString::fromStdWString(accepted->text2).toStdString();
    const auto* user = dynamic_cast<const CUser*>(accepted->payload.get());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->id, L"u014");
    EXPECT_EQ(QString::fromStdWString(user->name), QStringLiteral("朱明"));
    // Shows that the core took its CA path from the file written in SetUp.
    EXPECT_EQ(CHttpSettings::caFile(), serverDir.filePath(QStringLiteral("tls/ca.pem")));
    sower.logout();
}
