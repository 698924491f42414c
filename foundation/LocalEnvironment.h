#pragma once

#include "foundation/ClientConfig.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/GlobalConfig.h"
#include "foundation/LocalPaths.h"
#include "foundation/ModuleConfig.h"
#include "foundation/SupportConfig.h"
#include "foundation/UserConfig.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>

class ISecretStore;

// What a local environment is built from. The defaults are the product's;
// tests give a temporary root, their own config.ini and an in-memory secret
// store.
struct CLocalEnvironmentOptions
{
    QString rootDir;       // empty: the per-user application-local data folder
    QString configIniPath; // empty: the built-in ":/config.ini"
    std::shared_ptr<ISecretStore> secretStore; // null: the platform's store (the Secret Service)
    QString autoStartDir;  // empty: the user's autostart folder
};

// Everything the client knows about its installation and machine: the
// built-in configuration and feature flags, the data directories, the
// settings of the logged-in account, the machine-wide settings, the device
// identity and the server-configured module table. One instance lives in the
// data centre.
//
// The login service's worker switches accounts and writes some values while
// windows read them, so the records share one settings lock: the accessors
// below hand out copies, and the settings records lock themselves.
class CLocalEnvironment
{
public:
    // Reads the built-in configuration, lays out the machine-wide folders,
    // loads the global settings (the built-in server being their default),
    // applies the cached module table and migrates the global settings.
    explicit CLocalEnvironment(const CLocalEnvironmentOptions& options = CLocalEnvironmentOptions());
    CLocalEnvironment(const CLocalEnvironment&) = delete;
    CLocalEnvironment& operator=(const CLocalEnvironment&) = delete;

    CClientConfig clientConfig() const;
    CSupportConfig supportConfig() const;
    CLocalPaths paths() const;
    const CDeviceInfo& deviceInfo() const { return m_device; }

    CUserConfig& userConfig() { return m_user; }
    const CUserConfig& userConfig() const { return m_user; }
    CGlobalConfig& globalConfig() { return m_global; }
    const CGlobalConfig& globalConfig() const { return m_global; }
    CModuleConfig& moduleConfig() { return m_modules; }
    const CModuleConfig& moduleConfig() const { return m_modules; }

    // After a successful login: the account's folders and its settings file.
    // False when the account folders could not be made (logged).
    bool openAccount(const std::wstring& account);

    // At logout: the built-in module table with the cached server configuration on top.
    void reloadModuleConfig();

    // After each login: whether the login reply offered remote assistance.
    void setRemoteControl(bool available);
    // The deployment's choice of the cloud disk's network location, over the
    // built-in configuration's.
    void setWindowsShare(bool on);
    // After each login: "{loginId}" of the change-password template replaced
    // by the login id (percent-encoded), always from the built-in template.
    void setEditPasswordLoginId(const std::wstring& loginId);

private:
    std::shared_ptr<std::recursive_mutex> m_lock;
    CClientConfig m_client;
    CLocalPaths m_paths;
    CUserConfig m_user;
    CGlobalConfig m_global;
    CDeviceInfo m_device;
    CModuleConfig m_modules;
    CSupportConfig m_support;
    std::wstring m_editPasswordTemplate;
};

// True when both texts are equal character for character.
bool isSameWString(const std::wstring& a, const std::wstring& b);
