// Opening a network location on a private session bus: a bus daemon of the
// test's own and a stand-in file manager on it. The share's address, which
// holds the access token, reaches the file manager in a bus message; no
// program is started with it.
#include "platform/XdgNetworkLocation.h"
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

class StandInFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

public slots:
    void ShowFolders(const QStringList& uris, const QString&) { note(QStringLiteral("ShowFolders"), uris); }
    void ShowItems(const QStringList& uris, const QString&) { note(QStringLiteral("ShowItems"), uris); }

private:
    void note(const QString& method, const QStringList& uris)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << method + QLatin1Char('|') + uris.join(QLatin1Char('|'));
    }
    mutable QMutex m_mutex;
    QStringList m_calls;
};

} // namespace

TEST(NetworkLocationBusTest, TheAddressGoesToTheFileManagerOverTheSessionBus)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    PrivateSessionBus bus;
    const QByteArray address = bus.start();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    StandInFileManager fileManager;
    QThread serviceThread;
    {
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("fm"));
        ASSERT_TRUE(service.isConnected());
        fileManager.moveToThread(&serviceThread);
        serviceThread.start();
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    QStringList started;
    CXdgNetworkLocation::Options options;
    options.baseDir = home.filePath(QStringLiteral("locations"));
    options.bookmarksFile = home.filePath(QStringLiteral("bookmarks"));
    options.launch = [&started](const QString& program, const QStringList& arguments) {
        started << program + QLatin1Char('|') + arguments.join(QLatin1Char('|'));
        return true;
    };
    CXdgNetworkLocation location(options);
    const QString target = QStringLiteral("smb://127.0.0.1/$TOKEN7365637265742d746f6b656e");
    ASSERT_TRUE(location.create(QStringLiteral("李雷的微盘"), target, QString()));
    EXPECT_TRUE(location.open(QStringLiteral("李雷的微盘")));
    EXPECT_TRUE(location.openInside(QStringLiteral("李雷的微盘"), QStringLiteral("/文档/a.txt"), false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileManager.calls().size() >= 2; }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(fileManager.calls(),
        QStringList({QStringLiteral("ShowFolders|") + target,
            QStringLiteral("ShowItems|") + target + QStringLiteral("/%E6%96%87%E6%A1%A3/a.txt")}));
    EXPECT_TRUE(started.isEmpty()) << started.join(' ').toStdString();

    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    QDBusConnection::disconnectFromBus(QStringLiteral("qt_default_session_bus"));
    serviceThread.quit();
    serviceThread.wait();
    EXPECT_EQ(bus.end(), QString());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

#include "NetworkLocationBusTest.moc"
#include "tests/support/WaitLimit.h"
