// Controller operations on transfers, the cloud disk, applications, updates
// and remote assistance.
#include "network/controller/Sower.h"

#include "extras/BusCompanyApp.h"
#include "extras/BusRemoteControl.h"
#include "extras/UpdateVersion.h"
#include "files/BusCloudDisk.h"
#include "files/BusFile.h"
#include "foundation/DesktopShell.h"
#include "foundation/IdUtil.h"
#include "foundation/LocalEnvironment.h"
#include "model/FileInfo.h"
#include "model/store/DataCenter.h"
#include "network/controller/AttachmentTransfers.h"
#include "network/controller/BusFacade.h"
#include "network/controller/EntityLists.h"
#include "network/http/TransferManager.h"

#include <QUrl>

// ---- transfers ----------------------------------------------------------------------

std::wstring CSower::uploadFile(const std::wstring& transferId, const std::wstring& localPath, UploadKind kind,
    const std::wstring& target)
{
    // A caller that has to know the id beforehand passes its own; an empty one is replaced by a
    // new id. The id returned is the key for getTransferState and cancelTransfer.
    const std::wstring id = transferId.empty() ? newUuidW() : transferId;
    // The attachment service is tested apart from the facade. The id is returned even when either
    // is missing, so a non-empty result does not prove that an upload began.
    if (m_facade && m_facade->attach)
        m_facade->attach->upload(id, std::wstring(), target, static_cast<int>(kind), localPath);
    return id;
}

TransferStatus CSower::getTransferState(const std::wstring& transferId)
{
    // A missing service gives TransferNone, and the cast covers both that value and the one the
    // service returns.
    return static_cast<TransferStatus>(
        m_facade && m_facade->attach ? m_facade->attach->transferState(transferId) : TransferNone);
}

void CSower::cancelTransfer(const std::wstring& transferId)
{
    if (m_facade && m_facade->attach)
        m_facade->attach->cancelTransfer(transferId);
}

void CSower::downloadCloudFile(const CCloudFile& file)
{
    if (m_facade && m_facade->attach)
        m_facade->attach->downloadCloudFile(file);
}

// Without a facade the result is an empty string and out stays as the caller passed it, so out
// should be read only after a non-empty result.
std::wstring CSower::sendOfflineFile(const std::wstring& targetId, SessionType kind, const std::wstring& localPath,
    SendMode mode, CFileInfo* out)
{
    return m_facade ? m_facade->file->sendOfflineFile(targetId, kind, localPath, static_cast<int>(mode), out)
                    : std::wstring();
}

// The ids and paths of this group of methods come in as QString and are converted here, because
// the file service works with std::wstring.
void CSower::receiveFile(const QString& fileId, const QString& savePath)
{
    if (m_facade)
        m_facade->file->receiveFile(fileId.toStdWString(), savePath.toStdWString());
}

void CSower::cancelFileTransfer(const QString& fileId)
{
    if (m_facade)
        m_facade->file->cancelTransfer(fileId.toStdWString());
}

void CSower::switchToOffline(const QString& fileId)
{
    if (m_facade)
        m_facade->file->switchToOffline(fileId.toStdWString());
}

// Without a facade there can be no transfer under way, so the answer is false, as it is in
// hasFileTransfersWith.
bool CSower::hasFileTransfers()
{
    return m_facade && m_facade->file->hasTransfers();
}

bool CSower::hasFileTransfersWith(const QString& peerId, EntityList<CFileInfo>& out)
{
    std::list<CFileInfo*> read;
    // The short circuit leaves the list empty without a facade. takeEntities below runs whatever
    // the result, so that entries read are not left behind as raw pointers.
    const bool found = m_facade && m_facade->file->hasTransfersWith(peerId.toStdWString(), read);
    takeEntities(read, out);
    return found;
}

// ---- cloud disk ---------------------------------------------------------------------

std::wstring CSower::cloudDiskName()
{
    // Comes from the data centre, unlike the other cloud disk operations, which need the facade's
    // service.
    return m_data ? m_data->cloudDiskName() : std::wstring();
}

std::wstring CSower::cloudAccessToken()
{
    return m_facade ? m_facade->cloudDisk->accessToken(false) : std::wstring();
}

void CSower::listCloudAuthorization(const std::wstring& path, ShareRole role)
{
    if (m_facade)
        m_facade->cloudDisk->listAuthorization(path, static_cast<int>(role));
}

// Users and departments each come as one string holding the ids; it is passed on unchanged, so the
// caller must already use the form that the cloud disk service expects.
void CSower::addCloudAuthorization(const std::wstring& path, const std::wstring& userIds,
    const std::wstring& departmentIds, ShareRole role)
{
    if (m_facade)
        m_facade->cloudDisk->addAuthorization(path, userIds, departmentIds, static_cast<int>(role));
}

