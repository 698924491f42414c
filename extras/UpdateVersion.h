#pragma once

#include "extras/PackageVerifier.h"
#include "extras/UpdateRules.h"
#include "extras/UpdateSettings.h"
#include "network/CThread.h"
#include "network/http/ZUHttpTransfer.h"
#include "services/ServiceBase.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// The update check. After every login it asks the server for the newest
// client version of this device type; when the answer (a reply or a push)
// names a newer version, its worker fetches the release notes, downloads the
// installer into the account's update folder and checks its signer, then
// posts Update (the package is present and passed) or a Tip "更新错误" (the
// package failed and was deleted; that version is never offered). Windows
// read the result through newestInfo and packageState and check a package
// again with verifyPackageSigner.
class CUpdateVersion : public CServiceBase, public CThread
{
public:
    CUpdateVersion();
    explicit CUpdateVersion(CBusinessObserverManager* bus);
    ~CUpdateVersion() override;

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& request) override;

    // Where the newer version of the last check stands.
    enum class Package { None, Fetching, Ready, Refused };
    // The results of the last update check; true when it found a newer
    // version whose package is present and passed the signer check (Ready):
    // a package that is still coming, or was refused, is not offered.
    bool newestInfo(std::wstring& version, std::wstring& notes, std::wstring& installerPath) const;
    // The package's state; for a refused one the reason goes to refusal.
    Package packageState(QString* refusal = nullptr) const;
    // Empty when the installer's signer is accepted, else "文件缺失或被篡改".
    QString verifyPackageSigner(const QString& installerPath) const;

    // Cancels a running download and stops the worker for good.
    void shutdown() override;

    // The deployment's settings (default: the built-in configuration); also
    // makes the signer check from them.
    void setSettings(const CUpdateSettings& settings);
    CUpdateSettings settings() const;
    // Replaces the signer check (tests).
    void setVerifier(std::shared_ptr<const IPackageVerifier> verifier);
    // How a mirror is drawn from a range (tests); null: at random.
    void setMirrorDraw(MirrorDraw draw);
    // The running version compared against (default: this client's).
    void setRunningVersion(const QString& version);

protected:
    void run() override;

private:
    void onLoginReply(const QJsonObject& reply);
    void onNewest(const QJsonObject& object);
    void sendNewestRequest();
    // The package of that version reached this state (ignored when another
    // version has been named meanwhile).
    void setPackage(const QString& version, Package state, const QString& refusal = QString());
    // The release notes, or empty when they cannot be had.
    QString fetchNotes(const QString& version, const QString& deviceType);
    // The installer's address: a mirror drawn from the answer's range, the
    // answer's address, or the resource server's client/download.do.
    QString packageUrl(const QString& version, const QString& address, const QString& deviceType) const;
    void downloadPackage(const QString& version, const QString& address, const QString& installerPath,
        const QString& deviceType);
    std::shared_ptr<const IPackageVerifier> verifier() const;
    static QString installerPathFor(const QString& version);

    mutable std::mutex m_lock;
    bool m_found = false;
    Package m_package = Package::None;
    QString m_refusal;
    QString m_newestVersion;
    QString m_downloadAddress;
    QString m_releaseNotes;
    CUpdateSettings m_settings;
    std::shared_ptr<const IPackageVerifier> m_verifier;
    MirrorDraw m_draw;
    QString m_runningVersion;

    std::atomic<bool> m_cancel{false};
    CZUHttpTransfer m_transfer;
};
