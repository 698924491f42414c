// The session bus address at start: an unset one never lets the D-Bus
// library launch a bus of its own.
#include "platform/SessionBus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

class SessionBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (listener >= 0)
            ::close(listener);
    }

    QByteArray addressAfterStart(const QByteArray& address)
    {
        if (address.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        preventSessionBusLaunch();
        return qgetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    QTemporaryDir runtime;
    QByteArray savedAddress;
    QByteArray savedRuntime;
    int listener = -1;
};

} // namespace

TEST_F(SessionBusTest, AnUnsetAddressBecomesTheSessionsBusOrNone)
{
    // No bus of the session: an address where nothing can listen.
    const QByteArray none = addressAfterStart(QByteArray());
    EXPECT_EQ(none, "unix:path=/dev/null/no-session-bus");
    EXPECT_FALSE(sessionBusConfigured());
    EXPECT_EQ(addressAfterStart(""), none) << "empty is unset";

    // The session's own bus socket, where the library would look next.
    listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = runtime.filePath("bus").toUtf8();
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(addressAfterStart(QByteArray()), "unix:path=" + path);
    EXPECT_TRUE(sessionBusConfigured());

    // A set address is the session's choice.
    EXPECT_EQ(addressAfterStart("unix:abstract=/tmp/dbus-x"), "unix:abstract=/tmp/dbus-x");
    EXPECT_TRUE(sessionBusConfigured());
}
