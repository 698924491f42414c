#include "network/controller/AttachmentTransfers.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "model/CloudFile.h"
#include "model/Message.h"
#include "model/store/DataCenter.h"
#include "network/http/TransferManager.h"

IAttachmentTransfers::~IAttachmentTransfers() = default;

std::wstring CDataCenterEndpoint::resourceUrl(const std::wstring& path, bool withTicket) const
{
    CDataCenter* data = dataCenter();
    return data ? data->resourceUrl(path, withTicket) : std::wstring();
}

std::wstring CDataCenterEndpoint::ticket() const
{
    CDataCenter* data = dataCenter();
    return data ? data->ticket() : std::wstring();
}

std::wstring CDataCenterEndpoint::deviceId() const
{
    CDataCenter* data = dataCenter();
    return data ? data->localEnvironment().deviceInfo().deviceId : std::wstring();
}

CAttachmentTransfers::CAttachmentTransfers(IZUHttpTransfer* owner)
    : m_owner(owner)
    , m_manager(std::make_unique<CZUHttpTransferMamager>(&m_endpoint))
{
}

CAttachmentTransfers::~CAttachmentTransfers()
{
    m_manager->shutdown();
}

void CAttachmentTransfers::upload(const std::wstring& transferId, const std::wstring& localPath, int uploadType,
    const std::wstring& targetId)
{
    m_manager->addUpload(m_owner, transferId, std::wstring(), targetId, uploadType, localPath);
}

void CAttachmentTransfers::uploadMessageFile(const std::wstring& transferId, const std::wstring& serverFileId,
    const std::wstring& targetId, int uploadType, const std::wstring& localPath)
{
    m_manager->addUpload(m_owner, transferId, serverFileId, targetId, uploadType, localPath);
}

void CAttachmentTransfers::downloadAttachment(const CMessage& message, const std::wstring& targetPath, int mode)
{
    (void)targetPath;
    (void)mode;
    writeLog(L"unavailable", L"attachment download of message " + message.id + L" is not yet available in this build");
}

void CAttachmentTransfers::downloadCloudFile(const CCloudFile& file)
{
    m_manager->addDownload(m_owner, file.id, file.id, file.path);
}

int CAttachmentTransfers::transferState(const std::wstring& transferId)
{
    return m_manager->taskState(transferId);
}

void CAttachmentTransfers::cancelTransfer(const std::wstring& transferId)
{
    m_manager->cancelTask(transferId);
}

void CAttachmentTransfers::shutdown()
{
    m_manager->shutdown();
}
