/*
 * Settles the session bus address in the process environment before the first connection, and
 * tells a real address from the placeholder by exact comparison.
 */
#include "platform/SessionBus.h"

#include <QByteArray>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// /dev/null is no folder: nothing can be made below it.
const char kNoBusAddress[] = "unix:path=/dev/null/no-session-bus";
const char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";

} // namespace

void preventSessionBusLaunch()
{
    if (!qEnvironmentVariableIsEmpty(kAddressVariable))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QByteArray socket = runtime + "/bus";
        struct stat info {};
        // Only a socket owned by this user is taken; a plain file, a missing path or another
        // user's socket leads to the placeholder address.
        if (::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid()) {
            qputenv(kAddressVariable, "unix:path=" + socket);
            return;
        }
    }
    qputenv(kAddressVariable, kNoBusAddress);
}

bool sessionBusConfigured()
{
    const QByteArray address = qgetenv(kAddressVariable);
    return !address.isEmpty() && address != kNoBusAddress;
}
