/*
 * Loads one INI file into the object's fields in a single pass of checks followed by reads. The
 * object is emptied first, then the path's existence, kind, owner and mode are tested before
 * QSettings opens it. Each failed test returns early, so the getters give either defaults or what
 * the last successful load read.
 */
#include "network/controller/DeploymentSettings.h"

#include "foundation/Log.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

bool CDeploymentSettings::load(const QString& path)
{
    *this = CDeploymentSettings();
    const QFileInfo info(path);
    // A missing file is an ordinary case and leaves no log line, unlike the refusals below.
    if (!info.exists())
        return false;
    // Owner-only: the file holds a password every single-sign-on login uses.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Mode 0600 passes; 0640 sets ReadGroup and is refused. The link test is separate because the
    // owner and permissions reported for a link are its target's.
    if (info.isSymLink() || !info.isFile() || info.ownerId() != ::getuid() || (info.permissions() & others)) {
        writeErrorLogQ(QStringLiteral("deployment"), QStringLiteral("部署配置文件只能由本人读写，已忽略: ") + path);
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    // UTF-8 like every file of ours: a path in it may hold Chinese.
    settings.setIniCodec("UTF-8");
    if (settings.status() != QSettings::NoError) {
        writeErrorLogQ(QStringLiteral("deployment"), QStringLiteral("无法读取部署配置文件: ") + path);
        return false;
    }
    m_ssoPassword = settings.value(QStringLiteral("sso/password")).toString();
    m_tokenModule = settings.value(QStringLiteral("token/module")).toString();
    m_desktopToken.service = settings.value(QStringLiteral("desktopToken/service")).toString();
    m_desktopToken.path = settings.value(QStringLiteral("desktopToken/path")).toString();
    m_desktopToken.interface = settings.value(QStringLiteral("desktopToken/interface")).toString();
    // Host names lose surrounding blanks; passwords and secrets are kept as read, since a blank
    // may belong to them.
    m_openId.providerHost = settings.value(QStringLiteral("oidc/providerHost")).toString().trimmed();
    m_openId.redirectHost = settings.value(QStringLiteral("oidc/redirectHost")).toString().trimmed();
    m_openId.clientSecret = settings.value(QStringLiteral("oidc/clientSecret")).toString();
    // Text that is no number also gives 0, the same as off.
    m_openId.remoteDebugPort = settings.value(QStringLiteral("oidc/remoteDebugPort"), 0).toInt();
    m_openId.tokenInQuery = settings.value(QStringLiteral("oidc/tokenInQuery"), false).toBool();
    m_overrides.signerSerial = settings.value(QStringLiteral("update/signerSerial")).toString().trimmed();
    m_overrides.signerSha256 = settings.value(QStringLiteral("update/signerSha256")).toString().trimmed();
    m_overrides.caFile = settings.value(QStringLiteral("update/caFile")).toString().trimmed();
    // Without the key the field stays -1; "false" gives 0, which counts as set.
    if (settings.contains(QStringLiteral("support/windowsShare")))
        m_overrides.windowsShare = settings.value(QStringLiteral("support/windowsShare")).toBool() ? 1 : 0;
    return true;
}