void CSower::deleteCloudAuthorization(const std::wstring& ids)
{
    if (m_facade)
        m_facade->cloudDisk->deleteAuthorization(ids);
}

// The page number is handed on without adjustment or range check. The method returns no hits; it
// only starts the search.
void CSower::searchCloudDisk(const std::wstring& path, const std::wstring& keyword, int page)
{
    if (m_facade)
        m_facade->cloudDisk->search(path, keyword, page);
}

// ---- applications and links -----------------------------------------------------------

void CSower::requestAppList(const std::wstring& category)
{
    if (m_facade)
        m_facade->companyApp->requestAppList(category);
}

// Launches nothing itself: it only has the unread count of the application cleared. The address to
// show is obtained separately through appUrl.
void CSower::openApp(const std::wstring& appId)
{
    if (m_facade)
        m_facade->companyApp->clearUnread(appId);
}

// The one place here where address templates are expanded; circleUrl and editPasswordUrl both go
// through it, so an empty result without a data centre reaches their callers too.
std::wstring CSower::appUrl(const std::wstring& url, const std::wstring& rootDepartmentId)
{
    return m_data ? m_data->expandAppUrl(url, rootDepartmentId) : std::wstring();
}

// An empty result stands for "no page" in three cases: no data centre, no address configured, or
// an expanded address that is not a web address.
std::wstring CSower::editPasswordUrl()
{
    if (!m_data)
        return std::wstring();
    const std::wstring setting = m_data->localEnvironment().clientConfig().editPasswordUrl;
    if (setting.empty())
        return std::wstring();
    // The page lives on the application server the login reply named; a
    // relative page without that address has no host and is no page.
    const std::wstring url = appUrl(setting, std::wstring());
    // The test is made on the expanded text and not on the setting, since a relative setting can
    // get its host only through the expansion.
    return isWebAddress(QUrl(QString::fromStdWString(url))) ? url : std::wstring();
}

// ---- updates and remote assistance ------------------------------------------------------

bool CSower::newestVersion(std::wstring& version, std::wstring& notes, std::wstring& installerPath)
{
    // Without a facade the three strings keep what the caller had in them, so they should be read
    // only when the result is true.
    return m_facade && m_facade->updateVersion->newestInfo(version, notes, installerPath);
}

// Translates the update service's state into the controller's own enum, so that callers need not
// know CUpdateVersion.
UpdatePackage CSower::updatePackage(std::wstring& refusal)
{
    // This early return leaves refusal as the caller passed it; further down it is overwritten
    // whatever the state, so a text from an earlier call does not linger.
    if (!m_facade)
        return UpdatePackage::None;
    QString why;
    const CUpdateVersion::Package state = m_facade->updateVersion->packageState(&why);
    refusal = why.toStdWString();
    // There is no default on purpose of the mapping: with every state listed, a compiler that
    // checks enum switches can point out a newly added one. None leaves the switch and shares the
    // final return with unlisted values.
    switch (state) {
    case CUpdateVersion::Package::Fetching:
        return UpdatePackage::Fetching;
    case CUpdateVersion::Package::Ready:
        return UpdatePackage::Ready;
    case CUpdateVersion::Package::Refused:
        return UpdatePackage::Refused;
    case CUpdateVersion::Package::None:
        break;
    }
    return UpdatePackage::None;
}

// The result is a text. Without a facade nothing can be checked, so a failure message is returned
// and the package does not pass as verified.
QString CSower::verifyUpdatePackage(const QString& installerPath)
{
    return m_facade ? m_facade->updateVersion->verifyPackageSigner(installerPath) : QStringLiteral("文件缺失或被篡改");
}

// The window handle is passed on as a plain integer together with the peer. Requesting and
// accepting need a window; refusing and cancelling take only the peer id.
void CSower::requestRemoteControl(const std::wstring& peerId, quintptr window)
{
    if (m_facade)
        m_facade->remoteControl->requestRemoteControl(peerId, window);
}

void CSower::acceptRemoteControl(const std::wstring& peerId, quintptr window)
{
    if (m_facade)
        m_facade->remoteControl->acceptRemoteControl(peerId, window);
}

void CSower::refuseRemoteControl(const std::wstring& peerId)
{
    if (m_facade)
        m_facade->remoteControl->refuseRemoteControl(peerId);
}

void CSower::cancelRemoteControl(const std::wstring& peerId)
{
    if (m_facade)
        m_facade->remoteControl->cancelRemoteControl(peerId);
}

// Asks about an active session with this very user, so a running session with someone else does
// not by itself make the answer true.
bool CSower::isRemoteControlPeer(const std::wstring& userId)
{
    return m_facade && m_facade->remoteControl->isActivePeer(userId);
}
