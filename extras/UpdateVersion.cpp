#include "extras/UpdateVersion.h"

CUpdateVersion::CUpdateVersion(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CUpdateVersion::~CUpdateVersion()
{
    leaveBus();
}

bool CUpdateVersion::newestInfo(std::wstring& version, std::wstring& notes, std::wstring& installerPath) const
{
    // No check has run in this build, so nothing newer is known.
    (void)version;
    (void)notes;
    (void)installerPath;
    return false;
}

QString CUpdateVersion::verifyPackageSigner(const QString& installerPath) const
{
    (void)installerPath;
    // Without the signer check no installer is accepted.
    logUnavailable("CUpdateVersion::verifyPackageSigner");
    return QStringLiteral("文件缺失或被篡改");
}
