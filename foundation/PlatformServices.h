#pragma once

#include <QString>

#include <functional>
#include <memory>

class IAutoStart;
class ISecretStore;

// What the desktop supplies to the lower layers, made by the platform layer
// (platform/, installPlatformServices) and installed once at start-up before
// other threads run. Each factory may be empty: the feature is then not
// available (no remembered password, no start with the session).
struct PlatformServices
{
    // A store of secrets filed under the service name.
    std::function<std::shared_ptr<ISecretStore>(const QString& service)> makeSecretStore;
    // The start-with-the-session entry of the running program; autoStartDir
    // empty means the user's own autostart folder.
    std::function<std::shared_ptr<IAutoStart>(const QString& displayName, const QString& autoStartDir)>
        makeAutoStart;
};

void setPlatformServices(PlatformServices services);
PlatformServices platformServices();
