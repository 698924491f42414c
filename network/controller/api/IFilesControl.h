#pragma once

#include "model/SessionType.h"
#include "network/controller/api/WindowTypes.h"

#include <QString>

#include <string>

class CCloudFile;
class CFileInfo;

// File transfers (offline and online), group shared files and the cloud disk.
// GUI thread only; transfers report to the transfer observers, the services
// through UI notifications.
class IFilesControl
{
public:
    virtual ~IFilesControl() = default;

    // ---- HTTP transfers ----
    // Queues an upload; an empty transfer id gets a new one. The transfer id.
    virtual std::wstring uploadFile(const std::wstring& transferId, const std::wstring& localPath, UploadKind kind,
        const std::wstring& target) = 0;
    virtual TransferStatus getTransferState(const std::wstring& transferId) = 0;
    virtual void cancelTransfer(const std::wstring& transferId) = 0;
    // Downloads the shared file to its localPath (reports keyed by its id).
    virtual void downloadCloudFile(const CCloudFile& file) = 0;

    // ---- offline and online files ----
    virtual std::wstring sendOfflineFile(const std::wstring& targetId, SessionType kind, const std::wstring& localPath,
        SendMode mode, CFileInfo* out) = 0;
    virtual void receiveFile(const QString& fileId, const QString& savePath) = 0;
    virtual void cancelFileTransfer(const QString& fileId) = 0;
    virtual void switchToOffline(const QString& fileId) = 0;
    virtual void cancelAllTransfers() = 0;
    virtual bool hasFileTransfers() = 0;
    virtual bool hasFileTransfersWith(const QString& peerId, EntityList<CFileInfo>& out) = 0;

    // ---- group shared files ----
    // GroupFilesLoaded follows.
    virtual void getGroupFiles(const std::wstring& groupId) = 0;
    // GroupFileRemoved follows.
    virtual void delFile(const std::wstring& fileId) = 0;

    // ---- cloud disk ----
    virtual std::wstring cloudDiskName() = 0;
    // The disk's root path; empty before a sign-in.
    virtual std::wstring cloudAccessToken() = 0;
    virtual void listCloudAuthorization(const std::wstring& path, ShareRole role) = 0;
    virtual void addCloudAuthorization(const std::wstring& path, const std::wstring& userIds,
        const std::wstring& departmentIds, ShareRole role) = 0;
    virtual void deleteCloudAuthorization(const std::wstring& ids) = 0;
    virtual void searchCloudDisk(const std::wstring& path, const std::wstring& keyword, int page) = 0;
};
