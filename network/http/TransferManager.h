#pragma once
// Queues the HTTP transfers of one service and runs up to ten at the same
// time, each through its own CZUHttpTransfer, reporting to the task's owner.
// Finished tasks stay listed with their outcome.

#include "model/BasicData.h"
#include "network/CThread.h"
#include "network/http/IZUHttpTransfer.h"
#include "network/http/LockedList.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

class CZUHttpTransfer;
class IFileServerEndpoint;

enum TransferState
{
    TransferSucceeded = 0,
    TransferFailed = 1, // failed or cancelled
    TransferRunning = 2, // queued or running
    TransferNone = 3, // not listed
};

// The base's id is the transfer id; its taken flag is set when a worker has
// taken the task (or when it was cancelled while queued).
struct TransferInfo : public CBasicData
{
    bool isDownload = false;
    std::wstring serverFileId;
    std::wstring targetId;
    std::wstring localPath;
    std::wstring imageUrl; // set only for a picture download from a URL
    // The size the file was announced with (a message's or a list's): a
    // download never writes more. 0: not known, the client's own limit.
    qint64 expectedSize = 0;
    bool keepAsSent = false; // such a picture is stored with the server's bytes
    IZUHttpTransfer* owner = nullptr;
    int uploadType = 0;
    int state = TransferNone;
    bool cancelRequested = false; // cancelled after a worker took it
};

class CZUHttpTransferMamager : public CThread, public IZUHttpTransfer
{
public:
    static constexpr int kWorkers = 10;

    explicit CZUHttpTransferMamager(const IFileServerEndpoint* endpoint = nullptr);
    ~CZUHttpTransferMamager() override;

    // Each returns false (and changes nothing) when a task with that id is
    // already queued or running: one transfer id never runs twice at once.
    bool addUpload(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
        const std::wstring& targetId, int uploadType, const std::wstring& localPath);
    // expectedSize: the size the file was announced with (0: not known).
    bool addDownload(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
        const std::wstring& localPath, qint64 expectedSize = 0);
    bool addImageDownload(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& imageUrl,
        const std::wstring& localPath, bool keepAsSent = false);

    // A running transfer is aborted; a queued one is finished as cancelled
    // (onFinished with 101) and never runs.
    void cancelTask(const std::wstring& id);
    int taskState(const std::wstring& id);

    // Cancels what runs, stops calling owners and waits for the workers. The
    // owning service calls it before it starts to die; the destructor too.
    void shutdown() override;

    // Pause between download attempts (tests shorten it).
    void setRetryPauseMs(int ms) { m_retryPauseMs = ms; }

    void onImageSize(const std::wstring& id, int width, int height) override;
    void onProgress(const std::wstring& id, int percent) override;
    void onText(const std::wstring& id, const std::wstring& text) override;

protected:
    void run() override;

private:
    struct Running
    {
        std::wstring id;
        std::unique_ptr<CZUHttpTransfer> transfer;
    };

    bool addTask(TransferInfo task);
    IZUHttpTransfer* ownerOf(const std::wstring& id);
    template <class F>
    void callOwner(F fn);
    int runTask(CZUHttpTransfer& transfer, const TransferInfo& task, std::wstring& text);

    const IFileServerEndpoint* m_endpoint;
    CLockedList<TransferInfo> m_tasks;
    std::mutex m_runningLock;
    std::list<Running> m_running;
    // Owner callbacks run under the shared side; shutdown takes the exclusive
    // side once, so that no owner is called after it returns.
    std::shared_mutex m_callbackGate;
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_retryPauseMs{1000};
};
