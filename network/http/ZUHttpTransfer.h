#pragma once
// One transfer against the file server at a time: the three-step resumable
// upload, the download of a stored file (with retries) and the download of a
// picture from any URL. Progress and results go to an IZUHttpTransfer owner.

#include "network/http/HttpClient.h"
#include "network/http/IZUHttpTransfer.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>

class IFileServerEndpoint;

// Kind of an upload, sent as the "type" word of the registration.
enum UploadType
{
    UploadOffline = 0,
    UploadGroup = 1,
    UploadCloud = 2,
    UploadHead = 3,
    UploadLog = 4,
};

std::wstring uploadTypeName(int type);

// Turns a downloaded picture into the stored one (decode, re-encode at quality
// 60 in the format the target's suffix names). It lives with the image code,
// outside this library; without one the picture is stored as it came.
using ImageRecoder = std::function<bool(const QString& sourcePath, const QString& targetPath)>;

class CZUHttpTransfer : public IHttpClient
{
public:
    static constexpr int kRegisterFailed = 99;
    static constexpr int kBadReply = -2;
    static constexpr int kLocalFileError = -1;
    // The largest picture downloadImage takes.
    static constexpr qint64 kImageLimit = 64LL * 1024 * 1024;

    explicit CZUHttpTransfer(const IFileServerEndpoint* endpoint = nullptr);
    ~CZUHttpTransfer() override;
    CZUHttpTransfer(const CZUHttpTransfer&) = delete;
    CZUHttpTransfer& operator=(const CZUHttpTransfer&) = delete;

    bool uploadAdd(const std::wstring& targetId, const std::wstring& localPath, int type,
        std::wstring& serverFileId, bool& exists, std::wstring& error);
    bool uploadStatus(const std::wstring& serverFileId, const std::wstring& digest, qint64& held);
    int upload(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
        const std::wstring& targetId, const std::wstring& localPath, int type, std::wstring& error);

    // sizeChoice: 1 full size ("&s=0"), 2 thumbnail ("&s=1"), else nothing.
    // expectedSize: the size the file was announced with; a body that
    // announces or brings more ends it with CHttpClient::kTooLarge and
    // leaves nothing. 0: not known, only the client's own limit holds.
    int download(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
        const std::wstring& localPath, int sizeChoice, qint64 expectedSize = 0);
    int downloadRetry(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
        const std::wstring& localPath, int sizeChoice, qint64 expectedSize = 0);
    // A reply longer than kImageLimit ends it with CHttpClient::kTooLarge.
    // A picture is re-saved by the recoder, unless it is kept as sent: then
    // it is only checked to decode and stored with the server's bytes.
    int downloadImage(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& url,
        const std::wstring& localPath, bool keepAsSent = false);

    // From any thread; sticky for the life of this object.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    // Pause between download attempts (1000 ms; tests shorten it).
    void setRetryPauseMs(int ms) { m_retryPauseMs = ms; }

    static void setImageRecoder(ImageRecoder recoder);

    void onProgress(qint64 total, qint64 done) override;

private:
    void setOwner(IZUHttpTransfer* owner, const std::wstring& id);
    void pauseBeforeRetry();

    const IFileServerEndpoint* m_endpoint;
    IZUHttpTransfer* m_owner = nullptr;
    std::wstring m_id;
    std::atomic<bool> m_cancelled{false};
    int m_retryPauseMs = 1000;
    CHttpClient m_client;
};
