#pragma once

#include "model/CloudFile.h"
#include "model/Message.h"
#include "network/http/FileServerEndpoint.h"
#include "network/http/IZUHttpTransfer.h"
#include "network/http/LockedList.h"
#include "services/MessageTransfers.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <mutex>
#include <string>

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

// A file download of a message attachment in flight: where it goes.
struct CAttachInfo : public CBasicData
{
    std::wstring targetPath;
    CMessage message;
};

// The attachment transfers on the transfer manager: uploads, attachment and
// group shared file downloads, states and cancellation. A finished
// attachment download records where the file now is; every callback is
// passed on to the message service. Map pictures of positions come from the
// static-map service named in the settings ("staticMapUrl"); without one
// they are not fetched.
class CBusAttach : public IAttachmentTransfers, public IZUHttpTransfer
{
public:
    // owner: the message service, to which every transfer reports.
    explicit CBusAttach(IZUHttpTransfer* owner);
    ~CBusAttach() override;

    void upload(const std::wstring& transferId, const std::wstring& serverFileId,
        const std::wstring& targetId, int uploadType, const std::wstring& localPath) override;
    void downloadAttachment(const CMessage& message, const std::wstring& targetPath, int mode) override;
    void downloadCloudFile(const CCloudFile& file) override;
    int transferState(const std::wstring& transferId) override;
    void cancelTransfer(const std::wstring& transferId) override;
    void shutdown() override;

    // An image fetched from the address into localPath (a picture re-saved
    // at quality 60, or kept as sent); false when a transfer with that id
    // already runs.
    bool downloadImage(const std::wstring& transferId, const std::wstring& url, const std::wstring& localPath,
        bool keepAsSent = false);
    // A stored file fetched by its file-server id into localPath, never more
    // than the size it was announced with (0: not known); false when a
    // transfer with that id already runs.
    bool startDownload(const std::wstring& transferId, const std::wstring& serverFileId, const std::wstring& localPath,
        qint64 announcedSize);

    // The transfer id and address of an image or video picture download;
    // the local path it goes to.
    std::wstring downloadUrl(const CMessage& message, bool thumbnail, std::wstring& url, std::wstring& localPath);
    // The address of a position message's map picture; empty (and logged)
    // when no map service is set or the position holds no numbers.
    static std::wstring mapPictureUrl(const CMessage& message);
    // A free path for a received file in the folder: the safe form of the
    // title, with "(n)" in front while that name is taken. The name is
    // claimed with an empty file, so two downloads never share a target. A
    // name whose download temporary is there counts as taken (those bytes
    // are another file's beginning), unless it is resumable: the target of
    // this very file's unfinished download.
    static std::wstring receivedFilePath(const std::wstring& folder, const std::wstring& title,
        const std::wstring& resumable = std::wstring());

    void onImageSize(const std::wstring& id, int width, int height) override;
    void onProgress(const std::wstring& id, int percent) override;
    void onText(const std::wstring& id, const std::wstring& text) override;
    void onFinished(const std::wstring& id, int status, const std::wstring& text) override;

private:
    IZUHttpTransfer* m_owner;
    CDataCenterEndpoint m_endpoint;
    CLockedList<CAttachInfo> m_attachTasks;
    CLockedList<CCloudFile> m_cloudFiles;  // shared-file downloads in flight
    // Received files whose download stopped with its temporary file kept:
    // message id to target, so that receiving the same file again resumes
    // and a different file of the same name never does.
    std::mutex m_partialLock;
    std::map<std::wstring, std::wstring> m_partialTargets;
    std::unique_ptr<CZUHttpTransferMamager> m_manager;
};
