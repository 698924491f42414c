#include "foundation/LocalEnvironment.h"

#include "foundation/PlatformServices.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <QDir>
#include <QStandardPaths>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

QString iniPathOf(const CLocalEnvironmentOptions& options)
{
    return options.configIniPath.isEmpty() ? QString::fromLatin1(kBuiltInConfigPath) : options.configIniPath;
}

// Remembered passwords are filed under this name in the Secret Service.
const char* const kSecretService = "velta-remembered-accounts";

// Where received files go unless the account says otherwise: the desktop's
// download folder (~/Downloads, or what the user's folder settings name),
// with a separator at the end; the account's own files folder when the
// desktop names none.
std::wstring defaultFileSavePath(const std::wstring& accountFilesDir)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        return accountFilesDir;
    return (QDir::cleanPath(folder) + QLatin1Char('/')).toStdWString();
}

} // namespace

CLocalEnvironment::CLocalEnvironment(const CLocalEnvironmentOptions& options)
    : m_lock(std::make_shared<std::recursive_mutex>())
    , m_client(iniPathOf(options))
    , m_paths(options.rootDir)
    , m_user(m_lock)
    , m_global(m_lock)
    , m_support(iniPathOf(options))
    , m_editPasswordTemplate(m_client.editPasswordUrl)
{
    // The desktop's own services come from the platform layer when it has
    // been installed; without them the features say they are not available.
    const PlatformServices platform = platformServices();
    std::shared_ptr<ISecretStore> secrets = options.secretStore;
    if (!secrets && platform.makeSecretStore)
        secrets = platform.makeSecretStore(QString::fromLatin1(kSecretService));
    m_global.setSecretStore(secrets);
    if (platform.makeAutoStart)
        m_global.setAutoStartEntry(
            platform.makeAutoStart(QString::fromStdWString(m_client.appName), options.autoStartDir));

    m_global.setDefaults(m_client.host, m_client.port);
    m_global.load(m_paths.rootDir + L"config.txt");
    m_modules.loadCache(m_paths.serverConfigCachePath);
    m_global.migrate(m_global.backVersion());
}

CClientConfig CLocalEnvironment::clientConfig() const
{
    Guard guard(*m_lock);
    return m_client;
}

CSupportConfig CLocalEnvironment::supportConfig() const
{
    Guard guard(*m_lock);
    return m_support;
}

CLocalPaths CLocalEnvironment::paths() const
{
    Guard guard(*m_lock);
    return m_paths;
}

bool CLocalEnvironment::openAccount(const std::wstring& account)
{
    if (account.empty()) {
        writeErrorLogQ(QStringLiteral("local environment"), QStringLiteral("no account id; the open account stays"));
        return false;
    }
    Guard guard(*m_lock);
    const bool made = m_paths.setAccount(account);
    m_user.load(m_paths.accountDir + L"config.txt", defaultFileSavePath(m_paths.filesDir));
    return made;
}

void CLocalEnvironment::reloadModuleConfig()
{
    m_modules.restoreDefaults();
    m_modules.loadCache(m_paths.serverConfigCachePath); // fixed at construction
}

void CLocalEnvironment::setRemoteControl(bool available)
{
    Guard guard(*m_lock);
    m_support.remoteControl = available;
}

void CLocalEnvironment::setWindowsShare(bool on)
{
    Guard guard(*m_lock);
    m_support.windowsShare = on;
}

void CLocalEnvironment::setEditPasswordLoginId(const std::wstring& loginId)
{
    Guard guard(*m_lock);
    m_client.editPasswordUrl = replaceAllW(m_editPasswordTemplate, L"{loginId}", percentEncode(loginId));
}

bool isSameWString(const std::wstring& a, const std::wstring& b)
{
    return a == b;
}
