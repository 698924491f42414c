#pragma once

#include "files/AccountFileEndpoint.h"
#include "files/CloudFileList.h"
#include "network/CThread.h"
#include "network/http/IZUHttpTransfer.h"
#include "services/ServiceBase.h"

#include <functional>
#include <memory>
#include <string>

class CCloudFile;
class CZUHttpTransferMamager;
class IFileServerEndpoint;

// The shared files of a group: the list ("listGroupFile"), small preview
// pictures of the image files among them, and deleting a file on the file
// server. Uploads and downloads of shared files go through the general
// attachment transfers.
class CBusCloudFile : public CServiceBase, public IZUHttpTransfer
{
public:
    // GET of a URL into a text: 0 on success, else the client's code.
    using HttpGet = std::function<int(const std::wstring& url, std::wstring& reply)>;

    // endpoint: where the file server is (null: the signed-in account's).
    explicit CBusCloudFile(CBusinessObserverManager* bus, const IFileServerEndpoint* endpoint = nullptr);
    ~CBusCloudFile() override;

    // Sends "listGroupFile" {groupId, start 0, limit 1000}; GroupFilesLoaded
    // follows.
    void listGroupFiles(const std::wstring& groupId);
    // Deletes a shared file on the file server on a task thread;
    // GroupFileRemoved follows.
    void removeFile(const std::wstring& fileId);

    // Where the preview of a shared file lives: the thumbnail folder and a
    // file name made from the id and type (never a path from the server).
    static std::wstring thumbnailPath(const std::wstring& id, const std::wstring& fileType);
    // Whether a preview is fetched for files of that type.
    static bool hasPreview(const std::wstring& fileType);

    // Replaces the GET of deletes (tests).
    void setHttpGet(HttpGet get) { m_get = std::move(get); }
    // Waits for running deletes and stops the preview downloads.
    void shutdown();

    bool onResponse(const QJsonObject& reply) override;
    void onFinished(const std::wstring& id, int status, const std::wstring& text) override;

private:
    static void removeTask(void* self, void* fileId);
    void runRemove(const std::wstring& fileId);
    // Posts GroupFileTransferred when the preview file decodes.
    void postPreview(const std::wstring& id, const std::wstring& path, const std::wstring& text);
    std::wstring previewUrl(const std::wstring& id) const;

    const IFileServerEndpoint* m_endpoint;
    CAccountFileEndpoint m_accountEndpoint;
    std::unique_ptr<CZUHttpTransferMamager> m_manager;
    CCloudFileList m_pending;
    CTaskThreads m_tasks{"velta-groupfile"};
    HttpGet m_get;
};
