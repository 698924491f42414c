// The desktop single-sign-on token over a private session bus: a bus daemon
// of the test's own and a token service answering on it.

#include "platform/DesktopToken.h"
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kService = QStringLiteral("org.velta.TokenTest");
const QString kPath = QStringLiteral("/org/velta/Token");
const QString kInterface = QStringLiteral("org.velta.DesktopToken");

class TokenService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velta.DesktopToken")
public:
    int delayMs = 0;

public slots:
    QString getToken()
    {
        if (delayMs > 0)
            QThread::msleep(static_cast<unsigned long>(delayMs));
        return QStringLiteral("tok en \"1\"");
    }
};

class DesktopTokenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QByteArray address = bus.start();
        ASSERT_FALSE(address.isEmpty());
        // Before anything of this process touches the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("token-service")));
        ASSERT_TRUE(serviceBus->isConnected());
        // The service answers from a thread of its own, so a caller blocked
        // on the bus is answered.
        service.moveToThread(&serviceThread);
        serviceThread.start();
        ASSERT_TRUE(serviceBus->registerService(kService));
        ASSERT_TRUE(serviceBus->registerObject(kPath, &service, QDBusConnection::ExportAllSlots));
    }

    void TearDown() override
    {
        serviceBus->unregisterObject(kPath);
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("token-service"));
        serviceThread.quit();
        serviceThread.wait();
        EXPECT_EQ(bus.end(), QString());
    }

    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> serviceBus;
    QThread serviceThread;
    TokenService service;
};

TEST_F(DesktopTokenTest, AsksTheConfiguredServiceAndHonoursItsTimeOut)
{
    CDBusDesktopTokenSource source({kService, kPath, kInterface, 2000});
    EXPECT_EQ(source.fetchToken(), L"tok en \"1\"");

    // Names that are no D-Bus names are never asked.
    CDBusDesktopTokenSource unset({QString(), QString(), QString(), 2000});
    EXPECT_EQ(unset.fetchToken(), L"");
    CDBusDesktopTokenSource bad({"org.velta.TokenTest; rm -rf /", kPath, kInterface, 2000});
    EXPECT_EQ(bad.fetchToken(), L"");
    CDBusDesktopTokenSource badPath({kService, "relative/path", kInterface, 2000});
    EXPECT_EQ(badPath.fetchToken(), L"");

    // Nobody owns the name.
    CDBusDesktopTokenSource absent({"org.velta.Nobody", kPath, kInterface, 2000});
    EXPECT_EQ(absent.fetchToken(), L"");

    // A service slower than the time-out gives no token.
    service.delayMs = 1500;
    CDBusDesktopTokenSource impatient({kService, kPath, kInterface, 200});
    EXPECT_EQ(impatient.fetchToken(), L"");
}

} // namespace

#include "DesktopTokenTest.moc"
