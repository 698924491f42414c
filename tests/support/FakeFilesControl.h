/*
 * Each operation is recorded and nothing is transferred: no file is opened and no signal of
 * progress is given. Queries answer from two maps that the test fills, or from scripted replies.
 * The operations never write to those maps, so an upload adds no state and a cancel removes none;
 * a test that needs such a change makes it itself between calls.
 */
#pragma once

#include "network/controller/api/IFilesControl.h"
#include "tests/support/CallRecorder.h"

#include "model/CloudFile.h"
#include "model/FileInfo.h"

#include <map>
#include <vector>

// Records every files operation. Transfer states answer from `states`
// (Unknown when absent), the peers' transfers from `transfers`, texts and
// flags from the scripted answers ("sendOfflineFile", "hasFileTransfers",
// "cloudDiskName", "cloudAccessToken").
class FakeFilesControl : public IFilesControl, public CallRecorder
{
public:
    // Keyed by transfer id, the one uploadFile returned or was given.
    std::map<std::wstring, TransferStatus> states;
    // A peer with an empty list still makes this map non-empty: hasFileTransfers then falls back
    // to true, while hasFileTransfersWith answers false for that peer.
    std::map<QString, std::vector<CFileInfo>> transfers; // by peer id

    std::wstring uploadFile(const std::wstring& transferId, const std::wstring& localPath, UploadKind uploadKind,
        const std::wstring& target) override
    {
        record("uploadFile", {arg(transferId), arg(localPath), kind(uploadKind), arg(target)});
        // A given id is echoed back, as "t1" for "t1". Uploads without an id all get the same
        // "fake-transfer" and so share one entry in states; the record keeps the empty id that was
        // passed.
        return transferId.empty() ? std::wstring(L"fake-transfer") : transferId;
    }
    TransferStatus getTransferState(const std::wstring& transferId) override
    {
        record("getTransferState", {arg(transferId)});
        auto it = states.find(transferId);
        // Looking up with find keeps the query from adding an entry for an unknown id, which
        // operator[] would do.
        return it == states.end() ? TransferStatus::Unknown : it->second;
    }
    void cancelTransfer(const std::wstring& transferId) override { record("cancelTransfer", {arg(transferId)}); }
    // Only the id and path of the file are recorded; a test cannot check its other fields through
    // the record.
    void downloadCloudFile(const CCloudFile& file) override { record("downloadCloudFile", {arg(file.id), arg(file.path)}); }

    std::wstring sendOfflineFile(const std::wstring& targetId, SessionType sessionKind, const std::wstring& localPath,
        SendMode mode, CFileInfo* out) override
    {
        record("sendOfflineFile", {arg(targetId), kind(sessionKind), arg(localPath), kind(mode)});
        // The caller may pass null for out. Only these two fields are written, and they are
        // written whatever text is returned below.
        if (out) {
            out->targetId = targetId;
            out->localPath = localPath;
        }
        return answerText("sendOfflineFile");
    }
    void receiveFile(const QString& fileId, const QString& savePath) override { record("receiveFile", {fileId, savePath}); }
    void cancelFileTransfer(const QString& fileId) override { record("cancelFileTransfer", {fileId}); }
    void switchToOffline(const QString& fileId) override { record("switchToOffline", {fileId}); }
    // Leaves transfers as it is, so hasFileTransfers answers the same before and after.
    void cancelAllTransfers() override { record("cancelAllTransfers"); }
    bool hasFileTransfers() override
    {
        record("hasFileTransfers");
        return answerBool("hasFileTransfers", !transfers.empty());
    }
    bool hasFileTransfersWith(const QString& peerId, EntityList<CFileInfo>& out) override
    {
        record("hasFileTransfersWith", {peerId});
        auto it = transfers.find(peerId);
        // An unknown peer and a peer with an empty list are treated alike, and out is left
        // untouched.
        if (it == transfers.end() || it->second.empty())
            return false;
        // Appends to out without clearing it: one entry already there plus two transfers gives
        // three. Each element is a new copy owned by out, so changing it does not alter the map
        // and the same question can be asked again.
        for (const CFileInfo& info : it->second)
            out.push_back(std::make_unique<CFileInfo>(info));
        return true;
    }

    void getGroupFiles(const std::wstring& groupId) override { record("getGroupFiles", {arg(groupId)}); }
    void delFile(const std::wstring& fileId) override { record("delFile", {arg(fileId)}); }

    std::wstring cloudDiskName() override
    {
        record("cloudDiskName");
        return answerText("cloudDiskName");
    }
    std::wstring cloudAccessToken() override
    {
        record("cloudAccessToken");
        return answerText("cloudAccessToken");
    }
    void listCloudAuthorization(const std::wstring& path, ShareRole role) override
    {
        record("listCloudAuthorization", {arg(path), kind(role)});
    }
    void addCloudAuthorization(const std::wstring& path, const std::wstring& userIds,
        const std::wstring& departmentIds, ShareRole role) override
    {
        record("addCloudAuthorization", {arg(path), arg(userIds), arg(departmentIds), kind(role)});
    }
    void deleteCloudAuthorization(const std::wstring& ids) override { record("deleteCloudAuthorization", {arg(ids)}); }
    void searchCloudDisk(const std::wstring& path, const std::wstring& keyword, int page) override
    {
        record("searchCloudDisk", {arg(path), arg(keyword), arg(page)});
    }
};
