#pragma once

#include "platform/DesktopToken.h"

#include <QString>

// [oidc]: the OpenID Connect login of the "Tervan" project.
struct CDeploymentOpenId
{
    QString providerHost;    // providerHost: the identity provider, "host" or "host:port"
    QString redirectHost;    // redirectHost: host of the registered redirect address
    QString clientSecret;    // clientSecret
    int remoteDebugPort = 0; // remoteDebugPort: 0 (off) unless set
    bool tokenInQuery = false; // tokenInQuery: token parameters in the address (old providers)
};

// [update]: the signer pins of the organisation's installers, and [support]
// windowsShare. Each set value replaces the built-in configuration's.
struct CDeploymentOverrides
{
    QString signerSerial; // update/signerSerial
    QString signerSha256; // update/signerSha256
    QString caFile;       // update/caFile
    int windowsShare = -1; // support/windowsShare: -1 unset, else 0 or 1
};

// Settings of a deployment that must not be compiled in: the single-sign-on
// password and the OpenID Connect client secret of the "Tervan" project, the PKCS#11 module of the USB key and
// the desktop token service. They live in an INI file that only its owner
// may read or write ("deployment.ini" in the data root); a file that others
// can read or write is refused as a whole. Missing values are empty.
class CDeploymentSettings
{
public:
    // The file's name in the data root.
    static constexpr const char* kFileName = "deployment.ini";

    // Reads the file; false (values empty) when it is missing, unreadable or
    // not private. The reason goes to the log, never the values.
    bool load(const QString& path);

    // [sso] password
    QString ssoPassword() const { return m_ssoPassword; }
    // [token] module: the PKCS#11 module file of the USB key.
    QString tokenModule() const { return m_tokenModule; }
    // [desktopToken] service, path, interface
    CDesktopTokenService desktopTokenService() const { return m_desktopToken; }
    // [oidc] providerHost, redirectHost, clientSecret, remoteDebugPort, tokenInQuery
    CDeploymentOpenId openId() const { return m_openId; }
    // [update] signerSerial, signerSha256, caFile; [support] windowsShare
    CDeploymentOverrides overrides() const { return m_overrides; }

private:
    QString m_ssoPassword;
    QString m_tokenModule;
    CDesktopTokenService m_desktopToken;
    CDeploymentOpenId m_openId;
    CDeploymentOverrides m_overrides;
};
