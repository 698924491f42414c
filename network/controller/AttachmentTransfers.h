#pragma once

#include "network/http/FileServerEndpoint.h"
#include "services/MessageTransfers.h"

#include <memory>
#include <string>

class CCloudFile;
class CMessage;
class CZUHttpTransferMamager;
class IZUHttpTransfer;

// What the controller needs of the message attachment transfers: uploads
// and downloads on the file server, their state and their cancellation.
// Progress and results reach windows through the transfer notification bus.
class IAttachmentTransfers : public IMessageTransfers
{
public:
    ~IAttachmentTransfers() override;

    virtual void upload(const std::wstring& transferId, const std::wstring& localPath, int uploadType,
        const std::wstring& targetId) = 0;
    // Downloads a group shared file to its record's path.
    virtual void downloadCloudFile(const CCloudFile& file) = 0;
    // 2 queued or running, 0 succeeded, 1 failed or cancelled, 3 not known.
    virtual int transferState(const std::wstring& transferId) = 0;
    virtual void cancelTransfer(const std::wstring& transferId) = 0;
    // Stops every transfer and waits for the workers.
    virtual void shutdown() = 0;
};

// The file server as the data centre knows it after login.
class CDataCenterEndpoint : public IFileServerEndpoint
{
public:
    std::wstring resourceUrl(const std::wstring& path, bool withTicket) const override;
    std::wstring ticket() const override;
    std::wstring deviceId() const override;
};

// The attachment transfers this build offers: uploads, group shared file
// downloads, states and cancellation run on the transfer manager; attachment
// downloads are not available yet.
class CAttachmentTransfers : public IAttachmentTransfers
{
public:
    // owner: the message service, to which every transfer reports.
    explicit CAttachmentTransfers(IZUHttpTransfer* owner);
    ~CAttachmentTransfers() override;

    void upload(const std::wstring& transferId, const std::wstring& localPath, int uploadType,
        const std::wstring& targetId) override;
    void uploadMessageFile(const std::wstring& transferId, const std::wstring& serverFileId,
        const std::wstring& targetId, int uploadType, const std::wstring& localPath) override;
    void downloadAttachment(const CMessage& message, const std::wstring& targetPath, int mode) override;
    void downloadCloudFile(const CCloudFile& file) override;
    int transferState(const std::wstring& transferId) override;
    void cancelTransfer(const std::wstring& transferId) override;
    void shutdown() override;

private:
    IZUHttpTransfer* m_owner;
    CDataCenterEndpoint m_endpoint;
    std::unique_ptr<CZUHttpTransferMamager> m_manager;
};
