#pragma once

#include "services/ServiceBase.h"

#include <QString>

#include <string>

// The update check: the newest version the server announces, its release
// notes and the downloaded installer, and the check of its signer.
class CUpdateVersion : public CServiceBase
{
public:
    CUpdateVersion() = default;
    explicit CUpdateVersion(CBusinessObserverManager* bus);
    ~CUpdateVersion() override;

    // The results of the last update check; true when it found a newer version.
    bool newestInfo(std::wstring& version, std::wstring& notes, std::wstring& installerPath) const;
    // Empty when the installer's signer is accepted, else the reason.
    QString verifyPackageSigner(const QString& installerPath) const;
};
