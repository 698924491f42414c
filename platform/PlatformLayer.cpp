/*
 * Fills in the factories for the secret store and the autostart entry and registers the desktop
 * shell, once per process.
 */
#include "platform/PlatformLayer.h"

#include "foundation/DesktopShell.h"
#include "foundation/PlatformServices.h"
#include "platform/KeychainSecretStore.h"
#include "platform/XdgAutoStart.h"
#include "platform/XdgDesktopShell.h"

#include <atomic>

void installPlatformServices()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    PlatformServices services;
    services.makeSecretStore = [](const QString& service) -> std::shared_ptr<ISecretStore> {
        return std::make_shared<CKeychainSecretStore>(service);
    };
    services.makeAutoStart = [](const QString& displayName, const QString& dir) -> std::shared_ptr<IAutoStart> {
        return std::make_shared<CXdgAutoStart>(CXdgAutoStart::forThisProgram(displayName, dir));
    };
    setPlatformServices(std::move(services));
    // Static because only its address is handed over: the shell has to outlive this call. The
    // factories, by contrast, make a new object each time.
    static CXdgDesktopShell shell;
    setDesktopShell(&shell);
}
